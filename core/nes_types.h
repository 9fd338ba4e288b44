// Types and helpers shared by the core and everything built on it: the CPU
// clock, and the error texts and byte order of io/, below the core.
#pragma once

#include <cstdint>

#include "io/byte_order.h"
#include "io/emu_error.h"

// A time in CPU clocks since this frame's vertical-blank flag rose. Signed:
// each frame's end moves whatever is still pending back by the frame's
// length, which can take it below 0.
typedef int32_t cpu_time_t;

// No event pending.
constexpr cpu_time_t never = 0x40000000;
// What a mapper without a pending IRQ answers.
constexpr cpu_time_t no_irq = 0x3FFFFFFF;

constexpr long cpu_clock_rate = 1789773;

// Floor division and modulo: the result of floor_mod has the sign of m (m > 0),
// unlike C++'s %, so negative frame numbers, bank numbers and DMC bit counts
// land where the hardware rule says.
constexpr int32_t floor_div(int32_t a, int32_t m) {
    int32_t q = a / m;
    return (a % m != 0 && ((a < 0) != (m < 0))) ? q - 1 : q;
}
constexpr int32_t floor_mod(int32_t a, int32_t m) {
    int32_t r = a % m;
    return (r != 0 && ((r < 0) != (m < 0))) ? r + m : r;
}
