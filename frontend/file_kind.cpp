#include "frontend/file_kind.h"

#include <sys/stat.h>

namespace {

bool ends_with_nocase(const std::string& s, const char* tail) {
    size_t n = 0;
    while (tail[n]) n++;
    if (s.size() <= n) return false; // a bare ".nes" is a hidden file's name, not a cartridge
    for (size_t i = 0; i < n; i++) {
        char c = s[s.size() - n + i];
        // Only the path is lowered, so tail must be given in lower case.
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    // Rejects "games/.nes", which has no name before the ending.
    return s[s.size() - n - 1] != '/';
}

} // namespace

file_kind_t file_kind_of(const std::string& path) {
    if (ends_with_nocase(path, ".nes") || ends_with_nocase(path, ".nes.gz")) return file_cartridge;
    if (ends_with_nocase(path, ".sav")) return file_snapshot;
    if (ends_with_nocase(path, ".film")) return file_film;
    return file_other;
}

bool is_regular_file(const std::string& path) {
    struct stat st;
    // A failed stat, as for a missing file, gives false.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool path_exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}
