// The multicart boards: every bank field and mirroring bit of the latched
// address or registers, their snapshots, and the boards' quirks (the RAM
// cells, the protection read, register locks, the reset switch, bus
// conflicts, ignored writes).

#include <gtest/gtest.h>

#include "tests/support/board_layouts.h"

namespace {

constexpr uint32_t v = Mapper_Board::vertical;

const Layout_Case layout_cases[] = {
    // Mapper 15: mode in A0-A1, bank and mirroring in the data.
    {"15 NROM-256", 15, 1024, 0, 0, {{0x8000, 0x05}}, {8, 9, 10, 11}, chr_run(0), nt_vertical},
    {"15 UNROM", 15, 1024, 0, 0, {{0x8001, 0x4A}}, {20, 21, 30, 31}, chr_run(0), nt_horizontal},
    {"15 NROM-64", 15, 1024, 0, 0, {{0x8002, 0x85}}, {11, 11, 11, 11}, chr_run(0), nt_vertical},
    {"15 NROM-128", 15, 1024, 0, 0, {{0xFFFF, 0x3F}}, prg_twice(63), chr_run(0), nt_vertical},
    // Mapper 41: outer register by address at $6000-$67FF.
    {"41 outer enables inner",
     41,
     256,
     128,
     0,
     {{0x6025, 0}, {0x8000, 3}},
     prg_32k(5),
     chr_run(24),
     nt_horizontal},
    {"41 inner locked out",
     41,
     256,
     128,
     0,
     {{0x601B, 0}, {0x8000, 3}},
     prg_32k(3),
     chr_run(96),
     nt_vertical},
    {"41 not above $67FF",
     41,
     256,
     128,
     0,
     {{0x6800, 0}, {0x6FFF, 0}},
     prg_32k(0),
     chr_run(0),
     nt_vertical},
    // Mapper 46: outer at $6000-$7FFF, inner at $8000.
    {"46 both registers",
     46,
     1024,
     1024,
     0,
     {{0x6000, 0xA5}, {0x8000, 0x61}},
     prg_32k(11),
     chr_run(688),
     nt_horizontal},
    {"46 other bits",
     46,
     1024,
     1024,
     v,
     {{0x7FFF, 0x5A}, {0xFFFF, 0x10}},
     prg_32k(20),
     chr_run(328),
     nt_vertical},
    // Mapper 51: bank and mode.
    {"51 power-on", 51, 512, 0, 0, {}, {0, 1, 14, 15}, chr_run(0), nt_vertical},
    {"51 32 KB mode",
     51,
     512,
     0,
     0,
     {{0x6000, 0x02}, {0x8000, 0x05}},
     prg_32k(5),
     chr_run(0),
     nt_vertical},
    {"51 16 KB mode, bit 4 from $C000",
     51,
     512,
     0,
     0,
     {{0xC000, 0x13}},
     {14, 15, 14, 15},
     chr_run(0),
     nt_vertical},
    {"51 $8000 keeps the mode bit",
     51,
     512,
     0,
     0,
     {{0xC000, 0x13}, {0x8000, 0x03}},
     {14, 15, 14, 15},
     chr_run(0),
     nt_vertical},
    {"51 mode $12 is horizontal",
     51,
     512,
     0,
     0,
     {{0x6000, 0x12}},
     prg_32k(0),
     chr_run(0),
     nt_horizontal},
    // Mapper 57: two registers by address bit 11.
    {"57 NROM-128, CHR ORed",
     57,
     128,
     128,
     0,
     {{0x8800, 0xA4}, {0x8000, 0x43}},
     prg_twice(5),
     chr_run(120),
     nt_vertical},
    {"57 32 KB, horizontal",
     57,
     128,
     128,
     0,
     {{0x8800, 0xD8}},
     prg_32k(3),
     chr_run(0),
     nt_horizontal},
    // Mapper 58 and its second number 213.
    {"58 NROM-128", 58, 128, 64, 0, {{0x805D, 0}}, prg_twice(5), chr_run(24), nt_vertical},
    {"58 NROM-256, horizontal",
     58,
     128,
     64,
     0,
     {{0x80B3, 0}},
     prg_32k(1),
     chr_run(48),
     nt_horizontal},
    {"213 as 58", 213, 128, 64, 0, {{0x80B3, 0}}, prg_32k(1), chr_run(48), nt_horizontal},
    // Mapper 61.
    {"61 NROM-128, CHR A8-A11",
     61,
     512,
     128,
     0,
     {{0x8A9C, 0}},
     prg_twice(24),
     chr_run(80),
     nt_horizontal},
    {"61 NROM-256 ignores A5",
     61,
     512,
     128,
     0,
     {{0x8325, 0}},
     prg_32k(5),
     chr_run(24),
     nt_vertical},
    {"61 NROM-128 upper half",
     61,
     512,
     128,
     0,
     {{0x8035, 0}},
     prg_twice(11),
     chr_run(0),
     nt_vertical},
    // Mapper 62: CHR from address and data.
    {"62 NROM-128, A6 high bit",
     62,
     2048,
     1024,
     0,
     {{0x95EB, 2}},
     prg_twice(85),
     chr_run(368),
     nt_horizontal},
    {"62 NROM-256", 62, 2048, 1024, 0, {{0x8A03, 1}}, prg_32k(5), chr_run(104), nt_vertical},
    // Mappers 200-204, 212, 214.
    {"200 horizontal", 200, 128, 64, 0, {{0x800D, 0}}, prg_twice(5), chr_run(40), nt_horizontal},
    {"200 vertical", 200, 128, 64, 0, {{0x8002, 0}}, prg_twice(2), chr_run(16), nt_vertical},
    {"201 bank 5", 201, 256, 64, 0, {{0x8005, 0}}, prg_32k(5), chr_run(40), nt_horizontal},
    {"201 bank wraps", 201, 256, 64, v, {{0x80FF, 0}}, prg_32k(7), chr_run(56), nt_vertical},
    {"202 32 KB when A0 and A3",
     202,
     128,
     64,
     0,
     {{0x800B, 0}},
     prg_32k(2),
     chr_run(40),
     nt_horizontal},
    {"202 NROM-128", 202, 128, 64, 0, {{0x8006, 0}}, prg_twice(3), chr_run(24), nt_vertical},
    {"203 data latch", 203, 128, 32, 0, {{0x8000, 0x1E}}, prg_twice(7), chr_run(16), nt_horizontal},
    {"204 pair 2, A0", 204, 128, 64, 0, {{0x8013, 0}}, prg_twice(3), chr_run(24), nt_horizontal},
    {"204 pair 3 is 32 KB", 204, 128, 64, 0, {{0x8007, 0}}, prg_32k(3), chr_run(48), nt_vertical},
    {"212 NROM-128 below $C000",
     212,
     128,
     64,
     0,
     {{0x800D, 0}},
     prg_twice(5),
     chr_run(40),
     nt_horizontal},
    {"212 NROM-256 at $C000", 212, 128, 64, 0, {{0xC006, 0}}, prg_32k(3), chr_run(48), nt_vertical},
    {"214 bits", 214, 64, 32, 0, {{0x800E, 0}}, prg_twice(3), chr_run(16), nt_horizontal},
    // Mapper 225: A14 is bit 6 of both banks.
    {"225 NROM-128, A14, horizontal",
     225,
     2048,
     1024,
     0,
     {{0xF143, 0}},
     prg_twice(69),
     chr_run(536),
     nt_horizontal},
    {"225 NROM-256", 225, 2048, 1024, 0, {{0x824A, 0}}, prg_32k(4), chr_run(80), nt_vertical},
    // Mapper 226: two registers.
    {"226 NROM-128 with the high bits",
     226,
     2048,
     0,
     0,
     {{0x8001, 1}, {0x8000, 0xB5}},
     prg_twice(117),
     chr_run(0),
     nt_horizontal},
    {"226 NROM-256, vertical",
     226,
     2048,
     0,
     0,
     {{0x8000, 0x4A}},
     prg_32k(5),
     chr_run(0),
     nt_vertical},
    // Mapper 227: NROM and UNROM-like modes.
    {"227 NROM-256, A8", 227, 1024, 0, 0, {{0x8197, 0}}, prg_32k(18), chr_run(0), nt_horizontal},
    {"227 NROM-128", 227, 1024, 0, 0, {{0x8094, 0}}, prg_twice(5), chr_run(0), nt_vertical},
    {"227 UNROM, last bank",
     227,
     1024,
     0,
     0,
     {{0x8214, 0}},
     {10, 11, 14, 15},
     chr_run(0),
     nt_vertical},
    {"227 UNROM 32 KB, first bank",
     227,
     1024,
     0,
     0,
     {{0x8035, 0}},
     {24, 25, 16, 17},
     chr_run(0),
     nt_vertical},
    // Mapper 228: chip 3 lies third in the image.
    {"228 chip 3", 228, 1536, 256, 0, {{0xB967, 2}}, prg_twice(69), chr_run(240), nt_horizontal},
    {"228 chip 1, 32 KB", 228, 1536, 256, 0, {{0x88C0, 1}}, prg_32k(17), chr_run(8), nt_vertical},
    // Mappers 229, 231, 233, 235, 242.
    {"229 NROM-128", 229, 512, 256, 0, {{0x8025, 0}}, prg_twice(5), chr_run(40), nt_horizontal},
    {"229 banks 0 and 1 are the 32 KB menu",
     229,
     512,
     256,
     0,
     {{0x8001, 0}},
     prg_32k(0),
     chr_run(8),
     nt_vertical},
    {"231 pair, A5 clear", 231, 512, 0, 0, {{0x800B, 0}}, prg_twice(10), chr_run(0), nt_vertical},
    {"231 A5 picks the upper half",
     231,
     512,
     0,
     0,
     {{0x80AA, 0}},
     {20, 21, 22, 23},
     chr_run(0),
     nt_horizontal},
    {"233 NROM-128, three screens",
     233,
     1024,
     0,
     0,
     {{0x8000, 0x25}},
     prg_twice(5),
     chr_run(0),
     {0, 0, 0, 1}},
    {"233 NROM-256, vertical",
     233,
     1024,
     0,
     0,
     {{0x8000, 0x4A}},
     prg_32k(5),
     chr_run(0),
     nt_vertical},
    {"233 horizontal", 233, 1024, 0, 0, {{0x8000, 0x80}}, prg_32k(0), chr_run(0), nt_horizontal},
    {"233 page 1", 233, 1024, 0, 0, {{0x8000, 0xC0}}, prg_32k(0), chr_run(0), nt_single_1},
    {"235 chip 1, horizontal",
     235,
     2048,
     0,
     0,
     {{0xA105, 0}},
     prg_32k(37),
     chr_run(0),
     nt_horizontal},
    {"235 NROM-128 upper half",
     235,
     2048,
     0,
     0,
     {{0x9803, 0}},
     prg_twice(7),
     chr_run(0),
     nt_vertical},
    {"235 one screen", 235, 2048, 0, 0, {{0xA400, 0}}, prg_32k(0), chr_run(0), nt_single_0},
    {"242 bank and horizontal",
     242,
     512,
     0,
     0,
     {{0x805A, 0}},
     prg_32k(11),
     chr_run(0),
     nt_horizontal},
    // Mapper 230: Contra at power-on.
    {"230 Contra", 230, 1024, 0, 0, {{0x8000, 0x05}}, {10, 11, 14, 15}, chr_run(0), nt_vertical},
};

} // namespace

