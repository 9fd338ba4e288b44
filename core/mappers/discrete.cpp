// The discrete-logic boards: a latch or a few, written through the ROM area
// or a window below it; no IRQ, no timers, no sound. Bus conflicts are not
// modelled (the written value is used as written, whatever the ROM holds at
// that address), except where an NES 2.0 header asks for them (submapper 2
// of mappers 2, 3 and 7) and on AGCI 50282, whose conflict is what sets its
// lowest bit.
//
// Some boards re-apply only what a write changed; their rebuild_banks
// complements the stored latch first so that a replay of the stored value
// counts every field as changed. The rest (on Applied_Latch, in
// latch_mapper.h) re-apply their whole mapping on every write, so that
// rebuild_banks and write share one apply.

#include "core/mappers/latch_mapper.h"
#include "core/mappers/mapper_registry.h"
#include "core/nes_machine.h"

namespace {

// A latch board whose NES 2.0 submapper says whether the ROM drives the data
// bus against the CPU's write: with 2 the latch takes the AND of the two;
// with 1, and on iNES 1 images, the written value. Replays of the stored
// latch (address 0) take it as it is.
class Conflicting_Latch : public Latch_Mapper {
protected:
    int latched(uint32_t address, int data) const {
        if (submapper() != 2 || address < 0x8000) return data;
        return data & machine->code_byte(address);
    }
};

// Mapper 0: no registers.
class Mapper_Nrom : public Nes_Mapper {
public:
    void write(cpu_time_t, uint32_t, int) override {}
    void rebuild_banks() override {}
};

// Mapper 2 (UxROM): 16 KB at $8000, the last 16 KB fixed at $C000. All eight
// bits select the bank, so 256 KB boards need no special case. The board also
// gets 8 KB of save RAM at $6000.
class Mapper_Unrom : public Conflicting_Latch {
public:
    void write(cpu_time_t, uint32_t address, int data) override {
        data = latched(address, data);
        state.latch = uint8_t(data);
        select_prg(0x8000, 14, data);
    }
    void rebuild_banks() override {
        machine->set_save_ram_mode(true, false);
        select_prg(0x8000, 14, state.latch);
    }
};

// Mapper 3 (CNROM): 8 KB CHR banks, three bits.
class Mapper_Cnrom : public Conflicting_Latch {
public:
    void write(cpu_time_t, uint32_t address, int data) override {
        data = latched(address, data);
        state.latch = uint8_t(data);
        select_chr(0, 13, data & 7);
    }
    void rebuild_banks() override { select_chr(0, 13, state.latch & 7); }
};

// Mapper 7 (AxROM): 32 KB PRG in bits 0-3 (the fourth for 512 KB boards),
// single-screen page in bit 4.
class Mapper_Aorom : public Conflicting_Latch {
public:
    void write(cpu_time_t, uint32_t address, int data) override {
        data = latched(address, data);
        int changed = state.latch ^ data;
        state.latch = uint8_t(data);
        if (changed & 0x10) {
            int page = (data >> 4) & 1;
            set_nametable_layout(page, page, page, page);
        }
        if (changed & 0x0F) select_prg(0x8000, 15, state.latch & 0x0F);
    }
    void rebuild_banks() override { replay_latch(); }
};

// Mapper 11 (Color Dreams): 32 KB PRG in bits 0-3, 8 KB CHR in bits 4-7.
class Mapper_Color_Dreams : public Latch_Mapper {
public:
    void write(cpu_time_t, uint32_t, int data) override {
        int changed = state.latch ^ data;
        state.latch = uint8_t(data);
        if (changed & 0x0F) select_prg(0x8000, 15, data & 0x0F);
        if (changed & 0xF0) select_chr(0, 13, state.latch >> 4);
    }
    void rebuild_banks() override { replay_latch(); }
};

// Mapper 34: a 32 KB PRG latch written anywhere in $8000-$FFFF, all eight
// bits (the BNROM wiring, NES 2.0 submapper 2; without a submapper
// NINA-001's registers at $7FFD-$7FFF are not decoded).
class Mapper_Nina1 : public Latch_Mapper {
public:
    void write(cpu_time_t, uint32_t, int data) override {
        state.latch = uint8_t(data);
        select_prg(0x8000, 15, data);
    }
    void rebuild_banks() override { write(0, 0, state.latch); }
};

// Mapper 34 as an NES 2.0 header's submapper 1 names it (AVE NINA-001):
// registers at $7FFD-$7FFF over the top of the cartridge RAM, which takes
// the writes too: a 32 KB PRG bank, then 4 KB CHR banks at $0000 and $1000.
struct nina001_state_t {
    uint8_t regs[3]; // $7FFD-$7FFF
};
static_assert(sizeof(nina001_state_t) == 3);

class Mapper_Nina001 : public Nes_Mapper {
public:
    Mapper_Nina001() {
        reg_block = state.regs;
        reg_block_size = sizeof state;
    }
    void write(cpu_time_t, uint32_t, int) override {}
    bool claim_write(cpu_time_t, uint32_t address, int data) override {
        if (address < 0x7FFD || address > 0x7FFF) return false;
        state.regs[address - 0x7FFD] = uint8_t(data);
        apply();
        return false;
    }
    void rebuild_banks() override {
        machine->set_save_ram_mode(true, false);
        machine->route_to_mapper(0x7800, 0x800, false, true);
        apply();
    }

private:
    void apply() {
        select_prg(0x8000, 15, state.regs[0]);
        select_chr(0x0000, 12, state.regs[1]);
        select_chr(0x1000, 12, state.regs[2]);
    }
    nina001_state_t state = {};
};

// Mapper 66 (GxROM): 32 KB PRG in bits 4-5, 8 KB CHR in bits 0-1.
class Mapper_Gnrom : public Latch_Mapper {
public:
    void write(cpu_time_t, uint32_t, int data) override {
        int changed = state.latch ^ data;
        state.latch = uint8_t(data);
        if (changed & 0x30) select_prg(0x8000, 15, (data >> 4) & 3);
        if (changed & 0x03) select_chr(0, 13, state.latch & 3);
    }
    void rebuild_banks() override { replay_latch(); }
};

// Mapper 71 (Camerica): 16 KB at $8000 through $C000-$FFFF, the last 16 KB
// fixed. Only some boards wire the single-screen select at $9000-$9FFF, so
// unless an NES 2.0 header says the board has it, the header's mirroring
// holds until a game writes there.
struct camerica_state_t {
    uint8_t prg_bank;  // last $C000-$FFFF value
    uint8_t mirroring; // last $9000-$9FFF value | 0x80; 0 until the first such write
    uint8_t unused;    // always 0
};
static_assert(sizeof(camerica_state_t) == 3);

class Mapper_Camerica : public Nes_Mapper {
public:
    Mapper_Camerica() {
        reg_block = &state.prg_bank;
        reg_block_size = sizeof state;
    }
    // NES 2.0 submapper 1 names the boards with the register (Fire Hawk): it
    // selects page 0 from power-on.
    void power_on_registers() override {
        if (submapper() == 1) state.mirroring = 0x80;
    }
    void write(cpu_time_t, uint32_t address, int data) override {
        if (address >= 0xC000) {
            state.prg_bank = uint8_t(data);
            select_prg(0x8000, 14, data);
        } else if ((address & 0xF000) == 0x9000) {
            state.mirroring = uint8_t(data | 0x80);
            int page = (data >> 4) & 1;
            set_nametable_layout(page, page, page, page);
        }
    }
    void rebuild_banks() override {
        write(0, 0xC000, state.prg_bank);
        if (state.mirroring & 0x80) write(0, 0x9000, state.mirroring);
    }

private:
    camerica_state_t state = {};
};

// Mapper 87: an 8 KB CHR latch at $6000, bank in bits 1 and up. No save RAM.
class Mapper_87 : public Latch_Mapper {
public:
    void write(cpu_time_t, uint32_t, int) override {}
    bool claim_write(cpu_time_t, uint32_t address, int data) override {
        if (address != 0x6000) return false;
        state.latch = uint8_t(data);
        select_chr(0, 13, data >> 1);
        return true;
    }
    void rebuild_banks() override {
        machine->route_to_mapper(0x6000, 1, false, true);
        select_chr(0, 13, state.latch >> 1);
    }
};

// Mapper 232 (Camerica Quattro): four 64 KB blocks, each a UNROM-like 16 KB
// switch with its last bank fixed at $C000.
struct quattro_state_t {
    uint8_t block; // $8000-$BFFF: bits 3-4 select the 64 KB block
    uint8_t page;  // $C000-$FFFF: bits 0-1 select the 16 KB bank in the block
};
static_assert(sizeof(quattro_state_t) == 2);

class Mapper_Quattro : public Nes_Mapper {
public:
    Mapper_Quattro() {
        reg_block = &state.block;
        reg_block_size = sizeof state;
    }
    void power_on_registers() override {
        state.block = 0;
        state.page = 3;
    }
    void write(cpu_time_t, uint32_t address, int data) override {
        if (address >= 0xC000)
            state.page = uint8_t(data);
        else
            state.block = uint8_t(data);
        rebuild_banks();
    }
    void rebuild_banks() override {
        int block = (state.block >> 1) & 0x0C;
        select_prg(0x8000, 14, block | (state.page & 3));
        select_prg(0xC000, 14, block + 3);
    }

private:
    quattro_state_t state = {};
};

// Mapper 13 (CPROM): 32 KB of PRG, 16 KB of CHR RAM. $0000-$0FFF always
// shows the first 4 KB; bits 0-1 choose the 4 KB at $1000.
class Mapper_Cprom : public Applied_Latch {
public:
    Mapper_Cprom() { chr_ram_bytes = 0x4000; }

private:
    void apply_latch(int latch) override {
        select_chr(0x0000, 12, 0);
        select_chr(0x1000, 12, latch & 3);
    }
};

// Mapper 70 (Bandai 74161): 16 KB PRG at $8000 in bits 4-7, the last 16 KB
// fixed; 8 KB CHR in bits 0-3. Mirroring is wired.
class Mapper_70 : public Applied_Latch {
    void apply_latch(int latch) override {
        select_prg(0x8000, 14, latch >> 4);
        select_chr(0, 13, latch & 0x0F);
    }
};

// Mapper 152 (Bandai 74161 with a one-screen select): as mapper 70 with three
// PRG bits; bit 7 picks the nametable page.
class Mapper_152 : public Applied_Latch {
    void apply_latch(int latch) override {
        select_prg(0x8000, 14, (latch >> 4) & 7);
        select_chr(0, 13, latch & 0x0F);
        set_mirroring_mode(latch >> 7 ? mirroring_page_1 : mirroring_page_0);
    }
};

// Mapper 78: 16 KB PRG at $8000 in bits 0-2 (the last 16 KB fixed), 8 KB CHR
// in bits 4-7, and bit 3 for the nametables. Two wirings share the number:
// Irem's (Holy Diver, NES 2.0 submapper 3) switches horizontal/vertical,
// Jaleco's JF-16 (Uchuusen Cosmo Carrier, submapper 1) one-screen page 0/1.
// Without a submapper, the four-screen header bit that Holy Diver images
// carry picks Irem's wiring.
class Mapper_78 : public Applied_Latch {
    void apply_latch(int latch) override {
        select_prg(0x8000, 14, latch & 7);
        select_chr(0, 13, latch >> 4);
        bool bit = (latch & 0x08) != 0;
        if (irem_wiring())
            set_mirroring_mode(bit ? mirroring_vertical : mirroring_horizontal);
        else
            set_mirroring_mode(bit ? mirroring_page_1 : mirroring_page_0);
    }
    bool irem_wiring() const {
        if (submapper() == 3) return true;
        if (submapper() == 1) return false;
        return header_four_screen();
    }
};

// The NINA-03/06 register: written at $4100-$5FFF where address bit 8 is set;
// the sound unit's registers stay its own.
class Nina_Latch : public Window_Latch {
protected:
    Nina_Latch() : Window_Latch(0xE100, 0x4100) {}
};

// Mapper 79 (NINA-03/06): 32 KB PRG in bit 3, 8 KB CHR in bits 0-2. Mirroring
// is wired.
class Mapper_79 : public Nina_Latch {
    void apply_latch(int latch) override {
        select_prg(0x8000, 15, (latch >> 3) & 1);
        select_chr(0, 13, latch & 7);
    }
};

// Mapper 113 (NINA-03/06 multicart): 32 KB PRG in bits 3-5, 8 KB CHR in bits
// 0-2 with bit 6 above them, and bit 7 for vertical (1) or horizontal
// mirroring.
class Mapper_113 : public Nina_Latch {
    void apply_latch(int latch) override {
        select_prg(0x8000, 15, (latch >> 3) & 7);
        select_chr(0, 13, (latch & 7) | ((latch >> 3) & 8));
        set_mirroring_mode(latch & 0x80 ? mirroring_vertical : mirroring_horizontal);
    }
};

// Mapper 89 (Sunsoft-2 on the Sunsoft-3 board): 16 KB PRG at $8000 in bits
// 4-6 (the last 16 KB fixed), 8 KB CHR in bits 0-2 with bit 7 above them,
// bit 3 the one-screen page.
class Mapper_89 : public Applied_Latch {
    void apply_latch(int latch) override {
        select_prg(0x8000, 14, (latch >> 4) & 7);
        select_chr(0, 13, (latch & 7) | ((latch >> 4) & 8));
        set_mirroring_mode(latch & 0x08 ? mirroring_page_1 : mirroring_page_0);
    }
};

// Mapper 93 (Sunsoft-2 on the Sunsoft-3R board): 16 KB PRG at $8000 in bits
// 4-6 (the last 16 KB fixed), 8 KB of CHR RAM that bit 0 enables; while it
// is clear pattern reads give $FF and writes are lost. Mirroring is wired.
// The games always write bit 0 set; the latch starts with it set.
class Mapper_93 : public Applied_Latch {
    void power_on_registers() override { state.latch = 1; }
    void apply_latch(int latch) override {
        select_prg(0x8000, 14, (latch >> 4) & 7);
        if (latch & 1)
            select_chr(0, 13, 0);
        else
            blank_chr(0, 13);
    }
};

// The register of Jaleco's and Sunsoft's boards at $6000-$7FFF, which have no
// RAM there.
class Latch_At_6000 : public Window_Latch {
protected:
    Latch_At_6000() : Window_Latch(0xE000, 0x6000) {}
};

// Mapper 140 (Jaleco JF-11/JF-14): 32 KB PRG in bits 4-5, 8 KB CHR in bits
// 0-3. Mirroring is wired.
class Mapper_140 : public Latch_At_6000 {
    void apply_latch(int latch) override {
        select_prg(0x8000, 15, (latch >> 4) & 3);
        select_chr(0, 13, latch & 0x0F);
    }
};

// Mapper 184 (Sunsoft-1): PRG fixed, 4 KB CHR at $0000 in bits 0-2 and at
// $1000 in bits 4-6. Mirroring is wired.
class Mapper_184 : public Latch_At_6000 {
    void apply_latch(int latch) override {
        select_chr(0x0000, 12, latch & 7);
        select_chr(0x1000, 12, (latch >> 4) & 7);
    }
};

// Mapper 144 (AGCI 50282, Death Race): the Color Dreams layout (32 KB PRG in
// bits 0-3, 8 KB CHR in bits 4-7), but the CPU's data line 0 does not reach
// the latch: the ROM byte at the written address drives it, and the other
// bits are what the CPU and the ROM both drive (their AND).
class Mapper_144 : public Applied_Latch {
public:
    void write(cpu_time_t, uint32_t address, int data) override {
        int rom = machine->peek(address);
        Applied_Latch::write(0, address, (data & rom & 0xFE) | (rom & 1));
    }

private:
    void apply_latch(int latch) override {
        select_prg(0x8000, 15, latch & 0x0F);
        select_chr(0, 13, latch >> 4);
    }
};

// Mapper 180 (Crazy Climber's UNROM): the first 16 KB fixed at $8000 and the
// latch's bank at $C000, all eight bits.
class Mapper_180 : public Applied_Latch {
    void apply_latch(int latch) override {
        select_prg(0x8000, 14, 0);
        select_prg(0xC000, 14, latch);
    }
};

// Mapper 185 (CNROM with a copy-protection diode pattern): the latch enables
// the CHR ROM only for the values the board is wired for; otherwise pattern
// reads give $FF and the games see that their check failed. NES 2.0
// submappers 4-7 name the wiring: enabled when the low two bits are 0, 1, 2
// or 3. Without one the rule is the one that fits the known games: enabled
// when the low four bits are not all zero and the value is not $13.
class Mapper_185 : public Applied_Latch {
    void apply_latch(int latch) override {
        const int wiring = submapper();
        bool enabled = wiring >= 4 && wiring <= 7 ? (latch & 3) == wiring - 4
                                                  : (latch & 0x0F) != 0 && latch != 0x13;
        if (enabled)
            select_chr(0, 13, 0);
        else
            blank_chr(0, 13);
    }
};

// Mapper 193 (NTDEC TC-112): registers at $6000-$7FFF by address bits 0-1:
// 4 KB CHR at $0000 ($6000, in 1 KB units with the low two bits ignored),
// 2 KB CHR at $1000 and at $1800 ($6001, $6002, low bit ignored), 8 KB PRG
// at $8000 ($6003); $A000-$FFFF show the last 24 KB. Mirroring is wired.
struct tc112_state_t {
    uint8_t regs[4]; // $6000-$6003 as last written
};
static_assert(sizeof(tc112_state_t) == 4);

class Mapper_193 : public Nes_Mapper {
public:
    Mapper_193() {
        reg_block = state.regs;
        reg_block_size = sizeof state;
    }
    void write(cpu_time_t, uint32_t, int) override {}
    bool claim_write(cpu_time_t, uint32_t address, int data) override {
        if (address >= 0x8000) return false;
        state.regs[address & 3] = uint8_t(data);
        apply();
        return true;
    }
    void rebuild_banks() override {
        machine->route_to_mapper(0x6000, 0x2000, false, true);
        apply();
    }

private:
    void apply() {
        select_chr(0x0000, 12, state.regs[0] >> 2);
        select_chr(0x1000, 11, state.regs[1] >> 1);
        select_chr(0x1800, 11, state.regs[2] >> 1);
        select_prg(0x8000, 13, state.regs[3]);
        select_prg(0xA000, 13, -3);
        select_prg(0xC000, 13, -2);
        select_prg(0xE000, 13, -1);
    }

