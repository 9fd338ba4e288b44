// The sound queue's rate control: the ratio it asks for against the fill,
// and the resampler that carries its position across writes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frontend/sound_rate_control.h"

namespace {

// Resamples `blocks` blocks of n sample frames of a signal by one ratio.
std::vector<int16_t> resample_blocks(int channels, double ratio, int blocks, long n,
                                     int16_t (*signal)(long frame, int channel)) {
    sound_rate_control rc;
    rc.reset(channels);
    std::vector<int16_t> out, in(size_t(n * channels)), buf(size_t(4 * n * channels));
    long frame = 0;
    for (int b = 0; b < blocks; b++) {
        for (long i = 0; i < n; i++, frame++)
            for (int c = 0; c < channels; c++) in[size_t(i * channels + c)] = signal(frame, c);
        const long got =
            rc.resample(in.data(), long(in.size()), ratio, buf.data(), long(buf.size()));
        EXPECT_LE(got, sound_rate_control::most_out(long(in.size()), channels));
        out.insert(out.end(), buf.begin(), buf.begin() + got);
    }
    return out;
}

int16_t ramp(long frame, int channel) {
    return int16_t((frame * 7 + channel * 5000) % 20000 - 10000);
}

int16_t sine(long frame, int channel) {
    return int16_t(std::lround(8000 * std::sin(double(frame) * 2 * M_PI * 440 / 44100)));
}

TEST(Sound_Rate_Control, RatioOneGivesTheInputBackAFrameLate) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const std::vector<int16_t> out = resample_blocks(channels, 1.0, 20, 735, ramp);
        ASSERT_EQ(out.size(), size_t((20 * 735 - 1) * channels));
        for (size_t i = 0; i < out.size(); i++)
            ASSERT_EQ(out[i], ramp(long(i) / channels, int(i) % channels)) << i;
    }
}

TEST(Sound_Rate_Control, OtherRatiosChangeTheLengthAndKeepTheWave) {
    for (double ratio : {1.005, 0.995, 1.0021}) {
        SCOPED_TRACE(ratio);
        const int blocks = 100;
        const long n = 735;
        const std::vector<int16_t> out = resample_blocks(1, ratio, blocks, n, sine);
        EXPECT_NEAR(double(out.size()), blocks * n * ratio, 2.0);
        // The wave, slowed or sped up by the ratio, to within the linear
        // interpolation's error across each sample's neighbours.
        for (size_t i = 0; i < out.size(); i++) {
            const double t = double(i) / ratio;
            const double expected = 8000 * std::sin(t * 2 * M_PI * 440 / 44100);
            ASSERT_NEAR(out[i], expected, 10.0) << i;
        }
    }
}

TEST(Sound_Rate_Control, StereoChannelsStayApart) {
    auto levels = [](long, int channel) { return int16_t(channel ? -3000 : 3000); };
    const std::vector<int16_t> out = resample_blocks(2, 1.005, 10, 733, levels);
    ASSERT_EQ(out.size() % 2, 0u);
    for (size_t i = 2; i < out.size(); i += 2) {
        ASSERT_EQ(out[i], 3000) << i;
        ASSERT_EQ(out[i + 1], -3000) << i;
    }
}

TEST(Sound_Rate_Control, RatioLeansTowardsTheTargetWithinHalfAPercent) {
    struct {
        const char* name;
        double fill;
        double ratio;
    } cases[] = {
        {"empty", 0, 1.005},    {"half full", 500, 1.0025},        {"on target", 1000, 1.0},
        {"over", 1500, 0.9975}, {"twice the target", 2000, 0.995}, {"far over", 9000, 0.995},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sound_rate_control rc;
        rc.reset(1);
        EXPECT_DOUBLE_EQ(rc.ratio_for(c.fill, 1000), c.ratio);
    }
    // One odd reading moves the smoothed fill only part of the way.
    sound_rate_control rc;
    rc.reset(1);
    for (int i = 0; i < 50; i++) rc.ratio_for(1000, 1000);
    const double after_spike = rc.ratio_for(0, 1000);
    EXPECT_GT(after_spike, 1.0);
    EXPECT_LT(after_spike, 1.001);
}

} // namespace
