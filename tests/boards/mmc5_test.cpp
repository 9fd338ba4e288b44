// MMC5: the PRG modes with RAM in the banks, the two CHR sets and the 8x16
// sprite rule, the nametable sources (extended RAM, the fill page), extended
// RAM by mode, the multiplier, the scanline IRQ and in-frame flag on the
// frame timeline, extended attributes and the split screen as drawn, the
// state record (older and damaged records too), the sound, and the sound
// cartridge.

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "core/mappers/mmc5_sound.h"
#include "io/snapshot.h"
#include "tests/support/clock_probe.h"
#include "tests/support/mapper_board.h"
#include "tests/support/runner.h"
#include "tests/support/sound_cart.h"
#include "tests/support/tone_analysis.h"

namespace {

constexpr int mmc5 = 5;
constexpr int32_t prg_size = 512 * 1024; // 64 banks of 8 KB, 256 pages of 2 KB
constexpr int32_t chr_size = 256 * 1024; // 256 banks of 1 KB
constexpr int record_size = 104;

void load_mmc5(Mapper_Board& board, int32_t chr = chr_size) {
    ASSERT_EQ(board.load(mmc5, prg_size, chr), nullptr);
}

// What the CPU sees in an 8 KB slot: ROM bank n (0 and up), the RAM page
// ram_page(n) of the work RAM, or no_memory.
constexpr int no_memory = -1;
constexpr int ram_page(int n) {
    return -10 - n;
}

int prg_slot(const Mapper_Board& board, uint32_t address) {
    const Nes_Machine& m = board.machine;
    const uint8_t* p = m.page_map[address >> Nes_Machine::page_bits] + address;
    if (p >= m.save_ram && p < m.save_ram + m.save_ram_size())
        return ram_page(int(p - m.save_ram) / 0x2000);
    int rom = board.prg_bank(address, 13);
    return rom >= 0 ? rom : no_memory;
}

typedef std::array<int, 5> prg_layout_t; // $6000, $8000, $A000, $C000, $E000

prg_layout_t prg_layout(const Mapper_Board& board) {
    prg_layout_t l;
    for (int i = 0; i < 5; i++) l[size_t(i)] = prg_slot(board, 0x6000 + 0x2000 * uint32_t(i));
    return l;
}

std::array<int, 8> chr_table(const int32_t* pages) {
    std::array<int, 8> banks;
    for (int i = 0; i < 8; i++) banks[size_t(i)] = (pages[i] + i * 0x400) >> 10;
    return banks;
}

} // namespace

// PRG

