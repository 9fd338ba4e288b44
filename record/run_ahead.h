// Run-ahead: the picture of a few frames further on, emulated with the
// current input on a machine of its own from a copy of the real machine's
// state, so that the frames a game takes to react to its input are not
// seen. The real machine, its film, its sound and its frame record are left
// as they were: what is recorded, rewound and heard is the real frames'.
#pragma once

#include <cstdint>
#include <vector>

#include "core/nes_emu.h"
#include "io/snapshot.h"

class Nes_Run_Ahead {
public:
    enum { max_frames = 3 };

    Nes_Run_Ahead();

    // Emulates `frames` frames (1 to max_frames) on from the state `real`
    // has now, each with the same joypads; frame() is then the last one's
    // record. Nothing of `real` changes. An error of the emulation, or
    // "Out of memory" when its cartridge cannot be loaded here.
    emu_error_t run(const Nes_Emu& real, int frames, joypads_t joypads);
    // The last frame run, or null before any.
    const frame_report_t* frame() const { return ran ? emu.frame() : nullptr; }
    // The machine the picture comes from.
    const Nes_Emu& machine() const { return emu; }
    // Lets go of the cartridge: another one is about to be opened.
    void forget();

private:
    Nes_Emu emu;
    std::vector<uint8_t> rows; // the emulator's pixel buffer
    Nes_Free_Snapshot state;
    const Nes_Cartridge* loaded = nullptr;
    bool ran = false;
};
