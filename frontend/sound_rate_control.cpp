#include "frontend/sound_rate_control.h"

#include <algorithm>
#include <cmath>

namespace {

// How much of each new fill reading enters the smoothed one: about a
// tenth of a second of frames.
constexpr double smoothing = 1.0 / 8;

} // namespace

void sound_rate_control::reset(int c) {
    channels = std::clamp(c, 1, 2);
    smoothed = -1;
    position = 1;
    last[0] = last[1] = 0;
}

double sound_rate_control::ratio_for(double fill, double target) {
    if (target <= 0) return 1;
    smoothed = smoothed < 0 ? fill : smoothed + (fill - smoothed) * smoothing;
    const double error = std::clamp((target - smoothed) / target, -1.0, 1.0);
    return 1 + max_change * error;
}

long sound_rate_control::most_out(long count, int c) {
    return long(std::ceil(double(count) * (1 + max_change))) + 2 * c;
}

long sound_rate_control::resample(const int16_t* in, long count, double ratio, int16_t* out,
                                  long capacity) {
    const long frames = count / channels;
    if (frames <= 0) return 0;
    const double step = 1 / std::clamp(ratio, 1 - max_change, 1 + max_change);
    // Input frame i of this call is frame i + 1 of the run that starts with
    // the last frame kept from the call before.
    auto at = [&](long i, int c) -> double {
        return i == 0 ? last[c] : in[(i - 1) * channels + c];
    };
    long written = 0;
    while (position < double(frames) && written + channels <= capacity) {
        const long i = long(position);
        const double f = position - double(i);
        for (int c = 0; c < channels; c++) {
            const double a = at(i, c), b = at(i + 1, c);
            out[written++] = int16_t(std::lround(a + (b - a) * f));
        }
        position += step;
    }
    position = std::max(0.0, position - double(frames));
    for (int c = 0; c < channels; c++) last[c] = in[(frames - 1) * channels + c];
    return written;
}
