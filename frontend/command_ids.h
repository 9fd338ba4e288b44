// The numbers of the main window's commands: what its menu items and keys
// run, and what the logic names when it sets a check mark.
#pragma once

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
    cmd_recent_0 = 40040,    // .. 40049: File > Recent cartridges, most recent first
    cmd_run_ahead_0 = 40050, // .. 40053: Core > Run-ahead off, 1, 2 and 3 frames
    cmd_cheats = 40070,
    cmd_search_history = 40071,
    cmd_next_match = 40072,
    cmd_previous_match = 40073,
    cmd_previous_frame = 40054,
    cmd_leave_full_screen = 40055, // Esc: only in full screen does it do anything
    cmd_mute = 40056,
    cmd_volume_up = 40057,
    cmd_volume_down = 40058,
    cmd_on_screen_messages = 40059,
    cmd_integer_scaling = 40060,
    cmd_composite_video = 40061,
    cmd_undo_take_over = 40080,
    cmd_redo_take_over = 40081,
    cmd_timeline = 40082, // View > Timeline: the panel under the picture
};

constexpr int quick_slot_count = 10;
