// The desktop program's tick and commands on fake devices: no window, no sound
// device. The game is our spine cartridge, which reads both joypads every
// frame (joypad 1 lands in $01) and shows a different picture every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "core/nes_emu.h"
#include "frontend/main_frame.h"
#include "io/file_io.h"
#include "tests/support/file_bytes.h"
#include "tests/support/frontend_fakes.h"
#include "tests/support/runner.h"
#include "tests/support/temp_folder.h"

namespace {

class Frame_Test : public ::testing::Test {
protected:
    void SetUp() override {
        game = dir / "Quest.nes";
        write_bytes(game, spine_image(false));
        ASSERT_EQ(rig.start(dir / "config"), nullptr);
    }
    void open(const std::string& path) {
        rig.frame.open_cartridge(path);
        ASSERT_TRUE(rig.frame.game_loaded()) << rig.view.status;
    }
    uint8_t ram(int address) { return uint8_t(rig.frame.recorder().machine().peek(address)); }
    std::string config(const std::string& name) { return dir / ("config/Vantarex/" + name); }

    Temp_Folder dir;
    std::string game;
    Frame_Rig rig;
};

TEST_F(Frame_Test, FirstTicksRecordWithTheShortHistoryPolicy) {
    ASSERT_FALSE(rig.frame.record_indefinitely());
    open(game);
    EXPECT_EQ(rig.view.status, "Recording");
    rig.ticks(3);
    EXPECT_EQ(rig.frame.film().begin(), 0);
    EXPECT_EQ(rig.frame.film().end(), 3);
    EXPECT_EQ(rig.view.slider_end, 3);
    EXPECT_EQ(rig.view.slider_position, 3);
    EXPECT_EQ(rig.screen->presents, 3);
    // One packet of sound a frame, mono at the default rate.
    ASSERT_EQ(rig.outputs.size(), 1u);
    EXPECT_EQ(rig.outputs[0]->rate, 44100);
    EXPECT_EQ(rig.outputs[0]->channels, 1);
    EXPECT_EQ(rig.outputs[0]->packet_samples, 2940);
    EXPECT_EQ(rig.outputs[0]->writes.size(), 3u);
}

TEST_F(Frame_Test, EmptyHistoryGivesTheSliderNoRange) {
    EXPECT_FALSE(rig.view.game_loaded);
    EXPECT_EQ(rig.view.slider_begin, 0);
    EXPECT_EQ(rig.view.slider_end, 0);
    open(game);
    EXPECT_TRUE(rig.view.game_loaded);
    EXPECT_EQ(rig.view.slider_end, 0);
}

TEST_F(Frame_Test, HoldingRewindAtTheStartOnlyShowsPaused) {
    open(game);
    rig.keys->rewind = -1;
    rig.ticks(2);
    EXPECT_EQ(rig.view.status, "Paused");
    EXPECT_TRUE(rig.frame.film().empty());
    EXPECT_EQ(rig.screen->presents, 0);

    rig.keys->rewind = 1;
    rig.ticks(5);
    rig.keys->rewind = -1;
    for (int i = 0; i < 10; i++) rig.frame.tick();
    EXPECT_EQ(rig.position(), 0);
    EXPECT_FALSE(rig.frame.tick());
    EXPECT_EQ(rig.view.status, "Paused");
    EXPECT_EQ(rig.frame.film().end(), 5) << "rewinding records nothing";
}

TEST_F(Frame_Test, ReversalStepsTwoFramesInItsFirstTick) {
    open(game);
    rig.ticks(100);
    ASSERT_EQ(rig.position(), 100);
    rig.keys->rewind = -1;
    rig.frame.tick();
    EXPECT_EQ(rig.position(), 98);
    EXPECT_EQ(rig.view.status, "Rewinding");
    EXPECT_TRUE(rig.view.checked[cmd_rewind]);
    rig.frame.tick();
    EXPECT_EQ(rig.position(), 97);

    rig.keys->rewind = 1;
    rig.frame.tick();
    EXPECT_EQ(rig.position(), 99) << "the first forward step repeats the shown frame";
    EXPECT_EQ(rig.view.status, "Playing");
    EXPECT_FALSE(rig.view.checked[cmd_rewind]);
    rig.frame.tick();
    EXPECT_EQ(rig.position(), 100);
    rig.frame.tick();
    EXPECT_EQ(rig.view.status, "Recording");
    EXPECT_EQ(rig.frame.film().end(), 101);
}

TEST_F(Frame_Test, RewindCommandTogglesTheDirectionThroughTheInput) {
    open(game);
    rig.ticks(20);
    rig.frame.command(cmd_rewind);
    EXPECT_EQ(rig.keys->rewind, -1);
    rig.ticks(3);
    EXPECT_EQ(rig.position(), 16);
    rig.frame.command(cmd_rewind);
    EXPECT_EQ(rig.keys->rewind, 1);
}

TEST_F(Frame_Test, ButtonPressedDuringReplayTakesOverFromTheShownFrame) {
    open(game);
    rig.ticks(200);
    rig.keys->rewind = -1;
    rig.ticks(50);
    rig.keys->rewind = 1;
    rig.ticks(10);
    const int32_t at = rig.position();
    ASSERT_LT(at, 200);
    EXPECT_EQ(rig.view.status, "Playing");

    rig.keys->pads = joypad_a;
    rig.frame.tick();
    EXPECT_EQ(rig.frame.film().end(), at + 1) << "the future after the shown frame is gone";
    EXPECT_EQ(rig.view.status, "Recording");
    rig.ticks(2);
    EXPECT_EQ(ram(0x01), joypad_a) << "the game reads the new input";
    EXPECT_EQ(rig.frame.film().end(), at + 3);
}

TEST_F(Frame_Test, FastForwardRampsToTenFramesPerTickAndBack) {
    open(game);
    rig.keys->ff = true;
    std::vector<int> steps;
    for (int i = 0; i < 12; i++) {
        int32_t before = rig.frame.film().empty() ? 0 : rig.frame.film().end();
        rig.frame.tick();
        steps.push_back(rig.frame.film().end() - before);
    }
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10}));
    EXPECT_TRUE(rig.view.checked[cmd_fast_forward]);
    rig.keys->ff = false;
    steps.clear();
    for (int i = 0; i < 11; i++) {
        int32_t before = rig.frame.film().end();
        rig.frame.tick();
        steps.push_back(rig.frame.film().end() - before);
    }
    EXPECT_EQ(steps, (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1}));
    // Every step of a fast tick polls the input afresh; one picture a tick.
    EXPECT_EQ(rig.screen->presents, 23);
}

