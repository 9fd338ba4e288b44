// The quick slots of the game that runs: each remembers its moment in the
// history and keeps it in a snapshot file too. Loading goes back in the
// history while it still holds the moment, and reads the file otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "frontend/battery_file.h"
#include "frontend/command_ids.h"
#include "frontend/session.h"
#include "frontend/view.h"

class Quick_Slots {
public:
    // Reads a slot's file as the desktop loads a snapshot, battery RAM and
    // all; a file that is not there is no error to show.
    using load_file_t = std::function<void(const std::string& path)>;

    Quick_Slots(session_view& view, Session& session, Battery_File& battery, load_file_t load_file);

    // "snap/GAME.N.sav" below the configuration folder; empty while saving
    // is off or no game runs.
    static std::string path(const std::string& config_folder, const std::string& game, int slot);
    // The history position each slot was saved at, -1 for none; a new game
    // or a reset forgets them.
    int32_t position(int slot) const { return positions[slot]; }
    void forget();

    // The slot's file at `path` (none when empty).
    void save(int slot, const std::string& path);
    void load(int slot, const std::string& path);

private:
    session_view& view;
    Session& session;
    Battery_File& battery;
    load_file_t load_file;
    int32_t positions[quick_slot_count];
};
