#include "frontend/main_frame.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>

#include <sys/stat.h>

#include "core/mappers/nes_mapper.h"
#include "frontend/battery_ram.h"
#include "frontend/display.h"
#include "frontend/file_kind.h"
#include "frontend/film_commands.h"
#include "frontend/input.h"
#include "frontend/screenshot.h"
#include "frontend/sound_out.h"
#include "io/file_io.h"

namespace {

// The commands whose menu items carry a check mark, in checks[] order.
constexpr command_id checked_commands[] = {cmd_pause, cmd_rewind, cmd_fast_forward,
                                           cmd_record_indefinitely};

// lstat does not follow links, so a dangling link also counts as a name already taken.
bool path_exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The index into checks[], or -1 for a command whose check state is not remembered there.
int check_index(command_id id) {
    for (int i = 0; i < int(sizeof checked_commands / sizeof checked_commands[0]); i++)
        if (checked_commands[i] == id) return i;
    return -1;
}

} // namespace

// The film gets its keyframe period before the recorder is attached to it. A quick slot of -1
// means that no position is held in memory.
Main_Frame::Main_Frame(main_frame_view& v) : view(v) {
    film_.clear(keyframe_period);
    std::fill(std::begin(quick_slots), std::end(quick_slots), -1);
    // One row above the first picture row: the picture unit writes a row
    // before the first one it shows.
    pixels.assign(size_t(recorder_.picture_rows() + 1) * Nes_Emu::picture_row_bytes, 0);
    // The buffer starts one row into the storage, so a write to row -1 still lands inside the
    // vector.
    recorder_.attach_picture_buffer(pixels.data() + Nes_Emu::picture_row_bytes,
                                    Nes_Emu::picture_row_bytes);
    recorder_.attach_film(&film_, film_.begin());
}

Main_Frame::~Main_Frame() {
    // The sound device goes before anything it might still be reading.
    sound_out_.reset();
}

// Start-up and shutdown

emu_error_t Main_Frame::start(const std::string& config_base, main_frame_platform_t platform) {
    platform_ = std::move(platform);
    // Without sound the facade keeps its silent buffer and synthesises nothing.
    if (platform_.make_sound_out) recorder_.set_output_rate(44100, &mono_buffer);

    if (!config_base.empty()) {
        if (emu_error_t err = set_up_config_folder(config_base, &config_folder_)) return err;
        read_settings(config_folder_, &core_);
        read_settings(config_folder_, &sound_);
        read_settings(config_folder_, &view_settings_);
        read_settings(config_folder_, &recent_);
    }
    set_check(cmd_record_indefinitely, record_indefinitely());
    view.show_status_bar(core_.status_bar != 0);
    view.set_checked(cmd_status_bar, core_.status_bar != 0);
    set_status(text_ready);

    if (emu_error_t err = filter_.prepare()) return err;
    if (display* d = screen()) {
        if (emu_error_t err = d->open(filter_.output_width(), filter_.output_height())) return err;
    }

    if (input* in = controls()) {
        if (emu_error_t err = in->init()) {
            set_status(err);
            platform_.controls.reset();
        } else if (config_folder_.empty() || read_bindings(config_folder_, *in)) {
            in->set_default_bindings();
        }
    }

    Nes_Mapper::add_extra_mapper_types();
    update_idle_state();
    return nullptr;
}

emu_error_t Main_Frame::shut_down() {
    emu_error_t first = nullptr;
    auto note = [&](emu_error_t err) {
        if (err && !first) first = err;
    };
    if (!game_.name.empty()) note(save_battery());
    if (input* in = controls()) {
        if (!config_folder_.empty()) note(write_bindings(config_folder_, *in));
    }
    platform_.controls.reset();
    close_sound();
    platform_.screen.reset();
    if (!config_folder_.empty()) {
        note(write_settings(config_folder_, core_));
        note(write_settings(config_folder_, sound_));
        note(write_settings(config_folder_, view_settings_));
    }
    return first;
}

// Status and errors

