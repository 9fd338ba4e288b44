// What a run shows, frame by frame: each shown frame's samples go into the
// sound checksum and the WAV file, and its checksums into the --hashes file
// as "FRAME PICTURE-CRC SOUND-CRC", followed by the branch shown when the
// run works with branches.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/nes_emu.h"
#include "tools/runner/runner_options.h"

class Frame_Output {
public:
    explicit Frame_Output(const Runner_Options& options) : opt(options) {}
    ~Frame_Output();

    emu_error_t open();
    // After each tick: the frame it showed and the samples it queued.
    // line: the branch, or -1 for none.
    void frame_shown(const Nes_Emu& emu, int32_t frame, const std::vector<int16_t>& samples,
                     int32_t line = -1);
    // The hashes file's write error, or the WAV file's.
    emu_error_t close();

    uint32_t samples_crc() const { return crc; }

private:
    const Runner_Options& opt;
    std::vector<int16_t> recording;
    uint32_t crc = crc_start;
    FILE* hashes = nullptr;
};
