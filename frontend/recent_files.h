// The cartridges opened last, most recent first, kept in recent.cfg in the
// configuration folder: a 16-byte signature, a count byte, then each path as
// a 16-bit little-endian length and that many bytes of UTF-8, no terminator.
// Reading is bounded (ten entries, each at most max_path_bytes); a file
// that breaks any rule gives an empty list rather than part of one.
#pragma once

#include <string>
#include <vector>

#include "core/nes_types.h"
#include "frontend/settings.h"

extern const settings_signature_t recent_cfg_signature;
extern const char recent_cfg_name[]; // "recent.cfg"

class Recent_Files {
public:
    enum { max_entries = 10, max_path_bytes = 4096 };

    const std::vector<std::string>& entries() const { return entries_; }

    // Puts a path first, dropping an earlier copy of it and the oldest
    // entry beyond ten. A path we could not store (empty, too long, holding
    // a NUL) is left out.
    void add(const std::string& path);
    void clear() { entries_.clear(); }

    // The list from a file, or an empty one.
    void read(const std::string& file);
    emu_error_t write(const std::string& file) const;

private:
    std::vector<std::string> entries_;
};
