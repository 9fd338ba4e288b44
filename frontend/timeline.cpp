#include "frontend/timeline.h"

#include <algorithm>
#include <cstdlib>

#include "frontend/game_history.h"
#include "frontend/texts.h"

void Timeline::update(const Game_History& history) {
    const Nes_Film& film = history.film();
    const Film_Branches& branches = history.branches();
    lanes_.clear();
    if (film.empty()) {
        position_ = session_first_ = session_end_ = 0;
        keep_in_session();
        return;
    }
    position_ = history.position();
    lanes_.push_back({branches.current(), film.begin(), film.end(), true, ""});
    // The newest branches first, under the one played.
    const std::vector<Film_Branches::line_t>& lines = branches.lines();
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const Film_Branches::line_t& l = *it;
        if (l.id == branches.current() || !l.film || l.film->empty()) continue;
        const int32_t from = l.film->clamp(branches.divergence(l.id, film));
        if (from >= l.film->end()) continue; // nothing of its own left
        lanes_.push_back({l.id, from, l.film->end(), false, ""});
    }
    session_first_ = film.begin();
    session_end_ = film.end();
    for (lane_t& lane : lanes_) {
        lane.length_text = position_text(lane.end - lane.first);
        session_first_ = std::min(session_first_, lane.first);
        session_end_ = std::max(session_end_, lane.end);
    }
    keep_in_session();
}

void Timeline::set_width(int pixels) {
    width_ = std::max(pixels, 1);
}

// The span within min_span .. the whole session, the view inside the session
// (its end on the session's end while following; a session shorter than the
// view fills it from the left, as a tape does).
void Timeline::keep_in_session() {
    const int32_t whole = std::max<int32_t>(session_end_ - session_first_, min_span);
    span_ = std::clamp<int32_t>(span_, min_span, whole);
    if (follow) first_ = std::max(session_first_, session_end_ - span_);
    first_ = std::clamp<int32_t>(first_, std::min(session_first_, session_end_ - span_),
                                 std::max(session_first_, session_end_ - span_));
    if (first_ + span_ >= session_end_) follow = true;
}

void Timeline::zoom(int steps, int x) {
    const int32_t anchor = frame_at(x);
    int64_t span = span_;
    for (int i = 0; i < steps; i++) span /= 2;
    for (int i = 0; i > steps; i--) span *= 2;
    span_ = int32_t(std::clamp<int64_t>(span, min_span, int64_t(1) << 30));
    // The frame under the pointer stays there.
    first_ = int32_t(anchor - int64_t(span_) * std::clamp(x, 0, width_) / width_);
    follow = false;
    keep_in_session();
}

void Timeline::show_all() {
    span_ = std::max<int32_t>(session_end_ - session_first_, min_span);
    follow = true;
    keep_in_session();
}

void Timeline::scroll(int pixels) {
    first_ = int32_t(first_ + int64_t(pixels) * span_ / width_);
    follow = false;
    keep_in_session();
}

int Timeline::x_of(int32_t frame) const {
    return int((int64_t(frame) - first_) * width_ / span_);
}

int32_t Timeline::frame_at(int x) const {
    return int32_t(first_ + int64_t(x) * span_ / width_);
}

int Timeline::lane_at(int y) const {
    if (y < ruler_height) return -1;
    const int lane = (y - ruler_height) / lane_height;
    return lane < int(lanes_.size()) ? lane : -1;
}

std::vector<int32_t> Timeline::thumbnail_frames(const lane_t& lane) const {
    std::vector<int32_t> frames;
    const int from = std::max(x_of(lane.first), 0);
    const int to = std::min(x_of(lane.end), width_);
    for (int x = from; x + thumb_width <= to || (x == from && x < to); x += thumb_width)
        frames.push_back(std::clamp(frame_at(x + thumb_width / 2), lane.first, lane.end - 1));
    return frames;
}

int Timeline::lane_of(const timeline_mark_t& mark) const {
    if (lanes_.empty()) return -1;
    if (mark.line < 0) return 0;
    for (size_t i = 0; i < lanes_.size(); i++)
        if (lanes_[i].line == mark.line) return int(i);
    return -1;
}

std::vector<Timeline::mark_run_t> Timeline::mark_runs() const {
    std::vector<mark_run_t> runs;
    // The run each look (lane, colour, emphasis) was last extending.
    std::vector<size_t> open;
    int32_t last_line = -2;
    int lane = -1;
    for (const timeline_mark_t& m : marks_) {
        if (m.line != last_line) {
            last_line = m.line;
            lane = lane_of(m);
        }
        if (lane < 0) continue;
        const int x = x_of(m.frame);
        if (x < -mark_join || x > width_ + mark_join) continue;
        auto same_look = [&](size_t i) {
            const mark_run_t& r = runs[i];
            return r.lane == lane && r.color == m.color && r.emphasised == m.emphasised;
        };
        auto it = std::find_if(open.begin(), open.end(), same_look);
        if (it != open.end() && x >= runs[*it].x_first && x - runs[*it].x_last <= mark_join) {
            mark_run_t& r = runs[*it];
            r.x_last = std::max(r.x_last, x);
            r.count++;
            continue;
        }
        runs.push_back({lane, x, x, m.color, m.emphasised, 1});
        if (it != open.end())
            *it = runs.size() - 1;
        else
            open.push_back(runs.size() - 1);
    }
    return runs;
}

int32_t Timeline::mark_near(int lane, int x, int reach) const {
    int32_t best = -1;
    int best_distance = reach + 1;
    for (const timeline_mark_t& m : marks_) {
        const int d = std::abs(x_of(m.frame) - x);
        if (d < best_distance && lane_of(m) == lane) {
            best = m.frame;
            best_distance = d;
        }
    }
    return best;
}
