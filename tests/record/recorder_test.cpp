// The recorder: live recording with keyframes and joypad marks, replay,
// seeking, rewinding through the 60-frame cache with reversed sound, and the
// slider's keyframe snapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "io/snapshot.h"
#include "tests/support/recorder_rig.h"

namespace {

// What a frame looked and sounded like when it was first played.
struct Frame_Seen {
    uint32_t picture;
    std::vector<int16_t> samples;
};

class Recorder_Fixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(rig.open(rig_cartridge_image()), nullptr); }

    // Records frames up to (not including) `end`, remembering each.
    void record_to(int32_t end) {
        while (rig.rec.machine().frames_run < end) {
            const int32_t f = rig.rec.machine().frames_run;
            Frame_Seen seen;
            ASSERT_EQ(rig.record(&seen.samples), nullptr);
            seen.picture = picture_crc(*rig.rec.frame());
            if (size_t(f) >= live.size()) live.resize(size_t(f) + 1);
            live[size_t(f)] = seen;
        }
    }

    uint32_t shown_picture() const { return picture_crc(*rig.rec.frame()); }
    uint32_t cached_picture(int32_t f) const {
        return picture_crc(rig.rec.reverse_frame_of(f)->report);
    }

    Recorder_Rig rig;
    std::vector<Frame_Seen> live;
};

// Relative RMS difference of two sample runs (over the shorter one).
double relative_difference(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    size_t n = std::min(a.size(), b.size());
    double diff = 0, level = 0;
    for (size_t i = 0; i < n; i++) {
        diff += double(a[i] - b[i]) * (a[i] - b[i]);
        level += double(b[i]) * b[i];
    }
    return level > 0 ? std::sqrt(diff / level) : (diff > 0 ? 1.0 : 0.0);
}

TEST_F(Recorder_Fixture, LivePlayRecordsEveryFrameWithKeyframes) {
    record_to(7700);
    EXPECT_EQ(rig.rec.tell(), 7700);
    EXPECT_EQ(rig.film.begin(), 0);
    EXPECT_EQ(rig.film.end(), 7700);
    for (int32_t f : {0, 1800, 3600, 5400, 7200}) {
        SCOPED_TRACE(f);
        const Nes_Snapshot* k = rig.film.find_snapshot(f);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->frame, f) << "one film keyframe per period";
    }
    // The ring holds the last 127 multiples of 60.
    EXPECT_NE(rig.rec.recent_keyframe(7680), nullptr);
    EXPECT_NE(rig.rec.recent_keyframe(7680 - 126 * 60), nullptr);
    EXPECT_EQ(rig.rec.recent_keyframe(7680 - 127 * 60), nullptr) << "overwritten a turn later";
    EXPECT_EQ(rig.rec.recent_keyframe(7700), nullptr);

    // Frames where the game left its joypads alone carry the mark; the others
    // carry the input.
    int marked = 0;
    for (int32_t f = 100; f < 200; f++) {
        const joypads_t j = rig.film.joypad_at(f);
        if (j.pad(0) == Nes_Film::unpolled_mark) {
            marked++;
            EXPECT_EQ(j.pad(1), 0) << f;
        } else {
            EXPECT_EQ(j.bits, rig_joypads(f).bits) << f;
        }
    }
    EXPECT_GE(marked, 10) << "the cartridge skips its joypad read every eighth frame";
}

TEST_F(Recorder_Fixture, PlayForwardShowsTheRecordedFrames) {
    record_to(400);
    rig.rec.seek(100);
    EXPECT_EQ(rig.rec.tell(), 100);
    EXPECT_EQ(rig.rec.frame(), nullptr) << "a seek shows nothing until the next frame";
    for (int32_t f = 100; f < 400; f++) {
        rig.rec.play_forward();
        ASSERT_EQ(rig.rec.tell(), f + 1);
        ASSERT_NE(rig.rec.frame(), nullptr);
        ASSERT_EQ(shown_picture(), live[size_t(f)].picture) << f;
        rig.fetch(nullptr);
    }
    const uint32_t before = shown_picture();
    rig.rec.play_forward();
    EXPECT_EQ(rig.rec.tell(), 400) << "nothing to replay at the end";
    EXPECT_EQ(shown_picture(), before);
    EXPECT_EQ(rig.film.end(), 400) << "replay does not record";
}

