// Run-ahead on the recorder rig, whose picture and sound follow the input so
// far: the picture it gives is the one the real machine shows that many
// frames later with the same input, and the real machine plays, records and
// sounds exactly as if it had never run ahead.
#include <gtest/gtest.h>

#include <vector>

#include "record/run_ahead.h"
#include "tests/support/recorder_rig.h"

namespace {

constexpr int32_t played = 400;

struct Frame_Out {
    uint32_t picture;
    std::vector<int16_t> sound;
};

// Plays `played` frames with the rig's input; with run-ahead on, runs
// `ahead_frames` ahead after every frame and notes the picture it gave.
std::vector<Frame_Out> play(int ahead_frames, std::vector<uint32_t>* ahead_crcs) {
    Recorder_Rig rig;
    EXPECT_EQ(rig.open(rig_cartridge_image()), nullptr);
    Nes_Run_Ahead ahead;
    std::vector<Frame_Out> out;
    std::vector<int16_t> samples(4096);
    for (int32_t f = 0; f < played; f++) {
        const joypads_t pads = rig_joypads(f);
        EXPECT_EQ(rig.rec.advance_frame(pads), nullptr);
        const uint32_t crc = picture_crc(*rig.rec.frame());
        if (ahead_frames > 0) {
            // The input of the frame just played, held on.
            EXPECT_EQ(ahead.run(rig.rec, ahead_frames, pads), nullptr);
            EXPECT_NE(ahead.frame(), nullptr);
            if (ahead.frame()) ahead_crcs->push_back(picture_crc(*ahead.frame()));
        }
        long n = rig.rec.fetch_samples(samples.data(), long(samples.size()));
        out.push_back({crc, std::vector<int16_t>(samples.begin(), samples.begin() + n)});
    }
    return out;
}

TEST(Run_Ahead, ShowsTheFrameToComeAndLeavesTheRealOneAlone) {
    std::vector<uint32_t> unused;
    const std::vector<Frame_Out> plain = play(0, &unused);
    for (int n = 1; n <= Nes_Run_Ahead::max_frames; n++) {
        SCOPED_TRACE(n);
        std::vector<uint32_t> ahead;
        const std::vector<Frame_Out> real = play(n, &ahead);
        ASSERT_EQ(real.size(), plain.size());
        for (size_t f = 0; f < real.size(); f++) {
            ASSERT_EQ(real[f].picture, plain[f].picture) << "frame " << f;
            ASSERT_EQ(real[f].sound, plain[f].sound) << "frame " << f;
        }
        // Where the input stays the same for the frames run ahead, the
        // picture is the real one of n frames later.
        int compared = 0;
        ASSERT_EQ(ahead.size(), real.size());
        for (int32_t f = 0; f + n < played; f++) {
            bool held = true;
            for (int i = 1; i <= n; i++) held = held && rig_joypads(f + i) == rig_joypads(f);
            if (!held) continue;
            EXPECT_EQ(ahead[size_t(f)], plain[size_t(f + n)].picture) << "frame " << f;
            compared++;
        }
        EXPECT_GT(compared, played / 2);
    }
}

TEST(Run_Ahead, FollowsTheCartridgeItIsToldAbout) {
    Recorder_Rig first, second;
    ASSERT_EQ(first.open(rig_cartridge_image(rig_squares)), nullptr);
    // Another game: a different picture from the first frame on.
    std::vector<uint8_t> other = rig_cartridge_image(rig_squares);
    // Every tile's pattern inverted (CHR follows the header and 32 KB of PRG).
    for (size_t i = 16 + 0x8000; i < other.size(); i++) other[i] ^= 0xFF;
    ASSERT_EQ(second.open(other), nullptr);
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(first.rec.advance_frame(joypads_t()), nullptr);
        ASSERT_EQ(second.rec.advance_frame(joypads_t()), nullptr);
    }
    Nes_Run_Ahead ahead;
    ASSERT_EQ(ahead.run(first.rec, 1, joypads_t()), nullptr);
    const uint32_t from_first = picture_crc(*ahead.frame());
    ASSERT_EQ(ahead.run(second.rec, 1, joypads_t()), nullptr);
    ASSERT_EQ(second.rec.advance_frame(joypads_t()), nullptr);
    EXPECT_EQ(picture_crc(*ahead.frame()), picture_crc(*second.rec.frame()));
    EXPECT_NE(picture_crc(*ahead.frame()), from_first);
}

TEST(Run_Ahead, NothingToRunWithoutACartridge) {
    Nes_Emu empty;
    Nes_Run_Ahead ahead;
    EXPECT_EQ(ahead.run(empty, 2, joypads_t()), nullptr);
    EXPECT_EQ(ahead.frame(), nullptr);
}

} // namespace
