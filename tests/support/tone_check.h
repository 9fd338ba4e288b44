// Pitch checks on recorded sound: the frequency and amplitude of the
// strongest partial near a frequency, from a Hann-windowed Fourier sum
// evaluated at any frequency (no FFT size limits the resolution; the peak is
// refined to a small fraction of a cent). Unlike the zero crossings of
// tone_analysis.h this finds each note of a chord, but only near where it is
// looked for.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/tone_analysis.h"
#include "tests/support/wav_file.h"

// Hann-windowed partial analysis of samples[start, start + count).
class Tone_Window {
public:
    Tone_Window(const std::vector<int16_t>& samples, int rate, size_t start, size_t count)
        : rate_(rate) {
        if (start > samples.size()) start = samples.size();
        if (count > samples.size() - start) count = samples.size() - start;
        const int16_t* s = samples.data() + start;
        double mean = mean_of(s, count);
        x.resize(count);
        for (size_t i = 0; i < count; i++) {
            double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(count));
            x[i] = (s[i] - mean) * w;
            window_sum += w;
        }
        rms_ = ac_rms(s, count);
    }

    // Amplitude of a sinusoid at hz, in sample units.
    double amplitude(double hz) const {
        double re = 0, im = 0;
        double step = 2 * M_PI * hz / rate_;
        // Rotating phasor, renormalised now and then.
        double c = 1, s = 0, dc = std::cos(step), ds = std::sin(step);
        for (size_t i = 0; i < x.size(); i++) {
            re += x[i] * c;
            im -= x[i] * s;
            double nc = c * dc - s * ds;
            s = s * dc + c * ds;
            c = nc;
            if ((i & 1023) == 1023) {
                double m = std::sqrt(c * c + s * s);
                c /= m;
                s /= m;
            }
        }
        return window_sum > 0 ? 2 * std::sqrt(re * re + im * im) / window_sum : 0;
    }

    // The frequency of the strongest partial within +-cents of near_hz.
    double strongest_near(double near_hz, double cents) const {
        double lo = near_hz * std::pow(2.0, -cents / 1200),
               hi = near_hz * std::pow(2.0, cents / 1200);
        double bin = double(rate_) / double(x.size());
        double best = lo, best_amp = -1;
        for (double f = lo; f <= hi; f += bin / 8) {
            double a = amplitude(f);
            if (a > best_amp) {
                best_amp = a;
                best = f;
            }
        }
        // Golden-section search on the peak's main lobe.
        double a = best - bin / 8, b = best + bin / 8;
        const double g = 0.6180339887498949;
        double c = b - g * (b - a), d = a + g * (b - a);
        double fc = amplitude(c), fd = amplitude(d);
        for (int i = 0; i < 40; i++) {
            if (fc > fd) {
                b = d;
                d = c;
                fd = fc;
                c = b - g * (b - a);
                fc = amplitude(c);
            } else {
                a = c;
                c = d;
                fc = fd;
                d = a + g * (b - a);
                fd = amplitude(d);
            }
        }
        return (a + b) / 2;
    }

    double rms() const { return rms_; }

private:
    std::vector<double> x;
    double window_sum = 0;
    double rms_ = 0;
    int rate_;
};

// Sample offset of the start of a frame in sound recorded at 44100 Hz from
// power-on: 29780.5 clocks a frame.
inline size_t frame_sample(double frame) {
    return size_t(frame * 29780.5 * 44100 / 1789773);
}

struct partial_t {
    double hz;
    double amplitude;
};

// The strongest partial within 30 cents of hz in sound recorded at 44100 Hz,
// past its first two frames (where a restored or newly keyed voice fades in).
inline partial_t partial_after_fade_in(const std::vector<int16_t>& sound, double hz) {
    size_t skip = frame_sample(2);
    Tone_Window w(sound, 44100, skip, sound.size() - skip);
    double f = w.strongest_near(hz, 30);
    return {f, w.amplitude(f)};
}

struct note_check_t {
    const char* name;
    size_t start;     // first sample of the window
    double hz;        // the note's frequency
    double cents = 3; // tolerance
};

// Checks that each note sounds at its pitch in a window of `window` samples:
// the strongest partial near the note lies within its tolerance, it is a real
// part of the sound, and, with check_octave_below, there is nothing an octave
// below it (the sound does not repeat at twice the period).
inline void expect_notes(const Wav_Sound& wav, const std::vector<note_check_t>& notes,
                         size_t window, bool check_octave_below) {
    for (const note_check_t& n : notes) {
        SCOPED_TRACE(n.name);
        Tone_Window w(wav.samples, wav.rate, n.start, window);
        ASSERT_GT(w.rms(), 100.0);
        double hz = w.strongest_near(n.hz, 50);
        EXPECT_NEAR(cents_between(hz, n.hz), 0.0, n.cents) << hz << " Hz for " << n.hz;
        double amplitude = w.amplitude(hz);
        EXPECT_GT(amplitude, 0.05 * w.rms());
        if (check_octave_below) {
            EXPECT_LT(w.amplitude(n.hz / 2), 0.02 * amplitude);
        }
    }
}