void Main_Frame::set_status(const char* text) {
    // Pointers are compared, not characters, which keeps the per-tick call cheap. Callers that
    // need the text sent again set status_text_ to null first.
    if (text == status_text_) return;
    status_text_ = text;
    view.set_status_text(text);
}

// A remembered check is passed to the view only when it changes, since tick sets some of them each
// time. Other commands go straight through.
void Main_Frame::set_check(command_id id, bool on) {
    int i = check_index(id);
    if (i >= 0) {
        if (checks[i] == int(on)) return;
        checks[i] = on;
    }
    view.set_checked(id, on);
}

void Main_Frame::show_notice(emu_error_t err) {
    if (err) view.show_notice(err);
}

// An error while running stops the game. Its battery RAM is saved first:
// none of these errors touches the save RAM, and the game is forgotten next.
void Main_Frame::show_error(emu_error_t err) {
    // Forgetting the last text makes sure the error is sent, even if the same pointer was shown
    // before.
    status_text_ = nullptr;
    set_status(err);
    run_state_ = no_game;
    preview_.forget();
    close_sound();
    if (display* d = screen()) d->clear();
    picture_drawn = false;
    // The save has to precede forget_game, because the file's path is built from the game's name.
    if (!game_.name.empty()) show_notice(save_battery());
    forget_game();
    update_idle_state();
}

// An empty name is what tells shut_down, open_cartridge and show_error that there is no battery
// RAM to save.
void Main_Frame::forget_game() {
    game_.name.clear();
    game_.folder.clear();
}

emu_error_t Main_Frame::save_battery() {
    if (!recorder_.cartridge_loaded()) return nullptr;
    return save_battery_ram(recorder_, cartridge_.battery_backed(),
                            battery_ram_path(config_folder_, game_.name));
}

// Without a game or a history all three values are 0. The view is called only when one of them
// differs from what it last got.
void Main_Frame::update_slider() {
    int32_t b = 0, e = 0, p = 0;
    if (run_state_ != no_game && !film_.empty()) {
        b = film_.begin();
        e = film_.end();
        p = film_.clamp(recorder_.tell());
    }
    if (b == slider_begin && e == slider_end && p == slider_position) return;
    slider_begin = b;
    slider_end = e;
    slider_position = p;
    view.set_slider(b, e, p);
}

void Main_Frame::update_idle_state() {
    int loaded = run_state_ != no_game;
    // The view hears of a loaded game only when that changes; pausing and resuming do not count as
    // a change.
    if (loaded != game_loaded_shown) {
        game_loaded_shown = loaded;
        view.set_game_loaded(loaded);
    }
    if (run_state_ == no_game) update_slider();
    if (run_state_ == paused) set_status(text_paused);
}

// The tick

void Main_Frame::reset_tick_state(run_state_t state) {
    run_state_ = state;
    direction_ = 1;
    last_step_ = 0;
    speed_ = 1;
    speed_ramp = 0;
    fast_forward_ = false;
    frames_to_run = 0;
    previous_joypads = {};
    set_check(cmd_pause, false);
    set_check(cmd_rewind, false);
    set_check(cmd_fast_forward, false);
    if (input* in = controls()) in->reset_controls();
}

// Closing is also how new settings take effect: the next running tick finds no output and opens
// one.
void Main_Frame::close_sound() {
    sound_out_.reset();
}

// Opens the output for the sound settings and points the facade at the
// matching buffer. A machine without a sound device still plays, silently.
bool Main_Frame::open_sound() {
    const long rate = sound_.sample_rate;
    const int channels = sound_.effects ? 2 : 1;
    const long packet = 2 * (rate / 30);
    sound_out_ = platform_.make_sound_out();
    emu_error_t err =
        sound_out_ ? sound_out_->open(rate, channels, packet, packet_count) : err_opening_output;
    if (err && platform_.make_silent_out) {
        if (!silent_notice_shown) show_notice(err);
        silent_notice_shown = true;
        sound_out_ = platform_.make_silent_out();
        err = sound_out_ ? sound_out_->open(rate, channels, packet, packet_count)
                         : err_opening_output;
    }
    if (err) {
        show_error(err);
        return false;
    }
    err = sound_.effects ? recorder_.set_output_rate(rate, &stereo_buffer)
                         : recorder_.set_output_rate(rate, &mono_buffer);
    if (err) {
        show_error(err);
        return false;
    }
    apply_sound_settings(sound_, recorder_, &stereo_buffer);
    // Counted in 16-bit values, both channels together.
    samples.assign(size_t(channels) * packet, 0);
    if (run_state_ == paused) sound_out_->pause(true);
    return true;
}

