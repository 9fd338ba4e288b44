// A session alone on fake devices: the tick, its history rules and the
// commands that steer it, with no desktop program and no files of its own.
// The game is our spine cartridge, which reads both joypads every frame
// (joypad 1 lands in $01) and shows a different picture every frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/nes_emu.h"
#include "frontend/commands.h"
#include "frontend/film_commands.h"
#include "frontend/input_i.h"
#include "frontend/session.h"
#include "tests/support/file_bytes.h"
#include "tests/support/frontend_fakes.h"
#include "tests/support/runner.h"
#include "tests/support/temp_folder.h"

namespace {

class Session_Test : public ::testing::Test {
protected:
    void SetUp() override {
        game = dir / "Quest.nes";
        write_bytes(game, spine_image(false));
        ASSERT_EQ(rig.start(), nullptr);
    }
    void open(const std::string& path) { ASSERT_EQ(rig.open(path), nullptr) << rig.view.status; }
    uint8_t ram(int address) { return uint8_t(rig.session.recorder().machine().peek(address)); }

    Temp_Folder dir;
    std::string game;
    Session_Rig rig;
};

TEST_F(Session_Test, FirstTicksRecordWithTheShortHistoryPolicy) {
    ASSERT_FALSE(rig.session.record_indefinitely());
    open(game);
    EXPECT_EQ(rig.view.status, "Recording");
    rig.ticks(3);
    EXPECT_EQ(rig.session.film().begin(), 0);
    EXPECT_EQ(rig.session.film().end(), 3);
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

TEST_F(Session_Test, EmptyHistoryGivesTheSliderNoRange) {
    EXPECT_FALSE(rig.view.game_loaded);
    EXPECT_EQ(rig.view.slider_begin, 0);
    EXPECT_EQ(rig.view.slider_end, 0);
    open(game);
    EXPECT_TRUE(rig.view.game_loaded);
    EXPECT_EQ(rig.view.slider_end, 0);
}

TEST_F(Session_Test, HoldingRewindAtTheStartOnlyShowsPaused) {
    open(game);
    rig.keys->rewind = -1;
    rig.ticks(2);
    EXPECT_EQ(rig.view.status, "Paused");
    EXPECT_TRUE(rig.session.film().empty());
    EXPECT_EQ(rig.screen->presents, 0);

    rig.keys->rewind = 1;
    rig.ticks(5);
    rig.keys->rewind = -1;
    for (int i = 0; i < 10; i++) rig.session.tick();
    EXPECT_EQ(rig.position(), 0);
    EXPECT_FALSE(rig.session.tick());
    EXPECT_EQ(rig.view.status, "Paused");
    EXPECT_EQ(rig.session.film().end(), 5) << "rewinding records nothing";
}

TEST_F(Session_Test, ReversalStepsTwoFramesInItsFirstTick) {
    open(game);
    rig.ticks(100);
    ASSERT_EQ(rig.position(), 100);
    rig.keys->rewind = -1;
    rig.session.tick();
    EXPECT_EQ(rig.position(), 98);
    EXPECT_EQ(rig.view.status, "Rewinding");
    EXPECT_TRUE(rig.view.checked[cmd_rewind]);
    rig.session.tick();
    EXPECT_EQ(rig.position(), 97);

    rig.keys->rewind = 1;
    rig.session.tick();
    EXPECT_EQ(rig.position(), 99) << "the first forward step repeats the shown frame";
    EXPECT_EQ(rig.view.status, "Playing");
    EXPECT_FALSE(rig.view.checked[cmd_rewind]);
    rig.session.tick();
    EXPECT_EQ(rig.position(), 100);
    rig.session.tick();
    EXPECT_EQ(rig.view.status, "Recording");
    EXPECT_EQ(rig.session.film().end(), 101);
}

TEST_F(Session_Test, RewindCommandTogglesTheDirectionThroughTheInput) {
    open(game);
    rig.ticks(20);
    rig.command(cmd_rewind);
    EXPECT_EQ(rig.keys->rewind, -1);
    rig.ticks(3);
    EXPECT_EQ(rig.position(), 16);
    rig.command(cmd_rewind);
    EXPECT_EQ(rig.keys->rewind, 1);
}

TEST_F(Session_Test, ButtonPressedDuringReplayTakesOverFromTheShownFrame) {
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
    rig.session.tick();
    EXPECT_EQ(rig.session.film().end(), at + 1) << "the future after the shown frame is gone";
    EXPECT_EQ(rig.view.status, "Recording");
    rig.ticks(2);
    EXPECT_EQ(ram(0x01), joypad_a) << "the game reads the new input";
    EXPECT_EQ(rig.session.film().end(), at + 3);
}

TEST_F(Session_Test, FastForwardRampsToTenFramesPerTickAndBack) {
    open(game);
    rig.keys->ff = true;
    std::vector<int> steps;
    for (int i = 0; i < 12; i++) {
        int32_t before = rig.session.film().empty() ? 0 : rig.session.film().end();
        rig.session.tick();
        steps.push_back(rig.session.film().end() - before);
    }
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10}));
    EXPECT_TRUE(rig.view.checked[cmd_fast_forward]);
    rig.keys->ff = false;
    steps.clear();
    for (int i = 0; i < 11; i++) {
        int32_t before = rig.session.film().end();
        rig.session.tick();
        steps.push_back(rig.session.film().end() - before);
    }
    EXPECT_EQ(steps, (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1}));
    // Every step of a fast tick polls the input afresh; one picture a tick.
    EXPECT_EQ(rig.screen->presents, 23);
}

