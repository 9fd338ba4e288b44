// MMC3 (TxROM boards, mapper 4): see core/mappers/mmc3.h.

#include "core/mappers/mmc3.h"

#include <new>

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

Nes_Mapper* new_mapper_mmc3() {
    return new (std::nothrow) Mapper_Mmc3;
}