// Something to rewind to: an empty film has nothing, whatever its ends say.
bool Main_Frame::history_behind() const {
    return !film_.empty() && film_.begin() < film_.clamp(recorder_.tell());
}

bool Main_Frame::tick() {
    if (run_state_ != running) return false;
    if (!sound_out_ && platform_.make_sound_out && !open_sound()) return false;

    input* in = controls();
    joypads_t joypads = previous_joypads;
    if (in) {
        in->poll();
        direction_ = in->rewind_direction();
        if (in->fast_forward() != fast_forward_) {
            fast_forward_ = in->fast_forward();
            speed_ramp = fast_forward_ ? 1 : -1;
            set_check(cmd_fast_forward, fast_forward_);
        }
        joypads = in->joypads();
        // A button pressed while recorded frames replay takes over from the
        // shown frame: the future is cut away and play goes on recording.
        if (joypads.bits & ~previous_joypads.bits) {
            in->set_rewind_direction(1);
            direction_ = 1;
            const bool cut = film_.clamp(recorder_.tell()) < film_.end();
            film_.trim(film_.begin(), film_.clamp(recorder_.tell()));
            // Keyframes after the cut will be those of the new play.
            if (cut) preview_.forget();
        }
        previous_joypads = joypads;
    }
    if (direction_ < 0 && !history_behind()) {
        set_status(text_paused);
        return false;
    }

    // The first step after a reversal shows the frame already shown, so one
    // more is needed to move.
    if (direction_ != last_step_) direction_ -= last_step_;

    if (!record_indefinitely()) {
        const int32_t c = film_.clamp(film_.end() - kept_history_frames);
        const int32_t at = film_.clamp(recorder_.tell());
        // Rewinding stops at the oldest kept frame. Going forward from it is
        // fine: a short film sits there right after Play movie.
        if (c > at || (c == at && direction_ < 0)) {
            recorder_.seek(c);
            set_status(text_paused);
            return false;
        }
        film_.trim(c, film_.end());
    }

    int n = direction_ * speed_;
    while (n != 0) {
        if (n < 0) {
            if (!history_behind()) {
                set_status(text_paused);
                return false;
            }
            recorder_.step_back();
            shown_frame_ = recorder_.tell();
        } else if (film_.clamp(recorder_.tell()) < film_.end()) {
            shown_frame_ = recorder_.tell();
            recorder_.play_forward();
        } else {
            shown_frame_ = recorder_.tell();
            if (emu_error_t err = recorder_.advance_frame(joypads)) {
                show_error(err);
                return false;
            }
        }
        if (in && recorder_.frame() && recorder_.frame()->joypad_polls > 0) in->clock_rapid_fire();
        last_step_ = n > 0 ? 1 : -1;
        n += n > 0 ? -1 : 1;
        if (in && n > 0) {
            in->poll();
            joypads = in->joypads();
        }
    }

    if (speed_ramp > 0) {
        if (speed_ < max_speed) speed_++;
        if (speed_ >= max_speed) speed_ramp = 0;
    } else if (speed_ramp < 0) {
        if (speed_ > 1) speed_--;
        if (speed_ <= 1) speed_ramp = 0;
    }

    draw_frame();
    queue_sound();
    if (run_state_ != running) return false; // the sound output failed
    if (display* d = screen())
        d->present(sound_out_ && sound_out_->queued_count() >= packets_before_waiting);

    update_slider();
    refresh_status();
    if (frames_to_run > 0 && --frames_to_run == 0) {
        run_state_ = paused;
        if (sound_out_) sound_out_->pause(true);
        set_check(cmd_pause, true);
        update_idle_state();
    }
    return true;
}

