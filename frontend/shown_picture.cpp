#include "frontend/shown_picture.h"

#include <algorithm>

void Shown_Picture::set_run_ahead(int frames) {
    run_ahead_ = std::clamp(frames, 0, int(Nes_Run_Ahead::max_frames));
}

void Shown_Picture::show(bool live, joypads_t joypads, bool wait) {
    // The frames to come get the input of the last one.
    ahead_shown = live && run_ahead_ > 0 && !ahead.run(recorder, run_ahead_, joypads);
    picture_.draw(ahead_shown ? ahead.frame() : recorder.frame());
    picture_.present(wait);
}

void Shown_Picture::show_recorded() {
    ahead_shown = false;
    picture_.draw(recorder.frame());
    picture_.present(false);
}

void Shown_Picture::redraw() {
    if (!machine().frame()) return;
    picture_.draw(machine().frame());
    picture_.present(false);
}

const Nes_Emu& Shown_Picture::machine() const {
    return ahead_shown ? ahead.machine() : recorder;
}

void Shown_Picture::forget() {
    ahead.forget();
    ahead_shown = false;
}
