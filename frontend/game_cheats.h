// The cheat codes of the game that runs and the RAM search that makes codes
// of what it finds. The list is read from "cheats/GAME.cht" when the game
// opens (its codes switched on go in force at once), follows the codes in
// force (a film, a snapshot or a seek may bring others), and is written
// when it changes and at shutdown, by the file's rules (Cheat_File). The search reads the memory of
// the shown frame (brought there first after a rewind).
#pragma once

#include <cstdint>
#include <string>

#include "frontend/cheat_file.h"
#include "frontend/cheat_list.h"
#include "frontend/ram_search.h"
#include "frontend/session.h"
#include "frontend/view.h"

class Game_Cheats {
public:
    Game_Cheats(session_view& view, Session& session) : view(view), session(session), file_(view) {}

    // The game opened: its list read below read_folder, written below
    // save_folder (empty: never written).
    void open(const std::string& read_folder, const std::string& save_folder,
              const std::string& game);
    // The game gone: nothing of it is kept or written any more.
    void close();
    // The file the list is written to; empty while there is none.
    const std::string& path() const { return file_.path(); }
    // The error names the file and the cause; a game whose list was never
    // filled leaves no file.
    emu_error_t save();

    const Cheat_List& list();
    // The player's edit: kept and written, its codes switched on in force
    // from the next frame (a notice says what failed).
    void set(const Cheat_List& list);

    const Ram_Search& ram_search() const { return ram_search_; }
    void start_ram_search();
    void narrow_ram_search(const Ram_Search::step_t& step);
    // A code that holds the byte at its value now, switched on in the list.
    void add_ram_code(uint16_t address);
    const Nes_Machine& shown_machine();

private:
    session_view& view;
    Session& session;
    Cheat_File file_;
    Cheat_List cheats_;
    Ram_Search ram_search_;
};
