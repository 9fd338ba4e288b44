#include "frontend/history_preview.h"

#include "core/nes_cartridge.h"
#include "frontend/texts.h"
#include "io/snapshot.h"
#include "record/recorder.h"
#include "record/replay.h"

namespace {

// How far past the history's start a keyframe is looked for: the slider's
// own snapping distance.
constexpr int32_t start_search_frames = 2700;

// The film as a replay reads it, through reads that change nothing in it.
struct Peeked_Film {
    const Nes_Film& film;
    Nes_Film_Scratch& scratch;
    bool marks_unpolled;

    int32_t end() const { return film.end(); }
    int32_t clamp(int32_t f) const { return film.clamp(f); }
    joypads_t joypad_at(int32_t f) const { return film.peek_joypad(f, scratch); }
    const cheat_set_t* cheats_at(int32_t f) const { return film.cheats_at(f); }
};

} // namespace

History_Preview::History_Preview() : shown(Nes_Snapshot::empty_frame) {
    // A row above the first picture row, as the picture unit writes one.
    rows.assign(size_t(emu.picture_rows() + 1) * Nes_Emu::picture_row_bytes, 0);
    emu.attach_picture_buffer(rows.data() + Nes_Emu::picture_row_bytes, Nes_Emu::picture_row_bytes);
    picture.assign(size_t(width) * height, 0xFF000000);
}

emu_error_t History_Preview::take_colors(Composite_Filter& filter) {
    if (emu_error_t err = palette.take_colors(filter)) return err;
    shown = Nes_Snapshot::empty_frame;
    return nullptr;
}

int32_t History_Preview::keyframe_for(const Nes_Recorder& recorder, int32_t position) {
    const Nes_Film* film = recorder.film();
    if (!film || film->empty()) return Nes_Snapshot::empty_frame;
    const int32_t target = recorder.nearest_keyframe(film->clamp(position));
    const int32_t k = recorder.keyframe_before(target);
    if (k != Nes_Snapshot::empty_frame && k >= film->begin() && k < film->end()) return k;
    // Before the history's start (the keyframe it was trimmed after): the
    // first one inside it, probing at the ring's spacing.
    const int32_t begin = film->begin();
    for (int32_t probe = begin; probe < film->end() && probe <= begin + start_search_frames;
         probe += Nes_Recorder::recent_period - floor_mod(probe, Nes_Recorder::recent_period)) {
        const int32_t found = recorder.keyframe_before(probe);
        if (found != Nes_Snapshot::empty_frame && found >= begin && found < film->end())
            return found;
    }
    return Nes_Snapshot::empty_frame;
}

void History_Preview::forget() {
    shown = Nes_Snapshot::empty_frame;
    loaded = nullptr;
    emu.close();
    scratch.forget();
}

bool History_Preview::show(const Nes_Recorder& recorder, const Nes_Cartridge& cartridge,
                           int32_t position) {
    if (!recorder.cartridge_loaded() || !palette.has_colors()) return false;
    const int32_t k = keyframe_for(recorder, position);
    if (k == Nes_Snapshot::empty_frame) return false;
    if (k == shown && loaded == &cartridge) return true;
    if (!use_cartridge(cartridge) || !decode(recorder, k)) return false;
    shown = k;
    time = position_text(k);
    return true;
}

bool History_Preview::show_keyframe(const Nes_Film& film, const Nes_Cartridge& cartridge,
                                    int32_t k) {
    if (!palette.has_colors() || !use_cartridge(cartridge)) return false;
    scratch.forget(); // another film than the last one, maybe
    if (!decode_state(film, film.peek_keyframe(k, scratch), k)) return false;
    shown = k;
    time = position_text(k);
    return true;
}

bool History_Preview::show_keyframe(const Nes_Recorder& recorder, const Nes_Cartridge& cartridge,
                                    int32_t k) {
    if (!palette.has_colors() || !recorder.film() || !use_cartridge(cartridge) ||
        !decode(recorder, k))
        return false;
    shown = k;
    time = position_text(k);
    return true;
}

bool History_Preview::use_cartridge(const Nes_Cartridge& cartridge) {
    if (loaded == &cartridge && emu.cartridge_loaded()) return true;
    loaded = nullptr;
    if (emu.load_cartridge(&cartridge)) return false;
    loaded = &cartridge;
    return true;
}

bool History_Preview::decode(const Nes_Recorder& recorder, int32_t k) {
    const Nes_Film& film = *recorder.film();
    scratch.forget(); // the film has moved on since the last decode
    const Nes_Snapshot* state = recorder.recent_keyframe(k);
    if (!state || film.keyframe_frame(k) == k) state = film.peek_keyframe(k, scratch);
    return decode_state(film, state, k);
}

// The keyframe's state, then its frame played with the input the film gives
// it, as a replay from there plays it.
bool History_Preview::decode_state(const Nes_Film& film, const Nes_Snapshot* state, int32_t k) {
    if (!state || state->frame != k) return false;
    emu.load_state(*state);
    Peeked_Film peeked{film, scratch, film.marks_unpolled};
    emu_error_t err = nullptr;
    replay_frame(emu.machine(), peeked, [&](joypads_t j) { err = emu.advance_frame(j); });
    if (err) return false;
    const frame_report_t* f = emu.frame();
    if (!f || !f->picture_start) return false;
    decodes_++;
    crc_ = picture_crc(*f);
    palette.draw(*f, picture.data());
    return true;
}
