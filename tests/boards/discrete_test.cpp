// Discrete-logic boards past the first ten (which mapper_test.cpp has) and
// Irem G-101: register effects on the PRG, CHR and nametable layout, their
// snapshots, and the boards' quirks (register windows, copy protection, bus
// conflicts, mirroring wirings).

#include <algorithm>
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/board_layouts.h"

namespace {

constexpr uint32_t v = Mapper_Board::vertical;
constexpr uint32_t four = Mapper_Board::four_screen;

const Layout_Case layout_cases[] = {
    {"cprom power-on", 13, 32, 0, v, {}, {0, 1, 2, 3}, chr_halves(0, 0), nt_vertical},
    {"cprom $1000 bank", 13, 32, 0, v, {{0x8000, 2}}, {0, 1, 2, 3}, chr_halves(0, 2), nt_vertical},
    {"cprom two bits",
     13,
     32,
     0,
     0,
     {{0xFFFF, 0xFF}},
     {0, 1, 2, 3},
     chr_halves(0, 3),
     nt_horizontal},
    {"70 PRG high, CHR low",
     70,
     256,
     128,
     v,
     {{0x8000, 0xA5}},
     {20, 21, 30, 31},
     chr_run(40),
     nt_vertical},
    {"70 all four bits",
     70,
     256,
     128,
     0,
     {{0xC000, 0xFF}},
     {30, 31, 30, 31},
     chr_run(120),
     nt_horizontal},
    {"152 page 1", 152, 128, 128, v, {{0x8000, 0xF3}}, {14, 15, 14, 15}, chr_run(24), nt_single_1},
    {"152 page 0",
     152,
     128,
     128,
     v,
     {{0x8000, 0xF3}, {0x8000, 0x25}},
     {4, 5, 14, 15},
     chr_run(40),
     nt_single_0},
    {"78 Jaleco page 1",
     78,
     128,
     128,
     v,
     {{0x8000, 0x9D}},
     {10, 11, 14, 15},
     chr_run(72),
     nt_single_1},
    {"78 Jaleco page 0",
     78,
     128,
     128,
     v,
     {{0x8000, 0x90}},
     {0, 1, 14, 15},
     chr_run(72),
     nt_single_0},
    {"78 Irem power-on", 78, 128, 128, four, {}, {0, 1, 14, 15}, chr_run(0), nt_horizontal},
    {"78 Irem vertical",
     78,
     128,
     128,
     four,
     {{0x8000, 0x0B}},
     {6, 7, 14, 15},
     chr_run(0),
     nt_vertical},
    {"79 at $4100", 79, 64, 64, v, {{0x4100, 0x0D}}, {4, 5, 6, 7}, chr_run(40), nt_vertical},
    {"79 at $5F00", 79, 64, 64, v, {{0x5F00, 0x0A}}, {4, 5, 6, 7}, chr_run(16), nt_vertical},
    {"79 not where bit 8 is clear",
     79,
     64,
     64,
     v,
     {{0x4000, 0x0F}, {0x4200, 0x0F}, {0x6100, 0x0F}, {0x8000, 0x0F}},
     {0, 1, 2, 3},
     chr_run(0),
     nt_vertical},
    {"113 all bits",
     113,
     256,
     128,
     0,
     {{0x4100, 0xFF}},
     {28, 29, 30, 31},
     chr_run(120),
     nt_vertical},
    {"113 PRG and horizontal",
     113,
     256,
     128,
     v,
     {{0x4100, 0x2A}},
     {20, 21, 22, 23},
     chr_run(16),
     nt_horizontal},
    {"113 CHR bit 6", 113, 256, 128, v, {{0x4100, 0x41}}, {0, 1, 2, 3}, chr_run(72), nt_horizontal},
    {"89 CHR bit 7, page 0",
     89,
     128,
     128,
     v,
     {{0x8000, 0xF5}},
     {14, 15, 14, 15},
     chr_run(104),
     nt_single_0},
    {"89 page 1", 89, 128, 128, v, {{0x8000, 0x3A}}, {6, 7, 14, 15}, chr_run(16), nt_single_1},
    {"93 PRG", 93, 128, 0, v, {{0x8000, 0x51}}, {10, 11, 14, 15}, chr_run(0), nt_vertical},
    {"140 at $6000",
     140,
     128,
     128,
     v,
     {{0x6000, 0x3C}},
     {12, 13, 14, 15},
     chr_run(96),
     nt_vertical},
    {"140 at $7FFF, not at $8000",
     140,
     128,
     128,
     0,
     {{0x7FFF, 0x21}, {0x8000, 0x33}},
     {8, 9, 10, 11},
     chr_run(8),
     nt_horizontal},
    {"184 both halves",
     184,
     32,
     32,
     v,
     {{0x6000, 0x53}},
     {0, 1, 2, 3},
     chr_halves(3, 5),
     nt_vertical},
    {"184 three bits each",
     184,
     32,
     32,
     v,
     {{0x6000, 0x53}, {0x7123, 0x07}},
     {0, 1, 2, 3},
     chr_halves(7, 0),
     nt_vertical},
    {"180 $8000 fixed first",
     180,
     128,
     0,
     0,
     {{0x8000, 5}},
     {0, 1, 10, 11},
     chr_run(0),
     nt_horizontal},
    {"193 power-on", 193, 128, 128, v, {}, {0, 13, 14, 15}, {0, 1, 2, 3, 0, 1, 0, 1}, nt_vertical},
    {"193 registers",
     193,
     128,
     128,
     v,
     {{0x6000, 0x17}, {0x6001, 0x0B}, {0x6002, 0x20}, {0x6003, 3}},
     {3, 13, 14, 15},
     {20, 21, 22, 23, 10, 11, 32, 33},
     nt_vertical},
    {"193 by address bits 0-1",
     193,
     128,
     128,
     v,
     {{0x7FFF, 4}, {0x7FFC, 0x08}},
     {4, 13, 14, 15},
     {8, 9, 10, 11, 0, 1, 0, 1},
     nt_vertical},
    {"g101 power-on keeps the header",
     32,
     256,
     256,
     v,
     {},
     {0, 1, 30, 31},
     chr_run(0),
     nt_vertical},
    {"g101 registers",
     32,
     256,
     256,
     v,
     {{0x8000, 5},
      {0xA000, 7},
      {0xB000, 10},
      {0xB001, 11},
      {0xB002, 12},
      {0xB003, 13},
      {0xB004, 14},
      {0xB005, 15},
      {0xB006, 16},
      {0xB007, 17},
      {0x9000, 1}},
     {5, 7, 30, 31},
     chr_run(10),
     nt_horizontal},
    {"g101 swapped mode",
     32,
     256,
     256,
     v,
     {{0x8FFF, 0x25}, {0xAFFF, 7}, {0x9FFF, 3}},
     {30, 7, 5, 31},
     chr_run(0),
     nt_horizontal},
    {"g101 vertical",
     32,
     256,
     256,
     0,
     {{0x9000, 0}, {0xB00F, 3}},
     {0, 1, 30, 31},
     {0, 1, 2, 3, 4, 5, 6, 3},
     nt_vertical},
};

} // namespace

