#include "core/nes_cartridge.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "io/data_reader.h"

namespace {

constexpr int32_t prg_bank_size = 16384;
constexpr int32_t chr_bank_size = 8192;
constexpr int32_t trainer_size = 512;

// Resizes one ROM buffer in place. Bytes past the old contents, up to the end
// of the allocation, are zeroed so that reads of the slack are repeatable.
emu_error_t resize_rom(uint8_t*& buf, int32_t& size, int32_t new_size, size_t slack) {
    if (new_size < 0 || new_size > Nes_Cartridge::max_rom_size) return err_out_of_memory;
    if (new_size == size) return nullptr;
    if (new_size == 0) {
        std::free(buf);
        buf = nullptr;
        size = 0;
        return nullptr;
    }
    size_t alloc = (size_t(new_size) + 8191) / 8192 * 8192 + slack;
    auto* p = static_cast<uint8_t*>(std::realloc(buf, alloc));
    if (!p) return err_out_of_memory;
    size_t kept = size_t(std::min(size, new_size));
    std::memset(p + kept, 0, alloc - kept);
    buf = p;
    size = new_size;
    return nullptr;
}

// The NES 2.0 ROM size of low byte lo and high nibble hi in units of unit
// bytes, or -1 past Nes_Cartridge::max_rom_size. A high nibble of $F makes
// the low byte an exponent and a multiplier: 2^E x (2 x MM + 1) bytes.
int64_t nes2_rom_size(uint8_t lo, uint8_t hi, int32_t unit) {
    int64_t size;
    if (hi == 0x0F) {
        int exponent = lo >> 2;
        if (exponent > 26) return -1;
        size = (int64_t(1) << exponent) * ((lo & 3) * 2 + 1);
    } else {
        size = (int64_t(hi) << 8 | lo) * unit;
    }
    return size > Nes_Cartridge::max_rom_size ? -1 : size;
}

// A RAM size nibble of an NES 2.0 header: 64 << n bytes, none for 0.
int32_t nes2_ram_size(int nibble) {
    return nibble ? 64 << nibble : 0;
}

// Makes room for n more bytes after used, doubling, but never past the cap.
emu_error_t grow_image(std::vector<uint8_t>& image, size_t needed) {
    if (needed > size_t(Nes_Cartridge::max_image_size)) return err_out_of_memory;
    try {
        if (needed > image.capacity())
            image.reserve(std::min(std::max(needed, image.capacity() * 2),
                                   size_t(Nes_Cartridge::max_image_size)));
        image.resize(needed);
    } catch (const std::exception&) {
        return err_out_of_memory;
    }
    return nullptr;
}

// Reads everything left in the reader. Its remain() is only a hint for the
// first allocation, and trusted only up to 256 KB: a gzip trailer can claim any
// size, and a few bytes claiming 16 MB would have every load clear that much.
// Larger images grow by doubling.
emu_error_t read_whole(Data_Reader& in, std::vector<uint8_t>& image) {
    image.clear();
    size_t hint = size_t(std::clamp<int32_t>(in.remain(), 0, Nes_Cartridge::max_image_size));
    size_t used = 0;
    // One byte more than the hint, so that an honest size needs no second
    // allocation to see the end.
    size_t first = std::clamp<size_t>(hint + 1, 64 * 1024, 256 * 1024);
    if (emu_error_t err = grow_image(image, first)) return err;
    for (;;) {
        if (used == image.size()) {
            if (used == size_t(Nes_Cartridge::max_image_size)) {
                uint8_t extra;
                int32_t r = in.read_some(&extra, 1);
                if (r < 0) return err_read_error;
                if (r == 0) break;
                return err_out_of_memory;
            }
            size_t more = std::min(used * 2, size_t(Nes_Cartridge::max_image_size));
            if (emu_error_t err = grow_image(image, more)) return err;
        }
        int32_t want = int32_t(image.size() - used);
        int32_t r = in.read_some(image.data() + used, want);
        if (r < 0 || r > want) return err_read_error;
        used += size_t(r);
        if (r < want) break;
    }
    image.resize(used);
    return nullptr;
}

} // namespace

Nes_Cartridge::~Nes_Cartridge() {
    clear();
}

void Nes_Cartridge::clear() {
    std::free(prg_);
    std::free(chr_);
    prg_ = nullptr;
    chr_ = nullptr;
    prg_size_ = 0;
    chr_size_ = 0;
    flags_ = 0;
    nes2_ = false;
    mapper_high_ = 0;
    submapper_ = 0;
    ram_ = ram_sizes_t();
}

// Past the largest chip, the rest of the range goes to the smaller ones,
// each repeated over its share.
int32_t Nes_Cartridge::rom_offset(int32_t offset, int32_t size) {
    if (size <= 0) return 0;
    for (int32_t base = 0;;) {
        offset &= int32_t(std::bit_ceil(uint32_t(size))) - 1;
        if (offset < size) return base + offset;
        int32_t largest = int32_t(std::bit_floor(uint32_t(size)));
        base += largest;
        offset -= largest;
        size -= largest;
    }
}

