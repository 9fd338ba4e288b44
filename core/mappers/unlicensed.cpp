// Boards of unlicensed Asian games: Bit Corp's PCI556 (mapper 38), the
// Super Mario Bros. 2 conversion board TONY-I/YS-612 (43, with a CPU-clock
// IRQ), Magic Dragon (107), Nanjing's FC-001 (163), C&E's boards (240, 244),
// the BxROM copy with RAM (241) and Fong Shen Bang's register file (246).
//
// Details the public descriptions leave open, chosen as the known games need:
// - 43: the 8 KB bank at $C000 comes from $4022 bits 0-2 through the board's
//   table (4, 3, 4, 4, 4, 7, 5, 6); $5000-$5FFF shows the second 4 KB of bank
//   8 (CPU A12 reaches the ROM), $E000 the last bank. The IRQ register
//   answers at $4122 and at $8122: bit 0 set counts CPU clocks from 0, the
//   IRQ coming after 4096 of them and staying until the bit is cleared,
//   which also stops and clears the count.
// - 163: the 32 KB PRG bank from $5000 bits 0-3 and $5200 bits 0-1 above them.
//   The board's protection reads and its automatic CHR RAM switch in the
//   middle of the picture ($5000 bit 7) are not built, so games that check
//   them may not start.
// - 244: the 32 KB PRG bank from writes to $8065-$80A4, (address - $8065)
//   bits 0-1; the 8 KB CHR bank from writes to $80A5-$80E4, bits 0-2.

#include <algorithm>

#include "core/mappers/counter_clock.h"
#include "core/mappers/latch_mapper.h"
#include "core/mappers/mapper_registry.h"
#include "core/nes_cartridge.h"
#include "core/nes_machine.h"

namespace {

// Mapper 38 (Bit Corp PCI556, Crime Busters): at $7000-$7FFF, bits 0-1 the
// 32 KB PRG bank, bits 2-3 8 KB CHR.
class Mapper_38 : public Window_Latch {
public:
    Mapper_38() : Window_Latch(0xF000, 0x7000) {}

private:
    void apply_latch(int latch) override {
        select_prg(0x8000, 15, latch & 3);
        select_chr(0, 13, (latch >> 2) & 3);
    }
};

// Mapper 107 (Magic Dragon): bits 1-7 the 32 KB PRG bank, all eight bits the
// 8 KB CHR bank.
class Mapper_107 : public Applied_Latch {
    void apply_latch(int latch) override {
        select_prg(0x8000, 15, latch >> 1);
        select_chr(0, 13, latch);
    }
};

// Mapper 240 (C&E): at $4020-$5FFF, bits 4-7 the 32 KB PRG bank, bits 0-3
// 8 KB CHR; 8 KB of RAM at $6000.
class Mapper_240 : public Applied_Latch {
public:
    void write(cpu_time_t, uint32_t, int) override {}
    bool claim_write(cpu_time_t, uint32_t address, int data) override {
        if (address < 0x4020 || address >= 0x6000) return false;
        Applied_Latch::write(0, address, data);
        return true;
    }
    void rebuild_banks() override {
        machine->route_to_mapper(0x4000, 0x2000, false, true);
        machine->set_save_ram_mode(true, false);
        Applied_Latch::rebuild_banks();
    }

private:
    void apply_latch(int latch) override {
        select_prg(0x8000, 15, latch >> 4);
        select_chr(0, 13, latch & 0x0F);
    }
};

// Mapper 241: all eight bits the 32 KB PRG bank, 8 KB of RAM at $6000.
class Mapper_241 : public Applied_Latch {
public:
    void rebuild_banks() override {
        machine->set_save_ram_mode(true, false);
        Applied_Latch::rebuild_banks();
    }

private:
    void apply_latch(int latch) override { select_prg(0x8000, 15, latch); }
};

// Mapper 244 (C&E Decathlon).
struct decathlon_state_t {
    uint8_t prg; // 32 KB bank
    uint8_t chr; // 8 KB bank
};
static_assert(sizeof(decathlon_state_t) == 2);

class Mapper_244 : public Nes_Mapper {
public:
    Mapper_244() {
        reg_block = &state.prg;
        reg_block_size = sizeof state;
    }
    void write(cpu_time_t, uint32_t address, int) override {
        if (address >= 0x8065 && address <= 0x80A4)
            state.prg = uint8_t((address - 0x8065) & 3);
        else if (address >= 0x80A5 && address <= 0x80E4)
            state.chr = uint8_t((address - 0x80A5) & 7);
        else
            return;
        rebuild_banks();
    }
    void rebuild_banks() override {
        select_prg(0x8000, 15, state.prg);
        select_chr(0, 13, state.chr);
    }

private:
    decathlon_state_t state = {};
};

// Mapper 246 (Fong Shen Bang): $6000-$6003 the 8 KB PRG banks at $8000,
// $A000, $C000 and $E000; $6004-$6007 the 2 KB CHR banks (mirrored through
// $6000-$67FF by address bits 0-2). 2 KB of RAM at $6800-$6FFF (here the
// machine's 8 KB window, of which the game uses that part). The last bank
// starts at $E000.
struct fong_shen_bang_state_t {
    uint8_t regs[8];
};
static_assert(sizeof(fong_shen_bang_state_t) == 8);

class Mapper_246 : public Nes_Mapper {
public:
    Mapper_246() {
        reg_block = state.regs;
        reg_block_size = sizeof state;
    }
    void power_on_registers() override { state.regs[3] = 0xFF; }
    void write(cpu_time_t, uint32_t, int) override {}
    bool claim_write(cpu_time_t, uint32_t address, int data) override {
        if (address < 0x6000 || address >= 0x6800) return false;
        state.regs[address & 7] = uint8_t(data);
        apply();
        return true;
    }
    void rebuild_banks() override {
        machine->route_to_mapper(0x6000, 0x800, false, true);
        machine->set_save_ram_mode(true, false);
        apply();
    }

private:
    void apply() {
        for (uint32_t i = 0; i < 4; i++) {
            select_prg(0x8000 + i * 0x2000, 13, state.regs[i]);
            select_chr(i * 0x800, 11, state.regs[4 + i]);
        }
    }

