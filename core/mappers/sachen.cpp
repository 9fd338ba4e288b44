// Sachen's boards: the latches SA-72008 (mapper 133), SA-72007 (145), SA-008-A
// (148) and SA-0036 (149), the NROM board with a protection read TC-A001-72
// (143), the 8259 register file in its four CHR wirings (141 8259A, 138
// 8259B, 139 8259C, 137 8259D) and the 74LS374N register file (150 SA-015,
// 243 SA-020A). Mapper 146 (Sachen 3015) is NINA-03/06, served by mapper 79's
// board.
//
// The register files take an index at $4100 and its value at $4101, both
// mirrored through $4100-$7FFF where address bits 14, 8 and 0 say so (mask
// $C101). No IRQ; bus conflicts are not modelled.
//
// Details the public descriptions leave open, chosen as the known games need:
// 150's games read the selected register back in the low three bits at $4101
// (the rest open bus); the 74LS374N's mirroring register gives one page for
// $2000 and the other for the rest, horizontal, vertical or one page; the
// 8259's "simple" bit (register 7 bit 0) shows register 0's bank in every
// slot.

#include "core/mappers/latch_mapper.h"
#include "core/mappers/mapper_registry.h"
#include "core/nes_machine.h"

namespace {

// The register of Sachen's latch boards below $8000: $4100-$5FFF where
// address bit 8 is set.
class Sachen_Latch : public Window_Latch {
protected:
    Sachen_Latch() : Window_Latch(0xE100, 0x4100) {}
};

// Mapper 133 (SA-72008, Jovial Race): bit 2 the 32 KB PRG bank, bits 0-1 8 KB
// CHR.
class Mapper_133 : public Sachen_Latch {
    void apply_latch(int latch) override {
        select_prg(0x8000, 15, (latch >> 2) & 1);
        select_chr(0, 13, latch & 3);
    }
};

// Mapper 145 (SA-72007): bit 7 the 8 KB CHR bank.
class Mapper_145 : public Sachen_Latch {
    void apply_latch(int latch) override { select_chr(0, 13, latch >> 7); }
};

// Mapper 148 (SA-008-A, Tengen 800008): at $8000-$FFFF, bit 3 the 32 KB PRG
// bank, bits 0-2 8 KB CHR.
class Mapper_148 : public Applied_Latch {
    void apply_latch(int latch) override {
        select_prg(0x8000, 15, (latch >> 3) & 1);
        select_chr(0, 13, latch & 7);
    }
};

// Mapper 149 (SA-0036): at $8000-$FFFF, bit 7 the 8 KB CHR bank.
class Mapper_149 : public Applied_Latch {
    void apply_latch(int latch) override { select_chr(0, 13, latch >> 7); }
};

// Mapper 143 (TC-A001-72): NROM whose reads of $4100-$5FFF with address bit
// 8 set give the inverted low six address bits (bits 6-7 open bus).
class Mapper_143 : public Nes_Mapper {
public:
    int read(cpu_time_t, uint32_t address) override {
        if (address < 0x4100 || address >= 0x6000 || !(address & 0x100)) return -1;
        return (int(address >> 8) & 0xC0) | (~int(address) & 0x3F);
    }
    void write(cpu_time_t, uint32_t, int) override {}
    void rebuild_banks() override { machine->route_to_mapper(0x4000, 0x2000, true, false); }
};

// An index at $4100 and eight 8-bit registers at $4101.
struct sachen_file_state_t {
    uint8_t index;  // bits 0-2
    uint8_t reg[8]; // as written
};
static_assert(sizeof(sachen_file_state_t) == 9);

class Sachen_Register_File : public Nes_Mapper {
public:
    Sachen_Register_File() {
        reg_block = &state.index;
        reg_block_size = sizeof state;
    }
    void write(cpu_time_t, uint32_t, int) override {}
    bool claim_write(cpu_time_t, uint32_t address, int data) override {
        if (address >= 0x8000 || (address & 0xC100) != 0x4100) return false;
        if (address & 1)
            state.reg[state.index & 7] = uint8_t(data);
        else
            state.index = uint8_t(data & 7);
        apply();
        return true;
    }
    void rebuild_banks() override {
        machine->route_to_mapper(0x4000, 0x4000, false, true);
        apply();
    }

protected:
    virtual void apply() = 0;
    sachen_file_state_t state = {};
};

// The 8259: registers 0-3 the CHR banks of the four 2 KB slots, 4 their
// high bits, 5 the 32 KB PRG bank, 7 bit 0 the simple mode and bits 1-2 the
// nametables (vertical, horizontal, page 0 for $2000 and 1 for the rest,
// page 0). The four chips wire the CHR lines differently.
class Sachen_8259 : public Sachen_Register_File {
public:
    enum wiring_t { chip_a, chip_b, chip_c, chip_d };
    explicit Sachen_8259(wiring_t chip) : wiring(chip) {}

private:
    void apply() override {
        const uint8_t* r = state.reg;
        select_prg(0x8000, 15, r[5] & 7);
        static constexpr uint8_t layouts[4][4] = {
            {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 1, 1, 1}, {0, 0, 0, 0}};
        const uint8_t* p = layouts[(r[7] >> 1) & 3];
        set_nametable_layout(p[0], p[1], p[2], p[3]);
        if (!has_chr_rom()) return;
        if (wiring == chip_d) {
            // 1 KB banks at $0000-$0FFF, register 4's bits above three of
            // them, the last 4 KB fixed at $1000.
            select_chr(0x0000, 10, r[0] & 7);
            select_chr(0x0400, 10, (r[1] & 7) | ((r[4] & 1) << 4));
            select_chr(0x0800, 10, (r[2] & 7) | ((r[4] & 2) << 3));
            select_chr(0x0C00, 10, (r[3] & 7) | ((r[4] & 4) << 2) | ((r[6] & 1) << 3));
            select_chr(0x1000, 12, -1);
            return;
        }
        for (int slot = 0; slot < 4; slot++) {
            int bank = (r[(r[7] & 1) ? 0 : slot] & 7) | ((r[4] & 7) << 3);
            if (wiring == chip_a) bank = (bank << 1) | (slot & 1);
            if (wiring == chip_c) bank = (bank << 2) | (slot & 3);
            select_chr(uint32_t(slot) * 0x800, 11, bank);
        }
    }

