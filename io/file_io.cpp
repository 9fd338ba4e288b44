#include "io/file_io.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "io/byte_order.h"

namespace {

thread_local int write_errno = 0;

// Keeps the reason of a failing system call for last_write_errno().
void note_write_errno(int e) {
    if (e != 0) write_errno = e;
}

// Opens path for reading only if it is a regular file. O_NONBLOCK keeps the
// open of a FIFO without a writer from blocking; it has no effect on regular
// files and is cleared again anyway. Returns the descriptor, or -1.
int open_regular_file(const char* path, struct stat* st) {
    if (!path) return -1;
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        ::close(fd);
        return -1;
    }
    int fl = fcntl(fd, F_GETFL);
    if (fl != -1) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

int32_t clamp_size(uint64_t n) {
    return int32_t(std::min<uint64_t>(n, std::numeric_limits<int32_t>::max()));
}

uint32_t random_word() {
    uint32_t w;
    if (getrandom(&w, sizeof w, 0) == ssize_t(sizeof w)) return w;
    static std::random_device device;
    return device();
}

// Creates a new temporary file in the folder of target with mode (0600 for
// everything but screenshots). O_EXCL with a random name never opens a file that someone
// else made (or a symlink planted there); the later rename replaces whatever
// sits at target instead of writing through it.
int create_temp_beside(const std::string& target, int mode, std::string* temp) {
    if (target.empty() || target.back() == '/') return -1;
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    // Cut long names so that the prefix and suffix still fit in NAME_MAX.
    std::string base =
        (slash == std::string::npos ? target : target.substr(slash + 1)).substr(0, 200);
    for (int attempt = 0; attempt < 32; attempt++) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", unsigned(random_word()));
        std::string name = folder + "." + base + suffix;
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                        mode_t(mode));
        if (fd >= 0) {
            *temp = name;
            return fd;
        }
        if (errno != EEXIST) break;
    }
    note_write_errno(errno);
    return -1;
}

// Makes the rename itself survive a crash. A folder that cannot be opened or
// synced still holds the new file, so failures here are not reported.
void sync_folder_of(const std::string& target) {
    int fd = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
}

// The last steps of every safe write, after the writer's own stream is closed
// (fd still open): sync the data, rename over the target, close. The
// descriptor stays open until the file has its final name, which is what
// tells a live writer's temporary file from a dead one's. On failure the
// temporary file is removed.
emu_error_t finish_temp(int fd, const std::string& temp, const std::string& target, bool ok) {
    if (ok && fsync(fd) != 0) {
        note_write_errno(errno);
        ok = false;
    }
    if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
        note_write_errno(errno);
        ok = false;
    }
    if (!ok) unlink(temp.c_str());
    ::close(fd);
    if (!ok) return err_write_error;
    sync_folder_of(target);
    return nullptr;
}

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// The link's own folder belongs to the player and nobody else can write
// there, so the link is the player's.
bool in_private_folder(const std::string& path) {
    struct stat st;
    if (stat(folder_of(path).c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 022) == 0;
}

} // namespace

int last_write_errno() {
    return write_errno;
}

std::string unreadable_reason(const char* path) {
    if (!path) return "Not a regular file";
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? "" : std::strerror(errno);
    std::string reason;
    struct stat st;
    uint8_t byte;
    if (fstat(fd, &st) != 0)
        reason = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        reason = "Not a regular file";
    else if (pread(fd, &byte, 1, 0) < 0)
        reason = std::strerror(errno);
    ::close(fd);
    return reason;
}

std::string write_destination(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || !in_private_folder(path))
        return path;
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    if (!real || stat(real.get(), &st) != 0) return path;
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) return path;
    return real.get();
}

bool is_temp_file_name(const std::string& name) {
    // "." + at least one character + "." + 8 hex digits + ".tmp"
    constexpr size_t tail = 1 + 8 + 4;
    if (name.size() < 2 + tail || name[0] != '.') return false;
    const size_t at = name.size() - tail;
    if (name[at] != '.' || name.compare(at + 9, 4, ".tmp") != 0) return false;
    return std::all_of(name.begin() + long(at) + 1, name.begin() + long(at) + 9, is_hex_digit);
}

// Std_File_Reader_u

emu_error_t Std_File_Reader_u::open(const char* path) {
    close();
    struct stat st;
    int fd = open_regular_file(path, &st);
    if (fd < 0) return err_open_error;
    file_ = fdopen(fd, "rb");
    if (!file_) {
        ::close(fd);
        return err_open_error;
    }
    return nullptr;
}

// Std_File_Writer_u

Std_File_Writer_u::~Std_File_Writer_u() {
    abandon();
}

emu_error_t Std_File_Writer_u::open(const char* path, int mode) {
    abandon();
    write_errno = 0;
    if (!path) return err_open_write_error;
    std::string target = write_destination(path);
    std::string temp;
    int fd = create_temp_beside(target, mode, &temp);
    if (fd < 0) return err_open_write_error;
    file_ = fdopen(fd, "wb");
    if (!file_) {
        note_write_errno(errno);
        ::close(fd);
        unlink(temp.c_str());
        return err_open_write_error;
    }
    target_ = std::move(target);
    temp_ = std::move(temp);
    return nullptr;
}

emu_error_t Std_File_Writer_u::write(const void* in, int32_t n) {
    emu_error_t err = Std_File_Writer::write(in, n);
    if (err) note_write_errno(errno);
    return err;
}

