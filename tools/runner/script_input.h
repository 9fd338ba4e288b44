// The runner's input: the joypads of a script, by the frame about to be
// emulated, and the rewind key held when the run rewinds.
#pragma once

#include <optional>

#include "frontend/input.h"
#include "frontend/joypad_script.h"

class Nes_Recorder;

class Script_Input : public input {
public:
    Script_Input(const Joypad_Script& script, const Nes_Recorder& recorder)
        : script(script), recorder(recorder) {}

    emu_error_t init() override { return nullptr; }
    emu_error_t load(Data_Reader&) override { return nullptr; }
    emu_error_t save(Data_Writer&) override { return nullptr; }
    void set_default_bindings() override {}
    bool configure() override { return false; }
    void poll() override {}
    joypads_t joypads() override;
    void clock_rapid_fire() override {}
    int rewind_direction() override { return rewinding ? -1 : 1; }
    void set_rewind_direction(int d) override { rewinding = d < 0; }
    bool fast_forward() override { return false; }
    void set_fast_forward(bool) override {}
    void reset_controls() override { rewinding = false; }
    void set_active(bool) override {}

    bool rewinding = false;
    // Pads held instead of the script's (a scripted take-over).
    std::optional<joypads_t> held;
    // Recorded frames are watched with the pads released, so that only a
    // scripted take-over takes over; past the end the script plays on.
    bool watch_recorded = false;

private:
    const Joypad_Script& script;
    const Nes_Recorder& recorder;
};
