// Cheat codes through the window's tick and the runner: a film played with
// codes switched on and off replays frame for frame in both, and the runner's
// own --cheat films play back in the window's tick.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "frontend/cheat_list.h"
#include "frontend/film_commands.h"
#include "frontend/session.h"
#include "tests/support/file_bytes.h"
#include "tests/support/frontend_fakes.h"
#include "tests/support/runner.h"
#include "tests/support/temp_folder.h"

namespace {

cheat_set_t codes_of(const std::string& cht) {
    Cheat_List list;
    Mem_File_Reader in(cht.data(), int32_t(cht.size()));
    EXPECT_EQ(list.read(in), nullptr);
    return list.active();
}

class Session_Cheats : public ::testing::Test {
protected:
    void SetUp() override {
        game = dir / "Quest.nes";
        write_bytes(game, spine_image(false));
        ASSERT_EQ(rig.start(), nullptr);
        ASSERT_EQ(rig.open(game), nullptr);
    }
    // One tick; the shown frame's picture.
    void tick(std::map<int, std::string>& seen) {
        rig.session.tick();
        seen[rig.session.shown_frame()] = crc_text(picture_crc(*rig.session.recorder().frame()));
    }

    Temp_Folder dir;
    std::string game;
    Session_Rig rig;
};

} // namespace

TEST_F(Session_Cheats, FilmWithCodesSwitchedDuringPlayReplaysInTheRunner) {
    // The spine cartridge scrolls its picture by the frame count at $00.
    const std::map<int, cheat_set_t> switches = {
        {40, codes_of("0000:10 on")},
        {120, codes_of("")},
        {180, codes_of("0000?80:00 on\n0001:FF on")},
        {260, codes_of("0000:33 on")},
        {330, codes_of("")},
    };
    std::map<int, std::string> played, rewound;
    for (int i = 0; i < 400; i++) {
        auto s = switches.find(i);
        if (s != switches.end()) {
            ASSERT_EQ(rig.session.set_cheats(s->second), nullptr);
        }
        rig.keys->pads = (i / 30) % 2 ? joypad_right : 0;
        tick(played);
        // Back a little and on again, through a switch.
        if (i == 200) {
            rig.keys->rewind = -1;
            for (int k = 0; k < 30; k++) tick(rewound);
            rig.keys->rewind = 1;
            while (rig.session.history().replaying()) tick(rewound);
        }
    }
    for (const auto& [frame, picture] : rewound) {
        EXPECT_EQ(picture, played[frame]) << "rewound and replayed frame " << frame;
    }
    EXPECT_GT(rewound.size(), 25u);
    EXPECT_EQ(rig.session.film().cheat_changes().size(), 5u);

    ASSERT_EQ(save_movie_file(rig.session.film(), (dir / "codes.film").c_str()), nullptr);
    Runner_Result r = run_runner(
        {"--film", dir / "codes.film", "--hashes", dir / "h.txt", cart_path("spine.nes")});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(hash_pictures(dir / "h.txt"), played);

    // Without the codes the same input shows other pictures.
    std::ofstream(dir / "in.txt") << "0 -\n30 R\n60 -\n90 R\n120 -\n150 R\n180 -\n210 R\n";
    r = run_runner({"--frames", "400", "--input", dir / "in.txt", "--hashes", dir / "plain.txt",
                    cart_path("spine.nes")});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const std::map<int, std::string> plain = hash_pictures(dir / "plain.txt");
    EXPECT_EQ(plain.at(20), played.at(20));
    EXPECT_NE(plain.at(60), played.at(60));
}

TEST_F(Session_Cheats, RunnerFilmsWithCodesPlayInTheTick) {
    std::ofstream(dir / "in.txt") << "0 -\n30 R\n80 A\n150 -\n";
    Runner_Result r = run_runner({"--frames", "250", "--input", dir / "in.txt", "--cheat",
                                  "0000:20", "--cheat", "SXIOPO", "--hashes", dir / "r.txt",
                                  "--save-film", dir / "runner.film", cart_path("spine.nes")});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    // The runner replays its own film as it played it.
    r = run_runner(
        {"--film", dir / "runner.film", "--hashes", dir / "again.txt", cart_path("spine.nes")});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(read_bytes(dir / "again.txt"), read_bytes(dir / "r.txt"));

    ASSERT_EQ(rig.session.play_movie(dir / "runner.film"), nullptr);
    EXPECT_EQ(rig.session.recorder().cheats().count, 2u) << "the film's first keyframe has them";
    std::map<int, std::string> replayed;
    for (int i = 0; i < 250; i++) tick(replayed);
    EXPECT_EQ(replayed, hash_pictures(dir / "r.txt"));

    // A film carries its own codes: the runner takes none beside it.
    r = run_runner({"--film", dir / "runner.film", "--cheat", "SXIOPO", cart_path("spine.nes")});
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_NE(r.err.find("--cheat cannot be combined with --film"), std::string::npos) << r.err;
    r = run_runner({"--cheat", "2000:00", cart_path("spine.nes")});
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_NE(r.err.find("--cheat needs a Game Genie or raw cheat code"), std::string::npos);
}

// Codes switched on where the recorded frames lie ahead cut them off, as a
// button pressed there does.
TEST_F(Session_Cheats, SwitchingWhileReplayingTakesOver) {
    rig.ticks(100);
    rig.session.seek(60);
    rig.session.tick();
    EXPECT_EQ(rig.view.status, "Playing");
    const uint32_t edits = rig.session.history().edits();
    ASSERT_EQ(rig.session.set_cheats(codes_of("0000:01 on")), nullptr);
    EXPECT_EQ(rig.session.film().end(), 61);
    EXPECT_GT(rig.session.history().edits(), edits) << "what was taken from it may be gone";
    rig.session.tick();
    EXPECT_EQ(rig.view.status, "Recording");
    EXPECT_EQ(rig.session.recorder().machine().peek(0x00), 2);
}