int32_t Nes_Cartridge::mapped_size(int32_t size) {
    return size > 0 ? int32_t(std::bit_ceil(uint32_t(size))) : 0;
}

void Nes_Cartridge::set_mapper(int number, int submapper) {
    uint32_t n = uint32_t(number) & 0xFFF;
    flags_ = (flags_ & ~0xF0F0u) | (n & 0x0F) << 4 | (n & 0xF0) << 8;
    mapper_high_ = int(n >> 8);
    submapper_ = submapper & 0x0F;
}

emu_error_t Nes_Cartridge::grow_prg(int32_t size) {
    return resize_rom(prg_, prg_size_, size, 2);
}

emu_error_t Nes_Cartridge::grow_chr(int32_t size) {
    return resize_rom(chr_, chr_size_, size, 0);
}

emu_error_t Nes_Cartridge::read_image(Data_Reader& in) {
    uint8_t h[16];
    if (emu_error_t err = in.read(h, sizeof h)) return err;
    if (std::memcmp(h, "NES\x1A", 4) != 0) return err_not_ines;
    nes2_ = (h[7] & 0x0C) == 0x08;
    mapper_high_ = 0;
    submapper_ = 0;
    ram_ = ram_sizes_t();
    int64_t prg_size = h[4] * prg_bank_size;
    int64_t chr_size = h[5] * chr_bank_size;
    if (nes2_) {
        mapper_high_ = h[8] & 0x0F;
        submapper_ = h[8] >> 4;
        prg_size = nes2_rom_size(h[4], h[9] & 0x0F, prg_bank_size);
        chr_size = nes2_rom_size(h[5], h[9] >> 4, chr_bank_size);
        if (prg_size < 0 || chr_size < 0) return err_corrupt_file;
        ram_ = {nes2_ram_size(h[10] & 0x0F), nes2_ram_size(h[10] >> 4), nes2_ram_size(h[11] & 0x0F),
                nes2_ram_size(h[11] >> 4)};
    } else if (h[15] != 0) {
        // Old images carry text in bytes 7-15.
        h[7] = 0;
    }
    flags_ = uint32_t(h[7]) * 256 + h[6];
    if (h[6] & flag_trainer) {
        if (emu_error_t err = in.skip(trainer_size)) return err;
    }
    if (emu_error_t err = grow_prg(int32_t(prg_size))) return err;
    if (emu_error_t err = grow_chr(int32_t(chr_size))) return err;
    if (emu_error_t err = in.read(prg_, prg_size_)) return err;
    return in.read(chr_, chr_size_);
}

emu_error_t Nes_Cartridge::read_patched_image(Data_Reader& rom, Data_Reader& patch) {
    std::vector<uint8_t> image;
    if (emu_error_t err = read_whole(rom, image)) return err;
    if (emu_error_t err = apply_patch(patch, image)) return err;
    Mem_File_Reader in(image.data(), int32_t(image.size()));
    return read_image(in);
}

emu_error_t apply_patch(Data_Reader& patch, std::vector<uint8_t>& image) {
    uint8_t magic[5];
    if (emu_error_t err = patch.read(magic, sizeof magic)) return err;
    if (std::memcmp(magic, "PATCH", 5) != 0) return err_not_ips;

    constexpr uint32_t end_marker = 0x454F46; // "EOF"
    int32_t records = 0;
    int64_t work = sizeof magic;
    for (;;) {
        // The patch ends at its end marker or at the end of its data, which
        // read_some reports (a gzip patch's size may lie).
        uint8_t rec[3];
        int32_t got = patch.read_some(rec, 3);
        if (got == 0) break;
        if (got < 0 || got > 3) return err_read_error;
        if (got < 3) return err_unexpected_eof;
        uint32_t offset = uint32_t(rec[0]) << 16 | uint32_t(rec[1]) << 8 | rec[2];
        if (offset == end_marker) break;

        uint8_t c[2];
        if (emu_error_t err = patch.read(c, 2)) return err;
        uint32_t count = uint32_t(c[0]) << 8 | c[1];
        bool run = count == 0;
        uint8_t value = 0;
        if (run) {
            uint8_t r[3];
            if (emu_error_t err = patch.read(r, 3)) return err;
            count = uint32_t(r[0]) << 8 | r[1];
            value = r[2];
        }
        // The record's header and what it writes (read from the patch, or
        // filled for a run).
        work += (run ? 8 : 5) + int64_t(count);
        if (++records > max_patch_records || work > max_patch_bytes) return err_not_ips;

        // Only a record that starts exactly at the end extends the image.
        if (offset == image.size()) {
            if (emu_error_t err = grow_image(image, size_t(offset) + count)) return err;
        }
        if (size_t(offset) + count > image.size()) return err_ips_past_end;
        if (count == 0) continue;
        if (run) {
            std::memset(image.data() + offset, value, count);
        } else if (emu_error_t err = patch.read(image.data() + offset, int32_t(count))) {
            return err;
        }
    }
    return nullptr;
}
