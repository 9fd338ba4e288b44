// Runs the headless runner as a child process and captures what it prints.
#pragma once

#include <cstdint>
#include <map>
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

// The bytes of our spine cartridge, with the battery bit set in its header
// when battery.
std::vector<uint8_t> spine_image(bool battery);

// The nametable text contains needle in any of its four slots.
bool screen_contains(const std::string& runner_output, const std::string& needle);

// Runs our cartridge name until it reports through $6000 (at most frames
// frames) and checks that the runner succeeded and printed status 0 with
// text as the report's text.
void expect_cart_passes(const std::string& name, int frames, const std::string& text);

// One line of a --hashes file: the frame shown, and its picture and sound
// checksums as the runner prints them.
struct hash_line_t {
    int frame;
    std::string picture, sound;
};
// The lines of a --hashes file, in the order the frames were shown.
std::vector<hash_line_t> read_hash_lines(const std::string& path);
// frame -> picture CRC of a --hashes file, and a CRC as the file writes it,
// for comparing what a test played with what the runner showed.
std::map<int, std::string> hash_pictures(const std::string& path);
std::string crc_text(uint32_t crc);

// A new name for a temporary file, ending in suffix; no file has it yet.
std::string temp_file_name(const std::string& suffix);
