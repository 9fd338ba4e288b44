#include "frontend/user_files.h"

#include <cstring>
#include <memory>
#include <set>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/file_io.h"

namespace {

using file_id = std::pair<dev_t, ino_t>;

bool all_digits(const char* s) {
    if (!*s) return false;
    for (; *s; s++)
        if (*s < '0' || *s > '9') return false;
    return true;
}

// Every file some process of ours holds open, by device and inode; false
// when the process table cannot be read (no /proc, or not even our own
// descriptors show).
bool find_open_files(std::set<file_id>* open) {
    std::unique_ptr<DIR, int (*)(DIR*)> own(opendir("/proc/self/fd"), closedir);
    if (!own) return false;
    std::unique_ptr<DIR, int (*)(DIR*)> processes(opendir("/proc"), closedir);
    if (!processes) return false;
    while (dirent* p = readdir(processes.get())) {
        if (!all_digits(p->d_name)) continue;
        const std::string fds = std::string("/proc/") + p->d_name + "/fd";
        // Other users' processes do not show their descriptors; they cannot
        // write in the player's folders either.
        std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(fds.c_str()), closedir);
        if (!d) continue;
        while (dirent* e = readdir(d.get())) {
            if (!all_digits(e->d_name)) continue;
            struct stat st;
            if (stat((fds + "/" + e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
                open->insert({st.st_dev, st.st_ino});
        }
    }
    return true;
}

} // namespace

std::string save_error_text(const char* what, const std::string& path, emu_error_t err) {
    const int cause = last_write_errno();
    return save_error_text(what, path, std::string(cause ? std::strerror(cause) : err ? err : ""));
}

std::string save_error_text(const char* what, const std::string& path, const std::string& cause) {
    return std::string("Couldn't save ") + what + " to " + path + ": " + cause;
}

std::string read_error_text(const char* what, const std::string& path, const std::string& reason,
                            const char* consequence) {
    return std::string("Couldn't read ") + what + " " + path + ": " + reason + "; " + consequence;
}

std::vector<std::string> remove_stale_temp_files(const std::string& folder) {
    std::vector<std::string> removed;
    std::string dir = folder;
    if (dir.empty()) return removed;
    if (dir.back() != '/') dir += '/';
    std::vector<std::pair<std::string, file_id>> names;
    {
        std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), closedir);
        if (!d) return removed;
        while (dirent* e = readdir(d.get())) {
            if (!is_temp_file_name(e->d_name)) continue;
            struct stat st;
            if (lstat((dir + e->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
                st.st_uid != geteuid())
                continue;
            names.push_back({e->d_name, {st.st_dev, st.st_ino}});
        }
    }
    if (names.empty()) return removed;
    std::set<file_id> open;
    if (!find_open_files(&open)) return removed;
    for (const auto& [name, id] : names) {
        if (open.count(id)) continue;
        if (unlink((dir + name).c_str()) == 0) removed.push_back(name);
    }
    return removed;
}
