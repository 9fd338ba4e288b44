// The frame pacer on simulated time: the clock's schedule at the console's
// rate, telling a refresh from swaps that do not wait, which displays set the
// pace, and ticks timed to make their refresh on a simulated vsync display.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/frame_pacer.h"

namespace {

constexpr int64_t ms = 1000000;

TEST(Frame_Pacer, ClockKeepsTheConsoleRateAndRestartsAfterAStall) {
    frame_pacer p;
    const int64_t start = 5 * ms;
    p.use_clock(start);
    EXPECT_EQ(p.next_tick(), start);
    // Ticks a little late each time do not push the schedule back.
    for (int i = 0; i < 60099; i++) p.tick_started(p.next_tick() + ms / 2);
    // 60099 frames at 60.0988 Hz: 1000.0 s, to a microsecond.
    EXPECT_NEAR(double(p.next_tick() - start), 60099 * (29780.5e9 / 1789773.0), 1000.0);
    // A tick far behind its time carries on one period after itself.
    const int64_t late = p.next_tick() + 10 * frame_pacer::console_period_ns;
    p.tick_started(late);
    EXPECT_EQ(p.next_tick(), late + frame_pacer::console_period_ns);
    EXPECT_EQ(p.source(), frame_pacer::clock);
    EXPECT_EQ(p.refreshes_per_frame(), 0);
}

TEST(Frame_Pacer, SwapBurstTellsARefreshFromNone) {
    auto steady = [](int64_t period, int n) { return std::vector<int64_t>(size_t(n), period); };
    std::vector<int64_t> first_slow = steady(16667000, 22);
    first_slow[0] = 40 * ms; // the first swaps wait for the window to show
    std::vector<int64_t> jittery;
    for (int i = 0; i < 24; i++) jittery.push_back(i % 2 ? 11 * ms : 22 * ms);
    struct {
        const char* name;
        std::vector<int64_t> intervals;
        int64_t period;
    } cases[] = {
        {"60 Hz", steady(16667000, 23), 16667000},
        {"144 Hz", steady(6944000, 23), 6944000},
        {"a slow first swap", first_slow, 16667000},
        {"as fast as drawn", steady(ms, 23), 0},
        {"11 and 22 ms alternating", jittery, 0},
        {"too few to tell", steady(16667000, 5), 0},
        {"slower than any display", steady(100 * ms, 23), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frame_pacer::refresh_period_from(c.intervals), c.period);
    }
}

TEST(Frame_Pacer, DisplaysWithinOnePercentOfAMultipleSetThePace) {
    struct {
        double hz;
        int per_frame;
    } cases[] = {{60.0, 1}, {59.94, 1}, {60.6, 1},  {120.0, 2}, {240.0, 4},
                 {50.0, 0}, {75.0, 0},  {144.0, 0}, {61.0, 0},  {30.0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        const int64_t period = int64_t(1e9 / c.hz);
        EXPECT_EQ(frame_pacer::refreshes_per_console_frame(period), c.per_frame);
        frame_pacer p;
        p.use_clock(0);
        EXPECT_EQ(p.use_refresh(period, 0), c.per_frame != 0);
        EXPECT_EQ(p.refreshes_per_frame(), c.per_frame);
        EXPECT_EQ(p.source(), c.per_frame ? frame_pacer::refresh : frame_pacer::clock);
    }
}

// A display whose swaps return on its refreshes (phase 3.1 ms, unknown to the
// pacer): each tick takes `work` to its present, its swap returns at the
// first refresh after that. Returns the refresh index each tick's picture
// made, and the longest time from a tick's input to its swap.
struct Shown {
    std::vector<int64_t> refreshes;
    int64_t longest_input_to_swap = 0;
};

Shown run_on_display(double hz, int ticks, int64_t work, int slow_tick = -1) {
    const int64_t period = int64_t(1e9 / hz);
    const int64_t phase = 3100000;
    frame_pacer p;
    p.use_clock(0);
    EXPECT_TRUE(p.use_refresh(period, 0));
    Shown out;
    int64_t last_swap = 0;
    for (int i = 0; i < ticks; i++) {
        // Nothing starts before the last swap returned (one thread).
        const int64_t start = std::max(p.next_tick(), last_swap);
        p.tick_started(start);
        const int64_t presented = start + (i == slow_tick ? 10 * ms : work);
        p.tick_presented(presented - start);
        const int64_t k = (presented - phase + period - 1) / period;
        last_swap = phase + k * period;
        p.swapped(last_swap);
        out.refreshes.push_back(k);
        if (i > 3)
            out.longest_input_to_swap = std::max(out.longest_input_to_swap, last_swap - start);
    }
    return out;
}

TEST(Frame_Pacer, EveryFrameIsShownForItsRefreshesWithFreshInput) {
    struct {
        double hz;
        int64_t step; // refreshes between pictures
    } cases[] = {{60.0, 1}, {59.94, 1}, {120.0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        const Shown s = run_on_display(c.hz, 600, ms);
        // After the first few ticks find the refreshes' phase, every picture
        // comes on the refresh after the one before: none twice, none left out.
        for (size_t i = 5; i < s.refreshes.size(); i++)
            ASSERT_EQ(s.refreshes[i] - s.refreshes[i - 1], c.step) << "tick " << i;
        // The input is read just before the picture's refresh.
        EXPECT_LE(s.longest_input_to_swap, 4 * ms);
    }
}

TEST(Frame_Pacer, ALateTickCostsOneRefreshAndThePaceComesBack) {
    const Shown s = run_on_display(60.0, 200, ms, 100);
    int doubled = 0;
    for (size_t i = 5; i < s.refreshes.size(); i++) {
        const int64_t step = s.refreshes[i] - s.refreshes[i - 1];
        ASSERT_GE(step, 1);
        ASSERT_LE(step, 2) << "tick " << i;
        doubled += step == 2;
    }
    EXPECT_EQ(doubled, 1);
}

} // namespace

namespace {

TEST(Frame_Pacer, ClockFollowsASoundDeviceTheRateControlCannotReach) {
    struct {
        double device_speed;
        double clock_speed;
    } cases[] = {{1.0, 1.0},   {1.003, 1.0}, {0.997, 1.0}, {1.01, 1.01},
                 {0.95, 0.95}, {1.5, 1.1},   {0.2, 0.9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device_speed);
        frame_pacer p;
        p.use_clock(0);
        p.tick_started(0);
        p.follow_sound_clock(c.device_speed);
        EXPECT_NEAR(p.clock_speed(), c.clock_speed, 1e-6);
        // From the tick already due on, at the new period.
        const int64_t first = p.next_tick();
        for (int i = 0; i < 1000; i++) p.tick_started(p.next_tick());
        EXPECT_NEAR(double(p.next_tick() - first), 1000 * 29780.5e9 / 1789773.0 / c.clock_speed,
                    1000.0);
    }
}

} // namespace
