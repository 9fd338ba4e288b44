// FME-7 (Sunsoft, mapper 69): a command register at $8000 selects which of
// 16 parameters a write to $A000 sets: eight 1 KB CHR banks, an 8 KB bank at
// $6000 (PRG ROM, or the cartridge RAM when bits 7 and 6 are set), three 8 KB
// PRG banks at $8000-$DFFF (the last bank stays at $E000), mirroring, and a
// 16-bit down-counter of CPU clocks that raises an IRQ when it passes 0.
// $C000 and $E000 are the sound chip's register latch and data port.

#include <cstddef>
#include <cstring>

#include "core/mappers/counter_clock.h"
#include "core/mappers/fme7_sound.h"
#include "core/mappers/mapper_registry.h"
#include "core/mappers/nes_mapper.h"
#include "core/mappers/sound_chip_board.h"
#include "core/nes_machine.h"

namespace {

struct fme7_state_t {
    uint8_t regs[13];    // parameters 0-7 CHR banks, 8 the $6000 bank, 9-11 PRG banks, 12 mirroring
    uint8_t irq_control; // parameter 13: bit 0 the counter runs, bit 7 the IRQ is enabled
    uint16_t irq_counter; // parameters 14 (low byte) and 15 (high byte), CPU clocks
    uint8_t command;      // parameter selected by the last $8000 write, 0-15
    uint8_t irq_pending;  // the IRQ line is asserted
    fme7_sound_state_t sound;
};
static_assert(sizeof(fme7_state_t) == 42);
static_assert(offsetof(fme7_state_t, irq_counter) == 14 && offsetof(fme7_state_t, sound) == 18);

enum { counter_runs = 0x01, irq_enabled = 0x80, irq_armed = counter_runs | irq_enabled };
enum { ram_enabled = 0xC0 }; // parameter 8: both bits set map the cartridge RAM

class Mapper_Fme7 : public Sound_Chip_Board<Fme7_Sound> {
public:
    Mapper_Fme7() {
        reg_block = reinterpret_cast<uint8_t*>(&state);
        reg_block_size = sizeof state;
    }

    void power_on_registers() override {
        state.regs[8] = 0x40; // neither RAM nor ROM at $6000
        state.irq_counter = 0xFFFF;
        sound.reset();
    }

    void write(cpu_time_t time, uint32_t address, int data) override {
        switch (address & 0xE000) {
        case 0x8000: state.command = uint8_t(data & 0x0F); break;
        case 0xA000:
            if (state.command < 13)
                parameter_write(state.command, data);
            else
                irq_write(time, state.command, data);
            break;
        case 0xC000: sound.write_latch(data); break;
        case 0xE000: sound.write_data(time, data); break;
        }
    }

    void advance_to(cpu_time_t time) override {
        int32_t n = int32_t(state.irq_counter) - clock.catch_up(time);
        // The IRQ comes as the count passes 0 (to $FFFF), not as it gets there.
        if (n < 0 && (state.irq_control & irq_armed) == irq_armed) state.irq_pending = 1;
        // Stopped, the counter holds its value; running, it wraps to $FFFF.
        if (state.irq_control & counter_runs) state.irq_counter = uint16_t(n);
    }

    cpu_time_t irq_due_time(cpu_time_t) override {
        if (state.irq_pending) return 0;
        if ((state.irq_control & irq_armed) == irq_armed)
            return clock.after(int32_t(state.irq_counter) + 1);
        return no_irq;
    }

    void finish_frame(cpu_time_t time) override {
        clock.finish_frame(*this, time);
        Sound_Chip_Board::finish_frame(time);
    }

    void save_state(mapper_regs_t* out) const override {
        Nes_Mapper::save_state(out);
        fme7_sound_state_t s;
        sound.save_state(&s);
        std::memcpy(out->data + offsetof(fme7_state_t, sound), &s, sizeof s);
    }

    void restore_registers(const mapper_regs_t& in) override {
        Nes_Mapper::restore_registers(in);
        sound.load_state(state.sound);
        start_sound_at_next_frame();
    }

    void rebuild_banks() override {
        clock.restart();
        for (int r = 0; r < 13; r++) parameter_write(r, state.regs[r]);
    }

private:
    void parameter_write(int r, int data) {
        state.regs[r] = uint8_t(data);
        if (r < 8) {
            select_chr(uint32_t(r) * 0x400, 10, data);
        } else if (r == 8) {
            machine->set_save_ram_mode((data & ram_enabled) == ram_enabled, false);
            if (!(data & ram_enabled)) select_prg(0x6000, 13, data & 0x3F);
        } else if (r < 12) {
            select_prg(0x8000 + uint32_t(r - 9) * 0x2000, 13, data);
        } else if (data & 2) {
            set_nametable_layout(data & 1, data & 1, data & 1, data & 1);
        } else if (data & 1) {
            set_nametable_layout(0, 0, 1, 1);
        } else {
            set_nametable_layout(0, 1, 0, 1);
        }
    }

    void irq_write(cpu_time_t time, int r, int data) {
        advance_to(time);
        switch (r) {
        case 13:
            // Every write acknowledges, whatever it enables.
            state.irq_control = uint8_t(data);
            state.irq_pending = 0;
            break;
        case 14: state.irq_counter = uint16_t((state.irq_counter & 0xFF00) | (data & 0xFF)); break;
        case 15:
            state.irq_counter = uint16_t((state.irq_counter & 0x00FF) | (data & 0xFF) << 8);
            break;
        }
        // Also when disarmed: a line the machine still expects must be dropped.
        irq_timing_changed();
    }

    fme7_state_t state = {};
    Counter_Clock clock;
};

const mapper_row_t rows[] = {
    {69, any_submapper, "Sunsoft FME-7", new_board<Mapper_Fme7>},
};
const Mapper_Family family(rows);

} // namespace
