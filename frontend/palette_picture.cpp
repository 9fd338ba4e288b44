#include "frontend/palette_picture.h"

#include "core/composite_filter.h"
#include "core/nes_emu.h"

emu_error_t Palette_Picture::take_colors(Composite_Filter& filter) {
    uint8_t rgb[Composite_Filter::color_count * 3];
    composite_setup_t setup = filter.setup();
    setup.rgb_out = rgb;
    // Only the colours are asked for: the filter's table stays as it is.
    if (emu_error_t err = filter.configure(setup)) return err;
    for (int i = 0; i < Composite_Filter::color_count; i++)
        colors[i] = 0xFF000000u | uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 |
                    rgb[i * 3 + 2];
    have_colors = true;
    return nullptr;
}

void Palette_Picture::draw(const frame_report_t& frame, uint32_t* out) const {
    if (!frame.picture_start) return;
    for (int y = 0; y < height; y++) {
        const uint8_t* in = frame.picture_start + long(y) * frame.row_stride;
        uint32_t* row = out + size_t(y) * width;
        for (int x = 0; x < width; x++) row[x] = colors[frame.color_codes[in[x]] & 0x1FF];
    }
}
