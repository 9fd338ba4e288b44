// What a file handed to the window (dropped on it, or named by the player)
// is, by its name: a cartridge opens as Open would, a snapshot file loads as
// Load snapshot would, a film plays as Play movie would.
#pragma once

#include <string>

enum file_kind_t { file_other, file_cartridge, file_snapshot, file_film };

// By the name's ending, in any letter case: .nes and .nes.gz cartridges, .sav
// snapshots, .film films.
file_kind_t file_kind_of(const std::string& path);

// A regular file (after following links): not a folder, a device or a pipe
// that would block the reader.
bool is_regular_file(const std::string& path);

// Anything at all by that name, a dangling link too.
bool path_exists(const std::string& path);
