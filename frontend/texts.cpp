#include "frontend/texts.h"

#include <cstdio>

const char text_ready[] = "Ready";
const char text_recording[] = "Recording";
const char text_paused[] = "Paused";
const char text_rewinding[] = "Rewinding";
const char text_playing[] = "Playing";
const char text_title[] = "Vantarex";
const char text_error[] = "Error";
const char text_config_dirs[] = "Setting up configuration directories";
const char text_needs_cartridge[] = "Open the game's cartridge first, then its film or snapshot";

const file_dialog_info_t dialog_open_cartridge = {"Select a cartridge file...",
                                                  "NES cartridge files",
                                                  "*.nes *.NES *.nes.gz *.NES.GZ", "nes", false};
const file_dialog_info_t dialog_load_snapshot = {"Select a snapshot...", "Snapshot files",
                                                 "*.sav *.SAV", "sav", false};
const file_dialog_info_t dialog_save_snapshot = {"Save snapshot...", "Snapshot files",
                                                 "*.sav *.SAV", "sav", true};
const file_dialog_info_t dialog_play_movie = {"Load film...", "Vantarex film files",
                                              "*.film *.FILM", "film", false};
const file_dialog_info_t dialog_save_movie = {"Save film...", "Vantarex film files",
                                              "*.film *.FILM", "film", true};
const file_dialog_info_t dialog_save_screenshot = {"Save screenshot...", "PNG pictures",
                                                   "*.png *.PNG", "png", true};

const char text_screenshot_saved[] = "Screenshot saved to ";
const char text_window_too_big[] = "The chosen window size does not fit the screen";
const char text_no_recent[] = "(none)";
const char text_no_more_matches[] = "No more matches";

std::string position_text(int32_t frame) {
    int32_t s = frame > 0 ? frame / 60 : 0;
    char text[32];
    if (s > 3600)
        std::snprintf(text, sizeof text, "%d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
    return text;
}
