// 16-bit PCM WAV files of the runner's sound.
#pragma once

#include <cstdint>
#include <vector>

#include "core/nes_types.h"

// Writes the interleaved samples as a WAV file, replacing path only once the
// new file is complete.
emu_error_t write_wav(const char* path, const std::vector<int16_t>& samples, int channels,
                      long rate);