TEST(Multicart, RegisterEffects) {
    expect_layouts(layout_cases);
}

TEST(Multicart, SnapshotAndResetRebuildTheLayout) {
    expect_layouts_restored(layout_cases);
}

// 225's four cells below $6000 keep four bits each, by address bits 0-1; the
// upper bits read as open bus. 228's cells start at $4020 and leave the
// sound and joypad ports alone.
TEST(Multicart, NibbleRamCells) {
    struct Case {
        int mapper;
        uint32_t first, mirror;
    } cases[] = {{225, 0x5800, 0x5FFD}, {228, 0x4020, 0x5FFD}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapper);
        Mapper_Board board;
        ASSERT_EQ(board.load(c.mapper, 1024 * 1024, 256 * 1024), nullptr);
        board.write(c.first, 0xAB);
        board.write(c.first + 1, 0x37);
        EXPECT_EQ(board.read(c.first) & 0x0F, 0x0B);
        EXPECT_EQ(board.read(c.mirror) & 0x0F, 0x07) << "address bits 0-1 pick the cell";
        EXPECT_EQ(board.read(c.first) & 0xF0, int(c.first >> 8) & 0xF0);
        Mapper_Board other;
        ASSERT_EQ(other.load(c.mapper, 1024 * 1024, 256 * 1024), nullptr);
        other.load_regs(board.save_regs());
        EXPECT_EQ(other.read(c.mirror) & 0x0F, 0x07) << "the cells are in the snapshot";
    }
    Mapper_Board board;
    ASSERT_EQ(board.load(228, 1024 * 1024, 256 * 1024), nullptr);
    board.write(0x4015, 0x01);
    board.write(0x4000, 0x3F);
    board.write(0x4003, 0x08);
    EXPECT_EQ(board.read(0x4015) & 0x01, 0x01) << "the sound unit's length counter";
}

