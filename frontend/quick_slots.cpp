#include "frontend/quick_slots.h"

#include <algorithm>

#include "frontend/file_kind.h"
#include "frontend/film_commands.h"
#include "frontend/notices.h"
#include "frontend/user_files.h"

Quick_Slots::Quick_Slots(session_view& v, Session& s, Battery_File& b, load_file_t load)
    : view(v), session(s), battery(b), load_file(std::move(load)) {
    forget();
}

void Quick_Slots::forget() {
    std::fill(std::begin(positions), std::end(positions), -1);
}

std::string Quick_Slots::path(const std::string& config_folder, const std::string& game, int slot) {
    if (config_folder.empty() || game.empty()) return std::string();
    return config_folder + "snap/" + game + "." + std::to_string(slot) + ".sav";
}

void Quick_Slots::save(int slot, const std::string& path) {
    if (!session.game_loaded() || slot < 0 || slot >= quick_slot_count) return;
    positions[slot] = session.history().position();
    if (!path.empty()) {
        if (emu_error_t err = save_snapshot_file(session.film(), path.c_str()))
            return notify(view, save_error_text("the quick slot", path, err));
    }
    view.show_message(slot_saved_text(slot).c_str());
}

void Quick_Slots::load(int slot, const std::string& path) {
    if (!session.game_loaded() || slot < 0 || slot >= quick_slot_count) return;
    int32_t& position = positions[slot];
    if (position != -1) {
        // The history in memory serves while it still holds the moment.
        const Nes_Film& film = session.film();
        if (film.empty() || position < film.begin() || position > film.end()) {
            position = -1;
        } else {
            session.seek(position);
            battery.loaded_from(Battery_File::from_quick_slot);
            view.show_message(slot_loaded_text(slot).c_str());
        }
        return;
    }
    if (path.empty() || !path_exists(path)) return view.show_message(slot_empty_text(slot).c_str());
    const uint32_t edits = session.history().edits();
    load_file(path);
    // A file that failed to load left the history as it was.
    if (session.history().edits() != edits) view.show_message(slot_loaded_text(slot).c_str());
}
