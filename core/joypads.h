// Both joypads' buttons for one frame, in one 16-bit word from the bindings
// through the recorder and the film to the console's ports. Each byte is what
// its joypad's shift register loads when the game strobes $4016, so bit n of
// the word is also action n of the bindings.
#pragma once

#include <cstdint>

// Joypad bits within a joypad's byte, in the order the serial port reports
// them.
enum {
    joypad_a = 0x01,
    joypad_b = 0x02,
    joypad_select = 0x04,
    joypad_start = 0x08,
    joypad_up = 0x10,
    joypad_down = 0x20,
    joypad_left = 0x40,
    joypad_right = 0x80
};

struct joypads_t {
    uint16_t bits = 0; // joypad 1 in bits 0-7, joypad 2 in bits 8-15

    constexpr joypads_t() = default;
    constexpr explicit joypads_t(uint16_t word) : bits(word) {}

    // Joypad 0 or 1's byte.
    constexpr uint8_t pad(int i) const { return uint8_t(bits >> (i ? 8 : 0)); }
    constexpr void set_pad(int i, uint8_t byte) {
        const int shift = i ? 8 : 0;
        bits = uint16_t((bits & ~(0xFF << shift)) | (byte << shift));
    }
    bool operator==(const joypads_t&) const = default;
};
static_assert(sizeof(joypads_t) == 2);