TEST_F(Recorder_Fixture, FirstStepBackRendersTheBatchAndShowsTheLastFrame) {
    record_to(300);
    rig.rec.step_back();
    EXPECT_TRUE(rig.rec.reversing());
    EXPECT_EQ(rig.rec.tell(), 299);
    EXPECT_EQ(shown_picture(), live[299].picture);
    for (int32_t f = 240; f < 300; f++) EXPECT_EQ(cached_picture(f), live[size_t(f)].picture) << f;
    EXPECT_EQ(rig.rec.frame_count(), 300) << "the machine is left after the last rendered frame";

    // The next step restores the ring keyframe at 180 and renders frame 180.
    rig.rec.step_back();
    EXPECT_EQ(rig.rec.tell(), 298);
    EXPECT_EQ(shown_picture(), live[298].picture);
    EXPECT_EQ(rig.rec.frame_count(), 181);
    EXPECT_EQ(cached_picture(180), live[180].picture);
    // Each further step renders the next frame of 180 .. 239.
    while (rig.rec.tell() > 240) {
        const int32_t rendered = rig.rec.frame_count();
        rig.rec.step_back();
        ASSERT_EQ(rig.rec.frame_count(), rendered + 1);
        ASSERT_EQ(shown_picture(), live[size_t(rig.rec.tell())].picture) << rig.rec.tell();
    }
    // The step from 240 renders 239 and shows it.
    rig.rec.step_back();
    EXPECT_EQ(rig.rec.tell(), 239);
    EXPECT_EQ(rig.rec.frame_count(), 240);
    EXPECT_EQ(shown_picture(), live[239].picture);
}

TEST_F(Recorder_Fixture, FirstStepBackInsideABatch) {
    record_to(130);
    rig.rec.step_back();
    EXPECT_EQ(rig.rec.tell(), 129);
    EXPECT_EQ(shown_picture(), live[129].picture);
    for (int32_t f = 120; f < 130; f++) EXPECT_EQ(cached_picture(f), live[size_t(f)].picture) << f;
    for (int32_t f = 60; f < 110; f++) EXPECT_EQ(cached_picture(f), live[size_t(f)].picture) << f;
    EXPECT_EQ(rig.rec.frame_count(), 110);
    rig.rec.step_back();
    EXPECT_EQ(rig.rec.tell(), 128);
    EXPECT_EQ(rig.rec.frame_count(), 111) << "frame 110 rendered";
    EXPECT_EQ(cached_picture(110), live[110].picture);
}

TEST_F(Recorder_Fixture, StepBackStopsAtTheStartOfTheFilm) {
    rig.rec.step_back();
    EXPECT_FALSE(rig.rec.reversing()) << "an empty film has nothing to rewind";
    record_to(10);
    for (int i = 0; i < 10; i++) rig.rec.step_back();
    EXPECT_EQ(rig.rec.tell(), 0);
    EXPECT_EQ(shown_picture(), live[0].picture);
    rig.rec.step_back();
    EXPECT_EQ(rig.rec.tell(), 0);
    EXPECT_TRUE(rig.rec.reversing()) << "left as it was";
}

