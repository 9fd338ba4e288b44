// When the frame tick runs. Where the display's swaps wait for its refresh
// and it refreshes within 1% of the console's rate or of a multiple of it,
// each emulated frame is shown for exactly one refresh (or that multiple):
// a tick runs once every refreshes_per_frame() refreshes, timed to finish
// just before the refresh it aims at, so that its input is as fresh as the
// emulation allows. Everywhere else (no vsync, no GL, a 50 Hz or 75 Hz
// screen) a steady clock at the console's rate takes the refresh's place.
// Times are nanoseconds of a steady clock; nothing here reads a clock.
#pragma once

#include <cstdint>
#include <vector>

class frame_pacer {
public:
    // 29780.5 CPU clocks a frame at 1789773 Hz: 60.0988 frames a second.
    static constexpr int64_t console_period_ns = 16639261;
    // How far from a multiple of the console's rate a display may be and
    // still set the pace (the sound's rate control covers the rest).
    static constexpr double refresh_tolerance = 0.01;
    // A tick whose time came more than this many periods ago starts the
    // schedule anew instead of running the missed ticks back to back.
    static constexpr int max_late_periods = 3;

    enum source_t { clock, refresh };

    frame_pacer() = default;

    // Pace by the clock from now on; the next tick is due now.
    void use_clock(int64_t now);
    // The display's swaps come period_ns apart, each one on a refresh: pace
    // by them when that rate fits the console's. False (and the clock
    // stays) when it does not.
    bool use_refresh(int64_t period_ns, int64_t now);

    source_t source() const { return source_; }
    // Refreshes each emulated frame is shown for; 0 on the clock.
    int refreshes_per_frame() const { return source_ == refresh ? per_frame : 0; }
    int64_t refresh_period_ns() const { return refresh_ns; }

    // When the next tick should read its input.
    int64_t next_tick() const { return due; }
    // A tick read its input at `now` (at or after next_tick): schedules the
    // next one.
    void tick_started(int64_t now);
    // The tick's picture was ready for the display `work_ns` after its
    // input was read (the swap, which waits for the refresh, not counted):
    // the time later ticks leave themselves before their refresh.
    void tick_presented(int64_t work_ns);
    // A swap of the display returned at `t`: on the refresh path the
    // refreshes are counted from it.
    void swapped(int64_t t);
    // The sound device plays `speed` times as fast as its rate says (as
    // measured). The sound's rate control absorbs up to half a percent; on
    // the clock path, a device further off (SDL's dummy driver keeps time
    // only to 1-13%) sets the clock's pace instead, so that its queue
    // neither runs dry nor grows.
    void follow_sound_clock(double speed);
    static constexpr double sound_clock_reach = 0.004;
    double clock_speed() const { return console_period_ns / clock_period; }

    // From the intervals of swaps asked for back to back: the display's
    // refresh period when they waited for it (steady intervals a plausible
    // refresh apart), else 0 (they came as fast as they were drawn).
    static int64_t refresh_period_from(std::vector<int64_t> intervals);
    // How many refreshes of the given period come closest to one console
    // frame, or 0 when none lies within the tolerance.
    static int refreshes_per_console_frame(int64_t period_ns);

private:
    int64_t lead() const;

    source_t source_ = clock;
    int64_t due = 0;
    // Clock: the schedule's start and the ticks since it.
    int64_t clock_start = 0;
    int64_t clock_ticks = 0;
    double clock_period = 29780.5e9 / 1789773.0;
    // Refresh: the period, the refresh the last tick aims at, and the
    // work a tick takes before its present (smoothed, with its spread).
    int64_t refresh_ns = 0;
    int per_frame = 0;
    int64_t target = 0;
    int64_t last_swap = -1;
    int64_t work_ns = 2000000;
};
