#include "frontend/history_scrub.h"

#include <algorithm>

void History_Scrub::step(Game_History& history, int32_t* shown_frame) {
    Nes_Recorder& r = history.recorder();
    int32_t& shown = *shown_frame;
    const int32_t to = history.film().clamp(target);
    passed.clear();
    int16_t samples[Nes_Recorder::reverse_samples];
    auto collect = [&]() {
        const long n = r.fetch_samples(samples, Nes_Recorder::reverse_samples);
        passed.insert(passed.end(), samples, samples + n);
    };
    const int32_t distance = to - shown;
    if (distance > reach || distance < -reach) {
        // Too far for one tick: where a slider drag would land, silent.
        const int32_t k = r.nearest_keyframe(to);
        if (k != shown || !r.frame()) {
            r.seek(k);
            shown = r.tell();
            r.play_forward();
            if (!r.frame()) shown = to;
        }
    } else if (distance > 0) {
        for (int i = 0; i < reach && shown < to && history.replaying(); i++) {
            shown = r.tell();
            r.play_forward();
            collect();
        }
    } else if (distance < 0) {
        for (int i = 0; i < reach && shown > to && history.has_past(); i++) {
            r.step_back();
            shown = r.tell();
            collect();
        }
    }
}

// Every n-th sample frame, stereo pairs kept together. A tick that passed no
// frame is silent.
const std::vector<int16_t>& History_Scrub::squeeze(long c, long frame_samples) {
    const long out_frames = std::max<long>(frame_samples / c, 1);
    const long in_frames = long(passed.size()) / c;
    if (in_frames <= out_frames) {
        squeezed = passed;
        if (in_frames == 0) squeezed.assign(size_t(out_frames * c), 0);
        return squeezed;
    }
    squeezed.resize(size_t(out_frames * c));
    for (long i = 0; i < out_frames; i++) {
        const long from = i * in_frames / out_frames;
        for (long ch = 0; ch < c; ch++)
            squeezed[size_t(i * c + ch)] = passed[size_t(from * c + ch)];
    }
    return squeezed;
}
