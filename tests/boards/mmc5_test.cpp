// MMC5 (reduced): banking through $5100-$512F, free nametable assignment
// (kept by snapshots also when pages 2-3 are no longer shown), and the
// scanline-compare IRQ (kept by snapshots too).

#include <array>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "io/snapshot.h"
#include "tests/support/mapper_board.h"

namespace {

constexpr int mmc5 = 5;
constexpr int32_t prg_size = 256 * 1024; // 16 banks of 16 KB, 32 of 8 KB
constexpr int32_t chr_size = 256 * 1024; // 256 banks of 1 KB

struct layout_t {
    int prg_8000; // 16 KB
    int prg_c000; // 8 KB
    int prg_e000; // 8 KB
    std::array<int, 8> chr;
    nt_layout_t nt;
    bool operator==(const layout_t&) const = default;
};

layout_t layout(const Mapper_Board& board) {
    layout_t l;
    l.prg_8000 = board.prg_bank(0x8000, 14);
    l.prg_c000 = board.prg_bank(0xC000, 13);
    l.prg_e000 = board.prg_bank(0xE000, 13);
    l.chr = board.chr_banks_1k();
    l.nt = board.nametable_pages();
    return l;
}

void PrintTo(const layout_t& l, std::ostream* os) {
    *os << "prg " << l.prg_8000 << "/" << l.prg_c000 << "/" << l.prg_e000 << " chr";
    for (int b : l.chr) *os << " " << b;
    *os << " nt";
    for (int p : l.nt) *os << " " << p;
}

class Mmc5 : public ::testing::Test {
protected:
    void SetUp() override {
        Nes_Mapper::add_extra_mapper_types();
        ASSERT_EQ(board.load(mmc5, prg_size, chr_size, Mapper_Board::vertical), nullptr);
    }
    cpu_time_t irq_due(cpu_time_t t = 0) { return board.machine.mapper()->irq_due_time(t); }

    Mapper_Board board;
};

} // namespace

