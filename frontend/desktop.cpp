#include "frontend/desktop.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "frontend/battery_ram.h"
#include "frontend/cheat_codes.h"
#include "frontend/file_kind.h"
#include "frontend/film_commands.h"
#include "frontend/handed_files.h"
#include "frontend/notices.h"
#include "frontend/screenshot.h"
#include "frontend/user_files.h"

Desktop::Desktop(desktop_view& view)
    : view_(view), session_(view), config_(view),
      quick_slots_(view, session_, battery_,
                   [this](const std::string& path) {
                       load_history_file(path, Battery_File::from_quick_slot, true);
                   }),
      screenshots_(view, session_) {
    session_.on_stop([this]() { game_stopped(); });
}

Desktop::~Desktop() = default;

// Start-up and shutdown

emu_error_t Desktop::start(const std::string& config_base, session_platform_t platform) {
    if (!config_base.empty()) {
        config_.set_up(config_base);
        if (!config_.read_folder().empty()) read_config();
        if (screenshots_.folder().empty()) screenshots_.set_folder(screenshot_folder());
        remove_stale_temp_files(screenshots_.folder());
    }
    session_.set_record_indefinitely(core_.record_indefinitely != 0);
    session_.set_run_ahead(core_.run_ahead);
    session_.set_composite_video(views_.settings().composite_video != 0);
    view_.set_checked(cmd_mute, session_.sound_settings().mute != 0);
    view_.set_game_title(nullptr);
    view_.show_status_bar(core_.status_bar != 0);
    view_.set_checked(cmd_status_bar, core_.status_bar != 0);
    if (emu_error_t err = session_.start(std::move(platform))) return err;
    if (input* in = session_.controls()) {
        const std::string& folder = config_.read_folder();
        if (folder.empty() || !config_.readable(input_cfg) || read_bindings(folder, *in)) {
            in->set_default_bindings();
            bindings_unsaved = true;
        }
    }
    views_.show(core_.status_bar != 0);
    return nullptr;
}

void Desktop::read_config() {
    const std::string& folder = config_.read_folder();
    if (config_.readable(core_cfg)) read_settings(folder, &core_);
    sound_settings_t sound;
    if (config_.readable(sound_cfg)) read_settings(folder, &sound);
    session_.set_sound_settings(sound);
    if (config_.readable(view_cfg)) read_settings(folder, views_.stored());
    if (config_.readable(recent_cfg)) read_settings(folder, &recent_);
}

const std::vector<std::string>& Desktop::save_for_quit() {
    failures.clear();
    const std::string& folder = config_.folder();
    auto note = [&](emu_error_t err, const char* what, const std::string& path) {
        if (err) failures.push_back(save_error_text(what, path, err));
    };
    if (emu_error_t err = save_battery()) failures.push_back(err);
    if (emu_error_t err = cheats_.save()) failures.push_back(err);
    if (folder.empty()) return failures;
    // input.cfg changes only when the player keeps the dialog's bindings;
    // a new user's defaults are written once.
    if (input* in = session_.controls()) {
        if (config_.writes(input_cfg) && bindings_unsaved)
            note(write_bindings(folder, *in), "the key bindings", folder + input_cfg.name);
    }
    if (config_.writes(core_cfg))
        note(write_settings(folder, core_), "the settings", folder + core_cfg.name);
    if (config_.writes(sound_cfg))
        note(write_settings(folder, session_.sound_settings()), "the sound settings",
             folder + sound_cfg.name);
    if (config_.writes(view_cfg))
        note(write_settings(folder, views_.settings()), "the window size", folder + view_cfg.name);
    return failures;
}

void Desktop::quit(bool ask) {
    while (!save_for_quit().empty() && ask && view_.retry_saves(failures)) {
    }
    // Nothing more is written: another window may take the game.
    battery_.close();
    session_.close_devices();
}

emu_error_t Desktop::shut_down() {
    quit(false);
    return failures.empty() ? nullptr : failures.front().c_str();
}

bool Desktop::tick() {
    const bool shown = session_.tick();
    if (shown) {
        follow_take_over();
        search_marks_.follow(session_.history());
        show_notice(battery_.after_tick(session_.recorder()));
    }
    return shown;
}

void Desktop::set_active(bool active) {
    session_.set_active(active);
    if (!active) show_notice(save_battery());
}

// The game

// Errors show in the status bar and, for full screen, over the picture.
void Desktop::show_notice(emu_error_t err) {
    notify(view_, err);
}

void Desktop::show_message(const std::string& text) {
    view_.show_message(text.c_str());
}

void Desktop::report_file_error(emu_error_t err, const std::string& path) {
    message = file_error_text(err, path);
    session_.report(message.c_str());
    view_.show_message(message.c_str());
}

// None of the errors that stop a game touches its save RAM: it is saved
// before the game is forgotten.
void Desktop::game_stopped() {
    show_notice(save_battery());
    show_notice(cheats_.save());
    battery_.close();
    game_.name.clear();
    game_.folder.clear();
    cheats_.close();
    clear_history_search();
    view_.set_game_title(nullptr);
}

