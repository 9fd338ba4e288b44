// Band-limited buffers and synths: sizing, clocking, the bass high-pass, the
// kernel's phase sums and what a step looks like once integrated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/bandlimited_buffer.h"
#include "core/bandlimited_synth.h"

namespace {

constexpr long ntsc_clock = 1789773;

void setup(Bandlimited_Buffer& buf, long rate, long length_ms, int bass) {
    ASSERT_EQ(buf.set_output_rate(rate, length_ms), nullptr);
    buf.set_clock_rate(ntsc_clock);
    buf.set_bass_cutoff(bass);
}

// Every phase's taps, as add_step_at reads them.
template <int width> int32_t phase_sum(const Bandlimited_Synth<width>& synth, int phase) {
    const int16_t* k = synth.kernel_table();
    int32_t sum = 0;
    for (int i = 0; i < width / 2; i++) sum += k[64 * i + 64 - phase] + k[64 * i + phase];
    return sum;
}

template <int width> void expect_exact_phase_sums(const Bandlimited_Synth<width>& synth) {
    for (int phase = 0; phase < 64; phase++) {
        SCOPED_TRACE(phase);
        int32_t sum = phase_sum(synth, phase);
        // The centre phase's correction is halved, so it may be one off.
        if (phase == 32)
            EXPECT_NEAR(sum, synth.sum(), 1);
        else
            EXPECT_EQ(sum, synth.sum());
    }
}

} // namespace

TEST(BandlimitedBuffer, SizesFromRateAndLength) {
    struct Case {
        const char* name;
        long rate, length_ms;
        long capacity, rate_out;
        int length_out;
    } cases[] = {
        {"facade's 20 ms at 44100", 44100, 20, 927, 44100, 20},
        {"longest at 8000", 8000, 0, 65453, 8000, 8180},
        {"request above the limit is capped", 8000, 60000, 65453, 8000, 8180},
        {"48000, 20 ms", 48000, 20, 1008, 48000, 20},
        {"rate above 48000 limited", 96000, 20, 1008, 48000, 20},
        {"rate below 6000 limited", 1000, 20, 126, 6000, 20},
        {"zero rate limited", 0, 20, 126, 6000, 20},
        {"negative length is the longest", 44100, -5, 65453, 44100, 1483},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bandlimited_Buffer buf;
        ASSERT_EQ(buf.set_output_rate(c.rate, c.length_ms), nullptr);
        EXPECT_EQ(buf.capacity(), c.capacity);
        EXPECT_EQ(buf.sample_rate(), c.rate_out);
        EXPECT_EQ(buf.length_ms(), c.length_out);
        EXPECT_EQ(buf.samples_ready(), 0);
    }
}

TEST(BandlimitedBuffer, ClockFactorCarriesTheFraction) {
    Bandlimited_Buffer buf;
    setup(buf, 44100, 20, 16);
    EXPECT_EQ(buf.clock_factor(), 1615u);
    buf.finish_frame(1000);
    EXPECT_EQ(buf.samples_ready(), 24);
    buf.consume_samples(24);
    // 1615000 - 24 x 65536: the 0.643 of a sample left over.
    EXPECT_EQ(buf.position_of(0), 42136u);
    EXPECT_EQ(buf.samples_ready(), 0);
}

TEST(BandlimitedBuffer, ClockRateBeforeOutputRateIsKept) {
    Bandlimited_Buffer buf;
    buf.set_clock_rate(ntsc_clock);
    ASSERT_EQ(buf.set_output_rate(44100, 20), nullptr);
    EXPECT_EQ(buf.clock_factor(), 1615u);
}

