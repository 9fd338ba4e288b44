// Runs the headless runner as a child process and captures what it prints.
#pragma once

#include <string>
#include <vector>

struct Runner_Result {
    int exit_status = -1; // exit code, or -1 if it did not exit normally
    std::string out;
    std::string err;
};

// Runs VANTAREX_RUNNER with the given arguments (no shell involved).
Runner_Result run_runner(const std::vector<std::string>& args);

// Path of a public test cartridge, or "" when ../shared/testroms is absent.
std::string testrom_path(const std::string& relative);

// Path of one of our own assembled cartridges.
std::string cart_path(const std::string& name);

// The nametable text contains needle in any of its four slots.
bool screen_contains(const std::string& runner_output, const std::string& needle);
