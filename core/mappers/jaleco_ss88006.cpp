// Jaleco SS88006 (mapper 18). Every bank register is written a nibble at a
// time: three 8 KB PRG banks ($E000 stays on the last), eight 1 KB CHR
// banks, and a 16-bit reload value for an IRQ counter on CPU clocks whose
// width (4, 8, 12 or 16 bits) is chosen at $F001: only that many low bits
// count down, and the IRQ comes when they wrap from 0.
//
// By address & $F003: $8000/$8001 PRG 0 low/high nibble, $8002/$8003 PRG 1,
// $9000/$9001 PRG 2, $9002 RAM (bit 0 on, bit 1 writable); $A000-$D003 CHR
// 0-7, two registers each, low nibble first; $E000-$E003 the reload value,
// lowest nibble first; $F000 reload and acknowledge, $F001 counter control
// (bit 0 counting; bit 3 4 bits, else bit 2 8 bits, else bit 1 12 bits, else
// 16) and acknowledge, $F002 mirroring (0 horizontal, 1 vertical, 2 page 0,
// 3 page 1). $F003 drives the speech chip, which is not built.

#include "core/mappers/counter_clock.h"
#include "core/mappers/mapper_registry.h"
#include "core/mappers/nes_mapper.h"
#include "core/nes_machine.h"

namespace {

struct ss88006_state_t {
    uint8_t prg[3];      // 8 KB banks at $8000, $A000, $C000
    uint8_t chr[8];      // 1 KB banks
    uint8_t ram_control; // $9002
    uint8_t mirroring;   // $F002
    uint8_t irq_control; // $F001
    uint8_t irq_pending; // the IRQ line is asserted
    uint8_t spare;       // 0
    uint16_t reload;     // $E000-$E003, CPU clocks
    uint16_t counter;    // CPU clocks; only the low bits of the width count
};
static_assert(sizeof(ss88006_state_t) == 20);

// The mirroring modes of $F002 as set_mirroring_mode numbers them.
constexpr int mirroring_modes[4] = {1, 0, 2, 3};

class Mapper_Ss88006 : public Nes_Mapper {
public:
    Mapper_Ss88006() {
        reg_block = state.prg;
        reg_block_size = sizeof state;
    }

    void write(cpu_time_t time, uint32_t address, int data) override {
        uint32_t a = address & 0xF003;
        int reg = int(((a >> 10) & 0x3C) | (a & 3)); // $8000 is 0x20, $9000 0x24
        int nibble = data & 0x0F;
        int shift = int(a & 1) * 4;
        if (a < 0x9002) {
            int i = (reg - 0x20) >> 1;
            state.prg[i] = uint8_t(set_nibble(state.prg[i], shift, nibble));
            update_prg();
        } else if (a < 0xA000) {
            if (a == 0x9002) {
                state.ram_control = uint8_t(data);
                update_ram();
            }
        } else if (a < 0xE000) {
            int i = (reg - 0x28) >> 1;
            state.chr[i] = uint8_t(set_nibble(state.chr[i], shift, nibble));
            select_chr(uint32_t(i) * 0x400, 10, state.chr[i]);
        } else if (a < 0xF000) {
            advance_to(time);
            int s = int(a & 3) * 4;
            state.reload = uint16_t((state.reload & ~(0xF << s)) | (nibble << s));
        } else {
            advance_to(time);
            switch (a & 3) {
            case 0:
                state.counter = state.reload;
                state.irq_pending = 0;
                break;
            case 1:
                state.irq_control = uint8_t(data);
                state.irq_pending = 0;
                break;
            case 2:
                state.mirroring = uint8_t(data);
                update_mirroring();
                break;
            }
            irq_timing_changed();
        }
    }

    void advance_to(cpu_time_t time) override {
        int32_t elapsed = clock.catch_up(time);
        if (!elapsed || !(state.irq_control & 1)) return;
        int32_t mask = width_mask();
        int32_t low = state.counter & mask;
        if (elapsed > low) state.irq_pending = 1;
        low = (low - elapsed) & mask;
        state.counter = uint16_t((state.counter & ~mask) | low);
    }

    cpu_time_t irq_due_time(cpu_time_t present) override {
        advance_to(present);
        if (state.irq_pending) return present;
        if (!(state.irq_control & 1)) return no_irq;
        return clock.after((state.counter & width_mask()) + 1);
    }

    void finish_frame(cpu_time_t time) override { clock.finish_frame(*this, time); }

    void rebuild_banks() override {
        clock.restart();
        update_prg();
        for (int i = 0; i < 8; i++) select_chr(uint32_t(i) * 0x400, 10, state.chr[i]);
        update_ram();
        update_mirroring();
    }

private:
    static int set_nibble(int value, int shift, int nibble) {
        return (value & ~(0xF << shift)) | (nibble << shift);
    }

    int32_t width_mask() const {
        int c = state.irq_control;
        if (c & 8) return 0x000F;
        if (c & 4) return 0x00FF;
        if (c & 2) return 0x0FFF;
        return 0xFFFF;
    }

    void update_prg() {
        for (int i = 0; i < 3; i++) select_prg(0x8000 + 0x2000 * uint32_t(i), 13, state.prg[i]);
    }

    void update_ram() {
        machine->set_save_ram_mode((state.ram_control & 1) != 0, !(state.ram_control & 2));
    }

    void update_mirroring() { set_mirroring_mode(mirroring_modes[state.mirroring & 3]); }

    ss88006_state_t state = {};
    Counter_Clock clock;
};

const mapper_row_t rows[] = {
    {18, any_submapper, "Jaleco SS88006", new_board<Mapper_Ss88006>},
};
const Mapper_Family family(rows);

} // namespace
