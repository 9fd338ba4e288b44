// A sound output with no device. Pacing by the clock, a write waits as long as
// a real queue of packets playing at the output rate would make it wait, so
// the game runs at its own speed on a machine without sound; not pacing, every
// write returns at once (the runner, fast tests). Either way the packet rules
// hold: a write takes at most one packet, and at least 4 packets are used.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "frontend/sound_out.h"

// The time a pacing output waits on, in nanoseconds of a steady clock. Tests
// hand in a clock whose sleeps only move its hands.
class sound_clock {
public:
    virtual ~sound_clock() = default;
    virtual int64_t now_ns() = 0;
    virtual void sleep_until_ns(int64_t t) = 0;
};

// std::chrono::steady_clock and a real sleep.
sound_clock& steady_sound_clock();

class sound_out_i_null : public sound_out {
public:
    enum class pacing { clock, none };
    explicit sound_out_i_null(pacing how = pacing::clock,
                              sound_clock& clock = steady_sound_clock());

    // Pacing by the clock, a latency once given bounds how far behind the
    // queue's end a write's samples start: with no device to fall behind, a
    // silent output keeps no more backlog than the latency.
    void set_latency_ms(int ms) override { latency_ns = int64_t(ms) * 1000000; }
    emu_error_t open(long rate, int channels, long packet_samples, int packet_count) override;
    emu_error_t write(const int16_t* samples, long count, bool wait) override;
    emu_error_t pause(bool paused) override;
    int queued_count() const override;

    // Called with every packet's samples as they are queued (not while paused).
    void set_sink(std::function<void(const int16_t* samples, long count)> sink) {
        sink_ = std::move(sink);
    }
    // 16-bit values queued, and values dropped by paused writes, since
    // construction.
    int64_t values_written() const { return written; }
    int64_t values_dropped() const { return dropped; }
    int packet_count() const { return packet_count_; }
    // Values one packet holds: channels x samples per packet.
    long packet_values() const { return packet_values_; }
    bool paused() const { return paused_; }
    // Pacing by the clock: how long the last write's samples waited behind
    // those queued before them, in nanoseconds.
    int64_t last_delay_ns() const { return last_delay; }

private:
    // Forgets the packets that finished playing by time now.
    void retire(int64_t now);
    // The clock as playback sees it: stopped while paused.
    int64_t playback_time() const;

    pacing how;
    sound_clock& clock;
    std::function<void(const int16_t*, long)> sink_;
    long rate = 0;
    int channels = 0;
    long packet_values_ = 0;
    int packet_count_ = 0;
    // When each queued packet ends playing, oldest at ends[head].
    std::unique_ptr<int64_t[]> ends;
    int head = 0;
    int queued = 0;
    bool paused_ = false;
    int64_t paused_at = 0;
    int64_t written = 0;
    int64_t last_delay = 0;
    int64_t latency_ns = -1; // none given: the queue keeps all it holds
    int64_t dropped = 0;
};
