// How a recorded frame is replayed, by the recorder and by anything else that
// replays a history on a machine of its own (record/history_search.h): the
// film's position follows the game's joypad reads, so a frame recorded
// without a read (joypad 1 holds the no-read mark) is skipped when the game
// reads in it now, and a recorded input is offered again when the game did
// not read it; the codes switched at a frame are in force from its start.
//
// Film is anything with what Nes_Film offers for it: marks_unpolled, end(),
// clamp(f), joypad_at(f) and cheats_at(f). Emulate runs the frame with the
// joypads it is given.
#pragma once

#include <cstdint>

#include "core/joypads.h"
#include "core/nes_machine.h"
#include "record/film.h"

// Plays the frame at the machine's position; how far the position moved.
template <class Film, class Emulate>
int32_t replay_frame(Nes_Machine& m, Film& film, Emulate&& emulate) {
    const int32_t f = m.frames_run;
    if (const cheat_set_t* codes = film.cheats_at(f)) m.set_cheats(*codes);
    const joypads_t j = film.joypad_at(f);
    if (!film.marks_unpolled) {
        emulate(j);
    } else if (j.pad(0) == Nes_Film::unpolled_mark) {
        joypads_t next;
        if (f + 1 < film.end()) {
            next = film.joypad_at(f + 1);
            if (next.pad(0) == Nes_Film::unpolled_mark) next = {};
        }
        emulate(next);
        // The frame record is not filled without output: ask the machine.
        if (m.joypad_polls != 0) {
            m.frames_run = film.clamp(m.frames_run + 1);
            // The next frame's input went into this one; its codes hold from
            // the frame after.
            if (m.frames_run > f + 1) {
                if (const cheat_set_t* codes = film.cheats_at(f + 1)) m.set_cheats(*codes);
            }
        }
    } else {
        emulate(j);
        if (m.joypad_polls == 0) {
            m.frames_run = f;
            return 0;
        }
    }
    return m.frames_run - f;
}
