// Mapper 156: exact register addresses, single-screen nametables, save RAM.

#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "io/snapshot.h"
#include "tests/support/mapper_board.h"

namespace {

constexpr int m156 = 156;
constexpr int32_t prg_size = 128 * 1024; // 8 banks of 16 KB
constexpr int32_t chr_size = 128 * 1024; // 128 banks of 1 KB

} // namespace

TEST(Mapper156, Registers) {
    struct Case {
        const char* name;
        std::vector<bus_write_t> writes;
        int prg_8000;
        std::array<int, 8> chr;
    } cases[] = {
        {"power-on: identity CHR", {}, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"$C010 PRG", {{0xC010, 5}}, 5, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"PRG wraps", {{0xC010, 0x0D}}, 5, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"$C000-$C003 slots 0-3",
         {{0xC000, 10}, {0xC001, 11}, {0xC002, 12}, {0xC003, 0x7F}},
         0,
         {10, 11, 12, 127, 4, 5, 6, 7}},
        {"$C008-$C00B slots 4-7",
         {{0xC008, 20}, {0xC009, 21}, {0xC00A, 22}, {0xC00B, 0x83}},
         0,
         {0, 1, 2, 3, 20, 21, 22, 3}},
        {"gaps and mirrors change nothing",
         {{0xC004, 9},
          {0xC007, 9},
          {0xC00C, 9},
          {0xC00F, 9},
          {0xC011, 9},
          {0xC018, 9},
          {0xC100, 9},
          {0xD000, 9},
          {0x8000, 9}},
         0,
         {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(board.load(m156, prg_size, chr_size, Mapper_Board::vertical), nullptr);
        board.apply(c.writes);
        EXPECT_EQ(board.prg_bank(0x8000, 14), c.prg_8000);
        EXPECT_EQ(board.prg_bank(0xC000, 14), 7);
        EXPECT_EQ(board.chr_banks_1k(), c.chr);
        EXPECT_EQ(board.nametable_pages(), nt_single_0); // whatever the header says

        mapper_regs_t saved = board.save_regs();
        ASSERT_EQ(saved.count, 9u);
        Mapper_Board other;
        ASSERT_EQ(other.load(m156, prg_size, chr_size, Mapper_Board::vertical), nullptr);
        other.load_regs(saved);
        EXPECT_EQ(other.prg_bank(0x8000, 14), c.prg_8000);
        EXPECT_EQ(other.chr_banks_1k(), c.chr);
        EXPECT_EQ(other.nametable_pages(), nt_single_0);
    }
}

TEST(Mapper156, SaveRamIsReadWrite) {
    Mapper_Board board;
    ASSERT_EQ(board.load(m156, prg_size, chr_size), nullptr);
    EXPECT_EQ(board.read(0x6000), 0xFF);
    board.write(0x6000, 0x42);
    board.write(0x7FFF, 0x24);
    EXPECT_EQ(board.read(0x6000), 0x42);
    EXPECT_EQ(board.read(0x7FFF), 0x24);
}

// A snapshot without save RAM (damaged, or from elsewhere) must not leave RAM
// that works but is missing from every later snapshot.
TEST(Mapper156, SaveRamStaysInSnapshotsAfterOneWithout) {
    Mapper_Board board;
    ASSERT_EQ(board.load(m156, prg_size, chr_size), nullptr);
    board.write(0x6000, 0x42);
    Nes_Free_Snapshot without;
    board.machine.save_state(&without);
    ASSERT_EQ(without.sram_size, 8192);
    without.sram_size = 0;
    board.machine.load_state(without);
    board.write(0x6001, 0x24);
    EXPECT_EQ(board.read(0x6001), 0x24);
    Nes_Free_Snapshot after;
    board.machine.save_state(&after);
    EXPECT_EQ(after.sram_size, 8192);
    EXPECT_EQ(after.sram[1], 0x24);
}
