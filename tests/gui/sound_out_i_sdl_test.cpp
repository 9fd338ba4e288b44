// The SDL sound output on SDL's dummy driver, which plays nothing but takes
// the samples at the real rate: the ring in order, the rate control's
// resampling towards the target fill, the device buffer and target a latency
// gives, waiting only on a full ring, pause, and the recovery after a
// stalled or lost device.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "frontend/platform/sound_out_i_sdl.h"

namespace {

// What the frame tick opens at 8000 Hz: packets of 2 x (rate / 30) samples
// per channel, one frame of sound (133 samples) per write.
constexpr long rate = 8000;
constexpr long packet_samples = 532;
constexpr long frame_samples = 133;

using steady = std::chrono::steady_clock;

double ms_since(steady::time_point t) {
    return std::chrono::duration<double, std::milli>(steady::now() - t).count();
}

class SoundOutSdl : public ::testing::Test {
protected:
    void open(int channels = 1, int latency = 32) {
        out.set_latency_ms(latency);
        ASSERT_EQ(out.open(rate, channels, packet_samples, 10), nullptr);
        ASSERT_TRUE(out.device_open());
    }
    // count values of one level.
    emu_error_t write_level(int16_t level, long count, bool wait = true) {
        buf.assign(size_t(count), level);
        return out.write(buf.data(), count, wait);
    }
    // The next count values that playback takes from the ring.
    std::vector<int16_t> play(long count) {
        std::vector<int16_t> got(size_t(count), -1);
        out.play(got.data(), count);
        return got;
    }
    // Fills the ring while playback is stalled, until a write finds no room.
    void fill_ring() {
        out.set_stalled(true);
        for (int i = 0; i < 1000; i++)
            if (write_level(0, frame_samples, false)) return;
        FAIL() << "the ring never filled";
    }

    sound_out_i_sdl out;
    std::vector<int16_t> buf;
};

} // namespace

TEST_F(SoundOutSdl, PlaysTheRingInOrderThenSilence) {
    open();
    out.set_stalled(true);
    ASSERT_EQ(write_level(1000, 100), nullptr);
    ASSERT_EQ(write_level(-1000, 100), nullptr);
    const long queued = out.queued_values();
    // Each write keeps its last sample frame back until the next one comes.
    EXPECT_GE(queued, 198);
    EXPECT_LE(queued, 202);
    std::vector<int16_t> got = play(queued + 50);
    EXPECT_EQ(got[0], 1000);
    EXPECT_EQ(got[98], 1000);
    // At most one sample between the two levels, blended.
    EXPECT_EQ(got[101], -1000);
    EXPECT_EQ(got[size_t(queued - 1)], -1000);
    EXPECT_EQ(got[size_t(queued)], 0);
    EXPECT_EQ(out.queued_values(), 0);
    EXPECT_EQ(out.underruns(), 1);
    // Running dry again without having played counts nothing more.
    EXPECT_EQ(play(4), (std::vector<int16_t>(4, 0)));
    EXPECT_EQ(out.underruns(), 1);
}

TEST_F(SoundOutSdl, ResamplesByAtMostHalfAPercentTowardsTheTarget) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        open(channels, 100);
        out.set_stalled(true);
        out.reset_ratio_range();
        // Playback is stalled and done by hand: the ring fills past its
        // target, then is kept a frame or two above it. Writes give more
        // than they take below the target, less above it.
        const long count = channels * frame_samples;
        bool stretched = false, squeezed = false;
        for (int i = 0; i < 100; i++) {
            const long before = out.queued_values();
            ASSERT_EQ(write_level(100, count, false), nullptr);
            const long added = out.queued_values() - before;
            EXPECT_EQ(added % channels, 0);
            EXPECT_GE(added, long(count * 0.995) - 2 * channels);
            EXPECT_LE(added, long(count * 1.005) + 2 * channels);
            if (i > 0 && before < out.target_values() / 2) stretched |= added > count;
            if (i > 50) squeezed |= added < count;
            if (out.queued_values() > out.target_values() + count) play(count);
        }
        EXPECT_TRUE(stretched);
        EXPECT_TRUE(squeezed);
        EXPECT_GE(out.least_ratio(), 0.995);
        EXPECT_LE(out.greatest_ratio(), 1.005);
        EXPECT_LT(out.least_ratio(), 1.0);
        EXPECT_GT(out.greatest_ratio(), 1.0);
    }
}