// Rewinding 3000 of 5000 frames shows each frame exactly as first played, and
// plays each frame's samples backwards, stereo pairs kept in order. The sound
// is emulated again from the keyframe at the start of the frame's 60-frame
// batch, so it is exactly what a replay from that keyframe plays; it matches
// the first play only as closely as the output buffer's sample phase allows,
// which is not part of a snapshot. Squares only, so that the comparison with
// the first play is tight (noise edges make it loose).
TEST(Recorder_Rewind, ShowsTheRecordedFramesWithReversedSound) {
    Recorder_Rig rig;
    ASSERT_EQ(rig.open(rig_cartridge_image(rig_squares)), nullptr);
    const int32_t end = 5000, stop = 2000;
    std::vector<Frame_Seen> live(end);
    for (Frame_Seen& seen : live) {
        ASSERT_EQ(rig.record(&seen.samples), nullptr);
        seen.picture = picture_crc(*rig.rec.frame());
    }
    std::vector<std::vector<int16_t>> heard(end);
    for (int32_t expect = end - 1; expect >= stop; expect--) {
        rig.rec.step_back();
        ASSERT_EQ(rig.rec.tell(), expect);
        ASSERT_EQ(picture_crc(*rig.rec.frame()), live[size_t(expect)].picture) << expect;

        const Nes_Recorder::reverse_frame_t* r = rig.rec.reverse_frame_of(expect);
        ASSERT_EQ(&r->report, rig.rec.frame());
        std::vector<int16_t>& h = heard[size_t(expect)];
        rig.fetch(&h);
        ASSERT_EQ(long(h.size()), long(r->report.samples_out));
        std::vector<int16_t> rendered(r->samples, r->samples + h.size());
        ASSERT_EQ(h, std::vector<int16_t>(rendered.rbegin(), rendered.rend())) << expect;
        std::reverse(h.begin(), h.end()); // back in playing order

        const std::vector<int16_t>& first = live[size_t(expect)].samples;
        ASSERT_LE(std::abs(long(h.size()) - long(first.size())), 1) << expect;
        // Batch edges fade (in after the keyframe load, out at the last frame).
        if (expect % 60 != 0 && expect % 60 != 59) {
            ASSERT_LT(relative_difference(h, first), 0.3) << expect;
        }
    }

    // Replaying each batch from its keyframe plays the same samples; the last
    // frame of a batch only differs by the fade that starts it backwards.
    for (int32_t batch = (end - 1) / 60 * 60; batch + 60 > stop; batch -= 60) {
        rig.rec.seek(batch);
        ASSERT_EQ(rig.rec.tell(), batch);
        for (int32_t f = batch; f < std::min(batch + 60, end); f++) {
            rig.rec.play_forward();
            std::vector<int16_t> replayed;
            rig.fetch(&replayed);
            if (f < stop) continue;
            const std::vector<int16_t>& h = heard[size_t(f)];
            ASSERT_EQ(h.size(), replayed.size()) << f;
            const size_t exact = f % 60 == 59 ? h.size() - Nes_Emu::fade_length : h.size();
            ASSERT_TRUE(std::equal(h.begin(), h.begin() + long(exact), replayed.begin())) << f;
        }
    }
}

TEST(Recorder_Stereo, ReversedSoundKeepsEachPairInOrder) {
    Recorder_Rig rig;
    ASSERT_EQ(rig.open(rig_cartridge_image(), true), nullptr);
    effects_config_t cfg = rig.stereo.config();
    cfg.pan_a = -1.0; // square 1 to the left only
    cfg.pan_b = 1.0;
    cfg.effects_on = true;
    rig.stereo.set_config(cfg);
    for (int i = 0; i < 200; i++) ASSERT_EQ(rig.record(), nullptr);

    rig.rec.step_back();
    const Nes_Recorder::reverse_frame_t* r = rig.rec.reverse_frame_of(rig.rec.tell());
    ASSERT_EQ(r->report.sample_channels, 2);
    const long n = r->report.samples_out;
    ASSERT_EQ(n % 2, 0);
    int16_t out[4096];
    ASSERT_EQ(rig.rec.fetch_samples(out, 4096), n);
    bool sides_differ = false;
    for (long k = 0; k < n / 2; k++) {
        ASSERT_EQ(out[2 * k], r->samples[n - 2 - 2 * k]) << "left of pair " << k;
        ASSERT_EQ(out[2 * k + 1], r->samples[n - 1 - 2 * k]) << "right of pair " << k;
        sides_differ |= out[2 * k] != out[2 * k + 1];
    }
    EXPECT_TRUE(sides_differ) << "the test needs different left and right samples";
}

