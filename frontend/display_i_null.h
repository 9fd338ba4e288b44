// A display with no window: the surface lives in memory and present only
// counts. The headless runner and the tests draw through it; the window's
// display keeps its surface in one of these too, so both follow the same rules.
#pragma once

#include <cstdint>
#include <memory>

#include "frontend/display.h"

class display_i_null : public display {
public:
    emu_error_t open(int width, int height) override;
    void window_moved() override {}
    emu_error_t lock(uint16_t** pixels, long* pitch) override;
    emu_error_t unlock() override;
    emu_error_t present(bool wait) override;
    emu_error_t repaint() override;
    emu_error_t clear() override;
    void set_rgb_picture(const uint32_t* pixels, int width, int height) override;

    // The surface: the last frame written into it, rows pitch() bytes apart;
    // null until open.
    const uint16_t* pixels() const { return surface.get(); }
    uint16_t* pixels() { return surface.get(); }
    int width() const { return width_; }
    int height() const { return height_; }
    long pitch() const { return pitch_; }
    bool locked() const { return locked_; }
    // Successful presents so far.
    long presents() const { return presents_; }
    // The picture shown instead of the surface, or null.
    const uint32_t* rgb_picture() const { return rgb_; }
    int rgb_width() const { return rgb_width_; }
    int rgb_height() const { return rgb_height_; }

private:
    // Checks shared by present and repaint.
    emu_error_t can_show() const;

    std::unique_ptr<uint16_t[]> surface;
    int width_ = 0;
    int height_ = 0;
    long pitch_ = 0;
    bool locked_ = false;
    long presents_ = 0;
    const uint32_t* rgb_ = nullptr;
    int rgb_width_ = 0;
    int rgb_height_ = 0;
};
