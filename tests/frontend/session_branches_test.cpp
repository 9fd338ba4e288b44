// A session's branches and its scrubbing: a take-over keeps the future,
// Undo take-over and Redo go between the branches from the command table,
// and dragging the timeline's position plays the passed frames' sound,
// reversed when dragged back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "frontend/command_ids.h"
#include "frontend/session.h"
#include "tests/support/cheat_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/frontend_fakes.h"
#include "tests/support/runner.h"
#include "tests/support/temp_folder.h"

namespace {

class Session_Branches : public ::testing::Test {
protected:
    void SetUp() override {
        game = dir / "Quest.nes";
        write_bytes(game, spine_image(false));
        ASSERT_EQ(rig.start(), nullptr);
        rig.session.set_record_indefinitely(true);
        ASSERT_EQ(rig.open(game), nullptr);
    }

    // Plays live with `pads` held until the history ends at `end`, keeping
    // what each frame sounded like.
    void play_to(int32_t end, int pads) {
        rig.keys->pads = pads;
        while (rig.session.film().end() < end) {
            rig.session.tick();
            heard[rig.session.shown_frame()] = rig.outputs.back()->last;
        }
    }

    const std::vector<int16_t>& written() { return rig.outputs.back()->last; }

    // The samples sound as `like` does: about the same count, and an RMS
    // difference small beside the level. A replay's sound is not bit for
    // bit the live one after a keyframe load: the samples split across
    // frames from a fresh buffer, a sample's place apart.
    static ::testing::AssertionResult sounds_like(const std::vector<int16_t>& got,
                                                  const std::vector<int16_t>& like) {
        if (std::abs(long(got.size()) - long(like.size())) > 1)
            return ::testing::AssertionFailure() << got.size() << " samples, not " << like.size();
        double diff = 0, level = 0;
        for (size_t i = 0; i < std::min(got.size(), like.size()); i++) {
            diff += double(got[i] - like[i]) * (got[i] - like[i]);
            level += double(like[i]) * like[i];
        }
        const double d = std::sqrt(diff / std::max(level, 1.0));
        if (d > 0.3) return ::testing::AssertionFailure() << "differs by " << d;
        return ::testing::AssertionSuccess();
    }

