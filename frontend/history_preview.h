// The picture behind a point of the position slider: the keyframe a drag
// there would show, decoded on a machine of its own so that the running one
// is not disturbed, and turned into a 256 x 240 picture through the filter's
// colours. The film is read without opening any of its blocks (the recorder
// keeps its own block open), and the last picture is kept, so asking again
// for the same keyframe costs a look-up and nothing runs unless asked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/nes_emu.h"
#include "frontend/palette_picture.h"
#include "record/film.h"

class Composite_Filter;
class Nes_Cartridge;
class Nes_Recorder;

class History_Preview {
public:
    enum { width = Palette_Picture::width, height = Palette_Picture::height };

    History_Preview();

    // The 512 colours of the picture, from the filter the window shows.
    emu_error_t take_colors(Composite_Filter& filter);
    bool has_colors() const { return palette.has_colors(); }

    // The keyframe shown for slider position `position`: where a drag there
    // lands (Nes_Recorder::nearest_keyframe) when that is a keyframe. At the
    // history's ends, where a drag lands on a frame that is none, the last
    // keyframe before it inside the history, or else the first one after
    // the history's start (within 45 seconds). Nes_Snapshot::empty_frame
    // when there is none.
    static int32_t keyframe_for(const Nes_Recorder& recorder, int32_t position);

    // Shows the keyframe for `position`: decodes it unless it is the one
    // shown. False when there is none to show (no game, an empty history)
    // or it cannot be decoded.
    bool show(const Nes_Recorder& recorder, const Nes_Cartridge& cartridge, int32_t position);
    // Shows keyframe k of a film (a kept branch's, say), which must be one
    // of its keyframes. False when it is none or cannot be decoded.
    bool show_keyframe(const Nes_Film& film, const Nes_Cartridge& cartridge, int32_t k);
    // The same for a keyframe of the recorder's film or of its recent ring
    // (Nes_Recorder::keyframe_before gives them).
    bool show_keyframe(const Nes_Recorder& recorder, const Nes_Cartridge& cartridge, int32_t k);
    // Forgets the picture and the cartridge: the history was rewritten or
    // another game opened.
    void forget();

    int32_t frame() const { return shown; }
    // The slider's tool-tip text for the keyframe's frame.
    const std::string& time_text() const { return time; }
    // width x height pixels, 0xFFRRGGBB.
    const uint32_t* pixels() const { return picture.data(); }
    // The picture's CRC as picture_crc gives it for a played frame.
    uint32_t crc() const { return crc_; }
    // How many keyframes were decoded, for checking the cache.
    int decodes() const { return decodes_; }

private:
    Nes_Emu emu;
    std::vector<uint8_t> rows;     // the emulator's pixel buffer
    std::vector<uint32_t> picture; // width x height
    Palette_Picture palette;
    const Nes_Cartridge* loaded = nullptr;
    Nes_Film_Scratch scratch;
    int32_t shown;
    std::string time;
    uint32_t crc_ = 0;
    int decodes_ = 0;

    bool decode(const Nes_Recorder& recorder, int32_t keyframe);
    bool decode_state(const Nes_Film& film, const Nes_Snapshot* state, int32_t keyframe);
    bool use_cartridge(const Nes_Cartridge& cartridge);
};
