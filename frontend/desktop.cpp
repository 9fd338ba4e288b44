#include "frontend/desktop.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>

#include <sys/stat.h>

#include "frontend/battery_ram.h"
#include "frontend/file_kind.h"
#include "frontend/film_commands.h"
#include "frontend/screenshot.h"
#include "io/file_io.h"

namespace {

bool path_exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

} // namespace

Desktop::Desktop(desktop_view& view) : view_(view), session_(view) {
    forget_quick_slots();
    session_.on_stop([this]() { game_stopped(); });
}

Desktop::~Desktop() = default;

// Start-up and shutdown

emu_error_t Desktop::start(const std::string& config_base, session_platform_t platform) {
    if (!config_base.empty()) {
        if (emu_error_t err = set_up_config_folder(config_base, &config_folder_)) return err;
        read_settings(config_folder_, &core_);
        sound_settings_t sound;
        read_settings(config_folder_, &sound);
        session_.set_sound_settings(sound);
        read_settings(config_folder_, &view_settings_);
        read_settings(config_folder_, &recent_);
    }
    session_.set_record_indefinitely(core_.record_indefinitely != 0);
    session_.set_run_ahead(core_.run_ahead);
    view_.show_status_bar(core_.status_bar != 0);
    view_.set_checked(cmd_status_bar, core_.status_bar != 0);
    if (emu_error_t err = session_.start(std::move(platform))) return err;
    if (input* in = session_.controls()) {
        if (config_folder_.empty() || read_bindings(config_folder_, *in))
            in->set_default_bindings();
    }
    view_.show_view_settings(view_settings_, core_.status_bar != 0);
    return nullptr;
}

emu_error_t Desktop::shut_down() {
    emu_error_t first = nullptr;
    auto note = [&](emu_error_t err) {
        if (err && !first) first = err;
    };
    if (!game_.name.empty()) note(save_battery());
    if (input* in = session_.controls()) {
        if (!config_folder_.empty()) note(write_bindings(config_folder_, *in));
    }
    session_.close_devices();
    if (!config_folder_.empty()) {
        note(write_settings(config_folder_, core_));
        note(write_settings(config_folder_, session_.sound_settings()));
        note(write_settings(config_folder_, view_settings_));
    }
    return first;
}

// The game

void Desktop::show_notice(emu_error_t err) {
    if (err) view_.show_notice(err);
}

// None of the errors that stop a game touches its save RAM: it is saved
// before the game is forgotten.
void Desktop::game_stopped() {
    if (!game_.name.empty()) show_notice(save_battery());
    game_.name.clear();
    game_.folder.clear();
}

emu_error_t Desktop::save_battery() {
    if (!session_.recorder().cartridge_loaded()) return nullptr;
    return save_battery_ram(session_.recorder(), session_.history().cartridge().battery_backed(),
                            battery_ram_path(config_folder_, game_.name));
}

void Desktop::forget_quick_slots() {
    std::fill(std::begin(quick_slots), std::end(quick_slots), -1);
}

void Desktop::open_cartridge(const std::string& path) {
    if (!game_.name.empty()) {
        // The game's progress is not thrown away: it keeps running until its
        // battery RAM can be saved.
        if (emu_error_t err = save_battery()) return show_notice(err);
    }
    // Before the cartridge goes: the preview's machine runs on it.
    preview_.forget();
    game_.name.clear();
    game_.folder.clear();
    forget_quick_slots();
    opened_game_t game;
    if (session_.open_game(path, &game)) return;
    game_ = game;
    add_recent(path);
    load_battery_ram(session_.recorder(), battery_ram_path(config_folder_, game_.name));
}

void Desktop::load_snapshot(const std::string& path) {
    if (session_.load_snapshot(path) == err_other_cartridge) show_notice(err_other_cartridge);
}

void Desktop::play_movie(const std::string& path) {
    if (session_.play_movie(path) == err_other_cartridge) show_notice(err_other_cartridge);
}

void Desktop::save_snapshot(const std::string& path) {
    if (game_loaded()) show_notice(save_snapshot_file(session_.film(), path.c_str()));
}

void Desktop::save_movie(const std::string& path) {
    if (game_loaded()) show_notice(save_movie_file(session_.film(), path.c_str()));
}

std::string Desktop::quick_slot_path(int slot) const {
    if (config_folder_.empty() || game_.name.empty()) return std::string();
    return config_folder_ + "snap/" + game_.name + "." + std::to_string(slot) + ".sav";
}

void Desktop::quick_save(int slot) {
    if (!game_loaded() || slot < 0 || slot >= quick_slot_count) return;
    quick_slots[slot] = session_.history().position();
    std::string path = quick_slot_path(slot);
    if (!path.empty()) show_notice(save_snapshot_file(session_.film(), path.c_str()));
}

void Desktop::quick_load(int slot) {
    if (!game_loaded() || slot < 0 || slot >= quick_slot_count) return;
    int32_t& position = quick_slots[slot];
    if (position != -1) {
        // The history in memory serves while it still holds the moment.
        const Nes_Film& film = session_.film();
        if (film.empty() || position < film.begin() || position > film.end())
            position = -1;
        else
            session_.seek(position);
        return;
    }
    std::string path = quick_slot_path(slot);
    if (!path.empty()) load_snapshot(path);
}

void Desktop::reset() {
    if (!game_loaded()) return;
    session_.reset();
    forget_quick_slots();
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

void Desktop::configure_input() {
    input* in = session_.controls();
    if (!in) return;
    in->configure();
    // A button pressed while the dialog had the keyboard must not stay held.
    in->reset_controls();
}

// Screenshots

emu_error_t Desktop::save_screenshot(const std::string& path) {
    if (!game_loaded()) return nullptr;
    if (emu_error_t err = session_.picture().save_png(path, session_.recorder().frame())) {
        show_notice(err);
        return err;
    }
    last_screenshot_ = path;
    const std::string notice = text_screenshot_saved + path;
    view_.show_notice(notice.c_str());
    return nullptr;
}

emu_error_t Desktop::quick_screenshot() {
    if (!game_loaded()) return nullptr;
    const std::string folder =
        config_folder_.empty() ? std::string() : config_folder_ + "screenshots";
    if (folder.empty() || !make_folder(folder)) {
        show_notice(err_open_write_error);
        return err_open_write_error;
    }
    const std::time_t now = std::time(nullptr);
    std::string path;
    for (int n = 1; n <= max_screenshot_suffix; n++) {
        path = folder + "/" + screenshot_file_name(game_.name, now, n);
        if (!path_exists(path)) break;
        if (n == max_screenshot_suffix) {
            show_notice(err_open_write_error);
            return err_open_write_error;
        }
    }
    return save_screenshot(path);
}

// Files handed to the window, and the recent cartridges

bool Desktop::accepts_file(const std::string& path) const {
    const file_kind_t kind = file_kind_of(path);
    if (kind == file_other) return false;
    if (kind != file_cartridge && !game_loaded()) return false;
    return is_regular_file(path);
}

bool Desktop::open_by_kind(const std::string& path) {
    if (!accepts_file(path)) return false;
    switch (file_kind_of(path)) {
    case file_cartridge: open_cartridge(path); break;
    case file_snapshot: load_snapshot(path); break;
    case file_film: play_movie(path); break;
    case file_other: return false;
    }
    return true;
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
    if (!config_folder_.empty()) show_notice(write_settings(config_folder_, recent_));
}

void Desktop::set_view_settings(const view_settings_t& s) {
    view_settings_ = s;
    view_.show_view_settings(s, core_.status_bar != 0);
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