void Main_Frame::refresh_status() {
    set_check(cmd_rewind, direction_ < 0);
    // Rewinding is tested first because the position is then usually inside the film, which would
    // otherwise read as playing.
    if (direction_ < 0)
        set_status(text_rewinding);
    else if (film_.clamp(recorder_.tell()) < film_.end())
        set_status(text_playing);
    else
        set_status(text_recording);
}

// Only a frame record has a picture: after a seek there is none until the
// next step.
void Main_Frame::draw_frame() {
    display* d = screen();
    const frame_report_t* frame = recorder_.frame();
    if (!d || !frame || !frame->picture_start) return;
    uint16_t* out = nullptr;
    long pitch = 0;
    // A display that cannot be locked costs this one picture; the tick goes on with the sound.
    if (d->lock(&out, &pitch)) return;
    filter_.convert_frame(*frame, out, pitch);
    d->unlock();
    // From now on write_shown_frame may read the display when the recorder has no frame.
    picture_drawn = true;
}

void Main_Frame::queue_sound() {
    if (!sound_out_) return;
    // The buffer's size is the upper limit; the count returned is what gets written.
    long n = recorder_.fetch_samples(samples.data(), long(samples.size()));
    emu_error_t err = sound_out_->write(samples.data(), n, true);
    if (!err) return;
    if (err == err_opening_output) {
        // The device went away and could not be opened again: the output
        // keeps trying every few seconds, and the game goes on meanwhile.
        show_notice(err);
        return;
    }
    // This sets run_state_ to no_game, which tick tests right after the call.
    show_error(err);
}

// Commands

bool Main_Frame::needs_game(int id) const {
    // One test covers the load and the save slots, so it relies on the save ids following the load
    // ids with no unrelated command between them.
    if (id >= cmd_quick_load_0 && id < cmd_quick_save_0 + quick_slot_count) return true;
    const command_info_t* c = find_command(id);
    return c && c->needs_game;
}

void Main_Frame::command(int id) {
    // The check is made here as well as in the handlers, so an id that needs a game does nothing
    // without one.
    if (needs_game(id) && !game_loaded()) return;
    if (id >= cmd_quick_load_0 && id < cmd_quick_load_0 + quick_slot_count)
        return quick_load(id - cmd_quick_load_0);
    if (id >= cmd_quick_save_0 && id < cmd_quick_save_0 + quick_slot_count)
        return quick_save(id - cmd_quick_save_0);
    switch (id) {
    case cmd_reset: return reset();
    case cmd_pause: return pause();
    case cmd_next_frame: return next_frame();
    case cmd_rewind: return rewind();
    case cmd_fast_forward: return fast_forward();
    case cmd_record_indefinitely: return toggle_record_indefinitely();
    case cmd_status_bar: return toggle_status_bar();
    case cmd_configure_input: return configure_input();
    case cmd_quick_screenshot: quick_screenshot(); return;
    default:
        // Recent entries are a range of ids and have no case of their own.
        if (id >= cmd_recent_0 && id < cmd_recent_0 + int(Recent_Files::max_entries))
            open_recent(id - cmd_recent_0);
        return;
    }
}

