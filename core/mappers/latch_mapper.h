// The base of the discrete-logic boards whose whole state is one latch byte
// written through the ROM area.
#pragma once

#include <cstdint>

#include "core/mappers/nes_mapper.h"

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
