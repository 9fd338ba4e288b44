// The tick's picture: the facade's pixel rows, the video filter that turns a
// frame's colour codes into RGB 5-6-5, and the display it is drawn on (none
// in the runner, which only asks for pictures as files).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/composite_filter.h"
#include "frontend/display.h"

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

    // A frame record's picture onto the display. A record without a picture
    // (after a seek) leaves the last one there.
    void draw(const frame_report_t* frame);
    void present(bool wait);
    // Black, as after an error.
    void clear();

    // The picture on screen as a PNG: the frame record's when it has one,
    // else what the display still shows. "No picture to save" when nothing
    // was drawn since the last clear.
    emu_error_t save_png(const std::string& path, const frame_report_t* frame);

private:
    Composite_Filter filter_;
    std::vector<uint8_t> pixels;
    std::unique_ptr<display> screen_;
    bool drawn = false;
};
