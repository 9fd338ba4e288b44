/*
 * Holds the constant tables behind the menus, shortcuts, file dialogs and status texts, with two
 * small functions: one finds a command's row by id, the other formats a film position. The menu
 * lists hold only ids, so an entry's wording, shortcut and prompt come from its row in
 * command_table. Items below 0 lead to submenu_table instead. Nothing here changes at run time.
 */
#include "frontend/commands.h"

#include <cstdio>

// The part of the menu text after '\t' only displays a shortcut, while the third column names the
// keys, so both have to change together. The rows for 2x to 4x need the command_id cast because
// their ids have no enumerator and an int does not convert to an enum by itself.
const command_info_t command_table[] = {
    {cmd_open, "&Open\tCtrl+O", "Ctrl+O", "Open a NES cartridge file\nOpen", false},
    {cmd_load_snapshot, "&Load snapshot...\tCtrl+L", "Ctrl+L",
     "Load a NES state snapshot\nLoad snapshot", true},
    {cmd_save_snapshot, "&Save Snapshot...\tCtrl+S", "Ctrl+S",
     "Save a NES state snapshot\nSave snapshot", true},
    {cmd_play_movie, "&Play movie...\tCtrl+M", "Ctrl+M", "Load and play a NES movie\nPlay movie",
     true},
    {cmd_save_movie, "Save &movie...\tShift+Ctrl+M", "Ctrl+Shift+M", "Save a NES movie\nSave movie",
     true},
    {cmd_exit, "E&xit", "Ctrl+Q;Esc", "Quit the application\nExit", false},
    {cmd_reset, "&Reset\tCtrl+R", "Ctrl+R", "Reset the emulator\nReset", true},
    {cmd_pause, "&Pause\tCtrl+P", "Ctrl+P", "Pause or unpause emulation\nPause", true},
    {cmd_next_frame, "Next frame\tCtrl+N", "Ctrl+N", nullptr, true},
    {cmd_rewind, "Re&wind", "", "Rewind or resume playback\nRewind", true},
    {cmd_fast_forward, "Fast forward", "", nullptr, true},
    {cmd_record_indefinitely, "Record &indefinitely", "",
     "Record movies indefinitely instead of the last five minutes; Requires a reload.\nRecord "
     "indefinitely",
     false},
    {cmd_configure_sound, "Configure &sound", "",
     "Display the sound configuration\nConfigure sound", false},
    {cmd_configure_input, "&Configure input", "",
     "Display the input configuration\nConfigure input", false},
    {cmd_status_bar, "&Status bar", "", "Show or hide the status bar\nToggle StatusBar", false},
    {cmd_controls, "&Controls", "", "Display the standard control keys\nControl help", false},
    {cmd_about, "&About", "", "Display program information, version number and copyright\nAbout",
     false},
    {cmd_save_screenshot, "Save scree&nshot...", "",
     "Save the shown picture as a PNG file\nSave screenshot", true},
    {cmd_quick_screenshot, "Quick scr&eenshot\tCtrl+F12", "Ctrl+F12",
     "Save the shown picture in the screenshots folder\nQuick screenshot", true},
    {cmd_window_scale_1, "&1x", "", "Show the picture at 602 x 480\nWindow size 1x", false},
    {command_id(cmd_window_scale_1 + 1), "&2x", "",
     "Show the picture at 1204 x 960\nWindow size 2x", false},
    {command_id(cmd_window_scale_1 + 2), "&3x", "",
     "Show the picture at 1806 x 1440\nWindow size 3x", false},
    {command_id(cmd_window_scale_1 + 3), "&4x", "",
     "Show the picture at 2408 x 1920\nWindow size 4x", false},
    {cmd_full_screen, "&Full screen\tF11", "F11", "Fill the screen with the picture\nFull screen",
     false},
};
// Other files see the array declared without a size and cannot apply sizeof to it, so the count is
// worked out here and follows the table when a row is added.
const int command_count = int(sizeof command_table / sizeof command_table[0]);

// Scans the table and returns a pointer into it, which stays valid for the whole run. Ids without
// a row give null: separators, submenus, quick slots and recent cartridges.
const command_info_t* find_command(int id) {
    for (const command_info_t& c : command_table)
        if (c.id == id) return &c;
    return nullptr;
}

