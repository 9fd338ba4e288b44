// Tengen RAMBO-1 (mapper 64) and its board 800037 (mapper 158). The MMC3's
// register pair with more: three switchable 8 KB PRG banks (R6, R7, RF; the
// last bank fixed at $E000), a 1 KB CHR mode in which R8 and R9 fill the
// other halves of the 2 KB windows, and an IRQ counter clocked either by
// scanlines or by every fourth CPU clock.
//
// $8000 bank select (bits 0-3 register, bit 5 1 KB CHR mode, bit 6 PRG mode,
// bit 7 CHR halves swapped), $8001 bank data, $A000 mirroring (bit 0 set =
// horizontal), $C000 reload value, $C001 reload and mode (bit 0 set = CPU
// clocks), $E000 IRQ off and acknowledge, $E001 IRQ on.
//
// The counter: the first clock after a $C001 write loads the reload value + 1;
// otherwise a counter at 0 reloads and any other decrements; the IRQ is
// raised when a clock leaves it at 0. Scanline clocks are predicted from the
// frame timeline as the MMC3's are; CPU-clock steps come every 4 clocks from
// the $C001 write. Not built: the few clocks the chip delays its IRQ by.
// On the 800037 bit 7 of the CHR bank at $0000 + $400 x slot chooses the
// nametable page of each slot, and $A000 does nothing.

#include "core/mappers/mapper_registry.h"
#include "core/mappers/mmc3.h"
#include "core/nes_machine.h"

namespace {

struct rambo1_state_t {
    uint8_t regs[16];    // R0-RF (R0-R9 and RF used)
    uint8_t bank_select; // $8000
    uint8_t mirroring;   // $A000
    uint8_t irq_latch;   // $C000
    uint8_t irq_counter; // the count
    uint8_t irq_mode;    // $C001 bit 0: CPU clocks
    uint8_t irq_reload;  // a $C001 write waits for the next clock
    uint8_t irq_enabled; // $E001 / $E000
    uint8_t irq_pending; // the IRQ line is asserted
    uint16_t step_time;  // CPU mode: CPU time in the frame of the next step
    uint8_t spare[2];    // 0
};
static_assert(sizeof(rambo1_state_t) == 28);

constexpr int mask_rendering = 0x18; // $2001: background or sprites shown
constexpr int32_t cpu_step = 4;      // CPU clocks per counter step in CPU mode

class Mapper_Rambo1 : public Nes_Mapper {
public:
    explicit Mapper_Rambo1(bool tengen_800037) : tengen_800037(tengen_800037) {
        reg_block = state.regs;
        reg_block_size = sizeof state;
    }

    void power_on_registers() override {
        static constexpr uint8_t power_on_regs[10] = {0, 2, 4, 5, 6, 7, 0, 1, 1, 3};
        for (int i = 0; i < 10; i++) state.regs[i] = power_on_regs[i];
        state.regs[15] = 2;
        state.mirroring = header_vertical_mirroring() ? 0 : 1;
    }

    void write(cpu_time_t time, uint32_t address, int data) override {
        switch (address & 0xE001) {
        case 0x8000: {
            int changed = state.bank_select ^ data;
            state.bank_select = uint8_t(data);
            if (changed & 0xA0) update_chr();
            if (changed & 0x40) update_prg();
            break;
        }
        case 0x8001: {
            int r = state.bank_select & 0x0F;
            state.regs[r] = uint8_t(data);
            if (r == 6 || r == 7 || r == 15)
                update_prg();
            else
                update_chr();
            break;
        }
        case 0xA000:
            state.mirroring = uint8_t(data);
            update_mirroring();
            break;
        case 0xA001: break;
        default:
            advance_to(time);
            switch (address & 0xE001) {
            case 0xC000: state.irq_latch = uint8_t(data); break;
            case 0xC001:
                state.irq_mode = uint8_t(data & 1);
                state.irq_reload = 1;
                state.step_time = uint16_t(time + cpu_step);
                break;
            case 0xE000: state.irq_enabled = state.irq_pending = 0; break;
            case 0xE001: state.irq_enabled = 1; break;
            }
            irq_timing_changed();
            break;
        }
    }

