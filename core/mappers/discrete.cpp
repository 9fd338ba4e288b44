// The discrete-logic boards: one or two latches written through the ROM area,
// no IRQ, no timers, no sound. Bus conflicts are not modelled, the value the
// CPU writes being used as written whatever the ROM holds at that address,
// except where an NES 2.0 header asks for them (submapper 2 of mappers 2, 3
// and 7).
//
// Boards whose latch has several fields re-apply only what a write changed;
// their rebuild_banks complements the stored latch first so that a replay of
// the stored value counts every field as changed.

#include <new>

#include "core/mappers/latch_mapper.h"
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

} // namespace

Nes_Mapper* new_mapper_nrom() {
    return new (std::nothrow) Mapper_Nrom;
}
Nes_Mapper* new_mapper_unrom() {
    return new (std::nothrow) Mapper_Unrom;
}
Nes_Mapper* new_mapper_cnrom() {
    return new (std::nothrow) Mapper_Cnrom;
}
Nes_Mapper* new_mapper_aorom() {
    return new (std::nothrow) Mapper_Aorom;
}
Nes_Mapper* new_mapper_color_dreams() {
    return new (std::nothrow) Mapper_Color_Dreams;
}
Nes_Mapper* new_mapper_nina1() {
    return new (std::nothrow) Mapper_Nina1;
}
Nes_Mapper* new_mapper_nina001() {
    return new (std::nothrow) Mapper_Nina001;
}
Nes_Mapper* new_mapper_gnrom() {
    return new (std::nothrow) Mapper_Gnrom;
}
Nes_Mapper* new_mapper_camerica() {
    return new (std::nothrow) Mapper_Camerica;
}
Nes_Mapper* new_mapper_87() {
    return new (std::nothrow) Mapper_87;
}
Nes_Mapper* new_mapper_quattro() {
    return new (std::nothrow) Mapper_Quattro;
}
