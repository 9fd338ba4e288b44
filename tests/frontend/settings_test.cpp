// The configuration folder, the settings files and battery RAM files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "core/nes_cartridge.h"
#include "core/nes_emu.h"
#include "frontend/battery_ram.h"
#include "frontend/commands.h"
#include "frontend/recent_files.h"
#include "frontend/settings.h"
#include "io/file_io.h"
#include "tests/support/cart_builder.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

class Config_Test : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(set_up_config_folder(base, &folder), nullptr); }

    void put(const std::string& name, const std::string& bytes) {
        write_text(folder + name, bytes);
    }
    std::string get(const std::string& name) { return read_text(folder + name); }
    static std::string signature(const guid_t& s) {
        return std::string(reinterpret_cast<const char*>(s.bytes), 16);
    }
    static std::string sound_record(uint16_t rate, uint8_t effects, uint8_t treble, uint8_t bass,
                                    uint8_t echo) {
        return std::string{char(rate & 0xFF), char(rate >> 8), char(effects),
                           char(treble),      char(bass),      char(echo)};
    }
    // The latency that follows the first six bytes, little-endian.
    static std::string latency(int ms) { return std::string{char(ms & 0xFF), char(ms >> 8)}; }

    Temp_Folder dir;
    std::string base = dir.path();
    std::string folder;
};

