// The timeline panel's model: lanes from the branches, the view's zoom and
// scrolling (following the recording at the end), frames and pixels both
// ways, what lies under a point, the thumbnails along a lane, marks joined
// into runs as they are drawn, and the history search's matches as marks:
// kept with the line of play the search ran over (on the top lane while it
// is played, past its fork on its own lane once a take-over left it),
// stepped through on the line played, and gone where the history no longer
// holds them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/film_commands.h"
#include "frontend/search_marks.h"
#include "frontend/session.h"
#include "frontend/timeline.h"
#include "frontend/timeline_pictures.h"
#include "tests/support/file_bytes.h"
#include "tests/support/frontend_fakes.h"
#include "tests/support/runner.h"
#include "tests/support/temp_folder.h"

namespace {

class Timeline_Test : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string game = dir / "Quest.nes";
        write_bytes(game, spine_image(false));
        ASSERT_EQ(rig.start(), nullptr);
        rig.session.set_record_indefinitely(true);
        ASSERT_EQ(rig.open(game), nullptr);
        timeline.set_width(600);
    }
    void play(int ticks, int pads) {
        rig.keys->pads = pads;
        rig.ticks(ticks);
    }
    // A take-over at `at` with `pads`, then `ticks` more.
    void take_over(int32_t at, int pads, int ticks) {
        rig.keys->pads = 0;
        rig.session.seek(at);
        rig.session.forget_held_buttons();
        play(ticks, pads);
    }

    Game_History& history() { return rig.session.history(); }
    // Live frames up to `end`, straight on the recorder.
    void record_to(int32_t end) {
        Nes_Recorder& r = history().recorder();
        while (history().film().end() < end) ASSERT_EQ(r.advance_frame(joypads_t()), nullptr);
    }
    // A take-over at `at` on the recorder, and `more` frames of the new line.
    void cut_at(int32_t at, int32_t more) {
        rig.session.seek(at);
        history().take_over();
        Nes_Recorder& r = history().recorder();
        for (int32_t i = 0; i < more; i++) ASSERT_EQ(r.advance_frame(joypads_t(0x01)), nullptr);
    }
    void search(const std::vector<int32_t>& found) {
        marks.start(history());
        marks.take(found, history());
    }
    // The search's marks as the timeline gets them: frame, line, emphasised.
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
    Timeline timeline;
    Search_Marks marks;
};

constexpr int32_t none = Search_Marks::none;

TEST_F(Timeline_Test, LanesStartWhereTheirBranchesLeave) {
    play(9000, 0x80);
    take_over(4000, 0x01, 1000);
    take_over(2000, 0x02, 500);
    timeline.update(rig.session.history());
    ASSERT_EQ(timeline.lanes().size(), 3u);
    struct Case {
        int32_t first, end;
        bool current;
        const char* length;
    };
    // The branch played, then the kept ones, the newest first.
    const Case cases[] = {
        {0, 2500, true, "0:41"}, {2000, 5000, false, "0:50"}, {2000, 9000, false, "1:56"}};
    for (size_t i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const Timeline::lane_t& l = timeline.lanes()[i];
        EXPECT_EQ(l.first, cases[i].first);
        EXPECT_EQ(l.end, cases[i].end);
        EXPECT_EQ(l.current, cases[i].current);
        EXPECT_EQ(l.length_text, cases[i].length);
    }
    EXPECT_EQ(timeline.session_end(), 9000);
    EXPECT_EQ(timeline.height_wanted(), Timeline::ruler_height + 3 * Timeline::lane_height);
    EXPECT_EQ(timeline.lane_at(0), -1);
    EXPECT_EQ(timeline.lane_at(Timeline::ruler_height + Timeline::lane_height + 1), 1);
    EXPECT_EQ(timeline.lane_at(timeline.height_wanted()), -1);
}

