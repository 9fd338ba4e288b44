// Konami VRC1 (mapper 75): three switchable 8 KB PRG banks ($E000 stays on
// the last), two 4 KB CHR banks whose fifth bit sits in the mirroring
// register, and vertical or horizontal mirroring. No RAM, no IRQ.
//
// $8000 PRG $8000, $A000 PRG $A000, $C000 PRG $C000; $9000 bit 0 mirroring
// (set = horizontal), bits 1 and 2 the high bits of the two CHR banks; $E000
// and $F000 the low four bits of the CHR banks at $0000 and $1000.

#include "core/mappers/mapper_registry.h"
#include "core/mappers/nes_mapper.h"

namespace {

struct vrc1_state_t {
    uint8_t prg[3];  // $8000, $A000, $C000
    uint8_t control; // $9000
    uint8_t chr[2];  // $E000, $F000: low four bits
};
static_assert(sizeof(vrc1_state_t) == 6);

class Mapper_Vrc1 : public Nes_Mapper {
public:
    Mapper_Vrc1() {
        reg_block = state.prg;
        reg_block_size = sizeof state;
    }

    void write(cpu_time_t, uint32_t address, int data) override {
        switch (address & 0xF000) {
        case 0x8000: state.prg[0] = uint8_t(data & 0x0F); break;
        case 0xA000: state.prg[1] = uint8_t(data & 0x0F); break;
        case 0xC000: state.prg[2] = uint8_t(data & 0x0F); break;
        case 0x9000: state.control = uint8_t(data & 0x07); break;
        case 0xE000: state.chr[0] = uint8_t(data & 0x0F); break;
        case 0xF000: state.chr[1] = uint8_t(data & 0x0F); break;
        default: return;
        }
        rebuild_banks();
    }

    void rebuild_banks() override {
        for (int i = 0; i < 3; i++) select_prg(0x8000 + 0x2000 * uint32_t(i), 13, state.prg[i]);
        select_chr(0x0000, 12, state.chr[0] | ((state.control & 0x02) << 3));
        select_chr(0x1000, 12, state.chr[1] | ((state.control & 0x04) << 2));
        if (header_four_screen()) return;
        set_mirroring_mode(state.control & 1);
    }

private:
    vrc1_state_t state = {};
};

const mapper_row_t rows[] = {
    {75, any_submapper, "Konami VRC1", new_board<Mapper_Vrc1>},
};
const Mapper_Family family(rows);

} // namespace
