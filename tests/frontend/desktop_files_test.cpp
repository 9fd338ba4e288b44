// The desktop program's screenshots, the files handed to its window and the
// recent cartridges, on the fake devices with our spine cartridge (a new
// picture every frame).
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/nes_emu.h"
#include "frontend/desktop.h"
#include "frontend/screenshot.h"
#include "io/file_io.h"
#include "tests/support/file_bytes.h"
#include "tests/support/frontend_fakes.h"
#include "tests/support/png_read.h"
#include "tests/support/runner.h"
#include "tests/support/temp_folder.h"

namespace {

class Desktop_Files_Test : public ::testing::Test {
protected:
    void SetUp() override {
        game = dir / "Quest.nes";
        write_bytes(game, spine_image(false));
        ASSERT_EQ(rig->start(dir / "config"), nullptr);
    }
    void open(const std::string& path) {
        rig->desktop.open_cartridge(path);
        ASSERT_TRUE(rig->desktop.game_loaded()) << rig->view.status;
    }
    // Shuts the program down and starts it again on the same folder.
    void restart() {
        rig->desktop.shut_down();
        rig = std::make_unique<Desktop_Rig>();
        ASSERT_EQ(rig->start(dir / "config"), nullptr);
    }
    std::vector<uint8_t> png(const std::string& path) {
        int w = 0, h = 0;
        std::vector<uint8_t> rgb;
        EXPECT_TRUE(read_png(path, &w, &h, &rgb)) << path;
        EXPECT_EQ(w, 602);
        EXPECT_EQ(h, 240);
        return rgb;
    }
    // The frame record through the program's own filter, as the PNG holds it.
    std::vector<uint8_t> filtered(const frame_report_t& f) {
        std::vector<uint16_t> out(602 * 240);
        rig->session.picture().video_filter().convert_frame(f, out.data(), 602 * 2);
        return widen_rgb565(out.data(), 602, 240, 602 * 2);
    }

    Temp_Folder dir;
    std::string game;
    std::unique_ptr<Desktop_Rig> rig = std::make_unique<Desktop_Rig>();
};

TEST_F(Desktop_Files_Test, ScreenshotIsTheShownFrameThroughTheFilter) {
    open(game);
    rig->ticks(30);
    const std::string shot = dir / "shot.png";
    ASSERT_EQ(rig->desktop.save_screenshot(shot), nullptr);
    const std::vector<uint8_t> picture = png(shot);
    ASSERT_NE(rig->session.recorder().frame(), nullptr);
    EXPECT_EQ(picture, filtered(*rig->session.recorder().frame()));
    EXPECT_EQ(picture, widen_rgb565(rig->screen->surface.data(), 602, 240, 602 * 2))
        << "the same picture the display shows";
    ASSERT_FALSE(rig->view.notices.empty());
    EXPECT_EQ(rig->view.notices.back(), "Screenshot saved to " + shot);

    // A seek leaves no frame record; the display still shows frame 30's
    // picture, and that is what is saved.
    rig->desktop.quick_save(0);
    rig->ticks(10);
    rig->desktop.quick_load(0);
    ASSERT_EQ(rig->session.recorder().frame(), nullptr);
    const std::string after_seek = dir / "after_seek.png";
    ASSERT_EQ(rig->desktop.save_screenshot(after_seek), nullptr);
    EXPECT_EQ(png(after_seek), widen_rgb565(rig->screen->surface.data(), 602, 240, 602 * 2));
    EXPECT_NE(png(after_seek), picture) << "ten frames later the spine's picture has scrolled";

    // Without a game there is nothing shown and nothing happens.
    Desktop_Rig idle;
    ASSERT_EQ(idle.start(""), nullptr);
    EXPECT_EQ(idle.desktop.save_screenshot(dir / "none.png"), nullptr);
    EXPECT_FALSE(file_exists(dir / "none.png"));
}

TEST_F(Desktop_Files_Test, QuickScreenshotsGoToTheirFolderNamedAfterTheGame) {
    open(game);
    rig->ticks(5);
    ASSERT_EQ(rig->desktop.quick_screenshot(), nullptr);
    const std::string first = rig->desktop.last_screenshot();
    rig->ticks(1);
    ASSERT_EQ(rig->desktop.quick_screenshot(), nullptr);
    const std::string second = rig->desktop.last_screenshot();
    EXPECT_NE(first, second) << "a second in the same second gets a counter";
    const std::regex name(dir.path() +
                          "/config/Vantarex/screenshots/"
                          "Quest_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d(_2)?\\.png");
    for (const std::string& p : {first, second}) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(std::regex_match(p, name));
        EXPECT_EQ(png(p).size(), 602u * 240 * 3);
        EXPECT_EQ(rig->view.notices.back().rfind("Screenshot saved to ", 0), 0u);
    }
    EXPECT_EQ(rig->view.notices.back(), "Screenshot saved to " + second);
    EXPECT_EQ(rig->view.status, "Recording") << "the game plays on";

    // A file where the folder should be: the error is the notice.
    Temp_Folder other;
    Desktop_Rig blocked;
    ASSERT_EQ(blocked.start(other.path()), nullptr);
    std::ofstream(other / "Vantarex/screenshots") << "in the way";
    blocked.desktop.open_cartridge(game);
    blocked.ticks(2);
    EXPECT_STREQ(blocked.desktop.quick_screenshot(), "Couldn't open file for writing");
    EXPECT_EQ(blocked.view.notices.back(), "Couldn't save the screenshot: " + other.path() +
                                               "/Vantarex/screenshots is a file, not a folder");
    EXPECT_TRUE(blocked.desktop.game_loaded());
}

