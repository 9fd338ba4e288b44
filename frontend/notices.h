// A notice to the player: in the status bar and over the picture (in full
// screen the status bar is hidden).
#pragma once

#include <string>

#include "frontend/view.h"

inline void notify(session_view& view, const std::string& text) {
    view.show_notice(text.c_str());
    view.show_message(text.c_str());
}

// Nothing for no error.
inline void notify(session_view& view, emu_error_t err) {
    if (err) notify(view, std::string(err));
}