TEST(BandlimitedBuffer, BassHighPassShift) {
    struct Case {
        const char* name;
        long rate;
        int hz, shift;
    } cases[] = {
        {"zero is practically off", 44100, 0, 31},
        {"negative is practically off", 44100, -20, 31},
        {"16 Hz", 44100, 16, 9},
        {"80 Hz", 44100, 80, 7},
        {"8194 Hz stops at 0", 44100, 8194, 0},
        {"huge cut-off does not overflow", 44100, 1 << 20, 0},
        {"3 Hz", 48000, 3, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bandlimited_Buffer buf;
        setup(buf, c.rate, 20, c.hz);
        EXPECT_EQ(buf.highpass_shift(), c.shift);
    }
}

TEST(BandlimitedBuffer, BassCutoffBeforeOutputRateIsComputedLater) {
    Bandlimited_Buffer buf;
    buf.set_bass_cutoff(80); // no rate yet: must not divide by zero
    EXPECT_EQ(buf.highpass_shift(), 31);
    ASSERT_EQ(buf.set_output_rate(44100, 20), nullptr);
    EXPECT_EQ(buf.highpass_shift(), 7);
}

TEST(BandlimitedBuffer, ClampsSumsToSixteenBits) {
    struct Case {
        int32_t in;
        int16_t out;
    } cases[] = {{40000, 32767}, {-40000, -32768}, {32767, 32767},         {-32768, -32768},
                 {32768, 32767}, {-32769, -32768}, {(1 << 24) + 5, 32767}, {-(1 << 24) - 5, -32768},
                 {0, 0},         {-1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(clamp_sample(c.in), c.out);
    }
}

TEST(BandlimitedSynth, PhasesSumExactlyForEveryWidthAndEqualiser) {
    struct Case {
        const char* name;
        Bandlimited_Eq eq;
    } cases[] = {
        {"default", Bandlimited_Eq()},
        {"facade's -1 dB at 44100", Bandlimited_Eq(-1.0, 0, 44100, 0)},
        {"treble above the limit", Bandlimited_Eq(7.875, 0, 48000, 0)},
        {"treble at the bottom", Bandlimited_Eq(-300.0, 0, 8000, 0)},
        {"roll-off and cut-off", Bandlimited_Eq(-20.0, 4000, 32000, 12000)},
        {"no rate yet", Bandlimited_Eq(-8.0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bandlimited_Synth<12> wide;
        Bandlimited_Synth<8> narrow;
        wide.set_treble_filter(c.eq);
        narrow.set_treble_filter(c.eq);
        EXPECT_EQ(wide.sum(), 32768);
        expect_exact_phase_sums(wide);
        expect_exact_phase_sums(narrow);
    }
}

TEST(BandlimitedSynth, SmallVolumeAttenuatesTheKernelOnce) {
    Bandlimited_Synth<12> synth;
    const double tiny = 1.0 / (1 << 20); // factor 1/32: six doublings to 2.0
    synth.set_volume(tiny);
    EXPECT_EQ(synth.sum(), 32768 >> 6);
    EXPECT_EQ(synth.scale(), 2);
    expect_exact_phase_sums(synth);

    synth.set_volume(tiny); // same volume: nothing happens
    EXPECT_EQ(synth.sum(), 32768 >> 6);
    EXPECT_EQ(synth.scale(), 2);

    // A new kernel keeps the volume and attenuates itself again.
    synth.set_treble_filter(Bandlimited_Eq(-1.0, 0, 44100, 0));
    EXPECT_EQ(synth.sum(), 32768 >> 6);
    expect_exact_phase_sums(synth);
}

TEST(BandlimitedSynth, VolumeBuildsTheDefaultKernel) {
    Bandlimited_Synth<8> synth;
    EXPECT_EQ(synth.sum(), 0);
    synth.set_volume(0.00752);
    EXPECT_EQ(synth.sum(), 32768);
    EXPECT_EQ(synth.scale(), 246); // 0.00752 x 2^30 / 32768, rounded
    expect_exact_phase_sums(synth);
}

// A step, once past, raises the output by delta x step_scale x kernel_sum /
// 2^14; nothing moves before the kernel's first tap, and the later the step
// lies within its sample the later the output crosses half-way.
TEST(BandlimitedSynth, StepIntegratesToItsHeightAtItsPosition) {
    auto run = [](int phase, int delta, std::vector<int16_t>& out) {
        Bandlimited_Buffer buf;
        setup(buf, 44100, 20, 0); // no high-pass
        Bandlimited_Synth<12> synth;
        synth.set_volume(0.01);
        synth.add_step_at((100u << 16) | uint32_t(phase << 10), delta, &buf);
        buf.finish_frame(29781);
        out.assign(buf.samples_ready(), 0);
        buf.read_samples(out.data(), long(out.size()));
        return synth.scale() * synth.sum() * delta / 16384;
    };
    std::vector<int16_t> out;
    int full = run(0, 10, out);
    ASSERT_GT(out.size(), 130u);
    for (int i = 0; i <= 102; i++) EXPECT_EQ(out[i], 0) << i;
    for (size_t i = 116; i < out.size(); i++) EXPECT_NEAR(out[i], full, 1) << i;
    // A step on a sample boundary is centred on the kernel's middle tap,
    // seven cells after its sample for 12 taps.
    EXPECT_LT(out[107], full / 2);
    EXPECT_GT(out[108], full / 2);

    int previous = out[108];
    for (int phase : {16, 32, 48, 63}) {
        SCOPED_TRACE(phase);
        run(phase, 10, out);
        EXPECT_LT(out[108], previous);
        previous = out[108];
    }

    // Negative steps mirror positive ones.
    std::vector<int16_t> down;
    run(21, -10, down);
    run(21, 10, out);
    for (size_t i = 0; i < out.size(); i++) EXPECT_NEAR(down[i], -out[i], 1) << i;
}

TEST(BandlimitedBuffer, HighPassDecaysTowardsZero) {
    Bandlimited_Buffer buf;
    setup(buf, 44100, 0, 80);
    Bandlimited_Synth<8> synth;
    synth.set_volume(0.1);
    synth.add_step(0, 10, &buf);
    buf.finish_frame(29781 * 4);
    std::vector<int16_t> out(buf.samples_ready());
    buf.read_samples(out.data(), long(out.size()));
    int16_t peak = *std::max_element(out.begin(), out.end());
    EXPECT_GT(peak, 30000);
    EXPECT_LT(std::abs(out.back()), peak / 50);
}

TEST(BandlimitedBuffer, ConsumingKeepsTheUnreadTail) {
    Bandlimited_Buffer buf;
    setup(buf, 44100, 20, 0);
    Bandlimited_Synth<12> synth;
    synth.set_volume(0.01);
    const cpu_time_t frame = 29781;
    // A step right at the frame's end spreads into the guard cells.
    synth.add_step(frame, 10, &buf);
    buf.finish_frame(frame);
    long ready = buf.samples_ready();
    std::vector<int16_t> first(ready);

    buf.consume_samples(0); // nothing happens
    EXPECT_EQ(buf.samples_ready(), ready);
    EXPECT_EQ(buf.read_samples(first.data(), ready), ready);
    EXPECT_EQ(first.back(), 0);

    // The tail comes out in the next frame.
    buf.finish_frame(frame);
    std::vector<int16_t> second(buf.samples_ready());
    buf.read_samples(second.data(), long(second.size()));
    int full = synth.scale() * synth.sum() * 10 / 16384;
    EXPECT_NEAR(second[20], full, 1);
}

TEST(BandlimitedBuffer, ReadingStopsAtTheReadyCount) {
    Bandlimited_Buffer buf;
    setup(buf, 44100, 20, 16);
    buf.finish_frame(29781);
    long ready = buf.samples_ready();
    std::vector<int16_t> out(ready + 10, 123);
    EXPECT_EQ(buf.read_samples(out.data(), ready + 10), ready);
    EXPECT_EQ(out[ready], 123);
    EXPECT_EQ(buf.samples_ready(), 0);
}

// Frames that nobody reads and steps at times past the buffer stay inside
// the cells, and an unsized buffer takes steps without writing through null.
TEST(BandlimitedBuffer, StrayStepsStayInsideTheCells) {
    Bandlimited_Synth<12> synth;
    synth.set_volume(0.01);

    Bandlimited_Buffer unsized;
    synth.add_step(1000, 5, &unsized);
    unsized.finish_frame(29781);
    EXPECT_EQ(unsized.samples_ready(), 0);

    Bandlimited_Buffer buf;
    setup(buf, 44100, 20, 16);
    for (int i = 0; i < 10; i++) buf.finish_frame(29781);
    EXPECT_LE(buf.samples_ready(), buf.capacity());
    synth.add_step(29781, 5, &buf);
    synth.add_step(-1, 5, &buf);
    synth.add_step(0x3FFFFFFF, 5, &buf);
    std::vector<int16_t> out(buf.samples_ready());
    EXPECT_EQ(buf.read_samples(out.data(), long(out.size())), long(out.size()));
}

TEST(BandlimitedBuffer, ResizingClearsAndKeepsSettings) {
    Bandlimited_Buffer buf;
    setup(buf, 44100, 20, 80);
    Bandlimited_Synth<8> synth;
    synth.set_volume(0.05);
    synth.add_step(100, 7, &buf);
    buf.finish_frame(29781);
    ASSERT_EQ(buf.set_output_rate(22050, 20), nullptr);
    EXPECT_EQ(buf.samples_ready(), 0);
    EXPECT_EQ(buf.integrator(), 0);
    EXPECT_EQ(buf.clock_factor(), 807u); // 22050 / 1789773 x 65536, rounded
    EXPECT_EQ(buf.highpass_shift(), 6);
    buf.finish_frame(29781);
    std::vector<int16_t> out(buf.samples_ready());
    buf.read_samples(out.data(), long(out.size()));
    for (int16_t s : out) EXPECT_EQ(s, 0);
}