TEST_F(Frame_Test, NextFrameRunsOneTickAndPausesAgain) {
    open(game);
    rig.ticks(5);
    rig.frame.command(cmd_pause);
    EXPECT_EQ(rig.frame.run_state(), Main_Frame::paused);
    EXPECT_EQ(rig.view.status, "Paused");
    EXPECT_TRUE(rig.outputs.back()->paused);
    EXPECT_FALSE(rig.frame.tick());

    rig.frame.command(cmd_next_frame);
    EXPECT_TRUE(rig.frame.tick());
    EXPECT_EQ(rig.frame.run_state(), Main_Frame::paused);
    EXPECT_EQ(rig.frame.film().end(), 6);
    EXPECT_FALSE(rig.frame.tick());
    EXPECT_EQ(rig.view.status, "Paused");

    rig.frame.command(cmd_pause);
    EXPECT_EQ(rig.frame.run_state(), Main_Frame::running);
    EXPECT_FALSE(rig.outputs.back()->paused);
}

TEST_F(Frame_Test, CommandsThatNeedAGameDoNothingWithoutOne) {
    for (int id : {int(cmd_reset), int(cmd_pause), int(cmd_next_frame), int(cmd_rewind),
                   int(cmd_fast_forward), int(cmd_quick_save_0), int(cmd_quick_load_0) + 9}) {
        SCOPED_TRACE(id);
        rig.frame.command(id);
        EXPECT_EQ(rig.frame.run_state(), Main_Frame::no_game);
        EXPECT_FALSE(rig.frame.tick());
    }
    EXPECT_FALSE(rig.view.checked[cmd_rewind]);
}

