// How far each tick goes and which way: the direction before the speed
// (negative rewinds), and the fast-forward speed that ramps by one frame a
// tick up to ten and back down to one.
#pragma once

struct tick_pace_t {
    enum { max_speed = 10 };

    int direction = 1; // frames per tick before the speed: negative rewinds
    int last_step = 0; // the way the last step went: 1, -1, or 0 before any
    int speed = 1;     // 1 .. max_speed
    int ramp = 0;      // +1, 0 or -1 per tick
    bool fast_forward = false;

    void set_fast_forward(bool on) {
        fast_forward = on;
        ramp = on ? 1 : -1;
    }

    // Frames for this tick, signed. Turning round, the recorder's first step
    // lands on the frame on screen: the tick takes one step more so that the
    // picture moves at once.
    int steps() {
        if (direction != last_step) direction -= last_step;
        return direction * speed;
    }

    void ramp_speed() {
        if (ramp > 0) {
            if (speed < max_speed) speed++;
            if (speed >= max_speed) ramp = 0;
        } else if (ramp < 0) {
            if (speed > 1) speed--;
            if (speed <= 1) ramp = 0;
        }
    }
};
