// Boards of today's homebrew games: Action 53 (mapper 28), UNROM 512
// (mapper 30), GTROM (mapper 111) and the NSF player board (mapper 31). The first three bank CHR
// RAM of more than 8 KB. Their flash chips are treated as ROM: the writes that would program them
// are ignored, so games that save to flash lose their saves on exit.

#include "core/mappers/latch_mapper.h"
#include "core/mappers/mapper_registry.h"
#include "core/nes_cartridge.h"
#include "core/nes_machine.h"

namespace {

// Action 53 (mapper 28), the multicart board of the Action 53 compilations.
// $5000-$5FFF selects a register by bits 7 and 0 of the value; writes to
// $8000-$FFFF go to it:
//   $00 CHR: bits 0-1 the 8 KB bank of 32 KB CHR RAM
//   $01 inner PRG bank, bits 0-3
//   $80 mode: bits 0-1 mirroring (one-screen 0, one-screen 1, vertical,
//       horizontal), bits 2-3 PRG mode (0-1 32 KB, 2 $8000 fixed, 3 $C000
//       fixed), bits 4-5 the game's size (32, 64, 128 or 256 KB)
//   $81 outer PRG bank: the game's 32 KB bank
// In the one-screen modes bit 4 of a $00 or $01 value also picks the page, so
// that games written for AxROM keep their mirroring control.
//
// The inner bank replaces the outer bank's low bits, as many as the size
// covers: in 32 KB modes bank = outer with its low `size` bits from inner;
// in 16 KB modes the switched half is bank 2 x outer with its low `size` + 1
// bits from inner, and the fixed half is the first or last 16 KB of the
// outer bank. The outer bank starts at $FF so that the menu in the last
// 32 KB runs at power-on.
struct action53_state_t {
    uint8_t select; // last $5000-$5FFF value; bits 7 and 0 count
    uint8_t chr;    // register $00
    uint8_t inner;  // register $01
    uint8_t mode;   // register $80
    uint8_t outer;  // register $81
};
static_assert(sizeof(action53_state_t) == 5);

class Mapper_Action53 : public Nes_Mapper {
public:
    Mapper_Action53() {
        reg_block = &state.select;
        reg_block_size = sizeof state;
        chr_ram_bytes = 0x8000;
    }

    void power_on_registers() override { state.outer = 0xFF; }

    bool claim_write(cpu_time_t, uint32_t address, int data) override {
        if (address < 0x5000 || address >= 0x6000) return false;
        state.select = uint8_t(data);
        return true;
    }

    void write(cpu_time_t, uint32_t, int data) override {
        switch (state.select & 0x81) {
        case 0x00: state.chr = uint8_t(data); break;
        case 0x01: state.inner = uint8_t(data); break;
        case 0x80: state.mode = uint8_t(data); break;
        case 0x81: state.outer = uint8_t(data); break;
        }
        // One-screen modes: a CHR or inner bank write carries the page.
        if (!(state.select & 0x80) && !(state.mode & 2))
            state.mode = uint8_t((state.mode & ~1) | ((data >> 4) & 1));
        apply();
    }

    void rebuild_banks() override {
        machine->route_to_mapper(0x5000, 0x1000, false, true);
        apply();
    }

private:
    void apply() {
        int size = (state.mode >> 4) & 3;
        int prg_mode = (state.mode >> 2) & 3;
        if (prg_mode < 2) {
            int mask = (1 << size) - 1;
            select_prg(0x8000, 15, (state.outer & ~mask) | (state.inner & mask));
        } else {
            int mask = (2 << size) - 1;
            int switched = ((state.outer << 1) & ~mask) | (state.inner & mask);
            bool fixed_low = prg_mode == 2;
            select_prg(0x8000, 14, fixed_low ? state.outer << 1 : switched);
            select_prg(0xC000, 14, fixed_low ? switched : (state.outer << 1) | 1);
        }
        select_chr(0, 13, state.chr & 3);
        set_mirroring_mode((state.mode & 3) ^ 2); // its own order: one-screen 0, 1, V, H
    }

