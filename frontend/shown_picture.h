// The picture the tick shows and the machine it comes from: the recorder's
// frame, or after a live frame with run-ahead on, the frame that many frames
// further on, run apart with the same joypads. The recorded, rewound and
// heard frames stay the real ones.
#pragma once

#include "core/joypads.h"
#include "frontend/frame_picture.h"
#include "record/recorder.h"
#include "record/run_ahead.h"

class Shown_Picture {
public:
    explicit Shown_Picture(Nes_Recorder& recorder) : recorder(recorder), picture_(recorder) {}

    Frame_Picture& picture() { return picture_; }
    const Frame_Picture& picture() const { return picture_; }

    // 0 to 3 frames.
    void set_run_ahead(int frames);
    int run_ahead() const { return run_ahead_; }

    // The frame the recorder just stepped to, drawn and presented (`wait`:
    // for the sound); a live one, emulated with `joypads`, run ahead when
    // asked. A run-ahead that fails shows the real frame.
    void show(bool live, joypads_t joypads, bool wait);
    // The recorder's frame as it is, run ahead or not before: a step back,
    // a frame gone to.
    void show_recorded();
    // The frame on screen drawn again (in the composite model or not).
    void redraw();
    // The machine whose picture was drawn last.
    const Nes_Emu& machine() const;
    // Before the cartridge goes: the run-ahead's machine runs on it.
    void forget();

private:
    Nes_Recorder& recorder;
    Frame_Picture picture_;
    Nes_Run_Ahead ahead;
    int run_ahead_ = 0;
    bool ahead_shown = false;
};