TEST_F(Config_Test, FolderHasItsSubfolders) {
    EXPECT_EQ(folder, base + "/Vantarex/");
    struct stat st;
    for (const char* sub : {"snap", "sram"}) {
        ASSERT_EQ(stat((folder + sub).c_str(), &st), 0) << sub;
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    std::string again;
    EXPECT_EQ(set_up_config_folder(base, &again), nullptr) << "existing folders are fine";
    EXPECT_STREQ(set_up_config_folder("", &again), "Setting up configuration directories");
}

TEST_F(Config_Test, CoreSettingsFiles) {
    struct Case {
        const char* name;
        std::string bytes;
        uint8_t record_indefinitely;
        uint8_t status_bar;
        uint8_t run_ahead;
    } cases[] = {
        {"whole, as the first program wrote it",
         signature(core_cfg.signature) + std::string("\x01\x00", 2), 1, 0, 0},
        {"with run-ahead", signature(core_cfg.signature) + std::string("\x01\x00\x02", 3), 1, 0, 2},
        {"run-ahead past three frames",
         signature(core_cfg.signature) + std::string("\x00\x01\xFF", 3), 0, 1, 3},
        {"one record byte", signature(core_cfg.signature) + "\x01", 1, 1, 0},
        {"signature only", signature(core_cfg.signature), 0, 1, 0},
        {"other signature", signature(sound_cfg.signature) + std::string("\x01\x00\x01", 3), 0, 1,
         0},
        {"short signature", signature(core_cfg.signature).substr(0, 9), 0, 1, 0},
        {"any non-zero byte is on", signature(core_cfg.signature) + std::string("\x07\x00", 2), 7,
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(core_cfg.name, c.bytes);
        core_settings_t s;
        read_settings(folder, &s);
        EXPECT_EQ(s.record_indefinitely, c.record_indefinitely);
        EXPECT_EQ(s.status_bar, c.status_bar);
        EXPECT_EQ(s.run_ahead, c.run_ahead);
    }
    core_settings_t missing;
    unlink((folder + core_cfg.name).c_str());
    read_settings(folder, &missing);
    EXPECT_EQ(missing.status_bar, 1);
    EXPECT_EQ(missing.run_ahead, 0);
}

TEST_F(Config_Test, SoundSettingsFiles) {
    struct Case {
        const char* name;
        std::string bytes;
        uint16_t rate;
        uint8_t effects, treble, bass, echo;
        uint16_t latency;
    } cases[] = {
        {"whole, as the first program wrote it",
         signature(sound_cfg.signature) + sound_record(22050, 1, 2, 3, 4), 22050, 1, 2, 3, 4, 32},
        {"with a latency",
         signature(sound_cfg.signature) + sound_record(22050, 1, 2, 3, 4) + latency(50), 22050, 1,
         2, 3, 4, 50},
        {"latency below the range",
         signature(sound_cfg.signature) + sound_record(8000, 0, 1, 1, 1) + latency(5), 8000, 0, 1,
         1, 1, 16},
        {"latency above the range",
         signature(sound_cfg.signature) + sound_record(8000, 0, 1, 1, 1) + latency(900), 8000, 0, 1,
         1, 1, 200},
        {"half a latency",
         signature(sound_cfg.signature) + sound_record(8000, 0, 1, 1, 1) + latency(90).substr(0, 1),
         8000, 0, 1, 1, 1, 32},
        {"rate above the range", signature(sound_cfg.signature) + sound_record(65000, 0, 9, 9, 9),
         48000, 0, 9, 9, 9, 32},
        {"rate below the range", signature(sound_cfg.signature) + sound_record(5000, 0, 9, 9, 9),
         6000, 0, 9, 9, 9, 32},
        {"short record",
         signature(sound_cfg.signature) + sound_record(8000, 1, 1, 1, 1).substr(0, 5), 44100, 0,
         128, 128, 31, 32},
        {"other signature",
         signature(core_cfg.signature) + sound_record(8000, 1, 1, 1, 1) + latency(50), 44100, 0,
         128, 128, 31, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(sound_cfg.name, c.bytes);
        sound_settings_t s;
        read_settings(folder, &s);
        EXPECT_EQ(s.sample_rate, c.rate);
        EXPECT_EQ(s.effects, c.effects);
        EXPECT_EQ(s.treble, c.treble);
        EXPECT_EQ(s.bass, c.bass);
        EXPECT_EQ(s.echo_depth, c.echo);
        EXPECT_EQ(s.latency_ms, c.latency);
    }
    // A rate out of range is limited even when it came from elsewhere.
    unlink((folder + sound_cfg.name).c_str());
    sound_settings_t s;
    s.sample_rate = 3000;
    read_settings(folder, &s);
    EXPECT_EQ(s.sample_rate, 6000);
}

TEST_F(Config_Test, SettingsWrittenHaveTheirExactLayout) {
    core_settings_t core;
    core.record_indefinitely = 1;
    core.status_bar = 0;
    core.run_ahead = 2;
    ASSERT_EQ(write_settings(folder, core), nullptr);
    EXPECT_EQ(get(core_cfg.name),
              std::string("\xEE\x50\x43\x90\x6A\x9A\xB2\x4D\xAD\x48\xF6\xEC\xD4\x94\x78\xCD", 16) +
                  std::string("\x01\x00\x02", 3));

    sound_settings_t sound;
    sound.sample_rate = 32000;
    sound.effects = 1;
    sound.treble = 200;
    sound.bass = 10;
    sound.echo_depth = 0;
    sound.latency_ms = 180;
    sound.volume = 70;
    sound.mute = 1;
    ASSERT_EQ(write_settings(folder, sound), nullptr);
    // The record as first written, then the volume and mute after it.
    EXPECT_EQ(get(sound_cfg.name),
              std::string("\xC5\x67\x5C\xA4\x4D\x11\xE6\x4A\xA9\x77\x7B\x2E\x67\x33\xC2\xDE", 16) +
                  sound_record(32000, 1, 200, 10, 0) + latency(180) + std::string("\x46\x01", 2));
    sound_settings_t back;
    read_settings(folder, &back);
    EXPECT_EQ(std::memcmp(&back, &sound, sizeof sound), 0);
}

// The files the other readers take, byte for byte as the program has always
// written them.
TEST_F(Config_Test, ViewAndRecentFilesHaveTheirExactLayout) {
    view_settings_t view;
    view.window_scale = 3;
    view.full_screen = 1;
    view.composite_video = 0;
    view.integer_scaling = 1;
    view.on_screen_messages = 1;
    view.view_width = 0x0302;
    view.view_height = 0x01E0;
    ASSERT_EQ(write_settings(folder, view), nullptr);
    // Scale and full screen as first written; the picture's options and the
    // view's size after them.
    EXPECT_EQ(get(view_cfg.name),
              std::string("\x58\x45\x05\x19\xDE\xF9\xB7\x44\x9A\x61\xB4\x5F\x37\xD8\x04\xB2", 16) +
                  std::string("\x03\x01\x00\x01\x01\x02\x03\xE0\x01", 9));

    Recent_Files recent;
    recent.add("/g/b.nes");
    recent.add("/g/a.nes.gz");
    ASSERT_EQ(write_settings(folder, recent), nullptr);
    EXPECT_EQ(get(recent_cfg.name),
              std::string("\x97\xF9\x56\xE1\xD0\x7D\xCD\x4E\xB1\x68\x21\x15\xE5\x72\x5B\x1F", 16) +
                  std::string("\x02\x0B\x00/g/a.nes.gz\x08\x00/g/b.nes", 24));
}

// A later program may add fields at the end of a record: what follows the
// fields we know is passed over, as the programs before ours pass over
// what we add.
TEST_F(Config_Test, BytesAfterTheKnownFieldsAreIgnored) {
    const std::string later = "\x7F\x00\xFF";
    put(core_cfg.name, signature(core_cfg.signature) + std::string("\x01\x00\x01", 3) + later);
    core_settings_t core;
    read_settings(folder, &core);
    EXPECT_EQ(core.record_indefinitely, 1);
    EXPECT_EQ(core.status_bar, 0);
    EXPECT_EQ(core.run_ahead, 1);

    put(sound_cfg.name,
        signature(sound_cfg.signature) + sound_record(22050, 1, 2, 3, 4) + latency(64) + later);
    sound_settings_t sound;
    read_settings(folder, &sound);
    EXPECT_EQ(sound.sample_rate, 22050);
    EXPECT_EQ(sound.echo_depth, 4);
    EXPECT_EQ(sound.latency_ms, 64);

    put(view_cfg.name, signature(view_cfg.signature) + "\x04\x01" + later);
    view_settings_t view;
    read_settings(folder, &view);
    EXPECT_EQ(view.window_scale, 4);
    EXPECT_EQ(view.full_screen, 1);
}

// Files written before the volume, mute, the picture's options and the view's
// size give those their defaults; values past their ranges are brought in.
TEST_F(Config_Test, FieldsAddedLaterKeepTheirDefaultsInOlderFiles) {
    put(sound_cfg.name, signature(sound_cfg.signature) + sound_record(22050, 1, 2, 3, 4));
    sound_settings_t sound;
    read_settings(folder, &sound);
    EXPECT_EQ(sound.sample_rate, 22050);
    EXPECT_EQ(sound.volume, 100);
    EXPECT_EQ(sound.mute, 0);
    put(sound_cfg.name, signature(sound_cfg.signature) + sound_record(22050, 1, 2, 3, 4) +
                            latency(60) + "\xFA\x07");
    read_settings(folder, &sound);
    EXPECT_EQ(sound.volume, 100) << "250% is 100%";
    EXPECT_EQ(sound.mute, 7) << "any non-zero byte is on";

    put(view_cfg.name, signature(view_cfg.signature) + std::string("\x02\x00", 2));
    view_settings_t view;
    read_settings(folder, &view);
    EXPECT_EQ(view.window_scale, 2);
    EXPECT_EQ(view.composite_video, 1);
    EXPECT_EQ(view.integer_scaling, 0);
    EXPECT_EQ(view.on_screen_messages, 1);
    EXPECT_EQ(view.view_width, 0);
    put(view_cfg.name,
        signature(view_cfg.signature) + std::string("\x02\x00\x00\x01\x00\x60\xEA", 7));
    read_settings(folder, &view);
    EXPECT_EQ(view.composite_video, 0);
    EXPECT_EQ(view.on_screen_messages, 0);
    EXPECT_EQ(view.view_width, 16384) << "60000 pixels is no screen's";
    EXPECT_EQ(view.view_height, 0) << "cut short before it";
}

// Values from elsewhere than a file (the sound dialog, the runner) end in
// the same ranges as those read.
TEST(Settings_Limits, RatesFromElsewhereAreBroughtIntoRange) {
    struct Case {
        uint16_t rate, limited;
    } cases[] = {{0, 6000},      {5999, 6000},   {6000, 6000},
                 {32000, 32000}, {48001, 48000}, {65535, 48000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        sound_settings_t s;
        s.sample_rate = c.rate;
        s.treble = 255;
        s.latency_ms = 1;
        limit_settings(&s);
        EXPECT_EQ(s.sample_rate, c.limited);
        EXPECT_EQ(s.latency_ms, 16);
        EXPECT_EQ(s.treble, 255) << "fields any value suits are left alone";
    }
}

// A machine with a cartridge loaded, its save RAM filled with a pattern.
struct Battery_Game {
    Nes_Cartridge cart;
    Nes_Emu emu;
    explicit Battery_Game(bool battery) {
        cart_layout layout;
        layout.flags6 = battery ? 2 : 0;
        std::vector<uint8_t> image = build_ines(layout);
        Mem_File_Reader in(image.data(), int32_t(image.size()));
        EXPECT_EQ(cart.read_image(in), nullptr);
        EXPECT_EQ(emu.load_cartridge(&cart), nullptr);
        for (int i = 0; i < Nes_Machine::default_save_ram_size; i++)
            emu.machine().save_ram[i] = uint8_t(i * 7);
    }
};

TEST_F(Config_Test, BatteryRamIsKeptAsGzipOfItsBytes) {
    Battery_Game game(true);
    const std::string path = battery_ram_path(folder, "Quest.nes");
    EXPECT_EQ(path, folder + "sram/Quest.nes.sav");
    ASSERT_EQ(save_battery_ram(game.emu, game.cart.battery_backed(), path), nullptr);
    std::string file = get("sram/Quest.nes.sav");
    ASSERT_GE(file.size(), 2u);
    EXPECT_EQ(uint8_t(file[0]), 0x1F) << "gzip on disk";
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    Battery_Game other(true);
    std::memset(other.emu.machine().save_ram, 0, Nes_Machine::default_save_ram_size);
    ASSERT_TRUE(load_battery_ram(other.emu, path));
    EXPECT_EQ(std::memcmp(other.emu.machine().save_ram, game.emu.machine().save_ram,
                          Nes_Machine::default_save_ram_size),
              0);
}

TEST_F(Config_Test, GameWithoutBatteryLeavesTheFileAlone) {
    put("sram/Quest.sav", "someone's save");
    Battery_Game game(false);
    EXPECT_EQ(save_battery_ram(game.emu, false, battery_ram_path(folder, "Quest")), nullptr);
    EXPECT_EQ(get("sram/Quest.sav"), "someone's save");
}

TEST_F(Config_Test, ShortBatteryFileFillsWhatItHolds) {
    put("sram/Short.sav", std::string("\x11\x22\x33", 3));
    Battery_Game game(true);
    ASSERT_TRUE(load_battery_ram(game.emu, battery_ram_path(folder, "Short")));
    EXPECT_EQ(game.emu.machine().save_ram[0], 0x11);
    EXPECT_EQ(game.emu.machine().save_ram[2], 0x33);
    EXPECT_FALSE(load_battery_ram(game.emu, battery_ram_path(folder, "Missing")));
}

TEST(PositionText, FramesAsMinutesAndHours) {
    struct Case {
        int32_t frame;
        const char* text;
    } cases[] = {
        {0, "0:00"},
        {59, "0:00"},
        {60, "0:01"},
        {60 * 75, "1:15"},
        {216000, "60:00"},
        {216060, "1:00:01"},
        {216000 * 2, "2:00:00"},
        {-5, "0:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(position_text(c.frame), c.text);
    }
}

} // namespace
