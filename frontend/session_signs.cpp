#include "frontend/session_signs.h"

void Session_Signs::slider(bool loaded) {
    int32_t b = 0, e = 0, p = 0;
    if (loaded && !game.film().empty()) {
        b = game.film().begin();
        e = game.film().end();
        p = game.position();
    }
    shown.slider(b, e, p);
}

void Session_Signs::idle(bool loaded, bool on_pause) {
    shown.game_loaded(loaded);
    if (!loaded) slider(false);
    if (on_pause) shown.status(text_paused);
}

void Session_Signs::indicator(bool runs) {
    if (!runs)
        shown.indicator(nullptr);
    else if (pace.direction < 0)
        shown.indicator(text_rewinding);
    else
        shown.indicator(fast_forward_text(pace.speed));
}

void Session_Signs::status(bool runs) {
    indicator(runs);
    shown.check(cmd_rewind, pace.direction < 0);
    if (pace.direction < 0)
        shown.status(text_rewinding);
    else if (game.replaying())
        shown.status(text_playing);
    else
        shown.status(text_recording);
}
