// The snapshot and movie files, for the desktop program and the runner alike.
// A snapshot file is a film too, cut at the moment it was saved so that
// loading goes on from there; a movie holds the whole history.
#pragma once

#include "core/nes_types.h"

class Film_Branches;
class Nes_Film;
class Nes_Recorder;

// Frames a snapshot file keeps before the saved moment, and the keyframe
// spacing it is written with.
constexpr int32_t snapshot_history_frames = 17999;
constexpr int32_t snapshot_keyframe_spacing = 3600;
// History kept unless "Record indefinitely" is set.
constexpr int32_t kept_history_frames = 18000;

// "File was made with another cartridge": the film or snapshot file carries
// a cartridge CRC other than the loaded cartridge's.
extern const char err_other_cartridge[];

// Writes the last frames of the history up to its end. The old file is kept
// when anything fails.
emu_error_t save_snapshot_file(Nes_Film& film, const char* path);
// Writes the whole history (its latest max_film_frames at most), with the
// branches kept beside it when given.
emu_error_t save_movie_file(Nes_Film& film, const char* path, const Film_Branches* branches);
emu_error_t save_movie_file(Nes_Film& film, const char* path);
// Loading a file made on another cartridge than the loaded one (whose
// cartridge_crc, frontend/cartridge_open.h, is given) is refused with
// err_other_cartridge before anything changes: another game's save RAM and
// mapper state would otherwise run on this cartridge, and go into its battery
// file. Files without a CRC load; afterwards the film carries cartridge_crc.
// Any other failure leaves the film empty.
//
// Reads a film or snapshot file into the film; with branches, the film's
// branches into them (emptied when it has none).
emu_error_t read_film_file(Nes_Film& film, const char* path, uint32_t cartridge_crc,
                           Film_Branches* branches = nullptr);
// Plays on from a film read from a snapshot file: from its end.
void start_snapshot(Nes_Recorder& recorder, Nes_Film& film);
// Plays a film read from a movie from its start, keeping only the last
// kept_history_frames unless record_indefinitely is set (of its branches
// too, when given).
void start_movie(Nes_Recorder& recorder, Nes_Film& film, bool record_indefinitely,
                 Film_Branches* branches = nullptr);
// Each file read into the film, then started.
emu_error_t load_snapshot_file(Nes_Recorder& recorder, Nes_Film& film, const char* path,
                               uint32_t cartridge_crc);
emu_error_t play_movie_file(Nes_Recorder& recorder, Nes_Film& film, const char* path,
                            bool record_indefinitely, uint32_t cartridge_crc);
