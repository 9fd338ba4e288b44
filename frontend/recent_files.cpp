#include "frontend/recent_files.h"

#include <algorithm>

bool Recent_Files::storable(const std::string& path) {
    return !path.empty() && path.size() <= max_path_bytes && path.find('\0') == std::string::npos;
}

void Recent_Files::add(const std::string& path) {
    if (!storable(path)) return;
    // Adding c to a, b, c gives c, a, b: the old copy goes before the new one is inserted, so a
    // repeat never pushes another path out.
    entries_.erase(std::remove(entries_.begin(), entries_.end(), path), entries_.end());
    entries_.insert(entries_.begin(), path);
    if (entries_.size() > max_entries) entries_.resize(max_entries);
}
