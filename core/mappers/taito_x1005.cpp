// Taito X1-005 (mapper 80) and its variant with nametable control (mapper
// 207). Registers at $7EF0-$7EFF: two 2 KB and four 1 KB CHR banks,
// mirroring, three 8 KB PRG banks ($E000 stays on the last), and the enable
// of the chip's 128 bytes of RAM at $7F00-$7F7F (mirrored at $7F80-$7FFF),
// which answer only while $7EF8 holds $A3.
//
// $7EF0, $7EF1 2 KB CHR banks (bit 0 unused); $7EF2-$7EF5 1 KB CHR banks;
// $7EF6/$7EF7 bit 0 mirroring (set = vertical); $7EF8/$7EF9 RAM enable;
// $7EFA/$7EFB, $7EFC/$7EFD, $7EFE/$7EFF PRG banks at $8000, $A000, $C000.
// On mapper 207 bit 7 of $7EF0 and $7EF1 picks the nametable page of the two
// upper and the two lower slots, and $7EF6 does nothing.
//
// The RAM is kept at the top of the machine's 8 KB save RAM, so that battery
// games keep it in their save file; the rest of $6000-$7FFF has nothing.

#include "core/mappers/mapper_registry.h"
#include "core/mappers/nes_mapper.h"
#include "core/nes_machine.h"

namespace {

struct taito_x1005_state_t {
    uint8_t chr[6];     // $7EF0-$7EF5
    uint8_t mirroring;  // $7EF6
    uint8_t ram_enable; // $7EF8
    uint8_t prg[3];     // $7EFA, $7EFC, $7EFE
    uint8_t spare;      // 0
};
static_assert(sizeof(taito_x1005_state_t) == 12);

constexpr uint8_t ram_unlocked = 0xA3;
constexpr uint32_t ram_offset = 0x1F00; // in the machine's save RAM

class Mapper_Taito_X1005 : public Nes_Mapper {
public:
    explicit Mapper_Taito_X1005(bool nametable_control) : nametable_control(nametable_control) {
        reg_block = state.chr;
        reg_block_size = sizeof state;
    }

    int read(cpu_time_t, uint32_t address) override {
        if (address < 0x7F00 || state.ram_enable != ram_unlocked) return -1;
        return machine->save_ram[ram_offset + (address & 0x7F)];
    }

    bool claim_write(cpu_time_t time, uint32_t address, int data) override {
        if (address >= 0x8000) return Nes_Mapper::claim_write(time, address, data);
        if (address >= 0x7F00) {
            if (state.ram_enable == ram_unlocked) {
                machine->hold_board_ram();
                machine->save_ram[ram_offset + (address & 0x7F)] = uint8_t(data);
            }
            return true;
        }
        if (address < 0x7EF0) return true;
        int reg = int(address & 0x0F);
        if (reg < 6) {
            state.chr[reg] = uint8_t(data);
            update_chr();
        } else if (reg < 8) {
            state.mirroring = uint8_t(data);
            update_mirroring();
        } else if (reg < 10) {
            state.ram_enable = uint8_t(data);
        } else {
            int i = (reg - 10) >> 1;
            state.prg[i] = uint8_t(data);
            select_prg(0x8000 + 0x2000 * uint32_t(i), 13, data);
        }
        return true;
    }

    void write(cpu_time_t, uint32_t, int) override {}

    // Where the chip's RAM lies whatever an NES 2.0 header says (its 128
    // bytes), so that battery files keep one layout.
    int32_t work_ram_size() const override { return 0x2000; }

    void rebuild_banks() override {
        machine->route_to_mapper(0x7800, 0x800, true, true);
        machine->set_save_ram_mode(false, false); // the RAM is the chip's
        for (int i = 0; i < 3; i++) select_prg(0x8000 + 0x2000 * uint32_t(i), 13, state.prg[i]);
        update_chr();
        update_mirroring();
    }

private:
    void update_chr() {
        // On mapper 207 bit 7 is the nametable page, not a bank bit.
        int mask = nametable_control ? 0x7F : 0xFF;
        select_chr(0x0000, 11, (state.chr[0] & mask) >> 1);
        select_chr(0x0800, 11, (state.chr[1] & mask) >> 1);
        for (int i = 0; i < 4; i++) select_chr(0x1000 + 0x400 * uint32_t(i), 10, state.chr[2 + i]);
        if (nametable_control) update_mirroring();
    }

    void update_mirroring() {
        if (nametable_control) {
            int upper = state.chr[0] >> 7, lower = state.chr[1] >> 7;
            set_nametable_layout(upper, upper, lower, lower);
        } else {
            set_mirroring_mode(~state.mirroring & 1); // bit 0 set = vertical
        }
    }

    taito_x1005_state_t state = {};
    const bool nametable_control;
};

const mapper_row_t rows[] = {
    {80, any_submapper, "Taito X1-005", new_board<Mapper_Taito_X1005, false>},
    {207, any_submapper, "Taito X1-005 with nametable control",
     new_board<Mapper_Taito_X1005, true>},
};
const Mapper_Family family(rows);

} // namespace