namespace {
// Items appear in this order. submenu_recent is -2, which selects submenu_table[-1 - -2], that is
// row 1.
const int file_menu[] = {
    cmd_open,       submenu_recent, 0, cmd_load_snapshot,   cmd_save_snapshot,    0,
    cmd_play_movie, cmd_save_movie, 0, cmd_save_screenshot, cmd_quick_screenshot, 0,
    cmd_exit};
// A positive id listed here needs a row in command_table, or find_command returns null for it.
const int core_menu[] = {cmd_reset,
                         0,
                         cmd_pause,
                         cmd_next_frame,
                         cmd_rewind,
                         cmd_fast_forward,
                         0,
                         cmd_record_indefinitely,
                         0,
                         cmd_configure_sound,
                         cmd_configure_input};
const int view_menu[] = {submenu_window_size, cmd_status_bar};
// The sums rely on the four scale ids being consecutive, 40033 to 40036.
const int window_size_menu[] = {
    cmd_window_scale_1, cmd_window_scale_1 + 1, cmd_window_scale_1 + 2, cmd_window_scale_1 + 3, 0,
    cmd_full_screen};
const int help_menu[] = {cmd_controls, cmd_about};
} // namespace

// A row stores its list as a plain pointer, which loses the length, so the count is taken here
// while the array type is still known.
const menu_info_t menu_table[] = {
    {"&File", file_menu, int(sizeof file_menu / sizeof file_menu[0])},
    {"&Core", core_menu, int(sizeof core_menu / sizeof core_menu[0])},
    {"&View", view_menu, int(sizeof view_menu / sizeof view_menu[0])},
    {"&Help", help_menu, int(sizeof help_menu / sizeof help_menu[0])},
};
const int menu_count = int(sizeof menu_table / sizeof menu_table[0]);

// The order is fixed by submenu_id: -1 is row 0 and -2 is row 1. The recent row has no list, and
// its count of 0 keeps a loop over the items from touching the null pointer.
const menu_info_t submenu_table[] = {
    {"&Window size", window_size_menu, int(sizeof window_size_menu / sizeof window_size_menu[0])},
    {"&Recent cartridges", nullptr, 0},
};
const int submenu_count = int(sizeof submenu_table / sizeof submenu_table[0]);

// A const array at namespace scope is private to its file by default; the extern declarations in
// the header are what make these visible elsewhere.
const char text_ready[] = "Ready";
const char text_recording[] = "Recording";
const char text_paused[] = "Paused";
const char text_rewinding[] = "Rewinding";
const char text_playing[] = "Playing";
const char text_title[] = "Vantarex";
const char text_error[] = "Error";
const char text_config_dirs[] = "Setting up configuration directories";
const char text_needs_cartridge[] = "Open the game's cartridge first, then its film or snapshot";

// The cartridge, snapshot and film patterns name the same endings that file_kind_of recognises, so
// a new file type has to be added in both places.
const file_dialog_info_t dialog_open_cartridge = {
    "Select a cartridge file...", "NES cartridge files", "*.nes *.NES *.nes.gz *.NES.GZ", "nes"};
const file_dialog_info_t dialog_load_snapshot = {"Select a snapshot...", "Snapshot files",
                                                 "*.sav *.SAV", "sav"};
const file_dialog_info_t dialog_save_snapshot = {"Save snapshot...", "Snapshot files",
                                                 "*.sav *.SAV", "sav"};
const file_dialog_info_t dialog_play_movie = {"Load film...", "Vantarex film files",
                                              "*.film *.FILM", "film"};
const file_dialog_info_t dialog_save_movie = {"Save film...", "Vantarex film files",
                                              "*.film *.FILM", "film"};

const file_dialog_info_t dialog_save_screenshot = {"Save screenshot...", "PNG pictures",
                                                   "*.png *.PNG", "png"};

// Ends in a space because the path is appended to it.
const char text_screenshot_saved[] = "Screenshot saved to ";
const char text_window_too_big[] = "The chosen window size does not fit the screen";
const char text_no_recent[] = "(none)";

std::string position_text(int32_t frame) {
    // Negative frames count as 0, and the division drops a started second: frame 5459 gives 90
    // seconds, shown as "1:30".
    int32_t s = frame > 0 ? frame / 60 : 0;
    // Ample room: the largest int32_t frame gives "9942:03:14".
    char text[32];
    if (s > 3600)
        std::snprintf(text, sizeof text, "%d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
    return text;
}
