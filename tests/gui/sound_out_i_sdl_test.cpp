// The SDL sound output on SDL's dummy driver, which plays nothing but takes
// the samples at the real rate: the packet ring, pacing, pause, and the
// recovery after a stalled or lost device.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "frontend/platform/sound_out_i_sdl.h"

namespace {

// What the frame tick opens at 8000 Hz: ten packets of 2 x (rate / 30)
// samples per channel, one frame of sound (133 samples) per write.
constexpr long rate = 8000;
constexpr long packet_samples = 532;
constexpr long frame_samples = 133;

using steady = std::chrono::steady_clock;

double ms_since(steady::time_point t) {
    return std::chrono::duration<double, std::milli>(steady::now() - t).count();
}

class SoundOutSdl : public ::testing::Test {
protected:
    void open(int channels = 1, int packets = 10) {
        ASSERT_EQ(out.open(rate, channels, packet_samples, packets), nullptr);
        ASSERT_TRUE(out.device_open());
    }
    // A packet whose values count up from first.
    emu_error_t write_run(int16_t first, long count, bool wait = true) {
        buf.resize(size_t(count));
        for (long i = 0; i < count; i++) buf[i] = int16_t(first + i);
        return out.write(buf.data(), count, wait);
    }
    // The next count values that playback takes from the ring.
    std::vector<int16_t> play(long count) {
        std::vector<int16_t> got(size_t(count), -1);
        out.play(got.data(), count);
        return got;
    }
    // Fills the ring while playback is stalled.
    void fill_ring() {
        out.set_stalled(true);
        for (int i = 0; i < out.packet_count(); i++)
            ASSERT_EQ(write_run(0, frame_samples, false), nullptr);
    }

    sound_out_i_sdl out;
    std::vector<int16_t> buf;
};

} // namespace

TEST_F(SoundOutSdl, PlaysPacketsInOrderThenSilence) {
    open();
    out.set_stalled(true);
    ASSERT_EQ(write_run(100, 3), nullptr);
    ASSERT_EQ(write_run(200, 2), nullptr);
    EXPECT_EQ(out.queued_count(), 2);
    // Across the packets' border, a partial packet, then the empty ring.
    EXPECT_EQ(play(2), (std::vector<int16_t>{100, 101}));
    EXPECT_EQ(out.queued_count(), 2);
    EXPECT_EQ(play(5), (std::vector<int16_t>{102, 200, 201, 0, 0}));
    EXPECT_EQ(out.queued_count(), 0);
    EXPECT_EQ(out.underruns(), 1);
    // Running dry again without having played counts nothing more.
    EXPECT_EQ(play(4), (std::vector<int16_t>(4, 0)));
    EXPECT_EQ(out.underruns(), 1);
}

TEST_F(SoundOutSdl, WriteTakesAtMostOnePacket) {
    open(2);
    out.set_stalled(true);
    ASSERT_EQ(write_run(1, 5000), nullptr);
    std::vector<int16_t> got = play(2 * packet_samples + 2);
    EXPECT_EQ(got[2 * packet_samples - 1], 2 * packet_samples);
    EXPECT_EQ(got[2 * packet_samples], 0);
    EXPECT_EQ(out.queued_count(), 0);
}

TEST_F(SoundOutSdl, FullRingWithoutWaitIsNotReady) {
    open(1, 2);
    EXPECT_EQ(out.packet_count(), 4);
    fill_ring();
    EXPECT_EQ(out.queued_count(), 4);
    EXPECT_STREQ(write_run(0, frame_samples, false), err_packet_not_ready);
    // Playing one packet frees its place.
    play(frame_samples);
    EXPECT_EQ(write_run(0, frame_samples, false), nullptr);
    EXPECT_TRUE(out.device_open());
}

TEST_F(SoundOutSdl, WritesArePacedByPlayback) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        open(channels);
        // Only the pace is looked at here: a busy machine must not end in a
        // recovery.
        out.set_write_timeout_ms(5000);
        EXPECT_EQ(out.device_spec().channels, channels);
        EXPECT_EQ(out.device_spec().freq, rate);
        // The first ten fill the ring; each of the next twenty waits for a
        // frame of sound (16.6 ms) to play.
        steady::time_point start = steady::now();
        for (int i = 0; i < 30; i++) {
            ASSERT_EQ(write_run(0, channels * frame_samples), nullptr);
            ASSERT_LE(out.queued_count(), 10);
        }
        EXPECT_GE(ms_since(start), 20 * 16.6 * 0.8);
        EXPECT_TRUE(out.device_open());
        // The ring then plays out.
        for (int i = 0; i < 100 && out.queued_count(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(out.queued_count(), 0);
        EXPECT_GE(out.underruns(), 1);
    }
}

