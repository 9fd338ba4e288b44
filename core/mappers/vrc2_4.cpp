// Konami VRC2 and VRC4 (mappers 21, 22, 23, 25): two switchable 8 KB PRG
// banks ($8000 and $A000; the VRC4 can swap the first with the fixed
// second-last bank at $C000), the last bank at $E000, eight 1 KB CHR banks
// each written as two nibbles, mirroring, and on the VRC4 the VRC IRQ counter
// (core/mappers/vrc_irq.h) with its one-step-per-clock mode.
//
// Boards wire the chip's two register-select lines to different CPU address
// lines. A mapper number stands for several wirings, which never collide, so
// each number decodes all of its wirings at once:
//   21: VRC4a (A1, A2) and VRC4c (A6, A7)
//   22: VRC2a (A1, A0), whose CHR banks count in 2 KB steps (bank bit 0 unused)
//   23: VRC2b (A0, A1) and VRC4e (A2, A3)
//   25: VRC2c and VRC4b (A1, A0) and VRC4d (A3, A2)
// 21, 23 and 25 are run as the VRC4, which does everything a VRC2 game
// writes; 22 as the VRC2, without an IRQ counter. Save RAM is always on.
// Not built: the VRC2's one-bit latch at $6000 on boards without RAM.

#include "core/mappers/mapper_registry.h"
#include "core/mappers/nes_mapper.h"
#include "core/mappers/vrc_irq.h"
#include "core/nes_machine.h"

namespace {

struct vrc2_4_state_t {
    uint8_t prg[2];      // $8000, $A000: 8 KB banks (5 bits)
    uint8_t mirroring;   // $9000: 0 vertical, 1 horizontal, 2 page 0, 3 page 1
    uint8_t control;     // $9002 (VRC4): bit 1 swaps $8000 with $C000
    uint8_t chr_low[8];  // $B000-$E003: low nibble of each 1 KB bank
    uint8_t chr_high[8]; // high bits (5 on the VRC4)
    vrc_irq_state_t irq; // $F000-$F003 (VRC4)
    uint8_t spare[2];    // 0
};
static_assert(sizeof(vrc2_4_state_t) == 28);

// Register-select masks: the chip's line 0 is set when any CPU address line in
// the first mask is, line 1 likewise with the second.
struct vrc_wiring_t {
    uint32_t line0, line1;
    bool vrc4;
    int chr_shift; // 1: the board drops bank bit 0
};

constexpr vrc_wiring_t wiring_21 = {0x42, 0x84, true, 0};
constexpr vrc_wiring_t wiring_22 = {0x02, 0x01, false, 1};
constexpr vrc_wiring_t wiring_23 = {0x05, 0x0A, true, 0};
constexpr vrc_wiring_t wiring_25 = {0x0A, 0x05, true, 0};

class Mapper_Vrc2_4 : public Nes_Mapper {
public:
    explicit Mapper_Vrc2_4(const vrc_wiring_t& wiring) : wiring(wiring), irq(state.irq, true) {
        reg_block = state.prg;
        reg_block_size = sizeof state;
    }

    void power_on_registers() override { state.prg[1] = 1; }

    void write(cpu_time_t time, uint32_t address, int data) override {
        int reg = ((address & wiring.line0) ? 1 : 0) | ((address & wiring.line1) ? 2 : 0);
        switch (address & 0xF000) {
        case 0x8000:
            state.prg[0] = uint8_t(data & 0x1F);
            update_prg();
            break;
        case 0x9000:
            if (reg < 2 || !wiring.vrc4) {
                state.mirroring = uint8_t(data & (wiring.vrc4 ? 3 : 1));
                update_mirroring();
            } else {
                state.control = uint8_t(data);
                update_prg();
            }
            break;
        case 0xA000:
            state.prg[1] = uint8_t(data & 0x1F);
            update_prg();
            break;
        case 0xF000:
            if (wiring.vrc4) irq_write(time, reg, data);
            break;
        default: { // $B000-$EFFF
            int slot = int((address >> 12) - 0xB) * 2 + (reg >> 1);
            if (reg & 1)
                state.chr_high[slot] = uint8_t(data & 0x1F);
            else
                state.chr_low[slot] = uint8_t(data & 0x0F);
            update_chr(slot);
            break;
        }
        }
    }

    void advance_to(cpu_time_t time) override { irq.advance_to(time); }
    cpu_time_t irq_due_time(cpu_time_t present) override { return irq.irq_due_time(present); }
    void finish_frame(cpu_time_t time) override { irq.finish_frame(time); }

    void rebuild_banks() override {
        machine->set_save_ram_mode(true, false);
        update_prg();
        for (int i = 0; i < 8; i++) update_chr(i);
        update_mirroring();
    }

private:
    // $F000 latch low nibble, $F001 high nibble, $F002 control, $F003
    // acknowledge.
    void irq_write(cpu_time_t time, int reg, int data) {
        int latch = state.irq.latch;
        switch (reg) {
        case 0: irq.write(time, 0, (latch & 0xF0) | (data & 0x0F)); break;
        case 1: irq.write(time, 0, (latch & 0x0F) | ((data & 0x0F) << 4)); break;
        default: irq.write(time, reg - 1, data); break;
        }
        irq_timing_changed();
    }

    void update_prg() {
        bool swap = wiring.vrc4 && (state.control & 0x02);
        select_prg(swap ? 0xC000 : 0x8000, 13, state.prg[0]);
        select_prg(swap ? 0x8000 : 0xC000, 13, -2);
        select_prg(0xA000, 13, state.prg[1]);
    }

    void update_chr(int slot) {
        int bank = (state.chr_high[slot] << 4) | state.chr_low[slot];
        select_chr(uint32_t(slot) * 0x400, 10, bank >> wiring.chr_shift);
    }

    void update_mirroring() {
        if (header_four_screen()) return;
        set_mirroring_mode(state.mirroring);
    }

    vrc2_4_state_t state = {};
    const vrc_wiring_t wiring;
    Vrc_Irq irq;
};

const mapper_row_t rows[] = {
    {21, any_submapper, "VRC4a, VRC4c", new_board<Mapper_Vrc2_4, wiring_21>},
    {22, any_submapper, "VRC2a", new_board<Mapper_Vrc2_4, wiring_22>},
    {23, any_submapper, "VRC2b, VRC4e", new_board<Mapper_Vrc2_4, wiring_23>},
    {25, any_submapper, "VRC2c, VRC4b, VRC4d", new_board<Mapper_Vrc2_4, wiring_25>},
};
const Mapper_Family family(rows);

} // namespace