TEST_F(Timeline_Test, ViewZoomsFromTheLastMinuteToTheSessionAndFollowsTheEnd) {
    play(12000, 0x80);
    timeline.update(rig.session.history());
    // At first the last minute, ending at the recording's end.
    EXPECT_EQ(timeline.span(), Timeline::min_span);
    EXPECT_EQ(timeline.view_end(), 12000);
    EXPECT_TRUE(timeline.following());

    timeline.zoom(-10, 300); // far out: the whole session at most
    EXPECT_EQ(timeline.span(), 12000);
    EXPECT_EQ(timeline.view_first(), 0);
    timeline.zoom(1, 150); // in around the frame a quarter along
    EXPECT_EQ(timeline.span(), 6000);
    EXPECT_NEAR(timeline.frame_at(150), 3000, 20);
    EXPECT_FALSE(timeline.following());
    timeline.zoom(5, 0);
    EXPECT_EQ(timeline.span(), Timeline::min_span);

    // Scrolled back, the view stays put while the recording goes on; at the
    // end it follows again.
    timeline.scroll(-100000);
    EXPECT_EQ(timeline.view_first(), 0);
    play(600, 0x80);
    timeline.update(rig.session.history());
    EXPECT_EQ(timeline.view_first(), 0);
    timeline.scroll(100000);
    EXPECT_TRUE(timeline.following());
    play(60, 0x80);
    timeline.update(rig.session.history());
    EXPECT_EQ(timeline.view_end(), 12660);

    for (int x : {0, 1, 299, 599}) EXPECT_EQ(timeline.x_of(timeline.frame_at(x)), x) << x;
}

// A session shorter than the last minute fills the view from its left edge
// and grows to the right; past a minute the view follows its end.
TEST_F(Timeline_Test, AShortSessionGrowsFromTheLeft) {
    play(600, 0x80);
    timeline.update(rig.session.history());
    EXPECT_EQ(timeline.span(), Timeline::min_span);
    EXPECT_EQ(timeline.view_first(), 0);
    EXPECT_EQ(timeline.x_of(0), 0);
    EXPECT_NEAR(timeline.x_of(600), 600 * 600 / Timeline::min_span, 1);
    EXPECT_TRUE(timeline.following());
    play(Timeline::min_span, 0x80);
    timeline.update(rig.session.history());
    EXPECT_EQ(timeline.view_end(), timeline.session_end());
    EXPECT_GT(timeline.view_first(), 0);
}

TEST_F(Timeline_Test, ThumbnailsAlongALaneShowItsKeyframes) {
    play(7300, 0x80);
    take_over(3000, 0x01, 600);
    timeline.update(rig.session.history());
    timeline.show_all();
    const Timeline::lane_t& kept = timeline.lanes()[1];
    const std::vector<int32_t> frames = timeline.thumbnail_frames(kept);
    ASSERT_EQ(frames.size(), size_t((timeline.x_of(kept.end) - timeline.x_of(kept.first)) /
                                    Timeline::thumb_width));
    for (int32_t f : frames) {
        EXPECT_GE(f, kept.first);
        EXPECT_LT(f, kept.end);
    }

    // Decoded a few at a time; a branch's keyframe after the fork is its own.
    Timeline_Pictures pictures;
    const Game_History& h = rig.session.history();
    const int32_t k_kept = Timeline_Pictures::keyframe_for(h, kept.line, 5500);
    const int32_t k_now = Timeline_Pictures::keyframe_for(h, h.branches().current(), 2500);
    EXPECT_EQ(k_kept, 5400);
    // Before the fork, on the branch played: the recorder's recent keyframe.
    EXPECT_EQ(k_now, 2460);
    EXPECT_EQ(pictures.find(kept.line, k_kept), nullptr);
    EXPECT_EQ(pictures.find(h.branches().current(), k_now), nullptr);
    EXPECT_EQ(pictures.decode_wanted(h, rig.session.picture().video_filter(), 1), 1);
    EXPECT_TRUE(pictures.has_wanted());
    EXPECT_EQ(pictures.decode_wanted(h, rig.session.picture().video_filter(), 5), 1);
    const Timeline_Pictures::picture_t* a = pictures.find(kept.line, k_kept);
    const Timeline_Pictures::picture_t* b = pictures.find(h.branches().current(), k_now);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a->pixels, b->pixels);
    EXPECT_EQ(pictures.memory_used(), 2 * Timeline_Pictures::picture_bytes);

    // A take-over keeps the branch it cuts as it was: its thumbnails stay.
    take_over(3100, 0x02, 10);
    pictures.follow(rig.session.history());
    EXPECT_EQ(pictures.count(), 2u);
    // Another history (a reset) numbers its branches anew: they go.
    rig.session.reset();
    pictures.follow(rig.session.history());
    EXPECT_EQ(pictures.count(), 0u);
}

