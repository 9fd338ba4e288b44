// Irem H3001 (mapper 65): three switchable 8 KB PRG banks ($E000 stays on the
// last), eight 1 KB CHR banks, mirroring, and a 16-bit CPU-clock down-counter
// that raises the IRQ when it reaches 0 and then stops there.
//
// $8000, $A000, $C000 PRG banks; $9001 bit 7 mirroring (set = horizontal);
// $9003 bit 7 IRQ on, and acknowledge; $9004 counter = reload value, and
// acknowledge; $9005 and $9006 the reload value's high and low byte;
// $B000-$B007 CHR banks. Not built: the PRG layout bit some documents give
// $9000.

#include "core/mappers/counter_clock.h"
#include "core/mappers/mapper_registry.h"
#include "core/mappers/nes_mapper.h"

namespace {

struct irem_h3001_state_t {
    uint8_t prg[3];      // $8000, $A000, $C000
    uint8_t mirroring;   // $9001
    uint8_t chr[8];      // $B000-$B007
    uint16_t latch;      // $9005 (high), $9006 (low)
    uint16_t counter;    // CPU clocks until the count reaches 0
    uint8_t irq_enabled; // $9003 bit 7
    uint8_t irq_pending; // the IRQ line is asserted
};
static_assert(sizeof(irem_h3001_state_t) == 18);

class Mapper_Irem_H3001 : public Nes_Mapper {
public:
    Mapper_Irem_H3001() {
        reg_block = state.prg;
        reg_block_size = sizeof state;
    }

    void power_on_registers() override {
        state.prg[1] = 1;
        state.prg[2] = 0xFE;
    }

    void write(cpu_time_t time, uint32_t address, int data) override {
        switch (address & 0xF000) {
        case 0x8000: set_prg(0, data); return;
        case 0xA000: set_prg(1, data); return;
        case 0xC000: set_prg(2, data); return;
        case 0xB000: {
            int slot = int(address & 7);
            state.chr[slot] = uint8_t(data);
            select_chr(uint32_t(slot) * 0x400, 10, data);
            return;
        }
        case 0x9000: break;
        default: return;
        }
        switch (address & 7) {
        case 1:
            state.mirroring = uint8_t(data);
            update_mirroring();
            break;
        case 3:
        case 4:
            advance_to(time);
            state.irq_pending = 0;
            if ((address & 7) == 3)
                state.irq_enabled = uint8_t((data >> 7) & 1);
            else
                state.counter = state.latch;
            irq_timing_changed();
            break;
        case 5: state.latch = uint16_t((state.latch & 0x00FF) | (data << 8)); break;
        case 6: state.latch = uint16_t((state.latch & 0xFF00) | data); break;
        }
    }

    void advance_to(cpu_time_t time) override {
        int32_t elapsed = clock.catch_up(time);
        if (!elapsed || !state.irq_enabled || state.counter == 0) return;
        if (elapsed >= state.counter) {
            state.counter = 0;
            state.irq_pending = 1;
        } else {
            state.counter = uint16_t(state.counter - elapsed);
        }
    }

    cpu_time_t irq_due_time(cpu_time_t present) override {
        if (state.irq_pending) return present;
        if (!state.irq_enabled || state.counter == 0) return no_irq;
        return clock.after(state.counter);
    }

    void finish_frame(cpu_time_t time) override { clock.finish_frame(*this, time); }

    void rebuild_banks() override {
        clock.restart();
        for (int i = 0; i < 3; i++) select_prg(0x8000 + 0x2000 * uint32_t(i), 13, state.prg[i]);
        for (int i = 0; i < 8; i++) select_chr(uint32_t(i) * 0x400, 10, state.chr[i]);
        update_mirroring();
    }

private:
    void set_prg(int i, int data) {
        state.prg[i] = uint8_t(data);
        select_prg(0x8000 + 0x2000 * uint32_t(i), 13, data);
    }

    void update_mirroring() { set_mirroring_mode((state.mirroring >> 7) & 1); }

    irem_h3001_state_t state = {};
    Counter_Clock clock;
};

const mapper_row_t rows[] = {
    {65, any_submapper, "Irem H3001", new_board<Mapper_Irem_H3001>},
};
const Mapper_Family family(rows);

} // namespace
