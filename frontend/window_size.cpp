#include "frontend/window_size.h"

int fitting_window_scale(int chosen, int available_width, int available_height, int extra_width,
                         int extra_height) {
    int scale = int(window_scale_range.limit(chosen));
    while (scale > min_window_scale && (view_width * scale + extra_width > available_width ||
                                        view_height * scale + extra_height > available_height))
        scale--;
    return scale;
}
