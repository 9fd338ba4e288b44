// Konami VRC7 (mapper 85): PRG in three switchable 8 KB banks under a fixed
// last one, CHR in eight 1 KB banks, one register for mirroring and save
// RAM, the VRC IRQ counter (steps of 455/4 CPU clocks), and six FM voices.
// The chip's register-select input sits on A4 on some boards and on A3 on
// others; A3 is ORed into A4, so one decoder serves both.

#include <cstddef>
#include <cstring>
#include <new>

#include "core/mappers/mapper_registry.h"
#include "core/mappers/nes_mapper.h"
#include "core/mappers/sound_chip_board.h"
#include "core/mappers/vrc7_sound.h"
#include "core/mappers/vrc_irq.h"
#include "core/nes_machine.h"

namespace {

struct vrc7_state_t {
    uint8_t control;      // $E000: bit 1 one page for all slots, bit 0 that page,
                          // or else horizontal over vertical; bit 7 save RAM on,
                          // bit 6 save RAM read-only
    uint8_t prg_banks[3]; // 8 KB at $8000, $A000, $C000
    uint8_t chr_banks[8]; // 1 KB each
    vrc_irq_state_t irq;  // latch, control, then the expiry time
    vrc7_sound_state_t sound;
};
static_assert(sizeof(vrc7_state_t) == 46);
static_assert(offsetof(vrc7_state_t, irq) == 12 && offsetof(vrc7_state_t, sound) == 18);

class Mapper_Vrc7 : public Sound_Chip_Board<Vrc7_Sound> {
public:
    Mapper_Vrc7() : irq(state.irq, false) {
        reg_block = &state.control;
        reg_block_size = sizeof state;
    }

    emu_error_t init() { return sound.init(); }

    void power_on_registers() override {
        // The record is already clear.
        sound.reset();
    }

    void save_state(mapper_regs_t* out) const override {
        Nes_Mapper::save_state(out);
        vrc7_sound_state_t s;
        sound.save_state(&s);
        std::memcpy(out->data + offsetof(vrc7_state_t, sound), &s, sizeof s);
    }

    void load_state(const mapper_regs_t& in) override {
        Nes_Mapper::load_state(in);
        sound.load_state(state.sound);
    }

    void write(cpu_time_t time, uint32_t address, int data) override {
        uint32_t a = address | ((address & 8) << 1);
        uint32_t c = a & 0xF010;
        if (a >= 0xE010) {
            // $E010 latch, $F000 control, $F010 acknowledge; others nothing.
            int reg = c == 0xE010 ? 0 : c == 0xF000 ? 1 : c == 0xF010 ? 2 : 3;
            irq.write(time, reg, data);
            irq_timing_changed();
        } else if (a >= 0xA000 && a < 0xE000) {
            int slot = int((a - 0xA000) >> 12) * 2 + ((a & 0x10) ? 1 : 0);
            state.chr_banks[slot] = uint8_t(data);
            select_chr(uint32_t(slot) * 0x400, 10, data);
        } else {
            switch (c) {
            case 0x8000: set_prg(0, data); break;
            case 0x8010: set_prg(1, data); break;
            case 0x9000: set_prg(2, data); break;
            case 0x9010:
                if (address & 0x20)
                    sound.write_data(time, data);
                else
                    sound.write_address(data);
                break;
            case 0xE000: set_control(data); break;
            }
        }
    }

    void advance_to(cpu_time_t time) override { irq.advance_to(time); }

    cpu_time_t irq_due_time(cpu_time_t present) override { return irq.irq_due_time(present); }

    void finish_frame(cpu_time_t time) override {
        irq.finish_frame(time);
        Sound_Chip_Board::finish_frame(time);
    }

    void rebuild_banks() override {
        for (int i = 0; i < 3; i++)
            select_prg(0x8000 + uint32_t(i) * 0x2000, 13, state.prg_banks[i]);
        for (int i = 0; i < 8; i++) select_chr(uint32_t(i) * 0x400, 10, state.chr_banks[i]);
        set_control(state.control);
    }

private:
    void set_prg(int i, int data) {
        state.prg_banks[i] = uint8_t(data);
        select_prg(0x8000 + uint32_t(i) * 0x2000, 13, data);
    }

    void set_control(int data) {
        state.control = uint8_t(data);
        machine->set_save_ram_mode((data & 0x80) != 0, (data & 0x40) != 0);
        if (data & 2) {
            int page = data & 1;
            set_nametable_layout(page, page, page, page);
        } else if (data & 1) {
            set_nametable_layout(0, 0, 1, 1);
        } else {
            set_nametable_layout(0, 1, 0, 1);
        }
    }

    vrc7_state_t state = {};
    Vrc_Irq irq;
};

// The FM core's tables are allocated with the board; without them the
// cartridge cannot be loaded.
Nes_Mapper* new_vrc7(int) {
    Mapper_Vrc7* mapper = new (std::nothrow) Mapper_Vrc7;
    if (mapper && mapper->init()) {
        delete mapper;
        return nullptr;
    }
    return mapper;
}

const mapper_row_t rows[] = {
    {85, any_submapper, "Konami VRC7", new_vrc7},
};
const Mapper_Family family(rows);

} // namespace