TEST_F(Desktop_Files_Test, DroppedFilesOpenByTheirKind) {
    mkdir((dir / "folder.nes").c_str(), 0700);
    std::ofstream(dir / "notes.txt") << "hello";
    struct Case {
        std::string path;
        bool without_game;
    } cases[] = {
        {game, true},
        {dir / "play.film", false},
        {dir / "moment.sav", false},
        {dir / "notes.txt", false},
        {dir / "folder.nes", false},
        {dir / "missing.nes", false},
    };
    std::ofstream(dir / "play.film") << "x";
    std::ofstream(dir / "moment.sav") << "x";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(rig->desktop.accepts_file(c.path), c.without_game);
    }
    EXPECT_FALSE(rig->desktop.open_by_kind(dir / "play.film"));
    EXPECT_FALSE(rig->desktop.game_loaded());

    ASSERT_TRUE(rig->desktop.open_by_kind(game));
    ASSERT_TRUE(rig->desktop.game_loaded());
    rig->ticks(200);
    rig->desktop.save_movie(dir / "play.film");
    rig->desktop.save_snapshot(dir / "moment.sav");
    rig->ticks(50);
    EXPECT_TRUE(rig->desktop.accepts_file(dir / "play.film"));
    EXPECT_FALSE(rig->desktop.accepts_file(dir / "notes.txt"));

    // A film plays from its start, as Play movie does.
    ASSERT_TRUE(rig->desktop.open_by_kind(dir / "play.film"));
    EXPECT_EQ(rig->position(), 0);
    EXPECT_EQ(rig->session.film().end(), 200);
    rig->ticks(1);
    EXPECT_EQ(rig->view.status, "Playing");
    // A snapshot continues from its saved moment, as Load snapshot does.
    ASSERT_TRUE(rig->desktop.open_by_kind(dir / "moment.sav"));
    EXPECT_EQ(rig->position(), 200);
    rig->ticks(1);
    EXPECT_EQ(rig->view.status, "Recording");
}

TEST_F(Desktop_Files_Test, RecentCartridgesSurviveARestart) {
    const std::string other = dir / "Other.NES";
    write_bytes(other, spine_image(false));
    // A relative name and a link are the same cartridge as its full path.
    const std::string link = dir / "link.nes";
    ASSERT_EQ(symlink(game.c_str(), link.c_str()), 0);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    open("Quest.nes");
    ASSERT_EQ(chdir(cwd), 0);
    open(other);
    open(link);
    ASSERT_EQ(rig->desktop.recent().entries(), (std::vector<std::string>{game, other}));

    restart();
    ASSERT_EQ(rig->desktop.recent().entries(), (std::vector<std::string>{game, other}));
    rig->command(cmd_recent_0 + 1);
    ASSERT_TRUE(rig->desktop.game_loaded());
    EXPECT_EQ(rig->desktop.game_name(), "Other");
    EXPECT_EQ(rig->desktop.recent().entries(), (std::vector<std::string>{other, game}));
    rig->desktop.open_recent(7); // no such entry
    EXPECT_EQ(rig->desktop.game_name(), "Other");

    // A cartridge that fails to open does not enter the list, and the game
    // goes on.
    std::ofstream(dir / "broken.nes") << "not a cartridge";
    rig->desktop.open_cartridge(dir / "broken.nes");
    EXPECT_EQ(rig->desktop.game_name(), "Other");
    EXPECT_EQ(rig->desktop.recent().entries().size(), 2u);
}

TEST_F(Desktop_Files_Test, WindowSizeIsKeptInItsOwnFile) {
    view_settings_t s;
    s.window_scale = 2;
    s.full_screen = 1;
    rig->desktop.set_view_settings(s);
    restart();
    EXPECT_EQ(rig->desktop.view_settings().window_scale, 2);
    EXPECT_EQ(rig->desktop.view_settings().full_screen, 1);
    EXPECT_TRUE(file_exists(dir / "config/Vantarex/view.cfg"));
    struct stat st;
    ASSERT_EQ(stat((dir / "config/Vantarex/core.cfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 19) << "core.cfg keeps its own three bytes";
}

} // namespace

// A writer killed in the middle leaves its hidden temporary file. The next
// start removes those of the program's folders that no running process
// holds open (a live writer's, here a child's, stays), and nothing else.
TEST(Desktop_Start, LeftoverTemporaryFilesAreRemoved) {
    Temp_Folder base;
    const std::string folder = base / "Vantarex/";
    for (const char* sub : {"sram", "snap", "screenshots"}) ASSERT_TRUE(make_folder(folder + sub));
    const std::vector<std::string> stale = {
        ".core.cfg.0123abcd.tmp", "sram/.Quest.sav.89abcdef.tmp", "snap/.Quest.0.sav.00000000.tmp",
        "screenshots/.Quest_2027-01-01_10-00-00.png.ffff0000.tmp"};
    const std::vector<std::string> kept = {"sram/.Quest.sav.lock", "notes.tmp",
                                           "sram/.Quest.sav.0123abcd.tmp.old",
                                           "sram/.Live.sav.12345678.tmp"};
    for (const std::string& name : stale) write_text(folder + name, "cut short");
    for (const std::string& name : kept) write_text(folder + name, "kept");

    // A live writer in another process: it holds its temporary file open.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const int fd = open((folder + "sram/.Live.sav.12345678.tmp").c_str(), O_WRONLY);
        char c = fd >= 0 ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');

    Desktop_Rig r;
    ASSERT_EQ(r.start(base.path()), nullptr);
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    for (const std::string& name : stale) EXPECT_FALSE(file_exists(folder + name)) << name;
    for (const std::string& name : kept) EXPECT_EQ(read_text(folder + name), "kept") << name;
}
