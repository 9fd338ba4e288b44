// Bandai FCG boards: the FCG-1/2 and LZ93D50 chips (mappers 16, 153, 157,
// 159). Eight 1 KB CHR banks, one 16 KB PRG bank at $8000 (the last fixed at
// $C000), mirroring, and a 16-bit CPU-clock down-counter that raises the IRQ
// when it reaches 0. Registers decode from the address's low four bits:
// 0-7 CHR banks, 8 PRG bank, 9 mirroring (vertical, horizontal, page 0,
// page 1), A IRQ control (bit 0 counting; the write acknowledges and loads
// the counter from the latch), B and C the latch's low and high byte, D the
// serial EEPROM lines, or on mapper 153 the RAM enable (bit 5).
// - 16: the registers answer at $6000-$7FFF as well as at $8000-$FFFF: the
//   FCG-1/2 boards had them low, the LZ93D50 ones high, and their counters
//   differ. Written low, B and C set the counter itself and A only switches
//   it (FCG-1/2); written high, B and C set a latch that the A write copies
//   into the counter (LZ93D50).
// - 153: 8 KB of CHR RAM; bit 0 of the CHR registers selects the 256 KB half
//   of a 512 KB PRG ROM (the fixed bank follows), and there is 8 KB of RAM.
// - 157 (Datach): 8 KB of CHR RAM, so the CHR registers do nothing; the
//   barcode reader is not built.
// - 159: the LZ93D50 with the smaller EEPROM.
// Not built: the EEPROMs. Games that keep their saves there read no data.

#include "core/mappers/counter_clock.h"
#include "core/mappers/mapper_registry.h"
#include "core/mappers/nes_mapper.h"
#include "core/nes_machine.h"

namespace {

struct bandai_fcg_state_t {
    uint8_t chr[8];      // registers 0-7
    uint8_t prg;         // register 8
    uint8_t mirroring;   // register 9
    uint8_t irq_control; // register A: bit 0 counting
    uint8_t ram_control; // register D
    uint16_t latch;      // registers B and C
    uint16_t counter;    // clocks left until the count reaches 0 (0: 65536)
    uint8_t irq_pending; // the IRQ line is asserted
    uint8_t prg_half;    // mapper 153: bit 0 of the last CHR register written
};
static_assert(sizeof(bandai_fcg_state_t) == 18);

enum class fcg_kind { m16, m153, m157, m159 };

class Mapper_Bandai_Fcg : public Nes_Mapper {
public:
    explicit Mapper_Bandai_Fcg(fcg_kind kind) : kind(kind) {
        reg_block = state.chr;
        reg_block_size = sizeof state;
    }

    bool claim_write(cpu_time_t time, uint32_t address, int data) override {
        if (address < 0x8000 && kind == fcg_kind::m16) {
            write_register(time, address, data, true);
            return true;
        }
        return false;
    }

    void write(cpu_time_t time, uint32_t address, int data) override {
        write_register(time, address, data, false);
    }

    // fcg12: the FCG-1/2's counter (no latch).
    void write_register(cpu_time_t time, uint32_t address, int data, bool fcg12) {
        int reg = int(address & 0x0F);
        if (reg < 8) {
            state.chr[reg] = uint8_t(data);
            if (kind == fcg_kind::m153) {
                state.prg_half = uint8_t(data & 1);
                update_prg();
            } else {
                update_chr(reg);
            }
            return;
        }
        switch (reg) {
        case 0x8:
            state.prg = uint8_t(data & 0x0F);
            update_prg();
            break;
        case 0x9:
            state.mirroring = uint8_t(data & 3);
            update_mirroring();
            break;
        case 0xA:
            advance_to(time);
            state.irq_pending = 0;
            state.irq_control = uint8_t(data & 1);
            if (!fcg12) state.counter = state.latch;
            irq_timing_changed();
            break;
        case 0xB:
        case 0xC: {
            int shift = (reg - 0xB) * 8;
            state.latch = uint16_t((state.latch & ~(0xFF << shift)) | (data << shift));
            if (fcg12) {
                advance_to(time);
                state.counter = state.latch;
                irq_timing_changed();
            }
            break;
        }
        case 0xD:
            state.ram_control = uint8_t(data);
            update_save_ram();
            break;
        }
    }

    void advance_to(cpu_time_t time) override {
        int32_t elapsed = clock.catch_up(time);
        if (!elapsed || !(state.irq_control & 1)) return;
        if (elapsed >= clocks_left()) state.irq_pending = 1;
        state.counter = uint16_t(state.counter - elapsed);
    }

    cpu_time_t irq_due_time(cpu_time_t present) override {
        if (state.irq_pending) return present;
        if (!(state.irq_control & 1)) return no_irq;
        return clock.after(clocks_left());
    }

    void finish_frame(cpu_time_t time) override { clock.finish_frame(*this, time); }

    void rebuild_banks() override {
        clock.restart();
        if (kind == fcg_kind::m16) machine->route_to_mapper(0x6000, 0x2000, false, true);
        update_prg();
        for (int i = 0; i < 8; i++) update_chr(i);
        update_mirroring();
        update_save_ram();
    }

private:
    int32_t clocks_left() const { return state.counter ? state.counter : 0x10000; }

    void update_prg() {
        if (kind == fcg_kind::m153) {
            int half = state.prg_half << 4; // in 16 KB banks
            select_prg(0x8000, 14, half | state.prg);
            select_prg(0xC000, 14, half | 0x0F);
        } else {
            select_prg(0x8000, 14, state.prg);
        }
    }

    void update_chr(int slot) {
        if (kind == fcg_kind::m16 || kind == fcg_kind::m159)
            select_chr(uint32_t(slot) * 0x400, 10, state.chr[slot]);
    }

    void update_mirroring() { set_mirroring_mode(state.mirroring); }

    void update_save_ram() {
        if (kind == fcg_kind::m153)
            machine->set_save_ram_mode((state.ram_control & 0x20) != 0, false);
    }

    bandai_fcg_state_t state = {};
    const fcg_kind kind;
    Counter_Clock clock;
};

const mapper_row_t rows[] = {
    {16, any_submapper, "FCG-1/2, LZ93D50 with EEPROM",
     new_board<Mapper_Bandai_Fcg, fcg_kind::m16>},
    {153, any_submapper, "LZ93D50 with 8 KB RAM", new_board<Mapper_Bandai_Fcg, fcg_kind::m153>},
    {157, any_submapper, "Datach", new_board<Mapper_Bandai_Fcg, fcg_kind::m157>},
    {159, any_submapper, "LZ93D50 with the smaller EEPROM",
     new_board<Mapper_Bandai_Fcg, fcg_kind::m159>},
};
const Mapper_Family family(rows);

} // namespace
