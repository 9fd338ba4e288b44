// The keyboard and joysticks as the tick uses them: after a poll, the pads the
// bindings make of them for the next frame, and whether the player holds
// rewind or fast forward.
#pragma once

#include <vector>

#include "core/joypads.h"
#include "core/nes_types.h"
#include "frontend/input_names.h"

class Data_Reader;
class Data_Writer;

class input {
public:
    virtual ~input() = default;

    // Sets up the devices; their error text on failure.
    virtual emu_error_t init() = 0;
    // The bindings from input.cfg (settings.h opens it): a read error,
    // "Invalid signature", or the bind list's own result. A failed load
    // leaves no bindings.
    virtual emu_error_t load(Data_Reader& in) = 0;
    virtual emu_error_t save(Data_Writer& out) = 0;
    // The bindings a new user starts with (no input.cfg, or one that failed).
    virtual void set_default_bindings() = 0;
    // Runs the input configuration dialog on a copy of the bindings; true
    // when the copy became the bindings.
    virtual bool configure() = 0;
    // The bindings as the dialogs show them, one row per binding; none for an
    // input that keeps no bindings.
    virtual std::vector<binding_text_t> binding_texts() const { return {}; }

    // Reads the devices' events and applies them to the bindings.
    virtual void poll() = 0;
    // Both joypads for the next frame.
    virtual joypads_t joypads() = 0;
    // Moves rapid fire on: called for the frames the game polled its joypads
    // in.
    virtual void clock_rapid_fire() = 0;
    virtual int rewind_direction() = 0; // 1, or -1 while rewinding
    virtual void set_rewind_direction(int direction) = 0;
    virtual bool fast_forward() = 0;
    virtual void set_fast_forward(bool on) = 0;
    // Releases everything held: pads, rewind, fast forward, rapid fire.
    virtual void reset_controls() = 0;
    // The window gained (true) or lost the keyboard focus; on loss every held
    // key is released.
    virtual void set_active(bool active) = 0;
};
