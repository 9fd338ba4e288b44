// The boards with IRQ counters and the licensed ASIC boards on the bus: every
// board's record rebuilds the same banks in a fresh machine, the counters'
// timing rules (the VRC counter shared by VRC4, VRC6 and VRC7; the Bandai,
// Irem, Sunsoft, VRC3 and RAMBO-1 counters), the quirks the cartridges do
// not reach, MMC2 latches that move the same with and without a picture, and
// the public VRC2a CHR banking cartridge.

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/mappers/nes_mapper.h"
#include "core/nes_emu.h"
#include "core/sound_buffers.h"
#include "frontend/cartridge_open.h"
#include "io/snapshot.h"
#include "tests/support/counter_steps.h"
#include "tests/support/mapper_board.h"
#include "tests/support/runner.h"

namespace {

// Every number the boards with IRQ counters and the ASIC boards register.
constexpr int asic_numbers[] = {9,   10,  75,  21,  22,  23, 25, 73,  16, 153, 157,
                                159, 64,  158, 65,  67,  68, 33, 48,  80, 207, 118,
                                119, 189, 245, 155, 206, 76, 88, 154, 210};

emu_error_t load(Mapper_Board& board, int mapper, int32_t prg_kb = 256, int32_t chr_kb = 256,
                 uint32_t flags = 0) {
    return board.load(mapper, prg_kb * 1024, chr_kb * 1024, flags);
}

struct Mapping {
    std::array<int, 4> prg;
    std::array<int, 8> chr;
    std::array<int, 4> nt;
    bool operator==(const Mapping&) const = default;
};

Mapping mapping(const Mapper_Board& board) {
    return {board.prg_banks_8k(), board.chr_banks_1k(), board.nametable_pages()};
}

} // namespace

TEST(AsicBoards, EveryNumberLoadsWithARecordThatFits) {
    for (int n : asic_numbers) {
        SCOPED_TRACE(n);
        Mapper_Board board;
        ASSERT_EQ(load(board, n), nullptr);
        mapper_regs_t regs = board.save_regs();
        EXPECT_GT(regs.count, 0u);
        EXPECT_LE(regs.count, 256u);
    }
}

