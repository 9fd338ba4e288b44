// Scrubbing: the history's position dragged along the timeline and played as
// a tape head plays what passes it. Each tick goes toward the frame dragged
// to, playing the frames passed (backwards when dragged back) and keeping
// their sound to be squeezed into one tick; farther than a tick's reach it
// jumps to the nearest keyframe, silent. The session decides when the game
// runs, pauses and shows the picture; this moves the recorder and hears.
#pragma once

#include <cstdint>
#include <vector>

#include "frontend/game_history.h"
#include "frontend/tick_pace.h"

class History_Scrub {
public:
    // Frames a tick plays at most; the fast-forward speed.
    enum { reach = tick_pace_t::max_speed * 2 };

    bool on() const { return on_; }
    // The drag begins; whether the game was paused before it is given back
    // by end().
    void begin(bool paused_before) {
        on_ = true;
        paused_before_ = paused_before;
    }
    void aim(int32_t frame) { target = frame; }
    bool end() {
        on_ = false;
        return paused_before_;
    }

    // One tick's way toward the frame aimed at, from *shown_frame (the frame
    // on screen), which it moves along.
    void step(Game_History& history, int32_t* shown_frame);
    // The samples of the frames step() passed, in one tick of frame_samples
    // samples over `channels` channels.
    const std::vector<int16_t>& squeeze(long channels, long frame_samples);

private:
    bool on_ = false;
    bool paused_before_ = false;
    int32_t target = 0;
    std::vector<int16_t> passed;   // the passed frames' samples, in playing order
    std::vector<int16_t> squeezed; // into one tick
};
