#include "io/snapshot.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/block_file.h"

namespace {

typedef std::vector<uint8_t> bytes;

void fill(void* p, size_t n, uint32_t seed) {
    auto* b = static_cast<uint8_t*>(p);
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        b[i] = uint8_t(seed >> 16);
    }
}

// A snapshot with every piece present and no two pieces alike.
void fill_snapshot(Nes_Snapshot& s) {
    s.clear();
    s.timestamp = 1234;
    s.frame = 5400;
    s.has_timestamp = true;
    s.cpu->pc = 0xC123;
    s.cpu->a = 1;
    s.cpu->x = 2;
    s.cpu->y = 3;
    s.cpu->status = 0x24;
    s.cpu->sp = 0xFD;
    s.has_cpu = true;
    fill(s.joypad, sizeof *s.joypad, 1);
    s.has_joypad = true;
    fill(s.apu, sizeof *s.apu, 2);
    s.has_apu = true;
    fill(s.ppu, sizeof *s.ppu, 3);
    s.has_ppu = true;
    std::memset(s.mapper, 0, sizeof *s.mapper);
    s.mapper->count = 15;
    fill(s.mapper->data, 15, 4);
    s.has_mapper = true;
    fill(s.ram, Nes_Snapshot::ram_size, 5);
    s.has_ram = true;
    fill(s.sprite_memory, Nes_Snapshot::sprite_memory_size, 6);
    s.has_sprite_memory = true;
    fill(s.nametable, Nes_Snapshot::nametable_max, 7);
    s.nametable_size = 4096;
    fill(s.chr, Nes_Snapshot::chr_max, 8);
    s.chr_size = 8192;
    fill(s.sram, Nes_Snapshot::sram_max, 9);
    s.sram_size = 8192;
    *s.cheats = {};
    s.cheats->count = 2;
    s.cheats->codes[0] = {0x91D9, 0xAD, 0, 0, 0};
    s.cheats->codes[1] = {0x075A, 0x09, 0x03, cheat_compare, 0};
    s.has_cheats = true;
}

// A film-like file holding one "NESS" group.
bytes write_group(const Nes_Snapshot& s) {
    Mem_File_Writer mem;
    Nes_File_Writer out;
    EXPECT_EQ(out.begin(mem, nes_tag("NMOV")), nullptr);
    EXPECT_EQ(out.open_group(nes_tag("NESS")), nullptr);
    EXPECT_EQ(write_snapshot(s, out), nullptr);
    EXPECT_EQ(out.close_group(), nullptr);
    EXPECT_EQ(out.close_group(), nullptr);
    return mem.bytes();
}

// Builds a file whose "NESS" group holds what add writes.
bytes group_of(const std::function<void(Nes_File_Writer&)>& add) {
    Mem_File_Writer mem;
    Nes_File_Writer out;
    EXPECT_EQ(out.begin(mem, nes_tag("NMOV")), nullptr);
    EXPECT_EQ(out.open_group(nes_tag("NESS")), nullptr);
    add(out);
    EXPECT_EQ(out.close_group(), nullptr);
    EXPECT_EQ(out.close_group(), nullptr);
    return mem.bytes();
}

void put(Nes_File_Writer& out, const char (&tag)[5], const bytes& data) {
    EXPECT_EQ(out.put_block(nes_tag(tag), data.data(), int32_t(data.size())), nullptr);
}

// Reads the first "NESS" group the way the film reader does.
emu_error_t read_group(const bytes& file, Nes_Snapshot& s) {
    Mem_File_Reader mem(file.data(), int32_t(file.size()));
    Nes_File_Reader in;
    if (emu_error_t err = in.begin(mem)) return err;
    if (emu_error_t err = in.advance_block()) return err;
    if (!in.at_group(nes_tag("NESS"))) return "no NESS group";
    in.descend_group();
    do {
        if (emu_error_t err = read_snapshot(s, in)) return err;
    } while (in.block_kind() != Nes_File_Reader::group_end);
    return in.ascend_group();
}

nes_tag_t tag_of(const char* s) {
    return nes_tag_t(uint8_t(s[0])) << 24 | nes_tag_t(uint8_t(s[1])) << 16 |
           nes_tag_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

bytes range(const uint8_t* p, size_t n) {
    return bytes(p, p + n);
}

} // namespace

