// A game's cheat codes as the player keeps them: each with a name and an
// on/off switch, kept in "cheats/NAME.cht" of the configuration folder.
//
// The file is plain text that a person can edit, one code a line:
//
//   # lines starting with '#' and empty lines are passed over
//   SXIOPO on Infinite lives
//   075A:09 off Nine lives
//
// the code (cheat_codes.h), then "on" or "off" (on when neither is given),
// then the name. A file read from anywhere loads what is valid in it: lines
// that hold no code are passed over, names are cut to max_name_bytes with
// control characters made spaces, and reading stops after max_entries codes
// or max_file_bytes bytes. Codes past the device's max_codes that are on
// load switched off.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/nes_types.h"
#include "io/nes_state.h"

class Data_Reader;
class Data_Writer;

// "At most 64 codes can be on at once"
extern const char err_too_many_codes_on[];
// "A game's list holds at most 256 codes"
extern const char err_cheat_list_full[];

struct cheat_entry_t {
    std::string name;
    std::string text; // as written, spaces trimmed
    cheat_code_t code;
    bool on;
};

class Cheat_List {
public:
    enum { max_entries = 256, max_name_bytes = 80, max_file_bytes = 256 * 1024 };

    const std::vector<cheat_entry_t>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }

    // A code from its text, at the end of the list; the parser's error, or
    // err_too_many_codes_on for one switched on with the device full, or
    // err_cheat_list_full once the list holds max_entries.
    emu_error_t add(const std::string& name, const std::string& text, bool on);
    void remove(size_t index);
    void rename(size_t index, const std::string& name);
    // err_too_many_codes_on when switching on one more than the device holds.
    emu_error_t set_on(size_t index, bool on);
    void clear() { entries_.clear(); }

    // The codes switched on, in list order, each distinct code once.
    cheat_set_t active() const;
    // Switches on exactly the entries whose codes are in `codes` (the codes
    // in force, say after a film or a seek brought others) and adds the
    // ones the list lacks, named by their code.
    void follow(const cheat_set_t& codes);

    // Replaces the list with what the file holds.
    emu_error_t read(Data_Reader& in);
    emu_error_t write(Data_Writer& out) const;
    // What write() writes.
    std::string text() const;

private:
    std::vector<cheat_entry_t> entries_;
    size_t codes_on(const cheat_code_t* besides) const;
};

// folder + "cheats/" + name + ".cht"; empty when either is empty.
std::string cheat_file_path(const std::string& config_folder, const std::string& game_name);
// A list that cannot be read (no file, not a regular file) is empty.
Cheat_List load_cheat_file(const std::string& path);
// Writes the list safely (the old file stays on failure), making the
// "cheats" folder when it is missing.
emu_error_t save_cheat_file(const std::string& path, const Cheat_List& list);