    fong_shen_bang_state_t state = {};
};

// Mapper 163 (Nanjing FC-001). Registers by address bits 8-9 of writes to
// $5000-$5FFF: $5000 (and $5400, ...) and $5200 the PRG bank; the others
// belong to the protection and are kept as written.
struct nanjing_state_t {
    uint8_t regs[4]; // $5000, $5100, $5200, $5300
};
static_assert(sizeof(nanjing_state_t) == 4);

class Mapper_163 : public Nes_Mapper {
public:
    Mapper_163() {
        reg_block = state.regs;
        reg_block_size = sizeof state;
    }
    void write(cpu_time_t, uint32_t, int) override {}
    bool claim_write(cpu_time_t, uint32_t address, int data) override {
        if (address < 0x5000 || address >= 0x6000) return false;
        state.regs[(address >> 8) & 3] = uint8_t(data);
        apply();
        return true;
    }
    void rebuild_banks() override {
        machine->route_to_mapper(0x5000, 0x1000, false, true);
        machine->set_save_ram_mode(true, false);
        apply();
    }

private:
    void apply() { select_prg(0x8000, 15, (state.regs[0] & 0x0F) | ((state.regs[2] & 3) << 4)); }

    nanjing_state_t state = {};
};

// Mapper 43 (TONY-I, YS-612).
struct smb2j_state_t {
    uint8_t select;      // last $4022 value, bits 0-2
    uint8_t irq_enabled; // bit 0 of the last $4122 value
    uint16_t counter;    // CPU clocks counted since enabled, stops at 4096
};
static_assert(sizeof(smb2j_state_t) == 4);

class Mapper_43 : public Nes_Mapper {
public:
    static constexpr uint16_t irq_clocks = 4096;

    Mapper_43() {
        reg_block = &state.select;
        reg_block_size = sizeof state;
    }

    int read(cpu_time_t, uint32_t address) override {
        if (address < 0x5000 || address >= 0x6000) return -1;
        return machine->code_byte(address);
    }

    bool claim_write(cpu_time_t time, uint32_t address, int data) override {
        if ((address & 0xF1FF) == 0x4022) {
            state.select = uint8_t(data & 7);
            apply();
            return true;
        }
        if ((address & 0xF1FF) == 0x4122 || (address & 0xF1FF) == 0x8122) {
            advance_to(time);
            state.irq_enabled = uint8_t(data & 1);
            if (!state.irq_enabled) state.counter = 0;
            irq_timing_changed();
            return true;
        }
        return false;
    }
    void write(cpu_time_t, uint32_t, int) override {}

    void advance_to(cpu_time_t time) override {
        int32_t elapsed = clock.catch_up(time);
        if (elapsed && state.irq_enabled && state.counter < irq_clocks)
            state.counter = uint16_t(std::min<int32_t>(irq_clocks, state.counter + elapsed));
    }
    cpu_time_t irq_due_time(cpu_time_t present) override {
        if (!state.irq_enabled) return no_irq;
        if (state.counter >= irq_clocks) return present;
        return clock.after(irq_clocks - state.counter);
    }
    void finish_frame(cpu_time_t time) override { clock.finish_frame(*this, time); }

    void rebuild_banks() override {
        clock.restart();
        machine->route_to_mapper(0x4000, 0x2000, true, true);
        apply();
    }

private:
    void apply() {
        static constexpr uint8_t c000_banks[8] = {4, 3, 4, 4, 4, 7, 5, 6};
        select_prg(0x5000, 12, 17);
        select_prg(0x6000, 13, 2);
        select_prg(0x8000, 13, 1);
        select_prg(0xA000, 13, 0);
        select_prg(0xC000, 13, c000_banks[state.select & 7]);
        select_prg(0xE000, 13, -1);
    }

    smb2j_state_t state = {};
    Counter_Clock clock;
};

const mapper_row_t rows[] = {
    {38, any_submapper, "Bit Corp PCI556", new_board<Mapper_38>},
    {43, any_submapper, "TONY-I, YS-612", new_board<Mapper_43>},
    {107, any_submapper, "Magic Dragon", new_board<Mapper_107>},
    {163, any_submapper, "Nanjing FC-001", new_board<Mapper_163>},
    {240, any_submapper, "C&E", new_board<Mapper_240>},
    {241, any_submapper, "BxROM with RAM", new_board<Mapper_241>},
    {244, any_submapper, "C&E Decathlon", new_board<Mapper_244>},
    {246, any_submapper, "Fong Shen Bang", new_board<Mapper_246>},
};
const Mapper_Family family(rows);

} // namespace
