// Where the tick sends each frame's samples: a queue played by the sound
// device. A write waits while the queue is full, so that the emulation never
// runs far ahead of the sound when nothing else paces it. sound_out_i_sdl
// plays it; sound_out_i_null plays nothing.
#pragma once

#include <cstdint>

#include "core/nes_types.h"

// The time from a frame's samples being queued to their reaching the
// device, in milliseconds (Configure sound's "Latency").
enum { min_sound_latency_ms = 16, max_sound_latency_ms = 200, default_sound_latency_ms = 32 };

class sound_out {
public:
    virtual ~sound_out() = default;

    // The latency the next open aims at, within the limits above. An
    // output that keeps no short queue (or plays nothing) may ignore it.
    virtual void set_latency_ms(int ms) {}
    // rate in Hz, 1 or 2 channels, samples per channel in each packet, and the
    // number of packets (at least 4 are used). "Opening output device".
    virtual emu_error_t open(long rate, int channels, long packet_samples, int packet_count) = 0;
    // Queues count 16-bit values (interleaved when stereo), at most one
    // packet's worth: more are dropped. With wait set, waits for a free
    // packet (a device output gives up after a while, takes the device as
    // failed and recovers); without, "Output packet not ready" when none is
    // free.
    virtual emu_error_t write(const int16_t* samples, long count, bool wait) = 0;
    // A paused output plays nothing; writes sleep for their samples' length
    // and drop them.
    virtual emu_error_t pause(bool paused) = 0;
    // Packets queued and not yet played.
    virtual int queued_count() const = 0;
    // How fast the device plays against the rate it was opened with, as
    // measured over its last seconds of playing (1 until known).
    virtual double clock_speed() const { return 1; }
};

// How long count values (interleaved over channels) play at rate, in whole
// milliseconds rounded to nearest: what a write that drops its samples sleeps.
long samples_duration_ms(long count, int channels, long rate);

extern const char err_opening_output[];   // "Opening output device"
extern const char err_packet_not_ready[]; // "Output packet not ready"