TEST_F(Frame_Test, QuickSlotsSeekInMemoryThenReadTheirFiles) {
    open(game);
    rig.ticks(30);
    rig.frame.quick_save(3);
    EXPECT_EQ(rig.frame.quick_slot_position(3), 30);
    EXPECT_EQ(rig.frame.quick_slot_path(3), config("snap/Quest.3.sav"));
    EXPECT_TRUE(file_exists(config("snap/Quest.3.sav")));

    rig.ticks(40);
    rig.frame.quick_load(3); // from the history in memory: the film keeps its end
    EXPECT_EQ(rig.position(), 30);
    EXPECT_EQ(rig.frame.film().end(), 70);

    rig.frame.command(cmd_reset); // forgets the positions and the history
    EXPECT_EQ(rig.frame.quick_slot_position(3), -1);
    rig.ticks(5);
    rig.frame.quick_load(3); // now from the slot's file
    EXPECT_EQ(rig.frame.film().end(), 30);
    EXPECT_EQ(rig.position(), 30);
    rig.frame.tick();
    EXPECT_EQ(rig.frame.film().end(), 31);
}

TEST_F(Frame_Test, QuickLoadOfATrimmedPositionDoesNothingThenReadsTheFile) {
    open(game);
    rig.ticks(10);
    rig.frame.quick_save(0);
    rig.ticks(10);
    // Taking over before the saved moment trims it out of the history.
    rig.keys->rewind = -1;
    rig.ticks(15);
    rig.keys->rewind = 1;
    rig.keys->pads = joypad_b;
    rig.frame.tick();
    ASSERT_LT(rig.frame.film().end(), 10);
    const int32_t end = rig.frame.film().end();

    rig.frame.quick_load(0);
    EXPECT_EQ(rig.frame.film().end(), end) << "first press: nothing";
    EXPECT_EQ(rig.frame.quick_slot_position(0), -1);
    rig.frame.quick_load(0);
    EXPECT_EQ(rig.frame.film().end(), 10) << "second press: the slot's file";
}

TEST_F(Frame_Test, SliderDragWhilePausedShowsAKeyframeAndStaysPaused) {
    rig.frame.set_record_indefinitely(true);
    open(game);
    rig.ticks(4000);
    rig.frame.command(cmd_pause);
    const int presents = rig.screen->presents;

    const int32_t first = rig.frame.recorder().nearest_keyframe(1900);
    const int32_t second = rig.frame.recorder().nearest_keyframe(3500);
    ASSERT_NE(first, 1900);
    ASSERT_NE(second, 3500);

    rig.frame.slider_moved(1900);
    EXPECT_EQ(rig.frame.run_state(), Main_Frame::running);
    rig.frame.tick(); // shows the frame it went to, then pauses
    EXPECT_EQ(rig.frame.run_state(), Main_Frame::paused);
    EXPECT_EQ(rig.screen->presents, presents + 1);
    EXPECT_EQ(rig.frame.shown_frame(), first);
    rig.frame.slider_moved(3500);
    rig.frame.tick();
    rig.frame.slider_released(3500);
    EXPECT_EQ(rig.frame.run_state(), Main_Frame::paused);
    EXPECT_EQ(rig.position(), second);
    EXPECT_EQ(rig.frame.film().end(), 4000);
}

TEST_F(Frame_Test, ShortHistoryStopsRewindingFiveMinutesBeforeTheEnd) {
    open(game);
    const int32_t kept = 18000;
    rig.keys->ff = true; // ten frames a tick
    while (rig.frame.film().end() < kept + 300) rig.frame.tick();
    rig.keys->ff = false;
    rig.ticks(12);
    // Trimmed before each tick's step: 18000 frames and the one just played.
    const int32_t end = rig.frame.film().end();
    EXPECT_EQ(rig.frame.film().begin(), end - kept - 1);

    // Rewinding all the way stops at the oldest kept frame.
    rig.frame.slider_moved(end - kept + 30);
    rig.frame.tick();
    rig.frame.slider_released(end - kept + 30);
    rig.keys->rewind = -1;
    for (int i = 0; i < 100 && rig.view.status != "Paused"; i++) rig.frame.tick();
    EXPECT_EQ(rig.view.status, "Paused");
    EXPECT_LE(rig.position(), end - kept);
    EXPECT_GE(rig.position(), rig.frame.film().begin());
    EXPECT_EQ(rig.frame.film().end(), end);
}

