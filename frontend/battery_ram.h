// Battery RAM files: a game's cartridge RAM (8192 bytes, or the size an NES 2.0
// header gives) in "sram/NAME.sav" of the configuration folder, gzip on disk,
// plain accepted when read.
#pragma once

#include <string>

#include "core/nes_types.h"

class Nes_Emu;

// folder + "sram/" + name + ".sav"; empty when either is empty.
std::string battery_ram_path(const std::string& config_folder, const std::string& game_name);

// Reads the file into the machine's save RAM when it opens; a short file
// fills what it holds. Whether the file was read.
bool load_battery_ram(Nes_Emu& emu, const std::string& path);

// Writes the save RAM of a battery-backed cartridge. Without the battery
// nothing is written and an existing file is left alone: a file of the same
// name may belong to another copy of the game. A failure keeps the old file.
emu_error_t save_battery_ram(const Nes_Emu& emu, bool battery_backed, const std::string& path);
