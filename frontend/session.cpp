#include "frontend/session.h"

Session::Session(session_view& view) : shown(view) {}

Session::~Session() {
    // The sound device goes before anything it might still be reading.
    sound_.close();
}

emu_error_t Session::start(session_platform_t platform) {
    sound_.start(recorder(), std::move(platform.make_sound_out),
                 std::move(platform.make_silent_out));
    shown.status(text_ready);
    if (emu_error_t err = picture().open(std::move(platform.screen))) return err;
    input_.attach(std::move(platform.controls));
    update_idle_state();
    return nullptr;
}

void Session::close_devices() {
    input_.close();
    sound_.close();
    picture().close();
}

// An error while running stops the game; the error is the status text.
void Session::stop(emu_error_t err) {
    shown.status_anew(err);
    run_state_ = no_game;
    shown.indicator(nullptr);
    history_.mark_edited();
    sound_.close();
    picture().clear();
    if (stopped) stopped();
    update_idle_state();
    // Where the window shows messages with no game: on the start screen.
    shown.message(err);
}

// The game and its history

void Session::reset_tick_state(run_state_t state) {
    run_state_ = state;
    pace = tick_pace_t();
    frames_to_run = 0;
    input_.forget_held();
    paused_live = false;
    shown.indicator(nullptr);
    shown.check(cmd_pause, false);
    shown.check(cmd_rewind, false);
    shown.check(cmd_fast_forward, false);
    if (input* in = controls()) in->reset_controls();
}

emu_error_t Session::open_checked_game() {
    reset_tick_state(run_state_);
    sound_.close();
    // Before the cartridge goes: the run-ahead's machine runs on it.
    shown_picture.forget();
    if (emu_error_t err = history_.open_checked()) {
        stop(err);
        return err;
    }
    run_state_ = running;
    shown.status_anew(text_recording);
    update_slider();
    update_idle_state();
    return nullptr;
}

emu_error_t Session::open_game(const std::string& path, opened_game_t* game) {
    if (emu_error_t err = check_game(path, game)) return err;
    return open_checked_game();
}

emu_error_t Session::load_history(const std::string& path, bool movie) {
    if (!game_loaded()) return nullptr;
    if (emu_error_t err =
            movie ? history_.play_movie(path, record_indefinitely_) : history_.load_snapshot(path))
        return err;
    input_.forget_held();
    paused_live = false;
    if (input* in = controls()) in->reset_controls();
    update_slider();
    update_idle_state();
    return nullptr;
}

void Session::report(const char* text) {
    if (game_loaded())
        shown.notice(text);
    else
        shown.status_anew(text);
}

void Session::seek(int32_t frame) {
    // A jump through the history is no step back to play on from.
    paused_live = false;
    recorder().seek(frame);
    update_slider();
}

void Session::show_frame_at(int32_t frame) {
    if (!game_loaded() || film().empty()) return;
    frame = film().clamp(frame);
    recorder().seek(frame);
    // That frame and no other, whatever the speed: played now, and the
    // game waits on it.
    if (history_.replaying()) {
        shown_frame_ = recorder().tell();
        recorder().play_forward();
        shown_picture.show_recorded();
    }
    pace.last_step = 1;
    run_state_ = paused;
    sound_.pause(true);
    shown.check(cmd_pause, true);
    update_slider();
    refresh_status();
    update_idle_state();
}

emu_error_t Session::set_cheats(const cheat_set_t& codes) {
    if (!game_loaded()) return nullptr;
    emu_error_t err = history_.set_cheats(codes);
    update_slider();
    return err;
}

// The tick

bool Session::tick() {
    if (run_state_ != running) return false;
    if (!sound_.is_open() && sound_.wanted()) {
        if (emu_error_t err = sound_.open(recorder(), shown.view)) {
            stop(err);
            return false;
        }
    }
    if (scrub_.on()) return scrub_tick();
    const joypads_t joypads = input_.read(history_);
    if (pace.direction < 0 && !history_.has_past()) {
        shown.status(text_paused);
        return false;
    }
    const int steps = pace.steps();
    if (!record_indefinitely_ && !history_.keep_last_minutes(steps < 0)) {
        shown.status(text_paused);
        return false;
    }
    if (!step_frames(steps, joypads)) return false;
    pace.ramp_speed();
    if (!show_frame()) return false;
    after_frame();
    return true;
}

