// The timeline's keyframe thumbnails: small pictures of the keyframes along
// each branch, decoded on a machine of their own (the history preview's) and
// kept in a cache of bounded size, so that a session of any length costs the
// same. Decoding costs a keyframe load and a frame, so the panel asks for a
// few at a time between ticks and draws what is ready.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "frontend/history_preview.h"

class Composite_Filter;
class Game_History;

class Timeline_Pictures {
public:
    enum {
        width = 48,
        height = 36,
        // Thumbnails kept: several screens of lanes at 48 pixels each.
        capacity = 160,
    };

    struct picture_t {
        int32_t line;
        int32_t keyframe;
        std::vector<uint16_t> pixels; // width x height, RGB565
    };

    // The keyframe a thumbnail at frame f of branch `line` shows (for the
    // branch played, the recorder's recent ones count too), or
    // Nes_Snapshot::empty_frame.
    static int32_t keyframe_for(const Game_History& history, int32_t line, int32_t f);

    // The thumbnail of that keyframe if it is at hand, else null (and it is
    // wanted: decode_wanted() makes it).
    const picture_t* find(int32_t line, int32_t keyframe);
    // Makes up to `count` of the wanted thumbnails (the latest asked for
    // first); the number made. The filter gives the colours.
    int decode_wanted(const Game_History& history, Composite_Filter& filter, int count);
    bool has_wanted() const { return !wanted.empty(); }
    // Another history took the place of the one shown.
    void forget();
    // Forgets when another history took its place.
    void follow(const Game_History& history);

    // Bytes one thumbnail holds, and all of those kept.
    static constexpr size_t picture_bytes = sizeof(picture_t) + size_t(width) * height * 2;
    size_t memory_used() const;
    size_t count() const { return pictures.size(); }

private:
    struct key_t {
        int32_t line, keyframe;
        bool operator==(const key_t& o) const { return line == o.line && keyframe == o.keyframe; }
    };
    History_Preview decoder;
    std::list<picture_t> pictures; // most recently used first
    std::vector<key_t> wanted;
    uint32_t edits = 0;
    bool edits_known = false;
};
