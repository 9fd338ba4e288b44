// The desktop program around its session on fake devices: the configuration
// folder and its files, battery RAM, quick slots, the Open rules, and the
// commands run through the table with the window's dialogs answered by the
// test. The game is our spine cartridge, which reads both joypads every
// frame (joypad 1 lands in $01) and shows a different picture every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "core/nes_emu.h"
#include "frontend/battery_ram.h"
#include "frontend/desktop.h"
#include "frontend/texts.h"
#include "io/file_io.h"
#include "tests/support/file_bytes.h"
#include "tests/support/frontend_fakes.h"
#include "tests/support/runner.h"
#include "tests/support/temp_folder.h"
#include "tests/support/write_faults.h"

namespace {

class Desktop_Test : public ::testing::Test {
protected:
    void SetUp() override {
        game = dir / "Quest.nes";
        write_bytes(game, spine_image(false));
        ASSERT_EQ(rig.start(dir / "config"), nullptr);
    }
    void open(const std::string& path) {
        rig.desktop.open_cartridge(path);
        ASSERT_TRUE(rig.desktop.game_loaded()) << rig.view.status;
    }
    uint8_t ram(int address) { return uint8_t(rig.session.recorder().machine().peek(address)); }
    std::string config(const std::string& name) { return dir / ("config/Vantarex/" + name); }

