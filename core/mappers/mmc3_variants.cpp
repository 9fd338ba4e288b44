// Boards built around the MMC3 that wire some of its outputs elsewhere:
// - TxSROM (mapper 118): CHR bank bit 7 drives the nametable page of the slot
//   whose pattern addresses it serves ($0000-$0FFF only), so $A000 does
//   nothing.
// (TQROM, mapper 119, is one of the boards with CHR RAM beside the ROM in
// core/mappers/mmc3_chr_ram.cpp.)
// - Mapper 189: a 32 KB PRG bank from writes to $4120-$7FFF (both nibbles
//   ORed); the MMC3's PRG registers are not wired.
// - Mapper 245 (Waixing): 8 KB of CHR RAM without banking, and R0 bit 1 as
//   PRG line A19, which picks the 512 KB half that all four 8 KB windows,
//   the fixed ones too, come from.
// - MMC6 (mapper 4 as an NES 2.0 header's submapper 1 names it: StarTropics):
//   1 KB of RAM inside the chip at $7000-$7FFF (mirrored; $6000-$6FFF is
//   open bus), on while $8000 bit 5 is set, with a read and a write enable
//   for each 512-byte half in $A001 (bits 7 and 6 the upper half, 5 and 4
//   the lower), which takes writes only while the RAM is on. A half is
//   written only while it can also be read; with neither half readable the
//   RAM reads as open bus, with one, the other half reads 0. The RAM is the
//   machine's cartridge RAM, so that snapshots and battery files carry it.

#include <new>

#include "core/mappers/mmc3.h"
#include "core/nes_cartridge.h"
#include "core/nes_machine.h"

namespace {

// The nametable page of each slot is bit 7 of the 1 KB CHR bank mapped at
// $0000 + $400 x slot.
class Mapper_Txsrom : public Mapper_Mmc3 {
protected:
    void update_chr() override {
        Mapper_Mmc3::update_chr();
        int swap = (state.bank_select & 0x80) ? 4 : 0;
        int pages[4];
        for (int i = 0; i < 4; i++) pages[i] = chr_bank_1k(i ^ swap) >> 7;
        set_nametable_layout(pages[0], pages[1], pages[2], pages[3]);
    }
    void update_mirroring() override {}
};

class Mapper_189 : public Mapper_Mmc3 {
public:
    Mapper_189() : Mapper_Mmc3(1) {}

    bool claim_write(cpu_time_t time, uint32_t address, int data) override {
        if (address >= 0x8000) return Nes_Mapper::claim_write(time, address, data);
        if (address < 0x4120) return false;
        record.extra[0] = uint8_t(data);
        update_prg();
        return true;
    }

    void rebuild_banks() override {
        Mapper_Mmc3::rebuild_banks();
        machine->route_to_mapper(0x4000, 0x4000, false, true);
    }

protected:
    void update_prg() override {
        int v = record.extra[0];
        select_prg(0x8000, 15, (v | (v >> 4)) & 0x0F);
    }
};

class Mapper_245 : public Mapper_Mmc3 {
protected:
    void update_chr() override {
        select_chr(0, 13, 0);
        // R0 also carries the PRG half.
        update_prg();
    }
    void update_prg() override {
        int half = (state.banks[0] & 0x02) << 5; // in 8 KB banks
        select_prg(0xA000, 13, half | (state.banks[7] & 0x3F));
        uint32_t p = (state.bank_select & 0x40) ? 0xC000 : 0x8000;
        select_prg(p, 13, half | (state.banks[6] & 0x3F));
        select_prg(p ^ 0x4000, 13, half | 0x3E);
        select_prg(0xE000, 13, half | 0x3F);
    }
};

class Mapper_Mmc6 : public Mapper_Mmc3 {
public:
    int32_t work_ram_size() const override { return 0x400; }

    void write(cpu_time_t time, uint32_t address, int data) override {
        if ((address & 0xE001) == 0xA001 && !ram_on()) return;
        Mapper_Mmc3::write(time, address, data);
    }

    int read(cpu_time_t, uint32_t address) override {
        if (address < 0x7000 || !ram_on() || !(state.sram_control & (read_low | read_high)))
            return -1; // open bus
        if (!(state.sram_control & read_enable(address))) return 0;
        return machine->save_ram[address & 0x3FF];
    }

    bool claim_write(cpu_time_t time, uint32_t address, int data) override {
        if (address >= 0x8000) return Nes_Mapper::claim_write(time, address, data);
        const int both = read_enable(address) | (read_enable(address) >> 1); // and write
        if (address >= 0x7000 && ram_on() && (state.sram_control & both) == both) {
            if (!machine->save_ram_used) {
                // Marks the RAM as holding something (filled with $FF first).
                machine->set_save_ram_mode(true, false);
                machine->set_save_ram_mode(false, false);
            }
            machine->save_ram[address & 0x3FF] = uint8_t(data);
        }
        return true;
    }

protected:
    // $6000-$7FFF is the board's: the machine's window stays shut.
    void update_save_ram() override {
        machine->set_save_ram_mode(false, false);
        machine->route_to_mapper(0x6000, 0x2000, true, true);
    }

private:
    enum { ram_enable = 0x20, read_low = 0x20, read_high = 0x80 };
    bool ram_on() const { return (state.bank_select & ram_enable) != 0; }
    // $7000-$71FF, $7400-$75FF ... are the lower half, $7200-$73FF ... the upper.
    static int read_enable(uint32_t address) { return address & 0x200 ? read_high : read_low; }
};

} // namespace

Nes_Mapper* new_mapper_txsrom() {
    return new (std::nothrow) Mapper_Txsrom;
}

Nes_Mapper* new_mapper_189() {
    return new (std::nothrow) Mapper_189;
}

Nes_Mapper* new_mapper_245() {
    return new (std::nothrow) Mapper_245;
}

Nes_Mapper* new_mapper_mmc6() {
    return new (std::nothrow) Mapper_Mmc6;
}
