// The stereo effects buffers: the integer parameters derived from a
// configuration, routing, and what the effect mix does to the three buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/bandlimited_synth.h"
#include "core/effects_buffer.h"
#include "core/sound_unit.h"

namespace {

constexpr cpu_time_t frame_length = 29781;

effects_config_t config(double pan_a, double pan_b, double echo_level, double reverb_level,
                        bool on = true) {
    return {pan_a, pan_b, 61.0, echo_level, 88.0, 18.0, reverb_level, on};
}

void setup(Effects_Buffer& buf, long rate = 44100) {
    ASSERT_EQ(buf.set_output_rate(rate, 20), nullptr);
    buf.set_clock_rate(1789773);
    buf.set_bass_cutoff(0);
}

std::vector<int16_t> fetch_all(Multi_Buffer& buf) {
    std::vector<int16_t> out(buf.samples_ready());
    long n = buf.fetch_samples(out.data(), long(out.size()));
    out.resize(n);
    return out;
}

// One unit of step raises a buffer's contribution (integrator >> 14) by 16.
constexpr double unit_16 = 1.0 / 4096;

} // namespace

TEST(EffectsBuffer, TapsAndGainsFromTheConfiguration) {
    Effects_Buffer buf;
    setup(buf);
    buf.set_config({0.0, 0.0, 61.0, 0.0, 88.0, 18.0, 0.0, true});
    const Effects_Buffer::mix_params_t& p = buf.mix_params();
    EXPECT_EQ(p.reverb_tap_left, 9416);
    EXPECT_EQ(p.reverb_tap_right, 7833);
    EXPECT_EQ(p.echo_tap_left, 1801);
    EXPECT_EQ(p.echo_tap_right, 1009);

    struct Case {
        const char* name;
        double pan;
        int left, right;
    } cases[] = {{"left 0.6", -0.6, 52428, 13108},
                 {"centre", 0.0, 32768, 32768},
                 {"right 0.6 (rounded up)", 0.6, 13107, 52429},
                 {"full left", -1.0, 65535, 1},
                 {"full right", 1.0, 0, 65536}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buf.set_config(config(c.pan, c.pan / 2, 0.3, 0.5));
        EXPECT_EQ(buf.mix_params().pan_a_gains[0], c.left);
        EXPECT_EQ(buf.mix_params().pan_a_gains[1], c.right);
        EXPECT_EQ(buf.mix_params().echo_gain, 9830);
        EXPECT_EQ(buf.mix_params().reverb_gain, 16384);
    }
    buf.set_config(config(0, -0.6, 0, 0));
    EXPECT_EQ(buf.mix_params().pan_b_gains[0], 52428);
    EXPECT_EQ(buf.mix_params().pan_b_gains[1], 13108);
}

