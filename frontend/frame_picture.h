// The tick's picture: the facade's pixel rows, the video filter that turns a
// frame's colour codes into RGB 5-6-5, and the display it is drawn on (none
// in the runner, which only asks for pictures as files). With Composite video
// off the frame goes through the palette instead, as sharp pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/composite_filter.h"
#include "frontend/display.h"
#include "frontend/palette_picture.h"
#include "frontend/picture_layout.h"

class Nes_Emu;
struct frame_report_t;

class Frame_Picture {
public:
    // Gives the facade its pixel rows.
    explicit Frame_Picture(Nes_Emu& emu);

    // Prepares the filter and opens the display, when there is one, at the
    // filter's size.
    emu_error_t open(std::unique_ptr<display> screen);
    void close() { screen_.reset(); }
    display* screen() { return screen_.get(); }
    Composite_Filter& video_filter() { return filter_; }
    const Palette_Picture& palette() const { return palette_; }

    // Through the composite-video model (the default), or sharp through the
    // palette. Takes effect at the next draw.
    void set_composite(bool on);
    bool composite() const { return composite_; }
    // The sharp picture last drawn (Palette_Picture's size and layout).
    const uint32_t* sharp_pixels() const { return sharp.data(); }

    // A frame record's picture onto the display. A record without a picture
    // (after a seek) leaves the last one there.
    void draw(const frame_report_t* frame);
    void present(bool wait);
    // Black, as after an error.
    void clear();

    // The picture as shown in an area of area_width x area_height screen
    // pixels (the bands around it left out) as a PNG: the frame record's
    // when it has one, else the last one drawn. An empty area stands for
    // the smallest whole size (602 x 480 with composite video, 256 x 240
    // sharp). "No picture to save" when nothing was drawn since the last
    // clear.
    emu_error_t save_png(const std::string& path, const frame_report_t* frame, int area_width,
                         int area_height, bool integer_scaling);

private:
    Composite_Filter filter_;
    Palette_Picture palette_;
    std::vector<uint8_t> pixels;
    std::vector<uint32_t> sharp; // the palette picture, while composite is off
    std::unique_ptr<display> screen_;
    bool composite_ = true;
    bool drawn = false;
};
