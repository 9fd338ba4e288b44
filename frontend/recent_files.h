// The cartridges opened last, most recent first, as absolute paths. recent.cfg
// in the configuration folder keeps them (read_settings and write_settings,
// settings.h).
#pragma once

#include <string>
#include <vector>

class Recent_Files {
public:
    enum { max_entries = 10, max_path_bytes = 4096 };

    const std::vector<std::string>& entries() const { return entries_; }

    // Puts a path first, dropping an earlier copy of it and the oldest
    // entry beyond ten. A path we could not store is left out.
    void add(const std::string& path);
    void clear() { entries_.clear(); }

    // Whether recent.cfg can hold a path: not empty, at most max_path_bytes,
    // no NUL.
    static bool storable(const std::string& path);

private:
    std::vector<std::string> entries_;
};