// The cache keeps samples of the rate they were rendered at; a lower rate
// set while rewinding must not overflow the caller's smaller buffer.
TEST(Recorder_Stereo, ReversedSoundNeverExceedsTheCapacity) {
    Recorder_Rig rig;
    ASSERT_EQ(rig.open(rig_cartridge_image(), true, 48000), nullptr);
    for (int i = 0; i < 100; i++) ASSERT_EQ(rig.record(), nullptr);
    rig.rec.step_back();
    const Nes_Recorder::reverse_frame_t* r = rig.rec.reverse_frame_of(rig.rec.tell());
    ASSERT_GT(r->report.samples_out, 1500);

    ASSERT_EQ(rig.rec.set_output_rate(8000, &rig.stereo), nullptr);
    const long packet = 2 * 2 * (8000 / 30); // stereo values of one sound packet
    std::vector<int16_t> out(size_t(packet) + 16, 0x5555);
    EXPECT_EQ(rig.rec.fetch_samples(out.data(), packet), packet);
    for (size_t i = size_t(packet); i < out.size(); i++) ASSERT_EQ(out[i], 0x5555) << i;
    EXPECT_EQ(out[0], r->samples[r->report.samples_out - 2]) << "the start of the reversed run";
    EXPECT_EQ(rig.rec.fetch_samples(out.data(), 101), 100) << "whole pairs only";
    EXPECT_EQ(rig.rec.fetch_samples(out.data(), 0), 0);
    EXPECT_EQ(rig.rec.fetch_samples(out.data(), -5), 0);
}

TEST_F(Recorder_Fixture, PlayingLiveAfterRewindingCutsTheFuture) {
    record_to(1100);
    while (rig.rec.tell() > 1000) rig.rec.step_back();
    ASSERT_NE(rig.rec.recent_keyframe(1020), nullptr);

    // The frame shown is emulated again, from the shown position.
    ASSERT_EQ(rig.record(), nullptr);
    EXPECT_FALSE(rig.rec.reversing());
    EXPECT_EQ(rig.rec.tell(), 1001);
    EXPECT_EQ(rig.film.end(), 1001) << "the recorded future is gone";
    EXPECT_EQ(shown_picture(), live[1000].picture) << "same input, same frame";
    while (rig.rec.frame_count() < 1019) ASSERT_EQ(rig.record(), nullptr);
    EXPECT_NE(rig.rec.recent_keyframe(1020), nullptr) << "kept until frame 1019 is emulated";
    ASSERT_EQ(rig.record(), nullptr);
    EXPECT_EQ(rig.rec.recent_keyframe(1020), nullptr) << "it belongs to the old timeline";
    ASSERT_EQ(rig.record(), nullptr);
    EXPECT_NE(rig.rec.recent_keyframe(1020), nullptr) << "refilled when 1020 is emulated";
    EXPECT_EQ(shown_picture(), live[1020].picture);
}

TEST_F(Recorder_Fixture, PlayForwardAfterRewindingContinuesFromTheShownFrame) {
    record_to(500);
    for (int i = 0; i < 75; i++) rig.rec.step_back();
    ASSERT_EQ(rig.rec.tell(), 425);
    for (int32_t f = 425; f < 440; f++) {
        rig.rec.play_forward();
        ASSERT_FALSE(rig.rec.reversing());
        ASSERT_EQ(rig.rec.tell(), f + 1);
        ASSERT_EQ(shown_picture(), live[size_t(f)].picture) << f;
    }
}

