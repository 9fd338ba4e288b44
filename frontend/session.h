// One game played: the recorder and its history, the frame tick that
// emulates, replays or rewinds and then shows the picture and queues the
// sound, and the commands that steer it. It keeps no file of its own: the
// desktop program (frontend/desktop.h) puts its settings, battery RAM and
// quick slots around it, and the runner drives it alone. What it needs of a
// window is session_view, of the machine the display, sound_out and input.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/joypads.h"
#include "frontend/cartridge_open.h"
#include "frontend/frame_picture.h"
#include "frontend/game_history.h"
#include "frontend/history_scrub.h"
#include "frontend/input.h"
#include "frontend/session_signs.h"
#include "frontend/shown_picture.h"
#include "frontend/sound_queue.h"
#include "frontend/sound_settings.h"
#include "frontend/tick_input.h"
#include "frontend/tick_pace.h"
#include "frontend/view_cache.h"
#include "record/run_ahead.h"

// The platform objects a session runs on. Display and input may be absent
// (no picture is drawn, the joypads stay released); without make_sound_out
// no sound is synthesised at all.
struct session_platform_t {
    std::unique_ptr<display> screen;
    std::unique_ptr<input> controls;
    make_sound_out_t make_sound_out;
    // Used when the sound device cannot be opened.
    make_sound_out_t make_silent_out;
};

class Session {
public:
    enum run_state_t { no_game = 0, paused = 1, running = 2 };

