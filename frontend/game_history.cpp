#include "frontend/game_history.h"

#include "frontend/film_commands.h"

Game_History::Game_History() {
    film_.clear(keyframe_period);
    recorder_.attach_film(&film_, film_.begin());
}

void Game_History::close() {
    recorder_.close();
    cartridge_.clear();
    // The history goes with its game, even when no other game takes its place.
    film_.clear(keyframe_period);
    edits_++;
}

emu_error_t Game_History::open(const std::string& path, opened_game_t* game) {
    if (emu_error_t err = open_cartridge_file(path, &cartridge_, game)) return err;
    if (emu_error_t err = recorder_.load_cartridge(&cartridge_)) {
        load_error = cartridge_error_text(err, cartridge_);
        cartridge_.clear(); // an image of an unknown board is not kept either
        return load_error.c_str();
    }
    crc_ = game->crc;
    // Films and snapshots saved from now on name this cartridge.
    film_.cartridge_crc = crc_;
    return nullptr;
}

emu_error_t Game_History::loaded(emu_error_t err) {
    if (err != err_other_cartridge) edits_++;
    return err;
}

emu_error_t Game_History::load_snapshot(const std::string& path) {
    return loaded(load_snapshot_file(recorder_, film_, path.c_str(), crc_));
}

emu_error_t Game_History::play_movie(const std::string& path, bool keep_all) {
    return loaded(play_movie_file(recorder_, film_, path.c_str(), keep_all, crc_));
}

void Game_History::reset() {
    recorder_.reset(true, false);
    edits_++;
}

void Game_History::take_over() {
    const bool cut = replaying();
    film_.trim(film_.begin(), position());
    // Keyframes after the cut will be those of the new play.
    if (cut) edits_++;
}

bool Game_History::keep_last_minutes(bool rewinding) {
    const int32_t c = film_.clamp(film_.end() - kept_history_frames);
    const int32_t at = position();
    // Going forward from the oldest kept frame is fine: a short film sits
    // there right after Play movie.
    if (c > at || (c == at && rewinding)) {
        recorder_.seek(c);
        return false;
    }
    film_.trim(c, film_.end());
    return true;
}
