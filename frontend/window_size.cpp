/*
 * Loads and saves the window choice through the shared settings-file functions, and picks a scale
 * that fits the screen. The stored choice and the fitted scale are separate: fitting changes no
 * settings.
 */
#include "frontend/window_size.h"

#include <algorithm>

// {19054558-F9DE-44B7-9A61-B45F37D804B2}
const settings_signature_t view_cfg_signature = {{0x58, 0x45, 0x05, 0x19, 0xDE, 0xF9, 0xB7, 0x44,
                                                  0x9A, 0x61, 0xB4, 0x5F, 0x37, 0xD8, 0x04, 0xB2}};
const char view_cfg_name[] = "view.cfg";

void read_view_settings(const std::string& folder, view_settings_t* out) {
    if (folder.empty()) return;
    uint8_t record[2];
    if (read_settings_file(folder + view_cfg_name, view_cfg_signature, record, sizeof record) !=
        int32_t(sizeof record))
        return;
    // Both bytes are checked before either is stored, so a bad full-screen byte also leaves the
    // scale alone.
    if (record[0] < min_window_scale || record[0] > max_window_scale || record[1] > 1) return;
    out->window_scale = record[0];
    out->full_screen = record[1];
}

emu_error_t write_view_settings(const std::string& folder, const view_settings_t& s) {
    const uint8_t record[2] = {s.window_scale, s.full_screen};
    return write_settings_file(folder + view_cfg_name, view_cfg_signature, record, sizeof record);
}

int fitting_window_scale(int chosen, int available_width, int available_height, int extra_width,
                         int extra_height) {
    int scale = std::clamp(chosen, min_window_scale, max_window_scale);
    // With 3 chosen, 1920 x 1080 available and 80 extra rows, 3 needs 1520 rows and fails; 2 needs
    // 1204 x 1040 and is returned.
    while (scale > min_window_scale && (view_width * scale + extra_width > available_width ||
                                        view_height * scale + extra_height > available_height))
        scale--;
    return scale;
}
