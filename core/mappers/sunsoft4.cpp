// Sunsoft-4 (mapper 68): four 2 KB CHR banks, one 16 KB PRG bank at $8000
// (the last fixed at $C000), mirroring, and 8 KB of RAM at $6000 switched by
// the PRG register.
//
// $8000, $9000, $A000, $B000 CHR banks; $C000 and $D000 the CHR ROM banks the
// nametables can come from (1 KB banks 128 and up); $E000 mirroring (bits
// 0-1: vertical, horizontal, page 0, page 1) and bit 4 nametables from CHR
// ROM, which After Burner draws its backgrounds with: the mirroring then
// chooses between the two ROM banks as it would between the two pages of
// RAM; $F000 PRG bank (bits 0-3) and bit 4 RAM on.

#include "core/mappers/mapper_registry.h"
#include "core/mappers/nes_mapper.h"
#include "core/nes_machine.h"

namespace {

struct sunsoft4_state_t {
    uint8_t chr[4];      // $8000-$B000
    uint8_t nt_banks[2]; // $C000, $D000
    uint8_t control;     // $E000
    uint8_t prg;         // $F000
};
static_assert(sizeof(sunsoft4_state_t) == 8);

class Mapper_Sunsoft4 : public Nes_Mapper {
public:
    Mapper_Sunsoft4() {
        reg_block = state.chr;
        reg_block_size = sizeof state;
    }

    void write(cpu_time_t, uint32_t address, int data) override {
        int reg = int(address >> 12) - 8;
        if (reg < 4) {
            state.chr[reg] = uint8_t(data);
            select_chr(uint32_t(reg) * 0x800, 11, data);
        } else if (reg < 6) {
            state.nt_banks[reg - 4] = uint8_t(data);
            if (state.control & 0x10) update_mirroring();
        } else if (reg == 6) {
            state.control = uint8_t(data);
            update_mirroring();
        } else {
            state.prg = uint8_t(data);
            update_prg();
        }
    }

    void rebuild_banks() override {
        for (int i = 0; i < 4; i++) select_chr(uint32_t(i) * 0x800, 11, state.chr[i]);
        update_mirroring();
        update_prg();
    }

private:
    void update_mirroring() {
        if (!(state.control & 0x10)) return set_mirroring_mode(state.control);
        const uint8_t* b = mirroring_mode_pages[state.control & 3];
        for (int slot = 0; slot < 4; slot++)
            set_nametable_chr(slot, state.nt_banks[b[slot]] | 0x80);
    }
    void update_prg() {
        select_prg(0x8000, 14, state.prg & 0x0F);
        machine->set_save_ram_mode((state.prg & 0x10) != 0, false);
    }

    sunsoft4_state_t state = {};
};

const mapper_row_t rows[] = {
    {68, any_submapper, "Sunsoft-4", new_board<Mapper_Sunsoft4>},
};
const Mapper_Family family(rows);

} // namespace