    action53_state_t state = {};
};

// UNROM 512 (mapper 30): one register, [MCCP PPPP]: a 16 KB PRG bank at
// $8000 (the last 16 KB fixed), an 8 KB bank of 32 KB CHR RAM, and the
// one-screen page. Header bits 3 and 0 give the wiring of the nametables:
// horizontal, vertical, one-screen switched by bit 7, or four-screen (here
// the console's four pages). Boards with a battery have flash instead of
// ROM and take the register at $C000-$FFFF only, $8000-$BFFF being the
// flash's command addresses.
class Mapper_Unrom512 : public Latch_Mapper {
public:
    Mapper_Unrom512() { chr_ram_bytes = 0x8000; }

    void write(cpu_time_t, uint32_t address, int data) override {
        if (cartridge->battery_backed() && address < 0xC000) return;
        state.latch = uint8_t(data);
        rebuild_banks();
    }

    void rebuild_banks() override {
        int latch = state.latch;
        select_prg(0x8000, 14, latch & 0x1F);
        select_chr(0, 13, (latch >> 5) & 3);
        if (header_four_screen() && !header_vertical_mirroring())
            set_mirroring_mode(latch & 0x80 ? mirroring_page_1 : mirroring_page_0);
    }
};

// GTROM (mapper 111, Cheapocabra): one register at $5000-$5FFF and
// $7000-$7FFF, [RGNC PPPP]: a 32 KB PRG bank, one of two 8 KB CHR banks and
// one of two four-screen nametable sets; R and G drive LEDs. One 32 KB RAM
// holds both: patterns in its first half, the nametable sets in the second.
// Approximation: a set's second 4 KB ($3000-$3EFF through $2007) mirrors its
// first, as the console's own nametables do.
class Mapper_Gtrom : public Latch_Mapper {
public:
    Mapper_Gtrom() { chr_ram_bytes = 0x8000; }

    void write(cpu_time_t, uint32_t, int) override {}

    bool claim_write(cpu_time_t, uint32_t address, int data) override {
        if ((address & 0xD000) != 0x5000) return false;
        state.latch = uint8_t(data);
        apply();
        return true;
    }

    void rebuild_banks() override {
        machine->route_to_mapper(0x5000, 0x1000, false, true);
        machine->route_to_mapper(0x7000, 0x1000, false, true);
        apply();
    }

private:
    void apply() {
        int latch = state.latch;
        select_prg(0x8000, 15, latch & 0x0F);
        select_chr(0, 13, (latch >> 4) & 1);
        // An image that claims CHR ROM gets the console's four pages instead.
        if (has_chr_rom())
            set_nametable_layout(0, 1, 2, 3);
        else
            machine->ppu().set_nametables_in_chr_ram(0x4000 + ((latch >> 5) & 1) * 0x2000);
    }
};

// The NSF player board (mapper 31, INL's), made for music players and games
// laid out like NSF files: eight 4 KB PRG banks at $8000-$FFFF, each set by
// a write to $5000-$5FFF with address bits 0-2 naming the window. The last
// window starts on the last bank. CHR is 8 KB, unbanked; mirroring is wired.
struct nsf_board_state_t {
    uint8_t banks[8]; // 4 KB banks at $8000, $9000, ... $F000
};
static_assert(sizeof(nsf_board_state_t) == 8);

class Mapper_Nsf_Board : public Nes_Mapper {
public:
    Mapper_Nsf_Board() {
        reg_block = state.banks;
        reg_block_size = sizeof state;
    }
    void power_on_registers() override { state.banks[7] = 0xFF; }
    void write(cpu_time_t, uint32_t, int) override {}
    bool claim_write(cpu_time_t, uint32_t address, int data) override {
        if (address < 0x5000 || address >= 0x6000) return false;
        state.banks[address & 7] = uint8_t(data);
        select_prg(0x8000 + (address & 7) * 0x1000, 12, data);
        return true;
    }
    void rebuild_banks() override {
        machine->route_to_mapper(0x5000, 0x1000, false, true);
        for (uint32_t i = 0; i < 8; i++) select_prg(0x8000 + i * 0x1000, 12, state.banks[i]);
    }

private:
    nsf_board_state_t state = {};
};

const mapper_row_t rows[] = {
    {28, any_submapper, "Action 53", new_board<Mapper_Action53>},
    {30, any_submapper, "UNROM 512", new_board<Mapper_Unrom512>},
    {31, any_submapper, "NSF player board", new_board<Mapper_Nsf_Board>},
    {111, any_submapper, "GTROM", new_board<Mapper_Gtrom>},
};
const Mapper_Family family(rows);

} // namespace
