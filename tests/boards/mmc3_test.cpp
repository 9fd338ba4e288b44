// MMC3: bank modes, mirroring, save-RAM control, and the scanline counter
// predicted from the frame timeline, alone and with a program taking its IRQs.

#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/mapper_board.h"

namespace {

constexpr int mmc3 = 4;
constexpr int32_t prg_size = 256 * 1024; // 32 banks of 8 KB
constexpr int32_t chr_size = 256 * 1024; // 256 banks of 1 KB

// CPU time of the IRQ for a latch of n reloaded before the frame's first
// counter clock, with background display on.
cpu_time_t irq_time_for_latch(int n) {
    return (n * 341 + 7088) / 3 + 1;
}

const std::vector<bus_write_t> chr_writes = {
    {0x8000, 0}, {0x8001, 0x0B}, {0x8000, 1}, {0x8001, 0x20},
    {0x8000, 2}, {0x8001, 0x40}, {0x8000, 5}, {0x8001, 0xFF},
};

} // namespace

TEST(Mmc3, Banking) {
    struct Case {
        const char* name;
        std::vector<bus_write_t> writes;
        std::array<int, 4> prg; // 8 KB banks at $8000, $A000, $C000, $E000
        std::array<int, 8> chr; // 1 KB banks
    } cases[] = {
        {"power-on", {}, {0, 1, 30, 31}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"R6 and R7",
         {{0x8000, 6}, {0x8001, 5}, {0x8000, 7}, {0x8001, 9}},
         {5, 9, 30, 31},
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"PRG mode 1 swaps $8000 and $C000",
         {{0x8000, 0x46}, {0x8001, 5}},
         {30, 1, 5, 31},
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"mode change alone re-applies PRG",
         {{0x8000, 6}, {0x8001, 5}, {0x8000, 0x40}},
         {30, 1, 5, 31},
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"PRG bank wraps", {{0x8000, 6}, {0x8001, 0x45}}, {5, 1, 30, 31}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"CHR registers", chr_writes, {0, 1, 30, 31}, {10, 11, 32, 33, 64, 5, 6, 255}},
        {"CHR mode 1 swaps the halves",
         [] {
             std::vector<bus_write_t> w = chr_writes;
             w.push_back({0x8000, 0x80});
             return w;
         }(),
         {0, 1, 30, 31},
         {64, 5, 6, 255, 10, 11, 32, 33}},
        {"mirrored register addresses",
         {{0x9FFE, 6}, {0x9FFF, 3}, {0x8002, 7}, {0x8003, 4}},
         {3, 4, 30, 31},
         {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(board.load(mmc3, prg_size, chr_size), nullptr);
        board.apply(c.writes);
        EXPECT_EQ(board.prg_banks_8k(), c.prg);
        EXPECT_EQ(board.chr_banks_1k(), c.chr);

        mapper_regs_t saved = board.save_regs();
        ASSERT_EQ(saved.count, 15u);
        Mapper_Board other;
        ASSERT_EQ(other.load(mmc3, prg_size, chr_size), nullptr);
        other.load_regs(saved);
        EXPECT_EQ(other.prg_banks_8k(), c.prg);
        EXPECT_EQ(other.chr_banks_1k(), c.chr);
    }
}

TEST(Mmc3, Mirroring) {
    struct Case {
        const char* name;
        uint32_t flags;
        std::vector<bus_write_t> writes;
        nt_layout_t nt;
    } cases[] = {
        {"power-on from a vertical header", Mapper_Board::vertical, {}, nt_vertical},
        {"power-on from a horizontal header", 0, {}, nt_horizontal},
        {"$A000 = 1", Mapper_Board::vertical, {{0xA000, 1}}, nt_horizontal},
        {"$A000 = 0", 0, {{0xA000, 0}}, nt_vertical},
        {"four-screen ignores $A000", Mapper_Board::four_screen, {{0xA000, 1}}, nt_four},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(board.load(mmc3, prg_size, chr_size, c.flags), nullptr);
        board.apply(c.writes);
        EXPECT_EQ(board.nametable_pages(), c.nt);
        Mapper_Board other;
        ASSERT_EQ(other.load(mmc3, prg_size, chr_size, c.flags), nullptr);
        other.load_regs(board.save_regs());
        EXPECT_EQ(other.nametable_pages(), c.nt);
    }
}

TEST(Mmc3, SaveRamControl) {
    enum access_t { off, read_only, read_write };
    struct Case {
        const char* name;
        std::vector<bus_write_t> writes;
        access_t access;
    } cases[] = {
        {"disabled at power-on", {}, off},
        {"0x80 read-write", {{0xA001, 0x80}}, read_write},
        {"0xC0 read-only", {{0xA001, 0xC0}}, read_only},
        {"0x00 disabled", {{0xA001, 0x80}, {0xA001, 0x00}}, off},
        {"0x40 disabled", {{0xA001, 0x40}}, off},
        {"0x30 read-write although bit 7 is clear", {{0xA001, 0x30}}, read_write},
        {"0xF0 read-write although bit 6 is set", {{0xA001, 0xF0}}, read_write},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(board.load(mmc3, prg_size, chr_size), nullptr);
        board.apply(c.writes);
        board.write(0x6123, 0x5A);
        int expected = c.access == off ? 0x61 : c.access == read_only ? 0xFF : 0x5A;
        EXPECT_EQ(board.read(0x6123), expected);
    }
}

TEST(Mmc3, IrqTimeFollowsLatch) {
    struct Case {
        int latch;
        cpu_time_t due;
    } cases[] = {
        {0, irq_time_for_latch(0)},
        {1, irq_time_for_latch(1)},
        {20, irq_time_for_latch(20)},
        {239, irq_time_for_latch(239)},
        {240, irq_time_for_latch(240)},
        {241, no_irq},
        {255, no_irq},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latch);
        Mapper_Board board;
        ASSERT_EQ(board.load(mmc3, prg_size, chr_size), nullptr);
        board.write(0x2001, 0x08);
        board.apply({{0xC000, uint8_t(c.latch)}, {0xC001, 0}, {0xE001, 0}});
        EXPECT_EQ(board.machine.mapper()->irq_due_time(0), c.due);
    }
    EXPECT_EQ(irq_time_for_latch(0), 2363);
}

TEST(Mmc3, NoIrqUntilEnabled) {
    Mapper_Board board;
    ASSERT_EQ(board.load(mmc3, prg_size, chr_size), nullptr);
    Nes_Mapper& mapper = *board.machine.mapper();
    board.write(0x2001, 0x08);
    board.apply({{0xC000, 3}, {0xC001, 0}});
    EXPECT_EQ(mapper.irq_due_time(0), no_irq);
    EXPECT_EQ(mapper.irq_due_time(20000), no_irq); // the counter ran, but nothing is asserted
    board.write(0xE001, 0, 20000);
    EXPECT_GT(mapper.irq_due_time(20000), 20000);
}

TEST(Mmc3, ZeroLatchKeepsIrqAssertedUntilAcknowledged) {
    Mapper_Board board;
    ASSERT_EQ(board.load(mmc3, prg_size, chr_size), nullptr);
    Nes_Mapper& mapper = *board.machine.mapper();
    board.write(0x2001, 0x08);
    board.apply({{0xC000, 0}, {0xC001, 0}, {0xE001, 0}});
    EXPECT_EQ(mapper.irq_due_time(0), 2363);
    EXPECT_EQ(mapper.irq_due_time(2400), 0);
    EXPECT_EQ(mapper.irq_due_time(5000), 0);
    board.write(0xE000, 0, 5000);
    EXPECT_EQ(mapper.irq_due_time(5000), no_irq);
    // Enabled again: the very next line asserts it, since the latch is 0.
    board.write(0xE001, 0, 5000);
    EXPECT_EQ(mapper.irq_due_time(5000), (7088 + 24 * 341) / 3 + 1);
}

TEST(Mmc3, BackgroundOffCountsOnlyA12RisesFromTheCpu) {
    Mapper_Board board;
    ASSERT_EQ(board.load(mmc3, prg_size, chr_size), nullptr);
    Nes_Mapper& mapper = *board.machine.mapper();
    board.apply({{0xC000, 2}, {0xC001, 0}, {0xE001, 0}});
    EXPECT_EQ(mapper.irq_due_time(0), no_irq);
    EXPECT_EQ(mapper.irq_due_time(29000), no_irq); // a whole frame of lines with display off

    auto a12_rise = [&] {
        board.write(0x2006, 0x00, 29000);
        board.write(0x2006, 0x00, 29000);
        board.write(0x2006, 0x10, 29000);
        board.write(0x2006, 0x00, 29000);
    };
    a12_rise(); // reloads 2
    a12_rise(); // 1
    EXPECT_EQ(mapper.irq_due_time(29000), no_irq);
    a12_rise(); // 0: asserted
    EXPECT_EQ(mapper.irq_due_time(29000), 0);
}

TEST(Mmc3, FrameEndRestartsLineClock) {
    Mapper_Board board;
    ASSERT_EQ(board.load(mmc3, prg_size, chr_size), nullptr);
    Nes_Mapper& mapper = *board.machine.mapper();
    board.write(0x2001, 0x08);
    board.apply({{0xC000, 200}, {0xC001, 0}, {0xE001, 0}});
    mapper.finish_frame(29781);
    // 241 clocks: reload to 200, 200 down to 0 (asserted), reload, 39 more.
    EXPECT_EQ(mapper.irq_due_time(0), 0);
    board.apply({{0xE000, 0}, {0xE001, 0}});
    EXPECT_EQ(mapper.irq_due_time(0), (160 * 341 + 7088) / 3 + 1);
}

TEST(Mmc3, SnapshotKeepsCounterState) {
    Mapper_Board board;
    ASSERT_EQ(board.load(mmc3, prg_size, chr_size), nullptr);
    board.write(0x2001, 0x08);
    board.apply({{0xC000, 200}, {0xC001, 0}, {0xE001, 0}});
    board.machine.mapper()->finish_frame(29781);
    mapper_regs_t saved = board.save_regs();
    EXPECT_EQ(saved.data[11], 161); // irq_counter
    EXPECT_EQ(saved.data[12], 200); // irq_latch
    EXPECT_EQ(saved.data[13], 1);   // irq_enabled
    EXPECT_EQ(saved.data[14], 1);   // irq_pending

    Mapper_Board other;
    ASSERT_EQ(other.load(mmc3, prg_size, chr_size), nullptr);
    other.write(0x2001, 0x08);
    other.load_regs(saved);
    EXPECT_EQ(other.machine.mapper()->irq_due_time(0), 0);
    other.apply({{0xE000, 0}, {0xE001, 0}});
    EXPECT_EQ(other.machine.mapper()->irq_due_time(0), (160 * 341 + 7088) / 3 + 1);
}

namespace {

// A program in the fixed last bank that sets the display mask, arms the
// counter with a latch and counts its IRQs in $10, acknowledging and
// re-arming each one.
void put_irq_counter_program(Mapper_Board& board, uint8_t latch, uint8_t mask) {
    // clang-format off
    board.put_last_bank(0xE000, {
        0x78,             // SEI
        0xA9, 0x40,       // LDA #$40
        0x8D, 0x17, 0x40, // STA $4017: no frame-counter IRQ
        0xA9, mask,       // LDA #mask
        0x8D, 0x01, 0x20, // STA $2001
        0xA9, 0x00,       // LDA #0
        0x85, 0x10,       // STA $10
        0x8D, 0x00, 0xE0, // STA $E000
        0xA9, latch,      // LDA #latch
        0x8D, 0x00, 0xC0, // STA $C000
        0x8D, 0x01, 0xC0, // STA $C001
        0x8D, 0x01, 0xE0, // STA $E001: nothing after it tells the machine
        0x58,             // CLI
        0x4C, 0x1E, 0xE0, // $E01E: JMP $E01E
        0xE6, 0x10,       // $E021: INC $10
        0x8D, 0x00, 0xE0, // STA $E000
        0x8D, 0x01, 0xE0, // STA $E001
        0x40,             // RTI
        0x40,             // $E02A: RTI (NMI)
    });
    // clang-format on
    board.put_last_bank(0xFFFA, {0x2A, 0xE0, 0x00, 0xE0, 0x21, 0xE0});
}

} // namespace

TEST(Mmc3, ProgramTakesScanlineIrqs) {
    struct Case {
        const char* name;
        uint8_t latch;
        uint8_t mask;
        int after_one_frame, after_two_frames;
    } cases[] = {
        // IRQs at counter clocks 20, 41, ... 230; then 10, 31, ... 220 in the next frame.
        {"latch 20", 20, 0x08, 11, 22},
        {"latch 239: one per frame", 239, 0x08, 1, 2},
        {"background off: none", 20, 0x00, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(board.prepare(mmc3, prg_size, chr_size), nullptr);
        put_irq_counter_program(board, c.latch, c.mask);
        ASSERT_EQ(board.insert(), nullptr);
        board.machine.advance_frame();
        EXPECT_EQ(board.machine.peek(0x10), c.after_one_frame);
        board.machine.advance_frame();
        EXPECT_EQ(board.machine.peek(0x10), c.after_two_frames);
    }
}
