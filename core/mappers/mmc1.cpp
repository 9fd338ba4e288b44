// MMC1 (SxROM boards, mapper 1): see core/mappers/mmc1.h.

#include "core/mappers/mmc1.h"

#include "core/mappers/mapper_registry.h"
#include "core/nes_machine.h"

namespace {

// Nametable pages for control bits 0-1: one-screen low, one-screen high,
// vertical, horizontal.
constexpr uint8_t mirroring_pages[4][4] = {
    {0, 0, 0, 0},
    {1, 1, 1, 1},
    {0, 1, 0, 1},
    {0, 0, 1, 1},
};

} // namespace

Mapper_Mmc1::Mapper_Mmc1(int extra_bytes) {
    reg_block = state.regs;
    reg_block_size = int32_t(sizeof(mmc1_state_t)) + extra_bytes;
}

void Mapper_Mmc1::power_on_registers() {
    // 16 KB mode with the last bank at $C000, 8 KB CHR, horizontal.
    state.regs[0] = 0x0F;
    state.regs[1] = 0;
    state.regs[2] = 1;
    state.regs[3] = 0;
}

void Mapper_Mmc1::write(cpu_time_t time, uint32_t address, int data) {
    if (time == last_write_time) return;
    last_write_time = time;
    if (data & 0x80) {
        state.regs[0] |= mmc1_control_prg_16k | mmc1_control_switch_8000;
        state.bit_count = state.bit_buf = 0;
        update(0);
        return;
    }
    state.bit_buf |= (data & 1) << state.bit_count;
    if (++state.bit_count < 5) return;
    int r = (address >> 13) & 3;
    state.regs[r] = state.bit_buf & 0x1F;
    state.bit_count = state.bit_buf = 0;
    update(r);
}

void Mapper_Mmc1::restore_registers(const mapper_regs_t& in) {
    copy_registers(in);
    // A record from a file may hold anything: a half-assembled value has at
    // most four bits, and each register five.
    for (uint8_t& reg : state.regs) reg &= 0x1F;
    if (state.bit_count >= 5) state.bit_count = state.bit_buf = 0;
    state.bit_buf &= (1 << state.bit_count) - 1;
    rebuild_banks();
}

void Mapper_Mmc1::rebuild_banks() {
    last_write_time = no_write;
    machine->set_save_ram_mode(true, false);
    update(0);
}

void Mapper_Mmc1::finish_frame(cpu_time_t) {
    last_write_time = no_write;
}

void Mapper_Mmc1::update_mirroring() {
    const uint8_t* pages = mirroring_pages[state.regs[0] & mmc1_control_mirroring];
    set_nametable_layout(pages[0], pages[1], pages[2], pages[3]);
}

void Mapper_Mmc1::update(int r) {
    const uint8_t* regs = state.regs;
    if (r == 0) update_mirroring();
    // CHR RAM is banked as ROM is: 8 KB of it gives two 4 KB banks.
    if (r <= 2) {
        if (regs[0] & mmc1_control_chr_4k) {
            select_chr(0x0000, 12, regs[1]);
            select_chr(0x1000, 12, regs[2]);
        } else {
            select_chr(0x0000, 13, regs[1] >> 1);
        }
        // Approximation: in 4 KB mode the board takes the RAM bank from
        // the CHR register the picture unit's fetches last used;
        // register 1 serves here.
        int ram_banks = machine->save_ram_size() / 0x2000;
        if (ram_banks > 1) machine->set_save_ram_bank(regs[1] >> (ram_banks > 2 ? 2 : 3));
    }
    update_prg((regs[3] & 0x0F) | (regs[1] & 0x10), 0x0F);
}

void Mapper_Mmc1::update_prg(int p, int block_mask) {
    int control = state.regs[0];
    if (!(control & mmc1_control_prg_16k)) {
        select_prg(0x8000, 15, p >> 1);
    } else if (control & mmc1_control_switch_8000) {
        select_prg(0x8000, 14, p);
        select_prg(0xC000, 14, p | block_mask);
    } else {
        select_prg(0x8000, 14, p & ~block_mask);
        select_prg(0xC000, 14, p);
    }
}

namespace {

const mapper_row_t rows[] = {
    {1, any_submapper, "MMC1, SxROM", new_board<Mapper_Mmc1>},
    // The MMC1A never disables its save RAM; the MMC1 here does not either.
    {155, any_submapper, "MMC1A", new_board<Mapper_Mmc1>},
};
const Mapper_Family family(rows);

} // namespace
