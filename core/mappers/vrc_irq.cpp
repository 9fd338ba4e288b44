#include "core/mappers/vrc_irq.h"

namespace {

enum { control_after_ack = 0x01, control_counting = 0x02, control_cycle_mode = 0x04 };

} // namespace

int32_t Vrc_Irq::period() const {
    int32_t steps = 256 - s.latch;
    if (cycle_mode && (s.control & control_cycle_mode)) return steps;
    return (steps * 455) >> 2;
}

void Vrc_Irq::write(cpu_time_t time, int reg, int data) {
    advance_to(time);
    switch (reg) {
    case 0: s.latch = uint8_t(data); break;
    case 1:
        s.pending = 0;
        s.control = uint8_t(data);
        if (data & control_counting) s.time = uint16_t(time + period());
        break;
    case 2: // acknowledge
        s.pending = 0;
        s.control =
            uint8_t((s.control & ~control_counting) | ((s.control & control_after_ack) << 1));
        break;
    }
}

void Vrc_Irq::advance_to(cpu_time_t time) {
    if (!(s.control & control_counting)) return;
    // Straight to the first expiry at or after time, worked out in 32 bits so
    // that no time can make the 16-bit sum wrap before it gets there.
    int32_t expiry = s.time;
    if (expiry >= time) return;
    int32_t p = period();
    expiry += (time - expiry + p - 1) / p * p;
    s.time = uint16_t(expiry);
    s.pending = 1;
}

cpu_time_t Vrc_Irq::irq_due_time(cpu_time_t present) const {
    if (s.pending) return present;
    if (s.control & control_counting) return cpu_time_t(s.time) + 1;
    return no_irq;
}

void Vrc_Irq::finish_frame(cpu_time_t time) {
    advance_to(time);
    s.time = uint16_t(s.time - time);
}
