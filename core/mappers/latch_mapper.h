// The bases of the discrete-logic boards whose whole state is one latch
// byte, written through the ROM area or a window below it.
#pragma once

#include <cstdint>

#include "core/mappers/nes_mapper.h"
#include "core/nes_machine.h"

struct latch_state_t {
    uint8_t latch;
};
static_assert(sizeof(latch_state_t) == 1);

class Latch_Mapper : public Nes_Mapper {
protected:
    Latch_Mapper() {
        reg_block = &state.latch;
        reg_block_size = sizeof state;
    }
    // Replays the stored latch with every bit counted as changed.
    void replay_latch() {
        int value = state.latch;
        state.latch = uint8_t(value ^ 0xFF);
        write(0, 0, value);
    }
    latch_state_t state = {};
};

// A one-latch board that maps everything from the latch in apply_latch.
class Applied_Latch : public Latch_Mapper {
public:
    void write(cpu_time_t, uint32_t, int data) override {
        state.latch = uint8_t(data);
        apply_latch(data);
    }
    void rebuild_banks() override { apply_latch(state.latch); }

protected:
    virtual void apply_latch(int latch) = 0;
};

// A latch below $8000, in the 8 KB page of match, where (address & mask) =
// match; writes to $8000-$FFFF do nothing.
class Window_Latch : public Applied_Latch {
public:
    void write(cpu_time_t, uint32_t, int) override {}
    bool claim_write(cpu_time_t, uint32_t address, int data) override {
        if ((address & mask) != match) return false;
        state.latch = uint8_t(data);
        apply_latch(data);
        return true;
    }
    void rebuild_banks() override {
        machine->route_to_mapper(match & 0xE000, 0x2000, false, true);
        apply_latch(state.latch);
    }

protected:
    Window_Latch(uint32_t address_mask, uint32_t address_match)
        : mask(address_mask), match(address_match) {}

private:
    uint32_t mask, match;
};
