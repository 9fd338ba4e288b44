// The history search's matches as marks: kept with the line of play the
// search ran over (on the top lane while it is played, past its fork on its
// own lane once a take-over left it), stepped through on the line played,
// and gone where the history no longer holds them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/film_commands.h"
#include "frontend/search_marks.h"
#include "frontend/session.h"
#include "tests/support/file_bytes.h"
#include "tests/support/frontend_fakes.h"
#include "tests/support/runner.h"
#include "tests/support/temp_folder.h"

namespace {

class Search_Marks_Test : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string game = dir / "Quest.nes";
        write_bytes(game, spine_image(false));
        ASSERT_EQ(rig.start(), nullptr);
        rig.session.set_record_indefinitely(true);
        ASSERT_EQ(rig.open(game), nullptr);
    }
    Game_History& history() { return rig.session.history(); }
    // Live frames up to `end`, straight on the recorder.
    void record_to(int32_t end) {
        Nes_Recorder& r = history().recorder();
        while (history().film().end() < end) ASSERT_EQ(r.advance_frame(joypads_t()), nullptr);
    }
    // A take-over at `at`, and `more` frames of the new line.
    void take_over(int32_t at, int32_t more) {
        rig.session.seek(at);
        history().take_over();
        Nes_Recorder& r = history().recorder();
        for (int32_t i = 0; i < more; i++) ASSERT_EQ(r.advance_frame(joypads_t(0x01)), nullptr);
    }
    void search(const std::vector<int32_t>& found) {
        marks.start(history());
        marks.take(found, history());
    }
    // The marks as the timeline gets them: frame, line, emphasised.
    struct Mark {
        int32_t frame, line;
        bool emphasised;
        bool operator==(const Mark&) const = default;
    };
    std::vector<Mark> drawn() {
        std::vector<timeline_mark_t> out;
        marks.timeline_marks(history(), &out);
        std::vector<Mark> m;
        for (const timeline_mark_t& t : out) {
            EXPECT_EQ(t.color,
                      t.emphasised ? Search_Marks::current_color : Search_Marks::match_color);
            m.push_back({t.frame, t.line, t.emphasised});
        }
        return m;
    }

    Temp_Folder dir;
    Session_Rig rig;
    Search_Marks marks;
};

constexpr int32_t none = Search_Marks::none;

} // namespace

TEST_F(Search_Marks_Test, MarksStayWithTheLineTheSearchRanOver) {
    record_to(9000);
    const int32_t searched = history().branches().current();
    search({100, 2000, 3999, 4000, 6000, 8999});
    EXPECT_EQ(marks.line(), searched);
    marks.set_current(2001);
    EXPECT_EQ(marks.current(), none) << "not a match";
    marks.set_current(4000);
    EXPECT_EQ(marks.current(), 4000);
    EXPECT_EQ(drawn(), (std::vector<Mark>{{100, -1, false},
                                          {2000, -1, false},
                                          {3999, -1, false},
                                          {4000, -1, false},
                                          {6000, -1, false},
                                          {8999, -1, false},
                                          {4000, -1, true}}));
    struct Step {
        int32_t from, after, before;
    };
    const Step played[] = {{0, 100, none},
                           {100, 2000, none},
                           {3999, 4000, 2000},
                           {8999, none, 6000},
                           {9000, none, 8999}};
    for (const Step& s : played) {
        SCOPED_TRACE(s.from);
        EXPECT_EQ(marks.after(s.from, history()), s.after);
        EXPECT_EQ(marks.before(s.from, history()), s.before);
    }

    // A take-over at 4000 keeps the searched line as a branch: its marks
    // from there on are on its lane, the ones before on the line played
    // (the same frames), and only those are stepped through.
    take_over(4000, 300);
    marks.follow(history());
    ASSERT_NE(history().branches().current(), searched);
    EXPECT_EQ(marks.frames().size(), 6u);
    EXPECT_EQ(drawn(), (std::vector<Mark>{{100, -1, false},
                                          {2000, -1, false},
                                          {3999, -1, false},
                                          {4000, searched, false},
                                          {6000, searched, false},
                                          {8999, searched, false},
                                          {4000, searched, true}}));
    EXPECT_EQ(marks.after(3999, history()), none);
    EXPECT_EQ(marks.before(4300, history()), 3999);

    // Back on the searched line, all of them are its again.
    ASSERT_TRUE(history().undo_take_over());
    marks.follow(history());
    EXPECT_EQ(history().branches().current(), searched);
    EXPECT_EQ(marks.after(3999, history()), 4000);
    EXPECT_EQ(drawn().back(), (Mark{4000, -1, true}));

    // A new search starts with none.
    marks.start(history());
    EXPECT_TRUE(marks.empty());
    EXPECT_EQ(marks.current(), none);
    EXPECT_TRUE(drawn().empty());
}

// The five-minute trim takes the marks before the new start (the current
// one with them); a kept line trimmed away takes all of its marks; another
// history in the place of this one takes them all.
TEST_F(Search_Marks_Test, WhatTheHistoryNoLongerHoldsGoes) {
    constexpr int32_t kept_frames = kept_history_frames;
    record_to(kept_frames + 1000);
    search({500, 1500, 5000, kept_frames + 999});
    marks.set_current(500);
    const uint32_t changes = marks.changes();
    marks.follow(history());
    EXPECT_EQ(marks.changes(), changes) << "nothing to drop";
    ASSERT_TRUE(history().keep_last_minutes(false));
    ASSERT_EQ(history().film().begin(), 1000);
    marks.follow(history());
    EXPECT_EQ(marks.frames(), (std::vector<int32_t>{1500, 5000, kept_frames + 999}));
    EXPECT_EQ(marks.current(), none);
    EXPECT_NE(marks.changes(), changes);

    // Searched, then left at 2000 by a take-over: once the trim passes the
    // kept line's end, it is gone and so are its marks.
    search({1500, 2500, kept_frames + 500});
    take_over(2000, 0);
    record_to(kept_frames + 1000 + kept_frames);
    marks.follow(history());
    EXPECT_EQ(marks.frames().size(), 3u) << "the kept line is not trimmed yet";
    ASSERT_TRUE(history().keep_last_minutes(false));
    ASSERT_EQ(history().branches().kept_film(marks.line()), nullptr);
    marks.follow(history());
    EXPECT_TRUE(marks.empty());

    search({history().film().end() - 10});
    ASSERT_FALSE(marks.empty());
    rig.session.reset();
    marks.follow(history());
    EXPECT_TRUE(marks.empty());
}
