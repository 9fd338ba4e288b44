// Run-ahead through the session's tick on fake devices, on our spine
// cartridge (a different picture every frame): with 1 to 3 frames the film,
// the frames shown and recorded and the sound queued are those of a play
// without it, while the display shows the picture of the frames to come
// during live play and the real frame while rewinding or replaying.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/data_reader.h"
#include "tests/support/file_bytes.h"
#include "tests/support/frontend_fakes.h"
#include "tests/support/runner.h"
#include "tests/support/temp_folder.h"

namespace {

struct Tick_Out {
    int32_t frame;
    uint32_t picture; // the recorder's frame record
    std::vector<int16_t> sound;
    std::vector<uint16_t> surface; // what the display was given
    bool live;                     // the tick emulated a new frame
};

struct Play_Out {
    std::vector<Tick_Out> ticks;
    std::vector<uint8_t> film;
};

constexpr int ticks = 240;

// Input that changes every 20 ticks; the rewind key held for ticks 100-129,
// then recorded frames replay until a press at tick 150 takes over.
int pads_at(int tick) {
    if (tick >= 100 && tick < 150) return 0;
    return (tick / 20) % 3 == 0 ? joypad_a : (tick / 20) % 3 == 1 ? joypad_left : joypad_b;
}

Play_Out play(int run_ahead) {
    Temp_Folder dir;
    const std::string game = dir / "spine.nes";
    write_bytes(game, spine_image(false));
    Session_Rig rig;
    EXPECT_EQ(rig.start(), nullptr);
    rig.session.set_run_ahead(run_ahead);
    EXPECT_EQ(rig.session.run_ahead(), run_ahead);
    EXPECT_EQ(rig.open(game), nullptr);
    Play_Out out;
    for (int t = 0; t < ticks; t++) {
        rig.keys->pads = pads_at(t);
        rig.keys->rewind = t >= 100 && t < 130 ? -1 : 1;
        rig.session.tick();
        const frame_report_t* f = rig.session.recorder().frame();
        out.ticks.push_back({rig.session.shown_frame(), f ? picture_crc(*f) : 0,
                             rig.outputs.back()->last, rig.screen->surface,
                             rig.view.status == "Recording"});
    }
    Mem_File_Writer film;
    Nes_Film& f = rig.session.film();
    EXPECT_EQ(f.save(film, f.begin(), f.end(), f.period()), nullptr);
    out.film = film.bytes();
    return out;
}

TEST(Session_Run_Ahead, RecordsTheRealFramesAndShowsTheFramesToCome) {
    const Play_Out plain = play(0);
    for (int n = 1; n <= 3; n++) {
        SCOPED_TRACE(n);
        const Play_Out ahead = play(n);
        EXPECT_EQ(ahead.film, plain.film);
        int live_compared = 0, others = 0, changed = 0;
        for (int t = 0; t < ticks; t++) {
            const Tick_Out &a = ahead.ticks[size_t(t)], &p = plain.ticks[size_t(t)];
            ASSERT_EQ(a.frame, p.frame) << "tick " << t;
            ASSERT_EQ(a.picture, p.picture) << "tick " << t;
            ASSERT_EQ(a.sound, p.sound) << "tick " << t;
            if (!p.live) {
                // Rewound and replayed frames are shown as they are.
                EXPECT_EQ(a.surface, p.surface) << "tick " << t;
                others++;
                continue;
            }
            // Live, with the input held for the n frames run ahead: the
            // picture of n ticks later.
            bool held = t + n < ticks;
            for (int i = 1; held && i <= n; i++)
                held = plain.ticks[size_t(t + i)].live && pads_at(t + i) == pads_at(t);
            if (!held) continue;
            EXPECT_EQ(a.surface, plain.ticks[size_t(t + n)].surface) << "tick " << t;
            live_compared++;
            changed += a.surface != p.surface;
        }
        EXPECT_GT(live_compared, 100);
        EXPECT_GT(changed, live_compared / 2) << "the picture runs ahead of the real one";
        EXPECT_GT(others, 40);
    }
}

TEST(Session_Run_Ahead, MenuChoiceIsCheckedLimitedAndKept) {
    Temp_Folder dir;
    {
        Desktop_Rig rig;
        ASSERT_EQ(rig.start(dir / "config"), nullptr);
        EXPECT_EQ(rig.session.run_ahead(), 0);
        EXPECT_TRUE(rig.view.checked[cmd_run_ahead_0]) << "Off to begin with";
        for (auto [asked, kept] : {std::pair{-1, 0}, {2, 2}, {9, 3}}) {
            rig.desktop.set_run_ahead(asked);
            EXPECT_EQ(rig.session.run_ahead(), kept) << asked;
        }
        // Core > Run-ahead > 2 frames, without a game: one item checked.
        EXPECT_TRUE(run_command(rig.desktop, cmd_run_ahead_0 + 2));
        EXPECT_EQ(rig.session.run_ahead(), 2);
        for (int i = 0; i <= 3; i++) EXPECT_EQ(rig.view.checked[cmd_run_ahead_0 + i], i == 2) << i;
        EXPECT_EQ(rig.desktop.shut_down(), nullptr);
    }
    // The next start reads it back from core.cfg.
    Desktop_Rig again;
    ASSERT_EQ(again.start(dir / "config"), nullptr);
    EXPECT_EQ(again.session.run_ahead(), 2);
    EXPECT_TRUE(again.view.checked[cmd_run_ahead_0 + 2]);
}

TEST(Session_Run_Ahead, AnotherGameIsRunAheadOnItsOwnCartridge) {
    Temp_Folder dir;
    write_bytes(dir / "spine.nes", spine_image(false));
    Session_Rig rig, plain;
    ASSERT_EQ(rig.start(), nullptr);
    ASSERT_EQ(plain.start(), nullptr);
    rig.session.set_run_ahead(1);
    ASSERT_EQ(rig.open(dir / "spine.nes"), nullptr);
    rig.ticks(5);
    // The second game opens into the same cartridge object.
    const std::string demo = cart_path("demo.nes");
    ASSERT_EQ(rig.open(demo), nullptr);
    ASSERT_EQ(plain.open(demo), nullptr);
    rig.ticks(30);
    plain.ticks(31);
    EXPECT_EQ(rig.screen->surface, plain.screen->surface);
}

} // namespace
