// Measuring the pitch of a stretch of sound from its zero crossings, for
// tests of the sound chips' notes that sound one at a time: the crossings
// give the period the sound repeats at, whatever the note was meant to be.
// tone_check.h measures partials instead, for chords.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/wav_file.h"

// Frequency in Hz of the periodic sound in s[0..n), from the times at which
// it rises through the middle of its range (linearly interpolated between
// samples): the slope of a least-squares line through those times, so that
// the jitter of single crossings averages out. A crossing counts only after
// the sound has been down in the lower quarter of its range, so ripple near
// the middle does not add crossings. 0 when fewer than four are found.
inline double measure_frequency(const int16_t* s, size_t n, double rate) {
    if (n < 2) return 0;
    int lo = s[0], hi = s[0];
    for (size_t i = 0; i < n; i++) {
        if (s[i] < lo) lo = s[i];
        if (s[i] > hi) hi = s[i];
    }
    double mid = (lo + hi) / 2.0, low = lo + (hi - lo) / 4.0;
    bool armed = false;
    std::vector<double> times;
    for (size_t i = 1; i < n; i++) {
        if (s[i] < low) armed = true;
        if (armed && s[i - 1] < mid && s[i] >= mid) {
            times.push_back(double(i - 1) + (mid - s[i - 1]) / double(s[i] - s[i - 1]));
            armed = false;
        }
    }
    if (times.size() < 4) return 0;
    double count = double(times.size()), mean_k = (count - 1) / 2, mean_t = 0;
    for (double t : times) mean_t += t / count;
    double num = 0, den = 0;
    for (size_t k = 0; k < times.size(); k++) {
        num += (double(k) - mean_k) * (times[k] - mean_t);
        den += (double(k) - mean_k) * (double(k) - mean_k);
    }
    return rate * den / num;
}

// Mean of s[0..n), 0 when n is 0.
inline double mean_of(const int16_t* s, size_t n) {
    double sum = 0;
    for (size_t i = 0; i < n; i++) sum += s[i];
    return n ? sum / double(n) : 0;
}

// Root mean square of s[0..n) around its mean.
inline double ac_rms(const int16_t* s, size_t n) {
    if (!n) return 0;
    double mean = mean_of(s, n), sq = 0;
    for (size_t i = 0; i < n; i++) sq += (s[i] - mean) * (s[i] - mean);
    return std::sqrt(sq / double(n));
}

// Index of the first sample from index from on whose magnitude reaches
// level, or s.size().
inline size_t first_loud_sample(const std::vector<int16_t>& s, int level, size_t from = 0) {
    for (size_t i = from; i < s.size(); i++)
        if (s[i] >= level || s[i] <= -level) return i;
    return s.size();
}

// The steady middle of step k of a song whose steps last step_frames frames
// from sample start on: the step without its first and last quarter. A frame
// is 89342 / 3 CPU clocks.
struct Sample_Range {
    size_t begin, end;
};
inline Sample_Range song_step(size_t start, int k, int step_frames, int rate) {
    double per_frame = 89342.0 / 3.0 * rate / 1789773.0;
    double first = start + k * step_frames * per_frame;
    double length = step_frames * per_frame;
    return {size_t(first + length / 4), size_t(first + length * 3 / 4)};
}

// The output buffers turn CPU clocks into samples with a 16.16 factor rounded
// to an integer (1615 for 1614.82 at 44100 Hz), so every pitch comes out
// moved by that rounding: this many cents.
inline double clock_factor_cents(int rate) {
    double exact = rate / 1789773.0 * 65536.0;
    return 1200.0 * std::log2(exact / std::floor(exact + 0.5));
}

// A step of a song that plays one voice: the voice and the period written.
struct song_note_t {
    int voice;
    int period;
};

// Checks the pitch of every single-voice step of a song in one channel s,
// recorded at rate: notes[k] is step k, hz_of its frequency; steps last
// step_frames frames from the first loud sample after a sixth of a second
// (the sound unit's start-up dip lies before it). Each note lies within a
// quarter of a cent of its frequency, once the buffer's clock rounding is
// allowed for, and on average within a few hundredths, so that the chip's
// clock keeps in step with the console's across frames. The steps numbered
// in silent_steps are silent.
inline void expect_song_pitches(const std::vector<int16_t>& s, int rate,
                                const std::vector<song_note_t>& notes,
                                double (*hz_of)(const song_note_t&), int step_frames,
                                std::initializer_list<int> silent_steps) {
    size_t start = first_loud_sample(s, 1000, size_t(rate / 6));
    ASSERT_LT(start, s.size());
    const double rounding = clock_factor_cents(rate);
    double sum = 0;
    int k = 0;
    for (const song_note_t& n : notes) {
        SCOPED_TRACE(testing::Message() << "step " << k << ", voice " << n.voice);
        Sample_Range r = song_step(start, k++, step_frames, rate);
        ASSERT_LE(r.end, s.size());
        double f = measure_frequency(s.data() + r.begin, r.end - r.begin, rate);
        ASSERT_GT(f, 0);
        double cents = cents_between(f, hz_of(n)) - rounding;
        EXPECT_NEAR(cents, 0.0, 0.25) << f << " Hz";
        sum += cents;
    }
    EXPECT_NEAR(sum / k, 0.0, 0.03);
    for (int silent : silent_steps) {
        SCOPED_TRACE(silent);
        Sample_Range r = song_step(start, silent, step_frames, rate);
        ASSERT_LE(r.end, s.size());
        EXPECT_LT(ac_rms(s.data() + r.begin, r.end - r.begin), 4.0);
    }
}
