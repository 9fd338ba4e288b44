#include "frontend/platform/sound_out_i_sdl.h"

#include <algorithm>
#include <cstring>

namespace {

// Writes a failed device sits out before it is opened again.
constexpr int recovery_writes = 300;

// The device's own buffer, in samples per channel: a power of two no longer
// than the frame of sound that one write brings (a quarter of a packet), so
// that playback frees packets at least once a frame.
Uint16 device_buffer_samples(long packet_samples) {
    long frame = std::clamp(packet_samples / 4, 64L, 4096L);
    Uint16 n = 64;
    while (n * 2 <= frame) n *= 2;
    return n;
}

} // namespace

sound_out_i_sdl::sound_out_i_sdl() {
    // SDL counts these, so the joystick code's own initialisation of SDL is
    // left alone when this one ends.
    subsystem_ready = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

sound_out_i_sdl::~sound_out_i_sdl() {
    close();
    if (subsystem_ready) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void sound_out_i_sdl::close() {
    // Closing waits for the callback to return, so nothing below is in use.
    if (device) SDL_CloseAudioDevice(device);
    device = 0;
    if (free_packets) SDL_DestroySemaphore(free_packets);
    free_packets = nullptr;
    sample_memory.reset();
    lengths.reset();
    queued.store(0);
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
    sample_memory.reset(new int16_t[size_t(packet_values) * packet_count_]());
    lengths.reset(new long[packet_count_]());
    free_packets = SDL_CreateSemaphore(Uint32(packet_count_));
    next_packet = 0;
    play_packet = 0;
    play_offset = 0;
    starved = true;
    queued.store(0);
    if (!free_packets) {
        close();
        return err_opening_output;
    }

    SDL_AudioSpec want{};
    want.freq = int(rate);
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(channels);
    want.samples = device_buffer_samples(packet_samples);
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

emu_error_t sound_out_i_sdl::write(const int16_t* samples, long count, bool wait) {
    if (!device && retry == 0) return err_opening_output;
    count = std::clamp(count, 0L, packet_values);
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
    int got =
        wait ? SDL_SemWaitTimeout(free_packets, Uint32(timeout_ms)) : SDL_SemTryWait(free_packets);
    if (got != 0) {
        if (!wait) return err_packet_not_ready;
        // Playback stopped moving: rather than hang the program, treat the
        // device as failed.
        enter_recovery();
        return nullptr;
    }
    std::memcpy(&sample_memory[size_t(next_packet) * packet_values], samples,
                size_t(count) * sizeof(int16_t));
    lengths[next_packet] = count;
    next_packet = (next_packet + 1) % packet_count_;
    queued.fetch_add(1, std::memory_order_release);
    return nullptr;
}

emu_error_t sound_out_i_sdl::pause(bool p) {
    if (p == paused_) return nullptr;
    paused_ = p;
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
    if (out->stalled.load(std::memory_order_relaxed)) {
        std::memset(stream, 0, size_t(len));
        return;
    }
    out->play(reinterpret_cast<int16_t*>(stream), len / long(sizeof(int16_t)));
}

void sound_out_i_sdl::play(int16_t* out, long count) {
    while (count > 0) {
        if (queued.load(std::memory_order_acquire) == 0) {
            std::memset(out, 0, size_t(count) * sizeof(int16_t));
            if (!starved) underruns_.fetch_add(1, std::memory_order_relaxed);
            starved = true;
            return;
        }
        starved = false;
        long take = std::min(lengths[play_packet] - play_offset, count);
        std::memcpy(out, &sample_memory[size_t(play_packet) * packet_values + play_offset],
                    size_t(take) * sizeof(int16_t));
        out += take;
        count -= take;
        play_offset += take;
        if (play_offset == lengths[play_packet]) {
            play_packet = (play_packet + 1) % packet_count_;
            play_offset = 0;
            queued.fetch_sub(1, std::memory_order_acq_rel);
            SDL_SemPost(free_packets);
        }
    }
}