    tc112_state_t state = {};
};

const mapper_row_t rows[] = {
    {0, any_submapper, "NROM", new_board<Mapper_Nrom>},
    {2, any_submapper, "UxROM", new_board<Mapper_Unrom>},
    {3, any_submapper, "CNROM", new_board<Mapper_Cnrom>},
    {7, any_submapper, "AxROM", new_board<Mapper_Aorom>},
    {11, any_submapper, "Color Dreams", new_board<Mapper_Color_Dreams>},
    {13, any_submapper, "CPROM", new_board<Mapper_Cprom>},
    {34, any_submapper, "BNROM", new_board<Mapper_Nina1>},
    {34, 1, "NINA-001", new_board<Mapper_Nina001>},
    {66, any_submapper, "GxROM", new_board<Mapper_Gnrom>},
    {70, any_submapper, "Bandai 74161", new_board<Mapper_70>},
    {71, any_submapper, "Camerica", new_board<Mapper_Camerica>},
    {78, any_submapper, "Irem Holy Diver, Jaleco JF-16", new_board<Mapper_78>},
    {79, any_submapper, "NINA-03/06", new_board<Mapper_79>},
    {87, any_submapper, "CHR latch at $6000", new_board<Mapper_87>},
    {89, any_submapper, "Sunsoft-2 on the Sunsoft-3 board", new_board<Mapper_89>},
    {93, any_submapper, "Sunsoft-2 on the Sunsoft-3R board", new_board<Mapper_93>},
    {113, any_submapper, "NINA-03/06 multicart", new_board<Mapper_113>},
    {140, any_submapper, "Jaleco JF-11/JF-14", new_board<Mapper_140>},
    {144, any_submapper, "AGCI 50282", new_board<Mapper_144>},
    {146, any_submapper, "Sachen 3015", new_board<Mapper_79>},
    {152, any_submapper, "Bandai 74161 with one-screen select", new_board<Mapper_152>},
    {180, any_submapper, "Crazy Climber's UNROM", new_board<Mapper_180>},
    {184, any_submapper, "Sunsoft-1", new_board<Mapper_184>},
    {185, any_submapper, "CNROM with copy-protection diodes", new_board<Mapper_185>},
    {193, any_submapper, "NTDEC TC-112", new_board<Mapper_193>},
    {232, any_submapper, "Camerica Quattro", new_board<Mapper_Quattro>},
};
const Mapper_Family family(rows);

} // namespace
