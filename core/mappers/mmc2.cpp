// MMC2 (PxROM, mapper 9) and MMC4 (FxROM, mapper 10): CHR latches. Each 4 KB
// half of the pattern space has two bank registers, and a latch that the
// picture unit itself sets by fetching tile $FD or $FE from that half: the
// register of the last such tile fetched is the one shown. A game puts those
// tiles in its nametables (or sprites) to switch banks in the middle of the
// picture.
// - MMC2: an 8 KB PRG bank at $8000 and the last three fixed. The left half's
//   latch answers only to the tiles' first row ($0FD8, $0FE8), the right
//   half's to any row ($1FD8-$1FDF, $1FE8-$1FEF).
// - MMC4: a 16 KB PRG bank at $8000 and the last fixed; both latches answer
//   to any row; 8 KB of RAM at $6000.
// $A000 PRG bank; $B000 and $C000 the left half's banks for $FD and $FE;
// $D000 and $E000 the right half's; $F000 bit 0 mirroring (set =
// horizontal).

#include "core/mappers/mapper_registry.h"
#include "core/mappers/nes_mapper.h"
#include "core/nes_machine.h"

namespace {

struct mmc2_state_t {
    uint8_t prg;       // $A000
    uint8_t chr[4];    // $B000, $C000 (left half, $FD / $FE), $D000, $E000 (right half)
    uint8_t mirroring; // $F000
    uint8_t latch[2];  // per half: 0 after tile $FD, 1 after tile $FE
};
static_assert(sizeof(mmc2_state_t) == 8);

class Mapper_Mmc2 : public Nes_Mapper {
public:
    explicit Mapper_Mmc2(bool mmc4) : mmc4(mmc4) {
        reg_block = &state.prg;
        reg_block_size = sizeof state;
    }
    ~Mapper_Mmc2() override {
        if (machine) machine->ppu().watch_latch_tiles = false;
    }

    void power_on_registers() override { state.latch[0] = state.latch[1] = 1; }

    void write(cpu_time_t, uint32_t address, int data) override {
        switch (address & 0xF000) {
        case 0xA000:
            state.prg = uint8_t(data & 0x0F);
            update_prg();
            break;
        case 0xB000:
        case 0xC000:
        case 0xD000:
        case 0xE000: {
            int r = int(address >> 12) - 0xB;
            state.chr[r] = uint8_t(data & 0x1F);
            select_chr(uint32_t(r >> 1) * 0x1000, 12, state.chr[chr_register(r >> 1)]);
            break;
        }
        case 0xF000:
            state.mirroring = uint8_t(data & 1);
            update_mirroring();
            break;
        }
    }

    void on_pattern_fetch(uint32_t address) override {
        int half = (address >> 12) & 1;
        // The MMC2's left half looks at the first row only.
        if (!mmc4 && half == 0 && (address & 7) != 0) return;
        int latch = ((address >> 4) & 0xFF) == 0xFE ? 1 : 0;
        if (state.latch[half] == latch) return;
        state.latch[half] = uint8_t(latch);
        // Rendering is under way: the picture unit's banks change directly,
        // without the catch-up a CPU write needs.
        machine->ppu().select_chr(uint32_t(half) * 0x1000, 0x1000,
                                  int32_t(state.chr[chr_register(half)]) << 12);
    }

    void rebuild_banks() override {
        machine->ppu().watch_latch_tiles = true;
        if (mmc4) machine->set_save_ram_mode(true, false);
        update_prg();
        for (int half = 0; half < 2; half++)
            select_chr(uint32_t(half) * 0x1000, 12, state.chr[chr_register(half)]);
        update_mirroring();
    }

private:
    // The register the half shows under its latch.
    int chr_register(int half) const { return half * 2 + (state.latch[half] & 1); }

    void update_prg() {
        if (mmc4) {
            select_prg(0x8000, 14, state.prg);
        } else {
            select_prg(0x8000, 13, state.prg);
            select_prg(0xA000, 13, -3);
            select_prg(0xC000, 13, -2);
            select_prg(0xE000, 13, -1);
        }
    }

    void update_mirroring() {
        if (header_four_screen()) return;
        set_mirroring_mode(state.mirroring & 1);
    }

    mmc2_state_t state = {};
    const bool mmc4;
};

const mapper_row_t rows[] = {
    {9, any_submapper, "MMC2, PxROM", new_board<Mapper_Mmc2, false>},
    {10, any_submapper, "MMC4, FxROM", new_board<Mapper_Mmc2, true>},
};
const Mapper_Family family(rows);

} // namespace
