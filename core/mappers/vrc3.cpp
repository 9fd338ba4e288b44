// Konami VRC3 (mapper 73): one switchable 16 KB PRG bank at $8000 (the last
// fixed at $C000), 8 KB of CHR RAM, 8 KB of RAM at $6000, the header's
// mirroring, and a CPU-clock up-counter that reloads from a 16-bit latch when
// it overflows and raises the IRQ each time. In its 8-bit mode only the low
// byte counts and reloads.
//
// $8000, $9000, $A000, $B000: latch nibbles 0-3; $C000 control (bit 0 counting
// again after acknowledge, bit 1 counting, bit 2 8-bit mode; a write with bit
// 1 set reloads the counter); $D000 acknowledge; $F000 PRG bank.

#include "core/mappers/counter_clock.h"
#include "core/mappers/mapper_registry.h"
#include "core/mappers/nes_mapper.h"
#include "core/nes_machine.h"

namespace {

struct vrc3_state_t {
    uint16_t latch;      // reload value
    uint16_t counter;    // the count, up to 0xFFFF (0xFF in 8-bit mode)
    uint8_t control;     // $C000
    uint8_t irq_pending; // the IRQ line is asserted
    uint8_t prg;         // $F000
    uint8_t spare;       // 0
};
static_assert(sizeof(vrc3_state_t) == 8);

enum { control_after_ack = 0x01, control_counting = 0x02, control_8bit = 0x04 };

class Mapper_Vrc3 : public Nes_Mapper {
public:
    Mapper_Vrc3() {
        reg_block = reinterpret_cast<uint8_t*>(&state);
        reg_block_size = sizeof state;
    }

    void write(cpu_time_t time, uint32_t address, int data) override {
        int reg = int(address >> 12) & 7;
        if (reg == 7) {
            state.prg = uint8_t(data & 0x07);
            select_prg(0x8000, 14, state.prg);
            return;
        }
        advance_to(time);
        if (reg < 4) {
            int shift = reg * 4;
            state.latch = uint16_t((state.latch & ~(0xF << shift)) | ((data & 0xF) << shift));
        } else if (reg == 4) {
            state.irq_pending = 0;
            state.control = uint8_t(data & 0x07);
            if (data & control_counting) state.counter = state.latch;
        } else if (reg == 5) {
            state.irq_pending = 0;
            state.control = uint8_t((state.control & ~control_counting) |
                                    ((state.control & control_after_ack) << 1));
        }
        irq_timing_changed();
    }

    void advance_to(cpu_time_t time) override {
        int32_t elapsed = clock.catch_up(time);
        if (!elapsed || !(state.control & control_counting)) return;
        int32_t to_overflow = clocks_to_overflow();
        if (elapsed < to_overflow) {
            state.counter = uint16_t(state.counter + elapsed);
            return;
        }
        state.irq_pending = 1;
        int32_t since = (elapsed - to_overflow) % period();
        if (state.control & control_8bit)
            state.counter = uint16_t((state.counter & 0xFF00) | ((state.latch & 0xFF) + since));
        else
            state.counter = uint16_t(state.latch + since);
    }

    cpu_time_t irq_due_time(cpu_time_t present) override {
        if (state.irq_pending) return present;
        if (!(state.control & control_counting)) return no_irq;
        return clock.after(clocks_to_overflow());
    }

    void finish_frame(cpu_time_t time) override { clock.finish_frame(*this, time); }

    void rebuild_banks() override {
        clock.restart();
        machine->set_save_ram_mode(true, false);
        select_prg(0x8000, 14, state.prg);
    }

private:
    // Clocks until the count next overflows (the clock that overflows it
    // included).
    int32_t clocks_to_overflow() const {
        if (state.control & control_8bit) return 0x100 - (state.counter & 0xFF);
        return 0x10000 - state.counter;
    }
    int32_t period() const {
        if (state.control & control_8bit) return 0x100 - (state.latch & 0xFF);
        return 0x10000 - state.latch;
    }

    vrc3_state_t state = {};
    Counter_Clock clock;
};

const mapper_row_t rows[] = {
    {73, any_submapper, "Konami VRC3", new_board<Mapper_Vrc3>},
};
const Mapper_Family family(rows);

} // namespace
