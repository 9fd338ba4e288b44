// Taito X1-017 (mapper 82). Registers at $7EF0-$7EFF: two 2 KB and four
// 1 KB CHR banks whose halves can swap, mirroring, the enables of the chip's
// 5 KB of RAM in three parts, and three 8 KB PRG banks ($E000 stays on the
// last) whose numbers sit in bits 2-7 of their registers.
//
// $7EF0, $7EF1 2 KB CHR banks at $0000 and $0800 (bit 0 unused); $7EF2-$7EF5
// 1 KB banks at $1000-$1C00; $7EF6 bit 0 mirroring (set = vertical), bit 1
// swaps the two 4 KB halves; $7EF7 = $CA enables $6000-$67FF, $7EF8 = $69
// $6800-$6FFF, $7EF9 = $84 $7000-$73FF; $7EFA-$7EFC PRG banks at $8000,
// $A000, $C000; $7EFD-$7EFF the IRQ, which no known game uses: kept, not
// built. RAM that is not enabled, and $7400-$7EEF, read as open bus.
//
// The RAM lies in the machine's save RAM at its own addresses, so that
// battery games keep it in their save file.

#include "core/mappers/mapper_registry.h"
#include "core/mappers/nes_mapper.h"
#include "core/nes_machine.h"

namespace {

struct taito_x1017_state_t {
    uint8_t chr[6];        // $7EF0-$7EF5
    uint8_t control;       // $7EF6
    uint8_t ram_enable[3]; // $7EF7-$7EF9
    uint8_t prg[3];        // $7EFA-$7EFC
    uint8_t irq[3];        // $7EFD-$7EFF
};
static_assert(sizeof(taito_x1017_state_t) == 16);

// Each RAM part: its first address, its size and the value that enables it.
struct ram_part_t {
    uint32_t first;
    uint32_t size;
    uint8_t key;
};
constexpr ram_part_t ram_parts[3] = {
    {0x6000, 0x800, 0xCA},
    {0x6800, 0x800, 0x69},
    {0x7000, 0x400, 0x84},
};

class Mapper_Taito_X1017 : public Nes_Mapper {
public:
    Mapper_Taito_X1017() {
        reg_block = state.chr;
        reg_block_size = sizeof state;
    }

    int read(cpu_time_t, uint32_t address) override {
        if (!ram_enabled(address)) return int(address >> 8);
        return machine->save_ram[address & 0x1FFF];
    }

    bool claim_write(cpu_time_t time, uint32_t address, int data) override {
        if (address >= 0x8000) return Nes_Mapper::claim_write(time, address, data);
        if (address >= 0x7EF0) {
            reg_block[address & 0x0F] = uint8_t(data);
            rebuild_banks();
        } else if (ram_enabled(address)) {
            machine->hold_board_ram();
            machine->save_ram[address & 0x1FFF] = uint8_t(data);
        }
        return true;
    }

    void write(cpu_time_t, uint32_t, int) override {}

    // The chip's own RAM, at its own addresses whatever an NES 2.0 header
    // says, so that battery files keep one layout.
    int32_t work_ram_size() const override { return 0x2000; }

    void rebuild_banks() override {
        machine->route_to_mapper(0x6000, 0x2000, true, true);
        machine->set_save_ram_mode(false, false); // the RAM is the chip's
        for (int i = 0; i < 3; i++)
            select_prg(0x8000 + 0x2000 * uint32_t(i), 13, state.prg[i] >> 2);
        uint32_t swap = (state.control & 2) ? 0x1000 : 0;
        select_chr(0x0000 ^ swap, 11, state.chr[0] >> 1);
        select_chr(0x0800 ^ swap, 11, state.chr[1] >> 1);
        for (uint32_t i = 0; i < 4; i++)
            select_chr((0x1000 + 0x400 * i) ^ swap, 10, state.chr[2 + i]);
        set_mirroring_mode(~state.control & 1); // bit 0 set = vertical
    }

private:
    bool ram_enabled(uint32_t address) const {
        for (int i = 0; i < 3; i++) {
            const ram_part_t& p = ram_parts[i];
            if (address >= p.first && address < p.first + p.size)
                return state.ram_enable[i] == p.key;
        }
        return false;
    }

    taito_x1017_state_t state = {};
};

const mapper_row_t rows[] = {
    {82, any_submapper, "Taito X1-017", new_board<Mapper_Taito_X1017>},
};
const Mapper_Family family(rows);

} // namespace
