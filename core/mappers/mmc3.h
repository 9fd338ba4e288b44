// MMC3 (TxROM boards, mapper 4), and the base of the boards built around the
// chip (in mmc3.cpp, mmc3_chr_ram.cpp, mmc3_clones.cpp, namco108.cpp and
// taito_tc0190.cpp). The chip clocks its scanline counter from A12 rises
// during pattern fetches; the picture unit here makes no fetches to watch,
// so the clocks are placed by the frame's timeline instead: one per line
// while the background shows, near dot 268 of the pre-render line and of
// each visible line. A12 rises the CPU makes through $2006/$2007 clock it as
// well.
#pragma once

#include <cstdint>

#include "core/mappers/nes_mapper.h"

struct mmc3_state_t {
    uint8_t banks[8];     // R0-R1: 2 KB CHR (in 1 KB units), R2-R5: 1 KB CHR, R6-R7: 8 KB PRG
    uint8_t bank_select;  // last $8000 write: bits 0-2 register, bit 6 PRG mode, bit 7 CHR mode
    uint8_t mirroring;    // last $A000 write: bit 0 set = horizontal
    uint8_t sram_control; // last $A001 write
    uint8_t irq_counter;  // scanlines
    uint8_t irq_latch;    // reload value, in scanlines
    uint8_t irq_enabled;  // 1 after $E001, 0 after $E000
    uint8_t irq_pending;  // the IRQ line is asserted
};
static_assert(sizeof(mmc3_state_t) == 15);

// The MMC3's record followed by registers of the board around it.
struct mmc3_board_state_t {
    mmc3_state_t mmc3;
    uint8_t extra[6];
};
static_assert(sizeof(mmc3_board_state_t) == 21);

// PPU clocks of the frame at which the counter is clocked: the pre-render line,
// then each visible line, 341 apart.
constexpr int32_t mmc3_first_line_clock = 7088;
constexpr int32_t mmc3_last_line_clock = 88928; // 7088 + 240 * 341
constexpr int32_t mmc3_line_length = 341;

// Moves next_line_clock past the line clocks of the frame that fall before
// CPU time time and returns how many it passed.
inline int mmc3_pass_line_clocks(int32_t& next_line_clock, cpu_time_t time) {
    int32_t end = time * 3;
    int n = 0;
    while (next_line_clock < end && next_line_clock <= mmc3_last_line_clock) {
        n++;
        next_line_clock += mmc3_line_length;
    }
    return n;
}

class Mapper_Mmc3 : public Nes_Mapper {
public:
    // extra_bytes: how many bytes of record.extra the board keeps (0 for the
    // plain MMC3, whose record stays 15 bytes).
    explicit Mapper_Mmc3(int extra_bytes = 0);

    void power_on_registers() override;
    void write(cpu_time_t time, uint32_t address, int data) override;
    void advance_to(cpu_time_t time) override;
    void finish_frame(cpu_time_t time) override;
    cpu_time_t irq_due_time(cpu_time_t present) override;
    void on_a12_rise() override;
    void rebuild_banks() override;

protected:
    // What the bank and mirroring registers drive; boards built around the
    // chip replace them.
    virtual void update_chr();
    virtual void update_prg();
    virtual void update_mirroring();
    // Save RAM from $A001 (sram_control).
    virtual void update_save_ram();
    // The 1 KB CHR bank at $0000 + $400 x slot (slots 0-7) before the CHR
    // mode's swap of the two halves.
    int chr_bank_1k(int slot) const {
        if (slot >= 4) return state.banks[2 + (slot - 4)];
        return (state.banks[slot >> 1] & 0xFE) | (slot & 1);
    }

    mmc3_board_state_t record = {};
    mmc3_state_t& state = record.mmc3;

private:
    void clock_counter();

    int32_t next_line_clock = 0; // PPU clock of the frame of the next counter clock
};
