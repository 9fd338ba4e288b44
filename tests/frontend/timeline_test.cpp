// The timeline panel's model: lanes from the branches, the view's zoom and
// scrolling (following the recording at the end), frames and pixels both
// ways, what lies under a point, the thumbnails along a lane, and marks
// joined into runs as they are drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

    Temp_Folder dir;
    Session_Rig rig;
    Timeline timeline;
};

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

} // namespace
