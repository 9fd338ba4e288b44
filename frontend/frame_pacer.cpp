#include "frontend/frame_pacer.h"

#include <algorithm>
#include <cmath>

namespace {

// The exact period: 29780.5 clocks at 1789773 Hz, in nanoseconds.
constexpr double exact_period_ns = 29780.5e9 / 1789773.0;
constexpr double console_hz = 1e9 / exact_period_ns;
// Refresh intervals that a swap waiting for the display can have: 16 to
// 250 Hz.
constexpr int64_t shortest_refresh_ns = 4000000;
constexpr int64_t longest_refresh_ns = 62500000;
// Time kept between a tick's present and its refresh, past its own work.
constexpr int64_t lead_margin_ns = 2000000;
constexpr int64_t least_lead_ns = 1000000;

} // namespace

void frame_pacer::use_clock(int64_t now) {
    source_ = clock;
    per_frame = 0;
    clock_start = now;
    clock_ticks = 0;
    due = now;
}

bool frame_pacer::use_refresh(int64_t period_ns, int64_t now) {
    const int n = refreshes_per_console_frame(period_ns);
    if (n == 0) return false;
    source_ = refresh;
    refresh_ns = period_ns;
    per_frame = n;
    // The refreshes' phase is a guess until the first swap tells it.
    last_swap = -1;
    target = now + int64_t(n) * refresh_ns;
    due = std::max(now, target - lead());
    return true;
}

int64_t frame_pacer::lead() const {
    const int64_t frame = int64_t(per_frame) * refresh_ns;
    return std::clamp(work_ns + lead_margin_ns, least_lead_ns,
                      std::max(least_lead_ns, frame - least_lead_ns));
}

void frame_pacer::tick_started(int64_t now) {
    if (source_ == clock) {
        clock_ticks++;
        due = clock_start + int64_t(std::llround(double(clock_ticks) * clock_period));
        if (now > due + max_late_periods * console_period_ns) {
            // A stall (a dialog, a slow disk): carry on from here rather than
            // catch up at full speed.
            clock_start = now;
            clock_ticks = 1;
            due = now + std::llround(clock_period);
        }
        return;
    }
    // The refresh after the one this tick aims at, or later ones when the
    // tick came too late to leave its successor its lead.
    target += int64_t(per_frame) * refresh_ns;
    while (target - lead() < now) target += refresh_ns;
    due = target - lead();
}

void frame_pacer::follow_sound_clock(double speed) {
    // Within the rate control's reach the console's own rate stays.
    if (!(std::fabs(speed - 1) > sound_clock_reach)) speed = 1;
    speed = std::clamp(speed, 0.9, 1.1);
    const double period = exact_period_ns / speed;
    if (period == clock_period) return;
    // The schedule goes on from the next tick at the new period.
    clock_period = period;
    clock_start = due;
    clock_ticks = 0;
}

void frame_pacer::tick_presented(int64_t work) {
    // Quick to grow, slow to shrink: one slow frame should not make the
    // next one miss its refresh.
    if (work > work_ns)
        work_ns = work;
    else
        work_ns += (work - work_ns) / 32;
    if (source_ == refresh) due = target - lead();
}

void frame_pacer::swapped(int64_t t) {
    if (source_ != refresh) return;
    if (last_swap >= 0 && t > last_swap) {
        // The period to the nanosecond, from refreshes that came where
        // expected.
        const int64_t interval = t - last_swap;
        const int64_t n = (interval + refresh_ns / 2) / refresh_ns;
        if (n >= 1 && std::llabs(interval - n * refresh_ns) < refresh_ns / 4)
            refresh_ns += (interval / n - refresh_ns) / 8;
    }
    last_swap = t;
    // The next target moves onto the refresh grid the swap shows.
    const int64_t k = std::max<int64_t>(1, std::llround(double(target - t) / double(refresh_ns)));
    target = t + k * refresh_ns;
    due = target - lead();
}

int64_t frame_pacer::refresh_period_from(std::vector<int64_t> intervals) {
    if (intervals.size() < 8) return 0;
    std::sort(intervals.begin(), intervals.end());
    const size_t n = intervals.size();
    const int64_t median = intervals[n / 2];
    if (median < shortest_refresh_ns || median > longest_refresh_ns) return 0;
    // Swaps that waited for a refresh come evenly; a tenth may be off (the
    // first ones, a busy moment).
    const int64_t p10 = intervals[n / 10], p90 = intervals[n - 1 - n / 10];
    if (p10 < median * 3 / 4 || p90 > median * 5 / 4) return 0;
    int64_t sum = 0;
    int64_t count = 0;
    for (int64_t i : intervals) {
        if (i >= median * 3 / 4 && i <= median * 5 / 4) {
            sum += i;
            count++;
        }
    }
    return sum / count;
}

int frame_pacer::refreshes_per_console_frame(int64_t period_ns) {
    if (period_ns <= 0) return 0;
    const double hz = 1e9 / double(period_ns);
    const long n = std::lround(hz / console_hz);
    if (n < 1 || n > 8) return 0;
    return std::fabs(hz / double(n) - console_hz) <= refresh_tolerance * console_hz ? int(n) : 0;
}