// 7200 frames over 600 pixels: 12 frames a pixel in the whole session, 6 at
// the closest zoom. Marks closer than a tick's width join; others stay
// ticks of their own; each lane and look has its runs apart.
TEST_F(Timeline_Test, MarksJoinIntoRunsAsTheyWouldTouch) {
    play(7200, 0x80);
    take_over(6000, 0x01, 1); // the kept branch leaves at 6000
    timeline.update(rig.session.history());
    ASSERT_EQ(timeline.lanes().size(), 2u);
    const int32_t kept = timeline.lanes()[1].line;
    std::vector<timeline_mark_t> marks;
    for (int32_t f = 1200; f < 2400; f++) marks.push_back({f, 0x0000FF});       // every frame
    for (int32_t f = 3600; f <= 4800; f += 120) marks.push_back({f, 0x0000FF}); // 10 px apart
    for (int32_t f = 5000; f <= 5480; f += 24) marks.push_back({f, 0x0000FF});  // 2 px apart
    marks.push_back({6600, 0x0000FF, kept});
    marks.push_back({6600, 0x0000FF, 12345}); // a branch without a lane
    marks.push_back({1800, 0xFFFF00, -1, true});

    struct Run {
        int lane, x_first, x_last, count;
        bool emphasised;
        bool operator==(const Run&) const = default;
    };
    auto runs = [&] {
        timeline.set_marks(marks);
        std::vector<Run> out;
        for (const Timeline::mark_run_t& r : timeline.mark_runs())
            out.push_back({r.lane, r.x_first, r.x_last, r.count, r.emphasised});
        return out;
    };
    timeline.show_all();
    std::vector<Run> whole = {{0, 100, 199, 1200, false}};
    for (int x = 300; x <= 400; x += 10) whole.push_back({0, x, x, 1, false});
    whole.push_back({0, 416, 456, 21, false});
    whole.push_back({1, 550, 550, 1, false});
    whole.push_back({0, 150, 150, 1, true});
    EXPECT_EQ(runs(), whole);

    // Closer in (frames 3600 to 7200): only the runs in view, the 24-frame
    // marks four pixels apart and so ticks of their own.
    timeline.zoom(1, 600);
    ASSERT_EQ(timeline.span(), Timeline::min_span);
    ASSERT_EQ(timeline.view_first(), 3600);
    const std::vector<Run> close = runs();
    ASSERT_EQ(close.size(), 11u + 21u + 1u);
    EXPECT_EQ(close.front(), (Run{0, 0, 0, 1, false}));
    EXPECT_EQ(close[11], (Run{0, 233, 233, 1, false}));
    EXPECT_EQ(close[12], (Run{0, 237, 237, 1, false}));

    // A click a few pixels off a mark finds it; one between marks finds
    // none; another lane's marks are not this lane's.
    timeline.show_all();
    EXPECT_EQ(timeline.mark_near(0, 302), 3600);
    EXPECT_EQ(timeline.mark_near(0, 305), -1);
    EXPECT_EQ(timeline.mark_near(0, 550), -1);
    EXPECT_EQ(timeline.mark_near(1, 548), 6600);
    const int32_t in_run = timeline.mark_near(0, 120);
    EXPECT_EQ(timeline.x_of(in_run), 120);
}

TEST_F(Timeline_Test, SearchMarksStayWithTheLineTheSearchRanOver) {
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
    cut_at(4000, 300);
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
TEST_F(Timeline_Test, SearchMarksGoWhereTheHistoryNoLongerHoldsThem) {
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
    cut_at(2000, 0);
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

} // namespace
