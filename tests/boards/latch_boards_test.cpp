// The licensed latch boards (Jaleco, Irem, UN1ROM, Oeka Kids), the
// unlicensed boards (Bit Corp, the SMB2J conversion, Magic Dragon, Nanjing,
// C&E, Fong Shen Bang), the MMC3 clones 205 and 208 and the NSF player
// board: bank fields, snapshots, and the quirks (strobe bits, windows below
// $8000, the SMB2J board's timer, RAM at $6000).

#include <gtest/gtest.h>

#include "tests/support/board_layouts.h"

namespace {

constexpr uint32_t v = Mapper_Board::vertical;

// MMC3 bank registers R6 = 3, R7 = $25, R0 = 4, R1 = 6, R2-R5 = 8-11.
const std::vector<bus_write_t> mmc3_banks = {{0x8000, 6}, {0x8001, 3},  {0x8000, 7}, {0x8001, 0x25},
                                             {0x8000, 0}, {0x8001, 4},  {0x8000, 1}, {0x8001, 6},
                                             {0x8000, 2}, {0x8001, 8},  {0x8000, 3}, {0x8001, 9},
                                             {0x8000, 4}, {0x8001, 10}, {0x8000, 5}, {0x8001, 11}};

std::vector<bus_write_t> plus(std::vector<bus_write_t> a, const std::vector<bus_write_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Layout_Case layout_cases[] = {
    // Jaleco strobes: bit 7 takes the PRG bank, bit 6 the CHR bank.
    {"72 strobes",
     72,
     256,
     128,
     v,
     {{0x8000, 0x85}, {0x8000, 0x05}, {0x8000, 0x4C}},
     {10, 11, 30, 31},
     chr_run(96),
     nt_vertical},
    {"72 both strobes",
     72,
     256,
     128,
     v,
     {{0xC000, 0xCF}},
     {30, 31, 30, 31},
     chr_run(120),
     nt_vertical},
    {"72 no strobe, no switch",
     72,
     256,
     128,
     v,
     {{0x8000, 0x3F}},
     {0, 1, 30, 31},
     chr_run(0),
     nt_vertical},
    {"92 switches $C000",
     92,
     256,
     128,
     v,
     {{0x8000, 0x85}, {0x8000, 0x4C}},
     {0, 1, 10, 11},
     chr_run(96),
     nt_vertical},
    {"86 at $6000, not at $7000",
     86,
     128,
     64,
     v,
     {{0x6000, 0x72}, {0x7000, 0x00}},
     prg_32k(3),
     chr_run(48),
     nt_vertical},
    {"94 bits 2-4", 94, 128, 0, v, {{0x8000, 0x1C}}, {14, 15, 14, 15}, chr_run(0), nt_vertical},
    {"94 low bits ignored",
     94,
     128,
     0,
     v,
     {{0x8000, 0x0B}},
     {4, 5, 14, 15},
     chr_run(0),
     nt_vertical},
    {"77 ROM at $0000, RAM after",
     77,
     128,
     32,
     0,
     {{0x8000, 0x53}},
     prg_32k(3),
     {10, 11, 34, 35, 36, 37, 38, 39},
     nt_four},
    {"96 PRG and CHR half",
     96,
     128,
     0,
     v,
     {{0x8000, 0x06}},
     prg_32k(2),
     {16, 17, 18, 19, 28, 29, 30, 31},
     nt_vertical},
    {"97 horizontal", 97, 256, 0, v, {{0x8000, 0x45}}, {30, 31, 10, 11}, chr_run(0), nt_horizontal},
    {"97 vertical", 97, 256, 0, 0, {{0x8000, 0x8F}}, {30, 31, 30, 31}, chr_run(0), nt_vertical},
    {"97 page 1", 97, 256, 0, 0, {{0xBFFF, 0xC3}}, {30, 31, 6, 7}, chr_run(0), nt_single_1},
    {"97 page 0", 97, 256, 0, v, {{0x8000, 0x02}}, {30, 31, 4, 5}, chr_run(0), nt_single_0},
    // Unlicensed boards.
    {"38 at $7000", 38, 128, 32, v, {{0x7000, 0x0E}}, prg_32k(2), chr_run(24), nt_vertical},
    {"38 not at $6000 or $8000",
     38,
     128,
     32,
     v,
     {{0x6FFF, 0x0F}, {0x8000, 0x0F}},
     prg_32k(0),
     chr_run(0),
     nt_vertical},
    {"107", 107, 256, 128, 0, {{0x8000, 0x0B}}, prg_32k(5), chr_run(88), nt_horizontal},
    {"163 both PRG registers",
     163,
     2048,
     0,
     0,
     {{0x5000, 0x07}, {0x5200, 0x02}},
     prg_32k(39),
     chr_run(0),
     nt_horizontal},
    {"240 at $4020", 240, 512, 128, v, {{0x4020, 0xA5}}, prg_32k(10), chr_run(40), nt_vertical},
    {"240 not below $4020",
     240,
     512,
     128,
     v,
     {{0x401F, 0xA5}},
     prg_32k(0),
     chr_run(0),
     nt_vertical},
    {"241", 241, 512, 0, v, {{0x8000, 9}}, prg_32k(9), chr_run(0), nt_vertical},
    {"244 PRG and CHR by address",
     244,
     128,
     64,
     v,
     {{0x8067, 0}, {0x80AC, 0}, {0x80E5, 0}},
     prg_32k(2),
     chr_run(56),
     nt_vertical},
    {"246 power-on", 246, 512, 256, v, {}, {0, 0, 0, 63}, {0, 1, 0, 1, 0, 1, 0, 1}, nt_vertical},
    {"246 registers",
     246,
     512,
     256,
     v,
     {{0x6000, 5},
      {0x6001, 6},
      {0x6002, 7},
      {0x6003, 8},
      {0x6004, 1},
      {0x6005, 2},
      {0x6006, 3},
      {0x67FF, 4}},
     {5, 6, 7, 8},
     {2, 3, 4, 5, 6, 7, 8, 9},
     nt_vertical},
    {"43 power-on", 43, 80, 8, 0, {}, {1, 0, 4, 9}, chr_run(0), nt_horizontal},
    {"43 $4022 through the table",
     43,
     80,
     8,
     0,
     {{0x4022, 5}},
     {1, 0, 7, 9},
     chr_run(0),
     nt_horizontal},
    {"43 $4022 mirror",
     43,
     80,
     8,
     0,
     {{0x4E22, 1}, {0x5022, 6}},
     {1, 0, 3, 9},
     chr_run(0),
     nt_horizontal},
    // The NSF player board in 8 KB pairs of its 4 KB windows.
    {"31 windows",
     31,
     256,
     8,
     v,
     {{0x5000, 4},
      {0x5001, 5},
      {0x5002, 0x20},
      {0x5003, 0x21},
      {0x5004, 0x10},
      {0x5005, 0x11},
      {0x5FFE, 0x3E}},
     {2, 16, 8, 31},
     chr_run(0),
     nt_vertical},
    // MMC3 clones.
    {"205 block 1",
     205,
     512,
     512,
     v,
     plus(mmc3_banks, {{0x6000, 1}}),
     {19, 21, 30, 31},
     {132, 133, 134, 135, 136, 137, 138, 139},
     nt_vertical},
    {"205 block 3",
     205,
     512,
     512,
     v,
     plus(mmc3_banks, {{0x7FFF, 3}}),
     {51, 53, 62, 63},
     {388, 389, 390, 391, 392, 393, 394, 395},
     nt_vertical},
    {"205 block 0",
     205,
     512,
     512,
     v,
     mmc3_banks,
     {3, 5, 30, 31},
     {4, 5, 6, 7, 8, 9, 10, 11},
     nt_vertical},
    {"208 PRG bits 0 and 4",
     208,
     128,
     256,
     v,
     {{0x4800, 0x11}},
     prg_32k(3),
     {0, 1, 2, 3, 4, 5, 6, 7},
     nt_vertical},
    {"208 MMC3 PRG registers not wired",
     208,
     128,
     256,
     v,
     plus(mmc3_banks, {{0x4FFF, 0x10}}),
     prg_32k(2),
     {4, 5, 6, 7, 8, 9, 10, 11},
     nt_vertical},
};

} // namespace

TEST(LatchBoards, RegisterEffects) {
    expect_layouts(layout_cases);
}

TEST(LatchBoards, SnapshotAndResetRebuildTheLayout) {
    expect_layouts_restored(layout_cases);
}

// The windows the SMB2J board fixes below $8000: 8 KB bank 2 at $6000 and
// the second 4 KB of bank 8 at $5000 (every PRG byte holds its 2 KB page).
TEST(LatchBoards, Mapper43LowWindows) {
    Mapper_Board board;
    ASSERT_EQ(board.load(43, 80 * 1024, 8 * 1024), nullptr);
    EXPECT_EQ(board.read(0x6000), 8);
    EXPECT_EQ(board.read(0x7FFF), 11);
    EXPECT_EQ(board.read(0x5000), 34);
    EXPECT_EQ(board.read(0x5FFF), 35);
    EXPECT_EQ(board.machine.code_byte(0x5800), 35) << "code runs from it too";
    EXPECT_EQ(board.read(0x4015) & 0x1F, 0) << "the sound unit's status is not shadowed";
}

// The SMB2J board's IRQ: 4096 CPU clocks after it is enabled, held until the
// enable bit is cleared, which also clears the count; the count and the
// enable are in the snapshot.
TEST(LatchBoards, Mapper43IrqTiming) {
    Mapper_Board board;
    ASSERT_EQ(board.load(43, 80 * 1024, 8 * 1024), nullptr);
    Nes_Mapper& m = *board.machine.mapper();
    EXPECT_EQ(m.irq_due_time(0), no_irq);

    board.write(0x4122, 1, 1000);
    EXPECT_EQ(m.irq_due_time(1000), 1000 + 4096);
    m.advance_to(3000);
    EXPECT_EQ(m.irq_due_time(3000), 1000 + 4096) << "catching up keeps the time";
    m.advance_to(5095);
    EXPECT_EQ(m.irq_due_time(5095), 1000 + 4096) << "one clock early";
    m.advance_to(6000);
    EXPECT_EQ(m.irq_due_time(20000), 20000) << "asserted, and held";

    board.write(0x8122, 0, 20000); // the second address of the register
    EXPECT_EQ(m.irq_due_time(20000), no_irq);
    board.write(0x4122, 1, 21000);
    EXPECT_EQ(m.irq_due_time(21000), 21000 + 4096) << "the count started again from 0";

    // Across the frame's end and a snapshot: 1000 clocks counted before it.
    m.finish_frame(22000);
    mapper_regs_t saved = board.save_regs();
    Mapper_Board other;
    ASSERT_EQ(other.load(43, 80 * 1024, 8 * 1024), nullptr);
    other.load_regs(saved);
    EXPECT_EQ(other.machine.mapper()->irq_due_time(0), 4096 - 1000);
    EXPECT_EQ(m.irq_due_time(0), 4096 - 1000);
}

// Boards with 8 KB of RAM at $6000.
TEST(LatchBoards, RamAt6000) {
    for (int n : {15, 163, 240, 241, 242, 246}) {
        SCOPED_TRACE(n);
        Mapper_Board board;
        ASSERT_EQ(board.load(n, 512 * 1024, 0), nullptr);
        board.write(0x6800, 0x5A);
        board.write(0x7FFF, 0xA5);
        EXPECT_EQ(board.read(0x6800), 0x5A);
        EXPECT_EQ(board.read(0x7FFF), 0xA5);
    }
}

// 208's protection bytes read back at $5800-$5FFF by address bits 0-1.
TEST(LatchBoards, Mapper208ProtectionBytes) {
    Mapper_Board board;
    ASSERT_EQ(board.load(208, 128 * 1024, 256 * 1024), nullptr);
    board.write(0x5000, 0x12);
    board.write(0x5800, 0xA5);
    board.write(0x5FFF, 0x3C);
    EXPECT_EQ(board.read(0x5800), 0xA5);
    EXPECT_EQ(board.read(0x5803), 0x3C);
    Mapper_Board other;
    ASSERT_EQ(other.load(208, 128 * 1024, 256 * 1024), nullptr);
    other.load_regs(board.save_regs());
    EXPECT_EQ(other.read(0x5BFB), 0x3C);
}
