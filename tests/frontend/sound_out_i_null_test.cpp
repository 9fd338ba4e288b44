// The device-less sound output: how long it makes writes wait when it paces
// by the clock, the packet rules, pause, and what it hands on.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/sound_out_i_null.h"

namespace {

// A clock whose sleeps move its hands and nothing else.
class fake_clock : public sound_clock {
public:
    int64_t now_ns() override { return now; }
    void sleep_until_ns(int64_t t) override {
        sleeps++;
        if (t > now) now = t;
    }
    int64_t now = 1000000000;
    int sleeps = 0;
};

// What the frame tick opens at 8000 Hz: packets of 2 x (rate / 30) samples per
// channel, ten of them, and one frame of sound per write.
constexpr long rate = 8000;
constexpr long packet_samples = 532;
constexpr long frame_samples = 133;                            // per channel
constexpr int64_t frame_ns = int64_t(133) * 1000000000 / rate; // 16.625 ms

class SoundOutNull : public ::testing::Test {
protected:
    void open(int channels, int packets = 10) {
        ASSERT_EQ(out.open(rate, channels, packet_samples, packets), nullptr);
    }
    emu_error_t write(long count, bool wait = true) {
        samples.assign(size_t(count), 0);
        return out.write(samples.data(), count, wait);
    }

    fake_clock clock;
    sound_out_i_null out{sound_out_i_null::pacing::clock, clock};
    std::vector<int16_t> samples;
};

} // namespace

TEST_F(SoundOutNull, WritesWaitOnlyWhenEveryPacketIsQueued) {
    open(1);
    int64_t start = clock.now;
    for (int i = 0; i < 10; i++) ASSERT_EQ(write(frame_samples), nullptr);
    EXPECT_EQ(clock.now, start);
    EXPECT_EQ(out.queued_count(), 10);
    // The eleventh waits for the first to finish playing.
    ASSERT_EQ(write(frame_samples), nullptr);
    EXPECT_EQ(clock.now, start + frame_ns);
    EXPECT_EQ(out.queued_count(), 10);
    // queued_count follows playback: three more frames' time plays three.
    clock.now += 3 * frame_ns;
    EXPECT_EQ(out.queued_count(), 7);
    // A run of writes settles at one frame's time each.
    int64_t before = clock.now;
    for (int i = 0; i < 20; i++) ASSERT_EQ(write(frame_samples), nullptr);
    EXPECT_EQ(clock.now - before, 17 * frame_ns);
}

TEST_F(SoundOutNull, StereoLastsByFramesNotValues) {
    open(2);
    for (int i = 0; i < 10; i++) ASSERT_EQ(write(2 * frame_samples), nullptr);
    int64_t before = clock.now;
    ASSERT_EQ(write(2 * frame_samples), nullptr);
    EXPECT_EQ(clock.now - before, frame_ns);
}

TEST_F(SoundOutNull, DrainedQueueStartsAfresh) {
    open(1);
    ASSERT_EQ(write(frame_samples), nullptr);
    clock.now += 10 * frame_ns; // a long stall: the queue ran dry
    EXPECT_EQ(out.queued_count(), 0);
    for (int i = 0; i < 10; i++) ASSERT_EQ(write(frame_samples), nullptr);
    EXPECT_EQ(out.queued_count(), 10);
    int64_t before = clock.now;
    ASSERT_EQ(write(frame_samples), nullptr);
    EXPECT_EQ(clock.now - before, frame_ns);
}

TEST_F(SoundOutNull, FullQueueWithoutWaitIsNotReady) {
    open(1);
    for (int i = 0; i < 10; i++) ASSERT_EQ(write(frame_samples, false), nullptr);
    EXPECT_STREQ(write(frame_samples, false), err_packet_not_ready);
    EXPECT_EQ(clock.sleeps, 0);
    EXPECT_EQ(out.values_written(), 10 * frame_samples);
    clock.now += frame_ns;
    EXPECT_EQ(write(frame_samples, false), nullptr);
}

TEST_F(SoundOutNull, PacketRules) {
    open(2, 2);
    EXPECT_EQ(out.packet_count(), 4);
    EXPECT_EQ(out.packet_values(), 2 * packet_samples);
    long seen = -1;
    out.set_sink([&](const int16_t*, long count) { seen = count; });
    // More than a packet: the rest is dropped, and it plays for a packet's time.
    ASSERT_EQ(write(5000), nullptr);
    EXPECT_EQ(seen, 2 * packet_samples);
    EXPECT_EQ(out.values_written(), 2 * packet_samples);
    for (int i = 0; i < 3; i++) ASSERT_EQ(write(2), nullptr);
    clock.now += int64_t(packet_samples) * 1000000000 / rate - 1;
    EXPECT_EQ(out.queued_count(), 4);
    clock.now += 1;
    EXPECT_EQ(out.queued_count(), 3);
}

TEST_F(SoundOutNull, PauseSleepsTheSamplesAndDropsThem) {
    open(1);
    for (int i = 0; i < 4; i++) ASSERT_EQ(write(frame_samples), nullptr);
    ASSERT_EQ(out.pause(true), nullptr);
    ASSERT_EQ(out.pause(true), nullptr);
    int seen = 0;
    out.set_sink([&](const int16_t*, long) { seen++; });
    int64_t before = clock.now;
    ASSERT_EQ(write(frame_samples), nullptr);
    EXPECT_EQ(clock.now - before, 17000000); // 16.625 ms, rounded
    ASSERT_EQ(write(frame_samples, false), nullptr);
    EXPECT_EQ(clock.now - before, 17000000);
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(out.values_dropped(), 2 * frame_samples);
    // Nothing plays while paused.
    clock.now += 100 * frame_ns;
    EXPECT_EQ(out.queued_count(), 4);
    ASSERT_EQ(out.pause(false), nullptr);
    EXPECT_EQ(out.queued_count(), 4);
    clock.now += frame_ns;
    EXPECT_EQ(out.queued_count(), 3);
}

TEST_F(SoundOutNull, OpenRefusesWhatNoDeviceTakes) {
    EXPECT_STREQ(write(4), err_opening_output);
    struct Case {
        const char* name;
        long rate;
        int channels;
        long packet_samples;
    } cases[] = {{"no rate", 0, 1, 532},
                 {"no channels", rate, 0, 532},
                 {"three channels", rate, 3, 532},
                 {"empty packets", rate, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(out.open(c.rate, c.channels, c.packet_samples, 10), err_opening_output);
    }
}

TEST(SoundOutNullUnpaced, NeverWaits) {
    fake_clock clock;
    sound_out_i_null out(sound_out_i_null::pacing::none, clock);
    ASSERT_EQ(out.open(rate, 1, packet_samples, 10), nullptr);
    std::vector<int16_t> frame(frame_samples, 7);
    int64_t sum = 0;
    out.set_sink([&](const int16_t* s, long count) {
        for (long i = 0; i < count; i++) sum += s[i];
    });
    for (int i = 0; i < 100; i++) ASSERT_EQ(out.write(frame.data(), frame_samples, false), nullptr);
    EXPECT_EQ(out.queued_count(), 0);
    EXPECT_EQ(sum, 100 * frame_samples * 7);
    ASSERT_EQ(out.pause(true), nullptr);
    ASSERT_EQ(out.write(frame.data(), frame_samples, true), nullptr);
    EXPECT_EQ(out.values_dropped(), frame_samples);
    EXPECT_EQ(clock.sleeps, 0);
}
