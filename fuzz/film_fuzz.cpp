// Film files from untrusted bytes: a failed load leaves an empty film; a
// loaded one is playable from its first frame, saves, reloads to the same
// range, joypads and cartridge CRC, and survives trimming. Reading the CRC
// ahead of a load finds what the load takes, so that no file slips past the
// check for another cartridge.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <optional>

#include "io/data_reader.h"
#include "io/snapshot.h"
#include "record/film.h"
#include "record/film_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static Nes_Film film;
    film.clear(1800);
    Mem_File_Reader in(data, int32_t(size));
    emu_error_t err = film.load(in);
    if (err) {
        if (!film.empty() || film.block_count() != 0) std::abort();
        return 0;
    }
    if (film.empty()) std::abort();
    Mem_File_Reader head(data, int32_t(size));
    std::optional<uint32_t> ahead;
    if (read_film_cartridge_crc(head, &ahead) || ahead != film.cartridge_crc) std::abort();
    if (film.end() > Nes_Film::max_frame || film.begin() < 0 || film.begin() > film.end())
        std::abort();
    const Nes_Snapshot* k = film.find_snapshot(film.begin());
    if (!k || k->frame > film.begin()) std::abort();
    int32_t b = film.begin(), e = film.end();
    for (int32_t f = b; f < e && f < b + 50; f++) (void)film.joypad_at(f);
    Mem_File_Writer out;
    err = film.save(out, b, e, 0);
    if (err) {
        fprintf(stderr, "save: %s\n", err);
        std::abort();
    }
    Nes_Film back;
    back.clear(1800);
    Mem_File_Reader in2(out.data(), out.size());
    err = back.load(in2);
    if (err) {
        fprintf(stderr, "reload: %s\n", err);
        std::abort();
    }
    if (back.begin() != b || back.end() != e || back.cartridge_crc != film.cartridge_crc)
        std::abort();
    for (int32_t f = b; f < e && f < b + 50; f++)
        if (back.joypad_at(f) != film.joypad_at(f)) std::abort();
    film.trim(b + (e - b) / 2, e);
    film.trim(film.begin(), film.clamp(film.begin() + 10));
    return 0;
}
