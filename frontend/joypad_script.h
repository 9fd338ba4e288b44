// Joypad input by frame, as the runner and the tests play it: each line
// "FRAME PAD1 [PAD2]" holds from that frame until the next line, the pads
// written with the letters ABsSUDLR (A, B, Select, Start, Up, Down, Left,
// Right) or "-" for none; '#' starts a comment.
#pragma once

#include <string>
#include <vector>

#include "core/joypads.h"
#include "core/nes_types.h"

class Joypad_Script {
public:
    emu_error_t load(const char* path);
    // "Bad line in joypad script" for a line that breaks the form.
    emu_error_t parse(const std::string& text);
    joypads_t pads_at(int frame) const;

private:
    struct change_t {
        int frame;
        joypads_t pads;
    };
    std::vector<change_t> changes;
};

// A number as scripts and the runner's command line write it: decimal, or
// hexadecimal after "$" or "0x". False unless the whole text is a number
// within min..max.
bool parse_number(const char* text, long min, long max, long* out);