    Temp_Folder dir;
    std::string game;
    Desktop_Rig rig;
};

TEST_F(Desktop_Test, CommandsThatNeedAGameDoNothingWithoutOne) {
    for (int id : {int(cmd_reset), int(cmd_pause), int(cmd_next_frame), int(cmd_rewind),
                   int(cmd_fast_forward), int(cmd_quick_save_0), int(cmd_quick_load_0) + 9}) {
        SCOPED_TRACE(id);
        rig.command(id);
        EXPECT_EQ(rig.session.run_state(), Session::no_game);
        EXPECT_FALSE(rig.session.tick());
    }
    EXPECT_FALSE(rig.view.checked[cmd_rewind]);
}

// Each command that needs a file asks the window's dialog for it, and does
// what its menu item says with the file chosen; a cancelled dialog does
// nothing.
TEST_F(Desktop_Test, FileCommandsTakeThePathTheDialogChose) {
    rig.view.chosen = game;
    ASSERT_TRUE(rig.command(cmd_open));
    ASSERT_TRUE(rig.desktop.game_loaded()) << rig.view.status;
    EXPECT_EQ(rig.desktop.game_name(), "Quest");
    rig.ticks(40);
    struct Case {
        command_id id;
        std::string file;
    } saves[] = {
        {cmd_save_movie, dir / "chosen.film"},
        {cmd_save_snapshot, dir / "chosen.sav"},
        {cmd_save_screenshot, dir / "chosen.png"},
    };
    for (const Case& c : saves) {
        SCOPED_TRACE(c.file);
        rig.view.chosen = c.file;
        ASSERT_TRUE(rig.command(c.id));
        EXPECT_TRUE(file_exists(c.file));
    }
    rig.ticks(20);
    rig.view.chosen = dir / "chosen.film";
    rig.command(cmd_play_movie);
    EXPECT_EQ(rig.position(), 0) << "a film plays from its start";
    rig.view.chosen = dir / "chosen.sav";
    rig.command(cmd_load_snapshot);
    EXPECT_EQ(rig.position(), 40) << "a snapshot goes on from its moment";
    EXPECT_EQ(rig.view.dialogs,
              (std::vector<std::string>{"Open cartridge", "Save film", "Save snapshot",
                                        "Save screenshot", "Play film", "Load snapshot"}));

    rig.view.chosen.clear();
    for (int id : {int(cmd_save_movie), int(cmd_open), int(cmd_play_movie)}) rig.command(id);
    EXPECT_EQ(rig.session.film().end(), 40) << "cancelled dialogs change nothing";
    EXPECT_EQ(rig.position(), 40);
    EXPECT_EQ(rig.view.notices.size(), 1u) << "only the screenshot's notice";
}

TEST_F(Desktop_Test, SoundDialogSettingsReopenTheOutput) {
    open(game);
    rig.ticks(2);
    rig.command(cmd_configure_sound); // cancelled: the output stays
    rig.ticks(1);
    ASSERT_EQ(rig.outputs.size(), 1u);

    sound_settings_t chosen;
    chosen.sample_rate = 22050;
    chosen.effects = 1;
    rig.view.sound_edit = &chosen;
    rig.command(cmd_configure_sound);
    rig.ticks(1);
    ASSERT_EQ(rig.outputs.size(), 2u);
    EXPECT_EQ(rig.outputs[1]->rate, 22050);
    EXPECT_EQ(rig.outputs[1]->channels, 2);
    ASSERT_EQ(rig.desktop.shut_down(), nullptr);
    sound_settings_t saved;
    read_settings(config(""), &saved);
    EXPECT_EQ(saved.sample_rate, 22050) << "sound.cfg keeps the dialog's choice";
}

TEST_F(Desktop_Test, WindowCommandsLayTheWindowOut) {
    rig.command(cmd_window_scale_1 + 2);
    EXPECT_EQ(rig.view.layout.window_scale, 3);
    EXPECT_EQ(rig.view.layout.full_screen, 0);
    rig.command(cmd_full_screen);
    EXPECT_EQ(rig.view.layout.window_scale, 3) << "full screen keeps the chosen size";
    EXPECT_EQ(rig.view.layout.full_screen, 1);
    rig.command(cmd_window_scale_1);
    EXPECT_EQ(rig.view.layout.full_screen, 0) << "a size leaves full screen";
    EXPECT_EQ(rig.desktop.view_settings().window_scale, 1);
    rig.command(cmd_status_bar);
    EXPECT_FALSE(rig.view.status_bar);
    EXPECT_FALSE(rig.view.closed);
    rig.command(cmd_exit);
    EXPECT_TRUE(rig.view.closed);
}

TEST_F(Desktop_Test, QuickSlotsSeekInMemoryThenReadTheirFiles) {
    open(game);
    rig.ticks(30);
    rig.desktop.quick_save(3);
    EXPECT_EQ(rig.desktop.quick_slot_position(3), 30);
    EXPECT_EQ(rig.desktop.quick_slot_path(3), config("snap/Quest.3.sav"));
    EXPECT_TRUE(file_exists(config("snap/Quest.3.sav")));

    rig.ticks(40);
    rig.desktop.quick_load(3); // from the history in memory: the film keeps its end
    EXPECT_EQ(rig.position(), 30);
    EXPECT_EQ(rig.session.film().end(), 70);

    rig.command(cmd_reset); // forgets the positions and the history
    EXPECT_EQ(rig.desktop.quick_slot_position(3), -1);
    rig.ticks(5);
    rig.desktop.quick_load(3); // now from the slot's file
    EXPECT_EQ(rig.session.film().end(), 30);
    EXPECT_EQ(rig.position(), 30);
    rig.session.tick();
    EXPECT_EQ(rig.session.film().end(), 31);
}

TEST_F(Desktop_Test, QuickLoadOfATrimmedPositionDoesNothingThenReadsTheFile) {
    open(game);
    rig.ticks(10);
    rig.desktop.quick_save(0);
    rig.ticks(10);
    // Taking over before the saved moment trims it out of the history.
    rig.keys->rewind = -1;
    rig.ticks(15);
    rig.keys->rewind = 1;
    rig.keys->pads = joypad_b;
    rig.session.tick();
    ASSERT_LT(rig.session.film().end(), 10);
    const int32_t end = rig.session.film().end();

    rig.desktop.quick_load(0);
    EXPECT_EQ(rig.session.film().end(), end) << "first press: nothing";
    EXPECT_EQ(rig.desktop.quick_slot_position(0), -1);
    rig.desktop.quick_load(0);
    EXPECT_EQ(rig.session.film().end(), 10) << "second press: the slot's file";
}

// An error while running (here the sound device) stops the game; its battery
// RAM is saved before the game is forgotten.
TEST_F(Desktop_Test, RunTimeErrorStopsTheGameAfterSavingItsBattery) {
    write_bytes(game, spine_image(true));
    open(game);
    rig.ticks(10);
    std::fill_n(rig.session.recorder().machine().save_ram, 8192, uint8_t(0x6E));
    ASSERT_FALSE(rig.outputs.empty());
    rig.outputs.back()->write_error = "Sound device failed";
    rig.ticks(1);
    EXPECT_EQ(rig.session.run_state(), Session::no_game);
    EXPECT_EQ(rig.view.status, "Sound device failed");
    EXPECT_GT(rig.screen->clears, 0);
    EXPECT_TRUE(rig.desktop.game_name().empty());
    Gzip_File_Reader_u battery;
    ASSERT_EQ(battery.open(config("sram/Quest.sav")), nullptr);
    std::vector<uint8_t> saved(8192);
    ASSERT_EQ(battery.read(saved.data(), 8192), nullptr);
    EXPECT_EQ(saved, std::vector<uint8_t>(8192, 0x6E));
}

TEST_F(Desktop_Test, SettingsAndBindingsAreWrittenAtShutdown) {
    rig.command(cmd_record_indefinitely);
    rig.command(cmd_status_bar);
    sound_settings_t s;
    s.sample_rate = 32000;
    s.echo_depth = 7;
    rig.session.set_sound_settings(s);
    EXPECT_EQ(rig.desktop.shut_down(), nullptr);
    EXPECT_EQ(read_text(config("input.cfg")).size() > 0, true);

    Desktop_Rig again;
    ASSERT_EQ(again.start(dir / "config"), nullptr);
    EXPECT_TRUE(again.session.record_indefinitely());
    EXPECT_TRUE(again.view.checked[cmd_record_indefinitely]);
    EXPECT_FALSE(again.view.status_bar);
    EXPECT_EQ(again.session.sound_settings().sample_rate, 32000);
    EXPECT_EQ(again.session.sound_settings().echo_depth, 7);
    EXPECT_EQ(again.keys->loads, 1);
    EXPECT_EQ(again.keys->defaults, 0);
}

// A settings file that is there but cannot be read (input.cfg with the
// player's bindings, core.cfg) is named with the reason, the defaults play,
// and quitting leaves it as it was.
TEST_F(Desktop_Test, SettingsThatCannotBeReadAreNotReplaced) {
    Obey_File_Permissions obey;
    if (!obey.active()) GTEST_SKIP() << "file permissions cannot be made to hold here";
    struct Case {
        const char* file;
        const char* what;
    };
    const Case cases[] = {{"input.cfg", "the key bindings"}, {"core.cfg", "the settings"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Temp_Folder base;
        ASSERT_TRUE(make_folder(base / "Vantarex"));
        const std::string path = base / ("Vantarex/" + std::string(c.file));
        write_text(path, "the player's own");
        ASSERT_EQ(chmod(path.c_str(), 0), 0);
        Desktop_Rig r;
        ASSERT_EQ(r.start(base.path()), nullptr);
        EXPECT_EQ(r.view.notices,
                  std::vector<std::string>{"Couldn't read " + std::string(c.what) + " " + path +
                                           ": Permission denied; they will not "
                                           "be saved this session"});
        EXPECT_EQ(r.keys->defaults, 1);
        r.command(cmd_record_indefinitely);
        EXPECT_EQ(r.desktop.shut_down(), nullptr);
        ASSERT_EQ(chmod(path.c_str(), 0600), 0);
        EXPECT_EQ(read_text(path), "the player's own");
        EXPECT_TRUE(file_exists(base / "Vantarex/sound.cfg")) << "the others are written";
    }
}

TEST_F(Desktop_Test, NewUserGetsTheDefaultBindings) {
    EXPECT_EQ(rig.keys->loads, 0);
    EXPECT_EQ(rig.keys->defaults, 1);
}

// A configuration folder (or one of its own) that is something else: the
// notice says which path and why, the game plays, and nothing is written
// anywhere. The player's settings still apply where their folder is there.
TEST_F(Desktop_Test, ConfigurationFolderThatIsNotAFolderTurnsSavingOff) {
    write_bytes(game, spine_image(true));
    struct Case {
        const char* name;
        const char* wrong; // below the base folder
        const char* why;
    };
    const Case cases[] = {
        {"a file for the folder", "Vantarex", " is a file, not a folder"},
        {"a file for sram", "Vantarex/sram", " is a file, not a folder"},
        {"a dangling link for snap", "Vantarex/snap", " is a link to "},
        {"a dangling link for the folder", "Vantarex", " is a link to "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Temp_Folder base;
        const std::string wrong = base / c.wrong;
        if (std::string(c.wrong) != "Vantarex") {
            ASSERT_TRUE(make_folder(base / "Vantarex"));
            core_settings_t status_bar_off;
            status_bar_off.status_bar = 0;
            ASSERT_EQ(write_settings(base / "Vantarex/", status_bar_off), nullptr);
        }
        // With only snap wrong the battery file is still there to be read.
        const bool sram_there = std::string(c.wrong) == "Vantarex/snap";
        std::vector<uint8_t> battery;
        if (sram_there) {
            ASSERT_TRUE(make_folder(base / "Vantarex/sram"));
            Desktop_Rig writer;
            ASSERT_EQ(writer.start(""), nullptr);
            writer.desktop.open_cartridge(game);
            std::fill_n(writer.session.recorder().machine().save_ram, 8192, uint8_t(0x24));
            ASSERT_EQ(
                save_battery_ram(writer.session.recorder(), true, base / "Vantarex/sram/Quest.sav"),
                nullptr);
            battery = read_bytes(base / "Vantarex/sram/Quest.sav");
        }
        if (std::string(c.why) == " is a link to ")
            ASSERT_EQ(symlink((base / "nowhere").c_str(), wrong.c_str()), 0);
        else
            write_text(wrong, "in the way");
        const std::string before = read_text(wrong);

        Desktop_Rig r;
        ASSERT_EQ(r.start(base.path()), nullptr);
        EXPECT_TRUE(r.desktop.config_folder().empty());
        ASSERT_EQ(r.view.notices.size(), 1u);
        const std::string& notice = r.view.notices[0];
        EXPECT_EQ(notice.rfind("Setting up configuration directories: " + wrong + c.why, 0), 0u)
            << notice;
        EXPECT_NE(notice.find("nothing will be saved this session"), std::string::npos);
        EXPECT_EQ(r.view.status_bar, std::string(c.wrong) == "Vantarex")
            << "the settings beside a broken sram or snap are read";

        r.desktop.open_cartridge(game);
        ASSERT_TRUE(r.desktop.game_loaded()) << r.view.status;
        EXPECT_EQ(r.session.recorder().machine().save_ram[100] == 0x24, sram_there);
        std::fill_n(r.session.recorder().machine().save_ram, 8192, uint8_t(0x42));
        r.ticks(5);
        r.desktop.quick_save(0);
        r.desktop.set_active(false);
        EXPECT_EQ(r.desktop.shut_down(), nullptr);
        EXPECT_EQ(read_text(wrong), before);
        EXPECT_FALSE(file_exists(base / "nowhere"));
        EXPECT_EQ(read_bytes(base / "Vantarex/sram/Quest.sav"), battery);
    }
}

TEST_F(Desktop_Test, SaveErrorsNameTheFileAndTheCauseAndTheGamePlaysOn) {
    open(game);
    rig.ticks(5);
    const std::string film = dir / "no/such/folder/x.film";
    const std::string snapshot = dir / "no/such/folder/x.sav";
    rig.desktop.save_movie(film);
    rig.desktop.save_snapshot(snapshot);
    EXPECT_EQ(rig.view.notices,
              (std::vector<std::string>{
                  "Couldn't save the film to " + film + ": No such file or directory",
                  "Couldn't save the snapshot to " + snapshot + ": No such file or directory"}));
    EXPECT_EQ(rig.session.run_state(), Session::running);
    EXPECT_TRUE(rig.session.tick());
}

// With no game loaded an Open that fails is the status text, by the file's
// name; the program stays usable.
TEST_F(Desktop_Test, OpenErrorsWithoutAGameAreTheStatusText) {
    const std::string fifo = dir / "pipe.nes";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    write_text(dir / "junk.nes", std::string(64, 'J'));
    struct Case {
        std::string path;
        std::string status;
    };
    const Case cases[] = {
        {dir / "junk.nes", "Not an iNES file: junk.nes"},
        {fifo, "Couldn't open file: pipe.nes"},    // must not block
        {"/dev/zero", "Couldn't open file: zero"}, // must not read forever
        {dir.path(), "Couldn't open file: " + dir.path().substr(dir.path().rfind('/') + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        rig.desktop.open_cartridge(c.path);
        EXPECT_EQ(rig.view.status, c.status);
        EXPECT_FALSE(rig.desktop.game_loaded());
        EXPECT_FALSE(rig.view.game_loaded);
    }
    open(game);
    EXPECT_TRUE(rig.session.tick());
}

// The player keeps the battery file, the cheat codes and input.cfg in a
// synced folder and links them into the configuration folder: saves go on
// reaching the copies there, and the links stay.
TEST_F(Desktop_Test, LinkedSavesAreWrittenThroughToTheirTargets) {
    write_bytes(game, spine_image(true));
    const std::string synced = dir / "synced";
    ASSERT_TRUE(make_folder(synced));
    ASSERT_TRUE(make_folder(config("cheats")));
    write_text(synced + "/Quest.sav", "older save");
    write_text(synced + "/input.cfg", "older keys");
    write_text(synced + "/Quest.cht", "0000:10 off Older\n");
    ASSERT_EQ(symlink((synced + "/Quest.sav").c_str(), config("sram/Quest.sav").c_str()), 0);
    ASSERT_EQ(symlink((synced + "/input.cfg").c_str(), config("input.cfg").c_str()), 0);
    ASSERT_EQ(symlink((synced + "/Quest.cht").c_str(), config("cheats/Quest.cht").c_str()), 0);
    open(game);
    Cheat_List codes = rig.desktop.cheats();
    ASSERT_EQ(codes.entries().size(), 1u) << "read through the link";
    ASSERT_EQ(codes.set_on(0, true), nullptr);
    rig.desktop.set_cheats(codes);
    std::fill_n(rig.session.recorder().machine().save_ram, 8192, uint8_t(0x3C));
    rig.ticks(2);
    ASSERT_EQ(rig.desktop.shut_down(), nullptr);
    for (const char* name : {"sram/Quest.sav", "input.cfg", "cheats/Quest.cht"}) {
        struct stat st;
        ASSERT_EQ(lstat(config(name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
    }
    Gzip_File_Reader_u battery;
    ASSERT_EQ(battery.open(synced + "/Quest.sav"), nullptr);
    std::vector<uint8_t> saved(8192);
    ASSERT_EQ(battery.read(saved.data(), 8192), nullptr);
    EXPECT_EQ(saved, std::vector<uint8_t>(8192, 0x3C));
    EXPECT_NE(read_text(synced + "/input.cfg"), "older keys");
    EXPECT_NE(read_text(synced + "/Quest.cht"), "0000:10 off Older\n");
}

TEST_F(Desktop_Test, BatteryRamComesBackWithTheGame) {
    write_bytes(game, spine_image(true));
    open(game);
    rig.ticks(2);
    uint8_t* ram = rig.session.recorder().machine().save_ram;
    for (int i = 0; i < 8192; i++) ram[i] = uint8_t(i ^ 0x5A);
    // Opening another game saves this one's battery RAM first.
    rig.desktop.open_cartridge(game);
    ASSERT_TRUE(rig.desktop.game_loaded());
    const uint8_t* back = rig.session.recorder().machine().save_ram;
    int same = 0;
    for (int i = 0; i < 8192; i++) same += back[i] == uint8_t(i ^ 0x5A);
    EXPECT_EQ(same, 8192);
}

TEST_F(Desktop_Test, RecordIndefinitelyTakesEffectAtTheNextTick) {
    rig.desktop.set_record_indefinitely(true);
    open(game);
    rig.keys->ff = true;
    while (rig.session.film().end() < 18100) rig.session.tick();
    EXPECT_EQ(rig.session.film().begin(), 0);
    rig.command(cmd_record_indefinitely);
    EXPECT_FALSE(rig.view.checked[cmd_record_indefinitely]);
    rig.session.tick();
    EXPECT_GT(rig.session.film().begin(), 0) << "no reload needed";
}

TEST_F(Desktop_Test, ResetWorksWithoutSoundOrDisplay) {
    Desktop_Rig bare;
    ASSERT_EQ(bare.desktop.start("", session_platform_t()), nullptr);
    bare.desktop.open_cartridge(game);
    ASSERT_TRUE(bare.desktop.game_loaded()) << bare.view.status;
    bare.ticks(3);
    bare.command(cmd_reset);
    EXPECT_TRUE(bare.session.film().empty());
    EXPECT_TRUE(bare.session.tick());
    EXPECT_EQ(bare.session.film().end(), 1);
}

// Our demo keeps its best scores in battery RAM; a game played in one run of
// the program is in the table of the next, also when the player pressed
// Reset before quitting.
TEST_F(Desktop_Test, HighScoreSurvivesResetAndARestart) {
    const std::string demo = cart_path("demo.nes");
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset before quitting" : "quit from the title");
        const std::string base = dir / (reset ? "reset" : "plain");
        Desktop_Rig first;
        ASSERT_EQ(first.start(base), nullptr);
        first.desktop.open_cartridge(demo);
        ASSERT_TRUE(first.session.history().cartridge().battery_backed());
        // Start, then fly right into the thorn balls (the demo's README).
        for (int i = 0; i < 700; i++) {
            int32_t f = first.session.recorder().tell();
            first.keys->pads = f >= 422  ? joypad_right | joypad_up
                               : f >= 22 ? joypad_right
                               : f >= 20 ? joypad_start
                                         : 0;
            first.session.tick();
        }
        ASSERT_EQ(first.session.recorder().machine().peek(0x00), 0) << "back at the title";
        if (reset) {
            first.keys->pads = 0;
            first.command(cmd_reset);
            first.ticks(30);
        }
        ASSERT_EQ(first.desktop.shut_down(), nullptr);
        ASSERT_TRUE(file_exists(base + "/Vantarex/sram/demo.sav"));

        Desktop_Rig next;
        ASSERT_EQ(next.start(base), nullptr);
        next.desktop.open_cartridge(demo);
        ASSERT_TRUE(next.desktop.game_loaded());
        next.ticks(2);
        const Nes_Machine& m = next.session.recorder().machine();
        const uint8_t best[6] = {0, 0, 0, 0, 6, 0};
        for (int i = 0; i < 6; i++) EXPECT_EQ(m.peek(0x600A + i), best[i]) << i;
        EXPECT_EQ(m.peek(0x6009), 1) << "one game played";
    }
}

// A snapshot or film of another game would bring that game's save RAM, and
// the next exit would write it into this game's battery file.
TEST_F(Desktop_Test, FilesOfAnotherGameAreRefusedAndTheBatteryFileKeepsThisGame) {
    std::vector<uint8_t> other_image = spine_image(true);
    other_image.back() ^= 0xFF; // another CHR ROM, another CRC
    const std::string other = dir / "Other.nes";
    write_bytes(other, other_image);
    open(other);
    std::fill_n(rig.session.recorder().machine().save_ram, 8192, uint8_t(0xBB));
    rig.ticks(30);
    rig.desktop.save_snapshot(dir / "other.sav");
    rig.desktop.save_movie(dir / "other.film");

    const uint32_t other_crc = rig.session.game_crc();
    write_bytes(game, spine_image(true));
    open(game);
    ASSERT_NE(rig.session.game_crc(), other_crc);
    std::fill_n(rig.session.recorder().machine().save_ram, 8192, uint8_t(0xAA));
    rig.ticks(20);
    rig.view.notices.clear();
    rig.desktop.load_snapshot(dir / "other.sav");
    rig.desktop.play_movie(dir / "other.film");
    EXPECT_EQ(rig.view.notices,
              (std::vector<std::string>{"File was made with another cartridge: other.sav",
                                        "File was made with another cartridge: other.film"}));
    EXPECT_EQ(rig.session.run_state(), Session::running) << "the game goes on";
    EXPECT_EQ(rig.session.film().end(), 20);
    EXPECT_EQ(rig.session.recorder().tell(), 20);
    rig.ticks(5);
    EXPECT_EQ(rig.session.film().end(), 25);

    ASSERT_EQ(rig.desktop.shut_down(), nullptr);
    Gzip_File_Reader_u battery;
    ASSERT_EQ(battery.open(config("sram/Quest.sav")), nullptr);
    std::vector<uint8_t> saved(8192);
    ASSERT_EQ(battery.read(saved.data(), 8192), nullptr);
    EXPECT_EQ(saved, std::vector<uint8_t>(8192, 0xAA));
}

// Any byte but 0 turns the effects on: the output opens in stereo.
TEST_F(Desktop_Test, EffectsByteOtherThanOneStillMeansOn) {
    sound_settings_t s;
    s.effects = 7;
    ASSERT_EQ(write_settings(config(""), s), nullptr);
    Desktop_Rig again;
    ASSERT_EQ(again.start(dir / "config"), nullptr);
    again.desktop.open_cartridge(game);
    again.ticks(2);
    ASSERT_FALSE(again.outputs.empty());
    EXPECT_EQ(again.outputs.back()->channels, 2);
}

} // namespace

// What shows over the picture for a moment: the quick slots by the number of
// their keys, reset, the sound's volume, screenshots.
TEST_F(Desktop_Test, ShortMessagesOverThePicture) {
    open(game);
    EXPECT_EQ(rig.view.title, "Quest - Vantarex");
    rig.ticks(30);
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* message;
    } cases[] = {
        {"quick save, Shift+F3", [&] { rig.command(cmd_quick_save_0 + 2); }, "Saved slot 3"},
        {"quick load in memory, F3", [&] { rig.command(cmd_quick_load_0 + 2); }, "Loaded slot 3"},
        {"a slot never saved, F5", [&] { rig.command(cmd_quick_load_0 + 4); }, "Slot 5 is empty"},
        {"reset", [&] { rig.command(cmd_reset); }, "Reset"},
        {"quick load from its file", [&] { rig.command(cmd_quick_load_0 + 2); }, "Loaded slot 3"},
        {"mute", [&] { rig.command(cmd_mute); }, "Sound off"},
        {"mute again", [&] { rig.command(cmd_mute); }, "Sound on"},
        {"volume down", [&] { rig.command(cmd_volume_down); }, "Volume 90%"},
        {"volume up", [&] { rig.command(cmd_volume_up); }, "Volume 100%"},
        {"volume up at the top", [&] { rig.command(cmd_volume_up); }, "Volume 100%"},
        {"pause", [&] { rig.command(cmd_pause); }, "Paused"},
        {"screenshot", [&] { rig.command(cmd_quick_screenshot); }, "Screenshot saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = rig.view.messages.size();
        c.act();
        ASSERT_EQ(rig.view.messages.size(), before + 1);
        EXPECT_EQ(rig.view.messages.back(), c.message);
    }
    for (int i = 0; i < 12; i++) rig.command(cmd_volume_down);
    EXPECT_EQ(rig.view.messages.back(), "Volume 0%");
    rig.command(cmd_mute);
    EXPECT_TRUE(rig.view.checked[cmd_mute]);
    rig.command(cmd_volume_up);
    EXPECT_FALSE(rig.view.checked[cmd_mute]) << "turning it up unmutes";
    rig.command(cmd_mute);
    ASSERT_EQ(rig.desktop.shut_down(), nullptr);
    sound_settings_t saved;
    read_settings(config(""), &saved);
    EXPECT_EQ(saved.volume, 10);
    EXPECT_EQ(saved.mute, 1) << "sound.cfg keeps both";
}

TEST(Game_Title, NamesTheGameWithoutItsEnding) {
    const std::pair<const char*, const char*> cases[] = {
        {"Quest", "Quest - Vantarex"},   {"Quest.nes", "Quest - Vantarex"}, // Quest.nes.gz
        {"Game.NES", "Game - Vantarex"}, {"demo", "demo - Vantarex"},
        {".nes", ".nes - Vantarex"},
    };
    for (const auto& [name, title] : cases) EXPECT_EQ(game_title(name), title) << name;
}
