// Sachen's and TXC's boards: the latches, the 8259 and 74LS374N register
// files in each CHR wiring, the TXC chip's staging, invert and counting with
// its read-back, and the protection reads.

#include <gtest/gtest.h>

#include "tests/support/board_layouts.h"

namespace {

constexpr uint32_t v = Mapper_Board::vertical;

// The writes that set register file register r to value.
std::vector<bus_write_t> regs(std::initializer_list<std::pair<int, int>> values) {
    std::vector<bus_write_t> writes;
    for (const auto& [r, value] : values) {
        writes.push_back({0x4100, uint8_t(r)});
        writes.push_back({0x4101, uint8_t(value)});
    }
    return writes;
}

// The TXC chip: staging (and high bits) from $4102, copied by $4100, moved
// to the output by a write to $8000.
std::vector<bus_write_t> txc_load(int value) {
    return {{0x4102, uint8_t(value)}, {0x4100, 0}, {0x8000, 0}};
}

const Layout_Case layout_cases[] = {
    {"133", 133, 64, 32, v, {{0x4100, 0x07}}, prg_32k(1), chr_run(24), nt_vertical},
    {"133 mirror at $5F00, not at $4200",
     133,
     64,
     32,
     v,
     {{0x5F00, 0x05}, {0x4200, 0x02}, {0x8000, 0x02}},
     prg_32k(1),
     chr_run(8),
     nt_vertical},
    {"145 high bit", 145, 32, 16, v, {{0x4100, 0x80}}, prg_32k(0), chr_run(8), nt_vertical},
    {"145 low bits ignored", 145, 32, 16, v, {{0x4100, 0x7F}}, prg_32k(0), chr_run(0), nt_vertical},
    {"146 is NINA-03/06", 146, 64, 64, v, {{0x4100, 0x0D}}, prg_32k(1), chr_run(40), nt_vertical},
    {"148", 148, 64, 64, 0, {{0x8000, 0x0E}}, prg_32k(1), chr_run(48), nt_horizontal},
    {"149", 149, 32, 16, 0, {{0xC000, 0x80}}, prg_32k(0), chr_run(8), nt_horizontal},
    // The 8259 in its four CHR wirings.
    {"137 (8259D) 1 KB banks, last 4 KB fixed",
     137,
     256,
     128,
     0,
     regs({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 7}, {5, 6}, {6, 1}, {7, 2}}),
     prg_32k(6),
     {1, 18, 19, 28, 124, 125, 126, 127},
     nt_horizontal},
    {"138 (8259B) 2 KB banks",
     138,
     256,
     128,
     0,
     regs({{0, 1}, {1, 2}, {2, 3}, {3, 5}, {4, 2}, {5, 3}, {7, 0}}),
     prg_32k(3),
     {34, 35, 36, 37, 38, 39, 42, 43},
     nt_vertical},
    {"138 simple mode",
     138,
     256,
     128,
     0,
     regs({{0, 1}, {1, 2}, {2, 3}, {3, 5}, {4, 2}, {7, 1}}),
     prg_32k(0),
     {34, 35, 34, 35, 34, 35, 34, 35},
     nt_vertical},
    {"141 (8259A) slot bit 0 below",
     141,
     256,
     128,
     0,
     regs({{0, 1}, {1, 2}, {2, 3}, {3, 5}, {4, 1}, {7, 4}}),
     prg_32k(0),
     {36, 37, 42, 43, 44, 45, 54, 55},
     {0, 1, 1, 1}},
    {"139 (8259C) slot bits 0-1 below",
     139,
     256,
     256,
     0,
     regs({{0, 1}, {1, 2}, {2, 3}, {3, 5}, {4, 1}, {7, 6}}),
     prg_32k(0),
     {72, 73, 82, 83, 92, 93, 110, 111},
     nt_single_0},
    {"139 index through its mirror",
     139,
     256,
     256,
     0,
     {{0x7FFE, 5}, {0x7FFF, 3}},
     prg_32k(3),
     {0, 1, 2, 3, 4, 5, 6, 7},
     nt_vertical},
    // The 74LS374N.
    {"150 (SA-015)", 150, 128, 128, 0, regs({{2, 1}, {4, 1}, {5, 3}, {6, 2}, {7, 4}}), prg_32k(3),
     chr_run(112), nt_vertical},
    {"150 one page for $2000",
     150,
     128,
     128,
     0,
     regs({{7, 0}}),
     prg_32k(0),
     chr_run(0),
     {0, 1, 1, 1}},
    {"150 horizontal, page 1", 150, 128, 128, 0, regs({{7, 2}, {6, 1}}), prg_32k(0), chr_run(8),
     nt_horizontal},
    {"150 page 1", 150, 128, 128, 0, regs({{7, 6}}), prg_32k(0), chr_run(0), nt_single_1},
    {"243 (SA-020A)", 243, 256, 128, 0, regs({{2, 1}, {4, 1}, {5, 5}, {6, 2}, {7, 2}}), prg_32k(5),
     chr_run(88), nt_horizontal},
    // The TXC chip.
    {"132 staging copied", 132, 64, 32, 0, txc_load(0x06), prg_32k(1), chr_run(16), nt_horizontal},
    {"132 inverted",
     132,
     64,
     32,
     0,
     {{0x4101, 1}, {0x4102, 0x0A}, {0x4100, 0}, {0x8000, 0}},
     prg_32k(1),
     chr_run(8),
     nt_horizontal},
    {"132 counting",
     132,
     64,
     32,
     0,
     {{0x4102, 0x02}, {0x4100, 0}, {0x4103, 1}, {0x4100, 0}, {0x4100, 0}, {0x8000, 0}},
     prg_32k(1),
     chr_run(0),
     nt_horizontal},
    {"132 output waits for a ROM write",
     132,
     64,
     32,
     0,
     {{0x4102, 0x07}, {0x4100, 0}},
     prg_32k(0),
     chr_run(0),
     nt_horizontal},
    {"36 PRG from the high bits, CHR at $4200",
     36,
     128,
     128,
     0,
     {{0x4102, 0x30}, {0x4100, 0}, {0xC000, 0}, {0x4200, 0x05}},
     prg_32k(3),
     chr_run(40),
     nt_horizontal},
    {"136", 136, 32, 64, 0, txc_load(0x05), prg_32k(0), chr_run(40), nt_horizontal},
    {"147 data shifted by two", 147, 128, 128, 0, txc_load(0xAC), prg_32k(3), chr_run(40),
     nt_horizontal},
    {"172 horizontal", 172, 32, 64, v, txc_load(0x05), prg_32k(0), chr_run(40), nt_horizontal},
    {"172 invert sets vertical",
     172,
     32,
     64,
     0,
     {{0x4101, 0x20}, {0x8000, 0}},
     prg_32k(0),
     chr_run(0),
     nt_vertical},
    {"173", 173, 32, 32, 0, txc_load(0x03), prg_32k(0), chr_run(24), nt_horizontal},
};

} // namespace