// 212's games read bit 7 at $6000-$7FFF, set where address bit 4 is clear.
TEST(Multicart, Mapper212ProtectionRead) {
    Mapper_Board board;
    ASSERT_EQ(board.load(212, 128 * 1024, 64 * 1024), nullptr);
    EXPECT_EQ(board.read(0x6000) & 0x80, 0x80);
    EXPECT_EQ(board.read(0x7FEF) & 0x80, 0x80);
    EXPECT_EQ(board.read(0x6010) & 0x80, 0x00);
}

// 234's outer register holds its first value with a bank or mode bit until
// a reset; its registers see the written value ANDed with the ROM's byte.
TEST(Multicart, Mapper234LocksAndConflicts) {
    Mapper_Board board;
    ASSERT_EQ(board.prepare(234, 512 * 1024, 512 * 1024), nullptr);
    // The registers' addresses hold $FF in every bank, so writes get through.
    for (int32_t bank = 0; bank < 16; bank++)
        for (int32_t a = 0x7F80; a <= 0x7FF8; a++) board.cart.prg()[bank * 0x8000 + a] = 0xFF;
    ASSERT_EQ(board.insert(), nullptr);

    board.write(0xFF80, 0x45); // mode 1, block 5
    board.write(0xFFE8, 0x31);
    EXPECT_EQ(board.prg_banks_8k(), prg_32k(5));
    EXPECT_EQ(board.chr_banks_1k(), chr_run(152));
    EXPECT_EQ(board.nametable_pages(), nt_vertical);
    board.write(0xFF9F, 0x83); // locked
    EXPECT_EQ(board.prg_banks_8k(), prg_32k(5));
    board.write(0xFFF8, 0x00); // the inner one is not
    EXPECT_EQ(board.prg_banks_8k(), prg_32k(4));

    board.machine.reset(false, false);
    board.write(0xFF80, 0x83); // mode 0, block 3, horizontal
    board.write(0xFFF0, 0x20);
    EXPECT_EQ(board.prg_banks_8k(), prg_32k(3));
    EXPECT_EQ(board.chr_banks_1k(), chr_run(112));
    EXPECT_EQ(board.nametable_pages(), nt_horizontal);

    // Bus conflict: a ROM byte of $01 lets only bit 0 through.
    Mapper_Board conflict;
    ASSERT_EQ(conflict.prepare(234, 512 * 1024, 512 * 1024), nullptr);
    conflict.cart.prg()[0x7F80] = 0x01;
    ASSERT_EQ(conflict.insert(), nullptr);
    conflict.write(0xFF80, 0xC7);
    EXPECT_EQ(conflict.prg_banks_8k(), prg_32k(1));
    EXPECT_EQ(conflict.nametable_pages(), nt_vertical);
    conflict.write(0xFF80, 0x02); // the value that got through, 1, locked it
    EXPECT_EQ(conflict.prg_banks_8k(), prg_32k(1));
}