// Steps back through the history, forward through it, or past its end by
// emulating new frames. Each forward step reads the input afresh for the
// next.
bool Session::step_frames(int n, joypads_t joypads) {
    Nes_Recorder& r = recorder();
    while (n != 0) {
        if (n < 0) {
            if (!history_.has_past()) {
                shown.status(text_paused);
                return false;
            }
            r.step_back();
            shown_frame_ = r.tell();
            live = false;
        } else if (history_.replaying()) {
            shown_frame_ = r.tell();
            r.play_forward();
            live = false;
        } else {
            shown_frame_ = r.tell();
            if (emu_error_t err = r.advance_frame(joypads)) {
                stop(err);
                return false;
            }
            live = true;
            live_joypads = joypads;
        }
        input_.frame_ran(r.frame());
        pace.last_step = n > 0 ? 1 : -1;
        n += n > 0 ? -1 : 1;
        if (n > 0) joypads = input_.read_again(joypads);
    }
    return true;
}

// The picture, run ahead when asked, presented before the frame's samples
// are queued: nothing but the emulation stands between the input read and
// its picture.
bool Session::show_frame() {
    shown_picture.show(live, live_joypads, sound_.ahead());
    if (emu_error_t err = sound_.queue(recorder(), shown.view)) {
        stop(err);
        return false;
    }
    return true;
}

void Session::after_frame() {
    update_slider();
    refresh_status();
    if (frames_to_run > 0 && --frames_to_run == 0) {
        run_state_ = paused;
        sound_.pause(true);
        shown.check(cmd_pause, true);
        shown.indicator(nullptr);
        update_idle_state();
    }
}

// One frame back, with the picture and without sound: the output is paused.
bool Session::step_back_paused() {
    if (!history_.has_past()) {
        shown.indicator(nullptr);
        return false;
    }
    // After forward steps the recorder's first step back lands on the frame
    // on screen: one more shows the frame before it.
    if (!step_frames(pace.last_step > 0 ? -2 : -1, input_.held())) return false;
    // The frame the recorder went back to is the one shown.
    shown_picture.show_recorded();
    update_slider();
    return true;
}

bool Session::paused_tick() {
    if (run_state_ != paused) return false;
    if (!controls()) return false;
    const bool rewinding = input_.rewind_held();
    shown.indicator(rewinding && history_.has_past() ? text_rewinding : nullptr);
    if (!rewinding) return false;
    return step_back_paused();
}

// Scrubbing

bool Session::scrub_tick() {
    scrub_.step(history_, &shown_frame_);
    const std::vector<int16_t>& out = scrub_.squeeze(sound_.channels(), sound_.frame_samples());
    picture().draw(recorder().frame());
    picture().present(sound_.ahead());
    if (emu_error_t err = sound_.queue_samples(out.data(), long(out.size()), shown.view)) {
        stop(err);
        return false;
    }
    update_slider();
    refresh_status();
    return true;
}

void Session::scrub(int32_t frame) {
    if (!game_loaded()) return;
    if (!scrub_.on()) {
        // A tick about to show a frame and pause again (after a jump to
        // another branch, say) counts as paused.
        scrub_.begin(run_state_ == paused || frames_to_run > 0);
        if (!recorder().frame()) shown_frame_ = history_.position();
    }
    scrub_.aim(frame);
    run_state_ = running;
    frames_to_run = 0;
    sound_.pause(false);
}

void Session::scrub_released(int32_t frame) {
    if (!game_loaded() || !scrub_.on()) return;
    const bool paused_before = scrub_.end();
    recorder().seek(film().clamp(frame));
    run_state_ = running;
    // Paused, one tick shows the frame let go at and the game pauses again.
    frames_to_run = paused_before ? 1 : 0;
    update_slider();
}

// Commands

void Session::reset() {
    if (!game_loaded()) return;
    reset_tick_state(running);
    history_.reset();
    sound_.pause(false);
    update_slider();
    update_idle_state();
}

