// Sound output through an SDL audio device. The device's callback drains a
// ring of packets that write fills, one packet per write; a write waits on a
// semaphore counting the free packets, which paces the emulation. A write
// that waits too long, or finds the device gone, closes the device and starts
// a recovery: the next 299 writes only sleep for their samples' length, the
// 300th opens the device again.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <SDL.h>

#include "frontend/sound_out.h"

class sound_out_i_sdl : public sound_out {
public:
    sound_out_i_sdl();
    ~sound_out_i_sdl() override;
    sound_out_i_sdl(const sound_out_i_sdl&) = delete;
    sound_out_i_sdl& operator=(const sound_out_i_sdl&) = delete;

    emu_error_t open(long rate, int channels, long packet_samples, int packet_count) override;
    emu_error_t write(const int16_t* samples, long count, bool wait) override;
    emu_error_t pause(bool paused) override;
    int queued_count() const override { return queued.load(std::memory_order_acquire); }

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

    // What the device's callback does: takes the next count values from the
    // queued packets, oldest first, and silence past them. Tests call it while
    // the device is stalled.
    void play(int16_t* out, long count);

    // Hooks for tests and diagnosis.
    // The device to open by name; empty is the default device.
    void set_device_name(const std::string& name) { device_name = name; }
    // How long a write waits for a free packet before taking the device as
    // failed (250 ms unless changed).
    void set_write_timeout_ms(int ms) { timeout_ms = ms; }
    // While set, the device plays silence and leaves the packets alone, as a
    // stalled sound server would.
    void set_stalled(bool stalled);
    // The next write finds the device gone, as after it was unplugged.
    void simulate_device_loss() { device_lost = true; }

private:
    static void SDLCALL callback(void* self, Uint8* stream, int len);
    void close();
    // Closes the device and lets the 300th write from now reopen it.
    void enter_recovery();
    // Sleeps for what count values last (a dropped write, when wait is set).
    void sleep_for(long count, bool wait) const;

    bool subsystem_ready = false;
    std::string device_name;
    int timeout_ms = 250;
    bool device_lost = false;

    // The parameters of the last open (with packet_count_ below), kept for the
    // reopen after a recovery.
    long rate = 0;
    int channels = 0;
    long packet_samples = 0;

    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec have{};
    SDL_sem* free_packets = nullptr;
    std::unique_ptr<int16_t[]> sample_memory;
    // Values written into each packet; read by the callback once queued says
    // the packet is there.
    std::unique_ptr<long[]> lengths;
    long packet_values = 0;
    int packet_count_ = 0;
    int next_packet = 0;
    int retry = 0;
    bool paused_ = false;

    std::atomic<int> queued{0};
    std::atomic<long> underruns_{0};
    std::atomic<bool> stalled{false};

    // The callback's own: where playback is, and whether it already counted
    // the queue running dry.
    int play_packet = 0;
    long play_offset = 0;
    bool starved = true;
};
