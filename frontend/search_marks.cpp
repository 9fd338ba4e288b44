#include "frontend/search_marks.h"

#include <algorithm>

#include "frontend/game_history.h"

void Search_Marks::start(const Game_History& history) {
    clear();
    line_ = history.branches().current();
    replacements = history.replacements();
}

void Search_Marks::take(const std::vector<int32_t>& frames, const Game_History& history) {
    frames_ = frames;
    current_ = none;
    changes_++;
    follow(history);
}

void Search_Marks::clear() {
    if (frames_.empty() && current_ == none) return;
    frames_.clear();
    current_ = none;
    changes_++;
}

void Search_Marks::follow(const Game_History& history) {
    if (frames_.empty()) return;
    if (history.replacements() != replacements) return clear();
    const Film_Branches& branches = history.branches();
    const Nes_Film* film =
        line_ == branches.current() ? &history.film() : branches.kept_film(line_);
    if (!film || film->empty()) return clear();
    // Matches lie inside the line's range when found; a trim moves its
    // start, and only a cut can move its end before them.
    if (frames_.front() >= film->begin() && frames_.back() < film->end()) return;
    const auto first = std::lower_bound(frames_.begin(), frames_.end(), film->begin());
    const auto last = std::lower_bound(first, frames_.end(), film->end());
    frames_.erase(last, frames_.end());
    frames_.erase(frames_.begin(), first);
    if (current_ != none && !std::binary_search(frames_.begin(), frames_.end(), current_))
        current_ = none;
    changes_++;
}

void Search_Marks::set_current(int32_t frame) {
    const int32_t now = std::binary_search(frames_.begin(), frames_.end(), frame) ? frame : none;
    if (now == current_) return;
    current_ = now;
    changes_++;
}

int32_t Search_Marks::shared_end(const Game_History& history) const {
    const Film_Branches& branches = history.branches();
    if (line_ == branches.current()) return INT32_MAX;
    const int32_t fork = branches.divergence(line_, history.film());
    return fork == Nes_Film::empty_slot ? INT32_MIN : fork;
}

int32_t Search_Marks::after(int32_t frame, const Game_History& history) const {
    const int32_t from = std::max(frame, history.film().begin() - 1);
    const auto it = std::upper_bound(frames_.begin(), frames_.end(), from);
    if (it == frames_.end() || *it >= shared_end(history) || *it >= history.film().end())
        return none;
    return *it;
}

int32_t Search_Marks::before(int32_t frame, const Game_History& history) const {
    const int32_t to = std::min({frame, shared_end(history), history.film().end()});
    const auto it = std::lower_bound(frames_.begin(), frames_.end(), to);
    if (it == frames_.begin() || *(it - 1) < history.film().begin()) return none;
    return *(it - 1);
}

void Search_Marks::timeline_marks(const Game_History& history,
                                  std::vector<timeline_mark_t>* out) const {
    out->clear();
    const int32_t shared = shared_end(history);
    for (int32_t f : frames_) out->push_back({f, match_color, f < shared ? -1 : line_});
    if (current_ != none)
        out->push_back({current_, current_color, current_ < shared ? -1 : line_, true});
}