TEST(Snapshot, RoundTripGivesIdenticalBytes) {
    Nes_Free_Snapshot a;
    fill_snapshot(a);
    bytes first = write_group(a);
    Nes_Free_Snapshot b;
    ASSERT_EQ(read_group(first, b), nullptr);
    EXPECT_EQ(write_group(b), first);

    EXPECT_EQ(b.timestamp, 1234u);
    EXPECT_EQ(b.frame, 5400);
    EXPECT_EQ(b.cpu->pc, 0xC123u);
    EXPECT_EQ(b.cpu->sp & 0xFF, 0xFDu);
    EXPECT_EQ(0, std::memcmp(b.apu, a.apu, sizeof *a.apu));
    EXPECT_EQ(0, std::memcmp(b.ppu, a.ppu, sizeof *a.ppu));
    EXPECT_EQ(0, std::memcmp(b.joypad, a.joypad, sizeof *a.joypad));
    EXPECT_EQ(b.mapper->count, 15u);
    EXPECT_EQ(0, std::memcmp(b.mapper->data, a.mapper->data, 15));
    EXPECT_EQ(range(b.ram, 2048), range(a.ram, 2048));
    EXPECT_EQ(range(b.nametable, 4096), range(a.nametable, 4096));
    EXPECT_EQ(range(b.chr, 8192), range(a.chr, 8192));
    EXPECT_EQ(range(b.sram, 8192), range(a.sram, 8192));
    EXPECT_EQ(b.nametable_size, 4096);
    EXPECT_TRUE(b.has_cpu && b.has_joypad && b.has_apu && b.has_ppu && b.has_mapper && b.has_ram &&
                b.has_sprite_memory && b.has_timestamp && b.has_cheats);
    ASSERT_EQ(b.cheats->count, 2u);
    EXPECT_EQ(b.cheats->codes[1], a.cheats->codes[1]);
}

TEST(Snapshot, EmptySnapshotWritesAnEmptyGroup) {
    Nes_Free_Snapshot s;
    s.clear();
    bytes file = write_group(s);
    bytes expected = {'N', 'M',  'O',  'V',  0xFF, 0xFF, 0xFF, 0xFF, 'N', 'E', 'S',
                      'S', 0xFF, 0xFF, 0xFF, 0xFF, 'g',  'e',  'n',  'd', 0,   0,
                      0,   0,    'g',  'e',  'n',  'd',  0,    0,    0,   0};
    EXPECT_EQ(file, expected);
}

TEST(Snapshot, BlockLayout) {
    Nes_Free_Snapshot s;
    s.clear();
    s.timestamp = 0x00120003;
    s.frame = 0x01020304;
    s.has_timestamp = true;
    *s.cpu = cpu_state_t{0x1C0DE, 0xAA, 0xBB, 0xCC, 0xE7, 0x3FD};
    s.has_cpu = true;
    bytes file = write_group(s);
    // The timestamp's low 16 bits are stored times five; its high bits as they are.
    bytes time = {'T', 'I', 'M', 'E', 8, 0, 0, 0, 0x0F, 0x00, 0x12, 0x00, 0x04, 0x03, 0x02, 0x01};
    bytes cpu = {'C', 'P', 'U', 'R', 8, 0, 0, 0, 0xDE, 0xC0, 0xFD, 0xE7, 0xAA, 0xBB, 0xCC, 0};
    ASSERT_GE(file.size(), 48u);
    EXPECT_EQ(bytes(file.begin() + 16, file.begin() + 32), time);
    EXPECT_EQ(bytes(file.begin() + 32, file.begin() + 48), cpu);

    Nes_Free_Snapshot r;
    r.clear();
    r.cpu->sp = 0x12345600;
    ASSERT_EQ(read_group(file, r), nullptr);
    EXPECT_EQ(r.timestamp, 3u) << "high bits from a file are dropped";
    EXPECT_EQ(r.frame, 0x01020304);
    EXPECT_EQ(r.cpu->pc, 0xC0DEu);
    EXPECT_EQ(r.cpu->sp, 0x123456FDu) << "only the low byte comes from the file";
    EXPECT_EQ(r.cpu->status, 0xE7);
    EXPECT_EQ(r.cpu->a, 0xAA);
    EXPECT_EQ(r.cpu->x, 0xBB);
    EXPECT_EQ(r.cpu->y, 0xCC);
}