TEST_F(Recorder_Fixture, SeekGoesToAnyRecordedFrame) {
    record_to(4000);
    struct Case {
        const char* name;
        int32_t target, expect;
    } cases[] = {
        {"ring keyframe", 3000, 3000},
        {"between ring keyframes", 3333, 3333},
        {"behind the ring, from a film keyframe", 200, 200},
        {"before the start", -50, 0},
        {"past the end", 9000, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.rec.seek(c.target);
        EXPECT_EQ(rig.rec.tell(), c.expect);
        EXPECT_EQ(rig.rec.frame_count(), c.expect);
        if (c.expect < 4000) {
            rig.rec.play_forward();
            EXPECT_EQ(shown_picture(), live[size_t(c.expect)].picture);
        }
    }
}

// Reversing the bits of a joypad byte gives what the cartridge's read loop
// leaves in $10 (the first button read ends in bit 7).
int as_read(int pad) {
    int v = 0;
    for (int i = 0; i < 8; i++) v |= ((pad >> i) & 1) << (7 - i);
    return v;
}

TEST_F(Recorder_Fixture, ReplayFollowsTheGamesJoypadReads) {
    record_to(300);
    // A frame whose game did read, marked as unread: replay takes the next
    // frame's input for it and skips the next frame.
    int32_t f = 100;
    auto marked = [&](int32_t frame) {
        return rig.film.joypad_at(frame).pad(0) == Nes_Film::unpolled_mark;
    };
    while (marked(f) || marked(f + 1)) f++;
    const int next_input = rig.film.joypad_at(f + 1).pad(0);
    ASSERT_EQ(rig.film.set_joypad(f, joypads_t(Nes_Film::unpolled_mark)), nullptr);
    rig.rec.seek(f);
    ASSERT_EQ(rig.rec.tell(), f);
    rig.rec.play_forward();
    EXPECT_EQ(rig.rec.tell(), f + 2);
    EXPECT_EQ(rig.rec.machine().work_ram[0x10], as_read(next_input));

    // A frame without a read whose input is not marked: the same input is
    // offered again and the position stays.
    int32_t g = 200;
    while (!marked(g)) g++;
    ASSERT_EQ(rig.film.set_joypad(g, joypads_t(0x01)), nullptr);
    rig.rec.seek(g);
    rig.rec.play_forward();
    EXPECT_EQ(rig.rec.tell(), g);
    rig.rec.play_forward();
    EXPECT_EQ(rig.rec.tell(), g + 1);
    EXPECT_EQ(rig.rec.machine().work_ram[0x10], as_read(0x01)) << "the held input read at last";
}

// A keyboard can hold all eight joypad-1 buttons, whose byte 0xFF is also the
// no-read mark: replay would take the next frame's input and run ahead.
TEST_F(Recorder_Fixture, AllEightButtonsReplayAsPlayed) {
    std::vector<uint32_t> pictures;
    for (int32_t f = 0; f < 200; f++) {
        const int pad1 = f >= 100 && f < 110 ? 0xFF : (f * 5) & 0x7F;
        ASSERT_EQ(rig.rec.advance_frame(joypads_t(uint16_t(pad1))), nullptr);
        rig.fetch(nullptr);
        pictures.push_back(shown_picture());
    }
    rig.rec.seek(60);
    while (rig.rec.tell() < 200) {
        const int32_t f = rig.rec.tell();
        rig.rec.play_forward();
        ASSERT_EQ(rig.rec.tell(), f + 1);
        ASSERT_EQ(shown_picture(), pictures[size_t(f)]) << f;
    }
}

TEST_F(Recorder_Fixture, ReplayFillsInMissingFilmKeyframes) {
    record_to(4000);
    // Drop the keyframe of period 1 as a film read from a sparse file would.
    Nes_Snapshot* s = rig.film.edit_snapshot_slot(1800);
    ASSERT_NE(s, nullptr);
    s->frame = Nes_Snapshot::empty_frame;
    ASSERT_EQ(rig.film.find_snapshot(2000)->frame, 0);
    rig.rec.seek(1700);
    while (rig.rec.tell() < 1900) rig.rec.play_forward();
    const Nes_Snapshot* k = rig.film.find_snapshot(2000);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->frame, 1800);
}

TEST_F(Recorder_Fixture, NearestKeyframeSnapsWithin45Seconds) {
    record_to(1100);
    // Ring keyframes every 60 frames, film keyframe at 0.
    EXPECT_EQ(rig.rec.nearest_keyframe(1000), 1020) << "a tie goes to the later one";
    EXPECT_EQ(rig.rec.nearest_keyframe(989), 960);
    EXPECT_EQ(rig.rec.nearest_keyframe(0), 0);
    EXPECT_EQ(rig.rec.nearest_keyframe(1100), 1100) << "the end stays";
    EXPECT_EQ(rig.rec.nearest_keyframe(-20), -20);
}

TEST_F(Recorder_Fixture, NearestKeyframeWithFilmKeyframesOnly) {
    record_to(4000);
    // Attaching at frame 0 empties the ring and emulates nothing.
    rig.rec.attach_film(&rig.film, 0);
    ASSERT_EQ(rig.rec.recent_keyframe(960), nullptr);
    EXPECT_EQ(rig.rec.nearest_keyframe(1000), 1800);
    EXPECT_EQ(rig.rec.nearest_keyframe(500), 0);
    EXPECT_EQ(rig.rec.nearest_keyframe(3700), 3600);
}

