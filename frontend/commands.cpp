#include "frontend/commands.h"

#include <cstring>
#include <string>

#include "frontend/desktop.h"
#include "frontend/recent_files.h"
#include "frontend/session.h"

namespace {

// The file through the command's dialog; nothing when it is cancelled.
void with_file(Desktop& d, const file_dialog_info_t& dialog,
               void (Desktop::*use)(const std::string& path)) {
    const std::string path = d.view().choose_file(dialog);
    if (!path.empty()) (d.*use)(path);
}

void run_ahead(Desktop& d, int id) {
    d.set_run_ahead(id - cmd_run_ahead_0);
}

void show_at_scale(Desktop& d, int id) {
    view_settings_t s = d.view_settings();
    s.window_scale = uint8_t(id - cmd_window_scale_1 + 1);
    s.full_screen = 0;
    // The preset's size, not the one the player last dragged the window to.
    s.view_width = s.view_height = 0;
    d.set_view_settings(s);
}

} // namespace

const command_info_t command_table[] = {
    {cmd_open, 1, "&Open…\tCtrl+O", "Ctrl+O", "Open a NES cartridge file\nOpen", false, false,
     nullptr,
     [](Desktop& d, int) { with_file(d, dialog_open_cartridge, &Desktop::open_cartridge); }},
    {cmd_load_snapshot, 1, "&Load snapshot…\tCtrl+L", "Ctrl+L",
     "Load a snapshot file and go on from its moment\nLoad snapshot", true, false, nullptr,
     [](Desktop& d, int) { with_file(d, dialog_load_snapshot, &Desktop::load_snapshot); }},
    {cmd_save_snapshot, 1, "&Save snapshot…\tCtrl+S", "Ctrl+S",
     "Save this moment with the minutes before it\nSave snapshot", true, false, nullptr,
     [](Desktop& d, int) { with_file(d, dialog_save_snapshot, &Desktop::save_snapshot); }},
    {cmd_play_movie, 1, "&Play film…\tCtrl+M", "Ctrl+M", "Play a film from its start\nPlay film",
     true, false, nullptr,
     [](Desktop& d, int) { with_file(d, dialog_play_movie, &Desktop::play_movie); }},
    {cmd_save_movie, 1, "Save &film…\tShift+Ctrl+M", "Ctrl+Shift+M",
     "Save the history as a film\nSave film", true, false, nullptr,
     [](Desktop& d, int) { with_file(d, dialog_save_movie, &Desktop::save_movie); }},
    {cmd_exit, 1, "E&xit\tCtrl+Q", "Ctrl+Q", "Quit the program\nExit", false, false, nullptr,
     [](Desktop& d, int) { d.view().close_program(); }},
    {cmd_reset, 1, "&Reset\tCtrl+R", "Ctrl+R", "Reset the console\nReset", true, false, nullptr,
     [](Desktop& d, int) { d.reset(); }},
    {cmd_pause, 1, "&Pause\tCtrl+P", "Ctrl+P", "Pause or unpause the game\nPause", true, true,
     [](Session& s, int) { s.pause(); }, nullptr},
    {cmd_next_frame, 1, "&Next frame\tCtrl+N", "Ctrl+N",
     "Show the next frame, then pause\nNext frame", true, false,
     [](Session& s, int) { s.next_frame(); }, nullptr},
    {cmd_previous_frame, 1, "Pre&vious frame\tShift+Ctrl+N", "Ctrl+Shift+N",
     "Show the frame before, then pause\nPrevious frame", true, false,
     [](Session& s, int) { s.previous_frame(); }, nullptr},
    {cmd_rewind, 1, "Re&wind", "", "Rewind or resume playback\nRewind", true, true,
     [](Session& s, int) { s.rewind(); }, nullptr},
    {cmd_fast_forward, 1, "&Fast forward", "", "Run up to ten times as fast\nFast forward", true,
     true, [](Session& s, int) { s.fast_forward(); }, nullptr},
    {cmd_undo_take_over, 1, "&Undo take-over\tCtrl+Z", "Ctrl+Z",
     "Go back to the branch the last take-over left, where it was left\nUndo take-over", true,
     false, [](Session& s, int) { s.undo_take_over(); }, nullptr},
    {cmd_redo_take_over, 1, "Redo ta&ke-over\tCtrl+Y", "Ctrl+Y;Ctrl+Shift+Z",
     "Go forward again to the branch the last undo left\nRedo take-over", true, false,
     [](Session& s, int) { s.redo_take_over(); }, nullptr},
    {cmd_record_indefinitely, 1, "Record &indefinitely", "",
     "Keep the whole history instead of its last five minutes\nRecord indefinitely", false, true,
     nullptr, [](Desktop& d, int) { d.toggle_record_indefinitely(); }},
    {cmd_mute, 1, "&Mute\tCtrl+U", "Ctrl+U", "Turn the sound off or on\nMute", false, true, nullptr,
     [](Desktop& d, int) { d.toggle_mute(); }},
    {cmd_volume_up, 1, "V&olume up\tCtrl+=", "Ctrl+=;Ctrl++", "Make the sound louder\nVolume up",
     false, false, nullptr, [](Desktop& d, int) { d.change_volume(volume_step); }},
    {cmd_volume_down, 1, "Volume &down\tCtrl+-", "Ctrl+-", "Make the sound quieter\nVolume down",
     false, false, nullptr, [](Desktop& d, int) { d.change_volume(-volume_step); }},
    {cmd_configure_sound, 1, "Configure &sound…", "",
     "Choose the sample rate, the effects and the volume\nConfigure sound", false, false, nullptr,
     [](Desktop& d, int) { d.configure_sound(); }},
    {cmd_configure_input, 1, "&Configure input…", "",
     "Choose the keys and joystick controls\nConfigure input", false, false, nullptr,
     [](Desktop& d, int) { d.configure_input(); }},
    {cmd_status_bar, 1, "&Status bar", "", "Show or hide the status bar\nStatus bar", false, true,
     nullptr, [](Desktop& d, int) { d.toggle_status_bar(); }},
    {cmd_timeline, 1, "&Timeline\tCtrl+T", "Ctrl+T",
     "Show or hide the history's timeline under the picture\nTimeline", false, true, nullptr,
     [](Desktop& d, int) { d.toggle_timeline(); }},
    {cmd_on_screen_messages, 1, "On-screen &messages", "",
     "Show short messages over the picture\nOn-screen messages", false, true, nullptr,
     [](Desktop& d, int) { d.toggle_view_option(cmd_on_screen_messages); }},
    {cmd_integer_scaling, 1, "&Integer scaling", "",
     "Scale the picture by whole multiples only\nInteger scaling", false, true, nullptr,
     [](Desktop& d, int) { d.toggle_view_option(cmd_integer_scaling); }},
    {cmd_composite_video, 1, "&Composite video", "",
     "Show the picture as a television would; off, as sharp pixels\nComposite video", false, true,
     nullptr, [](Desktop& d, int) { d.toggle_view_option(cmd_composite_video); }},
    {cmd_controls, 1, "&Controls…", "", "List the keys and what they do\nControls", false, false,
     nullptr, [](Desktop& d, int) { d.view().show_controls(); }},
    {cmd_about, 1, "&About…", "", "What this program is, and its version\nAbout", false, false,
     nullptr, [](Desktop& d, int) { d.view().show_about(); }},
    {cmd_quick_load_0, quick_slot_count, nullptr, "F%1", "Load a quick slot\nQuick load", true,
     false, nullptr, [](Desktop& d, int id) { d.quick_load(id - cmd_quick_load_0); }},
    {cmd_quick_save_0, quick_slot_count, nullptr, "Shift+F%1", "Save a quick slot\nQuick save",
     true, false, nullptr, [](Desktop& d, int id) { d.quick_save(id - cmd_quick_save_0); }},
    {cmd_save_screenshot, 1, "Save scree&nshot…", "",
     "Save the picture as it is shown as a PNG file\nSave screenshot", true, false, nullptr,
     [](Desktop& d, int) {
         const std::string path = d.view().choose_file(dialog_save_screenshot);
         if (!path.empty()) d.save_screenshot(path);
     }},
    {cmd_quick_screenshot, 1, "Quick scr&eenshot\tCtrl+F12", "Ctrl+F12",
     "Save the picture in the pictures folder at once\nQuick screenshot", true, false, nullptr,
     [](Desktop& d, int) { d.quick_screenshot(); }},
    {cmd_window_scale_1, 1, "&1x", "", "Show the picture at 602 x 480\nWindow size 1x", false,
     false, nullptr, show_at_scale},
    {command_id(cmd_window_scale_1 + 1), 1, "&2x", "",
     "Show the picture at 1204 x 960\nWindow size 2x", false, false, nullptr, show_at_scale},
    {command_id(cmd_window_scale_1 + 2), 1, "&3x", "",
     "Show the picture at 1806 x 1440\nWindow size 3x", false, false, nullptr, show_at_scale},
    {command_id(cmd_window_scale_1 + 3), 1, "&4x", "",
     "Show the picture at 2408 x 1920\nWindow size 4x", false, false, nullptr, show_at_scale},
    {cmd_full_screen, 1, "&Full screen\tF11", "F11",
     "Fill the screen with the picture\nFull screen", false, false, nullptr,
     [](Desktop& d, int) {
         view_settings_t s = d.view_settings();
         s.full_screen = !s.full_screen;
         d.set_view_settings(s);
     }},
    {cmd_run_ahead_0, 1, "&Off", "", "Show each frame as it is emulated\nRun-ahead off", false,
     true, nullptr, run_ahead},
    {command_id(cmd_run_ahead_0 + 1), 1, "&1 frame", "",
     "Show the picture one frame ahead, hiding a frame of the game's delay\nRun-ahead 1 frame",
     false, true, nullptr, run_ahead},
    {command_id(cmd_run_ahead_0 + 2), 1, "&2 frames", "",
     "Show the picture two frames ahead, hiding two frames of the game's delay\nRun-ahead 2 "
     "frames",
     false, true, nullptr, run_ahead},
    {command_id(cmd_run_ahead_0 + 3), 1, "&3 frames", "",
     "Show the picture three frames ahead, hiding three frames of the game's delay\nRun-ahead 3 "
     "frames",
     false, true, nullptr, run_ahead},
    {cmd_cheats, 1, "Chea&ts…", "",
     "Switch cheat codes on and off, and search RAM for new ones\nCheats", true, false, nullptr,
     [](Desktop& d, int) { d.view().show_cheats(); }},
    {cmd_search_history, 1, "Searc&h history…", "",
     "Find the frames of the history where memory or the picture shows what you ask\nSearch "
     "history",
     true, false, nullptr, [](Desktop& d, int) { d.view().show_history_search(); }},
    {cmd_next_match, 1, "Ne&xt match\tCtrl+G", "Ctrl+G",
     "Show the next frame the history search found\nNext match", true, false, nullptr,
     [](Desktop& d, int) { d.next_match(); }},
    {cmd_previous_match, 1, "Previous m&atch\tShift+Ctrl+G", "Ctrl+Shift+G",
     "Show the frame the history search found before the shown one\nPrevious match", true, false,
     nullptr, [](Desktop& d, int) { d.previous_match(); }},
    {cmd_leave_full_screen, 1, nullptr, "Esc", "Leave full screen\nLeave full screen", false, false,
     nullptr, [](Desktop& d, int) { d.leave_full_screen(); }},
    // The window fills File > Recent cartridges with these.
    {cmd_recent_0, Recent_Files::max_entries, nullptr, "", nullptr, false, false, nullptr,
     [](Desktop& d, int id) { d.open_recent(id - cmd_recent_0); }},
};
// Other files see the array declared without a size and cannot apply sizeof to it, so the count is
// worked out here and follows the table when a row is added.
const int command_count = int(sizeof command_table / sizeof command_table[0]);