// Without a desktop program around it (the runner) the table still runs the
// session's own commands; those that need the desktop do nothing.
TEST_F(Session_Test, TableRunsTheSessionsOwnCommandsAlone) {
    open(game);
    rig.ticks(5);
    struct Case {
        int id;
        bool runs;
    } cases[] = {
        {cmd_pause, true},
        {cmd_pause, true},
        {cmd_rewind, true},
        {cmd_rewind, true},
        {cmd_fast_forward, true},
        {cmd_fast_forward, true},
        {cmd_reset, false},
        {cmd_quick_save_0, false},
        {cmd_open, false},
        {cmd_exit, false},
        {cmd_record_indefinitely, false},
        {12345, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(rig.command(c.id), c.runs);
    }
    EXPECT_EQ(rig.session.run_state(), Session::running);
    EXPECT_EQ(rig.session.film().end(), 5) << "no reset ran";
    rig.command(cmd_next_frame);
    rig.ticks(1);
    EXPECT_EQ(rig.session.film().end(), 6);
}

TEST_F(Session_Test, NextFrameRunsOneTickAndPausesAgain) {
    open(game);
    rig.ticks(5);
    rig.command(cmd_pause);
    EXPECT_EQ(rig.session.run_state(), Session::paused);
    EXPECT_EQ(rig.view.status, "Paused");
    EXPECT_TRUE(rig.outputs.back()->paused);
    EXPECT_FALSE(rig.session.tick());

    rig.command(cmd_next_frame);
    EXPECT_TRUE(rig.session.tick());
    EXPECT_EQ(rig.session.run_state(), Session::paused);
    EXPECT_EQ(rig.session.film().end(), 6);
    EXPECT_FALSE(rig.session.tick());
    EXPECT_EQ(rig.view.status, "Paused");

    rig.command(cmd_pause);
    EXPECT_EQ(rig.session.run_state(), Session::running);
    EXPECT_FALSE(rig.outputs.back()->paused);
}

TEST_F(Session_Test, SliderDragWhilePausedShowsAKeyframeAndStaysPaused) {
    rig.session.set_record_indefinitely(true);
    open(game);
    rig.ticks(4000);
    rig.command(cmd_pause);
    const int presents = rig.screen->presents;

    const int32_t first = rig.session.recorder().nearest_keyframe(1900);
    const int32_t second = rig.session.recorder().nearest_keyframe(3500);
    ASSERT_NE(first, 1900);
    ASSERT_NE(second, 3500);

    rig.session.slider_moved(1900);
    EXPECT_EQ(rig.session.run_state(), Session::running);
    rig.session.tick(); // shows the frame it went to, then pauses
    EXPECT_EQ(rig.session.run_state(), Session::paused);
    EXPECT_EQ(rig.screen->presents, presents + 1);
    EXPECT_EQ(rig.session.shown_frame(), first);
    rig.session.slider_moved(3500);
    rig.session.tick();
    rig.session.slider_released(3500);
    EXPECT_EQ(rig.session.run_state(), Session::paused);
    EXPECT_EQ(rig.position(), second);
    EXPECT_EQ(rig.session.film().end(), 4000);
}

TEST_F(Session_Test, ShortHistoryStopsRewindingFiveMinutesBeforeTheEnd) {
    open(game);
    const int32_t kept = 18000;
    rig.keys->ff = true; // ten frames a tick
    while (rig.session.film().end() < kept + 300) rig.session.tick();
    rig.keys->ff = false;
    rig.ticks(12);
    // Trimmed before each tick's step: 18000 frames and the one just played.
    const int32_t end = rig.session.film().end();
    EXPECT_EQ(rig.session.film().begin(), end - kept - 1);

    // Rewinding all the way stops at the oldest kept frame.
    rig.session.slider_moved(end - kept + 30);
    rig.session.tick();
    rig.session.slider_released(end - kept + 30);
    rig.keys->rewind = -1;
    for (int i = 0; i < 100 && rig.view.status != "Paused"; i++) rig.session.tick();
    EXPECT_EQ(rig.view.status, "Paused");
    EXPECT_LE(rig.position(), end - kept);
    EXPECT_GE(rig.position(), rig.session.film().begin());
    EXPECT_EQ(rig.session.film().end(), end);
}

TEST_F(Session_Test, MovieShorterThanTheKeptHistoryPlaysFromItsStart) {
    open(game);
    rig.keys->pads = joypad_right;
    rig.ticks(120);
    rig.keys->pads = 0;
    rig.ticks(80);
    ASSERT_EQ(save_movie_file(rig.session.film(), (dir / "play.film").c_str()), nullptr);

    rig.session.play_movie(dir / "play.film");
    ASSERT_TRUE(rig.session.game_loaded()) << rig.view.status;
    EXPECT_EQ(rig.position(), 0);
    rig.ticks(100);
    EXPECT_EQ(rig.position(), 100) << "the film plays, not stuck at its first frame";
    EXPECT_EQ(rig.view.status, "Playing");
    EXPECT_EQ(rig.session.film().end(), 200);
}

TEST_F(Session_Test, NoSoundDeviceShowsOneNoticeAndPlaysOn) {
    rig.fail_sound_open = err_opening_output;
    open(game);
    rig.ticks(5);
    rig.session.set_sound_settings(rig.session.sound_settings()); // reopens next tick
    rig.ticks(5);
    EXPECT_EQ(rig.session.film().end(), 10);
    EXPECT_EQ(rig.silent_outputs, 2);
    EXPECT_EQ(rig.view.notices, std::vector<std::string>{"Opening output device"});
    EXPECT_EQ(rig.session.run_state(), Session::running);
}

TEST_F(Session_Test, SoundSettingsReopenTheOutput) {
    open(game);
    rig.ticks(2);
    ASSERT_EQ(rig.outputs.size(), 1u);
    EXPECT_EQ(rig.outputs[0]->latency_ms, 32);
    sound_settings_t s = rig.session.sound_settings();
    s.sample_rate = 22050;
    s.effects = 1;
    s.latency_ms = 500; // kept to the longest, 200 ms
    rig.session.set_sound_settings(s);
    EXPECT_EQ(rig.session.sound_settings().latency_ms, 200);
    rig.ticks(2);
    ASSERT_EQ(rig.outputs.size(), 2u);
    EXPECT_EQ(rig.outputs[1]->latency_ms, 200);
    EXPECT_EQ(rig.outputs[1]->rate, 22050);
    EXPECT_EQ(rig.outputs[1]->channels, 2);
    EXPECT_EQ(rig.outputs[1]->packet_samples, 1470);
    // A frame of stereo sound: 367 or 368 pairs.
    EXPECT_NEAR(double(rig.outputs[1]->writes.back()), 735.0, 2.0);
    EXPECT_EQ(rig.outputs[1]->writes.back() % 2, 0);
}

TEST_F(Session_Test, EachTickShowsItsPictureBeforeItQueuesItsSound) {
    open(game);
    rig.ticks(1);
    std::vector<int> presents_at_write;
    rig.outputs.back()->on_write = [&]() { presents_at_write.push_back(rig.screen->presents); };
    rig.ticks(3);
    EXPECT_EQ(presents_at_write, (std::vector<int>{2, 3, 4}));
}

TEST_F(Session_Test, InputThatFailsToStartIsLeftOut) {
    Session_Rig other;
    session_platform_t p;
    auto in = std::make_unique<Fake_Input>();
    in->init_error = "Enumerating joysticks";
    p.controls = std::move(in);
    ASSERT_EQ(other.session.start(std::move(p)), nullptr);
    EXPECT_EQ(other.session.controls(), nullptr);
    EXPECT_EQ(other.view.status, "Enumerating joysticks");
    ASSERT_EQ(other.open(game), nullptr);
    EXPECT_TRUE(other.session.tick());
}

TEST_F(Session_Test, FilmsMoveBetweenTheWindowAndTheRunner) {
    // Played in the program's tick with changing input, replayed by the runner.
    open(game);
    std::map<int, std::string> played;
    for (int i = 0; i < 300; i++) {
        rig.keys->pads = (i / 25) % 3 == 0 ? joypad_a : (i / 25) % 3 == 1 ? joypad_left : 0;
        rig.session.tick();
        played[rig.session.shown_frame()] = crc_text(picture_crc(*rig.session.recorder().frame()));
    }
    ASSERT_EQ(save_movie_file(rig.session.film(), (dir / "window.film").c_str()), nullptr);
    Runner_Result r = run_runner(
        {"--film", dir / "window.film", "--hashes", dir / "w.txt", cart_path("spine.nes")});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(hash_pictures(dir / "w.txt"), played);

    // Made by the runner, played in the program.
    std::ofstream(dir / "in.txt") << "0 -\n30 R\n80 AB\n150 -\n200 U\n";
    r = run_runner({"--frames", "250", "--input", dir / "in.txt", "--hashes", dir / "r.txt",
                    "--save-film", dir / "runner.film", cart_path("spine.nes")});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    rig.keys->pads = 0;
    rig.session.play_movie(dir / "runner.film");
    ASSERT_TRUE(rig.session.game_loaded()) << rig.view.status;
    std::map<int, std::string> replayed;
    for (int i = 0; i < 250; i++) {
        rig.session.tick();
        replayed[rig.session.shown_frame()] =
            crc_text(picture_crc(*rig.session.recorder().frame()));
    }
    EXPECT_EQ(replayed, hash_pictures(dir / "r.txt"));
    EXPECT_EQ(rig.view.status, "Recording") << "past the film's end play goes on live";
}

} // namespace