TEST_F(Recorder_Fixture, ResetForgetsTheHistory) {
    record_to(700);
    rig.rec.step_back();
    rig.rec.reset(true, false);
    EXPECT_TRUE(rig.film.empty());
    EXPECT_EQ(rig.rec.tell(), 0);
    EXPECT_FALSE(rig.rec.reversing());
    EXPECT_EQ(rig.rec.recent_keyframe(600), nullptr);
    EXPECT_EQ(rig.rec.recent_keyframe(0), nullptr);
    ASSERT_EQ(rig.record(), nullptr);
    EXPECT_EQ(rig.film.begin(), 0);
    EXPECT_EQ(rig.film.end(), 1);
}

TEST_F(Recorder_Fixture, LoadingAStateKeepsTheHistory) {
    record_to(200);
    Nes_Free_Snapshot s;
    rig.rec.save_state(&s);
    // Seeks load keyframes all the time; only snapshot_loaded starts afresh.
    rig.rec.load_state(s);
    EXPECT_EQ(rig.film.end(), 200);
    rig.rec.snapshot_loaded(s);
    EXPECT_TRUE(rig.film.empty());
    EXPECT_EQ(rig.rec.tell(), 200);
}

// Frame numbers below 0 never come from a film this program reads, but the
// ring and the cache must stay inside their arrays whatever the machine's count.
TEST_F(Recorder_Fixture, NegativeFramesStayInsideTheRing) {
    record_to(10);
    rig.rec.machine().frames_run = -120;
    EXPECT_STREQ(rig.rec.advance_frame({}), err_corrupt_file) << "the film refuses the frame";
    rig.rec.attach_film(nullptr, 0);
    rig.rec.machine().frames_run = -120;
    EXPECT_EQ(rig.rec.advance_frame({}), nullptr);
    EXPECT_NE(rig.rec.recent_keyframe(-120), nullptr);
    EXPECT_EQ(rig.rec.reverse_frame_of(-1), rig.rec.reverse_frame_of(119 + 120));
    // Without a film there is nothing to move in.
    rig.rec.step_back();
    rig.rec.play_forward();
    rig.rec.seek(5);
    EXPECT_FALSE(rig.rec.reversing());
}

// The tick trims the history every frame (to five minutes unless recording
// indefinitely), starting with the empty film right after a cartridge opens.
TEST_F(Recorder_Fixture, HistoryTrimmedLikeTheTickStaysPlayable) {
    auto tick_trims = [&] {
        Nes_Film& film = rig.film;
        film.trim(film.begin(), film.clamp(rig.rec.tell())); // a newly pressed button
        film.trim(film.clamp(film.end() - 18000), film.end());
    };
    tick_trims();
    EXPECT_TRUE(rig.film.empty());
    EXPECT_EQ(rig.film.block_count(), 0);
    std::vector<uint32_t> pictures;
    for (int32_t f = 0; f < 20000; f++) {
        tick_trims();
        ASSERT_EQ(rig.record(), nullptr);
        pictures.push_back(picture_crc(*rig.rec.frame()));
    }
    tick_trims();
    EXPECT_EQ(rig.film.begin(), 2000);
    EXPECT_EQ(rig.film.end(), 20000);
    // The oldest frames kept are reached from the keyframe before them.
    rig.rec.seek(rig.film.begin());
    EXPECT_EQ(rig.rec.tell(), 2000);
    for (int32_t f = 2000; f < 2010; f++) {
        rig.rec.play_forward();
        ASSERT_EQ(picture_crc(*rig.rec.frame()), pictures[size_t(f)]) << f;
    }
    while (rig.rec.tell() > 2000) rig.rec.step_back();
    EXPECT_EQ(picture_crc(*rig.rec.frame()), pictures[2000]);
    rig.rec.step_back();
    EXPECT_EQ(rig.rec.tell(), 2000) << "the start of the kept history";
}

TEST_F(Recorder_Fixture, PictureBufferHoldsEveryCachedFrame) {
    EXPECT_EQ(rig.rec.picture_rows(), 14402);
    record_to(120);
    rig.rec.step_back();
    const uint8_t* base = rig.pixels.data() + Nes_Emu::picture_row_bytes;
    for (int32_t f = 60; f < 120; f++) {
        const frame_report_t& r = rig.rec.reverse_frame_of(f)->report;
        const int slot = int(r.first_row - 1) / 240;
        EXPECT_EQ(r.first_row, 1 + 240 * slot);
        EXPECT_EQ(r.picture_start, base + long(r.first_row) * Nes_Emu::picture_row_bytes + 8);
    }
}

} // namespace