TEST_F(Frame_Test, MovieShorterThanTheKeptHistoryPlaysFromItsStart) {
    open(game);
    rig.keys->pads = joypad_right;
    rig.ticks(120);
    rig.keys->pads = 0;
    rig.ticks(80);
    rig.frame.save_movie(dir / "play.film");
    ASSERT_TRUE(rig.view.notices.empty()) << rig.view.notices[0];

    rig.frame.play_movie(dir / "play.film");
    ASSERT_TRUE(rig.frame.game_loaded()) << rig.view.status;
    EXPECT_EQ(rig.position(), 0);
    rig.ticks(100);
    EXPECT_EQ(rig.position(), 100) << "the film plays, not stuck at its first frame";
    EXPECT_EQ(rig.view.status, "Playing");
    EXPECT_EQ(rig.frame.film().end(), 200);
}

TEST_F(Frame_Test, FailedSnapshotLoadStopsTheGameAfterSavingItsBattery) {
    write_bytes(game, spine_image(true));
    open(game);
    rig.ticks(10);
    write_text(dir / "bad.sav", "this is not a snapshot");
    rig.frame.load_snapshot(dir / "bad.sav");
    EXPECT_EQ(rig.frame.run_state(), Main_Frame::no_game);
    EXPECT_FALSE(rig.view.status.empty());
    EXPECT_NE(rig.view.status, "Recording");
    EXPECT_GT(rig.screen->clears, 0);
    EXPECT_TRUE(file_exists(config("sram/Quest.sav")))
        << "battery RAM saved before the game is forgotten";
    EXPECT_TRUE(rig.frame.game_name().empty());

    // A file that does not open is passed over.
    open(game);
    rig.frame.load_snapshot(dir / "missing.sav");
    EXPECT_EQ(rig.frame.run_state(), Main_Frame::running);
}

TEST_F(Frame_Test, NoSoundDeviceShowsOneNoticeAndPlaysOn) {
    rig.fail_sound_open = err_opening_output;
    open(game);
    rig.ticks(5);
    rig.frame.set_sound_settings(rig.frame.sound_settings()); // reopens next tick
    rig.ticks(5);
    EXPECT_EQ(rig.frame.film().end(), 10);
    EXPECT_EQ(rig.silent_outputs, 2);
    EXPECT_EQ(rig.view.notices, std::vector<std::string>{"Opening output device"});
    EXPECT_EQ(rig.frame.run_state(), Main_Frame::running);
}

TEST_F(Frame_Test, SoundSettingsReopenTheOutput) {
    open(game);
    rig.ticks(2);
    sound_settings_t s = rig.frame.sound_settings();
    s.sample_rate = 22050;
    s.effects = 1;
    rig.frame.set_sound_settings(s);
    rig.ticks(2);
    ASSERT_EQ(rig.outputs.size(), 2u);
    EXPECT_EQ(rig.outputs[1]->rate, 22050);
    EXPECT_EQ(rig.outputs[1]->channels, 2);
    EXPECT_EQ(rig.outputs[1]->packet_samples, 1470);
    // A frame of stereo sound: 367 or 368 pairs.
    EXPECT_NEAR(double(rig.outputs[1]->writes.back()), 735.0, 2.0);
    EXPECT_EQ(rig.outputs[1]->writes.back() % 2, 0);
}

