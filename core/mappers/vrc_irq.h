// The IRQ counter of Konami's VRC4, VRC6 and VRC7: an 8-bit up-counter that
// reloads from a latch when it overflows and raises the IRQ each time. In its
// usual mode a prescaler steps it every 113.75 CPU clocks (a quarter of 455,
// close to one scanline); the VRC4 can also step it every CPU clock.
//
// The counter is kept as the CPU time of its next expiry instead of being
// stepped: the period is (256 - latch) steps, rounded down to whole clocks.
// The boards keep the record inside their own state record, so its layout is
// part of their snapshots.
#pragma once

#include <cstdint>

#include "core/nes_types.h"

struct vrc_irq_state_t {
    uint8_t latch;   // the counter counts from here to 256
    uint8_t control; // bit 1 counting, bit 0 counting again after acknowledge,
                     // bit 2 one step per CPU clock (boards that have that mode)
    uint16_t time;   // CPU time in the frame of the next expiry, 16-bit unsigned
    uint8_t pending; // the IRQ line is asserted
    uint8_t spare;   // 0
};
static_assert(sizeof(vrc_irq_state_t) == 6);

class Vrc_Irq {
public:
    // cycle_mode: whether control bit 2 selects one step per CPU clock (VRC4);
    // the VRC6 and VRC7 boards ignore the bit.
    Vrc_Irq(vrc_irq_state_t& state, bool cycle_mode) : s(state), cycle_mode(cycle_mode) {}

    // A write to one of the counter's registers at time: 0 latch, 1 control,
    // 2 acknowledge, 3 nothing. The board tells the machine afterwards.
    void write(cpu_time_t time, int reg, int data);
    void advance_to(cpu_time_t time);
    cpu_time_t irq_due_time(cpu_time_t present) const;
    // Settles the counter to time and shifts its expiry back by it.
    void finish_frame(cpu_time_t time);

    // CPU clocks per expiry.
    int32_t period() const;

private:
    vrc_irq_state_t& s;
    const bool cycle_mode;
};
