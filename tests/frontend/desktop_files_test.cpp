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
#include "frontend/palette_picture.h"
#include "frontend/screenshot.h"
#include "frontend/texts.h"
#include "io/file_io.h"
#include "tests/support/file_bytes.h"
#include "tests/support/frontend_fakes.h"
#include "tests/support/old_film.h"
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
    // The PNG's pixels, with its size.
    std::vector<uint8_t> png(const std::string& path, int* w = nullptr, int* h = nullptr) {
        int width = 0, height = 0;
        std::vector<uint8_t> rgb;
        EXPECT_TRUE(read_png(path, &width, &height, &rgb)) << path;
        if (w) *w = width;
        if (h) *h = height;
        return rgb;
    }
    // The frame record through the program's own filter: 602 x 240, RGB.
    std::vector<uint8_t> filtered(const frame_report_t& f) {
        std::vector<uint16_t> out(602 * 240);
        rig->session.picture().video_filter().convert_frame(f, out.data(), 602 * 2);
        return widen_rgb565(out.data(), 602, 240, 602 * 2);
    }
    // The frame record's 256 x 240 pixels through the palette, RGB.
    std::vector<uint8_t> sharp(const frame_report_t& f) {
        std::vector<uint8_t> out;
        const Palette_Picture& palette = rig->session.picture().palette();
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 256; x++) {
                const uint32_t c =
                    palette.color(f.color_codes[f.picture_start[y * f.row_stride + x]]);
                out.insert(out.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
            }
        return out;
    }
    // A source picture of sw x sh spread over w x h, each pixel the one under
    // its centre.
    static std::vector<uint8_t> spread(const std::vector<uint8_t>& in, int sw, int sh, int w,
                                       int h) {
        std::vector<uint8_t> out;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const size_t at =
                    (size_t((2 * y + 1) * sh / (2 * h)) * sw + size_t((2 * x + 1) * sw / (2 * w))) *
                    3;
                out.insert(out.end(), in.begin() + long(at), in.begin() + long(at) + 3);
            }
        return out;
    }

    Temp_Folder dir;
    std::string game;
    std::unique_ptr<Desktop_Rig> rig = std::make_unique<Desktop_Rig>();
};

// A screenshot is the picture as the view shows it: its size in the view's
// area (the bands around it left out), the composite model's or the sharp
// pixels, each row and column spread without smoothing.
TEST_F(Desktop_Files_Test, ScreenshotIsThePictureAsShown) {
    open(game);
    rig->ticks(30);
    const frame_report_t& frame = *rig->session.recorder().frame();
    struct Case {
        const char* name;
        bool composite, integer;
        int area_width, area_height;
        int width, height; // of the PNG
    } cases[] = {
        {"no view: composite rows shown twice", true, false, 0, 0, 602, 480},
        {"composite in a wide window", true, false, 900, 500, 627, 500},
        {"composite, whole rows", true, true, 900, 500, 602, 480},
        {"sharp, 8:7 pixels", false, false, 0, 0, 292, 240},
        {"sharp, square whole pixels", false, true, 600, 500, 512, 480},
        {"sharp, too small for a whole size", false, true, 200, 200, 200, 187},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view_settings_t v = rig->desktop.view_settings();
        v.composite_video = c.composite;
        v.integer_scaling = c.integer;
        rig->desktop.set_view_settings(v);
        rig->view.area_width = c.area_width;
        rig->view.area_height = c.area_height;
        const std::string shot = dir / "shot.png";
        ASSERT_EQ(rig->desktop.save_screenshot(shot), nullptr);
        int w = 0, h = 0;
        const std::vector<uint8_t> picture = png(shot, &w, &h);
        ASSERT_EQ(w, c.width);
        ASSERT_EQ(h, c.height);
        EXPECT_TRUE(picture == (c.composite ? spread(filtered(frame), 602, 240, w, h)
                                            : spread(sharp(frame), 256, 240, w, h)));
        EXPECT_EQ(rig->view.notices.back(), "Screenshot saved to " + shot);
        EXPECT_EQ(rig->view.messages.back(), "Screenshot saved");
    }
    view_settings_t v = rig->desktop.view_settings();
    v.composite_video = 1;
    v.integer_scaling = 0;
    rig->desktop.set_view_settings(v);
    rig->view.area_width = rig->view.area_height = 0;
    EXPECT_TRUE(
        spread(filtered(frame), 602, 240, 602, 480) ==
        spread(widen_rgb565(rig->screen->surface.data(), 602, 240, 602 * 2), 602, 240, 602, 480))
        << "the display shows the same picture";

    // A seek leaves no frame record; the display still shows frame 30's
    // picture, and that is what is saved.
    rig->desktop.quick_save(0);
    rig->ticks(10);
    rig->desktop.quick_load(0);
    ASSERT_EQ(rig->session.recorder().frame(), nullptr);
    const std::string after_seek = dir / "after_seek.png";
    ASSERT_EQ(rig->desktop.save_screenshot(after_seek), nullptr);
    const std::vector<uint8_t> shown =
        spread(widen_rgb565(rig->screen->surface.data(), 602, 240, 602 * 2), 602, 240, 602, 480);
    EXPECT_TRUE(png(after_seek) == shown);

    // With run-ahead the picture shown is that of frames further on (live
    // frames: a button takes over from the frames replayed since the seek).
    rig->session.set_run_ahead(2);
    rig->keys->pads = 0x01;
    rig->ticks(3);
    const frame_report_t& ahead = *rig->session.shown_machine().frame();
    ASSERT_NE(&ahead, rig->session.recorder().frame());
    ASSERT_EQ(rig->desktop.save_screenshot(after_seek), nullptr);
    EXPECT_TRUE(png(after_seek) == spread(filtered(ahead), 602, 240, 602, 480));
    EXPECT_FALSE(png(after_seek) ==
                 spread(filtered(*rig->session.recorder().frame()), 602, 240, 602, 480));

    // Without a game there is nothing shown and nothing happens.
    Desktop_Rig idle;
    ASSERT_EQ(idle.start(""), nullptr);
    EXPECT_EQ(idle.desktop.save_screenshot(dir / "none.png"), nullptr);
    EXPECT_FALSE(file_exists(dir / "none.png"));
}