void Main_Frame::open_cartridge(const std::string& path) {
    if (!game_.name.empty()) {
        // The game's progress is not thrown away: it keeps running until its
        // battery RAM can be saved.
        if (emu_error_t err = save_battery()) {
            show_notice(err);
            return;
        }
    }
    reset_tick_state(run_state_);
    // Before the cartridge goes: the preview's machine runs on it.
    preview_.forget();
    close_sound();
    forget_game();
    std::fill(std::begin(quick_slots), std::end(quick_slots), -1);
    recorder_.close();
    cartridge_.clear();
    // The history goes with its game, even when no other game takes its place.
    film_.clear(keyframe_period);

    opened_game_t game;
    if (emu_error_t err = open_cartridge_file(path, &cartridge_, &game)) return show_error(err);
    if (emu_error_t err = recorder_.load_cartridge(&cartridge_)) {
        load_error_text_ = cartridge_error_text(err, cartridge_);
        cartridge_.clear(); // an image of an unknown board is not kept either
        return show_error(load_error_text_.c_str());
    }
    game_ = game;
    // Films and snapshots saved from now on name this cartridge.
    film_.cartridge_crc = game_.crc;
    add_recent(path);
    run_state_ = running;
    load_battery_ram(recorder_, battery_ram_path(config_folder_, game_.name));
    status_text_ = nullptr;
    set_status(text_recording);
    update_slider();
    update_idle_state();
}

void Main_Frame::after_history_load() {
    preview_.forget();
    previous_joypads = {};
    if (input* in = controls()) in->reset_controls();
    update_slider();
    update_idle_state();
}

// A file of another cartridge was refused before anything changed: the game
// goes on. Any other failure has emptied the history and stops the game.
void Main_Frame::history_load_failed(emu_error_t err) {
    // Nothing was replaced, so the preview and the slider stay as they are.
    if (err == err_other_cartridge) return show_notice(err);
    show_error(err);
}

void Main_Frame::load_snapshot(const std::string& path) {
    if (!game_loaded()) return;
    // Opened only to tell a file that cannot be opened from one that fails to load; the loader
    // gets the path and not this reader.
    Gzip_File_Reader_u probe;
    if (probe.open(path)) return; // a file that does not open is passed over
    if (emu_error_t err = load_snapshot_file(recorder_, film_, path.c_str(), game_.crc))
        return history_load_failed(err);
    after_history_load();
}

void Main_Frame::save_snapshot(const std::string& path) {
    if (!game_loaded()) return;
    show_notice(save_snapshot_file(film_, path.c_str()));
}

void Main_Frame::play_movie(const std::string& path) {
    if (!game_loaded()) return;
    // The same silent test as in load_snapshot, so a missing movie does not stop the game.
    Gzip_File_Reader_u probe;
    if (probe.open(path)) return;
    if (emu_error_t err =
            play_movie_file(recorder_, film_, path.c_str(), record_indefinitely(), game_.crc))
        return history_load_failed(err);
    after_history_load();
}

void Main_Frame::save_movie(const std::string& path) {
    if (!game_loaded()) return;
    show_notice(save_movie_file(film_, path.c_str()));
}

std::string Main_Frame::quick_slot_path(int slot) const {
    // An empty path tells the callers that there is no file for the slot; quick saves then live in
    // memory alone.
    if (config_folder_.empty() || game_.name.empty()) return std::string();
    return config_folder_ + "snap/" + game_.name + "." + std::to_string(slot) + ".sav";
}

void Main_Frame::quick_save(int slot) {
    if (!game_loaded() || slot < 0 || slot >= quick_slot_count) return;
    // The position is kept even when writing the file fails, so the slot still works while the
    // history reaches back to it.
    quick_slots[slot] = film_.clamp(recorder_.tell());
    std::string path = quick_slot_path(slot);
    if (!path.empty()) show_notice(save_snapshot_file(film_, path.c_str()));
}

void Main_Frame::quick_load(int slot) {
    if (!game_loaded() || slot < 0 || slot >= quick_slot_count) return;
    int32_t& position = quick_slots[slot];
    // A position in memory wins over the file: seeking keeps the whole history, while loading a
    // file replaces it.
    if (position != -1) {
        // The history in memory serves while it still holds the moment.
        if (film_.empty() || position < film_.begin() || position > film_.end()) {
            // The slot is given up and this call changes nothing; the next one reads the file. A
            // position equal to the end is valid, because a save made while recording stores
            // exactly that.
            position = -1;
            return;
        }
        recorder_.seek(position);
        update_slider();
        return;
    }
    std::string path = quick_slot_path(slot);
    if (!path.empty()) load_snapshot(path);
}

