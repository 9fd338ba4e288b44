// MMC3 (TxROM boards, mapper 4). The scanline counter is not driven by
// watching PPU fetches: it is predicted from the frame timeline, one clock per
// line while background display is on, near dot 268 of the pre-render line and
// of each visible line. CPU-driven A12 rises through $2006/$2007 also clock it.

#include <new>

#include "core/mappers/nes_mapper.h"
#include "core/nes_machine.h"

namespace {

struct mmc3_state_t {
    uint8_t banks[8];     // R0-R1: 2 KB CHR (in 1 KB units), R2-R5: 1 KB CHR, R6-R7: 8 KB PRG
    uint8_t bank_select;  // last $8000 write: bits 0-2 register, bit 6 PRG mode, bit 7 CHR mode
    uint8_t mirroring;    // last $A000 write: bit 0 set = horizontal
    uint8_t sram_control; // last $A001 write
    uint8_t irq_counter;  // scanlines
    uint8_t irq_latch;    // reload value, in scanlines
    uint8_t irq_enabled;  // 1 after $E001, 0 after $E000
    uint8_t irq_pending;  // the IRQ line is asserted
};
static_assert(sizeof(mmc3_state_t) == 15);

// PPU clocks of the frame at which the counter is clocked: the pre-render line,
// then each visible line, 341 apart.
constexpr int32_t first_line_clock = 7088;
constexpr int32_t last_line_clock = 88928; // 7088 + 240 * 341
constexpr int32_t line_length = 341;

constexpr int mask_background = 0x08; // $2001

class Mapper_Mmc3 : public Nes_Mapper {
public:
    Mapper_Mmc3() {
        reg_block = state.banks;
        reg_block_size = sizeof state;
    }

    void power_on_registers() override {
        static constexpr uint8_t power_on_banks[8] = {0, 2, 4, 5, 6, 7, 0, 1};
        for (int i = 0; i < 8; i++) state.banks[i] = power_on_banks[i];
        state.mirroring = header_vertical_mirroring() ? 0 : 1;
        next_line_clock = 0;
    }

    void write(cpu_time_t time, uint32_t address, int data) override {
        switch (address & 0xE001) {
        case 0x8000: {
            int changed = state.bank_select ^ data;
            state.bank_select = uint8_t(data);
            if (changed & 0x80) update_chr();
            if (changed & 0x40) update_prg();
            break;
        }
        case 0x8001:
            state.banks[state.bank_select & 7] = uint8_t(data);
            if ((state.bank_select & 7) > 5)
                update_prg();
            else
                update_chr();
            break;
        case 0xA000:
            state.mirroring = uint8_t(data);
            if (!header_four_screen()) {
                if (data & 1)
                    set_nametable_layout(0, 0, 1, 1);
                else
                    set_nametable_layout(0, 1, 0, 1);
            }
            break;
        case 0xA001:
            state.sram_control = uint8_t(data);
            // The enable and write-protect bits read as on when the low bits
            // are exactly 0x30; games that write 0x30 expect working RAM.
            if ((data & 0x3F) == 0x30)
                machine->set_save_ram_mode(true, false);
            else
                machine->set_save_ram_mode((data & 0x80) != 0, (data & 0x40) != 0);
            break;
        default:
            advance_to(time);
            switch (address & 0xE001) {
            case 0xC000: state.irq_latch = uint8_t(data); break;
            case 0xC001: state.irq_counter = 0; break; // reloaded on the next clock
            case 0xE000: state.irq_pending = state.irq_enabled = 0; break;
            case 0xE001: state.irq_enabled = 1; break;
            }
            if (state.irq_enabled) irq_timing_changed();
            break;
        }
    }

    void advance_to(cpu_time_t time) override {
        bool counting = (machine->ppu().r.mask & mask_background) != 0;
        int32_t end = time * 3;
        while (next_line_clock < end && next_line_clock <= last_line_clock) {
            if (counting) clock_counter();
            next_line_clock += line_length;
        }
    }

    void finish_frame(cpu_time_t time) override {
        advance_to(time);
        next_line_clock = first_line_clock;
    }

    cpu_time_t irq_due_time(cpu_time_t present) override {
        advance_to(present);
        if (!state.irq_enabled) return no_irq;
        if (state.irq_pending) return 0;
        if (!(machine->ppu().r.mask & mask_background)) return no_irq;
        int clocks_left = state.irq_counter >= 1 ? state.irq_counter - 1 : state.irq_latch;
        int32_t due = clocks_left * line_length + next_line_clock;
        if (due > last_line_clock) return no_irq;
        return due / 3 + 1;
    }

    void on_a12_rise() override {
        clock_counter();
        if (state.irq_enabled) irq_timing_changed();
    }

    void rebuild_banks() override {
        write(0, 0xA000, state.mirroring);
        write(0, 0xA001, state.sram_control);
        update_chr();
        update_prg();
        next_line_clock = first_line_clock;
    }

private:
    void clock_counter() {
        if (state.irq_counter == 0)
            state.irq_counter = state.irq_latch;
        else
            state.irq_counter--;
        if (state.irq_counter == 0) state.irq_pending = state.irq_enabled;
    }

    void update_chr() {
        uint32_t a = (state.bank_select & 0x80) ? 0x1000 : 0;
        select_chr(a, 11, state.banks[0] >> 1);
        select_chr(a ^ 0x800, 11, state.banks[1] >> 1);
        for (uint32_t i = 0; i < 4; i++)
            select_chr(a ^ (0x1000 + 0x400 * i), 10, state.banks[2 + i]);
    }

    void update_prg() {
        select_prg(0xA000, 13, state.banks[7]);
        uint32_t p = (state.bank_select & 0x40) ? 0xC000 : 0x8000;
        select_prg(p, 13, state.banks[6]);
        select_prg(p ^ 0x4000, 13, -2);
        // $E000-$FFFF keeps the last bank from the power-on layout.
    }

    mmc3_state_t state = {};
    int32_t next_line_clock = 0; // PPU clock of the frame of the next counter clock
};

} // namespace

Nes_Mapper* new_mapper_mmc3() {
    return new (std::nothrow) Mapper_Mmc3;
}
