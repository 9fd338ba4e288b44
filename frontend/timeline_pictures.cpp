#include "frontend/timeline_pictures.h"

#include <algorithm>

#include "frontend/game_history.h"
#include "io/snapshot.h"

namespace {

// The film that holds a branch's frames: the current one's, or the kept one.
const Nes_Film* film_of(const Game_History& history, int32_t line) {
    if (line == history.branches().current()) return &history.film();
    return history.branches().kept_film(line);
}

} // namespace

int32_t Timeline_Pictures::keyframe_for(const Game_History& history, int32_t line, int32_t f) {
    const Nes_Film* film = film_of(history, line);
    if (!film || film->empty()) return Nes_Snapshot::empty_frame;
    // The branch played also has the recorder's recent keyframes, a second
    // apart over the last two minutes.
    if (line == history.branches().current())
        return history.recorder().keyframe_before(film->clamp(f));
    return film->keyframe_frame(film->clamp(f));
}

const Timeline_Pictures::picture_t* Timeline_Pictures::find(int32_t line, int32_t keyframe) {
    for (auto it = pictures.begin(); it != pictures.end(); ++it) {
        if (it->line == line && it->keyframe == keyframe) {
            pictures.splice(pictures.begin(), pictures, it);
            return &pictures.front();
        }
    }
    const key_t k{line, keyframe};
    if (std::find(wanted.begin(), wanted.end(), k) == wanted.end()) wanted.push_back(k);
    // Only what was drawn lately is worth making.
    if (wanted.size() > capacity) wanted.erase(wanted.begin());
    return nullptr;
}

void Timeline_Pictures::forget() {
    pictures.clear();
    wanted.clear();
    decoder.forget();
}

void Timeline_Pictures::follow(const Game_History& history) {
    // A branch's frames never change while it exists (a take-over keeps the
    // branch it cut as it was and goes on in a new one); another history
    // numbers its branches anew.
    if (edits_known && edits == history.replacements()) return;
    if (edits_known) forget();
    edits = history.replacements();
    edits_known = true;
}

int Timeline_Pictures::decode_wanted(const Game_History& history, Composite_Filter& filter,
                                     int count) {
    follow(history);
    if (!decoder.has_colors() && decoder.take_colors(filter)) return 0;
    int made = 0;
    while (made < count && !wanted.empty()) {
        const key_t k = wanted.back();
        wanted.pop_back();
        const Nes_Film* film = film_of(history, k.line);
        const bool shown =
            k.line == history.branches().current()
                ? decoder.show_keyframe(history.recorder(), history.cartridge(), k.keyframe)
                : film && decoder.show_keyframe(*film, history.cartridge(), k.keyframe);
        if (!shown) continue;
        picture_t p{k.line, k.keyframe, std::vector<uint16_t>(size_t(width) * height)};
        // Every fifth to sixth pixel of the picture, the whole of it, in 16
        // bits: half the memory, and a thumbnail shows no more.
        const uint32_t* in = decoder.pixels();
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                const uint32_t c =
                    in[size_t(y * History_Preview::height / height) * History_Preview::width +
                       size_t(x * History_Preview::width / width)];
                p.pixels[size_t(y) * width + x] =
                    uint16_t((c >> 8 & 0xF800) | (c >> 5 & 0x07E0) | (c >> 3 & 0x001F));
            }
        }
        pictures.push_front(std::move(p));
        if (pictures.size() > capacity) pictures.pop_back();
        made++;
    }
    // What was asked for and not made this time is asked for again when drawn.
    if (made == count) return made;
    wanted.clear();
    return made;
}

size_t Timeline_Pictures::memory_used() const {
    return pictures.size() * picture_bytes;
}
