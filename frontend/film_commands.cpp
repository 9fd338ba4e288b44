#include "frontend/film_commands.h"

#include "io/file_io.h"
#include "record/film.h"
#include "record/recorder.h"

namespace {

emu_error_t save_range(Nes_Film& film, const char* path, int32_t first, int32_t spacing) {
    return write_file_safely(
        path, true, [&](Data_Writer& out) { return film.save(out, first, film.end(), spacing); });
}

} // namespace

emu_error_t save_snapshot_file(Nes_Film& film, const char* path) {
    int32_t first = film.end() - snapshot_history_frames;
    if (first < film.begin() || first >= film.end()) first = film.begin();
    return save_range(film, path, first, snapshot_keyframe_spacing);
}

emu_error_t save_movie_file(Nes_Film& film, const char* path) {
    return save_range(film, path, film.begin(), film.period());
}

emu_error_t load_snapshot_file(Nes_Recorder& recorder, Nes_Film& film, const char* path) {
    Gzip_File_Reader_u in;
    if (emu_error_t err = in.open(path)) return err;
    if (emu_error_t err = film.load(in)) return err;
    recorder.attach_film(&film, film.end());
    return nullptr;
}

emu_error_t play_movie_file(Nes_Recorder& recorder, Nes_Film& film, const char* path,
                            bool record_indefinitely) {
    Gzip_File_Reader_u in;
    if (emu_error_t err = in.open(path)) return err;
    if (emu_error_t err = film.load(in)) return err;
    if (!record_indefinitely) film.trim(film.clamp(film.end() - kept_history_frames), film.end());
    recorder.attach_film(&film, film.begin());
    return nullptr;
}
