// The shared helpers that every unit relies on for negative operands.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/nes_types.h"

namespace {

// C++'s / and % round towards zero; frame numbers, bank numbers, the idle
// DMC's bit count and the video filter's first cell need the remainder with
// the sign of the divisor.
TEST(FloorDivMod, RoundTowardsMinusInfinity) {
    struct Case {
        const char* name;
        int32_t a, m, div, mod;
    } cases[] = {
        {"positive", 7, 3, 2, 1},
        {"zero", 0, 8, 0, 0},
        {"exact negative", -8, 8, -1, 0},
        {"pixel 0 is cell -1 at phase 2", -1, 3, -1, 2},
        {"idle DMC count six bits below zero", -6, 8, -1, 2},
        {"bank -9 of 8", -9, 8, -2, 7},
        {"empty film's frame in blocks of 14400", int32_t(0xC0000000u), 14400, -74566, 8576},
        {"most negative", std::numeric_limits<int32_t>::min(), 120, -17895698, 112},
        {"largest", std::numeric_limits<int32_t>::max(), 127, 16909320, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(floor_div(c.a, c.m), c.div);
        EXPECT_EQ(floor_mod(c.a, c.m), c.mod);
        EXPECT_EQ(int64_t(c.div) * c.m + c.mod, c.a);
    }
}

} // namespace
