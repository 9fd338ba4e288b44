// The sound unit on its own: a flat 32 KB "cartridge" for the DMC's fetches
// and a counter for the interrupt notifications.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/bandlimited_buffer.h"
#include "core/sound_unit.h"

namespace {

constexpr cpu_time_t frame_length = 29781;

struct SoundUnit : ::testing::Test {
    Nes_Sound_Unit apu;
    std::vector<uint8_t> rom = std::vector<uint8_t>(0x8000, 0);
    std::vector<int> fetches; // CPU addresses, in order
    int irq_changes = 0;

    static int read(void* ctx, int address) {
        auto* self = static_cast<SoundUnit*>(ctx);
        self->fetches.push_back(address);
        return self->rom[address & 0x7FFF];
    }
    static void irq_changed(void* ctx) { static_cast<SoundUnit*>(ctx)->irq_changes++; }

    void SetUp() override {
        apu.set_reader(&read, this);
        apu.set_irq_callback(&irq_changed, this);
        apu.reset(0);
    }

    // The first clock at or after from at which pred becomes true when the
    // unit is run one clock at a time, or -1.
    template <class Pred> cpu_time_t first_time(cpu_time_t from, cpu_time_t to, Pred pred) {
        for (cpu_time_t t = from; t <= to; t++) {
            apu.advance_to(t);
            if (pred()) return t;
        }
        return -1;
    }

    // Times at which square 1's length counter is clocked, from a write at
    // write_time, with a long length and the halt flag clear.
    std::vector<cpu_time_t> length_clocks(cpu_time_t write_time, int mode, int count) {
        apu.reg_write(0, 0x4015, 0x01);
        apu.reg_write(0, 0x4000, 0x10);
        apu.reg_write(0, 0x4003, 0xC0); // length 192
        apu.advance_to(write_time);
        apu.reg_write(write_time, 0x4017, mode);
        std::vector<cpu_time_t> times;
        int last = apu.length_counter(0);
        for (cpu_time_t t = write_time + 1; int(times.size()) < count && t < 200000; t++) {
            apu.advance_to(t);
            if (apu.length_counter(0) != last) {
                last = apu.length_counter(0);
                // The step ran at the end of the previous clock's run.
                times.push_back(t - 1 - write_time);
            }
        }
        return times;
    }
};

} // namespace

// Frame sequencer

