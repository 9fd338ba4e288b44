#include "tests/support/write_faults.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The filler of a Small_Tmpfs, which names() does not list.
const char filler_name[] = ".fill";

} // namespace

// A write is taken whole or not at all. With a budget of 10, a write of 6 passes, a second 6
// fails, and zeroing left_ makes a later write of 1 fail too.
emu_error_t Failing_Writer::write(const void*, int32_t n) {
    if (n < 0 || n > left_) {
        left_ = 0;
        return err_write_error;
    }
    left_ -= n;
    written_ += n;
    return nullptr;
}

std::string with_file_size_limit(uint64_t limit, const std::function<emu_error_t()>& save) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return "(no pipe)";
    pid_t pid = fork();
    if (pid < 0) return "(no fork)";
    if (pid == 0) {
        close(pipe_fds[0]);
        // Without this the first refused write kills the process.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = {rlim_t(limit), rlim_t(limit)};
        setrlimit(RLIMIT_FSIZE, &r);
        emu_error_t err = save();
        if (err && ::write(pipe_fds[1], err, std::strlen(err)) < 0) _exit(1);
        // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
        // otherwise run or be flushed twice.
        _exit(0);
    }
    // While the parent holds this end open, the read loop never sees end of file.
    close(pipe_fds[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    close(pipe_fds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "(crashed)";
    return text;
}

// Obey_File_Permissions

namespace {

// The capabilities that let root read, write and search anything.
constexpr uint32_t file_override_caps =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

bool get_caps(__user_cap_data_struct data[2]) {
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool set_caps(__user_cap_data_struct data[2]) {
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, data) == 0;
}

// Whether a file of mode 0 can be read here.
bool permissions_bypassed() {
    char name[] = "/tmp/vantarex-perm-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return true;
    close(fd);
    chmod(name, 0);
    const int again = open(name, O_RDONLY | O_CLOEXEC);
    if (again >= 0) close(again);
    unlink(name);
    return again >= 0;
}

} // namespace

Obey_File_Permissions::Obey_File_Permissions() {
    __user_cap_data_struct caps[2] = {};
    if (get_caps(caps) && (caps[0].effective & file_override_caps)) {
        saved[0] = caps[0].effective;
        saved[1] = caps[1].effective;
        caps[0].effective &= ~file_override_caps;
        restore = set_caps(caps);
    }
    active_ = !permissions_bypassed();
}

Obey_File_Permissions::~Obey_File_Permissions() {
    if (!restore) return;
    __user_cap_data_struct caps[2] = {};
    if (!get_caps(caps)) return;
    caps[0].effective = saved[0];
    caps[1].effective = saved[1];
    set_caps(caps);
}

// Fault_Folder

Fault_Folder::Fault_Folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantarex-faults-XXXXXX";
    if (mkdtemp(pattern.data())) dir_ = pattern;
}

Fault_Folder::~Fault_Folder() {
    remove_files();
    if (!dir_.empty()) rmdir(dir_.c_str());
}

std::vector<std::string> Fault_Folder::names() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir_.c_str())) {
        while (dirent* e = readdir(d)) {
            if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..") ||
                !std::strcmp(e->d_name, filler_name))
                continue;
            names.push_back(e->d_name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Without a folder, path() would name files in the root directory, hence the early return. The
// filler is unlinked by name because names() hides it.
void Fault_Folder::remove_files() const {
    if (dir_.empty()) return;
    unlink(path(filler_name).c_str());
    for (const std::string& name : names()) unlink(path(name).c_str());
}

// Small_Tmpfs

Small_Tmpfs::Small_Tmpfs(size_t bytes) {
    if (dir_.empty()) return;
    std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    mounted_ = mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

Small_Tmpfs::~Small_Tmpfs() {
    if (!mounted_) return;
    remove_files();
    // Detaching works even while a file there is still open, and frees the mount point for the
    // base destructor's rmdir.
    umount2(dir_.c_str(), MNT_DETACH);
}

// Call only when mounted() is true; otherwise the filler grows on the ordinary disk.
void Small_Tmpfs::fill() {
    int fd = open(path(filler_name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    // Whole pages first, then single bytes until not one more fits.
    static const char page[4096] = {};
    while (::write(fd, page, sizeof page) > 0) {
    }
    while (::write(fd, page, 1) > 0) {
    }
    close(fd);
}

void Small_Tmpfs::unfill() {
    unlink(path(filler_name).c_str());
}