TEST(SachenTxc, RegisterEffects) {
    expect_layouts(layout_cases);
}

TEST(SachenTxc, SnapshotAndResetRebuildTheLayout) {
    expect_layouts_restored(layout_cases);
}

// The TXC chip's read at $4100 gives the accumulator and the high bits
// (inverted with the invert bit); 147 shifts it by two, as it shifts writes.
TEST(SachenTxc, ChipReadBack) {
    struct Case {
        const char* name;
        int mapper;
        std::vector<bus_write_t> writes;
        int bits; // the bits the chip drives
        int expected;
    } cases[] = {
        {"copied", 132, {{0x4102, 0x35}, {0x4100, 0}}, 0x3F, 0x35},
        {"inverted", 132, {{0x4101, 1}, {0x4102, 0x35}, {0x4100, 0}}, 0x3F, 0x0A},
        {"counting wraps in four bits",
         132,
         {{0x4102, 0x0F}, {0x4100, 0}, {0x4103, 1}, {0x4100, 0}},
         0x3F,
         0x00},
        {"mirrors at $5DFE and $5DFC", 132, {{0x5DFE, 0x12}, {0x5DFC, 0}}, 0x3F, 0x12},
        {"147 shifted", 147, {{0x4102, 0xAC}, {0x4100, 0}}, 0xFC, 0xAC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(board.load(c.mapper, 128 * 1024, 128 * 1024), nullptr);
        board.apply(c.writes);
        EXPECT_EQ(board.read(0x4100) & c.bits, c.expected);
        Mapper_Board other;
        ASSERT_EQ(other.load(c.mapper, 128 * 1024, 128 * 1024), nullptr);
        other.load_regs(board.save_regs());
        EXPECT_EQ(other.read(0x4100) & c.bits, c.expected) << "after a snapshot";
    }
}

// 143 answers $4100-$5FFF where address bit 8 is set with the inverted low
// six address bits; 150 reads the selected register back in bits 0-2.
TEST(SachenTxc, ProtectionReads) {
    Mapper_Board nrom;
    ASSERT_EQ(nrom.load(143, 32 * 1024, 8 * 1024), nullptr);
    EXPECT_EQ(nrom.read(0x4100) & 0x3F, 0x3F);
    EXPECT_EQ(nrom.read(0x5F2A) & 0x3F, 0x15);
    EXPECT_EQ(nrom.read(0x4015) & 0x1F, 0) << "the sound unit's status";

    Mapper_Board sa015;
    ASSERT_EQ(sa015.load(150, 128 * 1024, 128 * 1024), nullptr);
    sa015.apply(regs({{4, 0x0D}, {6, 0x02}}));
    sa015.write(0x4100, 4);
    EXPECT_EQ(sa015.read(0x4101) & 7, 5);
    sa015.write(0x4100, 6);
    EXPECT_EQ(sa015.read(0x7FFF) & 7, 2) << "the mirror at $7FFF";
}
