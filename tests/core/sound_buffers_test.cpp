// The facade's sound buffers: channel routing, the nonlinear mixer and
// reading, with and without a sound unit attached.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/bandlimited_synth.h"
#include "core/sound_buffers.h"
#include "core/sound_unit.h"

namespace {

constexpr cpu_time_t frame_length = 29781;

void setup(Multi_Buffer& buf, long rate, int bass) {
    ASSERT_EQ(buf.set_output_rate(rate, 20), nullptr);
    buf.set_clock_rate(1789773);
    buf.set_bass_cutoff(bass);
}

std::vector<int16_t> fetch_all(Multi_Buffer& buf) {
    std::vector<int16_t> out(buf.samples_ready());
    long n = buf.fetch_samples(out.data(), long(out.size()));
    out.resize(n);
    return out;
}

// With this volume one unit of step is one unit of the mixer's table index.
constexpr double index_unit = 1.0 / 4096;

} // namespace

TEST(SoundMixer, TableEntries) {
    Nonlinear_Mixer mixer;
    struct Case {
        int index, value;
    } cases[] = {{0, 0}, {328, 10505}, {1535, 31626}, {1536, -26703}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(mixer.table_entry(c.index), c.value);
    }
    EXPECT_LT(mixer.table_entry(2047), 0); // level -1
    // Rising over the positive levels.
    for (int i = 1; i < 1536; i++) EXPECT_GE(mixer.table_entry(i), mixer.table_entry(i - 1)) << i;
}

TEST(SoundBuffer, ChannelRouting) {
    Nes_Buffer buf;
    output_channel_t main = buf.channel(0);
    output_channel_t tnd = buf.channel(3);
    EXPECT_NE(main.center, nullptr);
    EXPECT_NE(main.center, tnd.center);
    for (int i : {0, 1, 5, 6, 7, 12}) EXPECT_EQ(buf.channel(i).center, main.center) << i;
    for (int i : {2, 3, 4}) EXPECT_EQ(buf.channel(i).center, tnd.center) << i;
    EXPECT_EQ(main.left, main.center);
    EXPECT_EQ(main.right, main.center);
    EXPECT_EQ(buf.output_channels(), 1);
    EXPECT_EQ(buf.config_changes(), 1u);
    EXPECT_EQ(buf.set_voice_count(8), nullptr);
}

TEST(SoundBuffer, SilentBufferHasNoBuffers) {
    Silent_Buffer buf;
    ASSERT_EQ(buf.set_output_rate(22050, 20), nullptr);
    EXPECT_EQ(buf.sample_rate(), 22050);
    EXPECT_EQ(buf.length_ms(), 20);
    EXPECT_EQ(buf.samples_ready(), 0);
    output_channel_t c = buf.channel(2);
    EXPECT_EQ(c.center, nullptr);
    EXPECT_EQ(c.left, nullptr);
    EXPECT_EQ(c.right, nullptr);
    buf.finish_frame(frame_length, false);
    int16_t out[4];
    EXPECT_EQ(buf.fetch_samples(out, 4), 0);
}

