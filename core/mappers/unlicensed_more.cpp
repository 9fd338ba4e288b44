// More unlicensed boards of Taiwanese and Chinese makers, registers only (no
// IRQ):
// - Mapper 112 (NTDEC, Asder): a register index at $8000 and its value at
//   $A000: R0, R1 8 KB PRG at $8000, $A000 (the last two fixed); R2, R3 2 KB
//   CHR at $0000, $0800 (in 1 KB units); R4-R7 1 KB CHR at $1000-$1C00.
//   $E000 bit 0 mirroring (set = horizontal). $C000 is an outer CHR register
//   that the known games, with at most 256 KB of CHR, leave at 0: kept, not
//   wired.
// - Mapper 164 (Dongda, Yancheng): a 32 KB PRG bank, bits 0-3 from $5000,
//   the bits above from $5100 (address & $F300 decodes); 8 KB of RAM, CHR
//   RAM. It powers on in the last bank.
// - Mappers 166 and 167 (Subor): four registers by A13-A14. The 16 KB bank
//   is ((R0 ^ R1) & $10) << 1 | ((R2 ^ R3) & $1F); R1 bit 3 maps it as 32 KB
//   (even bank first on 166, odd first on 167), else R1 bit 2 fixes $8000 at
//   bank $1F and switches $C000, else $8000 switches and $C000 is fixed at
//   bank 7 (166) or $20 (167). CHR RAM.
// - Mapper 171 (Kaiser KS-7058): 4 KB CHR banks at $0000 from $F000-$F07F
//   and at $1000 from $F080-$F0FF (mirrored up to $FFFF); 32 KB of PRG.
// - Mapper 177 (Hengedianzi): a latch at $8000-$FFFF, bits 0-4 the 32 KB PRG
//   bank, bit 5 mirroring (set = horizontal); 8 KB of RAM, CHR RAM.
// - Mapper 178 (Waixing, educational cartridges): $4800 bit 0 mirroring (set
//   = horizontal), bits 1-2 the PRG layout; $4801 the inner and $4802 the
//   outer 16 KB bank (bank = outer x 8 + inner bits 0-2); $4803 the RAM
//   bank. Layouts: 0 32 KB (the bank's pair), 1 the bank at $8000 and the
//   last of its eight at $C000, 2 the bank at both, 3 as 1. The board's
//   32 KB of RAM is built as 8 KB: $4803 is kept, not wired.
// - Mapper 218 (Magic Floor): no CHR chip and no registers. The console's 2
//   KB of nametable RAM holds the patterns as well, its A10 wired to PPU
//   A10 (header vertical), A11 (horizontal), A12 (four-screen bit, otherwise
//   horizontal) or A13 (four-screen bit, vertical). Built on 2 KB of the
//   picture unit's CHR RAM, which the pattern and nametable slots share. An
//   image with CHR ROM keeps its patterns and the console's nametables.

#include "core/mappers/latch_mapper.h"
#include "core/mappers/mapper_registry.h"
#include "core/mappers/nes_mapper.h"
#include "core/nes_machine.h"

namespace {

// The boards here whose state is up to eight register bytes.
struct small_regs_state_t {
    uint8_t regs[8];
};
static_assert(sizeof(small_regs_state_t) == 8);

class Register_Board : public Nes_Mapper {
protected:
    explicit Register_Board(int count) {
        reg_block = state.regs;
        reg_block_size = count;
    }
    small_regs_state_t state = {};
};

struct mapper_112_state_t {
    uint8_t regs[8];   // R0-R7
    uint8_t index;     // last $8000 write, bits 0-2
    uint8_t outer;     // $C000
    uint8_t mirroring; // $E000
};
static_assert(sizeof(mapper_112_state_t) == 11);

class Mapper_112 : public Nes_Mapper {
public:
    Mapper_112() {
        reg_block = state.regs;
        reg_block_size = sizeof state;
    }

    void write(cpu_time_t, uint32_t address, int data) override {
        switch (address & 0xE000) {
        case 0x8000: state.index = uint8_t(data & 7); return;
        case 0xA000: state.regs[state.index & 7] = uint8_t(data); break;
        case 0xC000: state.outer = uint8_t(data); return;
        case 0xE000: state.mirroring = uint8_t(data); break;
        }
        rebuild_banks();
    }

    void rebuild_banks() override {
        const uint8_t* r = state.regs;
        select_prg(0x8000, 13, r[0]);
        select_prg(0xA000, 13, r[1]);
        select_prg(0xC000, 13, -2);
        select_chr(0x0000, 11, r[2] >> 1);
        select_chr(0x0800, 11, r[3] >> 1);
        for (uint32_t i = 0; i < 4; i++) select_chr(0x1000 + 0x400 * i, 10, r[4 + i]);
        set_mirroring_mode(state.mirroring & 1);
    }

private:
    mapper_112_state_t state = {};
};

class Mapper_164 : public Register_Board {
public:
    Mapper_164() : Register_Board(2) {}

    void power_on_registers() override { state.regs[0] = state.regs[1] = 0xFF; }

    bool claim_write(cpu_time_t time, uint32_t address, int data) override {
        if (address >= 0x8000) return Nes_Mapper::claim_write(time, address, data);
        switch (address & 0xF300) {
        case 0x5000: state.regs[0] = uint8_t(data); break;
        case 0x5100: state.regs[1] = uint8_t(data); break;
        default: return false;
        }
        update_prg();
        return true;
    }

