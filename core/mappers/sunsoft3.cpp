// Sunsoft-3 (mapper 67): four 2 KB CHR banks, one 16 KB PRG bank at $8000
// (the last fixed at $C000), mirroring, and a 16-bit CPU-clock down-counter
// that raises the IRQ when it wraps past 0 and then stops.
//
// Registers answer where A11 is set: $8800, $9800, $A800, $B800 CHR banks;
// $C800 the counter, high byte first then low byte (a toggle picks which);
// $D800 bit 4 counting, and the write resets the toggle; $E800 mirroring
// (vertical, horizontal, page 0, page 1); $F800 PRG bank. A write to
// $8000-$FFFF with A11 clear acknowledges the IRQ.

#include "core/mappers/counter_clock.h"
#include "core/mappers/mapper_registry.h"
#include "core/mappers/nes_mapper.h"

namespace {

struct sunsoft3_state_t {
    uint8_t chr[4];      // $8800-$B800
    uint8_t prg;         // $F800
    uint8_t mirroring;   // $E800
    uint16_t counter;    // the count
    uint8_t irq_enabled; // $D800 bit 4
    uint8_t toggle;      // 1: the next $C800 write is the low byte
    uint8_t irq_pending; // the IRQ line is asserted
    uint8_t spare;       // 0
};
static_assert(sizeof(sunsoft3_state_t) == 12);

class Mapper_Sunsoft3 : public Nes_Mapper {
public:
    Mapper_Sunsoft3() {
        reg_block = state.chr;
        reg_block_size = sizeof state;
    }

    void write(cpu_time_t time, uint32_t address, int data) override {
        if (!(address & 0x0800)) {
            advance_to(time);
            state.irq_pending = 0;
            irq_timing_changed();
            return;
        }
        switch (address & 0xF000) {
        case 0x8000:
        case 0x9000:
        case 0xA000:
        case 0xB000: {
            int i = int(address >> 12) - 8;
            state.chr[i] = uint8_t(data);
            select_chr(uint32_t(i) * 0x800, 11, data);
            break;
        }
        case 0xC000:
            advance_to(time);
            if (state.toggle)
                state.counter = uint16_t((state.counter & 0xFF00) | data);
            else
                state.counter = uint16_t((state.counter & 0x00FF) | (data << 8));
            state.toggle ^= 1;
            irq_timing_changed();
            break;
        case 0xD000:
            advance_to(time);
            state.irq_enabled = uint8_t((data >> 4) & 1);
            state.toggle = 0;
            irq_timing_changed();
            break;
        case 0xE000:
            state.mirroring = uint8_t(data & 3);
            update_mirroring();
            break;
        case 0xF000:
            state.prg = uint8_t(data);
            select_prg(0x8000, 14, data);
            break;
        }
    }

    void advance_to(cpu_time_t time) override {
        int32_t elapsed = clock.catch_up(time);
        if (!elapsed || !state.irq_enabled) return;
        if (elapsed > state.counter) {
            state.counter = 0xFFFF;
            state.irq_enabled = 0;
            state.irq_pending = 1;
        } else {
            state.counter = uint16_t(state.counter - elapsed);
        }
    }

    cpu_time_t irq_due_time(cpu_time_t present) override {
        if (state.irq_pending) return present;
        if (!state.irq_enabled) return no_irq;
        return clock.after(state.counter + 1);
    }

    void finish_frame(cpu_time_t time) override { clock.finish_frame(*this, time); }

    void rebuild_banks() override {
        clock.restart();
        for (int i = 0; i < 4; i++) select_chr(uint32_t(i) * 0x800, 11, state.chr[i]);
        select_prg(0x8000, 14, state.prg);
        update_mirroring();
    }

private:
    void update_mirroring() { set_mirroring_mode(state.mirroring); }

    sunsoft3_state_t state = {};
    Counter_Clock clock;
};

const mapper_row_t rows[] = {
    {67, any_submapper, "Sunsoft-3", new_board<Mapper_Sunsoft3>},
};
const Mapper_Family family(rows);

} // namespace
