// Multicarts with two registers, an outer one choosing the game's block and an
// inner one the game's own banks, or with a mode chosen by the register's
// address: mappers 15, 41, 46, 51, 57, 226, 230, 233 and 234. None has an
// IRQ.
//
// Quirks: 15's NROM-64 mode shows one 8 KB bank four times; 41's inner
// register takes writes only while the outer one enables it; 230 and 233
// switch to their other half at every reset (the menu or the game), which a
// register outside the reset's reach remembers; 234's outer register takes
// one value after power-on or reset and then holds it, and its registers
// see the CPU's value ANDed with the ROM byte at the address.
//
// Approximations: 15's CHR RAM is writable in every mode (the board protects
// it in its NROM modes); 234's registers also latch on reads on the board,
// which this machine does not route to boards, so games that select by
// reading do not switch.

#include "core/mappers/mapper_registry.h"
#include "core/mappers/multicart.h"
#include "core/nes_machine.h"

namespace {

// Mapper 15 (100-in-1 Contra Function 16): A0-A1 the mode, data bits 0-5 the
// 16 KB bank P, bit 6 horizontal mirroring, bit 7 the 8 KB half in NROM-64.
// Modes: 0 NROM-256 (P with A14), 1 UNROM (P, then P's 128 KB block's last),
// 2 NROM-64, 3 NROM-128. 8 KB of RAM at $6000.
class Mapper_15 : public Address_Latch_Mapper {
public:
    void rebuild_banks() override {
        machine->set_save_ram_mode(true, false);
        Address_Latch_Mapper::rebuild_banks();
    }

private:
    void apply_write(int a, int d) override {
        int p = d & 0x3F;
        switch (a & 3) {
        case 0:
            select_prg(0x8000, 14, p & ~1);
            select_prg(0xC000, 14, p | 1);
            break;
        case 1:
            select_prg(0x8000, 14, p);
            select_prg(0xC000, 14, p | 7);
            break;
        case 2:
            for (uint32_t at = 0x8000; at < 0x10000; at += 0x2000)
                select_prg(at, 13, (p << 1) | (d >> 7));
            break;
        case 3: select_nrom(p, true); break;
        }
        select_h_or_v(d & 0x40);
    }
};

// The outer register at $6000 and up, the inner one at $8000-$FFFF.
struct outer_inner_state_t {
    uint8_t outer;
    uint8_t inner;
};
static_assert(sizeof(outer_inner_state_t) == 2);

// A board whose outer register takes writes to $6000 up to outer_end and
// whose inner one takes writes to $8000-$FFFF; the board says what a write
// stores and maps both.
class Outer_Inner_Mapper : public Multicart_Mapper {
public:
    explicit Outer_Inner_Mapper(uint32_t end) : outer_end(end) {
        reg_block = &state.outer;
        reg_block_size = sizeof state;
    }
    bool claim_write(cpu_time_t, uint32_t address, int data) override {
        if (address < 0x6000 || address >= outer_end) return false;
        take_outer(address, data);
        apply();
        return true;
    }
    void write(cpu_time_t, uint32_t address, int data) override {
        take_inner(address, data);
        apply();
    }
    void rebuild_banks() override {
        machine->route_to_mapper(0x6000, outer_end - 0x6000, false, true);
        apply();
    }

protected:
    virtual void take_outer(uint32_t, int data) { state.outer = uint8_t(data); }
    virtual void take_inner(uint32_t, int data) { state.inner = uint8_t(data); }
    virtual void apply() = 0;

