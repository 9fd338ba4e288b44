#include "tools/runner/script_input.h"

#include "record/film.h"
#include "record/recorder.h"

joypads_t Script_Input::joypads() {
    // While the rewind key is held the pads are left alone: a button pressed
    // then would take over from the shown frame.
    if (rewinding) return joypads_t();
    if (held) return *held;
    const Nes_Film* film = recorder.film();
    if (watch_recorded && film && !film->empty() && film->clamp(recorder.tell()) < film->end())
        return joypads_t();
    return script.pads_at(recorder.tell());
}
