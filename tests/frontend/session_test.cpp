// A session alone on fake devices: the tick, its history rules and the
// commands that steer it, with no desktop program and no files of its own.
// The game is our spine cartridge, which reads both joypads every frame
// (joypad 1 lands in $01) and shows a different picture every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// Previous frame pauses on the frame before the one shown, with the picture
// it had on the way forward; Next frame then walks forward through the
// recorded frames again.
TEST_F(Session_Test, PreviousFrameShowsTheFrameBeforeAsItWasShown) {
    open(game);
    std::map<int32_t, uint32_t> crc; // of each frame as played
    for (int i = 0; i < 40; i++) {
        rig.session.tick();
        crc[rig.session.shown_frame()] = picture_crc(*rig.session.recorder().frame());
    }
    ASSERT_EQ(rig.session.shown_frame(), 39);
    const size_t writes = rig.outputs.back()->writes.size();
    auto expect_shows = [&](int32_t frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(rig.session.shown_frame(), frame);
        ASSERT_NE(rig.session.recorder().frame(), nullptr);
        EXPECT_EQ(picture_crc(*rig.session.recorder().frame()), crc[frame]);
        EXPECT_EQ(rig.session.run_state(), Session::paused);
    };

    const int presents = rig.screen->presents;
    ASSERT_TRUE(rig.command(cmd_previous_frame)); // while running: it pauses first
    expect_shows(38);
    EXPECT_EQ(rig.screen->presents, presents + 1) << "the picture is shown at once";
    EXPECT_TRUE(rig.outputs.back()->paused);
    rig.command(cmd_previous_frame);
    expect_shows(37);
    rig.command(cmd_next_frame);
    rig.session.tick();
    expect_shows(38);
    rig.command(cmd_previous_frame);
    expect_shows(37);
    EXPECT_EQ(rig.outputs.back()->writes.size(), writes + 1) << "sound only for Next frame";
    EXPECT_EQ(rig.session.film().end(), 40) << "nothing recorded or cut";

    // At the history's start it stays there.
    for (int i = 0; i < 40; i++) rig.command(cmd_previous_frame);
    expect_shows(0);
}

// Holding the rewind key while paused steps back a frame a look, silently;
// letting go stays paused there, and playing on from a frame of the game
// the player was recording takes over from it.
TEST_F(Session_Test, RewindKeyWhilePausedStepsBackAndPlayingOnTakesOver) {
    open(game);
    rig.ticks(60);
    rig.command(cmd_pause);
    const size_t writes = rig.outputs.back()->writes.size();
    rig.keys->rewind = -1;
    for (int32_t frame = 58; frame >= 54; frame--) {
        EXPECT_TRUE(rig.session.paused_tick());
        EXPECT_EQ(rig.session.shown_frame(), frame);
    }
    EXPECT_EQ(rig.view.indicator, "Rewinding");
    EXPECT_EQ(rig.view.slider_position, 54);
    EXPECT_EQ(rig.outputs.back()->writes.size(), writes) << "no sound while paused";
    EXPECT_EQ(rig.session.run_state(), Session::paused);

    rig.keys->rewind = 1;
    EXPECT_FALSE(rig.session.paused_tick());
    EXPECT_EQ(rig.view.indicator, "");
    EXPECT_EQ(rig.session.shown_frame(), 54);
    EXPECT_EQ(rig.session.film().end(), 60);

    rig.command(cmd_pause);
    EXPECT_EQ(rig.session.film().end(), 54) << "what followed the frame is gone";
    rig.session.tick();
    EXPECT_EQ(rig.view.status, "Recording");
    EXPECT_EQ(rig.session.film().end(), 56);
}

// A film being watched plays on after the player stepped back in it.
TEST_F(Session_Test, SteppingBackInAFilmBeingWatchedKeepsTheFilm) {
    open(game);
    rig.ticks(100);
    const std::string film = dir / "play.film";
    ASSERT_EQ(save_movie_file(rig.session.film(), film.c_str()), nullptr);
    ASSERT_EQ(rig.session.play_movie(film), nullptr);
    rig.ticks(30);
    rig.command(cmd_pause);
    for (int i = 0; i < 3; i++) rig.command(cmd_previous_frame);
    rig.keys->rewind = -1;
    rig.session.paused_tick();
    rig.keys->rewind = 1;
    rig.command(cmd_pause);
    rig.session.tick();
    EXPECT_EQ(rig.view.status, "Playing");
    EXPECT_EQ(rig.session.film().end(), 100);
}