const command_info_t* find_command(int id) {
    for (const command_info_t& c : command_table)
        if (id >= c.id && id < c.id + c.count) return &c;
    return nullptr;
}

bool needs_game(int id) {
    const command_info_t* c = find_command(id);
    return c && c->needs_game;
}

bool run_command(Session& session, Desktop* desktop, int id) {
    const command_info_t* c = find_command(id);
    if (!c || (c->needs_game && !session.game_loaded())) return false;
    if (c->on_session)
        c->on_session(session, id);
    else if (desktop && c->on_desktop)
        c->on_desktop(*desktop, id);
    else
        return false;
    return true;
}

bool run_command(Desktop& desktop, int id) {
    return run_command(desktop.session(), &desktop, id);
}

namespace {

// "&Open…\tCtrl+O" as a name: no mnemonic, no shortcut, no ellipsis.
std::string plain_menu_text(const char* text) {
    std::string out;
    for (const char* c = text; *c && *c != '\t'; c++)
        if (*c != '&') out += *c;
    const std::string ellipsis = "…";
    if (out.size() >= ellipsis.size() && out.ends_with(ellipsis))
        out.resize(out.size() - ellipsis.size());
    return out;
}

std::string row_keys(const char* keys, int n) {
    std::string out = keys;
    const size_t at = out.find("%1");
    if (at != std::string::npos) out.replace(at, 2, std::to_string(n));
    return out;
}

} // namespace

