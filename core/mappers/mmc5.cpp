// MMC5 (ExROM boards, mapper 5), reduced: one fixed banking arrangement (16 KB
// at $8000, 8 KB at $C000 and $E000, eight 1 KB CHR banks), free assignment of
// the four nametable slots to the four pages of nametable RAM, and a
// scanline-compare IRQ computed from the frame timeline. No extended RAM, fill
// mode, split screen or IRQ status read. The mode registers ($5100, $5101 and
// the others not listed below) are stored and saved but change nothing.

#include <new>

#include "core/mappers/nes_mapper.h"
#include "core/nes_machine.h"

namespace {

struct mmc5_state_t {
    uint8_t regs[0x30]; // last value written to $5100 + i
    uint8_t irq_enable; // last $5204 value; bit 7 enables the line IRQ
    // The visible line (1-239) whose IRQ $5203 scheduled, 0 for none. The
    // IRQ time stays from frame to frame, so a snapshot must carry it or a
    // game that sets the line once loses its IRQ after a restore. Records
    // of 49 bytes from before load with no line scheduled.
    uint8_t irq_line;
};
static_assert(sizeof(mmc5_state_t) == 50);

// CPU time of dot 128 of visible line n in every frame.
constexpr cpu_time_t line_irq_time(int n) {
    return (n * 341 + 7289) / 3;
}

// Registers that set the mapping, replayed in this order.
constexpr uint8_t mapping_registers[] = {0x05, 0x15, 0x16, 0x17, 0x20, 0x21,
                                         0x22, 0x23, 0x28, 0x29, 0x2A, 0x2B};

class Mapper_Mmc5 : public Nes_Mapper {
public:
    Mapper_Mmc5() {
        reg_block = state.regs;
        reg_block_size = sizeof state;
    }

    void power_on_registers() override {
        irq_time = no_irq;
        state.regs[0x00] = 2;
        state.regs[0x01] = 3;
        for (int i = 0x14; i <= 0x17; i++) state.regs[i] = 0x7F; // the last PRG banks
    }

    void write(cpu_time_t, uint32_t, int) override {}

    bool claim_write(cpu_time_t time, uint32_t address, int data) override {
        if (address >= 0x5100 && address < 0x5130) {
            state.regs[address - 0x5100] = uint8_t(data);
            apply(address, data);
            return true;
        }
        if (address == 0x5203) {
            irq_time = no_irq;
            state.irq_line = 0;
            // A line already passed in this frame raises nothing.
            if (data > 0 && data < 240 && line_irq_time(data) >= time) {
                irq_time = line_irq_time(data);
                state.irq_line = uint8_t(data);
            }
            irq_timing_changed();
            return true;
        }
        if (address == 0x5204) {
            state.irq_enable = uint8_t(data);
            irq_timing_changed();
            return true;
        }
        return false;
    }

    // Not moved at the frame's end: the IRQ falls on the same line of every
    // frame until $5203 or $5204 is written, and stays asserted once passed.
    cpu_time_t irq_due_time(cpu_time_t) override {
        return (state.irq_enable & 0x80) ? irq_time : no_irq;
    }

    // Snapshots are taken between frames, where the scheduled time is the
    // line's time in every frame.
    void restore_registers(const mapper_regs_t& in) override {
        Nes_Mapper::restore_registers(in);
        if (state.irq_line >= 240) state.irq_line = 0;
        irq_time = state.irq_line ? line_irq_time(state.irq_line) : no_irq;
    }

    void rebuild_banks() override {
        for (uint8_t r : mapping_registers) apply(0x5100 + r, state.regs[r]);
        machine->route_to_mapper(0x5100, 0x200, false, true);
    }

private:
    void apply(uint32_t address, int data) {
        if (address == 0x5105) {
            set_nametable_layout(data & 3, (data >> 2) & 3, (data >> 4) & 3, (data >> 6) & 3);
        } else if (address == 0x5115) {
            select_prg(0x8000, 14, (data >> 1) & 0x3F);
        } else if (address == 0x5116) {
            select_prg(0xC000, 13, data & 0x7F);
        } else if (address == 0x5117) {
            select_prg(0xE000, 13, data & 0x7F);
        } else if (address >= 0x5120 && address <= 0x5123) {
            select_chr((address - 0x5120) * 0x400, 10, data);
        } else if (address >= 0x5128 && address <= 0x512B) {
            select_chr(0x1000 + (address - 0x5128) * 0x400, 10, data);
        }
    }

    mmc5_state_t state = {};
    cpu_time_t irq_time = no_irq; // CPU time of the line IRQ in the frame, or no_irq
};

} // namespace

Nes_Mapper* new_mapper_mmc5() {
    return new (std::nothrow) Mapper_Mmc5;
}
