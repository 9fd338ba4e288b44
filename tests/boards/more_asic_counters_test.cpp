// The counters of the J.Y. ASIC and the Jaleco SS88006 as tables of writes
// and due times: the widths and directions, the acknowledges, the XOR
// register, and the J.Y. counter's PPU sources predicted from the frame
// timeline.

#include <gtest/gtest.h>

#include "core/mappers/nes_mapper.h"
#include "tests/support/counter_steps.h"
#include "tests/support/mapper_board.h"

namespace {

struct Counter_Case {
    const char* name;
    int mapper;
    uint8_t ppu_control, ppu_mask; // the picture unit's $2000 and $2001
    std::vector<counter_step_t> steps;
};

void run_counter_case(const Counter_Case& c) {
    SCOPED_TRACE(c.name);
    Mapper_Board board;
    ASSERT_EQ(board.load(c.mapper, 512 * 1024, 256 * 1024), nullptr);
    board.machine.ppu().r.control = c.ppu_control;
    board.machine.ppu().r.mask = c.ppu_mask;
    run_counter_steps(board, c.steps);
}

// PPU clock of dot d of rendered line k (0 the pre-render line), as CPU time
// of an IRQ raised there.
constexpr int line_irq(int k, int d) {
    return (6820 + 341 * k + d) / 3 + 1;
}

} // namespace

// The machine asks for the due time one clock after every write that may
// change it, so a case's writes lie a few clocks apart, as a program's do.
TEST(MoreAsicCounters, DueTimesAcknowledgesAndWidths) {
    const Counter_Case cases[] = {
        {"SS88006: 16 bits, the IRQ on the wrap from 0",
         18,
         0,
         0,
         {{0, 0xE002, 1},
          {0, 0xF000, 0},
          {100, 0xF001, 0x01},
          {100, 0, 100 + 0x100 + 1},
          {357, 0, due_now},
          {400, 0xF001, 0x01}, // acknowledged, and counting on from $FFFF
          {400, 0, 400 + 0xFFFF - (400 - 357) + 1}}},
        {"SS88006: 12 bits",
         18,
         0,
         0,
         {{0, 0xE000, 4},
          {0, 0xE001, 3},
          {0, 0xE002, 2},
          {0, 0xE003, 1},
          {0, 0xF000, 0},
          {4, 0xF001, 0x03},
          {4, 0, 4 + 0x234 + 1}}},
        {"SS88006: 8 bits",
         18,
         0,
         0,
         {{0, 0xE000, 4},
          {0, 0xE001, 3},
          {0, 0xE002, 2},
          {0, 0xE003, 1},
          {0, 0xF000, 0},
          {4, 0xF001, 0x05},
          {4, 0, 4 + 0x34 + 1}}},
        {"SS88006: 4 bits, a reload, the upper bits stay",
         18,
         0,
         0,
         {{0, 0xE000, 4},
          {0, 0xE001, 3},
          {0, 0xE002, 2},
          {0, 0xE003, 1},
          {0, 0xF000, 0},
          {10, 0xF001, 0x09},
          {10, 0, 15},
          {15, 0, due_now},
          {20, 0xF000, 0}, // reloaded and acknowledged; it goes on counting
          {20, 0, 25},
          {30, 0xF001, 0x09},
          {30, 0, 30 + ((4 - 10) & 0xF) + 1},
          {30, 0xF001, 0x08},
          {30, 0, due_never}}},
        {"J.Y.: CPU clocks counting down, loaded through the XOR",
         90,
         0,
         0,
         {{0, 0xC006, 0xFF},
          {4, 0xC004, 0xEF},
          {8, 0xC005, 0xFD},
          {12, 0xC003, 0},
          {100, 0xC001, 0x80},
          {100, 0, 100 + 16 + 1 + 2 * 256},
          {629, 0, due_now},
          {700, 0xC002, 0},
          {700, 0, due_never},
          {704, 0xC000, 1},
          {704, 0, 705 + 180 + 255 * 256}}},
        {"J.Y.: counting up with the three-bit prescaler",
         90,
         0,
         0,
         {{0, 0xC004, 0xFD},
          {4, 0xC005, 0xFE},
          {8, 0xC000, 1},
          {12, 0xC001, 0x44},
          {12, 0, 12 + 3 + 8},
          {18, 0, 12 + 3 + 8},
          {23, 0, due_now},
          {30, 0xC000, 0},
          {30, 0, due_never}}},
        {"J.Y.: stopped directions, then a wrap at once",
         90,
         0,
         0,
         {{0, 0xC003, 0},
          {4, 0xC001, 0x00},
          {4, 0, due_never},
          {8, 0xC001, 0xC0},
          {8, 0, due_never},
          {12, 0xC001, 0x80},
          {13, 0, due_now},
          {16, 0xC002, 0},
          {16, 0, due_never}}},
        {"J.Y.: A12 rises of the sprite fetches, 8 a line",
         90,
         0x08,
         0x18,
         {{0, 0xC001, 0x85},
          {4, 0xC004, 7},
          {8, 0xC005, 0},
          {12, 0xC003, 0},
          {12, 0, line_irq(0, 317)},
          {16, 0xC005, 1},
          {16, 0, line_irq(1, 317)}}},
        {"J.Y.: A12 rises of the background fetches, 34 a line",
         90,
         0x10,
         0x08,
         {{0, 0xC001, 0x81}, {4, 0xC004, 39}, {8, 0xC003, 0}, {8, 0, line_irq(1, 5 + 8 * 5)}}},
        {"J.Y.: 8x16 sprites count as $1000",
         90,
         0x20,
         0x10,
         {{0, 0xC001, 0x85}, {4, 0xC004, 7}, {8, 0xC003, 0}, {8, 0, line_irq(0, 317)}}},
        {"J.Y.: PPU reads, every even dot",
         90,
         0,
         0x08,
         {{0, 0xC001, 0x82}, {4, 0xC003, 0}, {4, 0, line_irq(0, 2)}}},
        {"J.Y.: PPU reads into the next line",
         90,
         0,
         0x10,
         {{0, 0xC001, 0x82}, {4, 0xC004, 200}, {8, 0xC003, 0}, {8, 0, line_irq(1, 2 * 31)}}},
        {"J.Y.: no rises with rendering off, nor past the last line",
         90,
         0x08,
         0x00,
         {{0, 0xC001, 0x85}, {4, 0xC003, 0}, {4, 0, due_never}}},
    };
    for (const Counter_Case& c : cases) run_counter_case(c);
}
