// The sound buffers the facade drives: Multi_Buffer, a set of band-limited
// buffers addressed by channel number (0-4 the sound unit's voices, 5 and up a
// cartridge sound chip's), read as interleaved 16-bit samples. Nes_Buffer is
// the mono output with the console's nonlinear triangle/noise/DMC response;
// Silent_Buffer has no buffers at all, so every voice runs muted.
#pragma once

#include <cstdint>

#include "core/bandlimited_buffer.h"
#include "core/nes_types.h"

class Nes_Sound_Unit;

// Where one channel's steps go; null = muted. A mono buffer gives the same
// buffer in all three.
struct output_channel_t {
    Bandlimited_Buffer* center;
    Bandlimited_Buffer* left;
    Bandlimited_Buffer* right;
};

class Multi_Buffer {
public:
    explicit Multi_Buffer(int output_channels) : output_channels_(output_channels) {}
    virtual ~Multi_Buffer() = default;
    Multi_Buffer(const Multi_Buffer&) = delete;
    Multi_Buffer& operator=(const Multi_Buffer&) = delete;

    virtual emu_error_t set_voice_count(int count) { return nullptr; }
    virtual output_channel_t channel(int index) = 0;
    // Rates outside 6000-48000 Hz are limited to that range.
    virtual emu_error_t set_output_rate(long rate, long length_ms) = 0;
    virtual void set_clock_rate(long rate) = 0;
    virtual void set_bass_cutoff(int hz) = 0;
    virtual void clear() = 0;
    virtual void finish_frame(cpu_time_t time, bool added_stereo) = 0;
    // Copies at most max 16-bit values (interleaved left, right in stereo) and
    // returns how many.
    virtual long fetch_samples(int16_t* out, long max) = 0;
    virtual long samples_ready() const = 0;

    uint32_t config_changes() const { return config_changes_; }
    long sample_rate() const { return sample_rate_; }
    int length_ms() const { return length_ms_; }
    int output_channels() const { return output_channels_; }

protected:
    void channels_changed() { config_changes_++; }
    void set_rate_info(long rate, int length_ms) {
        sample_rate_ = rate;
        length_ms_ = length_ms;
    }

private:
    uint32_t config_changes_ = 1;
    long sample_rate_ = 0;
    int length_ms_ = 0;
    int output_channels_;
};

// The console's nonlinear response of the summed triangle, noise and DMC
// levels. It rewrites the cells of the buffer that carries them in place.
class Nonlinear_Mixer {
public:
    enum { table_size = 2048, triangle_rest_index = 328 };

    Nonlinear_Mixer();

    // Routes the triangle, noise and DMC to buf and selects the unit's
    // nonlinear mix (or the linear one when not enabled).
    void enable(bool on, Bandlimited_Buffer* buf);
    void clear();
    // Turns up to count ready cells of buf into the nonlinear level's
    // differences. Returns the count.
    long process(long count, Bandlimited_Buffer* buf);
    int16_t table_entry(int index) const { return table[index & (table_size - 1)]; }

    Nes_Sound_Unit* apu = nullptr;
    bool enabled = true;

private:
    int16_t table[table_size];
    int32_t integrator = 0;
    int32_t prev;
};

class Nes_Buffer : public Multi_Buffer {
public:
    Nes_Buffer();

    // Must precede set_output_rate.
    void set_apu(Nes_Sound_Unit* apu) { mixer.apu = apu; }

    output_channel_t channel(int index) override;
    emu_error_t set_output_rate(long rate, long length_ms) override;
    void set_clock_rate(long rate) override;
    void set_bass_cutoff(int hz) override;
    void clear() override;
    void finish_frame(cpu_time_t time, bool added_stereo) override;
    long fetch_samples(int16_t* out, long max) override;
    long samples_ready() const override { return main_buf.samples_ready(); }

    const Nonlinear_Mixer& nonlinear_mixer() const { return mixer; }

private:
    Bandlimited_Buffer main_buf; // squares and cartridge voices, mixed linearly
    Bandlimited_Buffer tnd_buf;  // triangle, noise and DMC, through the mixer
    Nonlinear_Mixer mixer;
};

class Silent_Buffer : public Multi_Buffer {
public:
    Silent_Buffer() : Multi_Buffer(1) {}

    output_channel_t channel(int index) override { return {nullptr, nullptr, nullptr}; }
    emu_error_t set_output_rate(long rate, long length_ms) override;
    void set_clock_rate(long rate) override {}
    void set_bass_cutoff(int hz) override {}
    void clear() override {}
    void finish_frame(cpu_time_t time, bool added_stereo) override {}
    long fetch_samples(int16_t* out, long max) override { return 0; }
    long samples_ready() const override { return 0; }
};

// Limits an output rate to what the buffers accept.
inline long limit_output_rate(long rate) {
    return rate < Bandlimited_Buffer::min_rate   ? Bandlimited_Buffer::min_rate
           : rate > Bandlimited_Buffer::max_rate ? Bandlimited_Buffer::max_rate
                                                 : rate;
}
