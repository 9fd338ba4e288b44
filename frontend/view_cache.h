// Tells a session_view only what changed: the tick sets the same status,
// checks and slider every frame, and the window need not redraw them.
#pragma once

#include <cstdint>

#include "frontend/view.h"

class View_Cache {
public:
    explicit View_Cache(session_view& view) : view(view) {}

    // The text as it stands; anew also when it is the one shown (the window
    // may have shown something else over it).
    void status(const char* text);
    void status_anew(const char* text);
    const char* status() const { return status_; }
    void forget_status() { status_ = nullptr; }
    void check(command_id id, bool on);
    void slider(int32_t begin, int32_t end, int32_t position);
    void game_loaded(bool loaded);
    void notice(const char* text) { view.show_notice(text); }
    void message(const char* text) { view.show_message(text); }
    // Texts are compared by address: each is one of the fixed texts.
    void indicator(const char* text);

    session_view& view;

private:
    const char* status_ = nullptr;
    int32_t slider_[3] = {-1, -1, -1};
    int checks[4] = {-1, -1, -1, -1}; // -1 before the first
    int loaded = -1;
    const char* indicator_ = nullptr;
};
