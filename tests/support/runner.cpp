#include "tests/support/runner.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/file_bytes.h"

extern char** environ;

namespace {

std::string slurp(int fd) {
    std::string text;
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
    return text;
}

// A unique name, held by an empty file until the caller removes it.
std::string temp_stem() {
    char name[] = "/tmp/vantarex-runner-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return name;
}

// Leaves the empty stem file in place to reserve the name, so the caller has two files to remove.
std::string temp_name(const char* tag) {
    return temp_stem() + tag;
}

} // namespace

Runner_Result run_runner(const std::vector<std::string>& args) {
    Runner_Result result;
    std::string out_path = temp_name(".out"), err_path = temp_name(".err");
    std::vector<std::string> all = {VANTAREX_RUNNER};
    all.insert(all.end(), args.begin(), args.end());
    // Points into the strings of all, which must not change or go away before the spawn.
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    // With files instead of pipes the child can't block on a full pipe while the parent sits in
    // waitpid.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A failed spawn or a child killed by a signal leaves exit_status at its initial value.
        if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    for (auto [path, text] :
         {std::pair{&out_path, &result.out}, std::pair{&err_path, &result.err}}) {
        int fd = open(path->c_str(), O_RDONLY);
        if (fd >= 0) {
            *text = slurp(fd);
            close(fd);
        }
        unlink(path->c_str());
        // Cuts the four characters of ".out" or ".err" to get back the stem file's name.
        std::string stem = path->substr(0, path->size() - 4);
        unlink(stem.c_str());
    }
    return result;
}

std::string testrom_path(const std::string& relative) {
    // An empty result tells the caller that the ROM is not there.
    std::string path = std::string(VANTAREX_TESTROMS_DIR) + "/" + relative;
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? path : std::string();
}

std::string cart_path(const std::string& name) {
    return std::string(VANTAREX_CARTS_DIR) + "/" + name;
}

std::vector<uint8_t> spine_image(bool battery) {
    std::vector<uint8_t> bytes = read_bytes(cart_path("spine.nes"));
    // Sets the battery bit of the iNES header, so 0x01 becomes 0x03. at throws if the file could
    // not be read and bytes is empty.
    if (battery) bytes.at(6) |= 0x02;
    return bytes;
}

bool screen_contains(const std::string& runner_output, const std::string& needle) {
    return runner_output.find(needle) != std::string::npos;
}

void expect_cart_passes(const std::string& name, int frames, const std::string& text) {
    Runner_Result r =
        run_runner({"--frames", std::to_string(frames), "--until-status", cart_path(name)});
    EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
    EXPECT_TRUE(screen_contains(r.out, "status: 0\n" + text)) << r.out;
}

// Stops at the first line that doesn't parse. A file that can't be opened gives an empty list.
std::vector<hash_line_t> read_hash_lines(const std::string& path) {
    std::vector<hash_line_t> lines;
    std::ifstream in(path);
    hash_line_t l;
    while (in >> l.frame >> l.picture >> l.sound) lines.push_back(l);
    return lines;
}

std::map<int, std::string> hash_pictures(const std::string& path) {
    std::map<int, std::string> out;
    for (const hash_line_t& line : read_hash_lines(path)) out[line.frame] = line.picture;
    return out;
}

std::string crc_text(uint32_t crc) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", crc);
    return text;
}

// Unlike temp_name, leaves no file behind, so the caller starts with a name where nothing exists
// yet.
std::string temp_file_name(const std::string& suffix) {
    std::string stem = temp_stem();
    unlink(stem.c_str());
    return stem + suffix;
}
