// More discrete-logic boards: a latch or two, no IRQ, no sound. As on the
// boards beside them in discrete.cpp, bus conflicts are not modelled (the
// written value is used as written), except on AGCI 50282, whose conflict is
// what sets its lowest bit.
//
// Each board re-applies its whole mapping from its registers on every
// write, so rebuild_banks and write share one apply.

#include <new>

#include "core/mappers/latch_mapper.h"
#include "core/nes_machine.h"

namespace {

// Mapper 13 (CPROM): 32 KB of PRG, 16 KB of CHR RAM. $0000-$0FFF always
// shows the first 4 KB; bits 0-1 choose the 4 KB at $1000.
class Mapper_Cprom : public Applied_Latch {
public:
    Mapper_Cprom() { chr_ram_bytes = 0x4000; }

private:
    void apply(int latch) override {
        select_chr(0x0000, 12, 0);
        select_chr(0x1000, 12, latch & 3);
    }
};

// Mapper 70 (Bandai 74161): 16 KB PRG at $8000 in bits 4-7, the last 16 KB
// fixed; 8 KB CHR in bits 0-3. Mirroring is wired.
class Mapper_70 : public Applied_Latch {
    void apply(int latch) override {
        select_prg(0x8000, 14, latch >> 4);
        select_chr(0, 13, latch & 0x0F);
    }
};

// Mapper 152 (Bandai 74161 with a one-screen select): as mapper 70 with three
// PRG bits; bit 7 picks the nametable page.
class Mapper_152 : public Applied_Latch {
    void apply(int latch) override {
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
    void apply(int latch) override {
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
    void apply(int latch) override {
        select_prg(0x8000, 15, (latch >> 3) & 1);
        select_chr(0, 13, latch & 7);
    }
};

// Mapper 113 (NINA-03/06 multicart): 32 KB PRG in bits 3-5, 8 KB CHR in bits
// 0-2 with bit 6 above them, and bit 7 for vertical (1) or horizontal
// mirroring.
class Mapper_113 : public Nina_Latch {
    void apply(int latch) override {
        select_prg(0x8000, 15, (latch >> 3) & 7);
        select_chr(0, 13, (latch & 7) | ((latch >> 3) & 8));
        set_mirroring_mode(latch & 0x80 ? mirroring_vertical : mirroring_horizontal);
    }
};

// Mapper 89 (Sunsoft-2 on the Sunsoft-3 board): 16 KB PRG at $8000 in bits
// 4-6 (the last 16 KB fixed), 8 KB CHR in bits 0-2 with bit 7 above them,
// bit 3 the one-screen page.
class Mapper_89 : public Applied_Latch {
    void apply(int latch) override {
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
    void apply(int latch) override {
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
    void apply(int latch) override {
        select_prg(0x8000, 15, (latch >> 4) & 3);
        select_chr(0, 13, latch & 0x0F);
    }
};

// Mapper 184 (Sunsoft-1): PRG fixed, 4 KB CHR at $0000 in bits 0-2 and at
// $1000 in bits 4-6. Mirroring is wired.
class Mapper_184 : public Latch_At_6000 {
    void apply(int latch) override {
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
    void apply(int latch) override {
        select_prg(0x8000, 15, latch & 0x0F);
        select_chr(0, 13, latch >> 4);
    }
};

// Mapper 180 (Crazy Climber's UNROM): the first 16 KB fixed at $8000 and the
// latch's bank at $C000, all eight bits.
class Mapper_180 : public Applied_Latch {
    void apply(int latch) override {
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
    void apply(int latch) override {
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

} // namespace

Nes_Mapper* new_mapper_cprom() {
    return new (std::nothrow) Mapper_Cprom;
}
Nes_Mapper* new_mapper_70() {
    return new (std::nothrow) Mapper_70;
}
Nes_Mapper* new_mapper_152() {
    return new (std::nothrow) Mapper_152;
}
Nes_Mapper* new_mapper_78() {
    return new (std::nothrow) Mapper_78;
}
Nes_Mapper* new_mapper_79() {
    return new (std::nothrow) Mapper_79;
}
Nes_Mapper* new_mapper_113() {
    return new (std::nothrow) Mapper_113;
}
Nes_Mapper* new_mapper_89() {
    return new (std::nothrow) Mapper_89;
}
Nes_Mapper* new_mapper_93() {
    return new (std::nothrow) Mapper_93;
}
Nes_Mapper* new_mapper_140() {
    return new (std::nothrow) Mapper_140;
}
Nes_Mapper* new_mapper_184() {
    return new (std::nothrow) Mapper_184;
}
Nes_Mapper* new_mapper_144() {
    return new (std::nothrow) Mapper_144;
}
Nes_Mapper* new_mapper_180() {
    return new (std::nothrow) Mapper_180;
}
Nes_Mapper* new_mapper_185() {
    return new (std::nothrow) Mapper_185;
}
Nes_Mapper* new_mapper_193() {
    return new (std::nothrow) Mapper_193;
}