    Temp_Folder dir;
    std::string game;
    Session_Rig rig;
    std::map<int32_t, std::vector<int16_t>> heard;
};

TEST_F(Session_Branches, UndoAndRedoGoBetweenTheBranchesATakeOverMade) {
    play_to(600, 0);
    EXPECT_FALSE(rig.command(cmd_undo_take_over) && rig.session.history().branches().can_undo());
    rig.session.seek(300);
    rig.keys->pads = 0x01; // A pressed while replaying: a take-over at 300
    rig.session.tick();
    play_to(400, 0x01);
    ASSERT_EQ(rig.session.history().branches().kept_count(), 1);
    EXPECT_EQ(rig.session.film().end(), 400);

    rig.keys->pads = 0x01; // still held: no new take-over
    ASSERT_TRUE(rig.command(cmd_undo_take_over));
    EXPECT_EQ(rig.session.film().end(), 600);
    EXPECT_EQ(rig.position(), 300);
    rig.session.tick();
    EXPECT_EQ(rig.session.shown_frame(), 300);
    EXPECT_EQ(rig.view.status, "Playing");

    // Forward again to where undo left the new branch: its end.
    ASSERT_TRUE(rig.command(cmd_redo_take_over));
    EXPECT_EQ(rig.session.film().end(), 400);
    EXPECT_EQ(rig.position(), 400);

    // The command's own keys reach the joypads after it (Z of Ctrl+Z is B
    // by default): they do not take over at once.
    rig.keys->pads = 0;
    rig.session.tick();
    ASSERT_TRUE(rig.command(cmd_undo_take_over));
    rig.keys->pads = 0x02;
    rig.ticks(2);
    EXPECT_EQ(rig.session.film().end(), 600);
    EXPECT_EQ(rig.session.history().branches().kept_count(), 1);
    rig.keys->pads = 0;
    rig.session.tick();
    ASSERT_TRUE(rig.command(cmd_redo_take_over));

    // Paused, the frame gone to is shown and the game stays paused.
    rig.command(cmd_pause);
    ASSERT_EQ(rig.session.run_state(), Session::paused);
    const int presents = rig.screen->presents;
    ASSERT_TRUE(rig.command(cmd_undo_take_over));
    rig.ticks(3);
    EXPECT_EQ(rig.screen->presents, presents + 1);
    EXPECT_EQ(rig.session.run_state(), Session::paused);
}

// Paused, going to the other branch and back shows the frame that was on
// screen, after stepping forward or back alike: no round trip moves it on.
TEST_F(Session_Branches, PausedUndoAndRedoComeBackToTheFrameShown) {
    play_to(600, 0);
    rig.session.seek(300);
    rig.keys->pads = 0x01;
    rig.session.tick();
    play_to(400, 0x01);
    rig.keys->pads = 0;
    rig.session.seek(350);
    rig.session.tick();
    rig.command(cmd_pause);
    ASSERT_EQ(rig.session.run_state(), Session::paused);

    struct step_t {
        const char* what;
        int command; // shown before the round trip, 0 for none
    };
    const step_t steps[] = {
        {"paused while playing", 0},
        {"after Next frame", cmd_next_frame},
        {"after Previous frame", cmd_previous_frame},
        {"after two Previous frames", cmd_previous_frame},
    };
    for (const step_t& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.command) {
            rig.command(step.command);
            rig.ticks(2);
        }
        const int32_t shown = rig.session.shown_frame();
        const std::vector<uint16_t> picture = rig.screen->surface;
        for (int trip = 0; trip < 3; trip++) {
            ASSERT_TRUE(rig.command(cmd_undo_take_over));
            rig.ticks(2);
            EXPECT_EQ(rig.session.film().end(), 600);
            ASSERT_TRUE(rig.command(cmd_redo_take_over));
            rig.ticks(2);
            EXPECT_EQ(rig.session.run_state(), Session::paused);
            EXPECT_EQ(rig.session.shown_frame(), shown) << "trip " << trip;
            EXPECT_TRUE(rig.screen->surface == picture) << "trip " << trip;
        }
    }
}

// Switching cheat codes while recorded frames play takes over too: the
// future is kept, with the codes it was played with.
TEST_F(Session_Branches, CheatsSwitchedWhileReplayingKeepTheFuture) {
    ASSERT_EQ(rig.session.set_cheats(cheat_set({raw_code(0x0010, 0x44)})), nullptr);
    play_to(600, 0x80);
    rig.session.seek(300);
    ASSERT_EQ(rig.session.set_cheats(cheat_set({})), nullptr);
    play_to(400, 0x80);
    ASSERT_EQ(rig.session.history().branches().kept_count(), 1);
    EXPECT_EQ(rig.session.film().end(), 400);
    ASSERT_TRUE(rig.session.undo_take_over());
    EXPECT_EQ(rig.session.film().end(), 600);
    EXPECT_EQ(rig.position(), 300);
    // Replayed there, the branch kept plays with its code still on; the one
    // the switch made, without.
    EXPECT_EQ(rig.session.film().cheats_at(300), nullptr);
    rig.keys->pads = 0;
    rig.ticks(3);
    EXPECT_EQ(rig.session.recorder().machine().cheats().count, 1u);
    ASSERT_TRUE(rig.session.redo_take_over());
    rig.session.seek(350);
    rig.ticks(3);
    EXPECT_EQ(rig.session.recorder().machine().cheats().count, 0u);
}

