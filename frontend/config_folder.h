// The configuration folder the settings files are read from and written to.
// When it cannot be set up, play goes on with nothing saved, and the
// player's folder is still read where it is there. A settings file that is
// there but cannot be read keeps what it holds: it is not written over this
// session.
#pragma once

#include <set>
#include <string>

#include "frontend/settings.h"
#include "frontend/view.h"

class Config_Folder {
public:
    explicit Config_Folder(session_view& view) : view(view) {}

    // The folder below config_base, with the temporary files that writers
    // which died left there cleared; a notice naming the path when it cannot
    // be set up.
    void set_up(const std::string& config_base);
    // Where the program keeps its files; empty when saving is off.
    const std::string& folder() const { return folder_; }
    // Where the settings are read from, also when saving is off; empty when
    // there is none.
    const std::string& read_folder() const { return read_folder_; }
    // Whether the file can be read there; a notice says why not.
    bool readable(const settings_file_t& file);
    // Whether the file is written: saving on, and the file not one that
    // could not be read.
    bool writes(const settings_file_t& file) const {
        return !folder_.empty() && !unreadable.count(file.name);
    }

private:
    session_view& view;
    std::string folder_;
    std::string read_folder_;
    std::set<std::string> unreadable;
};
