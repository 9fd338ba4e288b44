// The console as the desktop program runs it, for fuzz targets whose input
// ends up in a running game: the facade, a picture buffer and mono sound at
// 44100 Hz. Whatever the input did to the cartridge or its save RAM, each
// frame must be an ordinary one.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/nes_emu.h"
#include "core/sound_buffers.h"

class Fuzz_Machine {
public:
    Fuzz_Machine() {
        if (emu.set_output_rate(44100, &buffer)) std::abort();
        // One row above the first picture row, which the picture unit writes.
        pixels.resize(size_t(emu.picture_rows() + 1) * Nes_Emu::picture_row_bytes);
        emu.attach_picture_buffer(pixels.data() + Nes_Emu::picture_row_bytes,
                                  Nes_Emu::picture_row_bytes);
    }

    // Runs frames frames of the loaded game with joypad 1 held as given, and
    // reads their sound as the tick does.
    void run(int frames, uint8_t joypad) {
        for (int i = 0; i < frames; i++) {
            if (emu.advance_frame(joypads_t(joypad))) std::abort();
            emu.fetch_samples(samples.data(), long(samples.size()));
            cpu_time_t length = emu.machine().ppu().vblank_due;
            if (length != 29780 && length != 29781) std::abort();
        }
    }

    Nes_Buffer buffer;
    Nes_Emu emu;

private:
    std::vector<uint8_t> pixels;
    std::vector<int16_t> samples = std::vector<int16_t>(4096);
};