TEST_F(Frame_Test, SettingsAndBindingsAreWrittenAtShutdown) {
    rig.frame.command(cmd_record_indefinitely);
    rig.frame.command(cmd_status_bar);
    sound_settings_t s;
    s.sample_rate = 32000;
    s.echo_depth = 7;
    rig.frame.set_sound_settings(s);
    EXPECT_EQ(rig.frame.shut_down(), nullptr);
    EXPECT_EQ(read_text(config("input.cfg")).size() > 0, true);

    Frame_Rig again;
    ASSERT_EQ(again.start(dir / "config"), nullptr);
    EXPECT_TRUE(again.frame.record_indefinitely());
    EXPECT_TRUE(again.view.checked[cmd_record_indefinitely]);
    EXPECT_FALSE(again.view.status_bar);
    EXPECT_EQ(again.frame.sound_settings().sample_rate, 32000);
    EXPECT_EQ(again.frame.sound_settings().echo_depth, 7);
    EXPECT_EQ(again.keys->loads, 1);
    EXPECT_EQ(again.keys->defaults, 0);
}

TEST_F(Frame_Test, NewUserGetsTheDefaultBindings) {
    EXPECT_EQ(rig.keys->loads, 0);
    EXPECT_EQ(rig.keys->defaults, 1);
}

TEST_F(Frame_Test, InputThatFailsToStartIsLeftOut) {
    Frame_Rig other;
    main_frame_platform_t p;
    auto in = std::make_unique<Fake_Input>();
    in->init_error = "Enumerating joysticks";
    p.controls = std::move(in);
    ASSERT_EQ(other.frame.start("", std::move(p)), nullptr);
    EXPECT_EQ(other.frame.controls(), nullptr);
    EXPECT_EQ(other.view.status, "Enumerating joysticks");
    other.frame.open_cartridge(game);
    EXPECT_TRUE(other.frame.tick());
}

TEST_F(Frame_Test, ConfigurationFolderThatIsAFileFailsTheStart) {
    Temp_Folder other;
    write_text(other / "Vantarex", "a file where the folder should be");
    Frame_Rig rig2;
    EXPECT_STREQ(rig2.start(other.path()), "Setting up configuration directories");
    EXPECT_TRUE(rig2.frame.config_folder().empty());
}

TEST_F(Frame_Test, OpenErrorsStopAndTheProgramStaysUsable) {
    open(game);
    rig.ticks(3);
    write_text(dir / "junk.nes", std::string(64, 'J'));
    rig.frame.open_cartridge(dir / "junk.nes");
    EXPECT_EQ(rig.frame.run_state(), Main_Frame::no_game);
    EXPECT_EQ(rig.view.status, "Not an iNES file");
    EXPECT_FALSE(rig.view.game_loaded);
    EXPECT_FALSE(rig.frame.tick());
    open(game);
    EXPECT_TRUE(rig.frame.tick());
}

} // namespace

namespace {

// frame -> picture CRC, from a --hashes file.
std::map<int, std::string> runner_pictures(const std::string& path) {
    std::map<int, std::string> out;
    for (const hash_line_t& line : read_hash_lines(path)) out[line.frame] = line.picture;
    return out;
}

std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

TEST_F(Frame_Test, FilmsMoveBetweenTheWindowAndTheRunner) {
    // Played in the program's tick with changing input, replayed by the runner.
    open(game);
    std::map<int, std::string> played;
    for (int i = 0; i < 300; i++) {
        rig.keys->pads = (i / 25) % 3 == 0 ? joypad_a : (i / 25) % 3 == 1 ? joypad_left : 0;
        rig.frame.tick();
        played[rig.frame.shown_frame()] = hex(picture_crc(*rig.frame.recorder().frame()));
    }
    rig.frame.save_movie(dir / "window.film");
    ASSERT_TRUE(rig.view.notices.empty());
    Runner_Result r = run_runner(
        {"--film", dir / "window.film", "--hashes", dir / "w.txt", cart_path("spine.nes")});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(runner_pictures(dir / "w.txt"), played);

    // Made by the runner, played in the program.
    std::ofstream(dir / "in.txt") << "0 -\n30 R\n80 AB\n150 -\n200 U\n";
    r = run_runner({"--frames", "250", "--input", dir / "in.txt", "--hashes", dir / "r.txt",
                    "--save-film", dir / "runner.film", cart_path("spine.nes")});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    rig.keys->pads = 0;
    rig.frame.play_movie(dir / "runner.film");
    ASSERT_TRUE(rig.frame.game_loaded()) << rig.view.status;
    std::map<int, std::string> replayed;
    for (int i = 0; i < 250; i++) {
        rig.frame.tick();
        replayed[rig.frame.shown_frame()] = hex(picture_crc(*rig.frame.recorder().frame()));
    }
    EXPECT_EQ(replayed, runner_pictures(dir / "r.txt"));
    EXPECT_EQ(rig.view.status, "Recording") << "past the film's end play goes on live";
}

} // namespace

