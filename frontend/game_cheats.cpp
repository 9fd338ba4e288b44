#include "frontend/game_cheats.h"

#include <algorithm>

#include "frontend/cheat_codes.h"
#include "frontend/notices.h"

void Game_Cheats::open(const std::string& read_folder, const std::string& save_folder,
                       const std::string& game) {
    cheats_ = file_.open(read_folder, save_folder, game);
    notify(view, session.set_cheats(cheats_.active()));
}

void Game_Cheats::close() {
    file_.close();
    cheats_.clear();
    ram_search_.clear();
}

emu_error_t Game_Cheats::save() {
    return file_.save(list());
}

const Cheat_List& Game_Cheats::list() {
    if (session.game_loaded()) cheats_.follow(session.recorder().cheats());
    return cheats_;
}

void Game_Cheats::set(const Cheat_List& list) {
    if (!session.game_loaded()) return;
    cheats_ = list;
    // A new name, or a code added switched off, changes nothing in play: the
    // recorded future stays.
    const cheat_set_t wanted = cheats_.active();
    const cheat_set_t& now = session.recorder().cheats();
    if (wanted.count != now.count || !std::equal(now.codes, now.codes + now.count, wanted.codes))
        notify(view, session.set_cheats(wanted));
    notify(view, save());
}

const Nes_Machine& Game_Cheats::shown_machine() {
    session.history().settle();
    return session.recorder().machine();
}

void Game_Cheats::start_ram_search() {
    if (session.game_loaded()) ram_search_.start(shown_machine());
}

void Game_Cheats::narrow_ram_search(const Ram_Search::step_t& step) {
    if (session.game_loaded()) ram_search_.narrow(shown_machine(), step);
}

void Game_Cheats::add_ram_code(uint16_t address) {
    if (!session.game_loaded()) return;
    Cheat_List list = this->list();
    const cheat_code_t code = Ram_Search::hold_code(shown_machine(), address);
    const std::string text = raw_cheat_text(code);
    if (emu_error_t err = list.add(text, text, true)) return notify(view, err);
    set(list);
}