TEST_F(SoundOutSdl, LatencySetsTheDeviceBufferAndTheTarget) {
    struct {
        long rate;
        int latency;
        long device_frames;
    } cases[] = {
        {44100, 32, 512},   // 11.6 ms: the longest power of two within 16 ms
        {48000, 32, 512},   // 10.7 ms
        {8000, 16, 64},     // 8 ms
        {22050, 40, 256},   // 11.6 ms
        {44100, 200, 4096}, // 92.9 ms
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        SCOPED_TRACE(c.latency);
        EXPECT_EQ(sound_out_i_sdl::device_frames_for(c.rate, c.latency), c.device_frames);
        out.set_latency_ms(c.latency);
        ASSERT_EQ(out.open(c.rate, 2, 2 * (c.rate / 30), 10), nullptr);
        EXPECT_EQ(out.device_spec().samples, c.device_frames);
        EXPECT_EQ(out.target_values(), 2 * (c.rate * c.latency / 1000 - c.device_frames));
    }
    // Outside 16..200 ms the nearest limit is taken.
    out.set_latency_ms(5);
    ASSERT_EQ(out.open(8000, 1, 532, 10), nullptr);
    EXPECT_EQ(out.target_values(), 8000 * 16 / 1000 - 64);
    out.set_latency_ms(1000);
    ASSERT_EQ(out.open(8000, 1, 532, 10), nullptr);
    EXPECT_EQ(out.target_values(), 8000 * 200 / 1000 - 512);
}

TEST_F(SoundOutSdl, FullRingWithoutWaitIsNotReady) {
    open();
    fill_ring();
    EXPECT_STREQ(write_level(0, frame_samples, false), err_packet_not_ready);
    // Playing a frame's worth makes room for the next.
    play(2 * frame_samples);
    EXPECT_EQ(write_level(0, frame_samples, false), nullptr);
    EXPECT_TRUE(out.device_open());
}

TEST_F(SoundOutSdl, WritesWaitOnlyWhileTheRingIsFull) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        open(channels);
        // Only the pace is looked at here: a busy machine must not end in a
        // recovery.
        out.set_write_timeout_ms(5000);
        EXPECT_EQ(out.device_spec().channels, channels);
        EXPECT_EQ(out.device_spec().freq, rate);
        // Back to back, the writes fill the ring and then each waits for
        // about its own length of sound to play.
        steady::time_point start = steady::now();
        for (int i = 0; i < 30; i++) {
            ASSERT_EQ(write_level(0, channels * frame_samples), nullptr);
            ASSERT_LE(out.queued_values(), out.ring_values());
        }
        const double frames_in_ring = double(out.ring_values()) / (channels * frame_samples);
        EXPECT_GE(ms_since(start), (30 - frames_in_ring - 1) * 16.6 * 0.8);
        EXPECT_TRUE(out.device_open());
        // The ring then plays out.
        for (int i = 0; i < 100 && out.queued_values(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(out.queued_values(), 0);
        EXPECT_GE(out.underruns(), 1);
    }
}

