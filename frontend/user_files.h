// What the desktop program says about the player's files as a whole, and the
// leftovers it clears: the messages for a save that failed and for a file
// that is there but cannot be read, each naming the file and the cause, and
// the temporary files of writers that died before they finished.
#pragma once

#include <string>
#include <vector>

#include "core/nes_types.h"

// "Couldn't save WHAT to PATH: CAUSE": the cause the system gave for the
// failed write (last_write_errno, read right after it), else err's own text.
std::string save_error_text(const char* what, const std::string& path, emu_error_t err);
// The same with the cause given (a folder in the way, say).
std::string save_error_text(const char* what, const std::string& path, const std::string& cause);

// "Couldn't read WHAT PATH: REASON; CONSEQUENCE".
std::string read_error_text(const char* what, const std::string& path, const std::string& reason,
                            const char* consequence);

// Removes the writers' temporary files (is_temp_file_name) of the player's
// in folder that no running process holds open: a writer keeps its file open
// until it has renamed it. Where the open files of processes cannot be
// looked at, nothing is removed. The names removed.
std::vector<std::string> remove_stale_temp_files(const std::string& folder);
