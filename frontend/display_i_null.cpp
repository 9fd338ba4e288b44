#include "frontend/display_i_null.h"

#include <cstring>

emu_error_t display_i_null::open(int width, int height) {
    if (surface) return err_display_open;
    // Rows start on 4-byte boundaries, as image libraries expect of a surface
    // they draw from.
    long pitch = (long(width) * 2 + 3) & ~3L;
    surface.reset(new uint16_t[pitch / 2 * height]());
    width_ = width;
    height_ = height;
    pitch_ = pitch;
    return nullptr;
}

emu_error_t display_i_null::lock(uint16_t** pixels, long* pitch) {
    if (!surface) return err_no_surface_lock;
    locked_ = true;
    *pixels = surface.get();
    *pitch = pitch_;
    return nullptr;
}

emu_error_t display_i_null::unlock() {
    if (!surface) return err_no_surface_unlock;
    locked_ = false;
    return nullptr;
}

emu_error_t display_i_null::can_show() const {
    if (!surface) return err_no_framebuffer;
    // A half-written frame is never shown.
    if (locked_) return err_framebuffer_locked;
    return nullptr;
}

emu_error_t display_i_null::present(bool wait) {
    emu_error_t err = can_show();
    if (!err) presents_++;
    return err;
}

emu_error_t display_i_null::repaint() {
    return can_show();
}

emu_error_t display_i_null::clear() {
    if (!surface) return err_no_framebuffer;
    // Black under a lock holder's feet does no harm, so a lock does not stop it.
    std::memset(surface.get(), 0, size_t(pitch_) * height_);
    return nullptr;
}

void display_i_null::set_rgb_picture(const uint32_t* pixels, int width, int height) {
    rgb_ = pixels;
    rgb_width_ = pixels ? width : 0;
    rgb_height_ = pixels ? height : 0;
}