TEST(SoundBuffer, RatesAreLimited) {
    struct Case {
        long rate, expected;
    } cases[] = {{96000, 48000}, {48000, 48000}, {6000, 6000}, {3000, 6000}, {-1, 6000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        Nes_Buffer nes;
        Silent_Buffer silent;
        ASSERT_EQ(nes.set_output_rate(c.rate, 20), nullptr);
        ASSERT_EQ(silent.set_output_rate(c.rate, 20), nullptr);
        EXPECT_EQ(nes.sample_rate(), c.expected);
        EXPECT_EQ(silent.sample_rate(), c.expected);
    }
}

// The mixer turns a constant triangle/noise/DMC level into the table's value
// of that level, less the resting triangle's.
TEST(SoundBuffer, MixerFollowsTheTable) {
    struct Case {
        int index;
    } cases[] = {{328}, {500}, {1000}, {100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        Nes_Buffer buf;
        setup(buf, 44100, 0);
        Bandlimited_Synth<8> synth;
        synth.set_volume(index_unit);
        ASSERT_EQ(synth.scale() * synth.sum(), 1 << 18);
        synth.add_step(0, c.index, buf.channel(2).center);
        buf.finish_frame(frame_length, false);
        std::vector<int16_t> out = fetch_all(buf);
        ASSERT_GT(out.size(), 700u);
        Nonlinear_Mixer table;
        int expected = table.table_entry(c.index) - table.table_entry(328);
        EXPECT_NEAR(out.back(), expected, 2);
        EXPECT_NEAR(out[100], expected, 2);
    }
}

TEST(SoundBuffer, MainAndTriangleBuffersAdd) {
    Nes_Buffer buf;
    setup(buf, 44100, 0);
    Bandlimited_Synth<12> synth;
    synth.set_volume(0.01);
    Bandlimited_Synth<8> tnd;
    tnd.set_volume(index_unit);
    synth.add_step(10, 20, buf.channel(0).center);
    synth.add_step(10, 15, buf.channel(6).center);
    // The triangle resting at level 15 reads as 0 through the mixer.
    tnd.add_step(10, Nonlinear_Mixer::triangle_rest_index, buf.channel(4).center);
    buf.finish_frame(frame_length, false);
    std::vector<int16_t> out = fetch_all(buf);
    int one = synth.scale() * synth.sum() / 16384;
    EXPECT_NEAR(out.back(), 35 * one, 2);

    // Big sums clamp instead of wrapping.
    synth.add_step(10, 40, buf.channel(1).center);
    buf.finish_frame(frame_length, false);
    out = fetch_all(buf);
    EXPECT_EQ(out.back(), 32767);
}

TEST(SoundBuffer, FetchRespectsTheMaximum) {
    Nes_Buffer buf;
    setup(buf, 44100, 16);
    buf.finish_frame(frame_length, false);
    long ready = buf.samples_ready();
    int16_t out[8] = {};
    EXPECT_EQ(buf.fetch_samples(out, 0), 0);
    EXPECT_EQ(buf.samples_ready(), ready);
    EXPECT_EQ(buf.fetch_samples(out, -3), 0);
    EXPECT_EQ(buf.samples_ready(), ready);
    EXPECT_EQ(buf.fetch_samples(out, 5), 5);
    EXPECT_EQ(buf.samples_ready(), ready - 5);
    buf.clear();
    EXPECT_EQ(buf.samples_ready(), 0);
}

// Bound to the sound unit as the facade does it: after a reset the
// triangle's first step dips through the kernel and the output settles at 0.
TEST(SoundBuffer, ResetSettlesAtZero) {
    Nes_Sound_Unit apu;
    Nes_Buffer buf;
    buf.set_apu(&apu);
    apu.use_linear_mix(1.0);
    setup(buf, 44100, 80);
    apu.reset(0);
    buf.clear();

    apu.finish_frame(frame_length);
    buf.finish_frame(frame_length, false);
    std::vector<int16_t> out = fetch_all(buf);
    ASSERT_EQ(out.size(), 733u);
    int dip = *std::min_element(out.begin(), out.begin() + 20);
    EXPECT_LT(dip, -1000);
    int dipped = int(std::count_if(out.begin(), out.end(), [](int16_t s) { return s < -1000; }));
    EXPECT_GE(dipped, 3);
    EXPECT_LE(dipped, 16);
    // Then only the high-pass's recovery from the dip, decaying.
    for (size_t i = 12; i < out.size(); i++) {
        EXPECT_LE(out[i], out[i - 1]) << i;
        EXPECT_GE(out[i], 0) << i;
        EXPECT_LT(out[i], 1000) << i;
    }
    EXPECT_LE(std::abs(out.back()), 20);

    // The next frames stay silent: the frame-end return to zero cancels.
    for (int f = 0; f < 3; f++) {
        apu.finish_frame(frame_length);
        buf.finish_frame(frame_length, false);
        out = fetch_all(buf);
        for (int16_t s : out) EXPECT_LE(std::abs(s), 20);
    }
}

TEST(SoundBuffer, SetOutputRateRoutesTheSoundUnit) {
    Nes_Sound_Unit apu;
    Nes_Buffer buf;
    buf.set_apu(&apu);
    setup(buf, 44100, 0);
    apu.reset(0);
    buf.clear();
    // A square at constant volume 15, long period: heard through main_buf.
    apu.reg_write(0, 0x4015, 0x01);
    apu.reg_write(0, 0x4000, 0xBF);
    apu.reg_write(0, 0x4001, 0x08);
    apu.reg_write(0, 0x4002, 0xFF);
    apu.reg_write(0, 0x4003, 0x07);
    apu.finish_frame(frame_length);
    buf.finish_frame(frame_length, false);
    std::vector<int16_t> out = fetch_all(buf);
    // The high half of the wave sits at 15 units of the nonlinear square
    // volume, 0.0075147 of full scale each.
    const double high = 15 * 0.007514724138480537 * 65536;
    int on_level = int(
        std::count_if(out.begin(), out.end(), [&](int16_t s) { return std::abs(s - high) < 30; }));
    EXPECT_GT(on_level, 200);
}