    explicit Session(session_view& view);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Prepares the video filter and opens the display (their errors end the
    // program), initialises the input (its error is shown and the input left
    // out).
    emu_error_t start(session_platform_t platform);
    // Lets the devices go, the input first.
    void close_devices();
    // Run when an error has stopped the game, while its save RAM is still in
    // the machine (the desktop writes the battery file there).
    void on_stop(std::function<void()> f) { stopped = std::move(f); }

    // Reads and checks the cartridge file by the Open rules without touching
    // the game that runs: its name and CRC in *game. Its error changes
    // nothing.
    emu_error_t check_game(const std::string& path, opened_game_t* game) {
        return history_.check(path, game);
    }
    // Closes the game and its history and runs the cartridge check_game()
    // accepted. What can still fail (memory) stops the session with no
    // cartridge.
    emu_error_t open_checked_game();
    // The two in one.
    emu_error_t open_game(const std::string& path, opened_game_t* game);
    // A snapshot file goes on from its saved moment; a film plays from its
    // start, keeping the last five minutes unless record indefinitely is on.
    // A file that fails in any way (one made with another cartridge too)
    // gives its error and changes nothing: the game, its history and the
    // slider stay as they were.
    emu_error_t load_snapshot(const std::string& path) { return load_history(path, false); }
    emu_error_t play_movie(const std::string& path) { return load_history(path, true); }
    // Shows an error that changed nothing: as the status text while no game
    // runs, as a notice over it otherwise. The text must outlive the next
    // status change.
    void report(const char* text);
    // Goes to a frame of the history; the next tick shows it.
    void seek(int32_t frame);
    // Goes to a frame of the history and shows it in the next tick, paused
    // there (a match of a history search, say).
    void show_frame_at(int32_t frame);
    // The cheat codes in force from the next frame on (Game_History): the
    // film's error, or nothing without a game.
    emu_error_t set_cheats(const cheat_set_t& codes);

    // The frame tick, while running. False when it showed no frame (nothing
    // left to rewind, stopped by an error): the caller then waits a frame's
    // time instead of calling again at once.
    bool tick();
    bool wants_ticks() const { return run_state_ == running; }
    // While paused, the window calls this about once a frame: holding the
    // rewind key steps back a frame each time, as rewinding does, without
    // sound. False when it showed nothing.
    bool paused_tick();
    bool wants_paused_ticks() const { return run_state_ == paused; }

    // Commands. Those that need a game do nothing without one.
    // A full reset (battery RAM kept), with an empty history.
    void reset();
    void pause();
    void next_frame();
    // Pauses on the frame before the one shown, exactly as it was shown on
    // the way forward. Playing on from a frame stepped back to while the
    // game was being recorded takes over from there, as a button press
    // would.
    void previous_frame();
    void rewind();
    void fast_forward();
    void set_record_indefinitely(bool on);
    // Core > Run-ahead: the picture shown is that of this many frames (0 to
    // 3) further on, while the recorded, rewound and heard frames stay the
    // real ones. Only live frames run ahead: replayed and rewound ones are
    // shown as they are.
    void set_run_ahead(int frames);
    int run_ahead() const { return shown_picture.run_ahead(); }
    // The machine whose picture the last tick drew: the run-ahead one after
    // a live frame with run-ahead on, else the recorder.
    const Nes_Emu& shown_machine() const { return shown_picture.machine(); }
    // Back to the branch the last take-over left, at the frame it was left,
    // and forward again; or to any kept branch (Film_Branches ids). Paused,
    // the frame gone to is shown and the game stays paused. False when there
    // was none to go to.
    bool undo_take_over();
    bool redo_take_over();
    bool switch_branch(int32_t id);
    // The buttons held now count as newly pressed at the next tick, as after
    // a snapshot load: held there while recorded frames play, they take over.
    void forget_held_buttons() {
        input_.forget_held();
        input_.forget_kept();
    }
    // The next tick opens the output anew with these; a change of only the
    // volume or mute reaches the output at once instead.
    void set_sound_settings(const sound_settings_t& s) { sound_.set_settings(s); }
    // The picture through the composite-video model, or the console's pixels
    // through the palette; the frame on screen is drawn again at once.
    void set_composite_video(bool on);
    bool composite_video() const { return shown_picture.picture().composite(); }
    // The window's keyboard focus.
    void set_active(bool active);
    // The position slider: the thumb dragged to a frame, and let go there.
    void slider_moved(int32_t position);
    void slider_released(int32_t position);
    // The timeline's position dragged to `frame`: each tick the picture
    // follows, playing the frames passed since the tick before (backwards
    // when dragged back) with their sound squeezed into one tick, as a tape
    // head plays what passes it; farther than a tick's reach it jumps to the
    // nearest keyframe, silent. Let go, it goes to the frame exactly and the
    // game goes on as before the drag, paused or running.
    void scrub(int32_t frame);
    void scrub_released(int32_t frame);
    bool scrubbing() const { return scrub_.on(); }
    // Frames a tick of scrubbing plays at most.
    enum { scrub_reach = History_Scrub::reach };

    run_state_t run_state() const { return run_state_; }
    bool game_loaded() const { return run_state_ != no_game; }
    uint32_t game_crc() const { return history_.crc(); }
    bool record_indefinitely() const { return record_indefinitely_; }
    const sound_settings_t& sound_settings() const { return sound_.settings(); }
    int direction() const { return pace.direction; }
    int speed() const { return pace.speed; }
    // The frame the last step showed (the runner's per-frame output).
    int32_t shown_frame() const { return shown_frame_; }
    const char* status_text() const { return shown.status(); }
    // Counts the times the player pressed a button: each takes over from a
    // film being watched.
    uint32_t take_overs() const { return input_.take_overs(); }

    Game_History& history() { return history_; }
    Nes_Recorder& recorder() { return history_.recorder(); }
    Nes_Film& film() { return history_.film(); }
    Frame_Picture& picture() { return shown_picture.picture(); }
    display* screen() { return picture().screen(); }
    input* controls() { return input_.controls(); }
    sound_out* sound() { return sound_.output(); }

private:
    View_Cache shown;
    std::function<void()> stopped;
    Game_History history_;
    Shown_Picture shown_picture{history_.recorder()};
    Sound_Queue sound_;
    bool record_indefinitely_ = false;

    // The tick's state.
    run_state_t run_state_ = no_game;
    tick_pace_t pace;
    Tick_Input input_{shown, pace};
    Session_Signs signs{shown, history_, pace};
    int frames_to_run = 0; // ticks left before pausing by itself
    int32_t shown_frame_ = 0;
    bool live = false;      // the last step emulated a new frame
    joypads_t live_joypads; // with these

    bool dragging = false;
    bool paused_before_drag = false;
    // Paused while recording, not while watching the history: frames
    // stepped back to from there are played on as the player's own.
    bool paused_live = false;
    History_Scrub scrub_;

    // The tick's steps.
    bool step_frames(int steps, joypads_t joypads);
    bool show_frame();
    void after_frame();
    bool step_back_paused();

    void stop(emu_error_t err);
    void leaving_branch(bool can_go);
    bool went_elsewhere(bool went);
    bool scrub_tick();
    void reset_tick_state(run_state_t state);
    // What the view shows.
    void update_slider() { signs.slider(run_state_ != no_game); }
    void update_idle_state() { signs.idle(run_state_ != no_game, run_state_ == paused); }
    void update_indicator() { signs.indicator(run_state_ == running); }
    void refresh_status() { signs.status(run_state_ == running); }
    emu_error_t load_history(const std::string& path, bool movie);
};
