// The main window's commands and texts: one table that the window builds its
// menus and shortcuts from and that the logic and tests name commands by.
#pragma once

#include <cstdint>
#include <string>

enum command_id : int {
    cmd_open = 57601,
    cmd_load_snapshot = 40000,
    cmd_save_snapshot = 40001,
    cmd_play_movie = 40002,
    cmd_save_movie = 40003,
    cmd_exit = 57665,
    cmd_reset = 40004,
    cmd_pause = 40005,
    cmd_next_frame = 40006,
    cmd_rewind = 40007,
    cmd_fast_forward = 40032,
    cmd_record_indefinitely = 40008,
    cmd_configure_sound = 40009,
    cmd_configure_input = 40010,
    cmd_status_bar = 59393,
    cmd_controls = 40011,
    cmd_about = 57664,
    cmd_quick_load_0 = 40012,   // .. 40021, F1 to F10
    cmd_quick_save_0 = 40022,   // .. 40031, Shift+F1 to Shift+F10
    cmd_window_scale_1 = 40033, // .. 40036: the view at 1x to 4x its 602 x 480
    cmd_full_screen = 40037,
    cmd_save_screenshot = 40038,
    cmd_quick_screenshot = 40039,
    cmd_recent_0 = 40040, // .. 40049: File > Recent cartridges, most recent first
};

struct command_info_t {
    command_id id;
    const char* menu_text; // with its '&' mnemonic; null for commands only on keys
    const char* keys;      // shortcuts in Qt's portable notation, ';' between two; may be empty
    const char* prompt;    // status tip, '\n', tool tip; may be null
    bool needs_game;       // does nothing (and is disabled) while no game is loaded
};

// Every command with a menu entry, in no particular order.
extern const command_info_t command_table[];
extern const int command_count;
const command_info_t* find_command(int id);

// The menus, each a list of command ids with 0 for a separator.
struct menu_info_t {
    const char* title;
    const int* items;
    int count;
};
extern const menu_info_t menu_table[];
extern const int menu_count;

// Items below 0 in a menu's list open a submenu, submenu_table[-1 - item].
// Recent cartridges lists no commands of its own: the window fills it from
// the recent list with cmd_recent_0 onwards.
enum submenu_id : int { submenu_window_size = -1, submenu_recent = -2 };
extern const menu_info_t submenu_table[];
extern const int submenu_count;

constexpr int quick_slot_count = 10;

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
// since file names are case-sensitive here) and the default extension.
struct file_dialog_info_t {
    const char* title;
    const char* filter_name;
    const char* patterns;
    const char* default_suffix;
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

// The slider's tool-tip for frame p, frames counted as 60 per second: "m:ss",
// or "h:mm:ss" beyond an hour (3600 seconds still show as "60:00").
std::string position_text(int32_t frame);
