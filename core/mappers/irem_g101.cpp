// Irem G-101 (mapper 32). Two 8 KB PRG registers ($8000-$8FFF, $A000-$AFFF),
// eight 1 KB CHR registers at $B000-$B007, and $9000-$9FFF: bit 0 the
// mirroring (0 vertical, 1 horizontal), bit 1 the PRG mode (0: the first
// register's bank at $8000 and the second-last bank at $C000; 1: the other
// way round). $E000 always shows the last bank. No IRQ.
//
// Major League's board leaves the mirroring bit unconnected and is
// one-screen. An NES 2.0 header names it with submapper 1; otherwise the
// header (corrected where it is known) says how to mirror, so the header's
// mirroring holds until a game writes $9000-$9FFF.

#include "core/mappers/mapper_registry.h"
#include "core/mappers/nes_mapper.h"

namespace {

struct g101_state_t {
    uint8_t prg[2];  // 8 KB banks of $8000-$8FFF and $A000-$AFFF
    uint8_t chr[8];  // 1 KB banks, $B000-$B007
    uint8_t control; // last $9000-$9FFF value | 0x80; 0 until the first such write
};
static_assert(sizeof(g101_state_t) == 11);

class Mapper_G101 : public Nes_Mapper {
public:
    Mapper_G101() {
        reg_block = state.prg;
        reg_block_size = sizeof state;
    }

    void power_on_registers() override {
        for (int i = 0; i < 8; i++) state.chr[i] = uint8_t(i);
        state.prg[1] = 1;
    }

    void write(cpu_time_t, uint32_t address, int data) override {
        switch (address & 0xF000) {
        case 0x8000: state.prg[0] = uint8_t(data); break;
        case 0x9000: state.control = uint8_t(data | 0x80); break;
        case 0xA000: state.prg[1] = uint8_t(data); break;
        case 0xB000: state.chr[address & 7] = uint8_t(data); break;
        default: return;
        }
        rebuild_banks();
    }

    void rebuild_banks() override {
        bool swapped = (state.control & 0x82) == 0x82;
        select_prg(swapped ? 0xC000 : 0x8000, 13, state.prg[0] & 0x1F);
        select_prg(swapped ? 0x8000 : 0xC000, 13, -2);
        select_prg(0xA000, 13, state.prg[1] & 0x1F);
        select_prg(0xE000, 13, -1);
        for (uint32_t i = 0; i < 8; i++) select_chr(i * 0x400, 10, state.chr[i]);
        if (submapper() == 1)
            set_mirroring_mode(mirroring_page_0);
        else if (state.control & 0x80)
            set_mirroring_mode(state.control & 1 ? mirroring_horizontal : mirroring_vertical);
    }

private:
    g101_state_t state = {};
};

const mapper_row_t rows[] = {
    {32, any_submapper, "Irem G-101", new_board<Mapper_G101>},
};
const Mapper_Family family(rows);

} // namespace
