// MMC3 (TxROM boards, mapper 4): see core/mappers/mmc3.h. Then the boards
// built around the chip that wire some of its outputs elsewhere:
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

#include "core/mappers/mmc3.h"

#include "core/mappers/mapper_registry.h"
#include "core/nes_cartridge.h"
#include "core/nes_machine.h"

namespace {

constexpr int mask_background = 0x08; // $2001

} // namespace

// The record covers the chip's 15 bytes and then extra_bytes of record.extra, which directly
// follows them. That array holds one byte, so extra_bytes may be 0 or 1.
Mapper_Mmc3::Mapper_Mmc3(int extra_bytes) {
    reg_block = state.banks;
    reg_block_size = int32_t(sizeof(mmc3_state_t)) + extra_bytes;
}

void Mapper_Mmc3::power_on_registers() {
    // With both mode bits clear these values map the first 8 KB of CHR straight through and PRG
    // banks 0 and 1 at $8000 and $A000.
    static constexpr uint8_t power_on_banks[8] = {0, 2, 4, 5, 6, 7, 0, 1};
    for (int i = 0; i < 8; i++) state.banks[i] = power_on_banks[i];
    state.mirroring = header_vertical_mirroring() ? 0 : 1;
    next_line_clock = 0;
}

void Mapper_Mmc3::write(cpu_time_t time, uint32_t address, int data) {
    switch (address & 0xE001) {
    case 0x8000: {
        // The XOR leaves only flipped bits set, so banks are remapped just when a mode bit
        // changes.
        int changed = state.bank_select ^ data;
        state.bank_select = uint8_t(data);
        if (changed & 0x80) update_chr();
        if (changed & 0x40) update_prg();
        break;
    }
    case 0x8001:
        state.banks[state.bank_select & 7] = uint8_t(data);
        if ((state.bank_select & 7) > 5)
            update_prg();
        else
            update_chr();
        break;
    case 0xA000:
        state.mirroring = uint8_t(data);
        update_mirroring();
        break;
    case 0xA001:
        state.sram_control = uint8_t(data);
        update_save_ram();
        break;
    default:
        // Line clocks before this write must be counted with the old latch, counter and enable
        // values.
        advance_to(time);
        switch (address & 0xE001) {
        case 0xC000: state.irq_latch = uint8_t(data); break;
        case 0xC001: state.irq_counter = 0; break; // reloaded on the next clock
        case 0xE000: state.irq_pending = state.irq_enabled = 0; break;
        case 0xE001: state.irq_enabled = 1; break;
        }
        if (state.irq_enabled) irq_timing_changed();
        break;
    }
}

void Mapper_Mmc3::advance_to(cpu_time_t time) {
    // One mask value judges the whole span, so this has to run before background display is
    // switched. Clocks passed while it is off are used up without counting.
    bool counting = (machine->ppu().r.mask & mask_background) != 0;
    int clocks = mmc3_pass_line_clocks(next_line_clock, time);
    if (counting)
        for (int i = 0; i < clocks; i++) clock_counter();
}

// Uses up the ending frame's remaining line clocks before starting again at the pre-render line.
void Mapper_Mmc3::finish_frame(cpu_time_t time) {
    advance_to(time);
    next_line_clock = mmc3_first_line_clock;
}

cpu_time_t Mapper_Mmc3::irq_due_time(cpu_time_t present) {
    advance_to(present);
    if (!state.irq_enabled) return no_irq;
    if (state.irq_pending) return 0;
    if (!(machine->ppu().r.mask & mask_background)) return no_irq;
    // A counter of n reaches zero on the n-th clock, n - 1 lines after the next one; a zero
    // counter spends that next clock on the reload. With counter 0, latch 20 and next clock 7088,
    // due is 7088 + 20 * 341 = 13908, giving CPU time 4637.
    int clocks_left = state.irq_counter >= 1 ? state.irq_counter - 1 : state.irq_latch;
    int32_t due = clocks_left * mmc3_line_length + next_line_clock;
    if (due > mmc3_last_line_clock) return no_irq;
    // Rounds to the first CPU time whose PPU clock lies past due, matching the strict comparison
    // in mmc3_pass_line_clocks.
    return due / 3 + 1;
}

void Mapper_Mmc3::on_a12_rise() {
    clock_counter();
    if (state.irq_enabled) irq_timing_changed();
}

void Mapper_Mmc3::rebuild_banks() {
    update_mirroring();
    update_save_ram();
    update_chr();
    update_prg();
    // This position is not part of the saved record, so it is set afresh here.
    next_line_clock = mmc3_first_line_clock;
}

void Mapper_Mmc3::clock_counter() {
    if (state.irq_counter == 0)
        state.irq_counter = state.irq_latch;
    else
        state.irq_counter--;
    // Tested after the reload as well, so a latch of 0 raises the IRQ on each clock while enabled.
    if (state.irq_counter == 0) state.irq_pending = state.irq_enabled;
}

void Mapper_Mmc3::update_save_ram() {
    int data = state.sram_control;
    // The enable and write-protect bits read as on when the low bits are
    // exactly 0x30; games that write 0x30 expect working RAM.
    if ((data & 0x3F) == 0x30)
        machine->set_save_ram_mode(true, false);
    else
        machine->set_save_ram_mode((data & 0x80) != 0, (data & 0x40) != 0);
}

void Mapper_Mmc3::update_mirroring() {
    if (header_four_screen()) return;
    set_mirroring_mode(state.mirroring & 1);
}

void Mapper_Mmc3::update_chr() {
    // XOR with a swaps the pattern halves: with bit 7 set the 2 KB banks move to $1000 and $1800,
    // the 1 KB banks to $0000-$0FFF.
    uint32_t a = (state.bank_select & 0x80) ? 0x1000 : 0;
    select_chr(a, 11, state.banks[0] >> 1);
    select_chr(a ^ 0x800, 11, state.banks[1] >> 1);
    for (uint32_t i = 0; i < 4; i++) select_chr(a ^ (0x1000 + 0x400 * i), 10, state.banks[2 + i]);
}

void Mapper_Mmc3::update_prg() {
    select_prg(0xA000, 13, state.banks[7]);
    uint32_t p = (state.bank_select & 0x40) ? 0xC000 : 0x8000;
    select_prg(p, 13, state.banks[6]);
    // The second-to-last bank takes whichever of $8000 and $C000 R6 leaves free.
    select_prg(p ^ 0x4000, 13, -2);
    // $E000-$FFFF keeps the last bank from the power-on layout.
}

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
            machine->hold_board_ram();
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

const mapper_row_t rows[] = {
    {4, any_submapper, "MMC3, TxROM", new_board<Mapper_Mmc3>},
    {4, 1, "MMC6", new_board<Mapper_Mmc6>},
    {118, any_submapper, "TxSROM", new_board<Mapper_Txsrom>},
    {189, any_submapper, "MMC3 with a 32 KB PRG latch", new_board<Mapper_189>},
    {245, any_submapper, "Waixing", new_board<Mapper_245>},
};
const Mapper_Family family(rows);

} // namespace
