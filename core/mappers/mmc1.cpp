// MMC1 (SxROM boards, mapper 1). Registers are loaded serially: five writes
// of bit 0, the fifth write's address choosing the register. The PRG bank's
// fifth bit comes from CHR register 0, which is how the 512 KB boards reach
// their upper half; SOROM and SXROM boards (16 and 32 KB of cartridge RAM)
// take its 8 KB RAM bank from bits 3 and 2-3 of that register. The serial
// port takes no write on the cycle after
// another: of the two writes of a read-modify-write instruction, which the
// CPU here makes at the same clock, the second is ignored.

#include <new>

#include "core/mappers/nes_mapper.h"
#include "core/nes_machine.h"

namespace {

struct mmc1_state_t {
    uint8_t regs[4];   // control, CHR bank 0, CHR bank 1, PRG bank (5 bits each)
    uint8_t bit_count; // bits shifted in so far, 0-4
    uint8_t bit_buf;   // the bits shifted in, first bit in bit 0
};
static_assert(sizeof(mmc1_state_t) == 6);

// Control register ($8000-$9FFF).
enum {
    control_mirroring = 0x03,
    control_switch_8000 = 0x04, // 16 KB mode: 1 switches $8000 and fixes $C000
    control_prg_16k = 0x08,
    control_chr_4k = 0x10,
};

// Nametable pages for control bits 0-1: one-screen low, one-screen high,
// vertical, horizontal.
constexpr uint8_t mirroring_pages[4][4] = {
    {0, 0, 0, 0},
    {1, 1, 1, 1},
    {0, 1, 0, 1},
    {0, 0, 1, 1},
};

class Mapper_Mmc1 : public Nes_Mapper {
public:
    Mapper_Mmc1() {
        reg_block = state.regs;
        reg_block_size = sizeof state;
    }

    void power_on_registers() override {
        // 16 KB mode with the last bank at $C000, 8 KB CHR, horizontal.
        state.regs[0] = 0x0F;
        state.regs[1] = 0;
        state.regs[2] = 1;
        state.regs[3] = 0;
    }

    void write(cpu_time_t time, uint32_t address, int data) override {
        if (time == last_write_time) return;
        last_write_time = time;
        if (data & 0x80) {
            state.regs[0] |= control_prg_16k | control_switch_8000;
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

    void restore_registers(const mapper_regs_t& in) override {
        copy_registers(in);
        // A record from a file may hold anything: a half-assembled value has at
        // most four bits, and each register five.
        for (uint8_t& reg : state.regs) reg &= 0x1F;
        if (state.bit_count >= 5) state.bit_count = state.bit_buf = 0;
        state.bit_buf &= (1 << state.bit_count) - 1;
        rebuild_banks();
    }

    void rebuild_banks() override {
        last_write_time = no_write;
        machine->set_save_ram_mode(true, false);
        update(0);
    }

    // Both writes of an instruction fall in one frame.
    void finish_frame(cpu_time_t) override { last_write_time = no_write; }

private:
    // Applies register r and everything that depends on it.
    void update(int r) {
        const uint8_t* regs = state.regs;
        if (r == 0) {
            const uint8_t* pages = mirroring_pages[regs[0] & control_mirroring];
            set_nametable_layout(pages[0], pages[1], pages[2], pages[3]);
        }
        // CHR RAM is banked as ROM is: 8 KB of it gives two 4 KB banks.
        if (r <= 2) {
            if (regs[0] & control_chr_4k) {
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
        int p = (regs[3] & 0x0F) | (regs[1] & 0x10);
        if (!(regs[0] & control_prg_16k)) {
            select_prg(0x8000, 15, p >> 1);
        } else if (regs[0] & control_switch_8000) {
            select_prg(0x8000, 14, p);
            select_prg(0xC000, 14, p | 0x0F);
        } else {
            select_prg(0x8000, 14, p & 0x10);
            select_prg(0xC000, 14, p);
        }
    }

    mmc1_state_t state = {};
    // Frame time of the last write, or no_write: not part of the record,
    // since it only matters within one instruction.
    static constexpr cpu_time_t no_write = -never;
    cpu_time_t last_write_time = no_write;
};

} // namespace

Nes_Mapper* new_mapper_mmc1() {
    return new (std::nothrow) Mapper_Mmc1;
}