// Writes that move every register each board has; the record taken
// afterwards must give the same banks, pages and RAM mapping in a machine
// that has seen none of them.
TEST(AsicBoards, RecordRebuildsTheSameMapping) {
    struct Case {
        int mapper;
        std::vector<bus_write_t> writes;
    } cases[] = {
        {9, {{0xA000, 3}, {0xB000, 5}, {0xC000, 6}, {0xD000, 7}, {0xE000, 9}, {0xF000, 1}}},
        {10, {{0xA000, 3}, {0xB000, 5}, {0xC000, 6}, {0xD000, 7}, {0xE000, 9}, {0xF000, 1}}},
        {75, {{0x8000, 3}, {0xA000, 4}, {0xC000, 5}, {0x9000, 7}, {0xE000, 9}, {0xF000, 10}}},
        {21,
         {{0x8000, 3},
          {0xA000, 4},
          {0x9004, 2},
          {0x9000, 3},
          {0xB000, 5},
          {0xB002, 1},
          {0xC040, 7},
          {0xD0C0, 2},
          {0xE080, 9}}},
        {22,
         {{0x8000, 3},
          {0xA000, 4},
          {0x9000, 1},
          {0xB000, 5},
          {0xB002, 1},
          {0xC001, 7},
          {0xD003, 2},
          {0xE002, 9}}},
        {23,
         {{0x8000, 3},
          {0xA000, 4},
          {0x9008, 2},
          {0x9000, 2},
          {0xB000, 5},
          {0xB001, 1},
          {0xC004, 7},
          {0xD00C, 2},
          {0xE002, 9}}},
        {25,
         {{0x8000, 3},
          {0xA000, 4},
          {0x9004, 2},
          {0x9000, 3},
          {0xB000, 5},
          {0xB002, 1},
          {0xC008, 7},
          {0xD00C, 2},
          {0xE001, 9}}},
        {73, {{0xF000, 5}}},
        {16, {{0x8000, 3}, {0x6003, 4}, {0x8007, 9}, {0x8008, 6}, {0x7FF9, 3}}},
        {153, {{0x8000, 1}, {0x8008, 6}, {0x8009, 2}, {0x800D, 0x20}}},
        {159, {{0x8000, 3}, {0x8003, 4}, {0x8008, 6}, {0x8009, 1}}},
        {64,
         {{0x8000, 0x26},
          {0x8001, 3},
          {0x8000, 0x2F},
          {0x8001, 9},
          {0x8000, 0xA8},
          {0x8001, 12},
          {0x8000, 0xE2},
          {0x8001, 40},
          {0xA000, 1}}},
        {158,
         {{0x8000, 0x20},
          {0x8001, 0x80},
          {0x8000, 0x29},
          {0x8001, 0x85},
          {0x8000, 0x06},
          {0x8001, 7}}},
        {65, {{0x8000, 3}, {0xA000, 4}, {0xC000, 5}, {0xB003, 9}, {0x9001, 0x80}}},
        {67, {{0x8800, 3}, {0xB800, 7}, {0xE800, 3}, {0xF800, 5}}},
        {68, {{0x8000, 3}, {0xB000, 7}, {0xE000, 2}, {0xF000, 0x15}}},
        {33, {{0x8000, 0x43}, {0x8001, 4}, {0x8002, 5}, {0xA003, 9}}},
        {48, {{0x8000, 3}, {0x8001, 4}, {0x8003, 5}, {0xA001, 9}, {0xE000, 0x40}}},
        {80, {{0x7EF0, 6}, {0x7EF3, 9}, {0x7EF6, 1}, {0x7EFA, 3}, {0x7EFD, 4}, {0x7EFE, 5}}},
        {207, {{0x7EF0, 0x86}, {0x7EF1, 0x04}, {0x7EF5, 9}, {0x7EFB, 3}}},
        {118,
         {{0x8000, 0x80},
          {0x8001, 0x82},
          {0x8000, 0x83},
          {0x8001, 0x85},
          {0x8000, 6},
          {0x8001, 3}}},
        {119, {{0x8000, 0x82}, {0x8001, 0x43}, {0x8000, 0x83}, {0x8001, 9}}},
        {189, {{0x4120, 0x21}, {0x8000, 2}, {0x8001, 9}}},
        {245, {{0x8000, 0}, {0x8001, 2}, {0x8000, 6}, {0x8001, 5}}},
        {155, {{0x8000, 0x80}, {0xE000, 1}, {0xE000, 1}, {0xE000, 0}, {0xE000, 0}, {0xE000, 0}}},
        {206, {{0x8000, 0}, {0x8001, 6}, {0x8000, 3}, {0x8001, 9}, {0x8000, 7}, {0x8001, 5}}},
        {76, {{0x8000, 2}, {0x8001, 6}, {0x8000, 5}, {0x8001, 9}, {0x8000, 6}, {0x8001, 5}}},
        {88, {{0x8000, 1}, {0x8001, 6}, {0x8000, 4}, {0x8001, 9}, {0x8000, 7}, {0x8001, 5}}},
        {154, {{0x8000, 0x41}, {0x8001, 6}, {0x8000, 4}, {0x8001, 0x49}}},
        {210, {{0x8000, 3}, {0xB800, 9}, {0xE000, 0xC5}, {0xE800, 6}, {0xF000, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapper);
        Mapper_Board board;
        ASSERT_EQ(load(board, c.mapper), nullptr);
        Mapping before = mapping(board);
        board.apply(c.writes);
        Mapping after = mapping(board);
        EXPECT_NE(after, before) << "the writes must change something";

        Mapper_Board fresh;
        ASSERT_EQ(load(fresh, c.mapper), nullptr);
        fresh.load_regs(board.save_regs());
        EXPECT_EQ(mapping(fresh), after);
        EXPECT_EQ(fresh.read(0x7000) == 0x70, board.read(0x7000) == 0x70) << "RAM mapping";
    }
}

// The VRC counter

TEST(VrcCounter, Vrc4CycleModeStepsEveryClockAndOthersIgnoreIt) {
    struct Case {
        const char* name;
        int mapper;
        uint32_t latch_low, latch_high, control; // register addresses
        bool nibbles;                            // the latch is written as two nibbles
        cpu_time_t period;                       // latch 0x38, control 0x06
    } cases[] = {
        {"VRC4 (21)", 21, 0xF000, 0xF002, 0xF004, true, 256 - 0x38},
        {"VRC4 (25)", 25, 0xF000, 0xF008, 0xF004, true, 256 - 0x38},
        {"VRC6 ignores the mode bit", 24, 0xF000, 0, 0xF001, false, ((256 - 0x38) * 455) >> 2},
        {"VRC7 ignores the mode bit", 85, 0xE010, 0, 0xF000, false, ((256 - 0x38) * 455) >> 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(load(board, c.mapper), nullptr);
        Nes_Mapper& m = *board.machine.mapper();
        if (c.nibbles) {
            board.write(c.latch_low, 0x08, 100);
            board.write(c.latch_high, 0x03, 100);
        } else {
            board.write(c.latch_low, 0x38, 100);
        }
        board.write(c.control, 0x06, 1000);
        EXPECT_EQ(m.irq_due_time(1000), 1000 + c.period + 1);
        m.advance_to(1000 + c.period + 1);
        EXPECT_EQ(m.irq_due_time(5000), 5000) << "asserted";
    }
}

TEST(VrcCounter, Vrc2HasNoCounter) {
    Mapper_Board board;
    ASSERT_EQ(load(board, 22), nullptr);
    board.write(0xF000, 0x0F);
    board.write(0xF002, 0x0F);
    board.write(0xF001, 0x06);
    EXPECT_EQ(board.machine.mapper()->irq_due_time(0), no_irq);
}

// CPU-clock counters

TEST(CpuClockCounters, DueTimesAcknowledgesAndStops) {
    struct Case {
        const char* name;
        int mapper;
        std::vector<counter_step_t> steps;
    } cases[] = {
        {"Bandai: latch clocks after the control write",
         16,
         {{10, 0x800B, 0xE8},
          {10, 0x800C, 0x03},
          {100, 0x800A, 1},
          {0, 0, 1100},
          {1100, 0, due_now},
          {1200, 0x800A, 0},
          {1200, 0, due_never}}},
        {"Bandai: registers at $6000 on 16 only",
         159,
         {{10, 0x600B, 0x10},
          {100, 0x600A, 1},
          {100, 0, due_never},
          {100, 0x800A, 1},
          {100, 0, 100 + 0x10000}}},
        {"Bandai FCG-1/2 (written low): the count itself, while it runs",
         16,
         {{10, 0x600B, 0xE8},
          {10, 0x600C, 0x03},
          {100, 0x600A, 1},
          {100, 0, 1100},
          {600, 0x600B, 0x00},
          {600, 0x600C, 0x01},
          {600, 0, 600 + 256}}},
        {"Bandai: a latch of 0 counts 65536", 16, {{100, 0x800A, 1}, {100, 0, 100 + 0x10000}}},
        {"H3001: counts down and stops at 0",
         65,
         {{0, 0x9005, 0x01},
          {0, 0x9006, 0x00},
          {0, 0x9004, 0},
          {50, 0x9003, 0x80},
          {50, 0, 50 + 256},
          {400, 0, due_now},
          {400, 0x9003, 0x80},
          {400, 0, due_never},
          {500, 0x9004, 0},
          {500, 0, 500 + 256}}},
        {"H3001: stopped, the count holds",
         65,
         {{0, 0x9006, 100},
          {0, 0x9004, 0},
          {0, 0x9003, 0x80},
          {40, 0x9003, 0x00},
          {1000, 0, due_never},
          {1000, 0x9003, 0x80},
          {1000, 0, 1060}}},
        {"Sunsoft-3: count + 1 clocks, high byte first, then it stops",
         67,
         {{0, 0xC800, 0x01},
          {0, 0xC800, 0x00},
          {10, 0xD800, 0x10},
          {10, 0, 10 + 257},
          {300, 0, due_now},
          {300, 0x8000, 0},
          {300, 0, due_never}}},
        {"Sunsoft-3: $D800 resets the byte toggle",
         67,
         {{0, 0xC800, 0x02},
          {0, 0xD800, 0x00},
          {0, 0xC800, 0x00},
          {0, 0xC800, 0x10},
          {0, 0xD800, 0x10},
          {0, 0, 17}}},
        {"VRC3: 16-bit count to the overflow, then again from the latch",
         73,
         {{0, 0x8000, 0x0F},
          {0, 0x9000, 0x0F},
          {0, 0xA000, 0x0F},
          {0, 0xB000, 0x0F},
          {100, 0xC000, 0x03},
          {100, 0, 101},
          {101, 0, due_now},
          {101, 0xD000, 0},
          {101, 0, 102}}},
        {"VRC3: 8-bit mode counts only the low byte",
         73,
         {{0, 0x8000, 0x00},
          {0, 0x9000, 0x0F},
          {0, 0xA000, 0x00},
          {0, 0xB000, 0x00},
          {100, 0xC000, 0x06},
          {100, 0, 100 + 16},
          {116, 0, due_now},
          {116, 0xD000, 0},
          {116, 0, due_never}}},
        {"RAMBO-1 CPU mode: latch + 2 steps of 4 clocks after $C001",
         64,
         {{0, 0xC000, 10},
          {100, 0xC001, 1},
          {100, 0xE001, 0},
          {100, 0, 100 + 4 * 12 + 1},
          {113, 0, 149}, // three steps in: the count agrees with the prediction
          {149, 0, due_now},
          {149, 0xE000, 0},
          {149, 0, due_never}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(load(board, c.mapper), nullptr);
        run_counter_steps(board, c.steps);
    }
}

// The counters' record: a snapshot taken between frames continues the count.
TEST(CpuClockCounters, CountSurvivesTheFrameEndAndTheRecord) {
    struct Case {
        const char* name;
        int mapper;
        std::vector<bus_write_t> arm; // at time 29000
        cpu_time_t due;               // in the next frame, after its end at 29781
    } cases[] = {
        {"Bandai", 16, {{0x800B, 0xD0}, {0x800C, 0x07}, {0x800A, 1}}, 29000 + 2000 - 29781},
        {"H3001",
         65,
         {{0x9005, 0x07}, {0x9006, 0xD0}, {0x9004, 0}, {0x9003, 0x80}},
         29000 + 2000 - 29781},
        {"Sunsoft-3", 67, {{0xC800, 0x07}, {0xC800, 0xCF}, {0xD800, 0x10}}, 29000 + 2000 - 29781},
        {"VRC3",
         73,
         {{0x8000, 0x30}, {0x9000, 0x03}, {0xA000, 0x08}, {0xB000, 0x0F}, {0xC000, 0x02}},
         29000 + 2000 - 29781},
        {"VRC4",
         21,
         {{0xF000, 0x08}, {0xF002, 0x0F}, {0xF004, 0x02}},
         29000 + ((8 * 455) >> 2) + 1 - 29781},
        {"SS88006",
         18,
         {{0xE000, 0x0F}, {0xE001, 0x0C}, {0xE002, 0x03}, {0xF000, 0}, {0xF001, 0x01}},
         29000 + 0x3CF + 1 + 1 - 29781},
        {"J.Y. CPU clocks",
         90,
         {{0xC004, 0xCF}, {0xC005, 0x03}, {0xC003, 0}, {0xC001, 0x80}},
         29000 + 1 + 0xCF + 1 + 3 * 256 - 29781},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(load(board, c.mapper), nullptr);
        board.apply(c.arm, 29000);
        Nes_Mapper& m = *board.machine.mapper();
        m.finish_frame(29781);
        EXPECT_EQ(m.irq_due_time(0), c.due);
        Mapper_Board fresh;
        ASSERT_EQ(load(fresh, c.mapper), nullptr);
        fresh.load_regs(board.save_regs());
        EXPECT_EQ(fresh.machine.mapper()->irq_due_time(0), c.due);
    }
}

// Quirks

TEST(AsicBoards, BankingQuirks) {
    struct Case {
        const char* name;
        int mapper;
        int32_t prg_kb;
        std::vector<bus_write_t> writes;
        std::array<int, 4> prg;
    } cases[] = {
        {"153: the CHR registers' bit 0 picks the 256 KB half",
         153,
         512,
         {{0x8008, 3}, {0x8005, 1}},
         {32 + 6, 32 + 7, 32 + 30, 32 + 31}},
        {"206: the MMC3 PRG mode bit does nothing",
         206,
         128,
         {{0x8000, 0x46}, {0x8001, 3}},
         {3, 1, 14, 15}},
        {"VRC4: $9002 bit 1 swaps $8000 and $C000",
         21,
         256,
         {{0x8000, 3}, {0x9004, 2}},
         {30, 1, 3, 31}},
        {"VRC2: no PRG swap", 22, 256, {{0x8000, 3}, {0x9002, 2}}, {3, 1, 30, 31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(load(board, c.mapper, c.prg_kb, c.mapper == 153 ? 0 : 128), nullptr);
        board.apply(c.writes);
        EXPECT_EQ(board.prg_banks_8k(), c.prg);
    }
}

// 1 MB of PRG: more 2 KB pages than the board fixture's bytes can number, so
// every byte holds its 8 KB bank's number instead.
TEST(AsicBoards, Mapper245PicksThePrgHalfWithR0Bit1) {
    Mapper_Board board;
    ASSERT_EQ(board.prepare(245, 1024 * 1024, 0), nullptr);
    for (int32_t i = 0; i < 1024 * 1024; i++) board.cart.prg()[i] = uint8_t(i >> 13);
    ASSERT_EQ(board.insert(), nullptr);
    auto banks = [&] {
        return std::array<int, 4>{board.machine.peek(0x8000), board.machine.peek(0xA000),
                                  board.machine.peek(0xC000), board.machine.peek(0xE000)};
    };
    board.apply({{0x8000, 6}, {0x8001, 5}, {0x8000, 7}, {0x8001, 9}});
    EXPECT_EQ(banks(), (std::array<int, 4>{5, 9, 62, 63}));
    board.apply({{0x8000, 0}, {0x8001, 2}});
    EXPECT_EQ(banks(), (std::array<int, 4>{64 + 5, 64 + 9, 64 + 62, 64 + 63}));
    Mapper_Board fresh;
    ASSERT_EQ(fresh.prepare(245, 1024 * 1024, 0), nullptr);
    std::memcpy(fresh.cart.prg(), board.cart.prg(), 1024 * 1024);
    ASSERT_EQ(fresh.insert(), nullptr);
    fresh.load_regs(board.save_regs());
    EXPECT_EQ(fresh.machine.peek(0xE000), 64 + 63);
}

TEST(AsicBoards, NamcoMirroringFollowsTheHeaderUntilThe340BitsAreSet) {
    Mapper_Board board;
    ASSERT_EQ(load(board, 210, 128, 128, Mapper_Board::vertical), nullptr);
    board.write(0xE000, 0x05);
    EXPECT_EQ(board.nametable_pages(), nt_vertical) << "a 175 game's PRG write";
    board.write(0xE000, 0xC5);
    EXPECT_EQ(board.nametable_pages(), nt_horizontal);
    board.write(0xE000, 0x05);
    EXPECT_EQ(board.nametable_pages(), nt_single_0) << "once seen, every write sets it";
    Mapper_Board fresh;
    ASSERT_EQ(load(fresh, 210, 128, 128, Mapper_Board::vertical), nullptr);
    fresh.load_regs(board.save_regs());
    EXPECT_EQ(fresh.nametable_pages(), nt_single_0);
}

TEST(AsicBoards, X1005RamAnswersOnlyWhenUnlockedAndLivesInTheSaveRam) {
    Mapper_Board board;
    ASSERT_EQ(load(board, 80, 128, 128, Mapper_Board::battery), nullptr);
    board.write(0x7F10, 0x42);
    EXPECT_EQ(board.read(0x7F10), 0x7F) << "locked: open bus";
    board.write(0x7EF8, 0xA3);
    board.write(0x7F10, 0x42);
    EXPECT_EQ(board.read(0x7F90), 0x42) << "mirrored every 128 bytes";
    EXPECT_EQ(board.read(0x6000), 0x60) << "nothing else at $6000-$7EFF";
    EXPECT_TRUE(board.machine.save_ram_used);
    EXPECT_EQ(board.machine.save_ram[0x1F10], 0x42);
    board.write(0x7EF9, 0x00);
    EXPECT_EQ(board.read(0x7F10), 0x7F);
}

// Sunsoft-4 nametables from CHR ROM point into the cartridge: they are read
// only, and a cartridge that goes away takes them with it.
TEST(AsicBoards, Sunsoft4RomNametablesAreReadOnlyAndDropped) {
    auto board = std::make_unique<Mapper_Board>();
    ASSERT_EQ(load(*board, 68, 128, 256), nullptr);
    board->apply({{0xC000, 5}, {0xD000, 9}, {0xE000, 0x11}}); // horizontal, from ROM
    const Nes_Picture_Unit& ppu = board->machine.ppu();
    EXPECT_EQ(ppu.nt_pages[0][0], 0x85) << "bank 5 + 128";
    EXPECT_EQ(ppu.nt_pages[3][0], 0x89);
    board->write(0x2006, 0x20);
    board->write(0x2006, 0x00);
    board->write(0x2007, 0x42);
    EXPECT_EQ(board->cart.chr()[0x85 * 1024], 0x85) << "the ROM is not written";

    Mapper_Board records;
    ASSERT_EQ(load(records, 68, 128, 256), nullptr);
    records.load_regs(board->save_regs());
    EXPECT_EQ(records.machine.ppu().nt_pages[1][0], 0x85);

    // Another cartridge in the same machine: no slot may point into the old
    // one's CHR.
    Nes_Cartridge other;
    ASSERT_EQ(other.grow_prg(32 * 1024), nullptr);
    other.set_flags(0);
    ASSERT_EQ(board->machine.load_cartridge(&other), nullptr);
    board->cart.clear();
    board->write(0x2006, 0x2C);
    board->write(0x2006, 0x00);
    board->write(0x2007, 0x42);
    for (int i = 0; i < 4; i++) EXPECT_EQ(ppu.nt_rom_slots & (1 << i), 0) << i;
}

TEST(AsicBoards, Mmc1aSaveRamIsNeverDisabled) {
    Mapper_Board board;
    ASSERT_EQ(load(board, 155, 256, 128), nullptr);
    board.write(0x6000, 0x5A);
    // PRG register = 0x10: the bit that disables the RAM on later MMC1s.
    for (int bit : {0, 0, 0, 0, 1}) board.write(0xE000, bit);
    EXPECT_EQ(board.read(0x6000), 0x5A);
}

TEST(AsicBoards, TxsromIgnoresA000AndFourScreenHeadersAreKept) {
    Mapper_Board board;
    ASSERT_EQ(load(board, 118, 128, 128), nullptr);
    board.apply({{0x8000, 0}, {0x8001, 0x80}, {0x8000, 1}, {0x8001, 0x00}});
    EXPECT_EQ(board.nametable_pages(), (nt_layout_t{1, 1, 0, 0}));
    board.write(0xA000, 0);
    EXPECT_EQ(board.nametable_pages(), (nt_layout_t{1, 1, 0, 0}));
    // With the CHR halves swapped the 1 KB banks R2-R5 serve $0000-$0FFF.
    board.apply({{0x8000, 0x82}, {0x8001, 0x80}});
    EXPECT_EQ(board.nametable_pages(), (nt_layout_t{1, 0, 0, 0}));

    Mapper_Board dxrom;
    ASSERT_EQ(load(dxrom, 206, 128, 128, Mapper_Board::four_screen), nullptr);
    dxrom.write(0xA000, 1);
    EXPECT_EQ(dxrom.nametable_pages(), nt_four);
}

// CHR latches

namespace {

class Cart_Emu {
public:
    explicit Cart_Emu(bool picture) {
        EXPECT_EQ(emu.set_output_rate(44100, &sound), nullptr);
        if (picture) {
            pixels.assign(size_t(emu.picture_rows() + 1) * Nes_Emu::picture_row_bytes, 0);
            emu.attach_picture_buffer(pixels.data() + Nes_Emu::picture_row_bytes,
                                      Nes_Emu::picture_row_bytes);
        }
    }
    emu_error_t load(const std::string& path) {
        if (emu_error_t err = load_cartridge_file(path.c_str(), &cart)) return err;
        return emu.load_cartridge(&cart);
    }
    void frames(int n) {
        for (int i = 0; i < n; i++) {
            EXPECT_EQ(emu.advance_frame({}), nullptr);
            emu.fetch_samples(samples.data(), long(samples.size()));
        }
    }

    Nes_Cartridge cart;
    Nes_Emu emu;
    Nes_Buffer sound;
    std::vector<uint8_t> pixels;
    std::vector<int16_t> samples = std::vector<int16_t>(4096);
};

} // namespace

// The latches move with the tiles the picture unit fetches, which it does
// whether or not a picture is wanted: a run without one (as while rewinding)
// must end in the same state.
TEST(ChrLatches, MoveTheSameWithoutAPicture) {
    for (const char* name : {"mmc2_board.nes", "mmc4_board.nes"}) {
        SCOPED_TRACE(name);
        auto with = std::make_unique<Cart_Emu>(true);
        auto without = std::make_unique<Cart_Emu>(false);
        ASSERT_EQ(with->load(cart_path(name)), nullptr);
        ASSERT_EQ(without->load(cart_path(name)), nullptr);
        with->frames(150);
        without->frames(150);
        auto a = std::make_unique<Nes_Free_Snapshot>();
        auto b = std::make_unique<Nes_Free_Snapshot>();
        with->emu.save_state(a.get());
        without->emu.save_state(b.get());
        ASSERT_EQ(a->mapper->count, b->mapper->count);
        EXPECT_EQ(std::memcmp(a->mapper->data, b->mapper->data, a->mapper->count), 0);
        EXPECT_EQ(std::memcmp(a->ram, b->ram, Nes_Machine::work_ram_size), 0);
    }
}

// The public VRC2a cartridge shows one 1 KB CHR bank at a time, through
// tiles 64-127 (CHR slot 1), stepping its register through 0-255 every 8
// frames; the board drops the register's bit 0, so each bank shows for two
// steps and the last one comes after about 2050 frames. Each frame's picture
// is matched against the 128 banks' patterns, and the banks shown must run
// 0 ... 127 in order, none skipped.
TEST(ChrBanking, Vrc2aShowsEveryBankInOrder) {
    std::string path = testrom_path("m22chrbankingtest/0-127.nes");
    if (path.empty()) GTEST_SKIP() << "the public test cartridges are not present";
    auto run = std::make_unique<Cart_Emu>(true);
    ASSERT_EQ(run->load(path), nullptr);

    // Each bank's 64 tiles as 2-bit pixels, tile by tile, row by row.
    const Nes_Cartridge& cart = run->cart;
    ASSERT_GE(cart.chr_size(), 128 * 1024);
    std::map<std::vector<uint8_t>, int> bank_of;
    for (int b = 0; b < 128; b++) {
        std::vector<uint8_t> image(64 * 64);
        for (int t = 0; t < 64; t++)
            for (int y = 0; y < 8; y++) {
                const uint8_t* row = cart.chr() + b * 1024 + t * 16 + y;
                for (int x = 0; x < 8; x++)
                    image[size_t(t * 64 + y * 8 + x)] =
                        uint8_t(((row[0] >> (7 - x)) & 1) | (((row[8] >> (7 - x)) & 1) << 1));
            }
        bank_of.emplace(image, b);
    }
    ASSERT_EQ(bank_of.size(), 128u) << "every bank's picture is its own";

    std::vector<int> shown;
    for (int f = 0; f < 2050; f++) {
        run->frames(1);
        const Nes_Picture_Unit& ppu = run->emu.machine().ppu();
        const frame_report_t& frame = *run->emu.frame();
        if (!frame.picture_start || !(ppu.r.mask & 0x08)) continue;
        // The screen's cells that show tiles 64-127, in tile order.
        std::vector<uint8_t> image(64 * 64, 0);
        int cells = 0;
        const uint8_t* names = ppu.nt_pages[0];
        for (int cy = 0; cy < 30; cy++)
            for (int cx = 0; cx < 32; cx++) {
                int name = names[cy * 32 + cx];
                if (name < 64 || name >= 128) continue;
                cells++;
                for (int y = 0; y < 8; y++)
                    for (int x = 0; x < 8; x++)
                        image[size_t((name - 64) * 64 + y * 8 + x)] =
                            uint8_t(frame.picture_start[(cy * 8 + y) * Nes_Emu::picture_row_bytes +
                                                        cx * 8 + x] &
                                    3);
            }
        if (cells != 64) continue;
        auto found = bank_of.find(image);
        ASSERT_NE(found, bank_of.end()) << "frame " << f << " shows no bank's picture";
        if (shown.empty() || shown.back() != found->second) shown.push_back(found->second);
    }
    std::vector<int> all(128);
    for (int b = 0; b < 128; b++) all[size_t(b)] = b;
    EXPECT_EQ(shown, all)
        << shown.size() << " banks, the last "
        << ::testing::PrintToString(std::vector<int>(
               shown.begin() + std::max<ptrdiff_t>(0, ptrdiff_t(shown.size()) - 8), shown.end()));
}
