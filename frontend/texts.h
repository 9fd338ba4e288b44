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
extern const char text_resumed[];     // "Resumed", over the picture after a pause
extern const char text_title[];       // "Vantarex"
extern const char text_error[];       // "Error", the caption of error boxes
extern const char text_config_dirs[]; // "Setting up configuration directories"
// A film or snapshot opened with no game loaded, made before films named
// their cartridge.
extern const char
    text_needs_cartridge[]; // "Open the game's cartridge first, then its film or snapshot"
// One whose cartridge is none of the recent ones: "Open the cartridge this
// film was made with first (CRC-32 1A2B3C4D)".
std::string needs_cartridge_text(uint32_t crc, bool film);
// Files the window does not take.
extern const char err_not_game_file[];    // "Not a cartridge, snapshot or film"
extern const char err_not_regular_file[]; // "Not a regular file"
extern const char err_not_local_file[];   // "Only files on this computer can be opened"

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

// An error about a file, naming it by its name without the folders:
// "Unexpected end-of-file: truncated.nes".
std::string file_error_text(const char* error, const std::string& path);

// Over the picture: the quick slots (numbered from 1, as their keys F1-F10
// are), reset, the sound's volume.
std::string slot_saved_text(int slot);    // "Saved slot 3"
std::string slot_loaded_text(int slot);   // "Loaded slot 3"
std::string slot_empty_text(int slot);    // "Slot 3 is empty"
std::string volume_text(int percent);     // "Volume 80%"
extern const char text_reset_done[];      // "Reset"
extern const char text_muted[];           // "Sound off"
extern const char text_unmuted[];         // "Sound on"
extern const char text_screenshot_over[]; // "Screenshot saved", over the picture

// The game as the window's title names it: its file name less the
// cartridge endings ("Quest" for Quest.nes.gz), then " - Vantarex".
std::string game_title(const std::string& game_name);

// The sign over the picture while fast forward runs: "Fast forward 4x"; null
// at speed 1.
const char* fast_forward_text(int speed);

// The slider's tool-tip for frame p, frames counted as 60 per second: "m:ss",
// or "h:mm:ss" beyond an hour (3600 seconds still show as "60:00").
std::string position_text(int32_t frame);
