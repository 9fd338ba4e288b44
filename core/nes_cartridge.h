// A loaded cartridge image in the iNES format: PRG ROM, CHR ROM (absent when
// the board has CHR RAM) and the two flag bytes of the header, with what an
// NES 2.0 header adds (mapper number bits 8-11, the submapper, larger ROM
// sizes and the RAM sizes). Images can be patched with an IPS file first.
#pragma once

#include <cstdint>
#include <vector>

#include "core/nes_types.h"

class Data_Reader;

class Nes_Cartridge {
public:
    // Bits of flags(): header byte 6 in bits 0-7, byte 7 in bits 8-15.
    enum : uint32_t {
        flag_vertical_mirroring = 0x01, // $2000 and $2800 share a page
        flag_battery = 0x02,            // battery-backed save RAM
        flag_trainer = 0x04,            // 512 bytes before the PRG data
        flag_four_screen = 0x08,        // four distinct nametable pages
    };

    // Largest file image read_patched_image takes: IPS offsets are 24 bits
    // and the largest iNES image is about 6.3 MB.
    static constexpr int32_t max_image_size = 16 * 1024 * 1024 + 64 * 1024;
    // Largest ROM an NES 2.0 header may ask for; more is refused as "Corrupt
    // file" before anything is allocated.
    static constexpr int32_t max_rom_size = 64 * 1024 * 1024;

    // RAM sizes in bytes from an NES 2.0 header (0: none); -1 on an iNES 1
    // image, whose board then has its usual RAM.
    struct ram_sizes_t {
        int32_t prg_ram = -1;   // work RAM at $6000-$7FFF that forgets
        int32_t prg_nvram = -1; // work RAM kept by a battery (or EEPROM, flash)
        int32_t chr_ram = -1;
        int32_t chr_nvram = -1;
    };

    Nes_Cartridge() = default;
    ~Nes_Cartridge();
    Nes_Cartridge(const Nes_Cartridge&) = delete;
    Nes_Cartridge& operator=(const Nes_Cartridge&) = delete;

    void clear();

    // Reads an iNES or NES 2.0 image: "Not an iNES file" for a wrong
    // signature, "Corrupt file" for ROM sizes past max_rom_size, the reader's
    // error for a short file. A failed load leaves the buffers as far as they
    // got; clear before the next load.
    emu_error_t read_image(Data_Reader& in);

    // Reads the rest of rom, applies the IPS patch to that file image, then
    // loads the result.
    emu_error_t read_patched_image(Data_Reader& rom, Data_Reader& patch);

    // Resize the ROM buffers, keeping their contents up to the smaller size.
    // A size of 0 frees the buffer.
    emu_error_t grow_prg(int32_t size);
    emu_error_t grow_chr(int32_t size);

    const uint8_t* prg() const { return prg_; }
    uint8_t* prg() { return prg_; }
    int32_t prg_size() const { return prg_size_; }
    const uint8_t* chr() const { return chr_; }
    uint8_t* chr() { return chr_; }
    int32_t chr_size() const { return chr_size_; } // 0: the board has CHR RAM

    // The ROM as the board's address lines see it: the size rounded up to a
    // power of two, in which banks are counted. A ROM of another size is
    // built from chips of falling powers of two, so the part of that range
    // past its end shows the smaller chips again (48 KB: the last 16 KB
    // repeats the 16 KB at 32 KB); rom_offset says where an offset lands.
    int32_t prg_mapped_size() const { return mapped_size(prg_size_); }
    int32_t chr_mapped_size() const { return mapped_size(chr_size_); }
    static int32_t rom_offset(int32_t offset, int32_t size);

    // Header bytes 6 (bits 0-7) and 7 (bits 8-15).
    uint32_t flags() const { return flags_; }
    void set_flags(uint32_t flags) { flags_ = flags; }

    // Byte 7 bits 2-3 are binary 10: bytes 8-15 carry the NES 2.0 fields.
    bool nes2() const { return nes2_; }
    // Bits 8-11 (NES 2.0 byte 8), (byte 7 & 0xF0) and (byte 6 >> 4): 0-4095.
    int mapper_number() const {
        return int(((flags_ >> 8) & 0xF0) | ((flags_ >> 4) & 0x0F)) | (mapper_high_ << 8);
    }
    // The board variant an NES 2.0 header names; 0 (the board as iNES 1
    // images have it) otherwise.
    int submapper() const { return submapper_; }
    // Sets the mapper number's bits and the submapper, as a header
    // correction does.
    void set_mapper(int number, int submapper);
    const ram_sizes_t& ram_sizes() const { return ram_; }
    void set_ram_sizes(const ram_sizes_t& sizes) { ram_ = sizes; }
    // The header's battery bit, or battery-kept work RAM in an NES 2.0 header.
    bool battery_backed() const { return (flags_ & flag_battery) != 0 || ram_.prg_nvram > 0; }

private:
    static int32_t mapped_size(int32_t size);

    // PRG has 2 bytes of slack past its 8 KB-rounded size so that a two-byte
    // operand fetch at $FFFF stays inside the allocation.
    uint8_t* prg_ = nullptr;
    uint8_t* chr_ = nullptr;
    int32_t prg_size_ = 0;
    int32_t chr_size_ = 0;
    uint32_t flags_ = 0;
    bool nes2_ = false;
    int mapper_high_ = 0; // mapper number bits 8-11
    int submapper_ = 0;
    ram_sizes_t ram_;
};

// Work an IPS patch may ask for. A patch rewrites an image of at most
// max_image_size, so a real one reads and writes a few times that at most;
// past either limit it is a decompression bomb or garbage, which would
// otherwise run for as long as its stream does. Bytes count what is read from
// the patch and what run-length records write; records count no-op ones too.
constexpr int32_t max_patch_records = 1 << 21;
constexpr int64_t max_patch_bytes = int64_t(4) * Nes_Cartridge::max_image_size;

// Applies an IPS patch to a file image in memory, growing it when a record
// starts exactly at its end. Errors: "Not an IPS patch file" (also past the
// limits above), "IPS tried to patch past end of file", "Out of memory", and
// the patch reader's own.
emu_error_t apply_patch(Data_Reader& patch, std::vector<uint8_t>& image);
