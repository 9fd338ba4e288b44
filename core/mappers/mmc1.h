// MMC1 (SxROM boards, mapper 1), and the base of the boards built around the
// chip (core/mappers/nes_event.cpp). Registers are loaded serially: five
// writes of bit 0, the fifth write's address choosing the register. The PRG
// bank's fifth bit comes from CHR register 0, which is how the 512 KB boards
// reach their upper half; SOROM and SXROM boards (16 and 32 KB of cartridge
// RAM) take its 8 KB RAM bank from bits 3 and 2-3 of that register. The
// serial port takes no write on the cycle after another: of the two writes
// of a read-modify-write instruction, which the CPU here makes at the same
// clock, the second is ignored.
#pragma once

#include <cstdint>

#include "core/mappers/nes_mapper.h"

struct mmc1_state_t {
    uint8_t regs[4];   // control, CHR bank 0, CHR bank 1, PRG bank (5 bits each)
    uint8_t bit_count; // bits shifted in so far, 0-4
    uint8_t bit_buf;   // the bits shifted in, first bit in bit 0
};
static_assert(sizeof(mmc1_state_t) == 6);

// The MMC1's record followed by registers of the board around it.
struct mmc1_board_state_t {
    mmc1_state_t mmc1;
    uint8_t extra[10];
};
static_assert(sizeof(mmc1_board_state_t) == 16);

// Control register ($8000-$9FFF).
enum {
    mmc1_control_mirroring = 0x03,
    mmc1_control_switch_8000 = 0x04, // 16 KB mode: 1 switches $8000 and fixes $C000
    mmc1_control_prg_16k = 0x08,
    mmc1_control_chr_4k = 0x10,
};

class Mapper_Mmc1 : public Nes_Mapper {
public:
    // extra_bytes: how many bytes of record.extra the board keeps (0 for the
    // plain MMC1, whose record stays 6 bytes).
    explicit Mapper_Mmc1(int extra_bytes = 0);

    void power_on_registers() override;
    void write(cpu_time_t time, uint32_t address, int data) override;
    void restore_registers(const mapper_regs_t& in) override;
    void rebuild_banks() override;
    // Both writes of an instruction fall in one frame.
    void finish_frame(cpu_time_t time) override;

protected:
    // Applies register r and everything that depends on it; boards built
    // around the chip replace it.
    virtual void update(int r);
    void update_mirroring();
    // The PRG layout of the control register for 16 KB bank p of a block of
    // block_mask + 1 banks: the fixed bank is the block's first or last.
    void update_prg(int p, int block_mask);

    mmc1_board_state_t record = {};
    mmc1_state_t& state = record.mmc1;

private:
    // Frame time of the last write, or no_write: not part of the record,
    // since it only matters within one instruction.
    static constexpr cpu_time_t no_write = -never;
    cpu_time_t last_write_time = no_write;
};
