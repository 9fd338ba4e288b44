// The search through the history in the desktop program: started on the
// history as it stands while the game plays on, the first match shown when
// it ends, and the next and previous matches stepped to from the frame on
// screen, through the commands as the window's keys run them.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "frontend/commands.h"
#include "frontend/desktop.h"
#include "tests/support/file_bytes.h"
#include "tests/support/frontend_fakes.h"
#include "tests/support/runner.h"
#include "tests/support/temp_folder.h"

namespace {

class Desktop_Search : public ::testing::Test {
protected:
    void open(const std::string& cart) {
        write_bytes(dir / "Game.nes", read_bytes(cart_path(cart)));
        ASSERT_EQ(rig.start(dir / "config"), nullptr);
        rig.desktop.open_cartridge(dir / "Game.nes");
        ASSERT_TRUE(rig.desktop.game_loaded());
    }
    // Live frames, with what each left at `address` and the picture it showed.
    void play(int frames, uint16_t address) {
        for (int i = 0; i < frames; i++) {
            rig.session.tick();
            const int32_t f = rig.session.shown_frame();
            value[f] = rig.session.recorder().machine().peek(address);
            picture[f] = picture_crc(*rig.session.recorder().frame());
        }
    }
    // Ticks (the game runs while it is running) until the search is done.
    void wait_for_search() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!rig.desktop.poll_history_search() && std::chrono::steady_clock::now() < limit) {
            if (!rig.session.tick()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(rig.desktop.history_search().running());
    }
    int32_t shown() { return rig.session.shown_frame(); }

    Temp_Folder dir;
    Desktop_Rig rig;
    std::map<int32_t, int> value;
    std::map<int32_t, uint32_t> picture;
};

history_query_t lives_equal(int32_t lives) {
    history_query_t q;
    q.condition = Memory_Condition({{0x0040, false, memory_term_t::equal, lives, false}});
    return q;
}

} // namespace

// The probe cartridge takes a life at $40 every frame (99 down, wrapping).
TEST_F(Desktop_Search, FirstMatchIsShownAndTheKeysStepThroughTheRest) {
    open("cheat_probe.nes");
    play(900, 0x40);
    std::vector<int32_t> expected;
    for (const auto& [f, v] : value)
        if (v == 50) expected.push_back(f);
    ASSERT_GE(expected.size(), 3u);

    ASSERT_EQ(rig.desktop.search_history(lives_equal(50)), nullptr);
    // The game plays on while the workers replay its history.
    wait_for_search();
    EXPECT_EQ(rig.desktop.history_search().matches(), expected);
    EXPECT_EQ(rig.desktop.history_search().end_frame(), 900) << "the history at the start";
    EXPECT_GT(rig.session.film().end(), 900);

    EXPECT_EQ(shown(), expected[0]);
    EXPECT_EQ(rig.session.run_state(), Session::paused);
    EXPECT_EQ(rig.session.recorder().machine().peek(0x40), 50);
    EXPECT_EQ(picture_crc(*rig.session.recorder().frame()), picture[expected[0]]);
    EXPECT_TRUE(rig.view.checked[cmd_pause]);
    EXPECT_EQ(rig.desktop.search_marks().frames(), expected);
    EXPECT_EQ(rig.desktop.search_marks().current(), expected[0]);

    ASSERT_TRUE(rig.command(cmd_next_match));
    EXPECT_EQ(shown(), expected[1]);
    EXPECT_EQ(rig.desktop.search_marks().current(), expected[1]);
    ASSERT_TRUE(rig.command(cmd_next_match));
    EXPECT_EQ(shown(), expected[2]);
    ASSERT_TRUE(rig.command(cmd_previous_match));
    EXPECT_EQ(shown(), expected[1]);
    ASSERT_TRUE(rig.command(cmd_previous_match));
    EXPECT_EQ(shown(), expected[0]);
    rig.view.notices.clear();
    ASSERT_TRUE(rig.command(cmd_previous_match));
    EXPECT_EQ(shown(), expected[0]);
    ASSERT_EQ(rig.view.notices.size(), 1u);
    EXPECT_EQ(rig.view.notices[0], "No more matches");

    // Unpaused, play goes on from the match.
    rig.command(cmd_pause);
    rig.session.tick();
    EXPECT_EQ(shown(), expected[0] + 1);
}

// Matches of a history cut since (the player took over before them) are
// passed over.
TEST_F(Desktop_Search, MatchesPastTheHistoryAreSkipped) {
    open("cheat_probe.nes");
    play(700, 0x40);
    ASSERT_EQ(rig.desktop.search_history(lives_equal(50)), nullptr);
    wait_for_search();
    const std::vector<int32_t> found = rig.desktop.history_search().matches();
    ASSERT_GE(found.size(), 2u);
    ASSERT_EQ(shown(), found[0]);
    // Take over right after the first match: the others are gone.
    rig.command(cmd_pause);
    rig.keys->pads = joypad_a;
    rig.session.tick();
    rig.keys->pads = 0;
    ASSERT_LT(rig.session.film().end(), found[1]);
    rig.view.notices.clear();
    ASSERT_TRUE(rig.command(cmd_next_match));
    EXPECT_EQ(rig.view.notices, std::vector<std::string>{"No more matches"});
    // They stay marked on the branch the take-over kept; another game takes
    // them away.
    EXPECT_EQ(rig.desktop.search_marks().frames(), found);
    rig.desktop.open_cartridge(dir / "Game.nes");
    EXPECT_TRUE(rig.desktop.search_marks().empty());
}

// The spine cartridge shows another picture every frame.
TEST_F(Desktop_Search, ThePictureOnScreenIsFoundWhereItWas) {
    open("spine.nes");
    play(600, 0x00);
    rig.session.seek(432);
    rig.session.tick(); // shows frame 432
    rig.command(cmd_pause);
    ASSERT_EQ(shown(), 432);
    history_query_t q;
    q.kind = history_query_t::picture;
    ASSERT_EQ(rig.desktop.search_history(q), nullptr);
    wait_for_search();
    const std::vector<int32_t>& found = rig.desktop.history_search().matches();
    ASSERT_FALSE(found.empty());
    EXPECT_NE(std::find(found.begin(), found.end(), 432), found.end());
    for (int32_t f : found) EXPECT_EQ(picture[f], picture[432]) << f;
    EXPECT_EQ(picture_crc(*rig.session.recorder().frame()), picture[432]);

    // Without a picture on screen (just after a seek) there is nothing to look for.
    rig.session.seek(100);
    EXPECT_STREQ(rig.desktop.search_history(q), err_no_search_picture);
    EXPECT_EQ(rig.view.notices.back(), err_no_search_picture);
}
