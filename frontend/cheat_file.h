// The "cheats/NAME.cht" file of the game that is open, kept by the rules of
// the player's other saves: a file that is there but cannot be read is never
// written over in that session (it may hold codes typed in by hand, waiting
// for its permissions to be mended), and a notice names it with the reason;
// every write goes through the safe writer, and a failed one names the file
// and the cause. A list the player left as it was read is not written
// either: the file may hold more than the list took from it (comments, lines
// that hold no code, codes past the list's end).
#pragma once

#include <string>

#include "core/nes_types.h"
#include "frontend/cheat_list.h"

class session_view;

class Cheat_File {
public:
    explicit Cheat_File(session_view& view) : view(view) {}

    // The game's codes as read_folder holds them (what is valid in the
    // file), kept from then on in write_folder's file (empty: nowhere, with
    // saving off).
    Cheat_List open(const std::string& read_folder, const std::string& write_folder,
                    const std::string& game_name);
    // Nothing is written any more.
    void close();

    // Writes the list when this session may and it differs from what the
    // file holds (as read, or as last written); a game that never had codes
    // leaves no file. The error naming the file and the cause, or null.
    emu_error_t save(const Cheat_List& list);

    // The file written; empty when no game is open or saving is off.
    const std::string& path() const { return path_; }
    bool writable() const { return writable_; }

private:
    session_view& view;
    std::string path_;
    bool writable_ = false;
    std::string saved; // the list's text as the file holds it
    std::string error;
};
