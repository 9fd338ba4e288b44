// The console's own 256 x 240 pixels, sharp: each pixel's colour code looked
// up in the 512 colours of the composite-video model, without the blur and
// the colour fringes the model adds between neighbouring pixels. The window
// shows it with Composite video off, and the history preview uses it.
#pragma once

#include <cstdint>

#include "core/nes_types.h"

class Composite_Filter;
struct frame_report_t;

class Palette_Picture {
public:
    enum { width = 256, height = 240 };

    // The 512 colours, from the filter the window shows.
    emu_error_t take_colors(Composite_Filter& filter);
    bool has_colors() const { return have_colors; }
    // 0xFFRRGGBB of a 9-bit colour code.
    uint32_t color(int code) const { return colors[code & 0x1FF]; }

    // The frame record's picture into width x height pixels of 0xFFRRGGBB,
    // rows packed. A record without a picture leaves out untouched.
    void draw(const frame_report_t& frame, uint32_t* out) const;

private:
    uint32_t colors[512] = {}; // by 9-bit colour code
    bool have_colors = false;
};
