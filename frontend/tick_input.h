// The input as the tick reads it: the joypads, the rewind and fast-forward
// keys that set the tick's pace (with the Rewind and Fast forward commands,
// which turn the same keys), and the player's take-overs: a button newly
// pressed while the history is being watched makes the game the player's
// again from that frame.
#pragma once

#include <cstdint>
#include <memory>

#include "core/joypads.h"
#include "frontend/game_history.h"
#include "frontend/input.h"
#include "frontend/tick_pace.h"
#include "frontend/view_cache.h"

class Tick_Input {
public:
    Tick_Input(View_Cache& shown, tick_pace_t& pace) : shown(shown), pace(pace) {}

    // Initialises the input; its error is the status text, and the input is
    // left out.
    void attach(std::unique_ptr<input> in);
    void close() { in_.reset(); }
    input* controls() { return in_.get(); }

    // Polls the input: the pace's direction and fast forward, and the
    // joypads, which take over from the history when they press something
    // new. Without an input, the joypads last read.
    joypads_t read(Game_History& history);
    // Between the steps of one tick: the joypads polled afresh, or as they
    // were without an input.
    joypads_t read_again(joypads_t joypads);
    // A frame that read the joypads moves rapid fire on.
    void frame_ran(const frame_report_t* frame);
    // Polls the input: whether the rewind key is held (false without one).
    bool rewind_held();
    // The joypads last read.
    joypads_t held() const { return previous; }
    // Every button counts as newly pressed at the next read.
    void forget_held() { previous = {}; }
    // The next read takes the joypads as they are, with no take-over.
    void keep_next() { keep_next_ = true; }
    void forget_kept() { keep_next_ = false; }
    // Counts the take-overs.
    uint32_t take_overs() const { return take_overs_; }

    // The commands: the way turned round, fast forward on or off.
    void toggle_rewind();
    void toggle_fast_forward();

private:
    View_Cache& shown;
    tick_pace_t& pace;
    std::unique_ptr<input> in_;
    joypads_t previous;
    // After going to another branch, the joypads of the next tick are taken
    // as they are: the keys of the command (Z of Ctrl+Z is a joypad button
    // by default) must not take over at once.
    bool keep_next_ = false;
    uint32_t take_overs_ = 0;
};