    void write(cpu_time_t, uint32_t, int) override {}

    void rebuild_banks() override {
        machine->route_to_mapper(0x5000, 0x1000, false, true);
        machine->set_save_ram_mode(true, false);
        update_prg();
    }

private:
    void update_prg() { select_prg(0x8000, 15, (state.regs[0] & 0x0F) | (state.regs[1] << 4)); }
};

class Mapper_Subor : public Register_Board {
public:
    explicit Mapper_Subor(bool m167) : Register_Board(4), m167(m167) {}

    void write(cpu_time_t, uint32_t address, int data) override {
        state.regs[(address >> 13) & 3] = uint8_t(data);
        rebuild_banks();
    }

    void rebuild_banks() override {
        const uint8_t* r = state.regs;
        int bank = (((r[0] ^ r[1]) & 0x10) << 1) | ((r[2] ^ r[3]) & 0x1F);
        if (r[1] & 0x08) {
            bank &= ~1;
            select_prg(0x8000, 14, bank + (m167 ? 1 : 0));
            select_prg(0xC000, 14, bank + (m167 ? 0 : 1));
        } else if (r[1] & 0x04) {
            select_prg(0x8000, 14, 0x1F);
            select_prg(0xC000, 14, bank);
        } else {
            select_prg(0x8000, 14, bank);
            select_prg(0xC000, 14, m167 ? 0x20 : 0x07);
        }
    }

private:
    const bool m167;
};

class Mapper_171 : public Register_Board {
public:
    Mapper_171() : Register_Board(2) {}

    void write(cpu_time_t, uint32_t address, int data) override {
        if (address < 0xF000) return;
        state.regs[(address >> 7) & 1] = uint8_t(data);
        rebuild_banks();
    }

    void rebuild_banks() override {
        select_prg(0x8000, 15, 0);
        select_chr(0x0000, 12, state.regs[0]);
        select_chr(0x1000, 12, state.regs[1]);
    }
};

class Mapper_177 : public Applied_Latch {
public:
    void rebuild_banks() override {
        machine->set_save_ram_mode(true, false);
        apply_latch(state.latch);
    }

protected:
    void apply_latch(int latch) override {
        select_prg(0x8000, 15, latch & 0x1F);
        set_mirroring_mode((latch >> 5) & 1);
    }
};

class Mapper_178 : public Register_Board {
public:
    Mapper_178() : Register_Board(4) {}

    bool claim_write(cpu_time_t time, uint32_t address, int data) override {
        if (address >= 0x8000) return Nes_Mapper::claim_write(time, address, data);
        if (address < 0x4800 || address >= 0x5000) return false;
        state.regs[address & 3] = uint8_t(data);
        rebuild_banks();
        return true;
    }

    void write(cpu_time_t, uint32_t, int) override {}

    void rebuild_banks() override {
        machine->route_to_mapper(0x4800, 0x800, false, true);
        machine->set_save_ram_mode(true, false);
        const uint8_t* r = state.regs;
        int bank = (r[2] << 3) | (r[1] & 7);
        switch ((r[0] >> 1) & 3) {
        case 0: select_prg(0x8000, 15, bank >> 1); break;
        case 2:
            select_prg(0x8000, 14, bank);
            select_prg(0xC000, 14, bank);
            break;
        default:
            select_prg(0x8000, 14, bank);
            select_prg(0xC000, 14, bank | 7);
            break;
        }
        set_mirroring_mode(r[0] & 1);
    }
};

class Mapper_218 : public Nes_Mapper {
public:
    void write(cpu_time_t, uint32_t, int) override {}

    void rebuild_banks() override {
        int line = header_vertical_mirroring() ? 10 : 11;
        if (header_four_screen()) line = header_vertical_mirroring() ? 13 : 12;
        auto page = [line](uint32_t address) { return int(address >> line) & 1; };
        if (has_chr_rom()) {
            // An image that brings CHR ROM anyway: its patterns, and the
            // console's nametables wired as the header says.
            set_nametable_layout(page(0x2000), page(0x2400), page(0x2800), page(0x2C00));
            return;
        }
        for (uint32_t slot = 0; slot < 8; slot++) select_chr(slot * 0x400, 10, page(slot * 0x400));
        for (uint32_t slot = 0; slot < 4; slot++)
            machine->ppu().set_nametable_in_chr_ram(int(slot), page(0x2000 + slot * 0x400) * 0x400);
    }
};

const mapper_row_t rows[] = {
    {112, any_submapper, "NTDEC, Asder", new_board<Mapper_112>},
    {164, any_submapper, "Dongda, Yancheng", new_board<Mapper_164>},
    {166, any_submapper, "Subor", new_board<Mapper_Subor, false>},
    {167, any_submapper, "Subor, odd bank first", new_board<Mapper_Subor, true>},
    {171, any_submapper, "Kaiser KS-7058", new_board<Mapper_171>},
    {177, any_submapper, "Hengedianzi", new_board<Mapper_177>},
    {178, any_submapper, "Waixing educational", new_board<Mapper_178>},
    {218, any_submapper, "Magic Floor", new_board<Mapper_218>},
};
const Mapper_Family family(rows);

} // namespace