void Main_Frame::reset() {
    if (!game_loaded()) return;
    reset_tick_state(running);
    recorder_.reset(true, false);
    preview_.forget();
    // Positions from before the reset are dropped, so quick_load turns to the slot files.
    std::fill(std::begin(quick_slots), std::end(quick_slots), -1);
    if (sound_out_) sound_out_->pause(false);
    update_slider();
    update_idle_state();
}

void Main_Frame::pause() {
    if (!game_loaded()) return;
    // A toggle between two states; the check above keeps no_game from becoming running.
    run_state_ = run_state_ == running ? paused : running;
    set_check(cmd_pause, run_state_ == paused);
    if (sound_out_) sound_out_->pause(run_state_ == paused);
    if (run_state_ == running) {
        // Resuming always sends the status text again, replacing the paused one.
        status_text_ = nullptr;
        refresh_status();
    }
    update_idle_state();
}

void Main_Frame::next_frame() {
    if (!game_loaded()) return;
    // Calls made before the next tick add up, so two of them run two ticks before the pause
    // returns.
    frames_to_run++;
    run_state_ = running;
}

void Main_Frame::rewind() {
    if (!game_loaded()) return;
    direction_ = -direction_;
    // The input has to be told, because tick takes the direction from it and would otherwise undo
    // the change.
    if (input* in = controls()) in->set_rewind_direction(direction_);
    set_check(cmd_rewind, direction_ < 0);
}

void Main_Frame::fast_forward() {
    if (!game_loaded()) return;
    fast_forward_ = !fast_forward_;
    // Set here because the input is told as well: tick then sees no difference and would not start
    // the ramp itself.
    speed_ramp = fast_forward_ ? 1 : -1;
    if (input* in = controls()) in->set_fast_forward(fast_forward_);
    set_check(cmd_fast_forward, fast_forward_);
}

void Main_Frame::set_record_indefinitely(bool on) {
    core_.record_indefinitely = on;
    set_check(cmd_record_indefinitely, on);
}

void Main_Frame::toggle_record_indefinitely() {
    set_record_indefinitely(!record_indefinitely());
}

void Main_Frame::toggle_status_bar() {
    core_.status_bar = core_.status_bar ? 0 : 1;
    view.show_status_bar(core_.status_bar != 0);
    view.set_checked(cmd_status_bar, core_.status_bar != 0);
}

void Main_Frame::set_sound_settings(const sound_settings_t& s) {
    sound_ = s;
    limit_settings(&sound_);
    close_sound();
}

void Main_Frame::configure_input() {
    input* in = controls();
    if (!in) return;
    in->configure();
    // A button pressed while the dialog had the keyboard must not stay held.
    in->reset_controls();
}

void Main_Frame::set_active(bool active) {
    if (input* in = controls()) in->set_active(active);
}

// The position slider

void Main_Frame::slider_moved(int32_t position) {
    if (!game_loaded()) return;
    // Remembered on the first move only, since each move sets run_state_ to running and a finished
    // tick sets it to paused.
    if (!dragging) {
        dragging = true;
        paused_before_drag = run_state_ == paused;
    }
    // Seeking leaves no frame to draw, so one tick is run from the keyframe to get its picture.
    recorder_.seek(recorder_.nearest_keyframe(film_.clamp(position)));
    run_state_ = running;
    frames_to_run = 1;
}

void Main_Frame::slider_released(int32_t position) {
    // A release without a drag would restore a pause state that was never recorded.
    if (!game_loaded() || !dragging) return;
    dragging = false;
    run_state_ = paused_before_drag ? paused : running;
    // The tick run for the picture may have moved past the keyframe, so the position is set again.
    recorder_.seek(recorder_.nearest_keyframe(film_.clamp(position)));
    // Cancels a single tick still waiting, which would pause a game that was running before the
    // drag.
    frames_to_run = 0;
    if (sound_out_) sound_out_->pause(run_state_ == paused);
    set_check(cmd_pause, run_state_ == paused);
    update_idle_state();
}

// Screenshots