std::vector<controls_row_t> controls_rows() {
    std::vector<controls_row_t> rows;
    for (const command_info_t& c : command_table) {
        if (!*c.keys) continue;
        controls_row_t row;
        if (c.prompt) {
            const char* tip = std::strchr(c.prompt, '\n');
            row.action = tip ? tip + 1 : c.prompt;
        } else if (c.menu_text) {
            row.action = plain_menu_text(c.menu_text);
        }
        row.keys = row_keys(c.keys, 1);
        if (c.count > 1) row.last_keys = row_keys(c.keys, c.count);
        rows.push_back(row);
    }
    return rows;
}

namespace {
// clang-format off
const int file_menu[] = {
    cmd_open, submenu_recent, 0,
    cmd_load_snapshot, cmd_save_snapshot, 0,
    cmd_play_movie, cmd_save_movie, 0,
    cmd_save_screenshot, cmd_quick_screenshot, 0,
    cmd_exit};
const int core_menu[] = {
    cmd_reset, 0,
    cmd_pause, cmd_next_frame, cmd_previous_frame, cmd_rewind, cmd_fast_forward, 0,
    cmd_undo_take_over, cmd_redo_take_over, 0,
    cmd_record_indefinitely, submenu_run_ahead, 0,
    cmd_mute, cmd_volume_up, cmd_volume_down, 0,
    cmd_configure_sound, cmd_configure_input, 0,
    cmd_cheats, cmd_search_history, cmd_next_match, cmd_previous_match};
const int view_menu[] = {
    submenu_window_size, 0,
    cmd_composite_video, cmd_integer_scaling, 0,
    cmd_on_screen_messages, cmd_status_bar, cmd_timeline};
// clang-format on
const int window_size_menu[] = {
    cmd_window_scale_1, cmd_window_scale_1 + 1, cmd_window_scale_1 + 2, cmd_window_scale_1 + 3, 0,
    cmd_full_screen};
const int run_ahead_menu[] = {cmd_run_ahead_0, cmd_run_ahead_0 + 1, cmd_run_ahead_0 + 2,
                              cmd_run_ahead_0 + 3};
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

const menu_info_t submenu_table[] = {
    {"&Window size", window_size_menu, int(sizeof window_size_menu / sizeof window_size_menu[0])},
    {"&Recent cartridges", nullptr, 0},
    {"Run-ah&ead", run_ahead_menu, int(sizeof run_ahead_menu / sizeof run_ahead_menu[0])},
};
const int submenu_count = int(sizeof submenu_table / sizeof submenu_table[0]);
