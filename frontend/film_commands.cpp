#include "frontend/film_commands.h"

#include <algorithm>
#include <optional>

#include "io/file_io.h"
#include "record/film.h"
#include "record/film_branches.h"
#include "record/film_file.h"
#include "record/recorder.h"

const char err_other_cartridge[] = "File was made with another cartridge";

namespace {

emu_error_t save_range(Nes_Film& film, const char* path, int32_t first, int32_t spacing,
                       const Film_Branches* branches = nullptr) {
    return write_file_safely(path, true, [&](Data_Writer& out) {
        return film.save(out, first, film.end(), spacing, branches);
    });
}

} // namespace

emu_error_t read_film_file(Nes_Film& film, const char* path, uint32_t cartridge_crc,
                           Film_Branches* branches) {
    Gzip_File_Reader_u in;
    if (emu_error_t err = in.open(path)) return err;
    // A damaged file is left to the load, which reports it.
    std::optional<uint32_t> made_on;
    if (read_film_cartridge_crc(in, &made_on) == nullptr && made_on && *made_on != cartridge_crc)
        return err_other_cartridge;
    if (emu_error_t err = in.seek(0)) return err;
    if (emu_error_t err = film.load(in, branches)) return err;
    // What is recorded from here on is this cartridge's, also after a file
    // written before films carried the CRC.
    film.cartridge_crc = cartridge_crc;
    return nullptr;
}

emu_error_t save_snapshot_file(Nes_Film& film, const char* path) {
    int32_t first = film.end() - snapshot_history_frames;
    if (first < film.begin() || first >= film.end()) first = film.begin();
    return save_range(film, path, first, snapshot_keyframe_spacing);
}

emu_error_t save_movie_file(Nes_Film& film, const char* path, const Film_Branches* branches) {
    // A history longer than films may be keeps its latest part, which loads.
    int32_t first = std::max(film.begin(), film.end() - (max_film_frames - Nes_Film::max_period));
    return save_range(film, path, first, film.period(), branches);
}

emu_error_t save_movie_file(Nes_Film& film, const char* path) {
    return save_movie_file(film, path, nullptr);
}

void start_snapshot(Nes_Recorder& recorder, Nes_Film& film) {
    recorder.attach_film(&film, film.end());
}

void start_movie(Nes_Recorder& recorder, Nes_Film& film, bool record_indefinitely,
                 Film_Branches* branches) {
    if (!record_indefinitely) {
        film.trim(film.clamp(film.end() - kept_history_frames), film.end());
        if (branches) branches->trim(film.begin());
    }
    recorder.attach_film(&film, film.begin());
}

emu_error_t load_snapshot_file(Nes_Recorder& recorder, Nes_Film& film, const char* path,
                               uint32_t cartridge_crc) {
    if (emu_error_t err = read_film_file(film, path, cartridge_crc)) return err;
    start_snapshot(recorder, film);
    return nullptr;
}

emu_error_t play_movie_file(Nes_Recorder& recorder, Nes_Film& film, const char* path,
                            bool record_indefinitely, uint32_t cartridge_crc) {
    if (emu_error_t err = read_film_file(film, path, cartridge_crc)) return err;
    start_movie(recorder, film, record_indefinitely);
    return nullptr;
}
