// The real program under a logout, a shutdown or a closed terminal: SIGTERM,
// SIGHUP and SIGINT end it as Ctrl+Q does, with the battery RAM, input.cfg
// and the settings written. Without that, nothing of the session would be
// on disk: they are written only when the program quits, the battery RAM
// otherwise at most once a minute.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>

#include "io/file_io.h"

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Waits up to `seconds` for what(); false when it did not come.
template <class Condition> bool wait_for(double seconds, Condition what) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!what()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Starts the program on the offscreen platform with its data below base.
pid_t start_program(const std::string& base, const std::string& cartridge) {
    // Everything the child needs is made before the fork: this process has
    // threads, and the child may only exec.
    std::vector<std::string> env = {"XDG_DATA_HOME=" + base, "QT_QPA_PLATFORM=offscreen",
                                    "SDL_AUDIODRIVER=dummy", "HOME=" + base};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = VANTAREX_WINDOW;
    std::string cart = cartridge;
    char* argv[] = {program.data(), cart.data(), nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    return pid;
}

} // namespace

TEST(Quit_Signals, EachQuitsWithEverythingSaved) {
    const std::string demo = std::string(VANTAREX_CARTS_DIR) + "/demo.nes";
    for (int number : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(number));
        QTemporaryDir base;
        ASSERT_TRUE(base.isValid());
        const std::string folder = base.path().toStdString() + "/Vantarex/";
        const pid_t pid = start_program(base.path().toStdString(), demo);
        ASSERT_GT(pid, 0);
        // Opening the cartridge writes the recent list; the demo then writes
        // its high-score table into its fresh battery RAM in its first frames.
        const bool opened = wait_for(30, [&] { return exists(folder + "recent.cfg"); });
        if (opened) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        kill(pid, number);
        int status = 0;
        const bool ended = wait_for(30, [&] { return waitpid(pid, &status, WNOHANG) == pid; });
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        ASSERT_TRUE(opened) << "the program did not open the demo";
        ASSERT_TRUE(ended) << "the program did not end";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        for (const char* file : {"sram/demo.sav", "input.cfg", "core.cfg", "sound.cfg", "view.cfg"})
            EXPECT_TRUE(exists(folder + file)) << file;
        Gzip_File_Reader_u battery;
        ASSERT_EQ(battery.open(folder + "sram/demo.sav"), nullptr);
        std::vector<uint8_t> ram(8192);
        ASSERT_EQ(battery.read(ram.data(), 8192), nullptr);
        EXPECT_EQ(std::string(ram.begin(), ram.begin() + 4), "STRL") << "the demo's table";
    }
}