TEST_F(Desktop_Files_Test, QuickScreenshotsGoToThePicturesFolderNamedAfterTheGame) {
    open(game);
    rig->ticks(5);
    ASSERT_EQ(rig->desktop.quick_screenshot(), nullptr);
    const std::string first = rig->desktop.last_screenshot();
    rig->ticks(1);
    ASSERT_EQ(rig->desktop.quick_screenshot(), nullptr);
    const std::string second = rig->desktop.last_screenshot();
    EXPECT_NE(first, second) << "a second in the same second gets a counter";
    const std::regex name(rig->pictures() +
                          "/Quest_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d(_2)?\\.png");
    for (const std::string& p : {first, second}) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(std::regex_match(p, name));
        int w = 0, h = 0;
        png(p, &w, &h);
        EXPECT_EQ(w, 602);
        EXPECT_EQ(h, 480);
    }
    EXPECT_EQ(rig->view.notices.back(), "Screenshot saved to " + second);
    EXPECT_EQ(rig->view.status, "Recording") << "the game plays on";

    // A file where the folder should be: the error, naming it, is the notice.
    Temp_Folder other;
    Desktop_Rig blocked;
    ASSERT_EQ(blocked.start(other.path()), nullptr);
    std::ofstream(other / "Pictures") << "in the way";
    blocked.desktop.open_cartridge(game);
    blocked.ticks(2);
    EXPECT_STREQ(blocked.desktop.quick_screenshot(), "Couldn't open file for writing");
    EXPECT_EQ(blocked.view.notices.back(), "Couldn't save the screenshot: " + other.path() +
                                               "/Pictures is a file, not a folder");
    EXPECT_TRUE(blocked.desktop.game_loaded());
}

// The pictures folder: $XDG_PICTURES_DIR, else what user-dirs.dirs says, else
// ~/Pictures; always with Vantarex below it.
TEST(Pictures_Folder, FromTheEnvironmentTheUserDirsFileOrHome) {
    const std::string dirs = "# written by xdg-user-dirs-update\n"
                             "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                             "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    struct Case {
        const char* name;
        const char* env;
        std::string user_dirs;
        const char* home;
        std::string folder;
    } cases[] = {
        {"the variable", "/data/pics/", dirs, "/home/p", "/data/pics/Vantarex"},
        {"a relative variable is passed over", "pics", dirs, "/home/p", "/home/p/Bilder/Vantarex"},
        {"user-dirs.dirs", nullptr, dirs, "/home/p", "/home/p/Bilder/Vantarex"},
        {"an absolute path there", nullptr, "XDG_PICTURES_DIR=\"/srv/shots\"", "/home/p",
         "/srv/shots/Vantarex"},
        {"switched off there (home itself)", nullptr, "XDG_PICTURES_DIR=\"$HOME/\"", "/home/p",
         "/home/p/Pictures/Vantarex"},
        {"no file", nullptr, "", "/home/p", "/home/p/Pictures/Vantarex"},
        {"a broken line", nullptr, "XDG_PICTURES_DIR=\"$HOME/x", "/home/p",
         "/home/p/Pictures/Vantarex"},
        {"$HOMEX is no home", nullptr, "XDG_PICTURES_DIR=\"$HOMEX\"", "/home/p",
         "/home/p/Pictures/Vantarex"},
        {"no home at all", nullptr, "", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pictures_folder_from(c.env, c.user_dirs, c.home), c.folder);
    }
}

