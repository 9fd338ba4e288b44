#include "frontend/view_cache.h"

namespace {

// The commands whose menu items carry a check mark the tick keeps, in
// checks[] order; others are passed on every time.
constexpr command_id cached_checks[] = {cmd_pause, cmd_rewind, cmd_fast_forward,
                                        cmd_record_indefinitely};

int check_index(command_id id) {
    for (int i = 0; i < int(sizeof cached_checks / sizeof cached_checks[0]); i++)
        if (cached_checks[i] == id) return i;
    return -1;
}

} // namespace

void View_Cache::status(const char* text) {
    if (text == status_) return;
    status_ = text;
    view.set_status_text(text);
}

void View_Cache::status_anew(const char* text) {
    forget_status();
    status(text);
}

void View_Cache::check(command_id id, bool on) {
    int i = check_index(id);
    if (i >= 0) {
        if (checks[i] == int(on)) return;
        checks[i] = on;
    }
    view.set_checked(id, on);
}

void View_Cache::slider(int32_t begin, int32_t end, int32_t position) {
    if (begin == slider_[0] && end == slider_[1] && position == slider_[2]) return;
    slider_[0] = begin;
    slider_[1] = end;
    slider_[2] = position;
    view.set_slider(begin, end, position);
}

void View_Cache::game_loaded(bool on) {
    if (int(on) == loaded) return;
    loaded = on;
    view.set_game_loaded(on);
}

void View_Cache::indicator(const char* text) {
    if (text == indicator_) return;
    indicator_ = text;
    view.set_indicator(text);
}
