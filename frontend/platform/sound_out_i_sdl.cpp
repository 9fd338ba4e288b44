#include "frontend/platform/sound_out_i_sdl.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// Writes a failed device sits out before it is opened again.
constexpr int recovery_writes = 300;
// The ring holds this many packets past the target, so that a write finds
// room even when the game runs a little ahead for a moment.
constexpr int headroom_packets = 2;
// The device's speed is measured over stretches of playing this long.
constexpr int64_t speed_window_ns = 2000000000;
constexpr double speed_smoothing = 0.2;

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

long sound_out_i_sdl::device_frames_for(long rate, int latency) {
    const long most = std::max(64L, rate * std::max(1, latency / 2) / 1000);
    long n = 64;
    while (n * 2 <= most) n *= 2;
    return n;
}

sound_out_i_sdl::sound_out_i_sdl() {
    // SDL counts these, so the joystick code's own initialisation of SDL is
    // left alone when this one ends.
    subsystem_ready = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

sound_out_i_sdl::~sound_out_i_sdl() {
    close();
    if (subsystem_ready) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void sound_out_i_sdl::set_latency_ms(int ms) {
    latency_ms = std::clamp(ms, int(min_sound_latency_ms), int(max_sound_latency_ms));
}

void sound_out_i_sdl::close() {
    // Closing waits for the callback to return, so nothing below is in use.
    if (device) SDL_CloseAudioDevice(device);
    device = 0;
    ring.reset();
    scratch.reset();
    capacity = 0;
    written.store(0);
    played.store(0);
}

emu_error_t sound_out_i_sdl::open(long rate_, int channels_, long packet_samples_,
                                  int packet_count) {
    close();
    retry = 0;
    device_lost = false;
    if (!subsystem_ready || rate_ <= 0 || rate_ > 0xFFFF || (channels_ != 1 && channels_ != 2) ||
        packet_samples_ <= 0)
        return err_opening_output;
    rate = rate_;
    channels = channels_;
    packet_samples = packet_samples_;
    packet_count_ = std::max(packet_count, 4);
    packet_values = channels * packet_samples;

    const long device_frames = device_frames_for(rate, latency_ms);
    device_values = device_frames * channels;
    // The fill before each write: what is left of the latency once the
    // device's buffer is counted, at least one device buffer.
    target = std::max(device_values, rate * latency_ms / 1000 * channels - device_values);
    target -= target % channels;
    capacity = target + device_values + headroom_packets * packet_values;
    ring.reset(new int16_t[size_t(capacity)]());
    scratch_size = sound_rate_control::most_out(packet_values, channels);
    scratch.reset(new int16_t[size_t(scratch_size)]());
    rate_control.reset(channels);
    mark_ns = -1;
    starved = true;
    written.store(0);
    played.store(0);

    SDL_AudioSpec want{};
    want.freq = int(rate);
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(channels);
    want.samples = Uint16(device_frames);
    want.callback = callback;
    want.userdata = this;
    // No changes allowed: SDL converts to whatever the device really plays.
    device = SDL_OpenAudioDevice(device_name.empty() ? nullptr : device_name.c_str(), 0, &want,
                                 &have, 0);
    if (!device) {
        close();
        return err_opening_output;
    }
    if (!paused_) SDL_PauseAudioDevice(device, 0);
    return nullptr;
}

void sound_out_i_sdl::enter_recovery() {
    close();
    retry = recovery_writes;
}

void sound_out_i_sdl::sleep_for(long count, bool wait) const {
    if (wait) SDL_Delay(Uint32(samples_duration_ms(count, channels, rate)));
}

long sound_out_i_sdl::queued_values() const {
    return long(written.load(std::memory_order_relaxed) - played.load(std::memory_order_acquire));
}

int sound_out_i_sdl::queued_count() const {
    if (!packet_values) return 0;
    return int((queued_values() + packet_values - 1) / packet_values);
}

void sound_out_i_sdl::reset_ratio_range() {
    ratio_low = ratio_high = 1;
}

bool sound_out_i_sdl::wait_for_room(long n) {
    const Uint32 started = SDL_GetTicks();
    while (capacity - queued_values() < n) {
        if (SDL_GetTicks() - started >= Uint32(timeout_ms)) return false;
        SDL_Delay(1);
    }
    return true;
}

emu_error_t sound_out_i_sdl::write(const int16_t* samples, long count, bool wait) {
    if (!device && retry == 0) return err_opening_output;
    count = std::clamp(count, 0L, packet_values);
    count -= count % std::max(channels, 1);
    if (paused_) {
        sleep_for(count, wait);
        return nullptr;
    }
    if (retry) {
        if (--retry) {
            sleep_for(count, wait);
            return nullptr;
        }
        if (emu_error_t err = open(rate, channels, packet_samples, packet_count_)) {
            retry = recovery_writes;
            return err;
        }
    }
    // A device that went away says so in its status; its removal event may be
    // taken from SDL's queue by the joystick code, which reads the events.
    if (device_lost || SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED) {
        enter_recovery();
        return nullptr;
    }
    const long most = sound_rate_control::most_out(count, channels);
    if (capacity - queued_values() < most) {
        if (!wait) return err_packet_not_ready;
        // Playback stopped moving: rather than hang the program, treat the
        // device as failed.
        if (!wait_for_room(most)) {
            enter_recovery();
            return nullptr;
        }
    }
    measure_speed();
    const long fill = queued_values();
    last_delay = double(fill + device_values) / channels * 1000.0 / double(rate);
    const double ratio = rate_control.ratio_for(double(fill), double(target));
    ratio_low = std::min(ratio_low, ratio);
    ratio_high = std::max(ratio_high, ratio);
    const long n = rate_control.resample(samples, count, ratio, scratch.get(), scratch_size);
    // Only this thread moves the write position, so the room found stays.
    const int64_t at = written.load(std::memory_order_relaxed);
    const long start = long(at % capacity);
    const long first = std::min(n, capacity - start);
    std::memcpy(&ring[size_t(start)], scratch.get(), size_t(first) * sizeof(int16_t));
    std::memcpy(&ring[0], scratch.get() + first, size_t(n - first) * sizeof(int16_t));
    written.store(at + n, std::memory_order_release);
    return nullptr;
}

void sound_out_i_sdl::measure_speed() {
    const int64_t now = now_ns();
    const int64_t took = consumed.load(std::memory_order_relaxed);
    if (mark_ns < 0) {
        mark_ns = now;
        mark_consumed = took;
        return;
    }
    if (now - mark_ns < speed_window_ns) return;
    const double measured = double(took - mark_consumed) * 1e9 /
                            (double(now - mark_ns) * double(rate) * double(channels));
    // Smoothed over about ten seconds: each stretch is off by up to a device
    // buffer in it, while a device that keeps time by sleeping (SDL's dummy
    // driver) changes its speed with the machine's load.
    speed = speed_known ? speed + (measured - speed) * speed_smoothing : measured;
    speed_known = true;
    mark_ns = now;
    mark_consumed = took;
}

emu_error_t sound_out_i_sdl::pause(bool p) {
    if (p == paused_) return nullptr;
    paused_ = p;
    // A paused device takes nothing: its speed is measured afresh.
    mark_ns = -1;
    if (device) SDL_PauseAudioDevice(device, p ? 1 : 0);
    return nullptr;
}

void sound_out_i_sdl::set_stalled(bool s) {
    stalled.store(s);
    // Once the callback that may be running returns, every later one sees the
    // flag.
    if (device) {
        SDL_LockAudioDevice(device);
        SDL_UnlockAudioDevice(device);
    }
}

void SDLCALL sound_out_i_sdl::callback(void* self, Uint8* stream, int len) {
    auto* out = static_cast<sound_out_i_sdl*>(self);
    out->consumed.fetch_add(len / long(sizeof(int16_t)), std::memory_order_relaxed);
    if (out->stalled.load(std::memory_order_relaxed)) {
        std::memset(stream, 0, size_t(len));
        return;
    }
    out->play(reinterpret_cast<int16_t*>(stream), len / long(sizeof(int16_t)));
}

void sound_out_i_sdl::play(int16_t* out, long count) {
    const int64_t at = played.load(std::memory_order_relaxed);
    const long ready = capacity ? long(written.load(std::memory_order_acquire) - at) : 0;
    const long take = std::min(ready, count);
    if (take > 0) {
        const long start = long(at % capacity);
        const long first = std::min(take, capacity - start);
        std::memcpy(out, &ring[size_t(start)], size_t(first) * sizeof(int16_t));
        std::memcpy(out + first, &ring[0], size_t(take - first) * sizeof(int16_t));
        played.store(at + take, std::memory_order_release);
        starved = false;
    }
    if (take < count) {
        std::memset(out + take, 0, size_t(count - take) * sizeof(int16_t));
        if (!starved) underruns_.fetch_add(1, std::memory_order_relaxed);
        starved = true;
    }
}
