#include "core/effects_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/sound_unit.h"

namespace {

// trunc(x) for settings that may come from a damaged file: saturates instead
// of overflowing, and NaN is 0.
int32_t to_int(double x) {
    // Only NaN differs from itself; it would pass both range tests below, and converting it to
    // int32_t is undefined.
    if (!(x == x)) return 0;
    if (x > 1e9) return 1000000000;
    if (x < -1e9) return -1000000000;
    return int32_t(x);
}

int32_t limit(int64_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : v > hi ? hi : int32_t(v);
}

// What a new buffer starts with, before any settings: delays near 61, 88 and
// 18 ms, each 610, 880 or 180 times 0.1 as a single-precision float gives it
// (hence the digits past the point).
constexpr effects_config_t initial_config = {
    0.0, 0.0, 61.00000090897083, 0.0, 88.00000131130219, 18.0000002682209, 0.0, false};

} // namespace

Effects_Buffer::Effects_Buffer() : Multi_Buffer(2) {
    // set_config reads the old effects_on before storing the new settings, so config_ needs a
    // value first.
    config_ = initial_config;
    for (output_channel_t& c : chans) c = {&bufs[0], &bufs[0], &bufs[0]};
    set_config(initial_config);
}

Effects_Buffer::~Effects_Buffer() {
    std::free(reverb_line);
    std::free(echo_line);
}

void Effects_Buffer::set_config(const effects_config_t& cfg) {
    channels_changed();
    // The mono path leaves the delay lines untouched, so old sound would be heard again when
    // effects return. The test needs the previous config_, so it precedes the assignment.
    if (!config_.effects_on && cfg.effects_on && reverb_line && echo_line) {
        std::memset(reverb_line, 0, reverb_size * sizeof reverb_line[0]);
        std::memset(echo_line, 0, echo_size * sizeof echo_line[0]);
    }
    config_ = cfg;

    if (config_.effects_on) {
        // A pan of 0.5 gives 16384, so gains of 16384 left and 49152 right; centre gives 32768,
        // full level, on both sides.
        int32_t pa = to_int(config_.pan_a * 32768 + 0.5);
        int32_t pb = to_int(config_.pan_b * 32768 + 0.5);
        params.pan_a_gains[0] = 32768 - pa;
        params.pan_a_gains[1] = 32768 + pa;
        params.pan_b_gains[0] = 32768 - pb;
        params.pan_b_gains[1] = 32768 + pb;
        params.reverb_gain = to_int(config_.reverb_level * 32768 + 0.5);
        params.echo_gain = to_int(config_.echo_level * 32768 + 0.5);

        double rate = double(sample_rate());
        // Delays in samples, s being half the spread. At 44100 Hz, 88 ms and 18 ms give r = 3880
        // and s = 396, so the left reverb offset is 2 * (396 - 3880) + 16384 = 9416, or 3484 pairs
        // back.
        int64_t r = to_int(rate * config_.reverb_delay_ms * 0.001);
        int64_t s = to_int(rate * config_.delay_spread_ms * 0.0005);
        int64_t e = to_int(rate * config_.echo_delay_ms * 0.001);
        // Delays longer than the lines are limited to them.
        params.reverb_tap_left = limit(2 * (s - r) + reverb_size, 0, reverb_size - 2);
        // Left offsets stay even and right ones odd, matching the interleaving. The upper limits
        // keep the delay at one pair or more, because a whole ring's offset would wrap to the
        // oldest entry.
        params.reverb_tap_right = limit(reverb_size + 1 - 2 * (r + s), 1, reverb_size - 1);
        params.echo_tap_left = limit(s - e + echo_size - 1, 0, echo_size - 1);
        params.echo_tap_right = limit(echo_size - 1 - e - s, 0, echo_size - 1);

        chans[0].center = &bufs[0];
        chans[1].center = &bufs[1];
        chans[2].center = chans[3].center = chans[4].center = &bufs[2];
    } else {
        for (output_channel_t& c : chans) c.center = &bufs[0];
    }
    for (output_channel_t& c : chans) c.left = c.right = c.center;
}