    void advance_to(cpu_time_t time) override {
        if (state.irq_mode) {
            int32_t step = state.step_time;
            while (step < time) {
                clock_counter();
                step += cpu_step;
            }
            state.step_time = uint16_t(step);
            return;
        }
        bool counting = (machine->ppu().r.mask & mask_rendering) != 0;
        int clocks = mmc3_pass_line_clocks(next_line_clock, time);
        if (counting)
            for (int i = 0; i < clocks; i++) clock_counter();
    }

    void finish_frame(cpu_time_t time) override {
        advance_to(time);
        next_line_clock = mmc3_first_line_clock;
        if (state.irq_mode) state.step_time = uint16_t(state.step_time - time);
    }

    cpu_time_t irq_due_time(cpu_time_t present) override {
        advance_to(present);
        if (!state.irq_enabled) return no_irq;
        if (state.irq_pending) return present;
        int clocks = clocks_to_zero();
        if (state.irq_mode) return cpu_time_t(state.step_time) + (clocks - 1) * cpu_step + 1;
        if (!(machine->ppu().r.mask & mask_rendering)) return no_irq;
        int32_t due = (clocks - 1) * mmc3_line_length + next_line_clock;
        if (due > mmc3_last_line_clock) return no_irq;
        return due / 3 + 1;
    }

    void on_a12_rise() override {
        if (state.irq_mode) return;
        clock_counter();
        irq_timing_changed();
    }

    void rebuild_banks() override {
        update_mirroring();
        update_chr();
        update_prg();
        next_line_clock = mmc3_first_line_clock;
    }

private:
    void clock_counter() {
        if (state.irq_reload) {
            state.irq_reload = 0;
            state.irq_counter = uint8_t(state.irq_latch + 1);
        } else if (state.irq_counter == 0) {
            state.irq_counter = state.irq_latch;
        } else {
            state.irq_counter--;
        }
        if (state.irq_counter == 0 && state.irq_enabled) state.irq_pending = 1;
    }

    // Clocks until one leaves the counter at 0.
    int clocks_to_zero() const {
        if (state.irq_reload) return state.irq_latch == 0xFF ? 1 : state.irq_latch + 2;
        if (state.irq_counter == 0) return state.irq_latch + 1;
        return state.irq_counter;
    }

    // The 1 KB bank at $0000 + $400 x slot before the halves swap.
    int chr_bank_1k(int slot) const {
        const uint8_t* r = state.regs;
        if (slot >= 4) return r[2 + (slot - 4)];
        if (state.bank_select & 0x20) {
            static constexpr int k_regs[4] = {0, 8, 1, 9};
            return r[k_regs[slot]];
        }
        return (r[slot >> 1] & 0xFE) | (slot & 1);
    }

    void update_chr() {
        uint32_t swap = (state.bank_select & 0x80) ? 4 : 0;
        for (uint32_t slot = 0; slot < 8; slot++)
            select_chr((slot ^ swap) * 0x400, 10, chr_bank_1k(int(slot)));
        if (tengen_800037) {
            int pages[4];
            for (uint32_t s = 0; s < 4; s++) pages[s] = chr_bank_1k(int(s ^ swap)) >> 7;
            set_nametable_layout(pages[0], pages[1], pages[2], pages[3]);
        }
    }

    void update_prg() {
        const uint8_t* r = state.regs;
        if (state.bank_select & 0x40) {
            select_prg(0x8000, 13, r[15]);
            select_prg(0xA000, 13, r[6]);
            select_prg(0xC000, 13, r[7]);
        } else {
            select_prg(0x8000, 13, r[6]);
            select_prg(0xA000, 13, r[7]);
            select_prg(0xC000, 13, r[15]);
        }
    }

    void update_mirroring() {
        if (tengen_800037) return update_chr();
        if (header_four_screen()) return;
        set_mirroring_mode(state.mirroring & 1);
    }

    rambo1_state_t state = {};
    const bool tengen_800037;
    int32_t next_line_clock = 0; // PPU clock of the frame of the next scanline clock
};

const mapper_row_t rows[] = {
    {64, any_submapper, "Tengen RAMBO-1", new_board<Mapper_Rambo1, false>},
    {158, any_submapper, "Tengen 800037", new_board<Mapper_Rambo1, true>},
};
const Mapper_Family family(rows);

} // namespace
