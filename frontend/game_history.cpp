#include "frontend/game_history.h"

#include "frontend/film_commands.h"

Game_History::Game_History() : film_(new_film()), cartridge_(std::make_unique<Nes_Cartridge>()) {
    recorder_.attach_film(film_.get(), film_->begin());
}

std::unique_ptr<Nes_Film> Game_History::new_film() const {
    auto film = std::make_unique<Nes_Film>();
    film->clear(keyframe_period);
    // Read as the history's own would be: with the loaded board's rooms.
    if (film_) film->set_rooms(film_->rooms());
    return film;
}

void Game_History::close() {
    recorder_.close();
    cartridge_->clear();
    // The history goes with its game, even when no other game takes its place.
    film_->clear(keyframe_period);
    branches_.clear();
    edits_++;
    replacements_++;
}

emu_error_t Game_History::refused(emu_error_t err, const Nes_Cartridge& cart) {
    load_error = cartridge_error_text(err, cart);
    return load_error.c_str();
}

emu_error_t Game_History::check(const std::string& path, opened_game_t* game) {
    checked.reset();
    auto cart = std::make_unique<Nes_Cartridge>();
    if (emu_error_t err = open_cartridge_file(path, cart.get(), game)) return err;
    // Every board check a load makes, on a machine that is thrown away.
    auto trial = std::make_unique<Nes_Emu>();
    if (emu_error_t err = trial->load_cartridge(cart.get())) return refused(err, *cart);
    trial.reset();
    checked = std::move(cart);
    checked_crc = game->crc;
    return nullptr;
}

emu_error_t Game_History::open_checked() {
    if (!checked) return nullptr;
    close();
    cartridge_ = std::move(checked);
    if (emu_error_t err = recorder_.load_cartridge(cartridge_.get())) {
        emu_error_t text = refused(err, *cartridge_);
        cartridge_->clear();
        return text;
    }
    crc_ = checked_crc;
    // Films and snapshots saved from now on name this cartridge.
    film_->cartridge_crc = crc_;
    return nullptr;
}

emu_error_t Game_History::open(const std::string& path, opened_game_t* game) {
    if (emu_error_t err = check(path, game)) return err;
    return open_checked();
}

emu_error_t Game_History::load_film(const std::string& path,
                                    const std::function<void(Nes_Film&)>& start,
                                    Film_Branches* read_branches) {
    std::unique_ptr<Nes_Film> read = new_film();
    if (emu_error_t err = read_film_file(*read, path.c_str(), crc_, read_branches)) return err;
    // The old history is freed at the end, once the recorder has let it go.
    film_.swap(read);
    // A snapshot is a history of its own, without branches.
    if (read_branches)
        std::swap(branches_, *read_branches);
    else
        branches_.clear();
    start(*film_);
    edits_++;
    replacements_++;
    return nullptr;
}

emu_error_t Game_History::load_snapshot(const std::string& path) {
    return load_film(path, [this](Nes_Film& film) { start_snapshot(recorder_, film); });
}

emu_error_t Game_History::play_movie(const std::string& path, bool keep_all) {
    Film_Branches read;
    return load_film(
        path, [&](Nes_Film& film) { start_movie(recorder_, film, keep_all, &branches_); }, &read);
}

void Game_History::reset() {
    recorder_.reset(true, false);
    branches_.clear();
    edits_++;
    replacements_++;
}

void Game_History::take_over() {
    if (!replaying()) return;
    const int32_t at = position();
    // Out of memory for the branch: the future goes, as it did before
    // branches were kept, and the game goes on.
    branches_.take_over(*film_, at);
    film_->trim(film_->begin(), at);
    // Keyframes after the cut will be those of the new play.
    edits_++;
}

// The film holds another branch, the same as the one left before the frame
// where the two part: the recorder keeps what it has of the frames before.
void Game_History::went_to(int32_t left, int32_t frame) {
    if (left == branches_.current()) return;
    int32_t same_until = branches_.divergence(left, *film_);
    // Not known: nothing is kept.
    if (same_until == Nes_Film::empty_slot) same_until = -1;
    recorder_.film_changed(same_until, frame);
    edits_++;
}

bool Game_History::undo_take_over() {
    int32_t go = 0;
    const int32_t left = branches_.current();
    if (film_->empty() || branches_.undo(*film_, position(), &go)) return false;
    went_to(left, go);
    return true;
}

bool Game_History::redo_take_over() {
    int32_t go = 0;
    const int32_t left = branches_.current();
    if (film_->empty() || branches_.redo(*film_, position(), &go)) return false;
    went_to(left, go);
    return true;
}

bool Game_History::switch_branch(int32_t id) {
    int32_t go = 0;
    const int32_t left = branches_.current();
    if (film_->empty() || branches_.switch_to(*film_, id, position(), &go)) return false;
    went_to(left, go);
    return true;
}

void Game_History::settle() {
    if (recorder_.reversing()) recorder_.seek(recorder_.tell() + 1);
}

emu_error_t Game_History::set_cheats(const cheat_set_t& codes) {
    const bool cut = replaying() || recorder_.reversing();
    // Codes switched while recorded frames play take over from the shown
    // frame: the future they cut off is kept as a branch, as a button's is.
    if (cut) branches_.take_over(*film_, position());
    emu_error_t err = recorder_.set_cheats(codes);
    if (cut) edits_++;
    return err;
}

bool Game_History::keep_last_minutes(bool rewinding) {
    const int32_t c = film_->clamp(film_->end() - kept_history_frames);
    const int32_t at = position();
    // Going forward from the oldest kept frame is fine: a short film sits
    // there right after Play movie.
    if (c > at || (c == at && rewinding)) {
        recorder_.seek(c);
        return false;
    }
    film_->trim(c, film_->end());
    branches_.trim(film_->begin());
    return true;
}