// The delay lines have a fixed size, so they are allocated once and kept across rate changes.
emu_error_t Effects_Buffer::set_output_rate(long rate, long length_ms) {
    rate = limit_output_rate(rate);
    if (!reverb_line) {
        reverb_line = static_cast<int16_t*>(std::calloc(reverb_size, sizeof(int16_t)));
        if (!reverb_line) return err_out_of_memory;
    }
    if (!echo_line) {
        echo_line = static_cast<int16_t*>(std::calloc(echo_size, sizeof(int16_t)));
        if (!echo_line) return err_out_of_memory;
    }
    for (Bandlimited_Buffer& b : bufs)
        if (emu_error_t err = b.set_output_rate(rate, length_ms)) return err;
    // The taps depend on the new rate.
    set_rate_info(bufs[0].sample_rate(), bufs[0].length_ms());
    set_config(config_);
    clear();
    return nullptr;
}

void Effects_Buffer::set_clock_rate(long rate) {
    for (Bandlimited_Buffer& b : bufs) b.set_clock_rate(rate);
}

void Effects_Buffer::set_bass_cutoff(int hz) {
    for (Bandlimited_Buffer& b : bufs) b.set_bass_cutoff(hz);
}

// The ring positions can stay as they are, since a zeroed ring reads the same from anywhere.
void Effects_Buffer::clear() {
    effect_remain = 0;
    if (reverb_line) std::memset(reverb_line, 0, reverb_size * sizeof reverb_line[0]);
    if (echo_line) std::memset(echo_line, 0, echo_size * sizeof echo_line[0]);
    for (Bandlimited_Buffer& b : bufs) b.clear(true);
}

// effects_active holds the setting seen at the previous frame end, so the first frame to end after
// effects are switched off still takes the effect path. The buffers must close the frame first,
// because effect_remain is computed from samples_ready.
void Effects_Buffer::finish_frame(cpu_time_t time, bool added_stereo) {
    for (Bandlimited_Buffer& b : bufs) b.finish_frame(time);
    if (effects_active || config_.effects_on) {
        // Half the widest kernel past the frame, so that the tails of the last
        // steps go through the effects too.
        effect_remain = bufs[0].samples_ready() + 8;
        effects_active = config_.effects_on;
    }
}

// max counts 16-bit values, two per pair. With 1000 pairs to deliver and effect_remain at 600, the
// first pass mixes 600 with effects and the second 400 in mono.
long Effects_Buffer::fetch_samples(int16_t* out, long max) {
    long count = std::min(max / 2, bufs[0].samples_ready());
    if (count <= 0) return 0;
    long done = 0;
    while (done < count) {
        long n;
        if (effect_remain > 0 && reverb_line && echo_line) {
            n = std::min(effect_remain, count - done);
            mix_effects(out + 2 * done, n);
            for (Bandlimited_Buffer& b : bufs) b.consume_samples(n);
        } else {
            n = count - done;
            mix_mono(out + 2 * done, n);
            bufs[0].consume_samples(n);
            // The other two buffers drop the same n pairs unheard, which keeps all three aligned.
            bufs[1].skip_samples(n);
            bufs[2].skip_samples(n);
        }
        effect_remain = std::max(0L, effect_remain - n);
        done += n;
    }
    return 2 * count;
}

void Effects_Buffer::mix_mono(int16_t* out, long pairs) {
    const int32_t* cells = bufs[0].cells();
    const int shift = bufs[0].highpass_shift();
    int32_t acc = bufs[0].integrator();
    for (long i = 0; i < pairs; i++) {
        int16_t s = clamp_sample(acc >> 14);
        out[2 * i] = s;
        out[2 * i + 1] = s;
        // The cells are differences that acc sums up; subtracting acc >> shift makes it decay
        // towards zero, which is the high-pass. A larger shift decays more slowly.
        acc += cells[i] - (acc >> shift);
    }
    bufs[0].set_integrator(acc);
}

