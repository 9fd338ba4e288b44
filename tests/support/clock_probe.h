// A buffer that takes one sample per CPU clock, for tests of the sound chips'
// voices: without bass cut, sample t shows the level of clock t (in the
// synth's units), smoothed over the few samples of the kernel.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/bandlimited_buffer.h"

class Clock_Probe {
public:
    Clock_Probe() {
        EXPECT_EQ(buf.set_output_rate(48000, 0), nullptr);
        buf.set_clock_rate(48000);
        buf.set_bass_cutoff(0);
    }
    // The frame's samples, appended to samples.
    void finish(cpu_time_t length) {
        buf.finish_frame(length);
        size_t at = samples.size();
        samples.resize(at + size_t(buf.samples_ready()));
        buf.read_samples(samples.data() + at, buf.samples_ready());
    }
    // The level at clock t in steps of unit (the synth's output per step).
    int level_at(size_t t, double unit) const { return int(std::lround(samples[t] / unit)); }

    Bandlimited_Buffer buf;
    std::vector<int16_t> samples;
};

// Two probes that heard the same edges: from sample 20 on their samples differ
// by one offset (the levels one of the units had already put out), give or
// take the drift of a unit or two that the integrator shows without a bass
// cut where it is negative. The offset goes to *offset when it is given.
inline void expect_same_edges(const Clock_Probe& a, const Clock_Probe& b, int* offset = nullptr) {
    ASSERT_EQ(a.samples.size(), b.samples.size());
    const int found = b.samples[20] - a.samples[20];
    if (offset) *offset = found;
    for (size_t t = 20; t < a.samples.size(); t++)
        ASSERT_NEAR(b.samples[t] - a.samples[t], found, 2) << t;
}
