// Cheat codes as players write them, turned into what the console's cheat
// device applies (core/cheat_device.h):
//
//   Game Genie   six letters (an address at $8000-$FFFF and a value) or
//                eight (and a compare value), from the device's alphabet
//                APZLGITYEOXUKSVN, in either case
//   raw          ADDR:VALUE, or ADDR?COMPARE:VALUE, in hexadecimal: up to
//                four digits of address, two of each value. At $8000 and
//                above it patches what the cartridge shows; in RAM
//                ($0000-$1FFF, $6000-$7FFF) it holds the byte.
#pragma once

#include <string>

#include "core/nes_types.h"
#include "io/nes_state.h"

extern const char err_not_a_cheat_code[]; // "Not a cheat code"
extern const char err_cheat_not_memory[]; // "A code's address must be RAM or cartridge ROM"

// Spaces around the code are allowed, nothing else.
emu_error_t parse_cheat_code(const std::string& text, cheat_code_t* out);

// The raw form of a code: "075A:09", "D1DD?14:3C", upper case.
std::string raw_cheat_text(const cheat_code_t& code);
