#include "io/snapshot.h"

#include <algorithm>
#include <cstring>

#include "io/block_file.h"
#include "io/byte_order.h"

namespace {

constexpr nes_tag_t time_tag = nes_tag("TIME");
constexpr nes_tag_t cpu_tag = nes_tag("CPUR");
constexpr nes_tag_t ppu_tag = nes_tag("PPUR");
constexpr nes_tag_t apu_tag = nes_tag("APUR");
constexpr nes_tag_t joypad_tag = nes_tag("CTRL");
constexpr nes_tag_t mapper_tag = nes_tag("MAPR");
constexpr nes_tag_t ram_tag = nes_tag("LRAM");
constexpr nes_tag_t sprite_tag = nes_tag("SPRT");
constexpr nes_tag_t nametable_tag = nes_tag("NTAB");
constexpr nes_tag_t chr_tag = nes_tag("CHRR");
constexpr nes_tag_t sram_tag = nes_tag("SRAM");
constexpr nes_tag_t cheats_tag = nes_tag("CHTS");

constexpr int32_t nametable_page_pair = 2048; // pages 0-1, the console's own 2 KB

// The "TIME" block carries the timestamp's low 16 bits multiplied by five.
uint32_t stored_timestamp(uint32_t t) {
    // The product is cut to 16 bits before it joins the unchanged high half: 341 is stored as
    // 1705, which set_time divides back to 341.
    return (t & 0xFFFF0000) | ((t & 0xFFFF) * 5 & 0xFFFF);
}

bool all_ff(const uint8_t* p, int32_t n) {
    return std::all_of(p, p + n, [](uint8_t b) { return b == 0xFF; });
}

} // namespace

// Nes_Snapshot

snapshot_rooms_t Nes_Snapshot::rooms_for(int32_t chr_size, int32_t sram_size) {
    // Whole kilobytes, as boards have them.
    auto room = [](int32_t size, int32_t common, int32_t max) {
        return (std::clamp<int32_t>(size, common, max) + 1023) & ~1023;
    };
    return {room(chr_size, chr_common, chr_max), room(sram_size, sram_common, sram_max)};
}

void Nes_Snapshot::point_to(Nes_Snapshot_Storage& s) {
    point_to(s, s.chr, s.sram, largest_rooms);
}

void Nes_Snapshot::point_to(Nes_Snapshot_Parts& s, uint8_t* chr_room, uint8_t* sram_room,
                            snapshot_rooms_t rooms) {
    ram = s.ram;
    sram = sram_room;
    sram_capacity = sram_room ? std::clamp<int32_t>(rooms.sram, 0, sram_max) : 0;
    sprite_memory = s.sprite_memory;
    nametable = s.nametable;
    chr = chr_room;
    chr_capacity = chr_room ? std::clamp<int32_t>(rooms.chr, 0, chr_max) : 0;
    cpu = &s.cpu;
    joypad = &s.joypad;
    apu = &s.apu;
    ppu = &s.ppu;
    mapper = &s.mapper;
    cheats = &s.cheats;
}

void Nes_Snapshot::clear() {
    timestamp = 0;
    frame = empty_frame;
    has_timestamp = false;
    has_cpu = false;
    has_joypad = false;
    has_apu = false;
    has_ppu = false;
    has_mapper = false;
    has_ram = false;
    has_sprite_memory = false;
    has_cheats = false;
    sram_size = 0;
    nametable_size = 0;
    chr_size = 0;
}

// Undoes stored_timestamp: the word 0x000106A9 has 0x06A9 = 1705 in its low half, giving 341. The
// result is at most 13107.
void Nes_Snapshot::set_time(uint32_t timestamp_word, int32_t frame_word) {
    // Only the low 16 bits ever carry a value; high bits from a file would
    // start the next frame hundreds of millions of clocks in.
    timestamp = (timestamp_word & 0xFFFF) / 5;
    frame = frame_word;
    has_timestamp = true;
}

// n counts elements, not bytes. A null on either side skips the piece and leaves the destination's
// bytes alone; equal pointers are skipped because memcpy must not be given overlapping ranges.
template <class T> static void copy_piece(T* to, const T* from, size_t n) {
    if (to && from && to != from) std::memcpy(to, from, n * sizeof(T));
}

// Copies the other's room into this one's, cut to this one's room or
// cleared past the other's.
static void copy_room(uint8_t* to, int32_t room, const uint8_t* from, int32_t from_room) {
    if (!to || to == from) return;
    const int32_t n = from ? std::min(room, from_room) : 0;
    copy_piece(to, from, size_t(n));
    std::memset(to + n, 0, size_t(room - n));
}

