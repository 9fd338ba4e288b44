// Reading the runner's WAV files and measuring the pitch of a stretch of
// sound, for tests of the sound chips' notes.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

// Root mean square of s[0..n) around its mean.
inline double ac_rms(const int16_t* s, size_t n) {
    if (!n) return 0;
    double sum = 0, sq = 0;
    for (size_t i = 0; i < n; i++) sum += s[i];
    double mean = sum / double(n);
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