TEST_F(Desktop_Files_Test, DroppedFilesOpenByTheirKind) {
    mkdir((dir / "folder.nes").c_str(), 0700);
    std::ofstream(dir / "notes.txt") << "hello";
    std::ofstream(dir / "play.film") << "x";
    std::ofstream(dir / "moment.sav") << "x";
    struct Case {
        std::string path;
        const char* refusal;
    } cases[] = {
        {game, nullptr},
        {dir / "play.film", nullptr},
        {dir / "moment.sav", nullptr},
        {dir / "notes.txt", "Not a cartridge, snapshot or film"},
        {dir / "folder.nes", "Not a regular file"},
        {dir / "missing.nes", "Not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(rig->desktop.accepts_file(c.path), c.refusal == nullptr);
        if (!c.refusal) continue;
        EXPECT_FALSE(rig->desktop.open_by_kind(c.path));
        EXPECT_EQ(rig->view.notices.back(), file_error_text(c.refusal, c.path));
    }

    ASSERT_TRUE(rig->desktop.open_by_kind(game));
    ASSERT_TRUE(rig->desktop.game_loaded());
    rig->ticks(200);
    rig->desktop.save_movie(dir / "play.film");
    rig->desktop.save_snapshot(dir / "moment.sav");
    rig->ticks(50);

    // A film plays from its start, as Play film does.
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

// A film or snapshot handed to the window with no game loaded opens the
// recent cartridge it was made with, found by the CRC-32 the file names;
// without one the notice says what is needed.
TEST_F(Desktop_Files_Test, FilmWithoutItsGameFindsTheRecentCartridge) {
    const std::string other = dir / "Other.nes";
    std::vector<uint8_t> image = spine_image(false);
    image.back() ^= 0xFF; // another CHR ROM: another game
    write_bytes(other, image);
    open(game);
    const uint32_t quest_crc = rig->session.game_crc();
    rig->ticks(120);
    rig->desktop.save_movie(dir / "quest.film");
    rig->desktop.save_snapshot(dir / "quest.sav");
    open(other); // the most recent, but not the film's
    restart();
    ASSERT_FALSE(rig->desktop.game_loaded());

    ASSERT_TRUE(rig->desktop.open_by_kind(dir / "quest.film"));
    ASSERT_TRUE(rig->desktop.game_loaded());
    EXPECT_EQ(rig->desktop.game_name(), "Quest");
    EXPECT_EQ(rig->position(), 0) << "the film plays from its start";
    EXPECT_EQ(rig->session.film().end(), 120);
    EXPECT_EQ(rig->view.title, "Quest - Vantarex");

    restart();
    ASSERT_TRUE(rig->desktop.open_by_kind(dir / "quest.sav"));
    ASSERT_TRUE(rig->desktop.game_loaded());
    EXPECT_EQ(rig->position(), 120) << "the snapshot goes on from its moment";

    // Neither is found once Quest is no longer among the recent cartridges.
    std::remove(game.c_str());
    restart();
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", unsigned(quest_crc));
    rig->desktop.open_by_kind(dir / "quest.film");
    EXPECT_FALSE(rig->desktop.game_loaded());
    EXPECT_EQ(rig->view.notices.back(),
              std::string("Open the cartridge this film was made with first (CRC-32 ") + crc +
                  "): quest.film");
    rig->desktop.open_by_kind(dir / "quest.sav");
    EXPECT_EQ(rig->view.notices.back(),
              std::string("Open the cartridge this snapshot was made with first (CRC-32 ") + crc +
                  "): quest.sav");
    // A film from before films named their cartridge cannot say which.
    write_bytes(dir / "old.film", spine_film_without_crc);
    rig->desktop.open_by_kind(dir / "old.film");
    EXPECT_EQ(rig->view.notices.back(),
              "Open the game's cartridge first, then its film or snapshot: old.film");
    EXPECT_FALSE(rig->desktop.game_loaded());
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
