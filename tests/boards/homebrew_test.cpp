// The homebrew boards: Action 53 (28), UNROM 512 (30) and GTROM (111), with
// their banked CHR RAM.

#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "io/snapshot.h"
#include "tests/support/mapper_board.h"

namespace {

typedef std::array<int, 4> prg_8k_t;

// Writes value to PPU address through $2006/$2007.
void ppu_poke(Mapper_Board& board, uint32_t address, int value) {
    board.read(0x2002);
    board.write(0x2006, int(address >> 8));
    board.write(0x2006, int(address & 0xFF));
    board.write(0x2007, value);
}

int ppu_peek(Mapper_Board& board, uint32_t address) {
    board.read(0x2002);
    board.write(0x2006, int(address >> 8));
    board.write(0x2006, int(address & 0xFF));
    board.read(0x2007);
    return board.read(0x2007);
}

// Action 53 writes: the register select at $5000, then the value at $8000.
std::vector<bus_write_t> a53(std::initializer_list<std::pair<uint8_t, uint8_t>> regs) {
    std::vector<bus_write_t> writes;
    for (auto [reg, value] : regs) {
        writes.push_back({0x5000, reg});
        writes.push_back({0x8000, value});
    }
    return writes;
}

} // namespace

// 512 KB of PRG: 16 outer 32 KB banks. Each case: the 8 KB banks at $8000,
// $A000, $C000, $E000 and the nametable layout.
TEST(Action53, PrgModesAndMirroring) {
    struct Case {
        const char* name;
        std::vector<bus_write_t> writes;
        prg_8k_t prg;
        nt_layout_t nt;
    } cases[] = {
        {"power-on: the last 32 KB", {}, {60, 61, 62, 63}, nt_single_0},
        {"32 KB game: the outer bank alone",
         a53({{0x80, 0x02}, {0x81, 5}, {0x01, 3}}),
         {20, 21, 22, 23},
         nt_vertical},
        {"64 KB game: inner bit 0",
         a53({{0x80, 0x13}, {0x81, 4}, {0x01, 3}}),
         {20, 21, 22, 23},
         nt_horizontal},
        {"256 KB game: inner bits 0-2",
         a53({{0x80, 0x30}, {0x81, 8}, {0x01, 0x0D}}),
         {52, 53, 54, 55},
         nt_single_0},
        {"UNROM $C000 fixed, 32 KB game",
         a53({{0x80, 0x0E}, {0x81, 6}, {0x01, 0x0F}}),
         {26, 27, 26, 27},
         nt_vertical},
        {"UNROM $C000 fixed, 128 KB game",
         a53({{0x80, 0x2F}, {0x81, 6}, {0x01, 0x02}}),
         {20, 21, 26, 27},
         nt_horizontal},
        {"UNROM $8000 fixed, 64 KB game",
         a53({{0x80, 0x1A}, {0x81, 9}, {0x01, 0x01}}),
         {36, 37, 34, 35},
         nt_vertical},
        {"UNROM $8000 fixed, 256 KB game",
         a53({{0x80, 0x3A}, {0x81, 9}, {0x01, 0x0B}}),
         {36, 37, 54, 55},
         nt_vertical},
        {"one-screen page from a CHR write",
         a53({{0x80, 0x00}, {0x00, 0x10}}),
         {60, 61, 62, 63},
         nt_single_1},
        {"one-screen page from an inner write",
         a53({{0x80, 0x01}, {0x01, 0x00}}),
         {60, 61, 62, 63},
         nt_single_0},
        {"no page from CHR writes when vertical",
         a53({{0x80, 0x02}, {0x00, 0x10}}),
         {60, 61, 62, 63},
         nt_vertical},
        {"select uses bits 7 and 0 only",
         {{0x5FFF, 0x7E}, {0xFFFF, 0x03}, {0x5000, 0xFF}, {0x8000, 1}},
         {4, 5, 6, 7},
         nt_single_0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board, other;
        ASSERT_EQ(board.load(28, 512 * 1024, 0), nullptr);
        board.apply(c.writes);
        EXPECT_EQ(board.prg_banks_8k(), c.prg);
        EXPECT_EQ(board.nametable_pages(), c.nt);
        ASSERT_EQ(other.load(28, 512 * 1024, 0), nullptr);
        other.load_regs(board.save_regs());
        EXPECT_EQ(other.prg_banks_8k(), c.prg);
        EXPECT_EQ(other.nametable_pages(), c.nt);
    }
}

// The banked CHR RAM boards: a byte written through one bank stays there and
// comes back when the bank does, through a snapshot too.
TEST(HomebrewBoards, ChrRamBanks) {
    struct Case {
        const char* name;
        int mapper;
        int32_t prg_kb;
        uint32_t flags;
        int banks;                               // 8 KB CHR RAM banks
        std::vector<bus_write_t> (*select)(int); // the writes that show bank b
    } cases[] = {
        {"action 53", 28, 512, 0, 4,
         [](int b) {
             return a53({{0x00, uint8_t(b)}});
         }},
        {"unrom 512", 30, 512, 0, 4,
         [](int b) {
             return std::vector<bus_write_t>{{0xC000, uint8_t(b << 5)}};
         }},
        {"gtrom", 111, 512, 0, 2,
         [](int b) {
             return std::vector<bus_write_t>{{0x5000, uint8_t(b << 4)}};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(board.load(c.mapper, c.prg_kb * 1024, 0, c.flags), nullptr);
        for (int b = 0; b < c.banks; b++) {
            board.apply(c.select(b));
            EXPECT_EQ(board.chr_bank(0, 13), b);
            ppu_poke(board, 0x0123, 0x40 + b);
            ppu_poke(board, 0x1FFF, 0x50 + b);
        }
        Nes_Free_Snapshot snap;
        board.machine.save_state(&snap);
        EXPECT_EQ(snap.chr_size, 0x8000);

        Mapper_Board other;
        ASSERT_EQ(other.load(c.mapper, c.prg_kb * 1024, 0, c.flags), nullptr);
        other.machine.load_state(snap);
        for (int b = c.banks - 1; b >= 0; b--) {
            SCOPED_TRACE(b);
            for (Mapper_Board* m : {&board, &other}) {
                m->apply(c.select(b));
                EXPECT_EQ(ppu_peek(*m, 0x0123), 0x40 + b);
                EXPECT_EQ(ppu_peek(*m, 0x1FFF), 0x50 + b);
            }
        }
    }
}

TEST(Unrom512, RegisterAndNametableWirings) {
    struct Case {
        const char* name;
        uint32_t flags;
        std::vector<bus_write_t> writes;
        int prg_16k;
        int chr_8k;
        nt_layout_t nt;
    } cases[] = {
        {"power-on", Mapper_Board::vertical, {}, 0, 0, nt_vertical},
        {"five PRG bits", 0, {{0x8000, 0x1F}}, 31, 0, nt_horizontal},
        {"CHR bits 5-6", 0, {{0x8000, 0x65}}, 5, 3, nt_horizontal},
        {"bit 7 ignored when wired vertical",
         Mapper_Board::vertical,
         {{0x8000, 0x80}},
         0,
         0,
         nt_vertical},
        {"one-screen wiring: page 1",
         Mapper_Board::four_screen,
         {{0x8000, 0x82}},
         2,
         0,
         nt_single_1},
        {"one-screen wiring: page 0",
         Mapper_Board::four_screen,
         {{0x8000, 0x82}, {0x8000, 0x02}},
         2,
         0,
         nt_single_0},
        {"four-screen wiring",
         Mapper_Board::four_screen | Mapper_Board::vertical,
         {{0x8000, 0x80}},
         0,
         0,
         nt_four},
        {"flash board: $8000-$BFFF is the flash's",
         Mapper_Board::battery,
         {{0x8000, 3}, {0xBFFF, 3}},
         0,
         0,
         nt_horizontal},
        {"flash board: the register at $C000",
         Mapper_Board::battery,
         {{0xC000, 0x23}},
         3,
         1,
         nt_horizontal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(board.load(30, 512 * 1024, 0, c.flags), nullptr);
        board.apply(c.writes);
        EXPECT_EQ(board.prg_bank(0x8000, 14), c.prg_16k);
        EXPECT_EQ(board.prg_bank(0xC000, 14), 31);
        EXPECT_EQ(board.chr_bank(0, 13), c.chr_8k);
        EXPECT_EQ(board.nametable_pages(), c.nt);
    }
}

// GTROM: the register at $5000-$5FFF and $7000-$7FFF; two four-screen
// nametable sets in the board's RAM.
TEST(Gtrom, RegisterAndNametableSets) {
    Mapper_Board board;
    ASSERT_EQ(board.load(111, 512 * 1024, 0), nullptr);
    const Nes_Picture_Unit& ppu = board.machine.ppu();
    board.write(0x7FFF, 0x2B); // PRG 11, CHR bank 0, nametable set 1
    EXPECT_EQ(board.prg_bank(0x8000, 15), 11);
    board.write(0x6000, 0x05); // not a register address
    board.write(0x4FFF, 0x05);
    EXPECT_EQ(board.prg_bank(0x8000, 15), 11);
    EXPECT_EQ(board.read(0x6000), 0x60) << "no RAM at $6000";

    for (int slot = 0; slot < 4; slot++) ppu_poke(board, 0x2000 + 0x400 * slot + 7, 0x60 + slot);
    board.write(0x5000, 0x0B); // set 0
    for (int slot = 0; slot < 4; slot++) {
        EXPECT_EQ(ppu_peek(board, 0x2000 + 0x400 * slot + 7), 0xFF);
        ppu_poke(board, 0x2000 + 0x400 * slot + 7, 0x70 + slot);
    }
    for (int slot = 0; slot < 4; slot++) {
        EXPECT_EQ(ppu.chr_ram[0x4000 + 0x400 * slot + 7], 0x70 + slot);
        EXPECT_EQ(ppu.chr_ram[0x6000 + 0x400 * slot + 7], 0x60 + slot);
    }
    EXPECT_EQ(ppu_peek(board, 0x3007), 0x70) << "$3000 mirrors $2000";

    Nes_Free_Snapshot snap;
    board.machine.save_state(&snap);
    Mapper_Board other;
    ASSERT_EQ(other.load(111, 512 * 1024, 0), nullptr);
    other.machine.load_state(snap);
    EXPECT_EQ(ppu_peek(other, 0x2C07), 0x73);
    other.write(0x5000, 0x20);
    EXPECT_EQ(ppu_peek(other, 0x2C07), 0x63);
}
