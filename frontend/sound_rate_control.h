// Dynamic rate control for a short sound queue: each frame's samples are
// resampled by a ratio within 0.5% of 1, a little more than 1 while the
// queue holds less than its target and a little less while it holds more,
// so that the queue neither runs dry nor grows whatever the display's exact
// rate and the device's clock. A change of pitch of 0.5% is far below what
// an ear notices; the queue stays short because nothing else has to.
#pragma once

#include <cstdint>

class sound_rate_control {
public:
    static constexpr double max_change = 0.005;

    // A new stream of 1 or 2 channels: no history, the fill forgotten.
    void reset(int channels);

    // The ratio of samples out to samples in for a queue that holds `fill`
    // and should hold `target` (both in the same unit). The fill is
    // smoothed over several calls: the device takes its samples in chunks.
    double ratio_for(double fill, double target);

    // Resamples `count` values (interleaved, whole sample frames) by
    // `ratio` into out, at most `capacity` values; the values written.
    // Linear between neighbours, carried across calls, so that a ratio of
    // exactly 1 gives the input back one sample frame late.
    long resample(const int16_t* in, long count, double ratio, int16_t* out, long capacity);

    // The values resample writes at most for count values in.
    static long most_out(long count, int channels);

private:
    int channels = 1;
    double smoothed = -1; // the fill, smoothed; -1 before the first
    double position = 1;  // of the next output, in input frames, 0 = the last one kept
    int16_t last[2] = {0, 0};
};
