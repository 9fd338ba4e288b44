// view.cfg and the rule that keeps a chosen window size on the screen.
#include <gtest/gtest.h>

#include <string>

#include "frontend/settings.h"
#include "frontend/window_size.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

class View_Cfg : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(set_up_config_folder(dir.path(), &folder), nullptr); }
    void put(const std::string& bytes) { write_text(folder + view_cfg.name, bytes); }
    static std::string signature() {
        return std::string(reinterpret_cast<const char*>(view_cfg.signature.bytes), 16);
    }

    Temp_Folder dir;
    std::string folder;
};

TEST_F(View_Cfg, RoundTripsBesideCoreCfg) {
    view_settings_t s;
    s.window_scale = 3;
    s.full_screen = 1;
    ASSERT_EQ(write_settings(folder, s), nullptr);
    EXPECT_EQ(read_text(folder + view_cfg.name).substr(0, 18), signature() + "\x03\x01");
    view_settings_t back;
    read_settings(folder, &back);
    EXPECT_EQ(back.window_scale, 3);
    EXPECT_EQ(back.full_screen, 1);
    // A signature of our own: core.cfg's bytes are not taken for it.
    EXPECT_NE(signature(),
              std::string(reinterpret_cast<const char*>(core_cfg.signature.bytes), 16));
}

TEST_F(View_Cfg, AnythingButAWholeValidRecordGivesTheDefaults) {
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"signature only", signature()},
        {"one record byte", signature() + "\x02"},
        {"scale 0", signature() + std::string("\x00\x00", 2)},
        {"scale 5", signature() + "\x05\x00"},
        {"scale 255", signature() + "\xFF\x00"},
        {"full screen 2", signature() + "\x02\x02"},
        {"core.cfg's signature",
         std::string(reinterpret_cast<const char*>(core_cfg.signature.bytes), 16) + "\x02\x01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.bytes);
        view_settings_t s;
        read_settings(folder, &s);
        EXPECT_EQ(s.window_scale, 1);
        EXPECT_EQ(s.full_screen, 0);
    }
}

TEST(Window_Size, TheChosenScaleShrinksUntilTheWindowFits) {
    // 40 x 70 of bars and frame around the view.
    struct Case {
        const char* name;
        int chosen, width, height, fits;
    } cases[] = {
        {"1x on a small screen stays", 1, 640, 480, 1},
        {"2x on 1920 x 1080: 960 + 70 rows fit", 2, 1920, 1080, 2},
        {"3x on 1920 x 1080 falls to 2x", 3, 1920, 1080, 2},
        {"4x on 3840 x 2160 fits", 4, 3840, 2160, 4},
        {"4x on 2560 x 1440 falls to 2x", 4, 2560, 1440, 2},
        {"2x one row too tall", 2, 1920, 1029, 1},
        {"2x exactly fits", 2, 1244, 1030, 2},
        {"a scale out of range is limited", 9, 10000, 10000, 4},
        {"and below it", -3, 10000, 10000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fitting_window_scale(c.chosen, c.width, c.height, 40, 70), c.fits);
    }
}

} // namespace
