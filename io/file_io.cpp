#include "io/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <random>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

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
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// Makes the rename itself survive a crash. A folder that cannot be opened or
// synced still holds the new file, so failures here are not reported.
void sync_folder_of(const std::string& target) {
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
}

// The last steps of every safe write, after the writer's own stream is closed
// (fd still open): sync the data, close, rename over the target. On failure
// the temporary file is removed.
emu_error_t finish_temp(int fd, const std::string& temp, const std::string& target, bool ok) {
    ok = fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok && std::rename(temp.c_str(), target.c_str()) == 0) {
        sync_folder_of(target);
        return nullptr;
    }
    unlink(temp.c_str());
    return err_write_error;
}

} // namespace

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
    if (!path) return err_open_write_error;
    std::string target = path;
    std::string temp;
    int fd = create_temp_beside(target, mode, &temp);
    if (fd < 0) return err_open_write_error;
    file_ = fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
        unlink(temp.c_str());
        return err_open_write_error;
    }
    target_ = std::move(target);
    temp_ = std::move(temp);
    return nullptr;
}

emu_error_t Std_File_Writer_u::close() {
    if (!file_) return nullptr;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    int fd = dup(fileno(file_));
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    emu_error_t err;
    if (fd < 0) {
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
    if (!path) return err_open_write_error;
    std::string target = path;
    std::string temp;
    int fd = create_temp_beside(target, mode, &temp);
    if (fd < 0) return err_open_write_error;
    // zlib closes the descriptor it is given; ours stays open for the sync.
    int gz_fd = dup(fd);
    char zlib_mode[4];
    make_mode(level, zlib_mode);
    gzFile file = gz_fd < 0 ? nullptr : gzdopen(gz_fd, zlib_mode);
    if (!file) {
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
    if (gzwrite(file_, in, unsigned(n)) != n) return err_write_error;
    return nullptr;
}

emu_error_t Gzip_File_Writer_u::close() {
    if (!file_) return nullptr;
    bool ok = gzclose(file_) == Z_OK;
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
