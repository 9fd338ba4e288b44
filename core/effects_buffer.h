// Stereo sound output with panning, a feedback reverb on the panned square mix
// and a single echo of the centre mix. Three band-limited buffers: square 1
// and the even cartridge channels, square 2 and the odd ones, and the
// triangle/noise/DMC. Nes_Effects_Buffer adds the nonlinear mixer and keeps
// the effect path on, so that the user's settings only change pans and levels.
#pragma once

#include <cstdint>

#include "core/sound_buffers.h"

struct effects_config_t {
    double pan_a; // buffer 0: -1.0 left, 0 centre, +1.0 right
    double pan_b; // buffer 1
    double echo_delay_ms;
    double echo_level; // 0.0-1.0, no feedback
    double reverb_delay_ms;
    double delay_spread_ms; // difference between the left and right delays
    double reverb_level;    // feedback, 0.0-1.0
    bool effects_on;        // false selects the plain mono mix
};

class Effects_Buffer : public Multi_Buffer {
public:
    enum { buf_count = 3, chan_count = 5 };
    enum { reverb_size = 16384, echo_size = 4096 }; // 16-bit values; powers of two

    Effects_Buffer();
    ~Effects_Buffer() override;

    output_channel_t channel(int index) override { return chans[unsigned(index) % chan_count]; }
    emu_error_t set_output_rate(long rate, long length_ms) override;
    void set_clock_rate(long rate) override;
    void set_bass_cutoff(int hz) override;
    void clear() override;
    void finish_frame(cpu_time_t time, bool added_stereo) override;
    long fetch_samples(int16_t* out, long max) override;
    long samples_ready() const override { return bufs[0].samples_ready() * 2; }
    virtual void set_config(const effects_config_t& cfg);

    const effects_config_t& config() const { return config_; }

    // The integer parameters set_config derives, for tests.
    struct mix_params_t {
        int pan_a_gains[2]; // left, right; 1.0 = 32768
        int pan_b_gains[2];
        int echo_tap_left, echo_tap_right;
        int echo_gain;
        int reverb_tap_left, reverb_tap_right;
        int reverb_gain;
    };
    const mix_params_t& mix_params() const { return params; }

protected:
    Bandlimited_Buffer bufs[buf_count];
    output_channel_t chans[chan_count];

private:
    void mix_effects(int16_t* out, long pairs);
    void mix_mono(int16_t* out, long pairs);

    effects_config_t config_;
    long effect_remain = 0;
    bool effects_active = false;
    int16_t* reverb_line = nullptr; // left/right interleaved
    int16_t* echo_line = nullptr;
    int reverb_pos = 0; // even
    int echo_pos = 0;
    mix_params_t params = {};
};

class Nes_Effects_Buffer : public Effects_Buffer {
public:
    Nes_Effects_Buffer();

    // Must precede set_output_rate.
    void set_apu(Nes_Sound_Unit* apu) { mixer.apu = apu; }

    output_channel_t channel(int index) override;
    emu_error_t set_output_rate(long rate, long length_ms) override;
    void clear() override;
    long fetch_samples(int16_t* out, long max) override;
    void set_config(const effects_config_t& cfg) override;

private:
    Nonlinear_Mixer mixer;
};