emu_error_t Main_Frame::write_shown_frame(const std::string& path) {
    // A frame record is preferred, as it can be converted afresh. After a seek there is none, and
    // the picture last put on the display is read back instead.
    const frame_report_t* frame = recorder_.frame();
    if (frame && frame->picture_start) return write_frame_png(path.c_str(), filter_, *frame);
    display* d = screen();
    if (!d || !picture_drawn) return err_no_picture;
    uint16_t* pixels = nullptr;
    long pitch = 0;
    if (emu_error_t err = d->lock(&pixels, &pitch)) return err;
    // The error is kept until the display is unlocked, so a failed write does not leave it locked.
    emu_error_t err = write_png_rgb565(path.c_str(), pixels, filter_.output_width(),
                                       filter_.output_height(), pitch);
    d->unlock();
    return err;
}

emu_error_t Main_Frame::save_screenshot(const std::string& path) {
    if (!game_loaded()) return nullptr;
    emu_error_t err = write_shown_frame(path);
    if (err) {
        show_notice(err);
        return err;
    }
    // Set only after a successful write, so it keeps naming the last file that was saved.
    last_screenshot_ = path;
    const std::string notice = text_screenshot_saved + path;
    view.show_notice(notice.c_str());
    return nullptr;
}

emu_error_t Main_Frame::quick_screenshot() {
    if (!game_loaded()) return nullptr;
    const std::string folder =
        config_folder_.empty() ? std::string() : config_folder_ + "screenshots";
    // Without a configuration folder there is nowhere to put the file, which is reported as a
    // write error.
    if (folder.empty() || !make_folder(folder)) {
        show_notice(err_open_write_error);
        return err_open_write_error;
    }
    // Read once, so that the names tried below differ by their suffix alone.
    const std::time_t now = std::time(nullptr);
    std::string path;
    for (int n = 1; n <= max_screenshot_suffix; n++) {
        path = folder + "/" + screenshot_file_name(game_.name, now, n);
        if (!path_exists(path)) break;
        // The last allowed name is taken too. Giving up here keeps an existing picture from being
        // overwritten.
        if (n == max_screenshot_suffix) {
            show_notice(err_open_write_error);
            return err_open_write_error;
        }
    }
    return save_screenshot(path);
}

// Files handed to the window, and the recent cartridges

bool Main_Frame::accepts_file(const std::string& path) const {
    const file_kind_t kind = file_kind_of(path);
    if (kind == file_other) return false;
    // Snapshots and films need a loaded game to belong to; a cartridge can be opened at any time.
    if (kind != file_cartridge && !game_loaded()) return false;
    return is_regular_file(path);
}

bool Main_Frame::open_by_kind(const std::string& path) {
    // The same test a window can make beforehand, repeated because the file or the game may have
    // changed since.
    if (!accepts_file(path)) return false;
    switch (file_kind_of(path)) {
    case file_cartridge: open_cartridge(path); break;
    case file_snapshot: load_snapshot(path); break;
    case file_film: play_movie(path); break;
    case file_other: return false;
    }
    return true;
}

void Main_Frame::open_recent(int index) {
    if (index < 0 || index >= int(recent_.entries().size())) return;
    // A copy: opening moves the entry to the front.
    const std::string path = recent_.entries()[size_t(index)];
    open_cartridge(path);
}

void Main_Frame::add_recent(const std::string& path) {
    // The same cartridge reached another way (a relative name, a link) is
    // one entry.
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    recent_.add(real ? std::string(real.get()) : path);
    if (!config_folder_.empty()) show_notice(write_settings(config_folder_, recent_));
}

// The history preview

const History_Preview* Main_Frame::preview(int32_t position) {
    if (!game_loaded() || film_.empty()) return nullptr;
    // The colours are taken on first use and kept; a failure leaves them missing, so the next call
    // tries again.
    if (!preview_.has_colors() && preview_.take_colors(filter_)) return nullptr;
    // The result points at the one preview object, whose picture changes with the next call for
    // another keyframe.
    return preview_.show(recorder_, cartridge_, position) ? &preview_ : nullptr;
}
