// Where the tick draws each frame: a 602 x 240 RGB 5-6-5 surface that the
// video filter writes into between lock and unlock, shown by present. The
// window program shows it in its view; display_i_null keeps it in memory.
#pragma once

#include <cstdint>

#include "core/nes_types.h"

class display {
public:
    virtual ~display() = default;

    // Creates the surface, width x height pixels. "Display already open" on a
    // second call, which changes nothing.
    virtual emu_error_t open(int width, int height) = 0;
    // The view moved or changed size.
    virtual void window_moved() = 0;
    // The surface's first row and its pitch in bytes: "No surface to lock".
    virtual emu_error_t lock(uint16_t** pixels, long* pitch) = 0;
    // "No surface to unlock".
    virtual emu_error_t unlock() = 0;
    // Shows the surface; with wait set, first waits (at most 100 ms) for the
    // screen's next refresh where the platform tells it. "No framebuffer to
    // paint from", "Framebuffer locked".
    virtual emu_error_t present(bool wait) = 0;
    // Shows the surface again (the view was uncovered).
    virtual emu_error_t repaint() = 0;
    // Fills the surface with black.
    virtual emu_error_t clear() = 0;
    // From now on shows this picture instead of the surface: width x height
    // pixels of 0xFFRRGGBB, rows packed, which stay the caller's while shown
    // (the sharp pixels of Composite video off). Null goes back to the
    // surface.
    virtual void set_rgb_picture(const uint32_t* pixels, int width, int height) = 0;
};

extern const char err_display_open[];       // "Display already open"
extern const char err_no_surface_lock[];    // "No surface to lock"
extern const char err_no_surface_unlock[];  // "No surface to unlock"
extern const char err_no_framebuffer[];     // "No framebuffer to paint from"
extern const char err_framebuffer_locked[]; // "Framebuffer locked"
