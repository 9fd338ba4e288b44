// One run of the runner: a session on the script's joypads and a silent
// output that keeps each shown frame's samples, playing the cartridge (or a
// film, or on from a snapshot) through the window's own tick, then the files
// asked for at the end.
#pragma once

#include <cstdint>
#include <vector>

#include "frontend/joypad_script.h"
#include "frontend/session.h"
#include "frontend/view_i_null.h"
#include "tools/runner/frame_output.h"
#include "tools/runner/runner_options.h"

class Script_Input;

// The runner has no window: errors come back from the session, and notices
// go to standard error.
class Runner_View : public view_i_null {
public:
    void show_notice(const char* text) override;
};

class Run {
public:
    explicit Run(const Runner_Options& options);

    // Reads the script, starts the session, opens the cartridge and the film
    // or snapshot, and the hashes file.
    emu_error_t set_up();
    // Plays the frames: the film, or live until --frames or the status
    // report; then goes to --seek and rewinds for --rewind ticks.
    emu_error_t play();
    // Finishes the hashes and WAV files and saves the film and snapshot.
    emu_error_t save();

    Session& session() { return session_; }
    Nes_Machine& machine() { return session_.recorder().machine(); }
    int frames() const { return frames_; }
    double seconds() const { return seconds_; }
    bool status_seen() const { return status_seen_; }
    uint32_t samples_crc() const { return output.samples_crc(); }

private:
    const Runner_Options& opt;
    Joypad_Script script;
    Runner_View view;
    Session session_{view};
    Script_Input* script_input = nullptr;
    // What the tick queued for the shown frame.
    std::vector<int16_t> written;
    Frame_Output output{opt};
    int frames_ = 0;
    double seconds_ = 0;
    bool status_seen_ = false;

    emu_error_t tick();
    void show();
    emu_error_t run_action(const Branch_Action& action);
    emu_error_t write_branch_list() const;
};

// The program's report through $6000: a status byte below $80 after the
// signature DE B0 61 at $6001.
bool status_reported(const Nes_Machine& machine);
