// Files handed to the window (dropped on it, named on the command line):
// which are taken, by their name, and the recent cartridge a film or
// snapshot was made with, opened first when no game is loaded.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/recent_files.h"
#include "io/emu_error.h"

// Null when the file is taken; otherwise why not.
emu_error_t handed_file_refusal(const std::string& path);

// The recent cartridge whose CRC-32 is crc, or empty.
std::string recent_cartridge_with_crc(const Recent_Files& recent, uint32_t crc);

// The recent cartridge the film or snapshot at film_path was made with, and
// its CRC-32 in *crc; empty when there is none, with the notice naming what
// is needed in *why.
std::string cartridge_for(const std::string& film_path, const Recent_Files& recent, uint32_t* crc,
                          std::string* why);
