#include "tools/runner/script_input.h"

#include "record/recorder.h"

joypads_t Script_Input::joypads() {
    // While the rewind key is held the pads are left alone: a button pressed
    // then would take over from the shown frame.
    return rewinding ? joypads_t() : script.pads_at(recorder.tell());
}