    outer_inner_state_t state = {};

private:
    uint32_t outer_end;
};

// Mapper 41 (Caltron 6-in-1): the outer register is the low six bits of the
// address of a write to $6000-$67FF: A0-A2 the 32 KB PRG bank, A2 also
// enabling the inner register, A3-A4 CHR bank bits 2-3, A5 horizontal
// mirroring. The inner register holds CHR bank bits 0-1.
class Mapper_41 : public Outer_Inner_Mapper {
public:
    Mapper_41() : Outer_Inner_Mapper(0x6800) {}

private:
    void take_outer(uint32_t address, int) override { state.outer = uint8_t(address & 0x3F); }
    void take_inner(uint32_t, int data) override {
        if (state.outer & 4) state.inner = uint8_t(data);
    }
    void apply() override {
        select_prg(0x8000, 15, state.outer & 7);
        select_chr(0, 13, ((state.outer >> 1) & 0x0C) | (state.inner & 3));
        select_h_or_v(state.outer & 0x20);
    }
};

// Mapper 46 (Rumble Station 15-in-1): the outer register at $6000-$7FFF holds
// the 32 KB bank's bits 1-4 (bits 0-3) and the 8 KB CHR bank's bits 3-6 (bits
// 4-7); the inner one the PRG bank's bit 0 (bit 0) and the CHR bank's bits
// 0-2 (bits 4-6). Mirroring is wired.
class Mapper_46 : public Outer_Inner_Mapper {
public:
    Mapper_46() : Outer_Inner_Mapper(0x8000) {}

private:
    void apply() override {
        select_prg(0x8000, 15, ((state.outer & 0x0F) << 1) | (state.inner & 1));
        select_chr(0, 13, ((state.outer >> 4) << 3) | ((state.inner >> 4) & 7));
    }
};

// Mapper 51 (11-in-1 Ball Games): the outer register is a mode from bits 1
// and 4 of $6000-$7FFF writes, the inner one a 16-game bank B (bits 0-3);
// writes to $C000-$DFFF set the mode's bit 4 as well. Mode bit 1 set: 32 KB
// bank B at $8000 and 8 KB bank 4B + 35 at $6000. Clear: 16 KB bank 2B + bit
// 4 at $8000, 2B + 7 at $C000, and 8 KB bank 4B + 47 at $6000. Mode $12 is
// the one horizontal game. The ROM at $6000 is what the games need there:
// they run code from it, and no RAM is fitted.
class Mapper_51 : public Outer_Inner_Mapper {
public:
    Mapper_51() : Outer_Inner_Mapper(0x8000) {}

private:
    void take_outer(uint32_t, int data) override { state.outer = uint8_t(data & 0x12); }
    void take_inner(uint32_t address, int data) override {
        state.inner = uint8_t(data & 0x0F);
        if ((address & 0xE000) == 0xC000) state.outer = uint8_t((state.outer & 2) | (data & 0x10));
    }
    void apply() override {
        int b = state.inner, mode = state.outer;
        if (mode & 2) {
            select_prg(0x6000, 13, (b << 2) | 0x23);
            select_prg(0x8000, 15, b);
        } else {
            select_prg(0x6000, 13, (b << 2) | 0x2F);
            select_prg(0x8000, 14, (b << 1) | (mode >> 4));
            select_prg(0xC000, 14, (b << 1) | 7);
        }
        set_mirroring_mode(mode == 0x12 ? mirroring_horizontal : mirroring_vertical);
    }
};

// Mapper 57 (GK 6-in-1 and others): two registers by address bit 11. $8800:
// bits 5-7 the 16 KB bank (bit 4 set: the 32 KB bank of bits 6-7), bit 3
// horizontal mirroring, bits 0-2 CHR; $8000: bits 0-2 CHR as well (the two
// are ORed) and bit 6 the CHR bank's bit 3.
struct gk_state_t {
    uint8_t low;  // last write with address bit 11 clear
    uint8_t high; // last write with address bit 11 set
};
static_assert(sizeof(gk_state_t) == 2);

class Mapper_57 : public Multicart_Mapper {
public:
    Mapper_57() {
        reg_block = &state.low;
        reg_block_size = sizeof state;
    }
    void write(cpu_time_t, uint32_t address, int data) override {
        if (address & 0x800)
            state.high = uint8_t(data);
        else
            state.low = uint8_t(data);
        rebuild_banks();
    }
    void rebuild_banks() override {
        int h = state.high;
        if (h & 0x10)
            select_prg(0x8000, 15, h >> 6);
        else
            select_nrom(h >> 5, true);
        select_chr(0, 13, ((state.low | h) & 7) | ((state.low >> 3) & 8));
        select_h_or_v(h & 8);
    }

private:
    gk_state_t state = {};
};

// Mapper 226 (76-in-1, Super 42-in-1): $8000 (A0 clear) bits 0-4 and 7 the
// 16 KB bank's bits 0-5, bit 5 NROM-128, bit 6 vertical mirroring; $8001 bit 0
// the bank's bit 6. CHR RAM.
struct two_reg_state_t {
    uint8_t reg[2]; // by address bit 0
};
static_assert(sizeof(two_reg_state_t) == 2);

class Mapper_226 : public Multicart_Mapper {
public:
    Mapper_226() {
        reg_block = state.reg;
        reg_block_size = sizeof state;
    }
    void write(cpu_time_t, uint32_t address, int data) override {
        state.reg[address & 1] = uint8_t(data);
        rebuild_banks();
    }
    void rebuild_banks() override {
        int r0 = state.reg[0];
        int bank = (r0 & 0x1F) | ((r0 & 0x80) >> 2) | ((state.reg[1] & 1) << 6);
        select_nrom(bank, r0 & 0x20);
        select_h_or_v(!(r0 & 0x40));
    }

private:
    two_reg_state_t state = {};
};

// The register of the reset-switched boards: a reset flips `half`, which a
// reset must therefore not clear.
struct reset_switch_state_t {
    uint8_t latch;   // last $8000-$FFFF value
    uint8_t half;    // flipped by each reset after power-on
    uint8_t started; // 1 after the first reset
};
static_assert(sizeof(reset_switch_state_t) == 3);

class Reset_Switch_Mapper : public Multicart_Mapper {
public:
    Reset_Switch_Mapper() {
        reg_block = &state.latch;
        reg_block_size = sizeof state;
    }
    void reset() override {
        reset_switch_state_t kept = state;
        Nes_Mapper::reset();
        state.started = 1;
        state.half = kept.started ? kept.half ^ 1 : 0;
        rebuild_banks();
    }
    void write(cpu_time_t, uint32_t, int data) override {
        state.latch = uint8_t(data);
        rebuild_banks();
    }

protected:
    reset_switch_state_t state = {};
};

// Mapper 230 (22-in-1 with Contra): at power-on Contra, a UNROM game in the
// first 128 KB ($8000 bits 0-2, the last of its banks at $C000), vertical
// mirroring; after a reset the menu of the other games: bits 0-4 the 16 KB
// bank after those 128 KB, bit 5 NROM-128, bit 6 horizontal mirroring.
class Mapper_230 : public Reset_Switch_Mapper {
public:
    void rebuild_banks() override {
        int v = state.latch;
        if (!state.half) {
            select_prg(0x8000, 14, v & 7);
            select_prg(0xC000, 14, 7);
            set_mirroring_mode(mirroring_vertical);
        } else {
            select_nrom((v & 0x1F) + 8, v & 0x20);
            select_h_or_v(v & 0x40);
        }
    }
};

// Mapper 233 (42-in-1 with a reset switch): bits 0-4 the 16 KB bank in the
// 512 KB half the resets choose, bit 5 NROM-128, bits 6-7 the nametables:
// three pages on page 0 and one on page 1, vertical, horizontal, page 1.
class Mapper_233 : public Reset_Switch_Mapper {
public:
    void rebuild_banks() override {
        static constexpr uint8_t layouts[4][4] = {
            {0, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
        int v = state.latch;
        select_nrom((v & 0x1F) | (state.half << 5), v & 0x20);
        const uint8_t* p = layouts[v >> 6];
        set_nametable_layout(p[0], p[1], p[2], p[3]);
    }
};

// Mapper 234 (AVE D1012, Maxi 15): the outer register at $FF80-$FF9F, bit 7
// horizontal mirroring, bit 6 the mode, bits 0-3 the block; it holds its
// first value with any of bits 0-5 set until reset. The inner one at
// $FFE8-$FFF8: bit 0 the PRG bank, bits 4-6 CHR. Mode 0: 32 KB bank = the
// block, CHR = block x 4 + inner bits 4-5; mode 1: the block's bits 1-3 with
// the inner bit 0, CHR = those bits x 4 + inner bits 4-6.
struct maxi15_state_t {
    uint8_t outer;
    uint8_t inner;
};
static_assert(sizeof(maxi15_state_t) == 2);

class Mapper_234 : public Multicart_Mapper {
public:
    Mapper_234() {
        reg_block = &state.outer;
        reg_block_size = sizeof state;
    }
    void write(cpu_time_t, uint32_t address, int data) override {
        int value = data & machine->peek(address);
        if (address >= 0xFF80 && address <= 0xFF9F) {
            if (state.outer & 0x3F) return;
            state.outer = uint8_t(value);
        } else if (address >= 0xFFE8 && address <= 0xFFF8) {
            state.inner = uint8_t(value);
        } else {
            return;
        }
        rebuild_banks();
    }
    void rebuild_banks() override {
        int outer = state.outer, inner = state.inner;
        if (outer & 0x40) {
            select_prg(0x8000, 15, (outer & 0x0E) | (inner & 1));
            select_chr(0, 13, ((outer & 0x0E) << 2) | ((inner >> 4) & 7));
        } else {
            select_prg(0x8000, 15, outer & 0x0F);
            select_chr(0, 13, ((outer & 0x0F) << 2) | ((inner >> 4) & 3));
        }
        select_h_or_v(outer & 0x80);
    }

private:
    maxi15_state_t state = {};
};

const mapper_row_t rows[] = {
    {15, any_submapper, "100-in-1 Contra Function 16", new_board<Mapper_15>},
    {41, any_submapper, "Caltron 6-in-1", new_board<Mapper_41>},
    {46, any_submapper, "Rumble Station 15-in-1", new_board<Mapper_46>},
    {51, any_submapper, "11-in-1 Ball Games", new_board<Mapper_51>},
    {57, any_submapper, "GK 6-in-1", new_board<Mapper_57>},
    {226, any_submapper, "76-in-1, Super 42-in-1", new_board<Mapper_226>},
    {230, any_submapper, "22-in-1 with Contra", new_board<Mapper_230>},
    {233, any_submapper, "42-in-1 with a reset switch", new_board<Mapper_233>},
    {234, any_submapper, "AVE D1012, Maxi 15", new_board<Mapper_234>},
};
const Mapper_Family family(rows);

} // namespace
