// Sets of cheat codes built in a line, and a console on a cartridge image to
// run them on, for the tests of the cheat device and what is built on it.
#pragma once

#include <initializer_list>
#include <vector>

#include "core/nes_cartridge.h"
#include "core/nes_emu.h"
#include "io/nes_state.h"
#include "tests/support/cart_builder.h"

inline cheat_code_t raw_code(uint16_t address, uint8_t value) {
    return {address, value, 0, 0, 0};
}
// Applies only while the byte there is `compare`.
inline cheat_code_t raw_code(uint16_t address, uint8_t compare, uint8_t value) {
    return {address, value, compare, cheat_compare, 0};
}

inline cheat_set_t cheat_set(std::initializer_list<cheat_code_t> codes) {
    cheat_set_t set = {};
    for (const cheat_code_t& c : codes) set.codes[set.count++] = c;
    return set;
}

// The facade alone (no sound buffer, no picture buffer) on a cartridge.
struct Loaded_Console {
    Nes_Cartridge cart;
    Nes_Emu emu;

    emu_error_t load(const std::vector<uint8_t>& image) {
        if (emu_error_t err = load_cart(cart, image)) return err;
        return emu.load_cartridge(&cart);
    }
    void frames(int n) {
        for (int i = 0; i < n; i++) emu.advance_frame(joypads_t{});
    }
    Nes_Machine& machine() { return emu.machine(); }
    int peek(uint32_t address) const { return emu.machine().peek(address); }
};
