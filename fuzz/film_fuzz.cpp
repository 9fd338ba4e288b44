// Film files from untrusted bytes: a failed load leaves an empty film; a
// loaded one is playable from its first frame, saves, reloads to the same
// range, joypads and cartridge CRC, and survives trimming. Reading the CRC
// ahead of a load finds what the load takes, so that no file slips past the
// check for another cartridge. The branches a file brings are whole films
// that the film can switch to and back, and save again; their tree has no
// cycle.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <vector>

#include "io/data_reader.h"
#include "io/snapshot.h"
#include "record/film.h"
#include "record/film_branches.h"
#include "record/film_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static Nes_Film film;
    static Film_Branches branches;
    film.clear(1800);
    Mem_File_Reader in(data, int32_t(size));
    emu_error_t err = film.load(in, &branches);
    if (err) {
        if (!film.empty() || film.block_count() != 0 || branches.kept_count() != 0) std::abort();
        return 0;
    }
    // Every branch plays from its start, and the film comes back after it.
    const int32_t home = branches.current();
    const int32_t home_end = film.end();
    std::vector<int32_t> ids;
    for (const Film_Branches::line_t& l : branches.lines()) {
        if (l.id != home && branches.kept_film(l.id)) ids.push_back(l.id);
        // The tree has no cycle: every line's way up ends.
        size_t steps = 0;
        for (const Film_Branches::line_t* p = branches.line(l.parent); p;
             p = branches.line(p->parent))
            if (++steps > branches.lines().size()) std::abort();
    }
    for (int32_t id : ids) {
        int32_t go = 0;
        if (branches.switch_to(film, id, film.begin(), &go)) std::abort();
        if (film.empty() || go < film.begin() || go > film.end()) std::abort();
        const Nes_Snapshot* s = film.find_snapshot(film.begin());
        if (!s || s->frame > film.begin()) std::abort();
        (void)film.joypad_at(film.end() - 1);
        if (branches.switch_to(film, home, film.begin(), &go)) std::abort();
    }
    if (film.end() != home_end) std::abort();
    if (!ids.empty()) {
        Mem_File_Writer all;
        if (film.save(all, film.begin(), film.end(), 0, &branches)) std::abort();
        Nes_Film again;
        Film_Branches again_branches;
        again.clear(1800);
        Mem_File_Reader in_all(all.data(), all.size());
        if (again.load(in_all, &again_branches)) std::abort();
        // Lines past the group's size limit may be left out, no others.
        if (again_branches.kept_count() > branches.kept_count()) std::abort();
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
