#include "frontend/sound_out_i_null.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

class steady_clock_impl : public sound_clock {
public:
    int64_t now_ns() override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void sleep_until_ns(int64_t t) override {
        std::this_thread::sleep_until(
            std::chrono::steady_clock::time_point(std::chrono::nanoseconds(t)));
    }
};

} // namespace

sound_clock& steady_sound_clock() {
    static steady_clock_impl clock;
    return clock;
}

sound_out_i_null::sound_out_i_null(pacing how_, sound_clock& clock_) : how(how_), clock(clock_) {}

emu_error_t sound_out_i_null::open(long rate_, int channels_, long packet_samples,
                                   int packet_count) {
    if (rate_ <= 0 || (channels_ != 1 && channels_ != 2) || packet_samples <= 0)
        return err_opening_output;
    rate = rate_;
    channels = channels_;
    packet_values_ = channels_ * packet_samples;
    packet_count_ = std::max(packet_count, 4);
    ends.reset(new int64_t[packet_count_]());
    head = 0;
    queued = 0;
    // The queue is now empty, so a pause that outlasts a reopening is measured from here.
    if (paused_) paused_at = clock.now_ns();
    return nullptr;
}

int64_t sound_out_i_null::playback_time() const {
    return paused_ ? paused_at : clock.now_ns();
}

void sound_out_i_null::retire(int64_t now) {
    // End times never decrease from head onwards, so the first packet still playing ends the
    // search.
    while (queued > 0 && ends[head] <= now) {
        head = (head + 1) % packet_count_;
        queued--;
    }
}

emu_error_t sound_out_i_null::write(const int16_t* samples, long count, bool wait) {
    if (!ends) return err_opening_output;
    count = std::clamp(count, 0L, packet_values_);
    if (paused_) {
        if (wait && how == pacing::clock) {
            long ms = samples_duration_ms(count, channels, rate);
            clock.sleep_until_ns(clock.now_ns() + ms * 1000000);
        }
        dropped += count;
        return nullptr;
    }
    if (how == pacing::clock) {
        int64_t now = clock.now_ns();
        retire(now);
        if (queued == packet_count_) {
            if (!wait) return err_packet_not_ready;
            int64_t free_at = ends[head];
            clock.sleep_until_ns(free_at);
            now = std::max(clock.now_ns(), free_at);
            retire(now);
        }
        // A queue that ran dry starts again now, not where it ended.
        int64_t start = queued ? ends[(head + queued - 1) % packet_count_] : now;
        if (latency_ns >= 0) start = std::min(start, now + latency_ns);
        last_delay = start - now;
        int64_t length = int64_t(count / channels) * 1000000000 / rate;
        ends[(head + queued) % packet_count_] = start + length;
        queued++;
    }
    written += count;
    if (sink_) sink_(samples, count);
    return nullptr;
}

// A packet due at 50 ms, paused at 30 and resumed at 100, moves to 120 and so still has its 20 ms
// to play.
emu_error_t sound_out_i_null::pause(bool p) {
    if (p == paused_) return nullptr;
    int64_t now = clock.now_ns();
    if (p) {
        paused_at = now;
    } else if (how == pacing::clock) {
        // The queue resumes where it stopped.
        for (int i = 0; i < queued; i++) ends[(head + i) % packet_count_] += now - paused_at;
    }
    paused_ = p;
    return nullptr;
}

int sound_out_i_null::queued_count() const {
    if (how != pacing::clock || !ends) return 0;
    int64_t now = playback_time();
    // Finished packets are skipped but not removed, since this method is const; the next paced
    // write retires them.
    int n = 0;
    while (n < queued && ends[(head + n) % packet_count_] <= now) n++;
    return queued - n;
}