void Effects_Buffer::mix_effects(int16_t* out, long pairs) {
    const int32_t* cells_a = bufs[0].cells();
    const int32_t* cells_b = bufs[1].cells();
    const int32_t* cells_c = bufs[2].cells();
    // All three buffers have the same bass setting.
    const int shift = bufs[2].highpass_shift();
    int32_t acc_a = bufs[0].integrator();
    int32_t acc_b = bufs[1].integrator();
    int32_t acc_c = bufs[2].integrator();
    const mix_params_t p = params;
    int16_t* const reverb = reverb_line;
    int16_t* const echo = echo_line;
    int rpos = reverb_pos;
    int epos = echo_pos;

    for (long i = 0; i < pairs; i++) {
        // 64-bit products: the gains reach 52428 and buffer 0 can carry several
        // cartridge voices at full level.
        int64_t a = acc_a >> 14;
        int64_t b = acc_b >> 14;
        int32_t c = acc_c >> 14;
        // The delayed value joins l before l is scaled and stored, so the reverb repeats: at level
        // 0.5, a mix of 8000 returns as 4000, then 2000. Reading before writing lets offset 0 find
        // the oldest entry.
        int64_t l = ((a * p.pan_a_gains[0]) >> 15) + ((b * p.pan_b_gains[0]) >> 15) +
                    reverb[(rpos + p.reverb_tap_left) & (reverb_size - 1)];
        int64_t r = ((a * p.pan_a_gains[1]) >> 15) + ((b * p.pan_b_gains[1]) >> 15) +
                    reverb[(rpos + p.reverb_tap_right) & (reverb_size - 1)];
        // The feedback keeps the low 16 bits, unclamped.
        reverb[rpos] = int16_t(uint16_t((l * p.reverb_gain) >> 15));
        reverb[rpos + 1] = int16_t(uint16_t((r * p.reverb_gain) >> 15));

        int64_t el = echo[(epos + p.echo_tap_left) & (echo_size - 1)];
        int64_t er = echo[(epos + p.echo_tap_right) & (echo_size - 1)];
        echo[epos] = int16_t(uint16_t(c));

        int64_t left = l + c + ((el * p.echo_gain) >> 15);
        int64_t right = r + c + ((er * p.echo_gain) >> 15);
        // The sum is limited while still 64 bits wide, as a bare cast to int32_t would drop the
        // high bits and could flip the sign.
        out[2 * i] = clamp_sample(int32_t(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX)));
        out[2 * i + 1] = clamp_sample(int32_t(std::clamp<int64_t>(right, INT32_MIN, INT32_MAX)));

        acc_a += cells_a[i] - (acc_a >> shift);
        acc_b += cells_b[i] - (acc_b >> shift);
        acc_c += cells_c[i] - (acc_c >> shift);
        // Stepping by two keeps rpos even, so rpos + 1 stays inside the line.
        rpos = (rpos + 2) & (reverb_size - 1);
        epos = (epos + 1) & (echo_size - 1);
    }
    bufs[0].set_integrator(acc_a);
    bufs[1].set_integrator(acc_b);
    bufs[2].set_integrator(acc_c);
    reverb_pos = rpos;
    echo_pos = epos;
}

// Nes_Effects_Buffer

Nes_Effects_Buffer::Nes_Effects_Buffer() {
    effects_config_t cfg = {0.0, 0.0, 61.0, 0.0, 88.0, 18.0, 0.0, true};
    Effects_Buffer::set_config(cfg);
}

output_channel_t Nes_Effects_Buffer::channel(int index) {
    // The base class's modulo would not do here: 7 % 5 would put cartridge channel 7 in the
    // triangle's buffer.
    if (index >= 2 && index <= 4) return chans[2];
    // Cartridge channels alternate between the two panned buffers: 5, 7, ...
    // with square 2, 6, 8, ... with square 1.
    return chans[index & 1];
}

emu_error_t Nes_Effects_Buffer::set_output_rate(long rate, long length_ms) {
    if (mixer.enabled) clear();
    // The mixer gets its own enabled flag back unchanged, together with buffer 2 as its output.
    mixer.enable(mixer.enabled, channel(2).center);
    if (mixer.apu) {
        mixer.apu->route_voice(0, channel(0).center);
        mixer.apu->route_voice(1, channel(1).center);
    }
    return Effects_Buffer::set_output_rate(rate, length_ms);
}

void Nes_Effects_Buffer::clear() {
    mixer.clear();
    Effects_Buffer::clear();
}

long Nes_Effects_Buffer::fetch_samples(int16_t* out, long max) {
    // The mixer must work on buffer 2 before the base class mixes and consumes it, and the pair
    // count it returns caps that fetch.
    long pairs = mixer.process(max / 2, &bufs[2]);
    return Effects_Buffer::fetch_samples(out, 2 * pairs);
}

void Nes_Effects_Buffer::set_config(const effects_config_t& cfg) {
    effects_config_t c = cfg;
    // The effect path stays on: "effects off" is a dry, centred mix of the
    // same three buffers.
    if (!c.effects_on) {
        // With both levels 0 and both pans centred, config() reports effects_on as true even after
        // a caller has passed false.
        c.effects_on = true;
        c.pan_a = c.pan_b = 0;
        c.echo_level = 0;
        c.reverb_level = 0;
    }
    Effects_Buffer::set_config(c);
}
