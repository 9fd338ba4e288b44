// 5-6-5 pixels to 0xFFRRGGBB, each field's top bits repeated below it (as
// QImage converts, so that white stays white). Vectorised where the
// processor allows: the window converts every shown picture.
#pragma once

#include <cstdint>

constexpr uint32_t rgb32_from_565(uint16_t c) {
    const uint32_t r = (c >> 11) & 0x1F, g = (c >> 5) & 0x3F, b = c & 0x1F;
    return 0xFF000000u | ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 |
           ((b << 3) | (b >> 2));
}

// n pixels from in to out.
void convert_565_row(const uint16_t* in, uint32_t* out, int n);