TEST_F(Session_Branches, ScrubbingPlaysThePassedFramesForwardAndBack) {
    play_to(400, 0x80);
    rig.command(cmd_pause);
    // Far away: a silent jump to the nearest keyframe.
    rig.session.scrub(100);
    rig.session.tick();
    const int32_t k = rig.session.shown_frame();
    EXPECT_EQ(k, rig.session.recorder().nearest_keyframe(100));
    EXPECT_TRUE(std::all_of(written().begin(), written().end(), [](int16_t v) { return v == 0; }));

    // One frame a tick is the frame's own sound, forward.
    for (int32_t f = k + 1; f <= k + 8; f++) {
        rig.session.scrub(f);
        rig.session.tick();
        ASSERT_EQ(rig.session.shown_frame(), f);
        // The first frames after the keyframe load fade in.
        if (f > k + 2) {
            EXPECT_TRUE(sounds_like(written(), heard[f])) << f;
        }
    }
    // Back one frame a tick: each frame's sound reversed (the first step
    // back shows the frame on screen again, backwards).
    rig.session.scrub(k + 6);
    rig.session.tick();
    EXPECT_EQ(rig.session.shown_frame(), k + 6);
    for (int32_t f = k + 5; f >= k + 3; f--) {
        rig.session.scrub(f);
        rig.session.tick();
        ASSERT_EQ(rig.session.shown_frame(), f);
        std::vector<int16_t> back = heard[f];
        std::reverse(back.begin(), back.end());
        EXPECT_TRUE(sounds_like(written(), back)) << f;
        // Exactly what the rewind plays of that frame.
        const Nes_Recorder::reverse_frame_t* r = rig.session.recorder().reverse_frame_of(f);
        std::vector<int16_t> rewound(r->samples, r->samples + r->report.samples_out);
        std::reverse(rewound.begin(), rewound.end());
        EXPECT_EQ(written(), rewound) << f;
    }

    // Eight frames in a tick: one frame's time of their samples, in order,
    // from the first passed to the last.
    rig.session.scrub(k + 11);
    rig.session.tick();
    EXPECT_EQ(rig.session.shown_frame(), k + 11);
    const size_t one_frame = 44100 / 60;
    ASSERT_EQ(written().size(), one_frame);
    EXPECT_TRUE(std::any_of(written().begin(), written().end(), [](int16_t v) { return v; }));

    // Let go: the exact frame, and paused again after showing it.
    rig.session.scrub_released(k + 13);
    rig.ticks(2);
    EXPECT_EQ(rig.session.shown_frame(), k + 13);
    EXPECT_EQ(rig.session.run_state(), Session::paused);
    EXPECT_FALSE(rig.session.scrubbing());
}

} // namespace

namespace {

// Save movie writes the branches beside the branch played and Play movie
// brings them back; a snapshot is a history without branches.
TEST(Desktop_Branches, MoviesKeepTheBranchesAndSnapshotsDoNot) {
    Temp_Folder dir;
    const std::string game = dir / "Quest.nes";
    write_bytes(game, spine_image(false));
    Desktop_Rig rig;
    ASSERT_EQ(rig.start(dir / "config"), nullptr);
    rig.desktop.open_cartridge(game);
    ASSERT_TRUE(rig.desktop.game_loaded());
    rig.session.set_record_indefinitely(true);
    rig.ticks(400);
    rig.session.seek(250);
    rig.keys->pads = 0x01;
    rig.ticks(100);
    ASSERT_EQ(rig.session.history().branches().kept_count(), 1);
    rig.desktop.save_movie(dir / "branches.film");
    rig.desktop.save_snapshot(dir / "moment.sav");

    // A film that does not read leaves the history and its branches alone.
    write_bytes(dir / "bad.film", std::vector<uint8_t>(64, 0x1F));
    rig.desktop.play_movie(dir / "bad.film");
    EXPECT_EQ(rig.session.history().branches().kept_count(), 1);
    EXPECT_EQ(rig.session.film().end(), 350);

    rig.desktop.load_snapshot(dir / "moment.sav");
    EXPECT_EQ(rig.session.history().branches().kept_count(), 0);
    rig.desktop.play_movie(dir / "branches.film");
    ASSERT_EQ(rig.session.history().branches().kept_count(), 1);
    EXPECT_EQ(rig.session.film().end(), 350);
    // Nothing to undo in a history just loaded, but the branch is there to
    // switch to, where it was left.
    EXPECT_FALSE(rig.session.undo_take_over());
    const Film_Branches& b = rig.session.history().branches();
    int32_t kept = -1;
    for (const Film_Branches::line_t& l : b.lines())
        if (l.id != b.current()) kept = l.id;
    ASSERT_TRUE(rig.session.switch_branch(kept));
    EXPECT_EQ(rig.session.film().end(), 400);
    EXPECT_EQ(rig.position(), 250);
}

} // namespace