// Pressing a button ends watching a film: what the game holds from then on
// is the player's play.
void Desktop::follow_take_over() {
    if (session_.take_overs() == take_overs_seen) return;
    take_overs_seen = session_.take_overs();
    battery_.set_film_playing(false);
}

emu_error_t Desktop::save_battery() {
    follow_take_over();
    return battery_.save(session_.recorder());
}

emu_error_t Desktop::search_history(history_query_t query) {
    if (!game_loaded()) return nullptr;
    search_.cancel();
    search_running = false;
    if (query.kind == history_query_t::picture) {
        const frame_report_t* shown = session_.recorder().frame();
        query.target = shown ? picture_of(*shown) : search_picture_t();
    }
    search_marks_.start(session_.history());
    emu_error_t err = search_.start(session_.recorder(), session_.history().cartridge(), query);
    show_notice(err);
    search_running = !err;
    return err;
}

bool Desktop::poll_history_search() {
    if (!search_running || !search_.poll()) return false;
    search_running = false;
    if (emu_error_t err = search_.finish()) {
        show_notice(err);
        return true;
    }
    search_marks_.take(search_.matches(), session_.history());
    if (!search_marks_.empty()) show_match(search_marks_.frames().front());
    return true;
}

void Desktop::show_match(int32_t frame) {
    if (!game_loaded()) return;
    session_.show_frame_at(frame);
    search_marks_.set_current(frame);
}

// Only the matches the history still holds on the line played: it may have
// been cut or trimmed since the search.
void Desktop::next_match() {
    search_marks_.follow(session_.history());
    const int32_t m = search_marks_.after(session_.shown_frame(), session_.history());
    if (m == Search_Marks::none) return show_notice(text_no_more_matches);
    show_match(m);
}

void Desktop::previous_match() {
    search_marks_.follow(session_.history());
    const int32_t m = search_marks_.before(session_.shown_frame(), session_.history());
    if (m == Search_Marks::none) return show_notice(text_no_more_matches);
    show_match(m);
}

void Desktop::clear_history_search() {
    search_.cancel();
    search_running = false;
    search_marks_.clear();
}

void Desktop::open_cartridge(const std::string& path) {
    opened_game_t game;
    if (emu_error_t err = session_.check_game(path, &game)) return report_file_error(err, path);
    // The game's progress is not thrown away: it keeps running until its
    // battery RAM can be saved.
    if (emu_error_t err = save_battery()) return show_notice(err);
    show_notice(cheats_.save());
    battery_.close();
    // Before the cartridge goes: the preview's machine and the search's run
    // on it.
    preview_.forget();
    clear_history_search();
    game_.name.clear();
    game_.folder.clear();
    cheats_.close();
    quick_slots_.forget();
    if (session_.open_checked_game()) return;
    game_ = game;
    add_recent(path);
    // With saving off the player's battery RAM is still read where it is.
    battery_.open(config_.read_folder(), game_.name, game_.crc,
                  session_.history().cartridge().battery_backed(), session_.recorder(),
                  !config_.folder().empty());
    cheats_.open(config_.read_folder(), config_.folder(), game_.name);
    view_.set_game_title(game_title(game_.name).c_str());
}

void Desktop::load_history_file(const std::string& path, Battery_File::origin_t origin,
                                bool quiet) {
    if (!game_loaded()) return;
    // What the player played since the last write reaches the disk before
    // the file's RAM takes its place.
    follow_take_over();
    if (emu_error_t err = battery_.save_own_play(session_.recorder())) return show_notice(err);
    const bool movie = origin == Battery_File::from_film;
    if (emu_error_t err = movie ? session_.play_movie(path) : session_.load_snapshot(path)) {
        // A quick slot never saved has no file, and nothing to say.
        if (!quiet || path_exists(path)) report_file_error(err, path);
        return;
    }
    battery_.loaded_from(origin);
    battery_.set_film_playing(movie);
}

void Desktop::load_snapshot(const std::string& path) {
    load_history_file(path, Battery_File::from_snapshot, false);
}

void Desktop::play_movie(const std::string& path) {
    load_history_file(path, Battery_File::from_film, false);
}

void Desktop::save_snapshot(const std::string& path) {
    if (!game_loaded()) return;
    if (emu_error_t err = save_snapshot_file(session_.film(), path.c_str()))
        notify(view_, save_error_text("the snapshot", path, err));
}

void Desktop::save_movie(const std::string& path) {
    if (!game_loaded()) return;
    if (emu_error_t err =
            save_movie_file(session_.film(), path.c_str(), &session_.history().branches()))
        notify(view_, save_error_text("the film", path, err));
}

std::string Desktop::quick_slot_path(int slot) const {
    return Quick_Slots::path(config_.folder(), game_.name, slot);
}

void Desktop::quick_save(int slot) {
    quick_slots_.save(slot, quick_slot_path(slot));
}

void Desktop::quick_load(int slot) {
    quick_slots_.load(slot, quick_slot_path(slot));
}

void Desktop::reset() {
    if (!game_loaded()) return;
    session_.reset();
    quick_slots_.forget();
    // From here on the game is the player's own play.
    battery_.set_film_playing(false);
    show_message(text_reset_done);
}

