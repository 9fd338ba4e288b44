// The frames the last search through the history matched, as marks on the
// timeline. They belong to the line of play the search ran over and stay
// while that line holds the frames they mark: while it is played they are
// on the top lane; after a take-over left it as a kept branch, the marks
// past the point where it leaves are on that branch's lane and the rest stay
// on the top lane (the frames there are the same). They go when another
// history takes its place (another game, a film played, a reset), as far as
// the five-minute trim cuts the line's start, when the line itself is
// trimmed away, and when the search window clears them.
//
// One of them is the current match: the one shown last (the first when the
// search ends, then Next or Previous match, a match chosen from the list, a
// click on a mark).
#pragma once

#include <cstdint>
#include <vector>

#include "frontend/timeline.h"

class Game_History;

class Search_Marks {
public:
    static constexpr uint32_t match_color = 0x40C8F0;
    static constexpr uint32_t current_color = 0xFFD040;
    // Returned by after() and before() when there is no such match.
    static constexpr int32_t none = INT32_MIN;

    // A search starts on the line played now: the marks before it go.
    void start(const Game_History& history);
    // Its matches, in frame order, once it is done; they are kept as far as
    // the history still holds them.
    void take(const std::vector<int32_t>& frames, const Game_History& history);
    void clear();
    // Drops what the history no longer holds (see above). Cheap when
    // nothing changed: called after every tick.
    void follow(const Game_History& history);

    bool empty() const { return frames_.empty(); }
    const std::vector<int32_t>& frames() const { return frames_; }
    // The line of play the search ran over (Film_Branches' id).
    int32_t line() const { return line_; }
    int32_t current() const { return current_; }
    // The match at frame becomes the current one; any other frame leaves
    // none current.
    void set_current(int32_t frame);

    // The first match after / before frame on the line being played, as
    // Next and Previous match step to them; none past the last.
    int32_t after(int32_t frame, const Game_History& history) const;
    int32_t before(int32_t frame, const Game_History& history) const;

    // The marks as the timeline draws them, in frame order, with the
    // current one again at the end, emphasised. Those on the line being
    // played have line -1.
    void timeline_marks(const Game_History& history, std::vector<timeline_mark_t>* out) const;
    // Counts the changes of the marks, so that a panel knows when to take
    // them anew.
    uint32_t changes() const { return changes_; }

private:
    std::vector<int32_t> frames_;
    int32_t line_ = -1;
    uint32_t replacements = 0; // the history's, when the search started
    int32_t current_ = none;
    uint32_t changes_ = 0;

    // The end of the marked frames that lie on the line being played too.
    int32_t shared_end(const Game_History& history) const;
};