// 230 and 233 go to their other half at every reset, and their snapshots
// keep which half they are in.
TEST(Multicart, ResetSwitchedHalves) {
    {
        Mapper_Board board;
        ASSERT_EQ(board.load(230, 1024 * 1024, 0), nullptr);
        board.write(0x8000, 0x05);
        board.machine.reset(false, false);
        EXPECT_EQ(board.prg_banks_8k(), prg_32k(4)) << "the menu: bank 8 of 16 KB, NROM-256";
        board.write(0x8000, 0x63); // bank 3 + 8, NROM-128, horizontal
        EXPECT_EQ(board.prg_banks_8k(), prg_twice(11));
        EXPECT_EQ(board.nametable_pages(), nt_horizontal);
        mapper_regs_t saved = board.save_regs();
        board.machine.reset(false, false);
        board.write(0x8000, 0x05);
        EXPECT_EQ(board.prg_banks_8k(), (prg_8k_t{10, 11, 14, 15})) << "Contra again";
        EXPECT_EQ(board.nametable_pages(), nt_vertical);
        board.load_regs(saved);
        EXPECT_EQ(board.prg_banks_8k(), prg_twice(11));
    }
    {
        Mapper_Board board;
        ASSERT_EQ(board.load(233, 1024 * 1024, 0), nullptr);
        board.write(0x8000, 0x25);
        EXPECT_EQ(board.prg_banks_8k(), prg_twice(5));
        board.machine.reset(false, false);
        board.write(0x8000, 0x25);
        EXPECT_EQ(board.prg_banks_8k(), prg_twice(37)) << "the second 512 KB";
        board.machine.reset(false, false);
        board.write(0x8000, 0x25);
        EXPECT_EQ(board.prg_banks_8k(), prg_twice(5));
    }
}
