// A recorder with everything the front-end gives it (sound buffer, film,
// pixel buffer) and a cartridge whose picture and sound follow the frame
// count and joypad 1, for tests and benchmarks of recording, rewinding and
// films.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/effects_buffer.h"
#include "core/nes_cartridge.h"
#include "core/sound_buffers.h"
#include "io/file_io.h"
#include "record/film.h"
#include "record/recorder.h"
#include "tests/support/cart_builder.h"

// NROM program: NMI on, background on; the NMI reads joypad 1 into $10 except
// in every eighth frame (frame count $11 & 7 == 3), then sets palette entry 1,
// the scroll and the square, triangle and noise periods from $10 and $11. So
// every frame's picture and sound depend on the input so far, and some frames
// carry the no-joypad-read mark. `voices` is what the program writes to $4015:
// squares and noise by default. The triangle's phase is not part of a
// snapshot, so its sound differs after a keyframe load.
enum { rig_squares = 0x03, rig_squares_noise = 0x0B, rig_all_voices = 0x0F };
inline std::vector<uint8_t> rig_cartridge_image(uint8_t voices = rig_squares_noise) {
    static const uint8_t program[] = {
        0x78, 0xD8, 0xA2, 0xFF, 0x9A, 0xE8, 0x8E, 0x00, 0x20, 0x8E, 0x01, 0x20, //
        0x2C, 0x02, 0x20, 0x10, 0xFB, 0x2C, 0x02, 0x20, 0x10, 0xFB, 0xA9, 0x3F, //
        0x8D, 0x06, 0x20, 0xA2, 0x00, 0x8E, 0x06, 0x20, 0x8A, 0x8D, 0x07, 0x20, //
        0xE8, 0xE0, 0x20, 0xD0, 0xF7, 0xA9, 0x20, 0x8D, 0x06, 0x20, 0xA9, 0x00, //
        0x8D, 0x06, 0x20, 0xA0, 0x04, 0xA2, 0x00, 0x8E, 0x07, 0x20, 0xE8, 0xD0, //
        0xFA, 0x88, 0xD0, 0xF7, 0xA9, 0x0F, 0x8D, 0x15, 0x40, 0xA9, 0xBF, 0x8D, //
        0x00, 0x40, 0xA9, 0x80, 0x8D, 0x02, 0x40, 0xA9, 0x01, 0x8D, 0x03, 0x40, //
        0xA9, 0xFF, 0x8D, 0x08, 0x40, 0xA9, 0x40, 0x8D, 0x0A, 0x40, 0xA9, 0x01, //
        0x8D, 0x0B, 0x40, 0xA9, 0x3F, 0x8D, 0x0C, 0x40, 0xA9, 0x08, 0x8D, 0x0E, //
        0x40, 0xA9, 0x08, 0x8D, 0x0F, 0x40, 0xA9, 0x80, 0x8D, 0x00, 0x20, 0xA9, //
        0x1E, 0x8D, 0x01, 0x20, 0xE6, 0x12, 0x4C, 0x7C, 0x80, 0x48, 0xE6, 0x11, //
        0xA5, 0x11, 0x29, 0x07, 0xC9, 0x03, 0xF0, 0x15, 0xA9, 0x01, 0x8D, 0x16, //
        0x40, 0xA9, 0x00, 0x8D, 0x16, 0x40, 0xA2, 0x08, 0xAD, 0x16, 0x40, 0x4A, //
        0x26, 0x10, 0xCA, 0xD0, 0xF7, 0xA9, 0x3F, 0x8D, 0x06, 0x20, 0xA9, 0x01, //
        0x8D, 0x06, 0x20, 0xA5, 0x11, 0x45, 0x10, 0x29, 0x3F, 0x8D, 0x07, 0x20, //
        0xA9, 0x00, 0x8D, 0x06, 0x20, 0x8D, 0x06, 0x20, 0xA5, 0x11, 0x18, 0x65, //
        0x10, 0x8D, 0x05, 0x20, 0xA5, 0x10, 0x8D, 0x05, 0x20, 0xA9, 0x80, 0x8D, //
        0x00, 0x20, 0xA5, 0x11, 0x45, 0x10, 0x8D, 0x02, 0x40, 0xA5, 0x10, 0x29, //
        0x0F, 0x8D, 0x0E, 0x40, 0xA5, 0x11, 0x4A, 0x8D, 0x0A, 0x40, 0x68, 0x40, //
    };
    cart_layout layout;
    layout.prg_banks = 2;
    layout.chr_banks = 1;
    layout.fill = cart_fill::counter; // tiles with varied patterns
    layout.prg.assign(program, program + sizeof program);
    layout.prg.resize(0x8000, 0xEA);
    layout.prg[0x41] = voices; // the operand of LDA # before STA $4015
    std::vector<uint8_t> image = build_ines(layout);
    put_prg(image, layout, 0x7FFA, {0x81, 0x80, 0x00, 0x80, 0xE3, 0x80}); // NMI, reset, IRQ
    return image;
}

// Input that changes every few frames and now and then uses joypad 2, the
// same for every run. Joypad 1 never holds all eight buttons, which would read
// as the no-joypad-read mark.
inline joypads_t rig_joypads(int32_t frame) {
    uint32_t x = uint32_t(frame / 7) * 2654435761u;
    x ^= x >> 13;
    uint32_t pad1 = x & 0x7F;
    uint32_t pad2 = (frame / 7) % 11 == 0 ? (x >> 8) & 0xFF : 0;
    return joypads_t(uint16_t(pad1 | pad2 << 8));
}

struct Recorder_Rig {
    Nes_Cartridge cart;
    Nes_Buffer mono;
    Nes_Effects_Buffer stereo;
    Nes_Film film;
    Nes_Recorder rec;
    std::vector<uint8_t> pixels;

    // Set up the way the front-end does: sound, film, picture, cartridge.
    emu_error_t open(const std::vector<uint8_t>& image, bool use_stereo = false,
                     long rate = 44100) {
        if (emu_error_t err = load_cart(cart, image)) return err;
        return start(use_stereo, rate);
    }
    emu_error_t open_file(const std::string& path, bool use_stereo = false, long rate = 44100) {
        Gzip_File_Reader_u in;
        if (emu_error_t err = in.open(path)) return err;
        if (emu_error_t err = cart.read_image(in)) return err;
        return start(use_stereo, rate);
    }

    emu_error_t start(bool use_stereo, long rate) {
        emu_error_t err =
            use_stereo ? rec.set_output_rate(rate, &stereo) : rec.set_output_rate(rate, &mono);
        if (err) return err;
        film.clear(1800);
        rec.attach_film(&film, film.begin());
        pixels.assign(size_t(rec.picture_rows() + 1) * Nes_Emu::picture_row_bytes, 0);
        rec.attach_picture_buffer(pixels.data() + Nes_Emu::picture_row_bytes,
                                  Nes_Emu::picture_row_bytes);
        return rec.load_cartridge(&cart);
    }

    // One live frame with the rig's input, its samples read as the tick does.
    emu_error_t record(std::vector<int16_t>* samples = nullptr) {
        // The frame advance_frame emulates.
        if (emu_error_t err = rec.advance_frame(rig_joypads(rec.tell()))) return err;
        fetch(samples);
        return nullptr;
    }

    long fetch(std::vector<int16_t>* samples) {
        int16_t buf[4096];
        long n = rec.fetch_samples(buf, 4096);
        if (samples) samples->assign(buf, buf + n);
        return n;
    }
};
