// The catch-up of the boards whose IRQ counters count CPU clocks. Nothing
// steps such a counter clock by clock: it holds its value as of its last
// catch-up, and its board counts the clocks that passed since then whenever
// the counter is written, read, waited on, or the frame ends.
#pragma once

#include <cstdint>

#include "core/mappers/nes_mapper.h"
#include "core/nes_types.h"

class Counter_Clock {
public:
    // The clocks from the last catch-up to time, for the board to count now;
    // 0 when time is not past it.
    int32_t catch_up(cpu_time_t time) {
        if (time <= last) return 0;
        int32_t elapsed = time - last;
        last = time;
        return elapsed;
    }

    // The time that lies clocks after the last catch-up.
    cpu_time_t after(int32_t clocks) const { return last + clocks; }

    // The frame ends at time: the board catches up to it, then the count goes
    // on from the next frame's start.
    void finish_frame(Nes_Mapper& board, cpu_time_t time) {
        if (time > last) board.advance_to(time);
        last -= time;
    }

    // Registers reset or restored between frames: counted from the frame's
    // start.
    void restart() { last = 0; }

private:
    cpu_time_t last = 0; // CPU time of the last catch-up
};
