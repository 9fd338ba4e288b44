// The desktop program without its window: the recorder and its history, the
// frame tick that emulates, replays or rewinds and then shows the picture and
// queues the sound, and every command of the main window. The Qt window, the
// runner and the tests drive the same object; what it needs of its window is
// the small main_frame_view interface, and of the machine the display,
// sound_out and input interfaces.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/composite_filter.h"
#include "core/effects_buffer.h"
#include "core/nes_cartridge.h"
#include "core/sound_buffers.h"
#include "frontend/cartridge_open.h"
#include "frontend/commands.h"
#include "frontend/display.h"
#include "frontend/history_preview.h"
#include "frontend/input.h"
#include "frontend/recent_files.h"
#include "frontend/settings.h"
#include "frontend/sound_out.h"
#include "frontend/sound_settings.h"
#include "frontend/window_size.h"
#include "record/film.h"
#include "record/recorder.h"

// What the logic asks of its window.
class main_frame_view {
public:
    virtual ~main_frame_view() = default;
    // The status bar's text: what the recorder is doing, or the error that
    // stopped the game.
    virtual void set_status_text(const char* text) = 0;
    // A message that does not stop the game (a file that could not be
    // saved, no sound device): shown for a while over the status text.
    virtual void show_notice(const char* text) = 0;
    // The position slider's range and position.
    virtual void set_slider(int32_t begin, int32_t end, int32_t position) = 0;
    virtual void set_checked(command_id id, bool checked) = 0;
    // Commands that need a game, and the slider, are enabled only while one
    // is loaded.
    virtual void set_game_loaded(bool loaded) = 0;
    virtual void show_status_bar(bool shown) = 0;
};

// The platform objects the program runs on. Display and input may be absent
// (no picture is drawn, the joypads stay released); without make_sound_out
// no sound is synthesised at all.
struct main_frame_platform_t {
    std::unique_ptr<display> screen;
    std::unique_ptr<input> controls;
    std::function<std::unique_ptr<sound_out>()> make_sound_out;
    // Used when the sound device cannot be opened: plays nothing and keeps
    // the pace by the clock.
    std::function<std::unique_ptr<sound_out>()> make_silent_out;
};

class Main_Frame {
public:
    enum run_state_t { no_game = 0, paused = 1, running = 2 };
    enum {
        keyframe_period = 1800,
        packet_count = 10,
        // Below this many queued packets present does not wait, so that the
        // sound catches up.
        packets_before_waiting = 7,
        max_speed = 10,
    };

    explicit Main_Frame(main_frame_view& view);
    ~Main_Frame();
    Main_Frame(const Main_Frame&) = delete;
    Main_Frame& operator=(const Main_Frame&) = delete;

    // Start-up: sets up the configuration folder below config_base (empty:
    // the program keeps no files) and reads the settings, prepares the
    // video filter and opens the display, initialises the input and reads
    // input.cfg (or takes the default bindings). An error here ends the
    // program ("Setting up configuration directories", the filter's or the
    // display's text). An input that fails to initialise is shown and left
    // out.
    emu_error_t start(const std::string& config_base, main_frame_platform_t platform);
    // Shutdown: the battery RAM of the loaded game, input.cfg, core.cfg and
    // sound.cfg. The first error, after everything was tried.
    emu_error_t shut_down();

    // The frame tick, while running. False when it showed no frame (nothing
    // left to rewind, stopped by an error): the caller then waits a frame's
    // time instead of calling again at once.
    bool tick();
    bool wants_ticks() const { return run_state_ == running; }

    // Commands. Those that need a game do nothing without one.
    void open_cartridge(const std::string& path);
    void load_snapshot(const std::string& path);
    void save_snapshot(const std::string& path);
    void play_movie(const std::string& path);
    void save_movie(const std::string& path);
    void quick_save(int slot);
    void quick_load(int slot);
    void reset();
    void pause();
    void next_frame();
    void rewind();
    void fast_forward();
    void toggle_record_indefinitely();
    void toggle_status_bar();
    // After the sound dialog changed the settings: the next tick opens the
    // output anew with them.
    void set_sound_settings(const sound_settings_t& s);
    // The input dialog on a copy of the bindings.
    void configure_input();
    // The window's keyboard focus.
    void set_active(bool active);
    // Commands by id (those without a file to choose).
    void command(int id);
    bool needs_game(int id) const;

    // Screenshots of the shown frame through the filter, 602 x 240 PNG: into
    // a chosen file, or at once into the "screenshots" folder, named after
    // the game and the time. The shown frame is the recorder's frame record,
    // which the last tick drew; after a seek, which leaves none, the
    // display's surface still holds the last picture drawn. A notice says
    // where the picture went or what failed; the error, or null.
    emu_error_t save_screenshot(const std::string& path);
    emu_error_t quick_screenshot();
    const std::string& last_screenshot() const { return last_screenshot_; }