namespace {

TEST_F(Frame_Test, SaveErrorsAreShownAndTheGamePlaysOn) {
    open(game);
    rig.ticks(5);
    rig.frame.save_movie(dir / "no/such/folder/x.film");
    rig.frame.save_snapshot(dir / "no/such/folder/x.sav");
    EXPECT_EQ(rig.view.notices, (std::vector<std::string>{"Couldn't open file for writing",
                                                          "Couldn't open file for writing"}));
    EXPECT_EQ(rig.frame.run_state(), Main_Frame::running);
    EXPECT_TRUE(rig.frame.tick());
}

TEST_F(Frame_Test, OnlyRegularFilesOpen) {
    const std::string fifo = dir / "pipe.nes";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero"), dir.path()}) {
        SCOPED_TRACE(path);
        rig.frame.open_cartridge(path); // must not block or read forever
        EXPECT_EQ(rig.view.status, "Couldn't open file");
        EXPECT_FALSE(rig.frame.game_loaded());
    }
}

TEST_F(Frame_Test, BatteryFileReplacesALinkPlantedInItsPlace) {
    write_bytes(game, spine_image(true));
    const std::string victim = dir / "victim.txt";
    write_text(victim, "not yours");
    ASSERT_EQ(symlink(victim.c_str(), config("sram/Quest.sav").c_str()), 0);
    open(game);
    rig.ticks(2);
    ASSERT_EQ(rig.frame.shut_down(), nullptr);
    EXPECT_EQ(read_text(victim), "not yours");
    struct stat st;
    ASSERT_EQ(lstat(config("sram/Quest.sav").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(Frame_Test, BatteryRamComesBackWithTheGame) {
    write_bytes(game, spine_image(true));
    open(game);
    rig.ticks(2);
    uint8_t* ram = rig.frame.recorder().machine().save_ram;
    for (int i = 0; i < 8192; i++) ram[i] = uint8_t(i ^ 0x5A);
    // Opening another game saves this one's battery RAM first.
    rig.frame.open_cartridge(game);
    ASSERT_TRUE(rig.frame.game_loaded());
    const uint8_t* back = rig.frame.recorder().machine().save_ram;
    int same = 0;
    for (int i = 0; i < 8192; i++) same += back[i] == uint8_t(i ^ 0x5A);
    EXPECT_EQ(same, 8192);
}

TEST_F(Frame_Test, RecordIndefinitelyTakesEffectAtTheNextTick) {
    rig.frame.set_record_indefinitely(true);
    open(game);
    rig.keys->ff = true;
    while (rig.frame.film().end() < 18100) rig.frame.tick();
    EXPECT_EQ(rig.frame.film().begin(), 0);
    rig.frame.command(cmd_record_indefinitely);
    EXPECT_FALSE(rig.view.checked[cmd_record_indefinitely]);
    rig.frame.tick();
    EXPECT_GT(rig.frame.film().begin(), 0) << "no reload needed";
}

TEST_F(Frame_Test, ResetWorksWithoutSoundOrDisplay) {
    Frame_Rig bare;
    ASSERT_EQ(bare.frame.start("", main_frame_platform_t()), nullptr);
    bare.frame.open_cartridge(game);
    ASSERT_TRUE(bare.frame.game_loaded()) << bare.view.status;
    bare.ticks(3);
    bare.frame.command(cmd_reset);
    EXPECT_TRUE(bare.frame.film().empty());
    EXPECT_TRUE(bare.frame.tick());
    EXPECT_EQ(bare.frame.film().end(), 1);
}

} // namespace

namespace {

// Our demo keeps its best scores in battery RAM; a game played in one run of
// the program is in the table of the next.
TEST_F(Frame_Test, HighScoreSurvivesARestart) {
    const std::string demo = cart_path("demo.nes");
    open(demo);
    ASSERT_TRUE(rig.frame.cartridge().battery_backed());
    // Start, then fly right into the thorn balls (the demo's README).
    for (int i = 0; i < 700; i++) {
        int32_t f = rig.frame.recorder().tell();
        rig.keys->pads = f >= 422  ? joypad_right | joypad_up
                         : f >= 22 ? joypad_right
                         : f >= 20 ? joypad_start
                                   : 0;
        rig.frame.tick();
    }
    ASSERT_EQ(ram(0x00), 0) << "back at the title after the game";
    ASSERT_EQ(rig.frame.shut_down(), nullptr);
    ASSERT_TRUE(file_exists(config("sram/demo.sav")));

    Frame_Rig next;
    ASSERT_EQ(next.start(dir / "config"), nullptr);
    next.frame.open_cartridge(demo);
    ASSERT_TRUE(next.frame.game_loaded());
    next.ticks(2);
    const Nes_Machine& m = next.frame.recorder().machine();
    const uint8_t best[6] = {0, 0, 0, 0, 6, 0};
    for (int i = 0; i < 6; i++) EXPECT_EQ(m.peek(0x600A + i), best[i]) << i;
    EXPECT_EQ(m.peek(0x6009), 1) << "one game played";
}

} // namespace

// A snapshot or film of another game would bring that game's save RAM, and
// the next exit would write it into this game's battery file.
TEST_F(Frame_Test, FilesOfAnotherGameAreRefusedAndTheBatteryFileKeepsThisGame) {
    std::vector<uint8_t> other_image = spine_image(true);
    other_image.back() ^= 0xFF; // another CHR ROM, another CRC
    const std::string other = dir / "Other.nes";
    write_bytes(other, other_image);
    open(other);
    std::fill_n(rig.frame.recorder().machine().save_ram, 8192, uint8_t(0xBB));
    rig.ticks(30);
    rig.frame.save_snapshot(dir / "other.sav");
    rig.frame.save_movie(dir / "other.film");

    const uint32_t other_crc = rig.frame.game_crc();
    write_bytes(game, spine_image(true));
    open(game);
    ASSERT_NE(rig.frame.game_crc(), other_crc);
    std::fill_n(rig.frame.recorder().machine().save_ram, 8192, uint8_t(0xAA));
    rig.ticks(20);
    rig.view.notices.clear();
    rig.frame.load_snapshot(dir / "other.sav");
    rig.frame.play_movie(dir / "other.film");
    EXPECT_EQ(rig.view.notices,
              std::vector<std::string>(2, "File was made with another cartridge"));
    EXPECT_EQ(rig.frame.run_state(), Main_Frame::running) << "the game goes on";
    EXPECT_EQ(rig.frame.film().end(), 20);
    EXPECT_EQ(rig.frame.recorder().tell(), 20);
    rig.ticks(5);
    EXPECT_EQ(rig.frame.film().end(), 25);

    ASSERT_EQ(rig.frame.shut_down(), nullptr);
    Gzip_File_Reader_u battery;
    ASSERT_EQ(battery.open(config("sram/Quest.sav")), nullptr);
    std::vector<uint8_t> saved(8192);
    ASSERT_EQ(battery.read(saved.data(), 8192), nullptr);
    EXPECT_EQ(saved, std::vector<uint8_t>(8192, 0xAA));
}

namespace {

// Any byte but 0 turns the effects on: the output opens in stereo.
TEST_F(Frame_Test, EffectsByteOtherThanOneStillMeansOn) {
    sound_settings_t s;
    s.effects = 7;
    ASSERT_EQ(write_settings(config(""), s), nullptr);
    Frame_Rig again;
    ASSERT_EQ(again.start(dir / "config"), nullptr);
    again.frame.open_cartridge(game);
    again.ticks(2);
    ASSERT_FALSE(again.outputs.empty());
    EXPECT_EQ(again.outputs.back()->channels, 2);
}

} // namespace
