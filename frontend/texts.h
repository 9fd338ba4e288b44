// What the window says: the status texts, the captions, the file dialogs and
// the notices, and the slider's time text.
#pragma once

#include <cstdint>
#include <string>

// Status texts.
extern const char text_ready[];       // "Ready"
extern const char text_recording[];   // "Recording"
extern const char text_paused[];      // "Paused"
extern const char text_rewinding[];   // "Rewinding"
extern const char text_playing[];     // "Playing"
extern const char text_title[];       // "Vantarex"
extern const char text_error[];       // "Error", the caption of error boxes
extern const char text_config_dirs[]; // "Setting up configuration directories"
// A film or snapshot named on the command line with no game loaded.
extern const char
    text_needs_cartridge[]; // "Open the game's cartridge first, then its film or snapshot"

// File dialogs: title, filter name, the patterns it lists (both letter cases,
// since file names are case-sensitive here), the default extension, and
// whether the file is to be written (the dialog asks before replacing one).
struct file_dialog_info_t {
    const char* title;
    const char* filter_name;
    const char* patterns;
    const char* default_suffix;
    bool save;
};
extern const file_dialog_info_t dialog_open_cartridge;
extern const file_dialog_info_t dialog_load_snapshot;
extern const file_dialog_info_t dialog_save_snapshot;
extern const file_dialog_info_t dialog_play_movie;
extern const file_dialog_info_t dialog_save_movie;
extern const file_dialog_info_t dialog_save_screenshot;

// Notices: where a screenshot went, the window size that fits the screen.
extern const char text_screenshot_saved[]; // "Screenshot saved to " and the path
extern const char text_window_too_big[];   // "The chosen window size does not fit the screen"
extern const char text_no_recent[];        // "(none)", the empty Recent cartridges menu
extern const char text_no_more_matches[];  // "No more matches"

// The slider's tool-tip for frame p, frames counted as 60 per second: "m:ss",
// or "h:mm:ss" beyond an hour (3600 seconds still show as "60:00").
std::string position_text(int32_t frame);