TEST_F(SoundUnit, LengthClockTimesInBothModes) {
    struct Case {
        const char* name;
        int mode;
        std::vector<cpu_time_t> expected; // clocks after the write
    } cases[] = {
        // Four-step: steps 2 and 0 clock the lengths, 29830 clocks apart.
        {"four-step", 0x00, {14915, 29831, 44745, 59661}},
        {"four-step, interrupt inhibited", 0x40, {14915, 29831, 44745}},
        // Five-step: step 0 within one clock of the write, then 37282 apart.
        {"five-step", 0x80, {1, 14915, 37283, 52197}},
        {"five-step, interrupt inhibited", 0xC0, {1, 14915, 37283}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        apu.reset(0);
        // Written at an odd clock so that the kept low bit of the delay is 1.
        std::vector<cpu_time_t> got = length_clocks(2, c.mode, int(c.expected.size()));
        EXPECT_EQ(got, c.expected);
    }
}

// A $4017 write lands on either half of the sequencer's two-clock cycle:
// writes one clock apart can start the sequence at the same time.
TEST_F(SoundUnit, FrameCounterWriteJitter) {
    struct Case {
        cpu_time_t write_time;
        cpu_time_t first_length_clock; // absolute
    } cases[] = {{100, 100 + 1 + 14914},
                 {101, 101 + 0 + 14914},
                 {102, 102 + 1 + 14914},
                 {103, 103 + 0 + 14914}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.write_time);
        apu.reset(0);
        std::vector<cpu_time_t> got = length_clocks(c.write_time, 0x00, 1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(c.write_time + got[0], c.first_length_clock);
    }
}

TEST_F(SoundUnit, FrameInterruptAfterReset) {
    // Step 0 runs at 29831; the line follows two clocks after the flag.
    EXPECT_EQ(apu.first_irq_time(), 29834);
    EXPECT_EQ(apu.next_frame_irq(), 29834);
    EXPECT_EQ(first_time(0, 40000, [&] { return apu.frame_irq_flag(); }), 29832);

    struct Case {
        cpu_time_t read_at;
        int flag;
    } cases[] = {{29830, 0}, {29831, 0}, {29832, 0x40}, {29834, 0x40}, {40000, 0x40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read_at);
        apu.reset(0);
        // A read reports the flag exactly when it clears it.
        EXPECT_EQ(apu.status_read(c.read_at) & 0x40, c.flag);
        EXPECT_FALSE(apu.frame_irq_flag());
    }

    apu.reset(0);
    int changes = irq_changes;
    EXPECT_EQ(apu.status_read(29834) & 0x40, 0x40);
    EXPECT_EQ(apu.status_read(29835) & 0x40, 0); // cleared by the read
    // Clearing re-plans the line: the next frame interrupt is one cycle of
    // 29830 clocks after this one.
    EXPECT_GT(irq_changes, changes);
    EXPECT_EQ(apu.first_irq_time(), 29834 + 29830);
}

TEST_F(SoundUnit, FrameFlagRules) {
    struct Case {
        const char* name;
        int mode;
        bool flag_set;
    } cases[] = {
        {"four-step sets it", 0x00, true},
        {"four-step with inhibit", 0x40, false},
        {"five-step never", 0x80, false},
        {"five-step with inhibit", 0xC0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        apu.reset(0);
        apu.reg_write(10, 0x4017, c.mode);
        apu.advance_to(100000);
        EXPECT_EQ(apu.frame_irq_flag(), c.flag_set);
        if (!c.flag_set) {
            EXPECT_EQ(apu.first_irq_time(), never);
        }
    }

    // Writing bit 6 clears a pending flag and releases the line.
    apu.reset(0);
    apu.advance_to(30000);
    ASSERT_TRUE(apu.frame_irq_flag());
    apu.reg_write(30000, 0x4017, 0x40);
    EXPECT_FALSE(apu.frame_irq_flag());
    EXPECT_EQ(apu.first_irq_time(), never);

    // Writing $00 does not clear it.
    apu.reset(0);
    apu.advance_to(30000);
    apu.reg_write(30000, 0x4017, 0x00);
    EXPECT_TRUE(apu.frame_irq_flag());
    EXPECT_EQ(apu.first_irq_time(), 0);
}

TEST_F(SoundUnit, FinishFrameShiftsTimes) {
    apu.finish_frame(frame_length);
    EXPECT_EQ(apu.first_irq_time(), 29834 - frame_length);
    EXPECT_EQ(apu.next_frame_irq(), 29834 - frame_length);
    // The flag comes at the same absolute time as without the frame break.
    EXPECT_EQ(first_time(0, 1000, [&] { return apu.frame_irq_flag(); }), 29832 - frame_length);
    // A time already passed is limited to 0.
    apu.finish_frame(frame_length);
    EXPECT_EQ(apu.first_irq_time(), 0);

    // Nothing pending stays never.
    apu.reset(0);
    apu.reg_write(0, 0x4017, 0x40);
    apu.finish_frame(frame_length);
    EXPECT_EQ(apu.first_irq_time(), never);
    EXPECT_EQ(apu.next_frame_irq(), never);
}

// Length counters, envelopes, sweeps, linear counter

TEST_F(SoundUnit, LengthCounterLoads) {
    struct Case {
        const char* name;
        int voice;  // 0-3
        int enable; // $4015
        int data;   // fourth register
        int expected;
    } cases[] = {
        {"square 1 index 0", 0, 0x0F, 0x00, 10},  {"square 2 index 1", 1, 0x0F, 0x08, 254},
        {"triangle index 31", 2, 0x0F, 0xF8, 30}, {"noise index 24", 3, 0x0F, 0xC0, 192},
        {"noise index 16", 3, 0x0F, 0x80, 12},    {"disabled voice", 0, 0x0E, 0x08, 0},
        {"other voices' bits", 3, 0x07, 0x08, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        apu.reset(0);
        apu.reg_write(0, 0x4015, c.enable);
        apu.reg_write(0, 0x4003 + 4 * c.voice, c.data);
        EXPECT_EQ(apu.length_counter(c.voice), c.expected);
        EXPECT_EQ((apu.status_read(1) >> c.voice) & 1, c.expected ? 1 : 0);
    }
    // Clearing the enable bit zeroes the counter at once.
    apu.reset(0);
    apu.reg_write(0, 0x4015, 0x01);
    apu.reg_write(0, 0x4003, 0x08);
    apu.reg_write(5, 0x4015, 0x00);
    EXPECT_EQ(apu.length_counter(0), 0);
}

TEST(SoundVoice, LengthCounterHalt) {
    struct Case {
        const char* name;
        int reg0, mask, before, after;
    } cases[] = {
        {"counts down", 0x00, 0x20, 5, 4},       {"square halt bit", 0x20, 0x20, 5, 5},
        {"triangle halt bit", 0x80, 0x80, 5, 5}, {"other bits do not halt", 0x5F, 0x20, 5, 4},
        {"stays at zero", 0x00, 0x20, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sound_Voice v = {};
        v.regs[0] = uint8_t(c.reg0);
        v.length_counter = c.before;
        v.clock_length(c.mask);
        EXPECT_EQ(v.length_counter, c.after);
    }
}

TEST(SoundVoice, EnvelopeSequence) {
    struct Case {
        const char* name;
        int reg0;
        std::vector<int> levels; // after each clock, from a restart
    } cases[] = {
        {"period 0 decays every clock",
         0x00,
         {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0}},
        {"period 2 every third clock", 0x02, {15, 15, 15, 14, 14, 14, 13}},
        {"loop wraps to 15", 0x20, {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Envelope_Voice v = {};
        v.regs[0] = uint8_t(c.reg0);
        v.env_level = 3;
        v.reg_dirty[3] = true;
        std::vector<int> got;
        for (size_t i = 0; i < c.levels.size(); i++) {
            v.clock_envelope();
            got.push_back(v.env_level);
        }
        EXPECT_EQ(got, c.levels);
        EXPECT_FALSE(v.reg_dirty[3]);
    }
    Envelope_Voice v = {};
    v.regs[0] = 0x17; // constant volume 7
    v.env_level = 12;
    EXPECT_EQ(v.volume(), 7);
    v.regs[0] = 0x07;
    EXPECT_EQ(v.volume(), 12);
}

TEST(SoundVoice, SweepNegateDiffersBetweenSquares) {
    struct Case {
        const char* name;
        int period, reg1, adjust, expected;
    } cases[] = {
        {"square 1 negate subtracts one more", 0x100, 0x89, -1, 0x7F},
        {"square 2 negate", 0x100, 0x89, 0, 0x80},
        {"add", 0x100, 0x81, 0, 0x180},
        {"add past $7FF is not stored", 0x600, 0x81, 0, 0x600},
        {"disabled", 0x100, 0x09, 0, 0x100},
        {"shift 0 does nothing", 0x100, 0x80, 0, 0x100},
        {"period below 8 is left", 7, 0x81, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Square_Voice v = {};
        v.regs[1] = uint8_t(c.reg1);
        v.regs[2] = uint8_t(c.period);
        v.regs[3] = uint8_t(0xF8 | (c.period >> 8));
        v.clock_sweep(c.adjust);
        EXPECT_EQ(v.period(), c.expected);
        EXPECT_EQ(v.regs[3] & 0xF8, 0xF8); // the length bits are kept
        EXPECT_EQ(v.sweep_delay, (c.reg1 >> 4) & 7);
    }
    // The divider runs its period + 1 clocks between updates.
    Square_Voice v = {};
    v.regs[1] = 0xA1; // period 2, shift 1
    v.regs[2] = 0x10;
    int updates = 0;
    for (int i = 0; i < 9; i++) {
        int before = v.period();
        v.clock_sweep(0);
        if (v.period() != before) updates++;
    }
    EXPECT_EQ(updates, 3);
}

TEST(SoundVoice, LinearCounter) {
    Triangle_Voice t = {};
    t.regs[0] = 0x05; // reload 5, control clear
    t.reg_dirty[3] = true;
    std::vector<int> got;
    for (int i = 0; i < 7; i++) {
        t.clock_linear_counter();
        got.push_back(t.linear_counter);
    }
    EXPECT_EQ(got, (std::vector<int>{5, 4, 3, 2, 1, 0, 0}));

    // With the control bit set the reload flag stays, reloading every clock.
    t.regs[0] = 0x85;
    t.reg_dirty[3] = true;
    for (int i = 0; i < 4; i++) t.clock_linear_counter();
    EXPECT_EQ(t.linear_counter, 5);
    EXPECT_TRUE(t.reg_dirty[3]);
}

// Voices heard through a buffer

namespace {

struct Heard {
    Bandlimited_Buffer buf;
    std::vector<int16_t> samples;

    explicit Heard(Nes_Sound_Unit& apu) {
        buf.set_output_rate(44100, 0);
        buf.set_clock_rate(1789773);
        buf.set_bass_cutoff(0); // no high-pass: levels stay put
        apu.route_all_voices(&buf);
    }
    // Runs the unit for frames and collects the samples.
    void run(Nes_Sound_Unit& apu, int frames) {
        for (int i = 0; i < frames; i++) {
            apu.finish_frame(frame_length);
            buf.finish_frame(frame_length);
            size_t n = samples.size();
            samples.resize(n + buf.samples_ready());
            buf.read_samples(samples.data() + n, buf.samples_ready());
        }
    }
    int peak() const {
        int p = 0;
        for (int16_t s : samples) p = std::max(p, std::abs(int(s)));
        return p;
    }
};

} // namespace

TEST_F(SoundUnit, SquareMutingRules) {
    struct Case {
        const char* name;
        int period, reg1;
        bool sounds;
    } cases[] = {
        {"period 7 is silent", 7, 0x00, false},
        {"period 8 sounds", 8, 0x08, true},
        {"sweep target $800 mutes even when disabled", 0x400, 0x00, false},
        {"period $3FF with shift 0", 0x3FF, 0x00, true},
        {"negate never overflows", 0x7FF, 0x08, true},
        {"shift 2 target $780", 0x600, 0x02, true},
        {"shift 2 target $8C0", 0x700, 0x02, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        apu.reset(0);
        Heard h(apu);
        apu.reg_write(0, 0x4015, 0x01);
        apu.reg_write(0, 0x4000, 0xBF); // duty 2, constant volume 15, halted
        apu.reg_write(0, 0x4001, c.reg1);
        apu.reg_write(0, 0x4002, c.period & 0xFF);
        apu.reg_write(0, 0x4003, c.period >> 8);
        h.run(apu, 3);
        if (c.sounds)
            EXPECT_GT(h.peak(), 1000);
        else
            EXPECT_EQ(h.peak(), 0);
    }
}

TEST_F(SoundUnit, SquareDutyCycles) {
    for (int duty = 0; duty < 4; duty++) {
        SCOPED_TRACE(duty);
        apu.reset(0);
        Heard h(apu);
        apu.reg_write(0, 0x4015, 0x01);
        apu.reg_write(0, 0x4000, 0x3F | (duty << 6));
        apu.reg_write(0, 0x4001, 0x08);
        apu.reg_write(0, 0x4002, 0xFF);
        apu.reg_write(0, 0x4003, 0x07); // period $7FF: 4096 clocks a step
        h.run(apu, 10);
        // Eight whole periods of 8 x 4096 clocks (807.5 samples each).
        ASSERT_GE(h.samples.size(), 800u + 6460u);
        int high = 0, total = 0, top = h.peak();
        for (size_t i = 800; i < 800 + 6460; i++, total++)
            if (h.samples[i] > top / 2) high++;
        static const int eighths[4] = {1, 2, 4, 6};
        EXPECT_NEAR(double(high) / total, eighths[duty] / 8.0, 0.02);
    }
}

TEST_F(SoundUnit, TriangleHoldsBelowPeriodThree) {
    apu.reg_write(0, 0x4015, 0x04);
    apu.reg_write(0, 0x4008, 0xFF);
    apu.reg_write(0, 0x400A, 0x01); // timer period 2
    apu.reg_write(0, 0x400B, 0x08);
    apu.advance_to(20000);
    ASSERT_NE(apu.triangle_voice().linear_counter, 0);
    EXPECT_EQ(apu.triangle_voice().phase, 1);
}

// The triangle's phase must not depend on whether anybody listens: the
// recorder re-runs frames without output and then plays on with it.
TEST_F(SoundUnit, TrianglePhaseSameWithAndWithoutOutput) {
    struct Case {
        int period;
        cpu_time_t run;
    } cases[] = {{2, 1000}, {3, 1001}, {40, 29781}, {0x155, 12345}, {0x7FF, 100000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        Nes_Sound_Unit heard, muted;
        Bandlimited_Buffer buf;
        buf.set_output_rate(44100, 0);
        buf.set_clock_rate(1789773);
        heard.route_all_voices(&buf);
        for (Nes_Sound_Unit* u : {&heard, &muted}) {
            u->reg_write(0, 0x4015, 0x04);
            u->reg_write(0, 0x4008, 0xFF);
            u->reg_write(0, 0x400A, c.period & 0xFF);
            u->reg_write(0, 0x400B, 0xF8 | (c.period >> 8));
        }
        for (cpu_time_t t = 0; t < c.run;) {
            t = std::min(c.run, t + 7000);
            heard.advance_to(t);
            muted.advance_to(t);
            EXPECT_EQ(heard.triangle_voice().phase, muted.triangle_voice().phase) << t;
        }
    }
}

TEST_F(SoundUnit, DirectDacWritesFollowTheLevelTable) {
    auto jump = [&](int from, int to) {
        apu.reset(0);
        Heard h(apu);
        apu.reg_write(0, 0x4011, from);
        h.run(apu, 1);
        int before = h.samples.back();
        apu.reg_write(100, 0x4011, to);
        h.run(apu, 1);
        return h.samples.back() - before;
    };
    int big = jump(0, 127); // level 83 in the table
    int small = jump(0, 2); // level 2
    ASSERT_GT(small, 0);
    EXPECT_NEAR(double(big) / small, 83.0 / 2.0, 0.5);
    EXPECT_LT(jump(127, 0), 0);
}

// DMC

namespace {

void start_sample(Nes_Sound_Unit& apu, cpu_time_t time, int rate_reg, int address_reg,
                  int length_reg) {
    apu.reg_write(time, 0x4010, rate_reg);
    apu.reg_write(time, 0x4012, address_reg);
    apu.reg_write(time, 0x4013, length_reg);
    apu.reg_write(time, 0x4015, 0x10);
}

} // namespace

TEST_F(SoundUnit, DmcOneByteSampleSetsFlagAtOnce) {
    start_sample(apu, 10, 0x8F, 0x01, 0x00);
    ASSERT_EQ(fetches.size(), 1u);
    EXPECT_EQ(fetches[0], 0xC040);
    EXPECT_TRUE(apu.dmc_irq_flag());
    EXPECT_EQ(apu.first_irq_time(), 0);
    EXPECT_EQ(apu.voice_enables() & 0x10, 0);
    int status = apu.status_read(11);
    EXPECT_EQ(status & 0x80, 0x80);
    EXPECT_EQ(status & 0x10, 0);
    // The status read does not clear the DMC flag; a $4015 write does.
    EXPECT_TRUE(apu.dmc_irq_flag());
    apu.reg_write(12, 0x4015, 0x00);
    EXPECT_FALSE(apu.dmc_irq_flag());
}

TEST_F(SoundUnit, DmcFetchTimingAndInterrupt) {
    // Rate 15 (54 clocks a bit), 17 bytes, interrupt enabled.
    apu.reg_write(0, 0x4017, 0x40);
    start_sample(apu, 100, 0x8F, 0x00, 0x01);
    ASSERT_EQ(fetches.size(), 1u);
    cpu_time_t predicted = apu.first_irq_time();
    ASSERT_NE(predicted, never);

    std::vector<cpu_time_t> fetch_times;
    while (fetches.size() < 17) {
        cpu_time_t due = apu.dmc_fetch_due();
        ASSERT_NE(due, never);
        size_t before = fetches.size();
        apu.run_dmc(due); // not yet: only times after the fetch run it
        EXPECT_EQ(fetches.size(), before);
        apu.run_dmc(due + 1);
        ASSERT_EQ(fetches.size(), before + 1);
        fetch_times.push_back(due);
    }
    for (size_t i = 1; i < fetch_times.size(); i++)
        EXPECT_EQ(fetch_times[i] - fetch_times[i - 1], 8 * 54);
    EXPECT_EQ(fetches.back(), 0xC000 + 16);
    // The interrupt was predicted one clock after the last fetch.
    EXPECT_EQ(predicted, fetch_times.back() + 1);
    EXPECT_TRUE(apu.dmc_irq_flag());
    EXPECT_EQ(apu.dmc_fetch_due(), never);
}

TEST_F(SoundUnit, DmcWriteWhilePlayingDoesNotRestart) {
    start_sample(apu, 0, 0x0F, 0x00, 0x10); // 257 bytes
    apu.advance_to(50);
    size_t fetched = fetches.size();
    int left = apu.length_counter(4);
    apu.reg_write(50, 0x4015, 0x10);
    EXPECT_EQ(fetches.size(), fetched);
    EXPECT_EQ(apu.length_counter(4), left);
    EXPECT_GT(left, 250);
}

TEST_F(SoundUnit, DmcLoopingSampleRestarts) {
    start_sample(apu, 0, 0xCF, 0x02, 0x00); // loop, interrupt bit ignored
    for (int i = 0; i < 3; i++) apu.run_dmc(apu.dmc_fetch_due() + 1);
    ASSERT_EQ(fetches.size(), 4u);
    for (int a : fetches) EXPECT_EQ(a, 0xC080);
    EXPECT_FALSE(apu.dmc_irq_flag());
    EXPECT_EQ(apu.voice_enables() & 0x10, 0x10);
}

// A $4010 write without the interrupt bit acknowledges the DMC interrupt and
// must release the line, or the CPU would take it again and again.
TEST_F(SoundUnit, DmcAcknowledgeThroughRateRegister) {
    apu.reg_write(0, 0x4017, 0x40);
    start_sample(apu, 0, 0x8F, 0x00, 0x00);
    ASSERT_EQ(apu.first_irq_time(), 0);
    int changes = irq_changes;
    apu.reg_write(5, 0x4010, 0x0F);
    EXPECT_FALSE(apu.dmc_irq_flag());
    EXPECT_EQ(apu.first_irq_time(), never);
    EXPECT_GT(irq_changes, changes);
}

// The idle DMC counts its bit clock from reset; the count must stay in 1-8
// with a negative remainder, or the first sample's fetch lands in the past.
TEST_F(SoundUnit, DmcIdleBitCountStaysInRange) {
    for (cpu_time_t idle : {1, 53, 54, 427, 428, 429, 1000, 10000, 29781, 99999}) {
        SCOPED_TRACE(idle);
        apu.reset(0);
        apu.advance_to(idle);
        int bits = apu.dmc_voice().bits_left;
        EXPECT_GE(bits, 1);
        EXPECT_LE(bits, 8);
        start_sample(apu, idle, 0x0F, 0x00, 0x01);
        EXPECT_GE(apu.dmc_fetch_due(), idle);
    }
}

TEST_F(SoundUnit, DmcFetchesWithoutOutput) {
    // No buffer routed: the sample still plays through its fetches.
    start_sample(apu, 0, 0x0F, 0x00, 0x00);
    apu.reg_write(0, 0x4013, 0x01);
    apu.reg_write(1, 0x4015, 0x00);
    apu.reg_write(2, 0x4015, 0x10);
    size_t before = fetches.size();
    apu.advance_to(frame_length);
    EXPECT_GT(fetches.size(), before + 10);
}

// State

namespace {

// Drives a unit through writes that leave every counter somewhere in the
// middle.
void busy(Nes_Sound_Unit& apu, cpu_time_t end) {
    static const uint8_t writes[][2] = {
        {0x15, 0x1F}, {0x00, 0x9A}, {0x01, 0xA3}, {0x02, 0x40}, {0x03, 0x29},
        {0x04, 0x5C}, {0x05, 0x8C}, {0x06, 0x80}, {0x07, 0x31}, {0x08, 0x38},
        {0x0A, 0x99}, {0x0B, 0x40}, {0x0C, 0x07}, {0x0E, 0x83}, {0x0F, 0x18},
        {0x10, 0x4E}, {0x11, 0x30}, {0x12, 0x10}, {0x13, 0x02}, {0x15, 0x1F},
    };
    cpu_time_t t = 0;
    for (const auto& w : writes) {
        apu.reg_write(t, 0x4000 + w[0], w[1]);
        t += 37;
    }
    apu.advance_to(end);
}

apu_regs_t saved(const Nes_Sound_Unit& apu) {
    apu_regs_t r;
    std::memset(&r, 0, sizeof r);
    apu.save_state(&r);
    return r;
}

} // namespace

TEST_F(SoundUnit, StateRoundTrip) {
    busy(apu, 20000);
    apu_regs_t first = saved(apu);
    EXPECT_EQ(first.regs[17], apu.dmc_voice().dac);
    EXPECT_EQ(first.dmc_address & 0x8000, 0x8000);

    Nes_Sound_Unit copy;
    copy.set_reader(&read, this);
    copy.load_state(first);
    apu_regs_t second = saved(copy);
    EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
    EXPECT_EQ(copy.triangle_voice().phase, 1);
    EXPECT_EQ(copy.dmc_voice().dac, first.regs[17]);

    // Both go on the same way, across frame ends.
    apu.finish_frame(20000); // now both count from 0
    for (cpu_time_t t : {50000, frame_length + 5, 12345}) {
        SCOPED_TRACE(t);
        apu.advance_to(t);
        copy.advance_to(t);
        first = saved(apu);
        second = saved(copy);
        EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
        apu.finish_frame(frame_length);
        copy.finish_frame(frame_length);
    }
}

TEST_F(SoundUnit, StateSaveLeavesReservedBytes) {
    apu_regs_t r;
    std::memset(&r, 0xA5, sizeof r);
    apu.save_state(&r);
    EXPECT_EQ(r.square[0].reserved, 0xA5);
    EXPECT_EQ(r.square[1].reserved, 0xA5);
    EXPECT_EQ(r.tri_reserved, 0xA5);
}

TEST_F(SoundUnit, StateLoadPredictsTheFrameInterrupt) {
    // Well past a step 0, so that the prediction comes from the sequencer.
    apu.advance_to(40000);
    apu.status_read(40000);
    cpu_time_t live = apu.next_frame_irq();
    apu_regs_t r = saved(apu);
    Nes_Sound_Unit copy;
    copy.load_state(r);
    // The copy's times count from its own 0, which is the original's 40000.
    EXPECT_EQ(copy.next_frame_irq() + 40000, live);
    EXPECT_EQ(copy.first_irq_time() + 40000, live);
}

TEST_F(SoundUnit, StateLoadRestoresInterruptLine) {
    apu.advance_to(30000);
    ASSERT_TRUE(apu.frame_irq_flag());
    apu_regs_t r = saved(apu);
    Nes_Sound_Unit copy;
    int changes = 0;
    copy.set_irq_callback([](void* c) { ++*static_cast<int*>(c); }, &changes);
    copy.load_state(r);
    EXPECT_TRUE(copy.frame_irq_flag());
    EXPECT_EQ(copy.first_irq_time(), 0);
    EXPECT_GT(changes, 0);
}

TEST_F(SoundUnit, StateLoadMasksDamagedFields) {
    busy(apu, 5000);
    apu_regs_t r = saved(apu);
    r.dmc_bits_left = 0;
    r.dmc_silent = 0;
    r.dmc_byte_ready = 1;
    r.dmc_length_counter = 40;
    r.frame_step = 0xFE;
    r.square[0].env_level = 0xFF;
    r.square[1].phase = 0xC9;
    r.noise_env_level = 0x1F;
    r.noise_lfsr = 0xFFFF;
    r.tri_linear_counter = 0xFF;
    r.dmc_address = 0xFFFF;

    Nes_Sound_Unit copy;
    copy.set_reader(&read, this);
    copy.load_state(r);
    EXPECT_EQ(copy.dmc_voice().bits_left, 8);
    EXPECT_EQ(copy.square(0).env_level, 15);
    EXPECT_EQ(copy.square(1).phase, 1);
    EXPECT_EQ(copy.noise_voice().env_level, 15);
    EXPECT_EQ(copy.noise_voice().lfsr, 0x7FFF);
    EXPECT_EQ(copy.triangle_voice().linear_counter, 0x7F);
    EXPECT_EQ(copy.dmc_voice().address, 0x7FFF);
    apu_regs_t back = saved(copy);
    EXPECT_EQ(back.frame_step, 2);

    // The DMC's fetches keep moving forward: the machine's loop would hang on
    // a due time that stays in the past.
    cpu_time_t t = 0;
    for (int i = 0; i < 100; i++) {
        cpu_time_t due = copy.dmc_fetch_due();
        if (due == never) break;
        ASSERT_GE(due, t);
        t = due + 1;
        copy.run_dmc(t);
    }
    // The sequencer still steps.
    copy.advance_to(100000);
    EXPECT_NE(saved(copy).frame_step, back.frame_step);
}

TEST_F(SoundUnit, StateLoadDoesNotFetch) {
    busy(apu, 3000);
    apu_regs_t r = saved(apu);
    fetches.clear();
    Nes_Sound_Unit copy;
    copy.set_reader(&read, this);
    copy.load_state(r);
    EXPECT_TRUE(fetches.empty());
}

// Status reads. A read of $4015 answers from the counters and flags alone
// while no sequencer step or DMC fetch falls before it, and leaves the voices
// to catch up later: the samples and the state must come out as if every read
// had run every voice up to it, including the muted noise's register, which
// steps once per run.

namespace {

// A unit with its voices in a buffer of its own and a ROM of changing bytes,
// playing: both squares, the triangle, a looped sample, and the noise as
// given ($400C, $400E, $400F; a length of 0 keeps it muted).
struct Playing_Unit {
    explicit Playing_Unit(int noise_volume, int noise_mode, int noise_length) {
        EXPECT_EQ(buffer.set_output_rate(44100, 100), nullptr);
        buffer.set_clock_rate(1789773);
        for (size_t i = 0; i < rom.size(); i++) rom[i] = uint8_t(i * 37 + (i >> 7));
        apu.set_reader(&read, this);
        apu.route_all_voices(&buffer);
        static const uint8_t writes[][2] = {
            {0x15, 0x1F}, {0x00, 0xBF}, {0x02, 0x51}, {0x03, 0x09}, {0x04, 0x7F},
            {0x06, 0xC3}, {0x07, 0x08}, {0x08, 0xC0}, {0x0A, 0x40}, {0x0B, 0x08},
            {0x10, 0x4C}, {0x12, 0x10}, {0x13, 0x05}, {0x15, 0x1F},
        };
        for (const auto& w : writes) apu.reg_write(0, 0x4000 + w[0], w[1]);
        apu.reg_write(0, 0x400C, noise_volume);
        apu.reg_write(0, 0x400E, noise_mode);
        if (noise_length) apu.reg_write(0, 0x400F, noise_length);
    }
    static int read(void* ctx, int address) {
        return static_cast<Playing_Unit*>(ctx)->rom[address & 0x7FFF];
    }
    // The machine's part: DMC fetches at their own times.
    void run_dmc(cpu_time_t time) { apu.run_dmc(time); }
    std::vector<int32_t> cells() const {
        return {buffer.cells(),
                buffer.cells() + buffer.capacity() + Bandlimited_Buffer::guard_cells};
    }
    apu_regs_t state() const { return saved(apu); }

    Nes_Sound_Unit apu;
    Bandlimited_Buffer buffer;
    std::vector<uint8_t> rom = std::vector<uint8_t>(0x8000);
};

struct noise_setting {
    const char* name;
    int volume, mode, length;
} const noise_settings[] = {
    {"muted noise, long mode", 0x10, 0x00, 0}, {"muted noise, long mode, slow", 0x10, 0x0B, 0},
    {"noise at volume 0", 0x10, 0x02, 0x18},   {"muted noise, short mode", 0x10, 0x84, 0},
    {"noise playing", 0x1F, 0x03, 0x18},
};

void expect_same_sound(Playing_Unit& a, Playing_Unit& b, cpu_time_t length) {
    a.apu.finish_frame(length);
    b.apu.finish_frame(length);
    apu_regs_t sa = a.state(), sb = b.state();
    EXPECT_EQ(std::memcmp(&sa, &sb, sizeof sa), 0);
    EXPECT_EQ(a.apu.noise_voice().lfsr, b.apu.noise_voice().lfsr);
    EXPECT_TRUE(a.cells() == b.cells());
}

} // namespace

TEST(SoundStatus, ReadsGiveWhatFullRunsGive) {
    for (const noise_setting& n : noise_settings) {
        SCOPED_TRACE(n.name);
        // lazy reads as they come; full runs every voice to a clock before
        // each read and takes the status there, and the frame flag a clock
        // later, as the read itself once did.
        Playing_Unit lazy(n.volume, n.mode, n.length), full(n.volume, n.mode, n.length);
        std::vector<cpu_time_t> reads;
        for (cpu_time_t t = 3; t < frame_length; t += 3 + t % 29) reads.push_back(t);
        // Every clock around the sequencer's steps and the frame flag.
        for (cpu_time_t step : {7459, 14915, 22373, 29831})
            for (cpu_time_t t = step - 3; t <= step + 4; t++) reads.push_back(t);
        std::sort(reads.begin(), reads.end());
        reads.erase(std::unique(reads.begin(), reads.end()), reads.end());
        int differences = 0, flags = 0;
        for (cpu_time_t t : reads) {
            lazy.run_dmc(t);
            full.run_dmc(t);
            full.apu.advance_to(t - 1);
            int expected = full.apu.dmc_irq_flag() ? 0x80 : 0;
            for (int i = 0; i < Nes_Sound_Unit::voice_count; i++)
                if (full.apu.length_counter(i)) expected |= 1 << i;
            full.apu.advance_to(t);
            if (full.apu.frame_irq_flag()) expected |= 0x40;
            full.apu.status_read(t); // clears the flag
            int status = lazy.apu.status_read(t);
            differences += status != expected;
            flags += (status & 0x40) != 0;
        }
        EXPECT_EQ(differences, 0);
        EXPECT_EQ(flags, 1);
        expect_same_sound(lazy, full, frame_length);
    }
}

TEST(SoundStatus, ReadsPassedOverDoWhatTheReadsDo) {
    for (const noise_setting& n : noise_settings) {
        for (cpu_time_t period : {2, 3, 7, 11, 12, 40}) {
            SCOPED_TRACE(testing::Message() << n.name << ", period " << period);
            Playing_Unit read(n.volume, n.mode, n.length), passed(n.volume, n.mode, n.length);
            // From a read, as many reads as the promise holds for, each unit
            // the one way; then a read and a frame's end in both.
            for (cpu_time_t t = 100; t < frame_length - 200;) {
                read.run_dmc(t);
                passed.run_dmc(t);
                read.apu.status_read(t);
                passed.apu.status_read(t);
                cpu_time_t end = passed.apu.status_steady_end(t);
                ASSERT_EQ(end, read.apu.status_steady_end(t));
                cpu_time_t count = std::min<cpu_time_t>((end - 1 - t) / period, 500);
                for (cpu_time_t k = 1; k <= count; k++) read.apu.status_read(t + k * period);
                passed.apu.repeat_status_reads(t + period, period, count);
                t += (count + 1) * period + 5;
            }
            expect_same_sound(read, passed, frame_length);
        }
    }
}

TEST(SoundStatus, PromiseEndsAtTheNextStepOrFetch) {
    Playing_Unit unit(0x10, 0x00, 0);
    Nes_Sound_Unit& apu = unit.apu;
    // The looped sample fetches every 8 x 286 clocks; the sequencer's first
    // step comes at 7459.
    cpu_time_t fetch = apu.dmc_fetch_due();
    ASSERT_LT(fetch, 7459);
    EXPECT_EQ(apu.status_steady_end(10), fetch + 1);
    int status = apu.status_read(10);
    EXPECT_EQ(apu.status_read(fetch), status);
    apu.run_dmc(fetch + 1);
    EXPECT_GT(apu.status_steady_end(fetch + 1), fetch + 1);

    // A frame flag that the next read clears gives no promise.
    apu.advance_to(29833);
    ASSERT_TRUE(apu.frame_irq_flag());
    EXPECT_EQ(apu.status_steady_end(29833), 29833);
    EXPECT_EQ(apu.status_read(29833) & 0x40, 0x40);
    EXPECT_GT(apu.status_steady_end(29834), 29834);
}

TEST(SoundVoice, NoiseRegisterJumpsAsItSteps) {
    for (int start : {0x4000, 0x0001, 0x7FFF, 0x1234, 0x0000}) {
        int bits = start;
        int64_t done = 0;
        for (int64_t n : {0, 1, 2, 15, 16, 100, 4097, 32766, 32767, 32768, 70001}) {
            SCOPED_TRACE(testing::Message() << start << " after " << n);
            for (; done < n; done++) bits = (((bits ^ (bits >> 1)) & 1) << 14) | (bits >> 1);
            EXPECT_EQ(Noise_Voice::lfsr_after(start, n), bits);
        }
    }
}

// The runs of a series of reads, worked out at once, against the voice run
// read by read: over timer periods shorter and longer than the reads' period,
// timer events on the reads' own clocks and one clock before them, and a next
// event far ahead (just after a slower period was set).
TEST(SoundVoice, MutedNoiseRunsOfReadsAsTheReadsWouldRunIt) {
    Bandlimited_Buffer buffer;
    ASSERT_EQ(buffer.set_output_rate(44100, 100), nullptr);
    buffer.set_clock_rate(1789773);
    for (int period_index : {0, 1, 2, 3, 4, 9, 15}) {
        for (cpu_time_t read_period : {2, 3, 4, 5, 7, 8, 11, 16, 23, 64}) {
            for (int delay : {0, 1, 3, 7, 5000}) {
                for (cpu_time_t count : {1, 2, 3, 17, 400}) {
                    for (cpu_time_t first : {1, 2, 9}) {
                        SCOPED_TRACE(testing::Message()
                                     << "period " << period_index << ", reads every " << read_period
                                     << ", delay " << delay << ", " << count << " reads from "
                                     << first);
                        Noise_Voice each;
                        std::memset(static_cast<Sound_Voice*>(&each), 0, sizeof(Sound_Voice));
                        each.reset();
                        each.output = &buffer;
                        each.regs[0] = 0x10;
                        each.regs[2] = uint8_t(period_index);
                        each.lfsr = 0x2B5D;
                        each.delay = delay;
                        ASSERT_TRUE(each.counts_runs());
                        Noise_Voice at_once = each;
                        cpu_time_t time = 0;
                        for (cpu_time_t k = 0; k < count; k++) {
                            cpu_time_t r = first + k * read_period;
                            if (r - 1 > time) each.run(time, r - 1);
                            time = std::max(time, r - 1);
                            if (r > time) each.run(time, r);
                            time = r;
                        }
                        at_once.run_reads(0, first, read_period, count);
                        ASSERT_EQ(at_once.lfsr, each.lfsr);
                        ASSERT_EQ(at_once.delay, each.delay);
                    }
                }
            }
        }
    }
}
