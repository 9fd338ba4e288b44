// A folder of the fuzz process's own for the readers that take a path (the
// configuration folder, a cartridge beside its patch): on /dev/shm where there
// is one, so that writing every input to a file costs no disk and a safe
// write's sync nothing. Removed when the process exits normally.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

namespace scratch_detail {

inline std::string& folder_path() {
    static std::string path;
    return path;
}

inline int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}

inline void remove_folder() {
    if (!folder_path().empty()) nftw(folder_path().c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

} // namespace scratch_detail

// The folder, with a trailing '/'; created at the first call.
inline const std::string& scratch_folder() {
    std::string& path = scratch_detail::folder_path();
    if (path.empty()) {
        std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        pattern += "/vantarex-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
        std::atexit(scratch_detail::remove_folder);
        path += '/';
    }
    return path;
}

// Replaces the file at path with exactly these bytes; aborts when it cannot,
// since every later check would then be about the wrong file.
inline void put_file(const std::string& path, const uint8_t* data, size_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n <= 0) std::abort();
        data += n;
        size -= size_t(n);
    }
    ::close(fd);
}
