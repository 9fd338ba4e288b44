#include "frontend/tick_input.h"

#include "core/nes_emu.h"

void Tick_Input::attach(std::unique_ptr<input> in) {
    in_ = std::move(in);
    if (in_) {
        if (emu_error_t err = in_->init()) {
            shown.status(err);
            in_.reset();
        }
    }
}

joypads_t Tick_Input::read(Game_History& history) {
    input* in = in_.get();
    if (!in) return previous;
    in->poll();
    pace.direction = in->rewind_direction();
    if (in->fast_forward() != pace.fast_forward) {
        pace.set_fast_forward(in->fast_forward());
        shown.check(cmd_fast_forward, pace.fast_forward);
    }
    const joypads_t joypads = in->joypads();
    if (keep_next_) {
        keep_next_ = false;
        previous = joypads;
        return joypads;
    }
    // The player pressed something while watching the history: from this
    // frame on it is the player's game again, and what was recorded after it
    // is dropped.
    if (joypads.bits & ~previous.bits) {
        in->set_rewind_direction(1);
        pace.direction = 1;
        history.take_over();
        take_overs_++;
    }
    previous = joypads;
    return joypads;
}

joypads_t Tick_Input::read_again(joypads_t joypads) {
    if (!in_) return joypads;
    in_->poll();
    return in_->joypads();
}

void Tick_Input::frame_ran(const frame_report_t* frame) {
    if (in_ && frame && frame->joypad_polls > 0) in_->clock_rapid_fire();
}

bool Tick_Input::rewind_held() {
    if (!in_) return false;
    in_->poll();
    return in_->rewind_direction() < 0;
}

void Tick_Input::toggle_rewind() {
    pace.direction = -pace.direction;
    if (in_) in_->set_rewind_direction(pace.direction);
    shown.check(cmd_rewind, pace.direction < 0);
}

void Tick_Input::toggle_fast_forward() {
    pace.set_fast_forward(!pace.fast_forward);
    if (in_) in_->set_fast_forward(pace.fast_forward);
    shown.check(cmd_fast_forward, pace.fast_forward);
}
