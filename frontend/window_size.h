// The window's size: the picture at a whole multiple of its 602 x 480 view,
// or full screen. view.cfg in the configuration folder keeps the choice
// (view_settings_t, settings.h).
#pragma once

#include "frontend/settings.h"

// The view at scale 1: the filter's 602 x 240 with each row shown twice.
constexpr int view_width = 602;
constexpr int view_height = 480;

// The largest scale up to `chosen` whose window fits a screen area of
// available_width x available_height, the window being the view plus
// extra_width x extra_height (menu, tool and status bars, frame). Never below
// 1: a screen too small for even that gets the smallest window.
int fitting_window_scale(int chosen, int available_width, int available_height, int extra_width,
                         int extra_height);
