// Pieces shared by the multicart boards (multicart_latches.cpp,
// multicart_registers.cpp): most of them choose between one 16 KB game shown
// twice (NROM-128) and one 32 KB game (NROM-256), and many take their
// registers from the address of a write to $8000-$FFFF as well as its data.
#pragma once

#include <cstdint>

#include "core/mappers/nes_mapper.h"

// The last write to $8000-$FFFF, and a few bytes more of the board's own.
struct multicart_state_t {
    uint8_t address_low;
    uint8_t address_high; // bit 7 set once written
    uint8_t data;
    uint8_t extra[5];
};
static_assert(sizeof(multicart_state_t) == 8);

class Multicart_Mapper : public Nes_Mapper {
protected:
    // 16 KB bank bank16 at both $8000 and $C000, or the 32 KB bank holding it.
    void select_nrom(int bank16, bool nrom_128) {
        if (nrom_128) {
            select_prg(0x8000, 14, bank16);
            select_prg(0xC000, 14, bank16);
        } else {
            select_prg(0x8000, 15, bank16 >> 1);
        }
    }
    void select_h_or_v(bool horizontal) {
        set_mirroring_mode(horizontal ? mirroring_horizontal : mirroring_vertical);
    }
};

// A board whose banks follow the address and data of the last write to
// $8000-$FFFF. extra_bytes of the record's extra bytes are saved too.
class Address_Latch_Mapper : public Multicart_Mapper {
public:
    explicit Address_Latch_Mapper(int extra_bytes = 0) {
        reg_block = &state.address_low;
        reg_block_size = 3 + extra_bytes;
    }
    void write(cpu_time_t, uint32_t address, int data) override {
        state.address_low = uint8_t(address);
        state.address_high = uint8_t(address >> 8);
        state.data = uint8_t(data);
        apply_write(int(address & 0xFFFF), data);
    }
    void rebuild_banks() override {
        apply_write(state.address_low | state.address_high << 8, state.data);
    }

protected:
    // Every bank and the mirroring from the latched address and data.
    virtual void apply_write(int address, int data) = 0;

    multicart_state_t state = {};
};
