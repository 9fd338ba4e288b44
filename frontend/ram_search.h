// The classic cheat finder: the console's RAM narrowed step by step to the
// bytes that behave as the player saw the game behave (lives that dropped
// by one, a timer that kept running), each step comparing every remaining
// byte with a value or with what it held at the step before. A byte found
// becomes a code that holds it (cheat_codes.h).
//
// It searches the 2 KB of work RAM ($0000-$07FF) and, on boards that have
// it, the 8 KB of cartridge RAM the CPU sees at $6000-$7FFF.
#pragma once

#include <cstdint>
#include <vector>

#include "io/nes_state.h"

class Nes_Machine;

class Ram_Search {
public:
    enum compare_t { equal, not_equal, greater, less };
    // What each byte is compared with: `value`, or (with_previous) its own
    // value at the step before. Against the previous step the four
    // comparisons are "unchanged", "changed", "increased" and "decreased".
    struct step_t {
        compare_t compare;
        bool with_previous;
        uint8_t value;
    };
    struct candidate_t {
        uint16_t address;
        uint8_t previous; // its value at the last step
    };

    // Every byte searched, with its value now.
    void start(const Nes_Machine& m);
    // Keeps the bytes whose value now passes the step; their values now
    // become their previous ones. Nothing before start.
    void narrow(const Nes_Machine& m, const step_t& step);
    void clear();

    bool started() const { return started_; }
    const std::vector<candidate_t>& candidates() const { return candidates_; }
    // The byte's value now.
    static uint8_t value_of(const Nes_Machine& m, uint16_t address);
    // A raw code that holds the candidate's byte at its value now.
    static cheat_code_t hold_code(const Nes_Machine& m, uint16_t address);

private:
    std::vector<candidate_t> candidates_;
    bool started_ = false;
};