TEST(EffectsBuffer, LongDelaysAreLimitedToTheLines) {
    struct Case {
        const char* name;
        double reverb_ms, echo_ms, spread_ms;
    } cases[] = {{"long reverb and echo", 1000, 1000, 18},
                 {"huge spread", 88, 61, 5000},
                 {"negative delays", -500, -500, -500},
                 {"not a number", 0.0 / 0.0, 0.0 / 0.0, 0.0 / 0.0},
                 {"enormous", 1e300, 1e300, 1e300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Effects_Buffer buf;
        setup(buf, 48000);
        buf.set_config({0.0, 0.0, c.echo_ms, 0.5, c.reverb_ms, c.spread_ms, 0.5, true});
        const Effects_Buffer::mix_params_t& p = buf.mix_params();
        EXPECT_GE(p.reverb_tap_left, 0);
        EXPECT_LE(p.reverb_tap_left, 16382);
        EXPECT_GE(p.reverb_tap_right, 1);
        EXPECT_LE(p.reverb_tap_right, 16383);
        EXPECT_GE(p.echo_tap_left, 0);
        EXPECT_LE(p.echo_tap_left, 4095);
        EXPECT_GE(p.echo_tap_right, 0);
        EXPECT_LE(p.echo_tap_right, 4095);
        // Reading must stay inside the lines whatever the taps.
        buf.finish_frame(frame_length, false);
        fetch_all(buf);
    }
}

// The taps depend on the rate: a new rate re-derives them from the kept
// configuration.
TEST(EffectsBuffer, RateChangeRederivesTaps) {
    Effects_Buffer buf;
    setup(buf, 22050);
    buf.set_config(config(0, 0, 0.3, 0.5));
    int at_22050 = buf.mix_params().echo_tap_right;
    ASSERT_EQ(buf.set_output_rate(44100, 20), nullptr);
    EXPECT_EQ(buf.mix_params().echo_tap_right, 1009);
    EXPECT_NE(at_22050, 1009);
    EXPECT_EQ(buf.sample_rate(), 44100);
}

TEST(EffectsBuffer, RoutingFollowsTheSwitch) {
    Effects_Buffer plain;
    // Off (the construction preset): every channel on buffer 0.
    for (int i = 0; i < 10; i++) EXPECT_EQ(plain.channel(i).center, plain.channel(0).center);
    uint32_t changes = plain.config_changes();
    plain.set_config(config(0, 0, 0, 0));
    EXPECT_EQ(plain.config_changes(), changes + 1);
    EXPECT_NE(plain.channel(0).center, plain.channel(1).center);
    EXPECT_NE(plain.channel(1).center, plain.channel(2).center);
    EXPECT_EQ(plain.channel(3).center, plain.channel(2).center);
    EXPECT_EQ(plain.channel(4).center, plain.channel(2).center);
    EXPECT_EQ(plain.channel(5).center, plain.channel(0).center); // index mod 5
    EXPECT_EQ(plain.channel(2).left, plain.channel(2).center);
    EXPECT_EQ(plain.channel(2).right, plain.channel(2).center);
    EXPECT_EQ(plain.output_channels(), 2);

    // The console's buffer keeps three buffers even with effects off, and
    // alternates cartridge channels between the two panned ones.
    Nes_Effects_Buffer nes;
    nes.set_config(config(-0.6, 0.6, 0.3, 0.5, false));
    EXPECT_NE(nes.channel(0).center, nes.channel(1).center);
    EXPECT_EQ(nes.channel(4).center, nes.channel(2).center);
    EXPECT_EQ(nes.channel(5).center, nes.channel(1).center);
    EXPECT_EQ(nes.channel(6).center, nes.channel(0).center);
    EXPECT_EQ(nes.channel(7).center, nes.channel(1).center);
    EXPECT_TRUE(nes.config().effects_on);
    EXPECT_EQ(nes.mix_params().pan_a_gains[0], 32768);
    EXPECT_EQ(nes.mix_params().echo_gain, 0);
    EXPECT_EQ(nes.mix_params().reverb_gain, 0);
}

// With the effects on but every level and pan at 0, both sides are the plain
// sum of the three buffers.
TEST(EffectsBuffer, DryMixIsTheSum) {
    Effects_Buffer buf;
    setup(buf);
    buf.set_config(config(0, 0, 0, 0));
    Bandlimited_Synth<12> synth;
    synth.set_volume(unit_16);
    synth.add_step(100, 100, buf.channel(0).center);
    synth.add_step(5000, -40, buf.channel(1).center);
    synth.add_step(9000, 25, buf.channel(3).center);
    buf.finish_frame(frame_length, false);
    std::vector<int16_t> out = fetch_all(buf);
    ASSERT_EQ(out.size(), 2u * 733);
    for (size_t i = 0; i < out.size(); i += 2) EXPECT_EQ(out[i], out[i + 1]) << i;
    EXPECT_EQ(out.back(), 16 * (100 - 40 + 25));
    EXPECT_EQ(out[2 * 60], 1600); // only buffer 0's step has passed
    EXPECT_EQ(out[2 * 140], 960); // and buffer 1's
}

// Gains of up to 52428 on a buffer carrying several cartridge voices do not
// fit a 32-bit product.
TEST(EffectsBuffer, PanningLoudBuffersDoesNotOverflow) {
    Effects_Buffer buf;
    setup(buf);
    buf.set_config(config(-0.6, 0, 0, 0));
    Bandlimited_Synth<12> synth;
    synth.set_volume(unit_16);
    synth.add_step(0, 3750, buf.channel(0).center); // contribution 60000
    buf.finish_frame(frame_length, false);
    std::vector<int16_t> out = fetch_all(buf);
    EXPECT_EQ(out[out.size() - 2], 32767);               // 60000 x 52428 / 32768
    EXPECT_EQ(out[out.size() - 1], 60000 * 13108 >> 15); // 24001
}

// The reverb line keeps the low 16 bits of what it is fed, unclamped.
TEST(EffectsBuffer, ReverbStoresWrapNotClamp) {
    Effects_Buffer buf;
    setup(buf);
    // R = 100 pairs at 44100 Hz, no spread, full feedback.
    buf.set_config({0.0, 0.0, 61.0, 0.0, 2.27, 0.0, 1.0, true});
    ASSERT_EQ(buf.mix_params().reverb_tap_left, 16384 - 200);
    Bandlimited_Synth<12> synth;
    synth.set_volume(unit_16);
    Bandlimited_Buffer* a = buf.channel(0).center;
    synth.add_step(0, 2500, a);                     // 40000 for 30 samples
    synth.add_step(30 * 1789773 / 44100, -2500, a); // then 0
    buf.finish_frame(frame_length, false);
    std::vector<int16_t> out = fetch_all(buf);
    // 100 pairs on, the reverb plays back int16(40000) = -25536 on both sides.
    EXPECT_EQ(out[2 * 120], -25536);
    EXPECT_EQ(out[2 * 120 + 1], -25536);
}

TEST(EffectsBuffer, EchoIsOneDelayedCopyOfTheCentre) {
    Effects_Buffer buf;
    setup(buf);
    buf.set_config({0.0, 0.0, 61.0, 0.5, 88.0, 0.0, 0.0, true});
    int e = buf.mix_params().echo_tap_left; // 4095 - E: E + 1 samples back
    int delay = 4095 - e + 1;
    Bandlimited_Synth<8> synth;
    synth.set_volume(unit_16);
    synth.add_step(0, 100, buf.channel(2).center); // centre at 1600
    std::vector<int16_t> out;
    for (int f = 0; f < 5; f++) {
        buf.finish_frame(frame_length, false);
        std::vector<int16_t> part = fetch_all(buf);
        out.insert(out.end(), part.begin(), part.end());
    }
    ASSERT_GT(int(out.size()), 2 * (delay + 100));
    EXPECT_EQ(out[2 * (delay - 5)], 1600);
    EXPECT_EQ(out[2 * (delay + 50)], 1600 + 800);
    EXPECT_EQ(out[2 * (delay + 50) + 1], 1600 + 800);
}

TEST(EffectsBuffer, OddMaximumReadsWholePairs) {
    Nes_Effects_Buffer buf;
    setup(buf);
    buf.finish_frame(frame_length, false);
    EXPECT_EQ(buf.samples_ready(), 2 * 733);
    int16_t out[8];
    EXPECT_EQ(buf.fetch_samples(out, 7), 6);
    EXPECT_EQ(buf.samples_ready(), 2 * 730);
    EXPECT_EQ(buf.fetch_samples(out, 1), 0);
    EXPECT_EQ(buf.fetch_samples(out, 0), 0);
    EXPECT_EQ(buf.fetch_samples(out, -4), 0);
    EXPECT_EQ(buf.samples_ready(), 2 * 730);
}

// Past the effect path's remaining samples the mix falls back to buffer 0
// alone, in both channels.
TEST(EffectsBuffer, MonoMixWhenEffectsOff) {
    Effects_Buffer buf; // effects off by default
    setup(buf);
    Bandlimited_Synth<12> synth;
    synth.set_volume(unit_16);
    synth.add_step(100, 50, buf.channel(3).center); // routed to buffer 0 too
    buf.finish_frame(frame_length, false);
    std::vector<int16_t> out = fetch_all(buf);
    ASSERT_EQ(out.size(), 2u * 733);
    EXPECT_EQ(out.back(), 800);
    EXPECT_EQ(out[out.size() - 2], 800);
}

// Bound to the sound unit as the facade does it, the console's buffer is
// silent and centred after a reset.
TEST(EffectsBuffer, NesEffectsBufferAfterReset) {
    Nes_Sound_Unit apu;
    Nes_Effects_Buffer buf;
    buf.set_apu(&apu);
    apu.use_linear_mix(1.0);
    ASSERT_EQ(buf.set_output_rate(44100, 20), nullptr);
    buf.set_clock_rate(1789773);
    buf.set_bass_cutoff(80);
    apu.reset(0);
    buf.clear();
    // Square 1 left of centre.
    buf.set_config(config(-0.6, 0.6, 0, 0));
    apu.reg_write(0, 0x4015, 0x01);
    apu.reg_write(0, 0x4000, 0xBF);
    apu.reg_write(0, 0x4001, 0x08);
    apu.reg_write(0, 0x4002, 0xFF);
    apu.reg_write(0, 0x4003, 0x07);
    for (int f = 0; f < 3; f++) {
        apu.finish_frame(frame_length);
        buf.finish_frame(frame_length, false);
        std::vector<int16_t> out = fetch_all(buf);
        ASSERT_GE(out.size(), 2u * 733);
        int left = 0, right = 0;
        for (size_t i = 2 * 40; i < out.size(); i += 2) {
            left = std::max(left, std::abs(int(out[i])));
            right = std::max(right, std::abs(int(out[i + 1])));
        }
        SCOPED_TRACE(f);
        EXPECT_GT(left, 3 * right);
        EXPECT_GT(left, 5000);
    }
}