void Nes_Snapshot::copy_from(const Nes_Snapshot& o) {
    copy_piece(ram, o.ram, ram_size);
    copy_piece(sprite_memory, o.sprite_memory, sprite_memory_size);
    copy_piece(nametable, o.nametable, nametable_max);
    copy_room(chr, chr_capacity, o.chr, o.chr_capacity);
    copy_room(sram, sram_capacity, o.sram, o.sram_capacity);
    copy_piece(cpu, o.cpu, 1);
    copy_piece(joypad, o.joypad, 1);
    copy_piece(apu, o.apu, 1);
    copy_piece(ppu, o.ppu, 1);
    copy_piece(mapper, o.mapper, 1);
    copy_piece(cheats, o.cheats, 1);
    timestamp = o.timestamp;
    frame = o.frame;
    has_timestamp = o.has_timestamp;
    has_cpu = o.has_cpu;
    has_joypad = o.has_joypad;
    has_apu = o.has_apu;
    has_ppu = o.has_ppu;
    has_mapper = o.has_mapper;
    has_ram = o.has_ram;
    has_sprite_memory = o.has_sprite_memory;
    has_cheats = o.has_cheats && cheats && o.cheats;
    sram_size = std::min(o.sram_size, sram_capacity);
    nametable_size = o.nametable_size;
    chr_size = std::min(o.chr_size, chr_capacity);
}

// Cheat codes

int32_t encode_cheats(const cheat_set_t& codes, uint8_t* out) {
    const uint32_t count = std::min<uint32_t>(codes.count, cheat_set_t::max_codes);
    for (uint32_t i = 0; i < count; i++) {
        const cheat_code_t& c = codes.codes[i];
        uint8_t* b = out + i * cheat_code_bytes;
        set_le16(b, c.address);
        b[2] = c.value;
        b[3] = c.compare;
        b[4] = c.flags;
        b[5] = 0;
    }
    return int32_t(count) * cheat_code_bytes;
}

void decode_cheats(const uint8_t* in, int32_t size, cheat_set_t* out) {
    out->count = 0;
    for (int32_t at = 0; at + cheat_code_bytes <= size; at += cheat_code_bytes) {
        const cheat_code_t c = {get_le16(in + at), in[at + 2], in[at + 3], in[at + 4], 0};
        if (!cheat_code_valid(c)) continue;
        if (out->count == cheat_set_t::max_codes) break;
        out->codes[out->count++] = c;
    }
}

// Writing

emu_error_t write_snapshot(const Nes_Snapshot& s, Nes_File_Writer& out) {
    if (s.has_timestamp) {
        uint8_t w[8];
        set_le32(w, stored_timestamp(s.timestamp));
        set_le32(w + 4, uint32_t(s.frame));
        if (emu_error_t err = out.put_block(time_tag, w, sizeof w)) return err;
    }
    if (s.has_cpu && s.cpu) {
        uint8_t b[8];
        set_le16(b, s.cpu->pc);
        b[2] = uint8_t(s.cpu->sp);
        b[3] = s.cpu->status;
        b[4] = s.cpu->a;
        b[5] = s.cpu->x;
        b[6] = s.cpu->y;
        b[7] = 0;
        if (emu_error_t err = out.put_block(cpu_tag, b, sizeof b)) return err;
    }
    if (s.has_ppu && s.ppu) {
        if (emu_error_t err = out.put_block(ppu_tag, s.ppu, sizeof *s.ppu)) return err;
    }
    if (s.has_apu && s.apu) {
        if (emu_error_t err = out.put_block(apu_tag, s.apu, sizeof *s.apu)) return err;
    }
    if (s.has_joypad && s.joypad) {
        if (emu_error_t err = out.put_block(joypad_tag, s.joypad, sizeof *s.joypad)) return err;
    }
    if (s.has_mapper && s.mapper) {
        int32_t n = int32_t(std::min<uint32_t>(s.mapper->count, mapper_regs_t::max_size));
        if (emu_error_t err = out.put_block(mapper_tag, s.mapper->data, n)) return err;
    }
    if (s.has_ram && s.ram) {
        if (emu_error_t err = out.put_block(ram_tag, s.ram, Nes_Snapshot::ram_size)) return err;
    }
    if (s.has_sprite_memory && s.sprite_memory) {
        if (emu_error_t err =
                out.put_block(sprite_tag, s.sprite_memory, Nes_Snapshot::sprite_memory_size))
            return err;
    }
    if (s.nametable_size > 0 && s.nametable) {
        int32_t n = s.nametable_size > nametable_page_pair ? Nes_Snapshot::nametable_max
                                                           : nametable_page_pair;
        if (emu_error_t err = out.put_block(nametable_tag, s.nametable, n)) return err;
    }
    const int32_t chr_bytes = s.chr ? std::min(s.chr_size, s.chr_capacity) : 0;
    if (chr_bytes > 0) {
        if (emu_error_t err = out.put_block(chr_tag, s.chr, chr_bytes)) return err;
    }
    if (s.sram_size > 0 && s.sram) {
        // Cartridge RAM that holds only 0xFF is what power-on leaves: not saved.
        int32_t n = std::min(s.sram_size, s.sram_capacity);
        if (!all_ff(s.sram, n)) {
            if (emu_error_t err = out.put_block(sram_tag, s.sram, n)) return err;
        }
    }
    // Only a game played with codes has the block, so that every other
    // snapshot is written as before.
    if (s.has_cheats && s.cheats && s.cheats->count > 0) {
        uint8_t b[max_cheat_bytes];
        if (emu_error_t err = out.put_block(cheats_tag, b, encode_cheats(*s.cheats, b))) return err;
    }
    return nullptr;
}