// "CHTS": six bytes a code, written only while codes are in force; from a
// file only the codes the console can apply are taken, at most a set's worth.
TEST(Snapshot, CheatCodes) {
    Nes_Free_Snapshot s;
    s.clear();
    *s.cheats = {};
    s.has_cheats = true;
    EXPECT_EQ(write_group(s), write_group(Nes_Free_Snapshot())) << "no codes, no block";
    s.cheats->count = 2;
    s.cheats->codes[0] = {0x91D9, 0xAD, 0, 0, 0};
    s.cheats->codes[1] = {0x7123, 0x09, 0x03, cheat_compare, 0x77};
    bytes file = write_group(s);
    const bytes block = {'C',  'H', 'T', 'S', 12,   0,    0,    0,    0xD9, 0x91,
                         0xAD, 0,   0,   0,   0x23, 0x71, 0x09, 0x03, 1,    0};
    ASSERT_GE(file.size(), 36u);
    EXPECT_EQ(bytes(file.begin() + 16, file.begin() + 36), block) << "the reserved byte is 0";

    auto code_bytes = [](std::initializer_list<std::array<uint8_t, 6>> codes) {
        bytes out;
        for (const auto& c : codes) out.insert(out.end(), c.begin(), c.end());
        return out;
    };
    struct Case {
        const char* name;
        bytes data;
        std::vector<uint16_t> kept; // the addresses read
    } cases[] = {
        {"valid codes",
         code_bytes({{0x00, 0x80, 1, 0, 0, 0}, {0xFF, 0x1F, 2, 0, 1, 0}, {0x00, 0x60, 3, 0, 0, 9}}),
         {0x8000, 0x1FFF, 0x6000}},
        {"no RAM or ROM there, or an unknown flag",
         code_bytes({{0x00, 0x20, 1, 0, 0, 0},
                     {0xFF, 0x5F, 2, 0, 0, 0},
                     {0x00, 0x90, 3, 0, 2, 0},
                     {0x34, 0x12, 4, 0, 0, 0}}),
         {0x1234}},
        {"a cut entry at the end", bytes{0x00, 0x80, 1, 0, 0, 0, 0x00, 0x81, 2}, {0x8000}},
        {"empty", bytes{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Nes_Free_Snapshot r;
        r.clear();
        ASSERT_EQ(read_group(group_of([&](Nes_File_Writer& out) { put(out, "CHTS", c.data); }), r),
                  nullptr);
        EXPECT_TRUE(r.has_cheats);
        std::vector<uint16_t> read;
        for (uint32_t i = 0; i < r.cheats->count; i++) read.push_back(r.cheats->codes[i].address);
        EXPECT_EQ(read, c.kept);
        for (uint32_t i = 0; i < r.cheats->count; i++) EXPECT_EQ(r.cheats->codes[i].reserved, 0);
    }

    // A longer block than a set holds: the first max_codes, and the group
    // reads on past the rest.
    bytes many;
    for (int i = 0; i < 100; i++) {
        const bytes one = {uint8_t(i), 0x80, uint8_t(i), 0, 0, 0};
        many.insert(many.end(), one.begin(), one.end());
    }
    Nes_Free_Snapshot r;
    r.clear();
    ASSERT_EQ(read_group(group_of([&](Nes_File_Writer& out) {
                             put(out, "CHTS", many);
                             put(out, "LRAM", bytes(2048, 7));
                         }),
                         r),
              nullptr);
    EXPECT_EQ(r.cheats->count, uint32_t(cheat_set_t::max_codes));
    EXPECT_EQ(r.cheats->codes[63].address, 0x803F);
    EXPECT_TRUE(r.has_ram);

    Nes_Free_Snapshot none;
    none.clear();
    ASSERT_EQ(read_group(write_group(Nes_Free_Snapshot()), none), nullptr);
    EXPECT_FALSE(none.has_cheats);
}

TEST(Snapshot, SetTime) {
    Nes_Snapshot s;
    s.set_time(0xFFFF0000 | 15, 77);
    EXPECT_EQ(s.timestamp, 3u);
    EXPECT_EQ(s.frame, 77);
    EXPECT_TRUE(s.has_timestamp);
    s.set_time(16, 0);
    EXPECT_EQ(s.timestamp, 3u) << "rounded down";
}

TEST(Snapshot, SramOfOnlyFFIsNotWritten) {
    Nes_Free_Snapshot s;
    s.clear();
    std::memset(s.sram, 0xFF, 8192);
    s.sram_size = 8192;
    bytes blank = write_group(s);
    EXPECT_EQ(blank.size(), 32u) << "no SRAM block";
    Nes_Free_Snapshot r;
    ASSERT_EQ(read_group(blank, r), nullptr);
    EXPECT_EQ(r.sram_size, 0);

    s.sram[5000] = 0;
    bytes one = write_group(s);
    EXPECT_EQ(one.size(), 32u + 8 + 8192);
    ASSERT_EQ(read_group(one, r), nullptr);
    EXPECT_EQ(r.sram_size, 8192);
    EXPECT_EQ(r.sram[5000], 0);
    EXPECT_EQ(r.sram[4999], 0xFF);
}

TEST(Snapshot, ShortAndLongFixedBlocks) {
    Nes_Free_Snapshot s;
    s.clear();
    std::memset(s.ppu, 0x55, sizeof *s.ppu);
    ASSERT_EQ(
        read_group(group_of([](Nes_File_Writer& out) { put(out, "PPUR", bytes(40, 0x11)); }), s),
        nullptr);
    EXPECT_TRUE(s.has_ppu);
    EXPECT_EQ(s.ppu->palette[27], 0x11);
    EXPECT_EQ(s.ppu->palette[28], 0) << "the rest of the record is cleared";
    EXPECT_EQ(s.ppu->palette[31], 0);

    bytes file = group_of([](Nes_File_Writer& out) {
        put(out, "PPUR", bytes(50, 0x22));
        put(out, "SPRT", bytes(256, 0x33));
    });
    ASSERT_EQ(read_group(file, s), nullptr);
    EXPECT_EQ(s.ppu->palette[31], 0x22);
    EXPECT_TRUE(s.has_sprite_memory);
    EXPECT_EQ(s.sprite_memory[0], 0x33) << "the excess 6 bytes were skipped";
}

// Sizes are limited where they enter, so that a later write or restore never
// reads past the snapshot's arrays, and a size never turns negative.
TEST(Snapshot, SizesAreLimitedWhenRead) {
    struct Case {
        const char* name;
        const char* tag;
        int32_t block;
        int32_t Nes_Snapshot::*field; // null for MAPR
        int32_t expected;
    } cases[] = {
        {"SRAM of 16384", "SRAM", 16384, &Nes_Snapshot::sram_size, 16384},
        {"SRAM of 40000", "SRAM", 40000, &Nes_Snapshot::sram_size, 40000},
        {"SRAM of 70000", "SRAM", 70000, &Nes_Snapshot::sram_size, 65536},
        {"SRAM of 100", "SRAM", 100, &Nes_Snapshot::sram_size, 100},
        {"CHRR of 40000", "CHRR", 40000, &Nes_Snapshot::chr_size, 32768},
        {"CHRR of 70000", "CHRR", 70000, &Nes_Snapshot::chr_size, 32768},
        {"CHRR of 16384", "CHRR", 16384, &Nes_Snapshot::chr_size, 16384},
        {"CHRR of 8192", "CHRR", 8192, &Nes_Snapshot::chr_size, 8192},
        {"NTAB of 2048", "NTAB", 2048, &Nes_Snapshot::nametable_size, 2048},
        {"NTAB of 4096", "NTAB", 4096, &Nes_Snapshot::nametable_size, 4096},
        {"NTAB of 40000", "NTAB", 40000, &Nes_Snapshot::nametable_size, 4096},
        {"MAPR of 1 MB", "MAPR", 1 << 20, nullptr, 256},
        {"MAPR of 257", "MAPR", 257, nullptr, 256},
        {"MAPR of 10", "MAPR", 10, nullptr, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bytes block(size_t(c.block));
        fill(block.data(), block.size(), 11);
        bytes file = group_of([&](Nes_File_Writer& out) {
            put(out, "SPRT", bytes(4, 2));
            EXPECT_EQ(out.begin_block(nes_tag("LRAM"), 0), nullptr);
            EXPECT_EQ(out.put_block(tag_of(c.tag), block.data(), c.block), nullptr);
            put(out, "CTRL", bytes(12, 3));
        });
        Nes_Free_Snapshot s;
        s.clear();
        ASSERT_EQ(read_group(file, s), nullptr);
        int32_t got = c.field ? s.*c.field : int32_t(s.mapper->count);
        EXPECT_EQ(got, c.expected);
        EXPECT_TRUE(s.has_joypad) << "the block after it is read";

        // Written again, the block holds what the snapshot holds.
        bytes again = write_group(s);
        Nes_Free_Snapshot t;
        ASSERT_EQ(read_group(again, t), nullptr);
        EXPECT_EQ(c.field ? t.*c.field : int32_t(t.mapper->count), c.expected);
    }
}

// A header pointing at 8 KB of CHR room and 8 KB of cartridge RAM room, what a
// store of snapshots gives each for an ordinary board. The rooms lie on the
// heap by themselves, so that a byte past them is caught by the sanitizer
// build.
struct Small_Room {
    Nes_Snapshot_Parts parts{};
    bytes chr = bytes(Nes_Snapshot::chr_common);
    bytes sram = bytes(Nes_Snapshot::sram_common);
    Nes_Snapshot s;
    Small_Room() {
        s.point_to(parts, chr.data(), sram.data(), Nes_Snapshot::common_rooms);
        s.clear();
    }
};

// The two pieces whose room follows the board.
struct room_piece_t {
    const char* tag;
    uint8_t* Nes_Snapshot::*data;
    int32_t Nes_Snapshot::*size;
    int32_t Nes_Snapshot::*capacity;
    int32_t max;
    bytes Small_Room::*room;
};
const room_piece_t room_pieces[] = {
    {"CHRR", &Nes_Snapshot::chr, &Nes_Snapshot::chr_size, &Nes_Snapshot::chr_capacity,
     Nes_Snapshot::chr_max, &Small_Room::chr},
    {"SRAM", &Nes_Snapshot::sram, &Nes_Snapshot::sram_size, &Nes_Snapshot::sram_capacity,
     Nes_Snapshot::sram_max, &Small_Room::sram},
};

// CHR RAM and cartridge RAM of a larger board are cut to the room wherever
// they come in: from a file, from another snapshot and into a file.
TEST(Snapshot, RoomsLimitWhatComesIn) {
    constexpr int32_t room = 8192;
    for (const room_piece_t& p : room_pieces) {
        SCOPED_TRACE(p.tag);
        for (int32_t n : {40000, 32768, 8192, 4096}) {
            SCOPED_TRACE(n);
            bytes block = bytes(size_t(n));
            fill(block.data(), block.size(), 31);
            bytes file = group_of([&](Nes_File_Writer& out) {
                EXPECT_EQ(out.put_block(tag_of(p.tag), block.data(), n), nullptr);
                put(out, "CTRL", bytes(12, 3));
            });
            Small_Room r;
            bytes& mine = r.*p.room;
            std::fill(mine.begin(), mine.end(), 0x77);
            ASSERT_EQ(read_group(file, r.s), nullptr);
            const size_t kept = size_t(std::min(n, room));
            EXPECT_EQ(r.s.*p.size, int32_t(kept));
            EXPECT_EQ(range(mine.data(), kept), range(block.data(), kept));
            EXPECT_EQ(bytes(mine.begin() + long(kept), mine.end()), bytes(room - kept, 0))
                << "the rest of the room is cleared";
            EXPECT_TRUE(r.s.has_joypad) << "the block after it is read";
        }

        Nes_Free_Snapshot big;
        fill_snapshot(big);
        fill(big.*p.data, size_t(p.max), 41);
        big.*p.size = p.max;
        Small_Room r;
        r.s.copy_from(big);
        EXPECT_EQ(r.s.*p.size, room);
        EXPECT_EQ(range((r.*p.room).data(), room), range(big.*p.data, room));
        EXPECT_EQ(range(r.s.ram, 2048), range(big.ram, 2048));
        EXPECT_EQ(r.s.*p.capacity, room) << "the room belongs to the storage, not the state";

        // Back into a snapshot with more room: what lies past the copy is
        // cleared.
        Nes_Free_Snapshot back;
        fill(back.*p.data, size_t(p.max), 99);
        back.copy_from(r.s);
        EXPECT_EQ(back.*p.size, room);
        EXPECT_EQ(range(back.*p.data, room), range(big.*p.data, room));
        EXPECT_EQ(range(back.*p.data + room, size_t(p.max - room)), bytes(p.max - room, 0));

        // A size that claims more than the room holds writes only the room.
        r.s.*p.size = p.max;
        Nes_Free_Snapshot read_back;
        ASSERT_EQ(read_group(write_group(r.s), read_back), nullptr);
        EXPECT_EQ(read_back.*p.size, room);
        EXPECT_EQ(range(read_back.*p.data, room), range(big.*p.data, room));
    }
}

// Stores give room in whole kilobytes, from the common 8 KB to the most any
// board has: 32 KB of CHR RAM, 64 KB of cartridge RAM.
TEST(Snapshot, RoomsForABoard) {
    struct Case {
        int32_t size, chr_room, sram_room;
    } cases[] = {{0, 8192, 8192},       {-5, 8192, 8192},      {1, 8192, 8192},
                 {8192, 8192, 8192},    {13000, 13312, 13312}, {16384, 16384, 16384},
                 {32768, 32768, 32768}, {40000, 32768, 40960}, {65536, 32768, 65536},
                 {100000, 32768, 65536}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(Nes_Snapshot::rooms_for(c.size, 0), (snapshot_rooms_t{c.chr_room, 8192}));
        EXPECT_EQ(Nes_Snapshot::rooms_for(0, c.size), (snapshot_rooms_t{8192, c.sram_room}));
    }
}

TEST(Snapshot, NametableBlocksOfOtherSizesFail) {
    for (int32_t n : {0, 1000, 2047, 2049, 3000, 4095}) {
        SCOPED_TRACE(n);
        bytes file = group_of([&](Nes_File_Writer& out) { put(out, "NTAB", bytes(size_t(n), 1)); });
        Nes_Free_Snapshot s;
        EXPECT_STREQ(read_group(file, s), err_unexpected_eof);
    }
}

// Pages 2-3 of a four-screen nametable have room of their own: CHR RAM in the
// same snapshot must not overwrite them.
TEST(Snapshot, FourPageNametableIsKeptApartFromChr) {
    bytes nt(4096);
    fill(nt.data(), nt.size(), 21);
    bytes chr(8192, 0xC5);
    bytes file = group_of([&](Nes_File_Writer& out) {
        put(out, "NTAB", nt);
        put(out, "CHRR", chr);
    });
    Nes_Free_Snapshot s;
    s.clear();
    ASSERT_EQ(read_group(file, s), nullptr);
    EXPECT_EQ(s.nametable_size, 4096);
    EXPECT_EQ(range(s.nametable, 4096), nt);
    EXPECT_EQ(range(s.chr, 8192), chr);
    EXPECT_EQ(s.chr_size, 8192);

    // And writing 4096 takes the second half from the nametable, not the CHR.
    bytes again = write_group(s);
    EXPECT_EQ(again, file);
}

// Destinations are cleared before a short block is read, so nothing of what
// the storage held before (another keyframe's bytes) survives.
TEST(Snapshot, ShortBlocksClearTheRest) {
    struct Case {
        const char* tag;
        std::function<uint8_t(const Nes_Snapshot&)> last;
    } cases[] = {
        {"LRAM", [](const Nes_Snapshot& s) { return s.ram[2047]; }},
        {"SPRT", [](const Nes_Snapshot& s) { return s.sprite_memory[255]; }},
        {"CHRR", [](const Nes_Snapshot& s) { return s.chr[8191]; }},
        {"SRAM", [](const Nes_Snapshot& s) { return s.sram[8191]; }},
        {"MAPR", [](const Nes_Snapshot& s) { return s.mapper->data[255]; }},
        {"APUR", [](const Nes_Snapshot& s) { return uint8_t(s.apu->dmc_irq_flag); }},
        {"CTRL", [](const Nes_Snapshot& s) { return uint8_t(s.joypad->strobe >> 24); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        Nes_Free_Snapshot s;
        std::memset(&s.storage, 0x5A, sizeof s.storage);
        s.clear();
        bytes file = group_of([&](Nes_File_Writer& out) {
            EXPECT_EQ(out.put_block(tag_of(c.tag), "\x01\x02", 2), nullptr);
        });
        ASSERT_EQ(read_group(file, s), nullptr);
        EXPECT_EQ(c.last(s), 0);
    }
}

TEST(Snapshot, UnknownBlocksAndGroupsAreSkipped) {
    bytes ram(2048, 0x42);
    bytes file = group_of([&](Nes_File_Writer& out) {
        put(out, "LRAM", ram);
        put(out, "XTRA", bytes(77, 9));
        // A known tag of the wrong kind is unknown too.
        EXPECT_EQ(out.open_group(nes_tag("CHRR")), nullptr);
        put(out, "SRAM", bytes(8192, 0));
        EXPECT_EQ(out.close_group(), nullptr);
        put(out, "SPRT", bytes(256, 0x24));
    });
    Nes_Free_Snapshot s;
    s.clear();
    ASSERT_EQ(read_group(file, s), nullptr);
    EXPECT_TRUE(s.has_ram);
    EXPECT_EQ(s.ram[100], 0x42);
    EXPECT_TRUE(s.has_sprite_memory);
    EXPECT_EQ(s.sprite_memory[100], 0x24);
    EXPECT_EQ(s.chr_size, 0);
    EXPECT_EQ(s.sram_size, 0) << "nothing read from inside the group";
}

// Every block once reads; a block repeated until the group holds more than a
// snapshot can is refused (each copy would be read in full).
TEST(Snapshot, GroupsOfRepeatedBlocksAreRefused) {
    Nes_Free_Snapshot full;
    fill_snapshot(full);
    const int too_many = max_snapshot_bytes / Nes_Snapshot::chr_max + 1;
    for (int copies : {0, too_many}) {
        SCOPED_TRACE(copies);
        bytes file = group_of([&](Nes_File_Writer& out) {
            EXPECT_EQ(write_snapshot(full, out), nullptr);
            for (int i = 0; i < copies; i++)
                put(out, "CHRR", bytes(Nes_Snapshot::chr_max, uint8_t(i)));
        });
        Nes_Free_Snapshot s;
        s.clear();
        EXPECT_STREQ(read_group(file, s), copies == 0 ? nullptr : err_corrupt_file);
    }
}

TEST(Snapshot, ReadErrorsPassThrough) {
    Nes_Free_Snapshot a;
    fill_snapshot(a);
    bytes file = write_group(a);
    for (size_t n : {size_t(20), size_t(100), file.size() / 2, file.size() - 9}) {
        SCOPED_TRACE(n);
        bytes part(file.begin(), file.begin() + long(n));
        Nes_Free_Snapshot s;
        EXPECT_STREQ(read_group(part, s), err_unexpected_eof);
    }
}

TEST(Snapshot, ClearAndCopies) {
    Nes_Free_Snapshot a;
    fill_snapshot(a);
    Nes_Free_Snapshot b = a;
    EXPECT_EQ(b.ram, b.storage.ram) << "a copy points into its own storage";
    EXPECT_EQ(range(b.ram, 2048), range(a.ram, 2048));
    b.ram[0] ^= 0xFF;
    EXPECT_NE(b.ram[0], a.ram[0]);
    EXPECT_EQ(write_group(Nes_Free_Snapshot(a)), write_group(a));

    // A header pointing into storage someone else keeps.
    Nes_Snapshot_Storage shared{};
    Nes_Snapshot view(shared);
    view.copy_from(a);
    EXPECT_EQ(view.cpu, &shared.cpu);
    EXPECT_EQ(write_group(view), write_group(a));

    a.clear();
    EXPECT_EQ(a.frame, Nes_Snapshot::empty_frame);
    EXPECT_EQ(a.timestamp, 0u);
    EXPECT_FALSE(a.has_cpu || a.has_ram || a.has_mapper || a.has_timestamp);
    EXPECT_EQ(a.sram_size + a.chr_size + a.nametable_size, 0);
}
