// Sound output through an SDL audio device. Writes go into a ring of
// samples that the device's callback drains; the ring is kept at a short
// target fill, the latency asked for less the device's own buffer, by
// resampling each write by at most 0.5% (sound_rate_control), so that the
// sound stays as close behind its picture as the latency says. A write
// waits only while the ring is full (nothing else paces the game then); one
// that waits too long, or finds the device gone, closes the device and
// starts a recovery: the next 299 writes only sleep for their samples'
// length, the 300th opens the device again.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <SDL.h>

#include "frontend/sound_out.h"
#include "frontend/sound_rate_control.h"

class sound_out_i_sdl : public sound_out {
public:
    sound_out_i_sdl();
    ~sound_out_i_sdl() override;
    sound_out_i_sdl(const sound_out_i_sdl&) = delete;
    sound_out_i_sdl& operator=(const sound_out_i_sdl&) = delete;

    void set_latency_ms(int ms) override;
    emu_error_t open(long rate, int channels, long packet_samples, int packet_count) override;
    emu_error_t write(const int16_t* samples, long count, bool wait) override;
    emu_error_t pause(bool paused) override;
    // The ring's fill in packets, rounded up.
    int queued_count() const override;
    double clock_speed() const override { return speed_known ? speed : 1; }

    // Times the queue ran dry while playing (and silence played), counted
    // over every device this output opened.
    long underruns() const { return underruns_.load(std::memory_order_relaxed); }
    int packet_count() const { return packet_count_; }
    bool device_open() const { return device != 0; }
    SDL_AudioStatus device_status() const { return SDL_GetAudioDeviceStatus(device); }
    // Writes left before a closed device is opened again; 0 outside recovery.
    int retry_countdown() const { return retry; }
    // The format the callback fills: the one asked for, which SDL converts
    // to what the device really plays.
    const SDL_AudioSpec& device_spec() const { return have; }

    // What the rate control works to, in values (both channels counted):
    // the ring's fill before each write, and the device buffer.
    long target_values() const { return target; }
    long ring_values() const { return capacity; }
    // Values in the ring now.
    long queued_values() const;
    // How long the first sample of the last write waits before the device
    // takes it, in milliseconds: what was queued before it, and the device's
    // buffer. The sound's delay behind the picture shown just before.
    double last_delay_ms() const { return last_delay; }
    // The ratios the rate control used since the last reset_ratio_range.
    double least_ratio() const { return ratio_low; }
    double greatest_ratio() const { return ratio_high; }
    void reset_ratio_range();

    // What the device's callback does: takes the next count values from the
    // ring, oldest first, and silence past them. Tests call it while the
    // device is stalled.
    void play(int16_t* out, long count);

    // Hooks for tests and diagnosis.
    // The device to open by name; empty is the default device.
    void set_device_name(const std::string& name) { device_name = name; }
    // How long a write waits for room before taking the device as failed
    // (250 ms unless changed).
    void set_write_timeout_ms(int ms) { timeout_ms = ms; }
    // While set, the device plays silence and leaves the ring alone, as a
    // stalled sound server would.
    void set_stalled(bool stalled);
    // The next write finds the device gone, as after it was unplugged.
    void simulate_device_loss() { device_lost = true; }

    // The device buffer for a latency: the longest power of two of sample
    // frames that lasts at most half of it (at least 64).
    static long device_frames_for(long rate, int latency_ms);

private:
    static void SDLCALL callback(void* self, Uint8* stream, int len);
    void close();
    // Closes the device and lets the 300th write from now reopen it.
    void enter_recovery();
    // Sleeps for what count values last (a dropped write, when wait is set).
    void sleep_for(long count, bool wait) const;
    // Waits until the ring has room for n values; false after the timeout.
    bool wait_for_room(long n);
    // Measures the device's speed from what it took since the last mark.
    void measure_speed();

    bool subsystem_ready = false;
    std::string device_name;
    int timeout_ms = 250;
    bool device_lost = false;
    int latency_ms = default_sound_latency_ms;

    // The parameters of the last open (with packet_count_ below), kept for the
    // reopen after a recovery.
    long rate = 0;
    int channels = 0;
    long packet_samples = 0;

    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec have{};
    std::unique_ptr<int16_t[]> ring;
    long capacity = 0;
    std::unique_ptr<int16_t[]> scratch; // one write, resampled
    long scratch_size = 0;
    long packet_values = 0;
    int packet_count_ = 0;
    long target = 0;
    long device_values = 0;
    int retry = 0;
    bool paused_ = false;
    sound_rate_control rate_control;
    double last_delay = 0;
    double ratio_low = 1, ratio_high = 1;

    // Values written and values played since the open: the producer owns the
    // first, the callback the second.
    std::atomic<int64_t> written{0};
    std::atomic<int64_t> played{0};
    // Values the device took, silence included: its clock.
    std::atomic<int64_t> consumed{0};
    int64_t mark_ns = -1; // when the speed measurement started; -1 = not yet
    int64_t mark_consumed = 0;
    double speed = 1;
    bool speed_known = false;
    std::atomic<long> underruns_{0};
    std::atomic<bool> stalled{false};
    // The callback's own: whether it already counted the ring running dry.
    bool starved = true;
};