// A key pressed and let go between two frames (a tap of a millisecond) still
// reaches the game in the next frame, and the film holds what it saw.
TEST(Session_Input, AKeyTappedBetweenTwoFramesReachesTheGame) {
    Temp_Folder dir;
    const std::string game = dir / "Quest.nes";
    write_bytes(game, spine_image(false));
    Fake_View view;
    Session session{view};
    auto devices = std::make_unique<dinput_i_null>();
    dinput_i_null* keyboard = devices.get();
    auto controls = std::make_unique<input_i>(std::move(devices));
    input_i* in = controls.get();
    session_platform_t platform;
    platform.controls = std::move(controls);
    ASSERT_EQ(session.start(std::move(platform)), nullptr);
    in->set_default_bindings(); // X is the A button
    opened_game_t opened;
    ASSERT_EQ(session.open_game(game, &opened), nullptr);
    for (int i = 0; i < 10; i++) session.tick();

    keyboard->queue(key_event(0x2D, true));
    keyboard->queue(key_event(0x2D, false));
    const int32_t tapped = session.recorder().tell();
    session.tick();
    const Nes_Machine& m = session.recorder().machine();
    EXPECT_EQ(m.peek(0x01), joypad_a) << "the game read A in the frame after the tap";
    EXPECT_EQ(session.film().joypad_at(tapped).pad(0), joypad_a);
    session.tick();
    EXPECT_EQ(m.peek(0x01), 0);
    EXPECT_EQ(session.film().joypad_at(tapped + 1).pad(0), 0);
}
