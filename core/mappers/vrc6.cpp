// Konami VRC6 (mappers 24 and 26): PRG as a 16 KB bank at $8000 and an 8 KB
// bank at $C000 over a fixed last 8 KB, CHR in eight 1 KB banks, mirroring,
// 8 KB of RAM at $6000, three extra voices, and the VRC IRQ counter shared
// with the VRC4 and VRC7 (core/mappers/vrc_irq.h). Mapper 26 is the same
// chip on a board that crosses address lines A0 and A1.

#include <cstddef>
#include <cstring>

#include "core/mappers/mapper_registry.h"
#include "core/mappers/nes_mapper.h"
#include "core/mappers/sound_chip_board.h"
#include "core/mappers/vrc6_sound.h"
#include "core/mappers/vrc_irq.h"
#include "core/nes_machine.h"

namespace {

struct vrc6_state_t {
    uint8_t prg_16k;      // $8000: 16 KB bank at $8000
    uint8_t old_sound[9]; // 0; records of an older layout kept the sound registers here
    uint8_t mirroring;    // $B003
    uint8_t prg_8k;       // $C000: 8 KB bank at $C000
    uint8_t chr_banks[8]; // $D000-$D003, $E000-$E003: 1 KB banks
    vrc_irq_state_t irq;  // $F000 latch, $F001 control, then the expiry time
    vrc6_sound_state_t sound;
};
static_assert(sizeof(vrc6_state_t) == 46);
static_assert(offsetof(vrc6_state_t, irq) == 20 && offsetof(vrc6_state_t, sound) == 26);

class Mapper_Vrc6 : public Sound_Chip_Board<Vrc6_Sound> {
public:
    // swap: the address bits the board crosses, 3 (A0 and A1) for mapper
    // 26, 0 for mapper 24.
    explicit Mapper_Vrc6(uint32_t swap) : swap(swap), irq(state.irq, false) {
        reg_block = reinterpret_cast<uint8_t*>(&state);
        reg_block_size = sizeof state;
    }

    void power_on_registers() override {
        // The second-last bank of a 256 KB board.
        state.prg_8k = 0xFE;
        sound.reset();
    }

    void write(cpu_time_t time, uint32_t address, int data) override {
        uint32_t a = address;
        // Only addresses ending in 01 or 10 change under the swap.
        if ((address + 1) & 2) a = address ^ swap;
        if (address >= 0x9000 && address <= 0xBFFF && (a & 3) < 3) {
            sound.write_osc(time, int(address - 0x9000) >> 12, int(a & 3), data);
        } else if (a >= 0xF000) {
            irq_write(time, a, data);
        } else {
            bank_write(a, data);
        }
    }

    void advance_to(cpu_time_t time) override { irq.advance_to(time); }

    cpu_time_t irq_due_time(cpu_time_t present) override { return irq.irq_due_time(present); }

    void finish_frame(cpu_time_t time) override {
        irq.finish_frame(time);
        Sound_Chip_Board::finish_frame(time);
    }

    void save_state(mapper_regs_t* out) const override {
        Nes_Mapper::save_state(out);
        vrc6_sound_state_t s;
        sound.save_state(&s);
        std::memcpy(out->data + offsetof(vrc6_state_t, sound), &s, sizeof s);
    }

    void restore_registers(const mapper_regs_t& in) override {
        Nes_Mapper::restore_registers(in);
        // Records of the older layout kept the nine sound registers in bytes 1-9.
        bool old_layout = false;
        for (uint8_t b : state.old_sound) old_layout |= b != 0;
        if (old_layout) {
            std::memcpy(state.sound.regs, state.old_sound, sizeof state.old_sound);
            std::memset(state.old_sound, 0, sizeof state.old_sound);
        }
        sound.load_state(state.sound);
        start_sound_at_next_frame();
    }

    void rebuild_banks() override {
        machine->set_save_ram_mode(true, false);
        select_prg(0x8000, 14, state.prg_16k);
        select_prg(0xC000, 13, state.prg_8k);
        for (int i = 0; i < 8; i++) select_chr(uint32_t(i) * 0x400, 10, state.chr_banks[i]);
        set_mirroring(state.mirroring);
    }

private:
    void irq_write(cpu_time_t time, uint32_t a, int data) {
        irq.write(time, int(a & 3), data);
        irq_timing_changed();
    }

    void bank_write(uint32_t a, int data) {
        switch (a & 0xF003) {
        case 0x8000:
            state.prg_16k = uint8_t(data);
            select_prg(0x8000, 14, data);
            break;
        case 0xB003:
            state.mirroring = uint8_t(data);
            set_mirroring(data);
            break;
        case 0xC000:
            state.prg_8k = uint8_t(data);
            select_prg(0xC000, 13, data);
            break;
        default:
            if (a >= 0xD000) {
                int slot = int((a >> 11) & 4) | int(a & 3);
                state.chr_banks[slot] = uint8_t(data);
                select_chr(uint32_t(slot) * 0x400, 10, data);
            }
            break;
        }
    }

    // Bit 5 inverts the page choice; bit 3 selects one page for all slots,
    // otherwise bit 2 chooses horizontal over vertical.
    void set_mirroring(int data) {
        int s = (data >> 5) & 1;
        if (data & 0x08) {
            int page = ((data >> 2) & 1) ^ s;
            set_nametable_layout(page, page, page, page);
        } else if (data & 0x04) {
            set_nametable_layout(s, s, 1 - s, 1 - s);
        } else {
            set_nametable_layout(s, 1 - s, s, 1 - s);
        }
    }

    vrc6_state_t state = {};
    const uint32_t swap;
    Vrc_Irq irq;
};

const mapper_row_t rows[] = {
    {24, any_submapper, "VRC6a", new_board<Mapper_Vrc6, 0u>},
    {26, any_submapper, "VRC6b", new_board<Mapper_Vrc6, 3u>},
};
const Mapper_Family family(rows);

} // namespace