emu_error_t Std_File_Writer_u::close() {
    if (!file_) return nullptr;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    if (!ok) note_write_errno(errno);
    int fd = dup(fileno(file_));
    if (std::fclose(file_) != 0) {
        note_write_errno(errno);
        ok = false;
    }
    file_ = nullptr;
    emu_error_t err;
    if (fd < 0) {
        note_write_errno(errno);
        unlink(temp_.c_str());
        err = err_write_error;
    } else {
        err = finish_temp(fd, temp_, target_, ok);
    }
    target_.clear();
    temp_.clear();
    return err;
}

void Std_File_Writer_u::abandon() {
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
    unlink(temp_.c_str());
    target_.clear();
    temp_.clear();
}

// Gzip_File_Reader_u

Gzip_File_Reader_u::~Gzip_File_Reader_u() {
    close();
}

void Gzip_File_Reader_u::close() {
    if (file_) gzclose(file_);
    file_ = nullptr;
    size_ = 0;
}

emu_error_t Gzip_File_Reader_u::open(const char* path) {
    close();
    struct stat st;
    int fd = open_regular_file(path, &st);
    if (fd < 0) return err_open_error;

    // The size: a gzip file's trailer holds its uncompressed length (modulo
    // 2^32), anything else is taken as it is.
    emu_error_t err = nullptr;
    int32_t size = 0;
    uint8_t head[2];
    if (pread(fd, head, 2, 0) != 2) {
        err = err_read_from_file;
    } else if (head[0] != 0x1F || head[1] != 0x8B) {
        size = clamp_size(uint64_t(st.st_size));
    } else if (st.st_size < 4) {
        err = err_seek_in_file;
    } else {
        uint8_t trailer[4];
        if (pread(fd, trailer, 4, st.st_size - 4) != 4)
            err = err_read_from_file;
        else
            size = clamp_size(get_le32(trailer));
    }
    if (err) {
        ::close(fd);
        return err;
    }

    file_ = gzdopen(fd, "rb");
    if (!file_) {
        ::close(fd);
        return err_open_error;
    }
    gzbuffer(file_, 64 * 1024);
    size_ = size;
    return nullptr;
}

int32_t Gzip_File_Reader_u::read_some(void* out, int32_t n) {
    if (n < 0 || !file_) return -1;
    if (n == 0) return 0;
    return gzread(file_, out, unsigned(n));
}

int32_t Gzip_File_Reader_u::tell() const {
    if (!file_) return 0;
    z_off_t pos = gztell(file_);
    return pos < 0 ? 0 : clamp_size(uint64_t(pos));
}

emu_error_t Gzip_File_Reader_u::seek(int32_t offset) {
    if (!file_ || offset < 0 || gzseek(file_, offset, SEEK_SET) < 0) return err_seek_error;
    return nullptr;
}

// Gzip_File_Writer_u

Gzip_File_Writer_u::~Gzip_File_Writer_u() {
    abandon();
}

void Gzip_File_Writer_u::make_mode(int level, char mode[4]) {
    mode[0] = 'w';
    mode[1] = 'b';
    mode[2] = level >= 0 ? char('0' + std::min(level, 9)) : 0;
    mode[3] = 0;
}

emu_error_t Gzip_File_Writer_u::open(const char* path, int level, int mode) {
    abandon();
    write_errno = 0;
    if (!path) return err_open_write_error;
    std::string target = write_destination(path);
    std::string temp;
    int fd = create_temp_beside(target, mode, &temp);
    if (fd < 0) return err_open_write_error;
    // zlib closes the descriptor it is given; ours stays open for the sync.
    int gz_fd = dup(fd);
    char zlib_mode[4];
    make_mode(level, zlib_mode);
    gzFile file = gz_fd < 0 ? nullptr : gzdopen(gz_fd, zlib_mode);
    if (!file) {
        note_write_errno(errno);
        if (gz_fd >= 0) ::close(gz_fd);
        ::close(fd);
        unlink(temp.c_str());
        return err_open_write_error;
    }
    file_ = file;
    fd_ = fd;
    target_ = std::move(target);
    temp_ = std::move(temp);
    return nullptr;
}

emu_error_t Gzip_File_Writer_u::write(const void* in, int32_t n) {
    if (n < 0 || !file_) return err_write_error;
    if (n == 0) return nullptr;
    if (gzwrite(file_, in, unsigned(n)) != n) {
        int zlib_error = Z_OK;
        gzerror(file_, &zlib_error);
        if (zlib_error == Z_ERRNO) note_write_errno(errno);
        return err_write_error;
    }
    return nullptr;
}

emu_error_t Gzip_File_Writer_u::close() {
    if (!file_) return nullptr;
    const int closed = gzclose(file_);
    if (closed == Z_ERRNO) note_write_errno(errno);
    bool ok = closed == Z_OK;
    file_ = nullptr;
    emu_error_t err = finish_temp(fd_, temp_, target_, ok);
    fd_ = -1;
    target_.clear();
    temp_.clear();
    return err;
}

void Gzip_File_Writer_u::abandon() {
    if (!file_) return;
    gzclose(file_);
    file_ = nullptr;
    ::close(fd_);
    fd_ = -1;
    unlink(temp_.c_str());
    target_.clear();
    temp_.clear();
}

// write_file_safely

emu_error_t write_file_safely(const char* path, bool gzip,
                              const std::function<emu_error_t(Data_Writer&)>& fill, int mode) {
    if (gzip) {
        Gzip_File_Writer_u out;
        if (emu_error_t err = out.open(path, -1, mode)) return err;
        if (emu_error_t err = fill(out)) {
            out.abandon();
            return err;
        }
        return out.close();
    }
    Std_File_Writer_u out;
    if (emu_error_t err = out.open(path, mode)) return err;
    if (emu_error_t err = fill(out)) {
        out.abandon();
        return err;
    }
    return out.close();
}
