// The desktop program around a session: the configuration folder and the
// settings files in it, input.cfg, the battery RAM of each game, the recent
// cartridges, the quick slots, screenshots and the files handed to the
// window. The Qt window and the tests drive it; what it asks of its window
// is desktop_view (frontend/view.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/battery_file.h"
#include "frontend/cartridge_open.h"
#include "frontend/cheat_list.h"
#include "frontend/config_folder.h"
#include "frontend/game_cheats.h"
#include "frontend/history_preview.h"
#include "frontend/quick_slots.h"
#include "frontend/ram_search.h"
#include "record/history_search.h"
#include "frontend/recent_files.h"
#include "frontend/screenshot_saver.h"
#include "frontend/search_marks.h"
#include "frontend/session.h"
#include "frontend/settings.h"
#include "frontend/view.h"
#include "frontend/view_options.h"
#include "frontend/window_size.h"

class Desktop {
public:
    explicit Desktop(desktop_view& view);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Start-up: sets up the configuration folder below config_base (empty:
    // the program keeps no files), clears the temporary files writers that
    // died left there, and reads the settings, starts the session on the
    // platform objects and reads input.cfg (or takes the default bindings).
    // A configuration folder that cannot be set up is a notice naming the
    // path, and the program runs with saving off. An error here ends the
    // program (the filter's or the display's text).
    emu_error_t start(const std::string& config_base, session_platform_t platform);
    // What quitting saves: the battery RAM of the loaded game, input.cfg,
    // core.cfg, sound.cfg and view.cfg. Every save that failed, each naming
    // its file and the cause; it may be called again to retry them.
    const std::vector<std::string>& save_for_quit();
    // Quitting: saves, and while something failed and the window's answer
    // (when it is asked) is to retry, saves again; then lets the devices go.
    void quit(bool ask = true);
    // The saves that failed when quitting, as save_for_quit() gave them.
    const std::vector<std::string>& quit_failures() const { return failures; }
    // Quits without asking (a signal, the tests): the first failure's text.
    emu_error_t shut_down();

    // The tick, with the battery RAM written about once a minute while it
    // changes. False when it showed no frame (Session::tick).
    bool tick();
    // The window's keyboard focus; losing it writes battery RAM that changed.
    void set_active(bool active);

    Session& session() { return session_; }
    desktop_view& view() { return view_; }

    // Open: the new cartridge is read and checked first (its error, with the
    // file's name, changes nothing), then the old game's battery RAM is
    // saved (when that fails the old game goes on), then the new one starts
    // with its own. The window's title names the game.
    void open_cartridge(const std::string& path);
    // Films and snapshots: one that fails to load changes nothing and its
    // error, with the file's name, is shown; a save error is a notice.
    void load_snapshot(const std::string& path);
    void save_snapshot(const std::string& path);
    void play_movie(const std::string& path);
    void save_movie(const std::string& path);
    // The quick slots remember their position in the history and write
    // "snap/GAME.N.sav"; loading seeks while the history still holds the
    // moment, and reads the file otherwise.
    void quick_save(int slot);
    void quick_load(int slot);
    std::string quick_slot_path(int slot) const;
    int32_t quick_slot_position(int slot) const { return quick_slots_.position(slot); }
    // Reset also forgets the quick slots' positions.
    void reset();
    // Kept in core.cfg; the tick keeps the whole history while it is set.
    void set_record_indefinitely(bool on);
    void toggle_record_indefinitely();
    // Core > Run-ahead, 0 to 3 frames, kept in core.cfg.
    void set_run_ahead(int frames);
    void toggle_status_bar();
    void toggle_timeline();
    bool timeline_shown() const { return timeline_shown_; }
    // The volume (percent, in steps) and mute, kept in sound.cfg; they reach
    // the output at once. The change shows over the picture.
    void change_volume(int delta);
    void toggle_mute();
    // The sound dialog on a copy of the settings.
    void configure_sound();
    // The input dialog on a copy of the bindings; input.cfg is written when
    // the player keeps them (OK), and nothing changes otherwise.
    void configure_input();

    // The game's cheat codes, "cheats/GAME.cht": read when the game opens
    // (its codes switched on go in force at once), following the codes in
    // force (a film, a snapshot or a seek may bring others), written when
    // they change and at shutdown.
    const Cheat_List& cheats() { return cheats_.list(); }
    // The player's edit of the list: kept and written, its codes switched
    // on in force from the next frame (a notice says what failed).
    void set_cheats(const Cheat_List& list) { cheats_.set(list); }

    // The RAM search on the memory of the shown frame (brought there first
    // after a rewind). Adding a byte found makes a code that holds it at
    // its value now, switched on in the list.
    const Ram_Search& ram_search() const { return cheats_.ram_search(); }
    void start_ram_search() { cheats_.start_ram_search(); }
    void narrow_ram_search(const Ram_Search::step_t& step) { cheats_.narrow_ram_search(step); }
    void add_ram_code(uint16_t address) { cheats_.add_ram_code(address); }
    // The machine as the RAM search reads it.
    const Nes_Machine& shown_machine() { return cheats_.shown_machine(); }

    // The search through the history (record/history_search.h) as it stands
    // now, for a memory condition or for the picture on screen (its target
    // is taken here); it runs beside the game. Its error is also a notice.
    emu_error_t search_history(history_query_t query);
    // While it runs (the window asks now and then): true in the call that
    // finds it done, which shows the first match.
    bool poll_history_search();
    const History_Search& history_search() const { return search_; }
    // The matches after and before the frame on screen, on the line being
    // played as it is now; "No more matches" past the last.
    void next_match();
    void previous_match();
    void show_match(int32_t frame);
    // The matches as marks on the timeline, as far as the history still
    // holds them; the search window's Clear forgets them with the search.
    Search_Marks& search_marks() { return search_marks_; }
    void clear_history_search();

    // Screenshots of the shown frame as the view shows it (its size, sharp or
    // through the composite model), PNG: into a chosen file, or at once into
    // the pictures folder, named after the game and the time. A notice says
    // where the picture went or what failed; the error, or null.
    emu_error_t save_screenshot(const std::string& path);
    emu_error_t quick_screenshot();
    const std::string& last_screenshot() const { return screenshots_.last(); }
    // Where quick screenshots go (screenshot_folder() unless set); empty:
    // nowhere.
    void set_pictures_folder(const std::string& folder) { screenshots_.set_folder(folder); }
    const std::string& pictures_folder() const { return screenshots_.folder(); }

    // A file handed to the window (dropped on it, named on the command
    // line): opened as Open, Load snapshot or Play film would, by its name.
    // A film or snapshot with no game loaded first opens the recent
    // cartridge it was made with. Null when the file is taken; otherwise
    // why not (shown as a notice by open_by_kind), and nothing happens.
    emu_error_t refusal(const std::string& path) const;
    bool accepts_file(const std::string& path) const { return refusal(path) == nullptr; }
    bool open_by_kind(const std::string& path);
    // The recent cartridge whose CRC-32 is crc, or empty.
    std::string recent_cartridge_with_crc(uint32_t crc) const;

    // The cartridges opened last (as absolute paths), most recent first;
    // recent.cfg keeps them, written whenever they change.
    const Recent_Files& recent() const { return recent_; }
    void open_recent(int index);

    // View > Window size and the picture's options, kept in view.cfg; the
    // window lays itself out anew.
    const view_settings_t& view_settings() const { return views_.settings(); }
    void set_view_settings(const view_settings_t& s) { views_.set(s, core_.status_bar != 0); }
    // Composite video, Integer scaling, On-screen messages.
    void toggle_view_option(command_id id) { views_.toggle(id, core_.status_bar != 0); }
    // Esc: full screen ends; in a window nothing happens.
    void leave_full_screen() { views_.leave_full_screen(core_.status_bar != 0); }
    // The view's size after the player sized the window by hand, kept in
    // view.cfg; nothing is laid out anew.
    void remember_view_size(int width, int height) { views_.remember_size(width, height); }

    // The picture behind slider position `position` (History_Preview): the
    // keyframe a drag there would show, decoded apart from the running
    // machine. Null while no game runs or there is nothing to show. Nothing
    // of it runs in the tick.
    const History_Preview* preview(int32_t position);

    bool game_loaded() const { return session_.game_loaded(); }
    const std::string& game_name() const { return game_.name; }
    // Where the program keeps its files; empty when saving is off.
    const std::string& config_folder() const { return config_.folder(); }
    const core_settings_t& core_settings() const { return core_; }
    const Battery_File& battery() const { return battery_; }

private:
    desktop_view& view_;
    Session session_;
    Battery_File battery_{view_};
    Config_Folder config_;
    core_settings_t core_;
    opened_game_t game_;
    uint32_t take_overs_seen = 0;
    std::vector<std::string> failures; // of the saves when quitting
    std::string message;               // the text of the last file error shown
    Quick_Slots quick_slots_;
    Screenshot_Saver screenshots_;
    View_Options views_{view_, session_};
    Recent_Files recent_;
    History_Preview preview_;
    Game_Cheats cheats_{view_, session_};
    History_Search search_;
    bool search_running = false;
    Search_Marks search_marks_;
    uint32_t preview_edits = 0; // the history's edits the preview was taken at
    // The bindings the program started with are not in input.cfg yet.
    bool bindings_unsaved = false;

    void show_notice(emu_error_t err);
    // A file that failed to load, by its name: "Unexpected end-of-file:
    // truncated.nes".
    void report_file_error(emu_error_t err, const std::string& path);
    void show_message(const std::string& text);
    // The film or snapshot file's cartridge opened from the recent list:
    // false, with a notice naming what is needed, when none matches.
    bool open_cartridge_for(const std::string& film_path);
    void read_config();
    void game_stopped();
    void follow_take_over();
    emu_error_t save_battery();
    void load_history_file(const std::string& path, Battery_File::origin_t origin, bool quiet);
    void add_recent(const std::string& path);
    bool timeline_shown_ = false;
};