    // A file handed to the window (dropped on it): opened as Open, Load
    // snapshot or Play movie would, by its name. Other files, anything but a
    // regular file, and snapshots and films while no game is loaded are
    // not taken: false, and nothing happens.
    bool accepts_file(const std::string& path) const;
    bool open_by_kind(const std::string& path);

    // The cartridges opened last (as absolute paths), most recent first;
    // recent.cfg keeps them, written whenever they change.
    const Recent_Files& recent() const { return recent_; }
    void open_recent(int index);

    // View > Window size, kept in view.cfg.
    const view_settings_t& view_settings() const { return view_settings_; }
    void set_view_settings(const view_settings_t& s) { view_settings_ = s; }

    // The picture behind slider position `position` (History_Preview): the
    // keyframe a drag there would show, decoded apart from the running
    // machine. Null while no game runs or there is nothing to show. Nothing
    // of it runs in the tick.
    const History_Preview* preview(int32_t position);

    // The position slider: the thumb dragged to a frame, and let go there.
    void slider_moved(int32_t position);
    void slider_released(int32_t position);

    run_state_t run_state() const { return run_state_; }
    bool game_loaded() const { return run_state_ != no_game; }
    const std::string& game_name() const { return game_.name; }
    uint32_t game_crc() const { return game_.crc; }
    const std::string& config_folder() const { return config_folder_; }
    std::string quick_slot_path(int slot) const;
    int32_t quick_slot_position(int slot) const { return quick_slots[slot]; }

    const core_settings_t& core_settings() const { return core_; }
    const sound_settings_t& sound_settings() const { return sound_; }
    bool record_indefinitely() const { return core_.record_indefinitely != 0; }
    void set_record_indefinitely(bool on);
    int direction() const { return direction_; }
    int speed() const { return speed_; }
    // The frame the last step showed (the runner's per-frame output).
    int32_t shown_frame() const { return shown_frame_; }
    const char* status_text() const { return status_text_; }

    Nes_Recorder& recorder() { return recorder_; }
    Nes_Film& film() { return film_; }
    const Nes_Cartridge& cartridge() const { return cartridge_; }
    display* screen() { return platform_.screen.get(); }
    input* controls() { return platform_.controls.get(); }
    sound_out* sound() { return sound_out_.get(); }
    Composite_Filter& filter() { return filter_; }

private:
    main_frame_view& view;
    main_frame_platform_t platform_;
    Nes_Recorder recorder_;
    Nes_Film film_;
    Nes_Cartridge cartridge_;
    Nes_Buffer mono_buffer;
    Nes_Effects_Buffer stereo_buffer;
    Composite_Filter filter_;
    std::vector<uint8_t> pixels;

    std::string config_folder_;
    core_settings_t core_;
    sound_settings_t sound_;
    opened_game_t game_;
    int32_t quick_slots[quick_slot_count];
    view_settings_t view_settings_;
    Recent_Files recent_;
    History_Preview preview_;
    std::string last_screenshot_;
    bool picture_drawn = false; // the display shows a picture, not black

    // The tick's state.
    run_state_t run_state_ = no_game;
    int direction_ = 1; // frames per tick before the speed: negative rewinds
    int last_step_ = 0; // 1 after forward steps, -1 after backward ones
    int speed_ = 1;     // 1 .. max_speed
    int speed_ramp = 0; // +1, 0 or -1 per tick
    bool fast_forward_ = false;
    int frames_to_run = 0; // ticks left before pausing by itself
    joypads_t previous_joypads;
    int32_t shown_frame_ = 0;

    std::unique_ptr<sound_out> sound_out_;
    std::vector<int16_t> samples;
    bool silent_notice_shown = false;

    bool dragging = false;
    bool paused_before_drag = false;

    const char* status_text_ = nullptr;
    std::string load_error_text_; // what status_text_ shows after a refused cartridge
    int32_t slider_begin = -1, slider_end = -1, slider_position = -1;
    int checks[4] = {-1, -1, -1, -1}; // as last shown; -1 before the first
    int game_loaded_shown = -1;

    void show_error(emu_error_t err);
    void show_notice(emu_error_t err);
    void set_status(const char* text);
    void set_check(command_id id, bool on);
    void update_slider();
    void update_idle_state();
    void reset_tick_state(run_state_t state);
    void forget_game();
    void history_load_failed(emu_error_t err);
    emu_error_t save_battery();
    void close_sound();
    bool open_sound();
    bool history_behind() const;
    void draw_frame();
    void queue_sound();
    void refresh_status();
    void after_history_load();
    void add_recent(const std::string& path);
    emu_error_t write_shown_frame(const std::string& path);
};