// Reading

// The current block into a room of room bytes at to, cleared first; *size
// becomes the bytes that fit.
static emu_error_t read_room(Nes_File_Reader& in, uint8_t* to, int32_t room, int32_t* size) {
    if (!to) room = 0;
    *size = std::min(in.remain(), room);
    if (room <= 0) return nullptr;
    std::memset(to, 0, size_t(room));
    return in.read_block_data(to, room);
}

// Sizes are limited here, where they enter, to what the snapshot holds; a
// destination is cleared first so that a short block never keeps bytes of
// whatever the storage held before.
emu_error_t read_snapshot(Nes_Snapshot& s, Nes_File_Reader& in) {
    for (;;) {
        if (emu_error_t err = in.advance_block()) return err;
        // Group ends, and groups inside a snapshot, which none of its tags is.
        if (in.block_kind() != Nes_File_Reader::data_block) return nullptr;
        emu_error_t err = nullptr;
        switch (in.current_tag()) {
        case time_tag: {
            uint8_t w[8] = {};
            err = in.read_block_data(w, sizeof w);
            s.set_time(get_le32(w), int32_t(get_le32(w + 4)));
            break;
        }
        case cpu_tag: {
            uint8_t b[8] = {};
            err = in.read_block_data(b, sizeof b);
            s.cpu->pc = get_le16(b);
            s.cpu->sp = (s.cpu->sp & ~0xFFu) | b[2];
            s.cpu->status = b[3];
            s.cpu->a = b[4];
            s.cpu->x = b[5];
            s.cpu->y = b[6];
            s.has_cpu = true;
            break;
        }
        case ppu_tag:
            std::memset(s.ppu, 0, sizeof *s.ppu);
            err = in.read_block_data(s.ppu, sizeof *s.ppu);
            s.has_ppu = true;
            break;
        case apu_tag:
            std::memset(s.apu, 0, sizeof *s.apu);
            err = in.read_block_data(s.apu, sizeof *s.apu);
            s.has_apu = true;
            break;
        case joypad_tag:
            std::memset(s.joypad, 0, sizeof *s.joypad);
            err = in.read_block_data(s.joypad, sizeof *s.joypad);
            s.has_joypad = true;
            break;
        case mapper_tag:
            std::memset(s.mapper, 0, sizeof *s.mapper);
            s.mapper->count = uint32_t(std::min<int32_t>(in.remain(), mapper_regs_t::max_size));
            err = in.read_block_data(s.mapper->data, mapper_regs_t::max_size);
            s.has_mapper = true;
            break;
        case ram_tag:
            std::memset(s.ram, 0, Nes_Snapshot::ram_size);
            s.has_ram = true;
            err = in.read_block_data(s.ram, Nes_Snapshot::ram_size);
            break;
        case sprite_tag:
            std::memset(s.sprite_memory, 0, Nes_Snapshot::sprite_memory_size);
            s.has_sprite_memory = true;
            err = in.read_block_data(s.sprite_memory, Nes_Snapshot::sprite_memory_size);
            break;
        case nametable_tag:
            // Pages 0-1, or all four pages. Anything between, or less than
            // two pages, ends in the exact reads' end-of-file error; bytes
            // past four pages are skipped by the next advance_block.
            s.nametable_size = in.remain() > nametable_page_pair
                                   ? int32_t(Nes_Snapshot::nametable_max)
                                   : nametable_page_pair;
            err = in.read(s.nametable, nametable_page_pair);
            if (!err && s.nametable_size > nametable_page_pair)
                err = in.read(s.nametable + nametable_page_pair, nametable_page_pair);
            break;
        // A board with more RAM than this snapshot has room for wrote these:
        // the part that fits is kept.
        case chr_tag: err = read_room(in, s.chr, s.chr_capacity, &s.chr_size); break;
        case sram_tag: err = read_room(in, s.sram, s.sram_capacity, &s.sram_size); break;
        case cheats_tag: {
            if (!s.cheats) break;
            uint8_t b[max_cheat_bytes];
            const int32_t n = std::min(in.remain(), max_cheat_bytes);
            err = in.read_block_data(b, n);
            decode_cheats(b, n, s.cheats);
            s.has_cheats = true;
            break;
        }
        default: return nullptr;
        }
        if (err) return err;
        if (in.group_bytes_read() > max_snapshot_bytes) return err_corrupt_file;
    }
}
