// What the timeline panel shows, without drawing it: the stretch of the
// session in view (from the last minute to the whole session), the lane of
// the branch being played on top and a lane for every kept branch from the
// point where it leaves it, the current position, the frames of the
// keyframe thumbnails along each lane, and marks other parts of the program
// put on it. Frames and pixels convert both ways, and a point of the panel
// tells which lane and frame lie under it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Game_History;

// A mark on the timeline: a frame and its colour (0xRRGGBB), drawn as a
// tick over the lanes; `line` is the branch it belongs to, or -1 for the
// branch being played whichever it is. An emphasised mark stands out of
// the others (the current one of several).
struct timeline_mark_t {
    int32_t frame;
    uint32_t color;
    int32_t line = -1;
    bool emphasised = false;
};

class Timeline {
public:
    // The narrowest view: one minute of play.
    static constexpr int32_t min_span = 3600;
    static constexpr int lane_height = 40;  // pixels, the thumbnails' height included
    static constexpr int ruler_height = 14; // the time ruler above the lanes
    static constexpr int thumb_width = 48;  // each thumbnail's room along a lane

    struct lane_t {
        int32_t line;            // the branch's id (Film_Branches)
        int32_t first;           // where it leaves the branch played (its begin for that one)
        int32_t end;             // its end
        bool current;            // the branch being played, the top lane
        std::string length_text; // its length, as the slider's times are written
    };

    // Lanes, view and position from the history: the branch played, then the
    // kept ones, the newest first. The view keeps its span;
    // while it follows the end it moves with the recording.
    void update(const Game_History& history);

    void set_width(int pixels);
    int width() const { return width_; }
    // Pixels the lanes need: the ruler and one lane per branch.
    int height_wanted() const { return ruler_height + int(lanes_.size()) * lane_height; }

    // Zooming by `steps` (positive: closer, each step halves the span; the
    // span stays from min_span to the whole session) around the frame under x.
    void zoom(int steps, int x);
    void show_all();
    int32_t span() const { return span_; }
    // Moving the view by `pixels` (positive: later). Moving it to the end
    // makes it follow the recording again.
    void scroll(int pixels);
    bool following() const { return follow; }

    int32_t view_first() const { return first_; }
    int32_t view_end() const { return first_ + span_; }
    int x_of(int32_t frame) const;
    int32_t frame_at(int x) const;

    // The lane under y (pixels from the panel's top), or -1 over the ruler
    // or below the lanes.
    int lane_at(int y) const;
    const std::vector<lane_t>& lanes() const { return lanes_; }
    int32_t position() const { return position_; }
    // The history's whole stretch: the earliest frame of any lane and the
    // latest end.
    int32_t session_first() const { return session_first_; }
    int32_t session_end() const { return session_end_; }

    // The frames whose keyframe thumbnails a lane shows, one per thumbnail
    // width along its part in view, left to right.
    std::vector<int32_t> thumbnail_frames(const lane_t& lane) const;

    // Marks replace those given before; frames outside the history are
    // simply not in view.
    void set_marks(std::vector<timeline_mark_t> marks) { marks_ = std::move(marks); }
    const std::vector<timeline_mark_t>& marks() const { return marks_; }
    // For refilling the marks in place (set_marks' rule).
    std::vector<timeline_mark_t>& marks_to_fill() { return marks_; }

    // Marks as they are drawn: those of one lane and look closer together
    // than a tick's width join into one run from the first's pixel to the
    // last's, so that a dense stretch of marks reads as a bar at any zoom
    // and costs one rectangle. Only runs in view, in the marks' order (give
    // each look's marks in frame order).
    enum { mark_join = 3 }; // pixels, a tick's width
    struct mark_run_t {
        int lane;
        int x_first, x_last;
        uint32_t color;
        bool emphasised;
        int count; // marks in the run
    };
    std::vector<mark_run_t> mark_runs() const;
    // The lane a mark is drawn on, or -1 when its branch has none.
    int lane_of(const timeline_mark_t& mark) const;
    // The frame of the mark on `lane` nearest to x within `reach` pixels,
    // which a click there goes to; -1 when there is none.
    int32_t mark_near(int lane, int x, int reach = mark_join + 1) const;

private:
    std::vector<lane_t> lanes_;
    std::vector<timeline_mark_t> marks_;
    int width_ = 1;
    int32_t span_ = min_span;
    int32_t first_ = 0;
    int32_t position_ = 0;
    int32_t session_first_ = 0, session_end_ = 0;
    bool follow = true;

    void keep_in_session();
};