TEST(Mmc5Prg, Modes) {
    const int r0 = ram_page(0);
    struct Case {
        const char* name;
        std::vector<bus_write_t> writes;
        prg_layout_t expected;
    } cases[] = {
        {"power-on: 8 KB banks, all the last", {}, {r0, 63, 63, 63, 63}},
        {"mode 0: 32 KB from $5117", {{0x5100, 0}, {0x5117, 0x87}}, {r0, 4, 5, 6, 7}},
        {"mode 0: bit 7 of $5117 does not matter", {{0x5100, 0}, {0x5117, 0x04}}, {r0, 4, 5, 6, 7}},
        {"mode 1: 16 KB ROM from $5115, 16 KB from $5117",
         {{0x5100, 1}, {0x5115, 0x83}, {0x5117, 0x0B}},
         {r0, 2, 3, 10, 11}},
        {"mode 1: RAM in the first 16 KB",
         {{0x5100, 1}, {0x5115, 0x02}},
         {r0, ram_page(2), ram_page(3), 62, 63}},
        {"mode 2: 16 + 8 + 8",
         {{0x5100, 2}, {0x5115, 0x84}, {0x5116, 0x87}, {0x5117, 0x09}},
         {r0, 4, 5, 7, 9}},
        {"mode 2: RAM at $C000", {{0x5100, 2}, {0x5116, 0x00}}, {r0, 62, 63, r0, 63}},
        {"mode 3: four 8 KB banks",
         {{0x5114, 0x81}, {0x5115, 0x82}, {0x5116, 0x83}, {0x5117, 0x04}},
         {r0, 1, 2, 3, 4}},
        {"mode 3: bank numbers wrap", {{0x5114, 0xC1}, {0x5117, 0x7F}}, {r0, 1, 63, 63, 63}},
        {"mode 3: RAM pages",
         {{0x5114, 0x00}, {0x5115, 0x03}, {0x5116, 0x04}},
         {r0, r0, ram_page(3), ram_page(4), 63}},
        {"RAM page 5 at $6000", {{0x5113, 5}}, {ram_page(5), 63, 63, 63, 63}},
        {"back to ROM", {{0x5114, 0x00}, {0x5114, 0x85}}, {r0, 5, 63, 63, 63}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_NO_FATAL_FAILURE(load_mmc5(board));
        board.apply(c.writes);
        EXPECT_EQ(prg_layout(board), c.expected);

        Mapper_Board restored;
        ASSERT_NO_FATAL_FAILURE(load_mmc5(restored));
        restored.load_regs(board.save_regs());
        EXPECT_EQ(prg_layout(restored), c.expected);
    }
}

// The RAM as each board wires it: the 8 KB page (or none) that page numbers
// 0-7 at $6000 reach, for the sizes an NES 2.0 header gives, and the 64 KB
// an iNES 1 header gets.
TEST(Mmc5Prg, RamPagesAsTheBoardsWireThem) {
    const int none = no_memory;
    struct Case {
        const char* name;
        int32_t size; // -1: an iNES 1 header
        std::array<int, 8> pages;
    } cases[] = {
        {"no RAM", 0, {none, none, none, none, none, none, none, none}},
        {"EKROM: 8 KB on chip 0", 0x2000, {0, 0, 0, 0, none, none, none, none}},
        {"ETROM: 8 KB on each chip", 0x4000, {0, 0, 0, 0, 1, 1, 1, 1}},
        {"EWROM: 32 KB on chip 0", 0x8000, {0, 1, 2, 3, none, none, none, none}},
        {"64 KB", 0x10000, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"iNES 1: 64 KB", -1, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        if (c.size >= 0) {
            Nes_Cartridge::ram_sizes_t ram;
            ram.prg_ram = c.size;
            ram.prg_nvram = 0;
            ram.chr_ram = ram.chr_nvram = 0;
            ASSERT_EQ(board.prepare_nes2(mmc5, 0, prg_size, chr_size, ram), nullptr);
            ASSERT_EQ(board.insert(), nullptr);
        } else {
            ASSERT_NO_FATAL_FAILURE(load_mmc5(board));
        }
        EXPECT_EQ(board.machine.save_ram_size(), c.size >= 0 ? c.size : 0x10000);
        board.apply({{0x5102, 2}, {0x5103, 1}});
        for (int page = 0; page < 8; page++) {
            SCOPED_TRACE(page);
            board.write(0x5113, page);
            int expected = c.pages[size_t(page)];
            EXPECT_EQ(prg_slot(board, 0x6000), expected == none ? none : ram_page(expected));
            // Writes land there, or nowhere.
            board.write(0x6000 + uint32_t(page), 0x40 + page);
            EXPECT_EQ(board.read(0x6000 + uint32_t(page)) == 0x40 + page, expected != none);
        }
    }
}

TEST(Mmc5Prg, RamTakesWritesOnlyWhenBothProtectRegistersAllow) {
    struct Case {
        const char* name;
        int protect_1, protect_2; // $5102, $5103
        bool writable;
    } cases[] = {
        {"2 and 1", 2, 1, true},      {"upper bits ignored", 0xFE, 0x05, true},
        {"power-on", 0, 0, false},    {"first only", 2, 0, false},
        {"second only", 0, 1, false}, {"swapped", 1, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_NO_FATAL_FAILURE(load_mmc5(board));
        board.apply({{0x5102, uint8_t(c.protect_1)}, {0x5103, uint8_t(c.protect_2)}});
        board.apply({{0x5100, 2}, {0x5116, 0x00}}); // RAM at $C000 as well
        board.write(0x6010, 0x5A);
        board.write(0xC020, 0xA5);
        int before = board.machine.save_ram[0x10];
        EXPECT_EQ(board.read(0x6010) == 0x5A, c.writable);
        // The same RAM page through $C000.
        EXPECT_EQ(board.read(0xC010), board.read(0x6010));
        EXPECT_EQ(board.read(0x6020) == 0xA5, c.writable);
        EXPECT_EQ(board.machine.save_ram[0x10], before);
    }
}

TEST(Mmc5Prg, RomTakesNoWrites) {
    Mapper_Board board;
    ASSERT_NO_FATAL_FAILURE(load_mmc5(board));
    board.apply({{0x5102, 2}, {0x5103, 1}});
    for (uint32_t a : {0x8000u, 0xA123u, 0xC000u, 0xFFF0u}) board.write(a, 0x00);
    EXPECT_EQ(prg_layout(board), (prg_layout_t{ram_page(0), 63, 63, 63, 63}));
    EXPECT_EQ(board.read(0xA123), 63 * 4); // the first 2 KB page of bank 63
}

// CHR

TEST(Mmc5Chr, SetsAndModes) {
    typedef std::array<int, 8> banks_t;
    const std::vector<bus_write_t> all_1k = {{0x5120, 0x10}, {0x5121, 0x11}, {0x5122, 0x12},
                                             {0x5123, 0x13}, {0x5124, 0x14}, {0x5125, 0x15},
                                             {0x5126, 0x16}, {0x5127, 0x17}, {0x5128, 0x28},
                                             {0x5129, 0x29}, {0x512A, 0x2A}, {0x512B, 0x2B}};
    struct Case {
        const char* name;
        int mode;
        std::vector<bus_write_t> writes;
        banks_t sprites, background;
        banks_t access; // $2007, and what both use with 8x8 sprites
    } cases[] = {
        {"1 KB, background set written last",
         3,
         all_1k,
         {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17},
         {0x28, 0x29, 0x2A, 0x2B, 0x28, 0x29, 0x2A, 0x2B},
         {0x28, 0x29, 0x2A, 0x2B, 0x28, 0x29, 0x2A, 0x2B}},
        {"1 KB, sprite set written last",
         3,
         {{0x512B, 0x2B}, {0x5120, 0x10}},
         {0x10, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0x2B, 0, 0, 0, 0x2B},
         {0x10, 0, 0, 0, 0, 0, 0, 0}},
        {"2 KB",
         2,
         all_1k,
         {0x22, 0x23, 0x26, 0x27, 0x2A, 0x2B, 0x2E, 0x2F},
         {0x52, 0x53, 0x56, 0x57, 0x52, 0x53, 0x56, 0x57},
         {0x52, 0x53, 0x56, 0x57, 0x52, 0x53, 0x56, 0x57}},
        {"4 KB",
         1,
         all_1k,
         {0x4C, 0x4D, 0x4E, 0x4F, 0x5C, 0x5D, 0x5E, 0x5F},
         {0xAC, 0xAD, 0xAE, 0xAF, 0xAC, 0xAD, 0xAE, 0xAF},
         {0xAC, 0xAD, 0xAE, 0xAF, 0xAC, 0xAD, 0xAE, 0xAF}},
        // The background's 8 KB bank is whole: A12 passes through.
        {"8 KB",
         0,
         {{0x5127, 0x03}, {0x512B, 0x05}},
         {24, 25, 26, 27, 28, 29, 30, 31},
         {40, 41, 42, 43, 44, 45, 46, 47},
         {40, 41, 42, 43, 44, 45, 46, 47}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_NO_FATAL_FAILURE(load_mmc5(board));
        board.write(0x5101, c.mode);
        board.apply(c.writes);
        Nes_Picture_Unit& ppu = board.machine.ppu();
        EXPECT_EQ(board.chr_banks_1k(), c.access);
        board.write(0x2000, 0x20); // 8x16 sprites
        EXPECT_EQ(chr_table(ppu.sprite_pages()), c.sprites);
        EXPECT_EQ(chr_table(ppu.background_pages()), c.background);
        board.write(0x2000, 0x00);
        EXPECT_EQ(chr_table(ppu.sprite_pages()), c.access);
        EXPECT_EQ(chr_table(ppu.background_pages()), c.access);
        // $2007 reads the set written last, whatever the sprite size.
        board.write(0x2000, 0x20);
        board.apply({{0x2006, 0x1C}, {0x2006, 0x00}});
        board.read(0x2007);
        EXPECT_EQ(board.read(0x2007), c.access[7] & 0xFF);

        Mapper_Board restored;
        ASSERT_NO_FATAL_FAILURE(load_mmc5(restored));
        restored.load_regs(board.save_regs());
        EXPECT_EQ(restored.chr_banks_1k(), c.access);
        EXPECT_EQ(chr_table(restored.machine.ppu().sprite_chr_pages), c.sprites);
        EXPECT_EQ(chr_table(restored.machine.ppu().background_chr_pages), c.background);
    }
}

// $5130 gives bits 8-9 to the bank registers written after it.
TEST(Mmc5Chr, UpperBitsGoWithTheRegisterWritten) {
    Mapper_Board board;
    ASSERT_NO_FATAL_FAILURE(load_mmc5(board, 1024 * 1024));
    board.apply({{0x5130, 2}, {0x5120, 0x05}, {0x5130, 0}, {0x5121, 0x05}});
    board.apply({{0x5130, 3}, {0x512B, 0xFF}});
    board.write(0x2000, 0x20);
    const Nes_Picture_Unit& ppu = board.machine.ppu();
    EXPECT_EQ(chr_table(ppu.sprite_pages())[0], 0x205);
    EXPECT_EQ(chr_table(ppu.sprite_pages())[1], 0x005);
    EXPECT_EQ(chr_table(ppu.background_pages())[3], 0x3FF);
}

// Nametables and extended RAM

namespace {

// The byte a $2007 read shows at PPU address (rendering off).
int ppu_read(Mapper_Board& board, uint32_t address) {
    board.apply({{0x2006, uint8_t(address >> 8)}, {0x2006, uint8_t(address)}});
    board.read(0x2007);
    return board.read(0x2007);
}

void ppu_write(Mapper_Board& board, uint32_t address, uint8_t data) {
    board.apply({{0x2006, uint8_t(address >> 8)}, {0x2006, uint8_t(address)}, {0x2007, data}});
}

} // namespace

TEST(Mmc5Nametables, EachSlotShowsItsSource) {
    // Through slots on pages 0 and 1, extended RAM and the fill page: what
    // slot s shows at offsets $10 (a name) and $3D0 (an attribute).
    enum : int { page0 = 0x50, page1 = 0x51, exram_byte = 0x52, exram_attr = 0x62 };
    const int fill_tile = 0x37, fill_attr = 2 * 0x55, zero = 0;
    struct Case {
        const char* name;
        int exram_mode;
        int layout;
        std::array<int, 4> names, attributes;
    } cases[] = {
        {"pages 0, 1, extended RAM, fill",
         0,
         0xE4,
         {page0, page1, exram_byte, fill_tile},
         {page0, page1, exram_attr, fill_attr}},
        {"fill, extended RAM, pages 1 and 0",
         1,
         0x1B,
         {fill_tile, exram_byte, page1, page0},
         {fill_attr, exram_attr, page1, page0}},
        {"extended RAM as plain RAM reads zeros",
         2,
         0xAA,
         {zero, zero, zero, zero},
         {zero, zero, zero, zero}},
        {"write-protected RAM too",
         3,
         0x26,
         {zero, page1, zero, page0},
         {zero, page1, zero, page0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_NO_FATAL_FAILURE(load_mmc5(board));
        board.write(0x5104, 2);
        board.write(0x5C10, exram_byte);
        board.write(0x5FD0, exram_attr);
        board.write(0x5105, 0x44); // slots 0 and 2 on page 0, slots 1 and 3 on page 1
        ppu_write(board, 0x2010, page0);
        ppu_write(board, 0x23D0, page0);
        ppu_write(board, 0x2410, page1);
        ppu_write(board, 0x27D0, page1);
        board.apply({{0x5106, fill_tile}, {0x5107, 0xFE}, {0x5104, uint8_t(c.exram_mode)}});
        board.write(0x5105, c.layout);
        for (int s = 0; s < 4; s++) {
            SCOPED_TRACE(s);
            uint32_t slot = 0x2000 + 0x400 * uint32_t(s);
            EXPECT_EQ(ppu_read(board, slot + 0x10), c.names[size_t(s)]);
            EXPECT_EQ(ppu_read(board, slot + 0x3D0), c.attributes[size_t(s)]);
        }
    }
}

TEST(Mmc5Nametables, PictureUnitWritesReachExtendedRamButNotTheFillPage) {
    Mapper_Board board;
    ASSERT_NO_FATAL_FAILURE(load_mmc5(board));
    board.apply({{0x5104, 0}, {0x5105, 0xE4}, {0x5106, 0x11}});
    ppu_write(board, 0x2820, 0x77); // extended RAM
    ppu_write(board, 0x2C20, 0x99); // the fill page
    EXPECT_EQ(ppu_read(board, 0x2C20), 0x11);
    board.write(0x5104, 2);
    EXPECT_EQ(board.read(0x5C20), 0x77);
    board.write(0x5104, 3);
    ppu_write(board, 0x2820, 0x66); // reads zeros, takes nothing
    EXPECT_EQ(board.read(0x5C20), 0x77);
}

TEST(Mmc5ExtendedRam, CpuAccessByMode) {
    struct Case {
        int mode;
        bool writes, reads;
    } cases[] = {{0, true, false}, {1, true, false}, {2, true, true}, {3, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Mapper_Board board;
        ASSERT_NO_FATAL_FAILURE(load_mmc5(board));
        board.write(0x5104, 2);
        board.write(0x5DEF, 0x01);
        board.write(0x5104, c.mode);
        board.write(0x5DEF, 0xC3);
        int read = board.read(0x5DEF);
        EXPECT_EQ(read, c.reads ? (c.writes ? 0xC3 : 0x01) : 0x5D)
            << "open bus reads the high byte";
        board.write(0x5104, 2);
        EXPECT_EQ(board.read(0x5DEF), c.writes ? 0xC3 : 0x01);
    }
}

TEST(Mmc5ExtendedRam, CodeRunsFromIt) {
    Mapper_Board board;
    ASSERT_NO_FATAL_FAILURE(load_mmc5(board));
    board.write(0x5104, 2);
    board.write(0x5C00, 0xEA);
    board.write(0x5FFF, 0x60);
    EXPECT_EQ(board.machine.code_byte(0x5C00), 0xEA);
    EXPECT_EQ(board.machine.code_byte(0x5FFF), 0x60);
    // Snapshots carry it with the nametables.
    Nes_Free_Snapshot snapshot;
    board.machine.save_state(&snapshot);
    EXPECT_EQ(snapshot.nametable_size, 4096);
    board.write(0x5C00, 0x00);
    board.machine.load_state(snapshot);
    EXPECT_EQ(board.read(0x5C00), 0xEA);
}

TEST(Mmc5, Multiplier) {
    struct Case {
        int a, b;
    } cases[] = {{0, 0}, {3, 7}, {0xFF, 0xFF}, {0x80, 0x02}, {0x12, 0xEF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a * 1000 + c.b);
        Mapper_Board board;
        ASSERT_NO_FATAL_FAILURE(load_mmc5(board));
        board.apply({{0x5205, uint8_t(c.a)}, {0x5206, uint8_t(c.b)}});
        EXPECT_EQ(board.read(0x5205) | board.read(0x5206) << 8, c.a * c.b);
    }
}

// The scanline IRQ and the in-frame flag

namespace {

// The CPU time (clock phase 0) at which the board sees line n begin: dot 2.
constexpr cpu_time_t line_seen(int n) {
    return (7161 + 341 * n + 2 + 2) / 3;
}
// The CPU time of dot d of line n, rounded down.
constexpr cpu_time_t dot_time(int n, int d) {
    return (7161 + 341 * n + d) / 3;
}

class Mmc5Irq : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(load_mmc5(board)); }
    cpu_time_t due(cpu_time_t present) { return board.machine.mapper()->irq_due_time(present); }
    int status(cpu_time_t time) { return board.read(0x5204, time); }
    void next_frame() { board.machine.mapper()->finish_frame(29781); }

    Mapper_Board board;
};

} // namespace

TEST_F(Mmc5Irq, DueAtTheStartOfItsLine) {
    struct Case {
        const char* name;
        int line, enable, mask;
        cpu_time_t written_at;
        cpu_time_t due;
    } cases[] = {
        {"line 1", 1, 0x80, 0x08, 0, line_seen(1)},
        {"line 100", 100, 0x80, 0x18, 0, line_seen(100)},
        {"line 239", 239, 0xFF, 0x08, 0, line_seen(239)},
        {"sprites alone render too", 60, 0x80, 0x10, 0, line_seen(60)},
        {"line 0 raises nothing", 0, 0x80, 0x08, 0, no_irq},
        {"line 240 raises nothing", 240, 0x80, 0x08, 0, no_irq},
        {"line 255 raises nothing", 255, 0x80, 0x08, 0, no_irq},
        {"enable bit clear", 100, 0x7F, 0x08, 0, no_irq},
        {"rendering off", 100, 0x80, 0x00, 0, no_irq},
        {"written after its line began", 10, 0x80, 0x08, line_seen(10) + 1, no_irq},
        {"written as its line begins", 10, 0x80, 0x08, line_seen(10) - 1, line_seen(10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board fresh;
        ASSERT_NO_FATAL_FAILURE(load_mmc5(fresh));
        fresh.write(0x2001, c.mask);
        fresh.write(0x5204, c.enable, c.written_at);
        fresh.write(0x5203, c.line, c.written_at);
        EXPECT_EQ(fresh.machine.mapper()->irq_due_time(c.written_at), c.due);
    }
}

TEST_F(Mmc5Irq, PendingUntilReadAndEveryFrame) {
    board.write(0x2001, 0x08);
    board.apply({{0x5203, 50}, {0x5204, 0x80}});
    for (int frame = 0; frame < 3; frame++) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(status(100), 0x00) << "vertical blank: not in the frame";
        EXPECT_EQ(due(100), line_seen(50));
        EXPECT_EQ(status(line_seen(50) - 1), 0x40);
        EXPECT_EQ(due(line_seen(50)), line_seen(50)) << "asserted";
        EXPECT_LE(due(line_seen(60)), line_seen(60)) << "still asserted";
        EXPECT_EQ(status(line_seen(60)), 0xC0);
        EXPECT_EQ(status(line_seen(60)), 0x40) << "the read acknowledged it";
        EXPECT_EQ(due(line_seen(60)), no_irq);
        EXPECT_EQ(status(dot_time(239, 300)), 0x40);
        EXPECT_EQ(status(dot_time(240, 20)), 0x00) << "rendering over";
        next_frame();
    }
}

TEST_F(Mmc5Irq, PendingWithoutEnableFiresOnceEnabled) {
    board.write(0x2001, 0x08);
    board.apply({{0x5203, 50}, {0x5204, 0x00}});
    EXPECT_EQ(due(0), no_irq);
    board.write(0x5204, 0x80, line_seen(70));
    EXPECT_EQ(due(line_seen(70)), line_seen(70));
    // Left unread, the flag drops when rendering ends.
    board.write(0x5204, 0x00, line_seen(80));
    next_frame();
    EXPECT_EQ(status(100), 0x00);
}

// The count starts at the first line after rendering comes on: its start
// needs the fetches at the end of the line before (from dot 337 on).
TEST_F(Mmc5Irq, CountStartsWhereRenderingStarts) {
    struct Case {
        const char* name;
        cpu_time_t on_at;
        int first_line; // the line counted as 0
    } cases[] = {
        {"on from the start", 0, 0},
        {"on in the middle of line 50", dot_time(50, 170), 51},
        {"on by dot 337 of line 50", dot_time(50, 337), 51},
        {"on after dot 337 of line 50", dot_time(50, 338) + 1, 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board fresh;
        ASSERT_NO_FATAL_FAILURE(load_mmc5(fresh));
        fresh.apply({{0x5203, 10}, {0x5204, 0x80}});
        fresh.write(0x2001, 0x08, c.on_at);
        EXPECT_EQ(fresh.machine.mapper()->irq_due_time(c.on_at), line_seen(c.first_line + 10));
        EXPECT_EQ(fresh.read(0x5204, line_seen(c.first_line) - 1), 0x00);
        EXPECT_EQ(fresh.read(0x5204, line_seen(c.first_line)), 0x40);
    }
}

TEST_F(Mmc5Irq, RenderingOffLeavesTheFrameAndRestartsTheCount) {
    board.write(0x2001, 0x08);
    board.apply({{0x5203, 30}, {0x5204, 0x80}});
    EXPECT_EQ(status(line_seen(20)), 0x40);
    board.write(0x2001, 0x00, dot_time(20, 100));
    EXPECT_EQ(status(dot_time(20, 120)), 0x00);
    EXPECT_EQ(due(dot_time(20, 120)), no_irq);
    board.write(0x2001, 0x08, dot_time(40, 100));
    EXPECT_EQ(due(dot_time(40, 100)), line_seen(41 + 30));
    EXPECT_EQ(status(line_seen(71)), 0xC0);
}

TEST_F(Mmc5Irq, LaterCompareValueTakesTheLaterLine) {
    board.write(0x2001, 0x08);
    board.apply({{0x5203, 30}, {0x5204, 0x80}});
    board.write(0x5203, 90, line_seen(20));
    EXPECT_EQ(due(line_seen(20)), line_seen(90));
    EXPECT_EQ(due(line_seen(40)), line_seen(90)) << "line 30 went by unmatched";
    board.write(0x5203, 20, line_seen(50));
    EXPECT_EQ(due(line_seen(50)), no_irq) << "line 20 passed in this frame";
    next_frame();
    EXPECT_EQ(due(0), line_seen(20));
}

// What is drawn: extended attributes, the split and the sprites' own banks

namespace {

// A frame drawn on the board; every CHR byte holds the number of its 1 KB
// bank, so each row of a tile shows the bits of its bank number (colour 3).
class Mmc5Picture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(board.prepare(mmc5, prg_size, 1024 * 1024), nullptr);
        // 1 KB bank 276 (4 KB bank 69) looks unlike its lower eight bits.
        std::memset(board.cart.chr() + 276 * 1024, 0x99, 1024);
        ASSERT_EQ(board.insert(), nullptr);
        pixels.assign(241 * 272, 0);
        ppu.output_pixels = pixels.data() + 272;
        ppu.output_pitch = 272;
        ppu.palette_out = codes;
        ppu.palette_capacity = 256;
        board.apply({{0x5101, 3}, {0x5105, 0x00}}); // 1 KB banks, page 0 everywhere
    }
    void set_names(uint32_t address, std::vector<uint8_t> bytes) {
        board.apply({{0x2006, uint8_t(address >> 8)}, {0x2006, uint8_t(address)}});
        for (uint8_t b : bytes) board.write(0x2007, b);
    }
    void clear_page_0() { set_names(0x2000, std::vector<uint8_t>(1024, 0)); }
    // One frame with the setup written in vertical blank, the scroll at 0
    // unless the setup sets it.
    void frame(const std::vector<bus_write_t>& setup, int control) {
        ppu.start_frame(0);
        board.read(0x2002);
        board.apply({{0x2005, 0}, {0x2005, 0}});
        board.apply(setup);
        board.write(0x2000, control);
        board.write(0x2001, 0x1E);
        ppu.finish_frame(ppu.vblank_due);
        board.machine.mapper()->finish_frame(ppu.vblank_due + 1);
    }
    int pixel(int x, int line) const { return pixels[size_t(272 * (line + 1) + 8 + x)]; }
    // The opaque pixels of x .. x + 7 on line, pixel x in the top bit.
    int bits(int x, int line) const {
        int b = 0;
        for (int i = 0; i < 8; i++) b = b << 1 | ((pixel(x + i, line) & 3) ? 1 : 0);
        return b;
    }
    int palette(int x, int line) const { return (pixel(x, line) >> 2) & 7; }
    // The pixels of x .. x + 7 that show a sprite.
    int sprite_bits(int x, int line) const {
        int b = 0;
        for (int i = 0; i < 8; i++) b = b << 1 | (palette(x + i, line) >= 4 ? 1 : 0);
        return b;
    }

    Mapper_Board board;
    Nes_Picture_Unit& ppu = board.machine.ppu();
    std::vector<uint8_t> pixels;
    uint16_t codes[256] = {};
};

} // namespace

TEST_F(Mmc5Picture, ExtendedAttributesChooseBankAndPalettePerTile) {
    clear_page_0();
    set_names(0x2000, {0x00, 0x80, 0x05});
    set_names(0x2020, {0x41});
    set_names(0x23C0, {0xFF}); // palette 3 for the top left, unless replaced
    board.apply({{0x5128, 0x70}, {0x5129, 0x71}, {0x512A, 0x72}, {0x512B, 0x73}});
    board.write(0x5104, 2);
    board.apply({{0x5C00, 0x45}, {0x5C01, 0xC2}, {0x5C20, 0x0A}});
    board.write(0x5104, 1);
    board.write(0x5C02, 0x00); // mode 1 takes writes too
    frame({}, 0x00);
    struct Expect {
        int x, line, bank, palette;
    } tiles[] = {
        {0, 0, 5 * 4 + 0, 1},  // 4 KB bank 5, name $00
        {8, 0, 2 * 4 + 2, 3},  // 4 KB bank 2, name $80
        {16, 0, 0 * 4 + 0, 0}, // bank 0
        {0, 8, 10 * 4 + 1, 0}, // the next row of names: bank 10, name $41
        {0, 7, 5 * 4, 1},
    };
    for (const Expect& t : tiles) {
        SCOPED_TRACE(t.x * 1000 + t.line);
        EXPECT_EQ(bits(t.x, t.line), t.bank);
        EXPECT_EQ(palette(t.x, t.line), t.palette);
    }
    // $5130 gives the 4 KB banks two more bits.
    frame({{0x5130, 1}}, 0x00);
    EXPECT_EQ(bits(0, 0), 0x99);
    // Mode 0: the nametable's own attributes and the background banks.
    frame({{0x5130, 0}, {0x5104, 0}}, 0x00);
    EXPECT_EQ(bits(0, 0), 0x70);
    EXPECT_EQ(palette(0, 0), 3);
    EXPECT_EQ(bits(8, 0), 0x72);
}

TEST_F(Mmc5Picture, SplitShowsItsOwnNametableScrollAndBank) {
    // The split's nametable in extended RAM: row r names 64 x (r mod 4),
    // palette 1; the main nametable names 0 with palette 0.
    clear_page_0();
    board.write(0x5104, 2);
    for (uint32_t i = 0; i < 960; i++) board.write(0x5C00 + i, uint8_t(64 * ((i / 32) & 3)));
    for (uint32_t i = 960; i < 1024; i++) board.write(0x5C00 + i, 0x55);
    board.apply({{0x5104, 1}, {0x5128, 0x30}, {0x5129, 0x31}, {0x512A, 0x32}, {0x512B, 0x33}});
    // Plain attributes outside: mode 1 would give every tile its own.
    board.write(0x5104, 0);
    struct Case {
        const char* name;
        int control, scroll, fine_x;
        std::vector<int> split_x, main_x; // first pixels of tiles inside and outside
    } cases[] = {
        {"left of column 4", 0x84, 8, 0, {0, 24}, {32, 248}},
        {"right from column 28", 0xDC, 8, 0, {224, 248}, {0, 216}},
        {"the edge moves with the fine scroll", 0x84, 8, 3, {5, 21}, {29, 245}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame({{0x5200, uint8_t(c.control)},
               {0x5201, uint8_t(c.scroll)},
               {0x5202, 3},
               {0x2005, uint8_t(c.fine_x)},
               {0x2005, 0}},
              0x00);
        for (int x : c.split_x) {
            SCOPED_TRACE(x);
            EXPECT_EQ(bits(x, 0), 12 + 1) << "row 1 of bank 3's names";
            EXPECT_EQ(bits(x, 8), 12 + 2);
            EXPECT_EQ(bits(x, 232), 12 + 0) << "the scroll wraps at 240";
            EXPECT_EQ(palette(x, 0), 1);
        }
        for (int x : c.main_x) {
            SCOPED_TRACE(x);
            EXPECT_EQ(bits(x, 0), 0x30);
            EXPECT_EQ(palette(x, 100), 0);
        }
    }
}

// With 8x16 sprites each set serves its own; with 8x8 the set written last
// serves both, the sprite-0 hit included.
TEST_F(Mmc5Picture, SpritesTakeTheirOwnSetWithEightBySixteen) {
    clear_page_0();
    // Sprite 0 at line 50 over background tile 12: tile 3 is $1020 in 8x16
    // mode, $0030 in 8x8.
    const uint8_t sprite[4] = {49, 0x03, 0x00, 96};
    std::memcpy(ppu.sprite_memory, sprite, 4);
    struct Case {
        const char* name;
        int control;
        std::vector<bus_write_t> banks;
        int sprite_bank, background_bank;
        bool hit;
    } cases[] = {
        {"8x16: the sprite set", 0x20, {{0x5124, 0x44}, {0x5128, 0x50}}, 0x44, 0x50, true},
        {"8x16: a blank sprite bank hits nothing",
         0x20,
         {{0x5124, 0x00}, {0x5128, 0x50}},
         0x00,
         0x50,
         false},
        {"8x8: the background set, written last, for both",
         0x00,
         {{0x5120, 0x00}, {0x5128, 0x50}},
         0x50,
         0x50,
         true},
        {"8x8: the sprite set, written last, for both",
         0x00,
         {{0x5128, 0x50}, {0x5120, 0x46}},
         0x46,
         0x46,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame(c.banks, c.control);
        EXPECT_EQ(sprite_bits(96, 52), c.sprite_bank);
        EXPECT_EQ(bits(0, 52), c.background_bank);
        EXPECT_EQ(ppu.sprite0_hit_time > 0, c.hit);
    }
}

// The record

TEST(Mmc5State, RecordRoundTrip) {
    Mapper_Board board;
    ASSERT_NO_FATAL_FAILURE(load_mmc5(board));
    board.write(0x2001, 0x08);
    board.apply({{0x5100, 1},    {0x5101, 2},    {0x5102, 2},    {0x5103, 1},    {0x5104, 1},
                 {0x5105, 0x1B}, {0x5106, 0x21}, {0x5107, 3},    {0x5113, 1},    {0x5115, 0x06},
                 {0x5117, 0x21}, {0x5130, 1},    {0x5123, 0x09}, {0x5128, 0x0A}, {0x5200, 0xC5},
                 {0x5201, 0x33}, {0x5202, 0x07}, {0x5203, 40},   {0x5204, 0x80}, {0x5205, 12},
                 {0x5206, 13},   {0x5015, 0x03}, {0x5000, 0xBF}, {0x5002, 0x55}, {0x5003, 0x0A},
                 {0x5004, 0x7C}, {0x5006, 0x99}, {0x5007, 0x01}, {0x5011, 0x80}});
    board.machine.mapper()->finish_frame(29781);
    mapper_regs_t saved = board.save_regs();
    ASSERT_EQ(saved.count, uint32_t(record_size));

    Mapper_Board restored;
    ASSERT_NO_FATAL_FAILURE(load_mmc5(restored));
    restored.write(0x2001, 0x08);
    restored.load_regs(saved);
    mapper_regs_t again = restored.save_regs();
    EXPECT_EQ(std::memcmp(saved.data, again.data, size_t(record_size)), 0);
    EXPECT_EQ(prg_layout(restored), prg_layout(board));
    EXPECT_EQ(restored.chr_banks_1k(), board.chr_banks_1k());
    for (uint32_t a : {0x2010u, 0x2410u, 0x2810u, 0x2C10u})
        EXPECT_EQ(ppu_read(restored, a), ppu_read(board, a)) << a;
    EXPECT_EQ(restored.read(0x5205), 156);
    EXPECT_EQ(restored.read(0x5015), 0x03);
    EXPECT_EQ(restored.machine.mapper()->irq_due_time(0), line_seen(40));
    EXPECT_TRUE(restored.machine.ppu().board_adjusts_tiles);
}

// Snapshots of the reduced board that came before hold 50 bytes: the
// registers as written, $5204 and the line of $5203.
TEST(Mmc5State, OlderRecordLoads) {
    mapper_regs_t old = mapper_record({});
    old.count = 50;
    old.data[0x00] = 2;    // $5100
    old.data[0x01] = 3;    // $5101
    old.data[0x05] = 0x44; // $5105
    old.data[0x15] = 0x86;
    old.data[0x16] = 0x85;
    old.data[0x17] = 0x8F;
    old.data[0x20] = 7;
    old.data[48] = 0x80; // $5204
    old.data[49] = 120;  // $5203
    Mapper_Board board;
    ASSERT_NO_FATAL_FAILURE(load_mmc5(board));
    board.write(0x2001, 0x08);
    board.load_regs(old);
    EXPECT_EQ(prg_layout(board), (prg_layout_t{ram_page(0), 6, 7, 5, 15}));
    EXPECT_EQ(board.chr_banks_1k()[0], 7);
    EXPECT_EQ(board.nametable_pages(), nt_vertical);
    EXPECT_EQ(board.machine.mapper()->irq_due_time(0), line_seen(120));
    EXPECT_EQ(board.save_regs().count, uint32_t(record_size));
}

TEST(Mmc5State, DamagedFieldsComeBackIntoRange) {
    Mapper_Board board;
    ASSERT_NO_FATAL_FAILURE(load_mmc5(board));
    mapper_regs_t damaged = mapper_record({});
    damaged.count = record_size;
    std::memset(damaged.data, 0xFF, record_size);
    board.load_regs(damaged);
    mapper_regs_t back = board.save_regs();
    const mmc5_sound_state_t* sound = reinterpret_cast<const mmc5_sound_state_t*>(back.data + 72);
    EXPECT_EQ(back.data[67] & 0x3F, 0) << "line status";
    EXPECT_EQ(back.data[62], 3) << "$5130";
    for (const mmc5_pulse_state_t& p : sound->pulses) {
        EXPECT_LE(p.phase, 7);
        EXPECT_LE(p.env_level, 15);
        EXPECT_LE(p.env_delay, 15);
        EXPECT_LE(p.delay, 2 * 0x800);
    }
    EXPECT_LE(sound->enables, 3);
    EXPECT_GE(sound->step_delay, 1);
    EXPECT_LE(sound->step_delay, Mmc5_Sound::step_period);
    // And it runs: a frame with rendering on.
    board.write(0x2001, 0x18);
    board.machine.mapper()->finish_frame(29781);
}

// Sound

namespace {

// One unit of the chip's mix: a pulse level is 17 of them.
const double mix_unit = 15.0 / 32768 * 65536;

mmc5_sound_state_t saved_sound(const Mmc5_Sound& sound) {
    mmc5_sound_state_t s;
    sound.save_state(&s);
    return s;
}

// Pulse 1 (or 2) sounding: constant volume, length halted.
void start_pulse(Mmc5_Sound& sound, int pulse, int duty, int volume, int period) {
    uint32_t base = 0x5000 + 4 * uint32_t(pulse);
    sound.write(0, 0x5015, 0x03);
    sound.write(0, base, duty << 6 | 0x30 | volume);
    sound.write(0, base + 2, period & 0xFF);
    sound.write(0, base + 3, 0x08 | period >> 8);
}

} // namespace

TEST(Mmc5Sound, PulseDutyAndPeriod) {
    struct Case {
        int duty, period;
        int high_eighths;
    } cases[] = {{0, 99, 1}, {1, 99, 2}, {2, 99, 4}, {3, 99, 6}, {2, 250, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duty * 1000 + c.period);
        Mmc5_Sound sound;
        Clock_Probe probe;
        sound.route_voice(0, &probe.buf);
        start_pulse(sound, 0, c.duty, 15, c.period);
        for (int f = 0; f < 2; f++) {
            sound.finish_frame(20000);
            probe.finish(20000);
        }
        const int cycle = 16 * (c.period + 1);
        int high = 0, rises = 0, top = 0;
        for (size_t t = 100; t < size_t(100 + 8 * cycle); t++) {
            int level = probe.level_at(t, mix_unit);
            high += level > 128;
            rises += level > 128 && probe.level_at(t - 1, mix_unit) <= 128;
            top = std::max(top, level);
        }
        EXPECT_NEAR(high, c.high_eighths * cycle, 16);
        EXPECT_NEAR(rises, 8, 1);
        EXPECT_NEAR(top, 17 * 15, 2);
    }
}

// Without a sweep unit nothing silences a short period.
TEST(Mmc5Sound, ShortPeriodStillSounds) {
    Mmc5_Sound sound;
    Clock_Probe probe;
    sound.route_voice(0, &probe.buf);
    start_pulse(sound, 0, 2, 15, 7); // 16 clocks per step
    sound.finish_frame(4000);
    probe.finish(4000);
    int low = 0, high = 0;
    for (size_t t = 200; t < 3800; t++) (probe.level_at(t, mix_unit) > 128 ? high : low)++;
    EXPECT_GT(low, 1000);
    EXPECT_GT(high, 1000);
}

TEST(Mmc5Sound, LengthCounterStepsAtItsOwnRate) {
    struct Case {
        const char* name;
        int reg0, reg3, enable;
        int steps; // of Mmc5_Sound::step_period until silent; 0 = never loaded, -1 = halted
    } cases[] = {
        {"length 2", 0x1F, 0x18, 1, 2},   // index 3
        {"length 10", 0x1F, 0x00, 1, 10}, // index 0
        {"halted", 0x3F, 0x18, 1, -1},
        {"not enabled: nothing loads", 0x1F, 0x18, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mmc5_Sound sound;
        sound.write(0, 0x5015, c.enable);
        sound.write(0, 0x5000, c.reg0);
        sound.write(0, 0x5002, 0x40);
        sound.write(0, 0x5003, c.reg3);
        const cpu_time_t step = Mmc5_Sound::step_period;
        EXPECT_EQ(sound.read_status(10), c.steps ? 1 : 0);
        if (c.steps > 0) {
            EXPECT_EQ(sound.read_status(step * c.steps - 1), 1);
            EXPECT_EQ(sound.read_status(step * c.steps), 0);
        } else if (c.steps < 0) {
            EXPECT_EQ(sound.read_status(step * 300), 1);
        }
    }
    // Clearing the enable bit silences at once.
    Mmc5_Sound sound;
    sound.write(0, 0x5015, 2);
    sound.write(0, 0x5007, 0x08);
    EXPECT_EQ(sound.read_status(5), 2);
    sound.write(6, 0x5015, 0);
    EXPECT_EQ(sound.read_status(7), 0);
}

TEST(Mmc5Sound, EnvelopeDecaysOneLevelPerStep) {
    Mmc5_Sound sound;
    Clock_Probe probe;
    sound.route_voice(0, &probe.buf);
    sound.write(0, 0x5015, 1);
    sound.write(0, 0x5000, 0xE0); // duty 3, envelope with period 0, halted length
    sound.write(0, 0x5002, 0x10);
    sound.write(0, 0x5003, 0x08);
    const int step = Mmc5_Sound::step_period;
    for (int f = 0; f < 6; f++) {
        sound.finish_frame(20000);
        probe.finish(20000);
    }
    // The envelope restarts at the first step, then falls by one a step;
    // the pulse is high for six of eight steps, so the top level shows.
    for (int k = 1; k <= 15; k++) {
        SCOPED_TRACE(k);
        int top = 0;
        for (int t = k * step + 200; t < (k + 1) * step - 200; t++)
            top = std::max(top, probe.level_at(size_t(t), mix_unit));
        EXPECT_NEAR(top, 17 * (16 - k), 3);
    }
}

TEST(Mmc5Sound, PcmLevel) {
    Mmc5_Sound sound;
    Clock_Probe probe;
    sound.route_voice(2, &probe.buf);
    sound.write(100, 0x5011, 0x40);
    sound.write(1000, 0x5011, 0x00); // no level: ignored
    sound.write(2000, 0x5011, 0xC8);
    sound.write(3000, 0x5010, 0x01); // read mode: writes do nothing
    sound.write(4000, 0x5011, 0x10);
    sound.finish_frame(6000);
    probe.finish(6000);
    EXPECT_EQ(probe.level_at(50, mix_unit), 0);
    EXPECT_EQ(probe.level_at(500, mix_unit), 0x40);
    EXPECT_EQ(probe.level_at(1500, mix_unit), 0x40);
    EXPECT_EQ(probe.level_at(2500, mix_unit), 0xC8);
    EXPECT_EQ(probe.level_at(5000, mix_unit), 0xC8);
}

// Voices sharing a buffer are summed before their steps: the buffer hears
// the same as the sum of each voice heard alone.
TEST(Mmc5Sound, SharedBufferHearsTheSum) {
    Mmc5_Sound together, alone[3];
    Clock_Probe mixed, apart[3];
    for (int v = 0; v < 3; v++) {
        together.route_voice(v, &mixed.buf);
        alone[v].route_voice(v, &apart[v].buf);
    }
    for (Mmc5_Sound* s : {&together, &alone[0], &alone[1], &alone[2]}) {
        start_pulse(*s, 0, 1, 11, 0x123);
        start_pulse(*s, 1, 2, 6, 0x0FA);
        s->write(3000, 0x5011, 0x70);
        s->write(9000, 0x5001, 0xFF); // no sweep
        s->finish_frame(20000);
    }
    mixed.finish(20000);
    for (Clock_Probe& p : apart) p.finish(20000);
    int hi = 0;
    for (size_t t = 0; t < mixed.samples.size(); t++) {
        int sum = apart[0].samples[t] + apart[1].samples[t] + apart[2].samples[t];
        ASSERT_NEAR(mixed.samples[t], sum, 3) << t;
        hi = std::max(hi, mixed.level_at(t, mix_unit));
    }
    EXPECT_EQ(hi, 17 * 11 + 17 * 6 + 0x70);
}

// A restored unit plays the same edges as the one it was saved from.
TEST(Mmc5Sound, RestoredStateContinuesWithTheSameEdges) {
    Mmc5_Sound first;
    Clock_Probe warm_up;
    for (int v = 0; v < 3; v++) first.route_voice(v, &warm_up.buf);
    first.write(0, 0x5015, 3);
    first.write(0, 0x5000, 0x4A); // envelope, period 10
    first.write(0, 0x5002, 0x37);
    first.write(0, 0x5003, 0x81);
    first.write(10, 0x5004, 0xBC);
    first.write(10, 0x5006, 0xC4);
    first.write(10, 0x5007, 0x20);
    first.write(20, 0x5011, 0x33);
    first.finish_frame(12345);
    mmc5_sound_state_t state = saved_sound(first);

    Mmc5_Sound second;
    second.load_state(state);
    Clock_Probe a, b;
    for (int v = 0; v < 3; v++) {
        first.route_voice(v, &a.buf);
        second.route_voice(v, &b.buf);
    }
    for (int f = 0; f < 3; f++) {
        for (Mmc5_Sound* s : {&first, &second}) s->finish_frame(30000);
        a.finish(30000);
        b.finish(30000);
    }
    int offset = 0;
    ASSERT_NO_FATAL_FAILURE(expect_same_edges(a, b, &offset));
    mmc5_sound_state_t s1 = saved_sound(first), s2 = saved_sound(second);
    EXPECT_EQ(std::memcmp(&s1, &s2, sizeof s1), 0);
}

// The sound cartridge

namespace {

// The steps of carts/mmc5_sound.s that play one pulse (voice 0 or 1) and the
// period written; the PCM steps that follow, with the delay of their loop.
const std::vector<song_note_t> mmc5_song = {
    {0, 213}, {0, 189}, {0, 169}, {0, 159}, {0, 142}, {0, 126}, {0, 112}, {0, 106},
    {1, 284}, {1, 253}, {1, 225}, {1, 213}, {1, 189}, {1, 169}, {1, 150}, {1, 142},
};
const int pcm_delays[] = {250, 220, 190, 160, 130, 100, 70, 40};
constexpr int song_step_frames = 15;
constexpr int chord_steps = 8;

double note_frequency(const song_note_t& n) {
    return 1789773.0 / (16 * (n.period + 1));
}

// Every pulse step at its pitch; each PCM tone near the rate of the loop that
// writes it (which the NMI handler slows by up to about a percent); after
// the chords, silence.
void check_song(const std::vector<int16_t>& s, int rate) {
    const int pcm_steps = int(std::size(pcm_delays));
    expect_song_pitches(s, rate, mmc5_song, note_frequency, song_step_frames,
                        {int(mmc5_song.size()) + pcm_steps + chord_steps});
    size_t start = first_loud_sample(s, 1000, size_t(rate / 6));
    for (int k = 0; k < pcm_steps; k++) {
        SCOPED_TRACE(testing::Message() << "PCM delay " << pcm_delays[k]);
        Sample_Range r = song_step(start, int(mmc5_song.size()) + k, song_step_frames, rate);
        ASSERT_LE(r.end, s.size());
        double loop_hz = 1789773.0 / (25 + 10 * pcm_delays[k]);
        double f = measure_frequency(s.data() + r.begin, r.end - r.begin, rate);
        EXPECT_LT(f, loop_hz * 1.001);
        EXPECT_GT(f, loop_hz * 0.985);
    }
}

} // namespace

TEST(Mmc5Cart, SoundCartridgePlaysTheWrittenPeriods) {
    expect_song_at_both_rates("mmc5_sound.nes", 560, check_song);
}

TEST(Mmc5Cart, StereoOutputCarriesTheVoices) {
    expect_song_in_both_channels("mmc5_sound.nes", 560, check_song);
}

TEST(Mmc5Snapshot, RestoredSongContinuesTheSameSound) {
    expect_restored_song_continues("mmc5_sound.nes", record_size);
}

TEST(Mmc5Snapshot, TrebleSettingReachesTheVoices) {
    expect_treble_cut_smooths("mmc5_sound.nes", {3, 11, 18}, song_step_frames);
}

TEST(Mmc5Snapshot, DamagedRecordsRunOrdinaryFrames) {
    expect_damaged_records_run("mmc5_sound.nes", record_size);
}
