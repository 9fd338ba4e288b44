#include "frontend/screenshot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/png_read.h"

namespace {

std::string temp_dir() {
    char name[] = "/tmp/vantarex_png_XXXXXX";
    return mkdtemp(name);
}

TEST(Screenshot, Rgb565IsWidenedToFullScale) {
    std::string dir = temp_dir();
    std::string path = dir + "/shot.png";
    // 4 x 2 pixels in rows of 6 (pitch 12 bytes): the padding must not show.
    std::vector<uint16_t> px = {0xFFFF, 0xF800, 0x07E0, 0x001F, 0x1234, 0x1234,
                                0x0000, 0x8410, 0x0821, 0x7BEF, 0x1234, 0x1234};
    ASSERT_EQ(write_png_rgb565(path.c_str(), px.data(), 4, 2, 12), nullptr);
    int w, h;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(read_png(path, &w, &h, &rgb));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    std::vector<uint8_t> want = {255, 255, 255, 255, 0,   0,   0, 255, 0, 0,   0,   255,
                                 0,   0,   0,   132, 130, 132, 8, 4,   8, 123, 125, 123};
    EXPECT_EQ(rgb, want);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    unlink(path.c_str());
    rmdir(dir.c_str());
}

TEST(Screenshot, Rgb888RoundTrips) {
    std::string dir = temp_dir();
    std::string path = dir + "/raw.png";
    std::vector<uint8_t> rgb(256 * 240 * 3);
    for (size_t i = 0; i < rgb.size(); i++) rgb[i] = uint8_t(i * 7 + i / 768);
    ASSERT_EQ(write_png_rgb888(path.c_str(), rgb.data(), 256, 240), nullptr);
    int w, h;
    std::vector<uint8_t> back;
    ASSERT_TRUE(read_png(path, &w, &h, &back));
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 240);
    EXPECT_EQ(back, rgb);
    unlink(path.c_str());
    rmdir(dir.c_str());
}

TEST(Screenshot, FailuresAreReportedAndLeaveNothingBehind) {
    std::string dir = temp_dir();
    std::string path = dir + "/old.png";
    FILE* f = fopen(path.c_str(), "wb");
    fputs("old picture", f);
    fclose(f);
    uint16_t px[4] = {};
    struct Case {
        const char* name;
        std::string path;
        int w, h;
        long pitch;
        const char* error;
    } cases[] = {
        {"missing folder", dir + "/no/such.png", 2, 2, 4, "Couldn't open file for writing"},
        {"zero width", path, 0, 2, 4, "Couldn't write to file"},
        {"negative height", path, 2, -1, 4, "Couldn't write to file"},
        {"pitch shorter than a row", path, 2, 2, 2, "Couldn't write to file"},
        {"absurd size", path, 1 << 20, 1 << 20, 1 << 21, "Couldn't write to file"},
        {"folder as target", dir, 2, 2, 4, "Couldn't write to file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emu_error_t err = write_png_rgb565(c.path.c_str(), px, c.w, c.h, c.pitch);
        ASSERT_NE(err, nullptr);
        EXPECT_STREQ(err, c.error);
    }
    // The old file is untouched and no temporary file is left.
    char buf[32] = {};
    f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    EXPECT_STREQ(buf, "old picture");
    std::string list = "ls -A " + dir + " | wc -l";
    FILE* p = popen(list.c_str(), "r");
    int n = 0;
    fscanf(p, "%d", &n);
    pclose(p);
    EXPECT_EQ(n, 1);
    unlink(path.c_str());
    rmdir(dir.c_str());
}

TEST(Screenshot, FileNamesCarryTheGameAndTheTime) {
    const char* old_tz = std::getenv("TZ");
    const std::string saved = old_tz ? old_tz : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    const std::time_t when = 1798207387; // 2026-12-25 14:03:07 UTC
    struct Case {
        const char* game;
        int n;
        const char* name;
    } cases[] = {
        {"Quest", 1, "Quest_2026-12-25_14-03-07.png"},
        {"Quest", 2, "Quest_2026-12-25_14-03-07_2.png"},
        {"Quest.nes", 1, "Quest.nes_2026-12-25_14-03-07.png"},
        {"../../etc/x", 1, ".._.._etc_x_2026-12-25_14-03-07.png"},
        {"a\\b\tc\x7F", 1, "a_b_c__2026-12-25_14-03-07.png"},
        {"", 1, "screenshot_2026-12-25_14-03-07.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        EXPECT_EQ(screenshot_file_name(c.game, when, c.n), c.name);
    }
    if (old_tz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
