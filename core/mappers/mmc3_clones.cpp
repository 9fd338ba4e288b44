// Unlicensed boards around an MMC3 clone:
// - Mapper 205 (JC-016-2 multicart): an outer register at $6000-$7FFF, bits
//   0-1 the block: block 0 is the first 256 KB of PRG and of CHR, blocks 1-3
//   the 128 KB at 128 KB x the block. Every MMC3 bank, the fixed ones too,
//   stays inside the block.
// - Mapper 208 (Gouder 37017, Street Fighter IV): a 32 KB PRG register at
//   $4800-$4FFF, bits 0 and 4 (the MMC3's PRG registers are not wired), and
//   a protection chip: an index written at $5000-$57FF, four bytes at
//   $5800-$5FFF read back through a table the index picks. That table is not
//   known here; the bytes read back as written.

#include "core/mappers/mapper_registry.h"
#include "core/mappers/mmc3.h"
#include "core/nes_machine.h"

namespace {

class Mapper_205 : public Mapper_Mmc3 {
public:
    Mapper_205() : Mapper_Mmc3(1) {}

    bool claim_write(cpu_time_t time, uint32_t address, int data) override {
        if (address >= 0x8000) return Nes_Mapper::claim_write(time, address, data);
        if (address < 0x6000) return false;
        record.extra[0] = uint8_t(data & 3);
        update_prg();
        update_chr();
        return true;
    }

    void rebuild_banks() override {
        Mapper_Mmc3::rebuild_banks();
        machine->route_to_mapper(0x6000, 0x2000, false, true);
    }

protected:
    void update_prg() override {
        int block = record.extra[0];
        int base = block << 4, mask = block ? 0x0F : 0x1F; // in 8 KB banks
        uint32_t p = (state.bank_select & 0x40) ? 0xC000 : 0x8000;
        select_prg(p, 13, base | (state.banks[6] & mask));
        select_prg(0xA000, 13, base | (state.banks[7] & mask));
        select_prg(p ^ 0x4000, 13, base | (mask - 1));
        select_prg(0xE000, 13, base | mask);
    }
    void update_chr() override {
        int block = record.extra[0];
        int base = block << 7, mask = block ? 0x7F : 0xFF; // in 1 KB banks
        uint32_t swap = (state.bank_select & 0x80) ? 0x1000 : 0;
        for (uint32_t slot = 0; slot < 8; slot++)
            select_chr((slot * 0x400) ^ swap, 10, base | (chr_bank_1k(int(slot)) & mask));
    }
};

// Record extra bytes: 0 the PRG register, 1 the protection index, 2-5 the
// protection bytes.
class Mapper_208 : public Mapper_Mmc3 {
public:
    Mapper_208() : Mapper_Mmc3(6) {}

    int read(cpu_time_t, uint32_t address) override {
        if (address < 0x5800 || address >= 0x6000) return -1;
        return record.extra[2 + (address & 3)];
    }

    bool claim_write(cpu_time_t time, uint32_t address, int data) override {
        if (address >= 0x8000) return Nes_Mapper::claim_write(time, address, data);
        if (address < 0x4800 || address >= 0x6000) return false;
        if (address < 0x5000) {
            record.extra[0] = uint8_t(data);
            update_prg();
        } else if (address < 0x5800) {
            record.extra[1] = uint8_t(data);
        } else {
            record.extra[2 + (address & 3)] = uint8_t(data);
        }
        return true;
    }

    void rebuild_banks() override {
        Mapper_Mmc3::rebuild_banks();
        machine->route_to_mapper(0x4800, 0x1800, true, true);
    }

protected:
    void update_prg() override {
        int v = record.extra[0];
        select_prg(0x8000, 15, (v & 1) | ((v >> 3) & 2));
    }
};

const mapper_row_t rows[] = {
    {205, any_submapper, "JC-016-2 multicart", new_board<Mapper_205>},
    {208, any_submapper, "Gouder 37017", new_board<Mapper_208>},
};
const Mapper_Family family(rows);

} // namespace