    wiring_t wiring;
};

// The 74LS374N: register 5 the 32 KB PRG bank, registers 2, 4 and 6 the CHR
// bank's bits, register 7 bits 1-2 the nametables.
class Sachen_74ls374n : public Sachen_Register_File {
public:
    explicit Sachen_74ls374n(bool sa015) : sa_015(sa015) {}

    int read(cpu_time_t, uint32_t address) override {
        if (!sa_015 || address >= 0x8000 || (address & 0xC101) != 0x4101) return -1;
        return (int(address >> 8) & 0xF8) | (state.reg[state.index & 7] & 7);
    }
    void rebuild_banks() override {
        if (sa_015) machine->route_to_mapper(0x4000, 0x4000, true, false);
        Sachen_Register_File::rebuild_banks();
    }

private:
    void apply() override {
        const uint8_t* r = state.reg;
        if (sa_015) {
            // SA-015 (150): register 6 bits 0-1, then 4 and 2.
            select_prg(0x8000, 15, r[5] & 3);
            select_chr(0, 13, (r[6] & 3) | ((r[4] & 1) << 2) | ((r[2] & 1) << 3));
        } else {
            // SA-020A (243): register 2, 4, then 6 bits 0-1.
            select_prg(0x8000, 15, r[5] & 7);
            select_chr(0, 13, (r[2] & 1) | ((r[4] & 1) << 1) | ((r[6] & 3) << 2));
        }
        static constexpr uint8_t layouts[4][4] = {
            {0, 1, 1, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}, {1, 1, 1, 1}};
        const uint8_t* p = layouts[(r[7] >> 1) & 3];
        set_nametable_layout(p[0], p[1], p[2], p[3]);
    }

    bool sa_015;
};

const mapper_row_t rows[] = {
    {133, any_submapper, "Sachen SA-72008", new_board<Mapper_133>},
    {137, any_submapper, "Sachen 8259D", new_board<Sachen_8259, Sachen_8259::chip_d>},
    {138, any_submapper, "Sachen 8259B", new_board<Sachen_8259, Sachen_8259::chip_b>},
    {139, any_submapper, "Sachen 8259C", new_board<Sachen_8259, Sachen_8259::chip_c>},
    {141, any_submapper, "Sachen 8259A", new_board<Sachen_8259, Sachen_8259::chip_a>},
    {143, any_submapper, "Sachen TC-A001-72", new_board<Mapper_143>},
    {145, any_submapper, "Sachen SA-72007", new_board<Mapper_145>},
    {148, any_submapper, "Sachen SA-008-A, Tengen 800008", new_board<Mapper_148>},
    {149, any_submapper, "Sachen SA-0036", new_board<Mapper_149>},
    {150, any_submapper, "Sachen SA-015 (74LS374N)", new_board<Sachen_74ls374n, true>},
    {243, any_submapper, "Sachen SA-020A (74LS374N)", new_board<Sachen_74ls374n, false>},
};
const Mapper_Family family(rows);

} // namespace
