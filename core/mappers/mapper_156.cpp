// Mapper 156: one switchable 16 KB PRG bank at $8000 with
// the last 16 KB fixed at $C000, eight 1 KB CHR banks, single-screen
// nametables on page 0, and save RAM. The register addresses are decoded
// exactly; their mirrors do nothing.

#include "core/mappers/mapper_registry.h"
#include "core/mappers/nes_mapper.h"
#include "core/nes_machine.h"

namespace {

struct m156_state_t {
    uint8_t prg_bank;     // 16 KB bank at $8000
    uint8_t chr_banks[8]; // 1 KB banks for $0000-$1FFF
};
static_assert(sizeof(m156_state_t) == 9);

class Mapper_156 : public Nes_Mapper {
public:
    Mapper_156() {
        reg_block = &state.prg_bank;
        reg_block_size = sizeof state;
    }

    void power_on_registers() override {
        state.prg_bank = 0;
        for (int i = 0; i < 8; i++) state.chr_banks[i] = uint8_t(i);
        rebuild_banks();
    }

    void write(cpu_time_t, uint32_t address, int data) override {
        if (address == 0xC010) {
            state.prg_bank = uint8_t(data);
            select_prg(0x8000, 14, data);
        } else if (address >= 0xC000 && address <= 0xC003) {
            set_chr(address - 0xC000, data);
        } else if (address >= 0xC008 && address <= 0xC00B) {
            set_chr(address - 0xC004, data);
        }
    }

    // The RAM is always on; setting it here also keeps it in the snapshots
    // taken after restoring one that carried no save RAM.
    void rebuild_banks() override {
        machine->set_save_ram_mode(true, false);
        set_nametable_layout(0, 0, 0, 0);
        select_prg(0x8000, 14, state.prg_bank);
        for (uint32_t i = 0; i < 8; i++) select_chr(i * 0x400, 10, state.chr_banks[i]);
    }

private:
    void set_chr(uint32_t slot, int data) {
        state.chr_banks[slot] = uint8_t(data);
        select_chr(slot * 0x400, 10, data);
    }

    m156_state_t state = {};
};

const mapper_row_t rows[] = {
    {156, any_submapper, "Mapper 156", new_board<Mapper_156>},
};
const Mapper_Family family(rows);

} // namespace