TEST_F(SoundOutSdl, PausedWritesSleepAndDrop) {
    open();
    EXPECT_EQ(out.device_status(), SDL_AUDIO_PLAYING);
    ASSERT_EQ(out.pause(true), nullptr);
    EXPECT_EQ(out.device_status(), SDL_AUDIO_PAUSED);
    steady::time_point start = steady::now();
    for (int i = 0; i < 3; i++) ASSERT_EQ(write_run(0, frame_samples), nullptr);
    EXPECT_GE(ms_since(start), 3 * 16.0);
    EXPECT_EQ(out.queued_count(), 0);
    // Without wait nothing sleeps.
    start = steady::now();
    for (int i = 0; i < 20; i++) ASSERT_EQ(write_run(0, frame_samples, false), nullptr);
    EXPECT_LT(ms_since(start), 100);
    ASSERT_EQ(out.pause(false), nullptr);
    EXPECT_EQ(out.device_status(), SDL_AUDIO_PLAYING);
    out.set_stalled(true);
    ASSERT_EQ(write_run(7, 1), nullptr);
    EXPECT_EQ(out.queued_count(), 1);
    EXPECT_EQ(play(1), std::vector<int16_t>{7});
}

TEST_F(SoundOutSdl, StalledDeviceEntersRecovery) {
    open();
    out.set_write_timeout_ms(20);
    fill_ring();
    steady::time_point start = steady::now();
    EXPECT_EQ(write_run(0, frame_samples), nullptr);
    EXPECT_GE(ms_since(start), 15);
    EXPECT_FALSE(out.device_open());
    EXPECT_EQ(out.retry_countdown(), 300);
    EXPECT_EQ(out.queued_count(), 0);
    out.set_stalled(false);
    // The next 299 writes drop their samples.
    for (int i = 0; i < 299; i++) ASSERT_EQ(write_run(0, frame_samples, false), nullptr);
    EXPECT_FALSE(out.device_open());
    EXPECT_EQ(out.retry_countdown(), 1);
    // The 300th reopens the device with the same parameters and queues.
    out.set_stalled(true);
    EXPECT_EQ(write_run(5, 1, false), nullptr);
    EXPECT_TRUE(out.device_open());
    EXPECT_EQ(out.retry_countdown(), 0);
    EXPECT_EQ(out.packet_count(), 10);
    EXPECT_EQ(out.queued_count(), 1);
    EXPECT_EQ(play(2), (std::vector<int16_t>{5, 0}));
}

TEST_F(SoundOutSdl, LostDeviceRetriesUntilItOpens) {
    open();
    out.simulate_device_loss();
    EXPECT_EQ(write_run(0, frame_samples, false), nullptr);
    EXPECT_FALSE(out.device_open());
    EXPECT_EQ(out.retry_countdown(), 300);
    // A reopen that fails reports it and waits another 300 writes.
    out.set_device_name("no such device");
    for (int i = 0; i < 299; i++) ASSERT_EQ(write_run(0, frame_samples, false), nullptr);
    EXPECT_STREQ(write_run(0, frame_samples, false), err_opening_output);
    EXPECT_EQ(out.retry_countdown(), 300);
    out.set_device_name("");
    for (int i = 0; i < 299; i++) ASSERT_EQ(write_run(0, frame_samples, false), nullptr);
    EXPECT_EQ(write_run(0, frame_samples, false), nullptr);
    EXPECT_TRUE(out.device_open());
}

TEST_F(SoundOutSdl, FailedOpen) {
    // Before any open, and after one that failed, writes have no device.
    EXPECT_STREQ(write_run(0, 4), err_opening_output);
    out.set_device_name("no such device");
    EXPECT_STREQ(out.open(rate, 1, packet_samples, 10), err_opening_output);
    EXPECT_STREQ(write_run(0, 4), err_opening_output);
    out.set_device_name("");
    EXPECT_STREQ(out.open(rate, 3, packet_samples, 10), err_opening_output);
    EXPECT_STREQ(out.open(0, 1, packet_samples, 10), err_opening_output);
    EXPECT_EQ(out.open(rate, 1, packet_samples, 10), nullptr);
    EXPECT_EQ(write_run(0, 4), nullptr);
}
