// Namco 175 and 340 (mapper 210): the Namco 163's banking without its sound,
// IRQ or nametable registers. Eight 1 KB CHR banks at $8000-$BFFF (one per
// $800), three 8 KB PRG banks at $E000, $E800 and $F000 ($E000-$FFFF stays on
// the last bank).
// - The 175 has wired mirroring and 2 KB of RAM at $6000 (enabled by $C000
//   bit 0; kept on here).
// - The 340 has no RAM and takes mirroring from bits 6-7 of the $E000 write:
//   page 0, vertical, page 1, horizontal.
// One mapper number serves both. An NES 2.0 header names the chip
// (submapper 1 the 175, 2 the 340); otherwise the header's mirroring holds
// until a $E000 write sets bits 6-7, which the 175's games leave clear, and
// from then on the 340's mirroring follows every $E000 write.

#include "core/mappers/mapper_registry.h"
#include "core/mappers/nes_mapper.h"
#include "core/nes_machine.h"

namespace {

struct namco175_state_t {
    uint8_t chr[8];    // $8000-$B800
    uint8_t prg[3];    // $E000, $E800, $F000 (bits 0-5)
    uint8_t mirroring; // $E000 bits 6-7, with bit 0 set once a 340 write was seen
};
static_assert(sizeof(namco175_state_t) == 12);

class Mapper_Namco175 : public Nes_Mapper {
public:
    Mapper_Namco175() {
        reg_block = state.chr;
        reg_block_size = sizeof state;
    }

    // The 340's mirroring follows its $E000 writes from power-on.
    void power_on_registers() override {
        if (chip() == namco340) state.mirroring = 1;
    }

    void write(cpu_time_t, uint32_t address, int data) override {
        int i = int(address >> 11) & 15;
        if (i < 8) {
            state.chr[i] = uint8_t(data);
            select_chr(uint32_t(i) * 0x400, 10, data);
        } else if (i >= 12 && i < 15) {
            state.prg[i - 12] = uint8_t(data & 0x3F);
            select_prg(0x8000 + 0x2000 * uint32_t(i - 12), 13, data & 0x3F);
            if (i == 12 && chip() != namco175 && ((data & 0xC0) || state.mirroring)) {
                state.mirroring = uint8_t((data & 0xC0) | 1);
                update_mirroring();
            }
        }
    }

    void rebuild_banks() override {
        if (chip() != namco340) machine->set_save_ram_mode(true, false);
        for (int i = 0; i < 8; i++) select_chr(uint32_t(i) * 0x400, 10, state.chr[i]);
        for (int i = 0; i < 3; i++) select_prg(0x8000 + 0x2000 * uint32_t(i), 13, state.prg[i]);
        update_mirroring();
    }

private:
    enum chip_t { either = 0, namco175 = 1, namco340 = 2 };
    chip_t chip() const {
        int named = submapper();
        return named == 1 || named == 2 ? chip_t(named) : either;
    }

    void update_mirroring() {
        if (!state.mirroring) return; // the header's
        // Bits 6-7 in the 340's order.
        static constexpr uint8_t modes[4] = {mirroring_page_0, mirroring_vertical, mirroring_page_1,
                                             mirroring_horizontal};
        set_mirroring_mode(modes[state.mirroring >> 6]);
    }

    namco175_state_t state = {};
};

const mapper_row_t rows[] = {
    {210, any_submapper, "Namco 175 and 340", new_board<Mapper_Namco175>},
};
const Mapper_Family family(rows);

} // namespace
