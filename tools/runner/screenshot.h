// PNG pictures of a frame for the headless runner: the picture as the
// composite filter shows it (RGB 5-6-5), or one RGB colour per pixel.
#pragma once

#include <cstdint>

#include "core/nes_types.h"

// Writes width x height pixels of RGB 5-6-5, rows pitch_bytes apart, each
// channel widened to 8 bits. The file is replaced only once the new one is
// complete.
emu_error_t write_png_rgb565(const char* path, const uint16_t* pixels, int width, int height,
                             long pitch_bytes);

// Writes width x height pixels of 3 bytes (red, green, blue), rows packed.
emu_error_t write_png_rgb888(const char* path, const uint8_t* rgb, int width, int height);