// The sign over the picture: the fast-forward speed as it ramps, rewinding,
// nothing at normal speed or while paused.
TEST_F(Session_Test, IndicatorShowsFastForwardAndRewinding) {
    open(game);
    rig.ticks(30);
    EXPECT_EQ(rig.view.indicator, "");
    rig.keys->ff = true;
    std::vector<std::string> shown;
    for (int i = 0; i < 10; i++) {
        rig.session.tick();
        shown.push_back(rig.view.indicator);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "Fast forward 2x", "Fast forward 3x", "Fast forward 4x", "Fast forward 5x",
                         "Fast forward 6x", "Fast forward 7x", "Fast forward 8x", "Fast forward 9x",
                         "Fast forward 10x", "Fast forward 10x"}));
    rig.keys->ff = false;
    rig.ticks(9);
    EXPECT_EQ(rig.view.indicator, "");
    rig.keys->rewind = -1;
    rig.session.tick();
    EXPECT_EQ(rig.view.indicator, "Rewinding");
    rig.command(cmd_pause);
    EXPECT_EQ(rig.view.indicator, "");
    EXPECT_EQ(rig.view.messages.back(), "Paused");
    rig.keys->rewind = 1;
    rig.command(cmd_pause);
    EXPECT_EQ(rig.view.messages.back(), "Resumed");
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

namespace {

// The demo's title music, 120 frames of it, with the given sound settings:
// every write the output got.
std::vector<std::vector<int16_t>> demo_sound(uint8_t volume, uint8_t mute) {
    Session_Rig rig;
    EXPECT_EQ(rig.start(), nullptr);
    sound_settings_t s;
    s.volume = volume;
    s.mute = mute;
    rig.session.set_sound_settings(s);
    EXPECT_EQ(rig.open(cart_path("demo.nes")), nullptr);
    rig.ticks(120);
    EXPECT_EQ(rig.outputs.size(), 1u);
    return rig.outputs.empty() ? std::vector<std::vector<int16_t>>() : rig.outputs[0]->all;
}

} // namespace

// The volume scales the samples the output gets, and mute silences them;
// the emulation's sound itself is the same.
TEST(Session_Sound, VolumeAndMuteScaleWhatReachesTheOutput) {
    const std::vector<std::vector<int16_t>> full = demo_sound(100, 0);
    ASSERT_EQ(full.size(), 120u);
    int loudest = 0;
    for (const auto& w : full)
        for (int16_t v : w) loudest = std::max(loudest, std::abs(int(v)));
    ASSERT_GT(loudest, 1000) << "the demo plays music";
    struct Case {
        const char* name;
        uint8_t volume, mute;
        double scale;
    } cases[] = {
        {"half", 50, 0, 0.5}, {"a tenth", 10, 0, 0.1},     {"none", 0, 0, 0},
        {"muted", 100, 1, 0}, {"muted at half", 50, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::vector<int16_t>> got = demo_sound(c.volume, c.mute);
        ASSERT_EQ(got.size(), full.size());
        int off = 0;
        for (size_t f = 0; f < full.size(); f++) {
            ASSERT_EQ(got[f].size(), full[f].size());
            for (size_t i = 0; i < full[f].size(); i++)
                if (std::abs(got[f][i] - full[f][i] * c.scale) > 1) off++;
        }
        EXPECT_EQ(off, 0);
    }
}

// A new volume or mute reaches the open output with the next frame; other
// settings (or the same ones again) open a new one.
TEST_F(Session_Test, VolumeChangesKeepTheOutputOpen) {
    ASSERT_EQ(rig.open(cart_path("demo.nes")), nullptr);
    rig.ticks(60);
    sound_settings_t s = rig.session.sound_settings();
    s.mute = 1;
    rig.session.set_sound_settings(s);
    rig.ticks(1);
    s.volume = 30;
    rig.session.set_sound_settings(s);
    rig.ticks(1);
    ASSERT_EQ(rig.outputs.size(), 1u);
    EXPECT_EQ(rig.outputs[0]->last, std::vector<int16_t>(rig.outputs[0]->last.size(), 0));
    rig.session.set_sound_settings(s);
    rig.ticks(1);
    EXPECT_EQ(rig.outputs.size(), 2u) << "the same settings again: a retry of the device";
    s.sample_rate = 22050;
    rig.session.set_sound_settings(s);
    rig.ticks(1);
    ASSERT_EQ(rig.outputs.size(), 3u);
    EXPECT_EQ(rig.outputs[2]->rate, 22050);
}