void Desktop::change_volume(int delta) {
    sound_settings_t s = session_.sound_settings();
    s.volume = uint8_t(volume_range.limit(int(s.volume) + delta));
    // Turning the sound up or down means hearing it.
    s.mute = 0;
    session_.set_sound_settings(s);
    view_.set_checked(cmd_mute, false);
    show_message(volume_text(s.volume));
}

void Desktop::toggle_mute() {
    sound_settings_t s = session_.sound_settings();
    s.mute = s.mute ? 0 : 1;
    session_.set_sound_settings(s);
    view_.set_checked(cmd_mute, s.mute != 0);
    show_message(s.mute ? text_muted : text_unmuted);
}

void Desktop::configure_sound() {
    sound_settings_t s = session_.sound_settings();
    if (!view_.edit_sound_settings(&s)) return;
    session_.set_sound_settings(s);
    view_.set_checked(cmd_mute, session_.sound_settings().mute != 0);
}

void Desktop::set_record_indefinitely(bool on) {
    core_.record_indefinitely = on;
    session_.set_record_indefinitely(on);
}

void Desktop::set_run_ahead(int frames) {
    session_.set_run_ahead(frames);
    core_.run_ahead = uint8_t(session_.run_ahead());
}

void Desktop::toggle_record_indefinitely() {
    set_record_indefinitely(!session_.record_indefinitely());
}

void Desktop::toggle_status_bar() {
    core_.status_bar = core_.status_bar ? 0 : 1;
    view_.show_status_bar(core_.status_bar != 0);
    view_.set_checked(cmd_status_bar, core_.status_bar != 0);
}

void Desktop::toggle_timeline() {
    timeline_shown_ = !timeline_shown_;
    view_.show_timeline(timeline_shown_);
    view_.set_checked(cmd_timeline, timeline_shown_);
}

void Desktop::configure_input() {
    input* in = session_.controls();
    if (!in) return;
    const bool kept = in->configure();
    // A button pressed while the dialog had the keyboard must not stay held.
    in->reset_controls();
    if (!kept || !config_.writes(input_cfg)) return;
    const std::string path = config_.folder() + input_cfg.name;
    if (emu_error_t err = write_bindings(config_.folder(), *in)) {
        // Kept in memory, and tried again when quitting.
        bindings_unsaved = true;
        return notify(view_, save_error_text("the key bindings", path, err));
    }
    bindings_unsaved = false;
}

// Screenshots

emu_error_t Desktop::save_screenshot(const std::string& path) {
    return screenshots_.save(path, views_.settings().integer_scaling != 0);
}

emu_error_t Desktop::quick_screenshot() {
    return screenshots_.quick(game_.name, views_.settings().integer_scaling != 0);
}

// Files handed to the window, and the recent cartridges

emu_error_t Desktop::refusal(const std::string& path) const {
    return handed_file_refusal(path);
}

bool Desktop::open_by_kind(const std::string& path) {
    if (emu_error_t why = refusal(path)) {
        notify(view_, file_error_text(why, path));
        return false;
    }
    const file_kind_t kind = file_kind_of(path);
    if (kind != file_cartridge && !game_loaded() && !open_cartridge_for(path)) return true;
    switch (kind) {
    case file_cartridge: open_cartridge(path); break;
    case file_snapshot: load_snapshot(path); break;
    case file_film: play_movie(path); break;
    case file_other: return false;
    }
    return true;
}

std::string Desktop::recent_cartridge_with_crc(uint32_t crc) const {
    return ::recent_cartridge_with_crc(recent_, crc);
}

bool Desktop::open_cartridge_for(const std::string& film_path) {
    uint32_t crc = 0;
    std::string why;
    const std::string cartridge = cartridge_for(film_path, recent_, &crc, &why);
    if (cartridge.empty()) {
        notify(view_, why);
        return false;
    }
    open_cartridge(cartridge);
    return game_loaded() && session_.game_crc() == crc;
}

void Desktop::open_recent(int index) {
    if (index < 0 || index >= int(recent_.entries().size())) return;
    // A copy: opening moves the entry to the front.
    const std::string path = recent_.entries()[size_t(index)];
    open_cartridge(path);
}

void Desktop::add_recent(const std::string& path) {
    // The same cartridge reached another way (a relative name, a link) is
    // one entry.
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    recent_.add(real ? std::string(real.get()) : path);
    if (!config_.writes(recent_cfg)) return;
    if (emu_error_t err = write_settings(config_.folder(), recent_))
        notify(view_,
               save_error_text("the recent cartridges", config_.folder() + recent_cfg.name, err));
}

// The history preview

const History_Preview* Desktop::preview(int32_t position) {
    if (!game_loaded() || session_.film().empty()) return nullptr;
    // Keyframes of a history rewritten since the last picture are others.
    if (preview_edits != session_.history().edits()) {
        preview_.forget();
        preview_edits = session_.history().edits();
    }
    if (!preview_.has_colors() && preview_.take_colors(session_.picture().video_filter()))
        return nullptr;
    return preview_.show(session_.recorder(), session_.history().cartridge(), position) ? &preview_
                                                                                        : nullptr;
}