TEST_F(SoundOutSdl, PausedWritesSleepAndDrop) {
    open();
    EXPECT_EQ(out.device_status(), SDL_AUDIO_PLAYING);
    ASSERT_EQ(out.pause(true), nullptr);
    EXPECT_EQ(out.device_status(), SDL_AUDIO_PAUSED);
    steady::time_point start = steady::now();
    for (int i = 0; i < 3; i++) ASSERT_EQ(write_level(0, frame_samples), nullptr);
    EXPECT_GE(ms_since(start), 3 * 16.0);
    EXPECT_EQ(out.queued_values(), 0);
    // Without wait nothing sleeps.
    start = steady::now();
    for (int i = 0; i < 20; i++) ASSERT_EQ(write_level(0, frame_samples, false), nullptr);
    EXPECT_LT(ms_since(start), 100);
    ASSERT_EQ(out.pause(false), nullptr);
    EXPECT_EQ(out.device_status(), SDL_AUDIO_PLAYING);
    out.set_stalled(true);
    ASSERT_EQ(write_level(7, 4), nullptr);
    EXPECT_GE(out.queued_values(), 3);
    EXPECT_EQ(play(2), (std::vector<int16_t>{7, 7}));
}

TEST_F(SoundOutSdl, StalledDeviceEntersRecovery) {
    open();
    out.set_write_timeout_ms(20);
    fill_ring();
    steady::time_point start = steady::now();
    EXPECT_EQ(write_level(0, frame_samples), nullptr);
    EXPECT_GE(ms_since(start), 15);
    EXPECT_FALSE(out.device_open());
    EXPECT_EQ(out.retry_countdown(), 300);
    EXPECT_EQ(out.queued_values(), 0);
    out.set_stalled(false);
    // The next 299 writes drop their samples.
    for (int i = 0; i < 299; i++) ASSERT_EQ(write_level(0, frame_samples, false), nullptr);
    EXPECT_FALSE(out.device_open());
    EXPECT_EQ(out.retry_countdown(), 1);
    // The 300th reopens the device with the same parameters and queues.
    out.set_stalled(true);
    EXPECT_EQ(write_level(5, 4, false), nullptr);
    EXPECT_TRUE(out.device_open());
    EXPECT_EQ(out.retry_countdown(), 0);
    EXPECT_EQ(out.packet_count(), 10);
    EXPECT_EQ(out.device_spec().freq, rate);
    EXPECT_EQ(play(3), (std::vector<int16_t>{5, 5, 5}));
}

TEST_F(SoundOutSdl, LostDeviceRetriesUntilItOpens) {
    open();
    out.simulate_device_loss();
    EXPECT_EQ(write_level(0, frame_samples, false), nullptr);
    EXPECT_FALSE(out.device_open());
    EXPECT_EQ(out.retry_countdown(), 300);
    // A reopen that fails reports it and waits another 300 writes.
    out.set_device_name("no such device");
    for (int i = 0; i < 299; i++) ASSERT_EQ(write_level(0, frame_samples, false), nullptr);
    EXPECT_STREQ(write_level(0, frame_samples, false), err_opening_output);
    EXPECT_EQ(out.retry_countdown(), 300);
    out.set_device_name("");
    for (int i = 0; i < 299; i++) ASSERT_EQ(write_level(0, frame_samples, false), nullptr);
    EXPECT_EQ(write_level(0, frame_samples, false), nullptr);
    EXPECT_TRUE(out.device_open());
}

TEST_F(SoundOutSdl, FailedOpen) {
    // Before any open, and after one that failed, writes have no device.
    EXPECT_STREQ(write_level(0, 4), err_opening_output);
    out.set_device_name("no such device");
    EXPECT_STREQ(out.open(rate, 1, packet_samples, 10), err_opening_output);
    EXPECT_STREQ(write_level(0, 4), err_opening_output);
    out.set_device_name("");
    EXPECT_STREQ(out.open(rate, 3, packet_samples, 10), err_opening_output);
    EXPECT_STREQ(out.open(0, 1, packet_samples, 10), err_opening_output);
    EXPECT_EQ(out.open(rate, 1, packet_samples, 10), nullptr);
    EXPECT_EQ(write_level(0, 4), nullptr);
}
