// What the window shows of a game beside its picture: the slider over the
// history, the status text, the small sign over the picture and the Rewind
// check, from the game's run state, the tick's pace and the history. The
// view cache passes on only what changed.
#pragma once

#include "frontend/game_history.h"
#include "frontend/tick_pace.h"
#include "frontend/view_cache.h"

class Session_Signs {
public:
    Session_Signs(View_Cache& shown, Game_History& game, const tick_pace_t& pace)
        : shown(shown), game(game), pace(pace) {}

    // The history's range and the position in it; empty without a game.
    void slider(bool loaded);
    // Between ticks: the commands that need a game, the slider emptied
    // without one, and "Paused".
    void idle(bool loaded, bool on_pause);
    // The sign while the game runs other than forward at its own speed.
    void indicator(bool runs);
    // The sign, the Rewind check and what the recorder is doing.
    void status(bool runs);

private:
    View_Cache& shown;
    Game_History& game;
    const tick_pace_t& pace;
};