void Session::pause() {
    if (!game_loaded()) return;
    run_state_ = run_state_ == running ? paused : running;
    shown.check(cmd_pause, run_state_ == paused);
    sound_.pause(run_state_ == paused);
    if (run_state_ == paused) {
        paused_live = !history_.replaying();
        shown.indicator(nullptr);
        shown.message(text_paused);
    } else {
        if (paused_live) history_.take_over();
        paused_live = false;
        shown.message(text_resumed);
        shown.forget_status();
        refresh_status();
    }
    update_idle_state();
}

void Session::next_frame() {
    if (!game_loaded()) return;
    if (run_state_ == running) paused_live = !history_.replaying();
    frames_to_run++;
    run_state_ = running;
}

void Session::previous_frame() {
    if (!game_loaded()) return;
    if (run_state_ == running) {
        paused_live = !history_.replaying();
        run_state_ = paused;
        frames_to_run = 0;
        sound_.pause(true);
        shown.check(cmd_pause, true);
        shown.indicator(nullptr);
    }
    step_back_paused();
    update_idle_state();
}

void Session::rewind() {
    if (!game_loaded()) return;
    input_.toggle_rewind();
}

void Session::fast_forward() {
    if (!game_loaded()) return;
    input_.toggle_fast_forward();
}

void Session::set_run_ahead(int frames) {
    shown_picture.set_run_ahead(frames);
    for (int i = 0; i <= Nes_Run_Ahead::max_frames; i++)
        shown.check(command_id(cmd_run_ahead_0 + i), i == shown_picture.run_ahead());
}

void Session::set_record_indefinitely(bool on) {
    record_indefinitely_ = on;
    shown.check(cmd_record_indefinitely, on);
}

void Session::set_composite_video(bool on) {
    if (on == picture().composite()) return;
    picture().set_composite(on);
    // A paused game shows its frame in the new way at once.
    if (game_loaded()) shown_picture.redraw();
}

// Before a jump to another branch: paused after steps back, the recorder
// stands on the shown frame rather than after it, and the branch would be
// left a frame early. Nothing changes where no branch is to be gone to.
void Session::leaving_branch(bool can_go) {
    if (can_go && run_state_ == paused) history_.settle();
}

// After a jump to another branch. Paused, the frame shown is the one before
// where the branch was left, as it was when it was left: there and back
// again is the same picture. Playing, the game goes on from there.
bool Session::went_elsewhere(bool went) {
    if (!went) return false;
    input_.keep_next();
    if (run_state_ == paused) {
        const int32_t at = history_.position();
        if (at > film().begin()) {
            show_frame_at(at - 1);
            return true;
        }
        frames_to_run = 1;
        run_state_ = running;
    }
    update_slider();
    return true;
}

bool Session::undo_take_over() {
    if (!game_loaded()) return false;
    leaving_branch(history_.branches().can_undo());
    return went_elsewhere(history_.undo_take_over());
}

bool Session::redo_take_over() {
    if (!game_loaded()) return false;
    leaving_branch(history_.branches().can_redo());
    return went_elsewhere(history_.redo_take_over());
}

bool Session::switch_branch(int32_t id) {
    if (!game_loaded()) return false;
    leaving_branch(id != history_.branches().current() && history_.branches().line(id));
    return went_elsewhere(history_.switch_branch(id));
}

void Session::set_active(bool active) {
    if (input* in = controls()) in->set_active(active);
}

void Session::slider_moved(int32_t position) {
    if (!game_loaded()) return;
    if (!dragging) {
        dragging = true;
        paused_before_drag = run_state_ == paused;
        paused_live = false;
    }
    recorder().seek(recorder().nearest_keyframe(film().clamp(position)));
    run_state_ = running;
    frames_to_run = 1;
}

void Session::slider_released(int32_t position) {
    if (!game_loaded() || !dragging) return;
    dragging = false;
    run_state_ = paused_before_drag ? paused : running;
    recorder().seek(recorder().nearest_keyframe(film().clamp(position)));
    frames_to_run = 0;
    sound_.pause(run_state_ == paused);
    shown.check(cmd_pause, run_state_ == paused);
    update_idle_state();
}