TEST_F(Mmc5, Banking) {
    const std::array<int, 8> chr_zero = {0, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char* name;
        std::vector<bus_write_t> writes;
        layout_t expected;
    } cases[] = {
        {"power-on: last PRG banks, page 0 everywhere", {}, {15, 31, 31, chr_zero, nt_single_0}},
        {"PRG registers",
         {{0x5115, 0x0A}, {0x5116, 0x83}, {0x5117, 0x05}},
         {5, 3, 5, chr_zero, nt_single_0}},
        {"CHR registers",
         {{0x5120, 1},
          {0x5121, 2},
          {0x5122, 3},
          {0x5123, 4},
          {0x5128, 5},
          {0x5129, 6},
          {0x512A, 7},
          {0x512B, 0xFF}},
         {15, 31, 31, {1, 2, 3, 4, 5, 6, 7, 255}, nt_single_0}},
        {"$5105 = 0xE4: four screens", {{0x5105, 0xE4}}, {15, 31, 31, chr_zero, nt_four}},
        {"$5105 = 0x0A", {{0x5105, 0x0A}}, {15, 31, 31, chr_zero, {2, 2, 0, 0}}},
        {"$5105 = 0x5A", {{0x5105, 0x5A}}, {15, 31, 31, chr_zero, {2, 2, 1, 1}}},
        {"$5105 = 0xAA", {{0x5105, 0xAA}}, {15, 31, 31, chr_zero, {2, 2, 2, 2}}},
        {"modes and other registers change nothing",
         {{0x5100, 0},
          {0x5101, 0},
          {0x5113, 5},
          {0x5114, 3},
          {0x5124, 9},
          {0x512F, 9},
          {0x5130, 9},
          {0x5000, 9},
          {0x8000, 9}},
         {15, 31, 31, chr_zero, nt_single_0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board fresh;
        ASSERT_EQ(fresh.load(mmc5, prg_size, chr_size, Mapper_Board::vertical), nullptr);
        fresh.apply(c.writes);
        EXPECT_EQ(layout(fresh), c.expected);

        mapper_regs_t saved = fresh.save_regs();
        ASSERT_EQ(saved.count, 50u);
        Mapper_Board other;
        ASSERT_EQ(other.load(mmc5, prg_size, chr_size, Mapper_Board::vertical), nullptr);
        other.load_regs(saved);
        EXPECT_EQ(layout(other), c.expected);
    }
}

TEST_F(Mmc5, ModeRegistersAreSaved) {
    mapper_regs_t saved = board.save_regs();
    EXPECT_EQ(saved.data[0x00], 2);
    EXPECT_EQ(saved.data[0x01], 3);
    board.apply({{0x5100, 1}, {0x5101, 0}, {0x512F, 0x44}});
    saved = board.save_regs();
    EXPECT_EQ(saved.data[0x00], 1);
    EXPECT_EQ(saved.data[0x01], 0);
    EXPECT_EQ(saved.data[0x2F], 0x44);
}

TEST_F(Mmc5, LineIrq) {
    struct Case {
        const char* name;
        int line;
        int enable;
        cpu_time_t written_at;
        cpu_time_t due;
    } cases[] = {
        {"line 1", 1, 0x80, 0, (341 + 7289) / 3},
        {"line 100", 100, 0x80, 0, (100 * 341 + 7289) / 3},
        {"line 239", 239, 0xFF, 0, (239 * 341 + 7289) / 3},
        {"line 0 disables", 0, 0x80, 0, no_irq},
        {"line 240 disables", 240, 0x80, 0, no_irq},
        {"line 255 disables", 255, 0x80, 0, no_irq},
        {"enable bit clear", 100, 0x7F, 0, no_irq},
        {"line already passed: not raised late", 10, 0x80, 5000, no_irq},
        {"line still ahead", 10, 0x80, 3000, (10 * 341 + 7289) / 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board fresh;
        ASSERT_EQ(fresh.load(mmc5, prg_size, chr_size), nullptr);
        fresh.write(0x5204, uint8_t(c.enable), c.written_at);
        fresh.write(0x5203, uint8_t(c.line), c.written_at);
        EXPECT_EQ(fresh.machine.mapper()->irq_due_time(c.written_at), c.due);
    }
}

TEST_F(Mmc5, IrqStaysOnItsLineAcrossFrames) {
    board.apply({{0x5203, 50}, {0x5204, 0x80}});
    cpu_time_t due = (50 * 341 + 7289) / 3;
    EXPECT_EQ(irq_due(), due);
    board.machine.mapper()->finish_frame(29781);
    EXPECT_EQ(irq_due(), due);
    EXPECT_EQ(irq_due(20000), due); // passed: still asserted
    board.write(0x5204, 0x00, 20000);
    EXPECT_EQ(irq_due(20000), no_irq);
}

// The line IRQ's time stays from frame to frame, so a game may set the line
// once; a restored snapshot must raise it on the same line.
TEST_F(Mmc5, RestoreKeepsLineIrq) {
    struct Case {
        const char* name;
        std::vector<bus_write_t> writes;
        cpu_time_t written_at;
        int record_size;      // bytes of the record loaded back; 49 = older snapshots
        int damaged_line;     // -1, or the line byte the record carries instead
        cpu_time_t scheduled; // the IRQ time once $5204 enables it
    } cases[] = {
        {"line 50", {{0x5203, 50}, {0x5204, 0x80}}, 0, 50, -1, (50 * 341 + 7289) / 3},
        {"line 239", {{0x5204, 0x80}, {0x5203, 239}}, 0, 50, -1, (239 * 341 + 7289) / 3},
        {"enable bit clear", {{0x5203, 50}, {0x5204, 0x00}}, 0, 50, -1, (50 * 341 + 7289) / 3},
        {"line written after it passed", {{0x5204, 0x80}, {0x5203, 10}}, 5000, 50, -1, no_irq},
        {"line 0", {{0x5204, 0x80}, {0x5203, 0}}, 0, 50, -1, no_irq},
        {"record without the line", {{0x5203, 50}, {0x5204, 0x80}}, 0, 49, -1, no_irq},
        {"damaged line byte", {{0x5203, 50}, {0x5204, 0x80}}, 0, 50, 240, no_irq},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board fresh;
        ASSERT_EQ(fresh.load(mmc5, prg_size, chr_size), nullptr);
        fresh.apply(c.writes, c.written_at);
        cpu_time_t before = fresh.machine.mapper()->irq_due_time(0);
        mapper_regs_t saved = fresh.save_regs();
        ASSERT_EQ(saved.count, 50u);
        saved.count = uint32_t(c.record_size);
        if (c.damaged_line >= 0) saved.data[49] = uint8_t(c.damaged_line);

        Mapper_Board other;
        ASSERT_EQ(other.load(mmc5, prg_size, chr_size), nullptr);
        other.load_regs(saved);
        if (c.record_size == 50 && c.damaged_line < 0) {
            EXPECT_EQ(other.machine.mapper()->irq_due_time(0), before);
            EXPECT_EQ(other.save_regs().data[49], saved.data[49]);
        }
        if (c.damaged_line >= 0) {
            EXPECT_EQ(other.save_regs().data[49], 0);
        }
        other.write(0x5204, 0x80);
        EXPECT_EQ(other.machine.mapper()->irq_due_time(0), c.scheduled);
    }
}

TEST_F(Mmc5, SnapshotKeepsNametablePagesNoLongerShown) {
    // Fill pages 2 and 3 through the slots, then show only pages 0-2.
    auto fill = [&](uint8_t page2, uint8_t page3) {
        board.apply({{0x5105, 0xE4}});
        board.apply({{0x2006, 0x28}, {0x2006, 0x10}, {0x2007, page2}});
        board.apply({{0x2006, 0x2C}, {0x2006, 0x20}, {0x2007, page3}});
        board.apply({{0x5105, 0x0A}});
    };
    fill(0x11, 0x33);
    const uint8_t* nt = board.machine.ppu().nametable_ram();
    ASSERT_EQ(nt[0x800 + 0x10], 0x11);
    ASSERT_EQ(nt[0xC00 + 0x20], 0x33);

    Nes_Free_Snapshot snapshot;
    board.machine.save_state(&snapshot);
    fill(0x55, 0x77);
    board.machine.load_state(snapshot);
    EXPECT_EQ(nt[0x800 + 0x10], 0x11);
    EXPECT_EQ(nt[0xC00 + 0x20], 0x33);
    EXPECT_EQ(board.nametable_pages(), (nt_layout_t{2, 2, 0, 0}));
}
