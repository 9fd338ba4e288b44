// The window's size: the picture at a whole multiple of its 602 x 480 view,
// or full screen. view.cfg in the configuration folder keeps the choice; it
// is a settings file like core.cfg (signature, then a fixed record) so that
// core.cfg keeps its layout.
#pragma once

#include <cstdint>
#include <string>

#include "core/nes_types.h"
#include "frontend/settings.h"

struct view_settings_t {
    uint8_t window_scale = 1; // 1-4: the view is 602 x 480 times this
    uint8_t full_screen = 0;  // 0 or 1
};
static_assert(sizeof(view_settings_t) == 2);

constexpr int min_window_scale = 1;
constexpr int max_window_scale = 4;
// The view at scale 1: the filter's 602 x 240 with each row shown twice.
constexpr int view_width = 602;
constexpr int view_height = 480;

extern const settings_signature_t view_cfg_signature;
extern const char view_cfg_name[]; // "view.cfg"

// Takes the record only when it is whole and its values are ones we write;
// anything else (missing, short, another signature, a scale of 9) leaves the
// defaults.
void read_view_settings(const std::string& folder, view_settings_t* out);
emu_error_t write_view_settings(const std::string& folder, const view_settings_t& s);

// The largest scale up to `chosen` whose window fits a screen area of
// available_width x available_height, the window being the view plus
// extra_width x extra_height (menu, tool and status bars, frame). Never below
// 1: a screen too small for even that gets the smallest window.
int fitting_window_scale(int chosen, int available_width, int available_height, int extra_width,
                         int extra_height);