TEST(DiscreteMore, RegisterEffects) {
    expect_layouts(layout_cases);
}

TEST(DiscreteMore, SnapshotAndResetRebuildTheLayout) {
    expect_layouts_restored(layout_cases);
}

// The boards whose registers sit at $4100-$7FFF still let the sound unit,
// the joypads and the open bus there be.
TEST(DiscreteMore, RegisterWindowsLeaveTheRestAlone) {
    for (int n : {79, 113, 140, 184, 193}) {
        SCOPED_TRACE(n);
        Mapper_Board board;
        ASSERT_EQ(board.load(n, 64 * 1024, 64 * 1024), nullptr);
        board.write(0x4015, 0x01);
        board.write(0x4000, 0x3F);
        board.write(0x4003, 0x08);
        EXPECT_EQ(board.read(0x4015) & 0x01, 0x01) << "the length counter was not loaded";
        EXPECT_EQ(board.read(0x6000), 0x60) << "no RAM at $6000";
        EXPECT_EQ(board.read(0x7FFF), 0x7F);
    }
}

// CNROM with copy protection (185) and Sunsoft-2 (93) cut the pattern memory
// off: the picture unit then reads $FF.
TEST(DiscreteMore, ChrEnableLines) {
    struct Case {
        const char* name;
        int mapper;
        int32_t chr_kb;
        std::vector<bus_write_t> writes;
        bool enabled;
    } cases[] = {
        {"185 power-on", 185, 8, {}, false},
        {"185 $01", 185, 8, {{0x8000, 0x01}}, true},
        {"185 $03", 185, 8, {{0x8000, 0x03}}, true},
        {"185 $21", 185, 8, {{0x8000, 0x21}}, true},
        {"185 $F0", 185, 8, {{0x8000, 0xF0}}, false},
        {"185 $13", 185, 8, {{0x8000, 0x13}}, false},
        {"185 $12", 185, 8, {{0x8000, 0x13}, {0xFFFF, 0x12}}, true},
        {"185 off again", 185, 8, {{0x8000, 0x02}, {0xC000, 0x00}}, false},
        {"93 power-on", 93, 0, {}, true},
        {"93 bit 0 clear", 93, 0, {{0x8000, 0x70}}, false},
        {"93 bit 0 set", 93, 0, {{0x8000, 0x70}, {0x8000, 0x71}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // CHR ROM bytes hold their 1 KB bank number; CHR RAM is filled with $11.
        auto check = [&](Mapper_Board& board) {
            const Nes_Picture_Unit& ppu = board.machine.ppu();
            for (uint32_t a : {0x0000u, 0x0FFFu, 0x1000u, 0x1FFFu}) {
                int expected = !c.enabled ? 0xFF : c.chr_kb ? int(a >> 10) : 0x11;
                EXPECT_EQ(ppu.pattern_byte(a), expected) << a;
            }
        };
        Mapper_Board board, other;
        for (Mapper_Board* b : {&board, &other}) {
            ASSERT_EQ(b->load(c.mapper, 32 * 1024, c.chr_kb * 1024), nullptr);
            Nes_Picture_Unit& ppu = b->machine.ppu();
            std::fill(ppu.chr_ram, ppu.chr_ram + 0x2000, uint8_t(0x11));
        }
        board.apply(c.writes);
        check(board);
        other.load_regs(board.save_regs());
        check(other);
    }
}

// AGCI 50282 (144): data line 0 of the latch comes from the ROM byte at the
// written address; the other bits are the AND of the CPU's and the ROM's.
// Every PRG byte holds its 2 KB page number, so $8800 holds 1 and $B800 7.
TEST(DiscreteMore, AgciLatchTakesBitZeroFromTheRom) {
    struct Case {
        const char* name;
        uint32_t address;
        uint8_t data;
        int prg_32k, chr_8k;
    } cases[] = {
        {"ROM 1: bit 0 set whatever was written", 0x8800, 0xF0, 1, 0},
        {"ROM 2 AND $FF", 0x9000, 0xFF, 2, 0},
        {"ROM 7 AND $F3, bit 0 from ROM", 0xB800, 0xF3, 3, 0},
        {"ROM 0: nothing gets through", 0x8000, 0xFF, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(board.load(144, 128 * 1024, 64 * 1024), nullptr);
        board.write(c.address, c.data);
        EXPECT_EQ(board.prg_bank(0x8000, 15), c.prg_32k);
        EXPECT_EQ(board.chr_bank(0, 13), c.chr_8k);
    }
}

// The CHR bits of the upper latch nibble reach the CHR ROM once the ROM byte
// at the written address has them too.
TEST(DiscreteMore, AgciChrBitsNeedTheRomToAgree) {
    Mapper_Board board;
    ASSERT_EQ(board.prepare(144, 128 * 1024, 64 * 1024), nullptr);
    board.cart.prg()[0x100] = 0x31; // at $8100 while 32 KB bank 0 is mapped
    ASSERT_EQ(board.insert(), nullptr);
    board.write(0x8100, 0xFF);
    EXPECT_EQ(board.prg_bank(0x8000, 15), 1);
    EXPECT_EQ(board.chr_bank(0, 13), 3);
}

// Irem G-101 keeps the header's mirroring until $9000-$9FFF is written, also
// after a reset.
TEST(DiscreteMore, G101MirroringFollowsTheHeaderUntilWritten) {
    Mapper_Board board;
    ASSERT_EQ(board.load(32, 128 * 1024, 64 * 1024, Mapper_Board::vertical), nullptr);
    board.write(0x8000, 3); // PRG writes do not count
    EXPECT_EQ(board.nametable_pages(), nt_vertical);
    board.write(0x9000, 1);
    EXPECT_EQ(board.nametable_pages(), nt_horizontal);
    board.machine.reset(false, false);
    EXPECT_EQ(board.nametable_pages(), nt_vertical);
    EXPECT_EQ(board.prg_banks_8k(), (prg_8k_t{0, 1, 14, 15}));
}
