// The headless runner's command line.
#pragma once

#include <string>
#include <vector>

#include "core/joypads.h"
#include "core/nes_types.h"

struct Peek_Request {
    uint32_t address;
    int length;
};

// What the run does with the history's branches after its frames, in the
// order given.
struct Branch_Action {
    enum kind_t { take_over, undo, redo, branch, go_to, play };
    kind_t kind = play;
    int32_t frame = 0; // take_over and go_to: the frame; branch: its id
    int count = 0;     // take_over and play: ticks
    joypads_t pads;    // take_over: held for its ticks
};

struct Runner_Options {
    std::string cartridge_path;
    int frames = 600;
    bool frames_given = false;
    bool until_status = false;
    std::vector<Peek_Request> peeks;
    std::vector<uint32_t> texts;
    bool nametable_text = false;
    std::string input_path;
    std::vector<int> soft_resets;
    bool trace = false;
    long start_pc = -1;
    bool picture = true;
    bool sound = true;
    bool idle_skip = true; // waiting loops passed over in one step
    bool bench = false;
    bool json = false;
    long sample_rate = 44100; // 6000..48000
    std::string wav_path;
    bool stereo = false;       // the effects buffer instead of the mono one
    int echo_depth = 31;       // 0..255, the desktop program's slider
    std::string film_path;     // replay this film
    std::string snapshot_path; // continue from this snapshot file
    std::string save_film_path;
    std::string save_snapshot_path;
    std::string hashes_path;
    long seek_frame = -1;
    int rewind_frames = 0;
    bool record_indefinitely = true; // off: only the last five minutes are kept
    int run_ahead = 0;               // frames the shown picture runs ahead, 0..3
    std::string screenshot_path;     // the last frame through the composite filter
    std::string screenshot_raw_path; // the last frame, one RGB colour per pixel
    std::vector<std::string> cheats; // codes switched on from the start of live play
    std::vector<Branch_Action> actions;
    std::string branch_list_path;
};

// Empty, or what was wrong with the command line.
std::string parse_runner_options(int argc, char** argv, Runner_Options* out);
// One line for each option, from the same table the parser reads.
std::string runner_usage();
