// The slider's history preview: which keyframe a slider position shows, its
// picture against the frame as it was played, and that reading the history
// for it leaves the film and the recorder exactly as they were. The rig's
// cartridge draws every frame from the input so far and skips its joypad
// read every eighth frame, so a wrong keyframe or a wrong input shows in the
// picture's CRC.
#include <gtest/gtest.h>

#include <vector>

#include "core/composite_filter.h"
#include "frontend/commands.h"
#include "frontend/history_preview.h"
#include "io/data_reader.h"
#include "io/snapshot.h"
#include "tests/support/recorder_rig.h"

namespace {

// A short period, so that 3000 frames fill four blocks of 960 and most
// keyframes lie in blocks the recorder does not have open.
constexpr int32_t period = 120;
constexpr int32_t recorded = 3000;

struct Played {
    Recorder_Rig rig;
    std::vector<uint32_t> crcs; // picture CRC of every frame as it was played

    void start() {
        ASSERT_EQ(rig.open(rig_cartridge_image()), nullptr);
        rig.film.clear(period);
        rig.rec.attach_film(&rig.film, rig.film.begin());
    }
    void play(int32_t frames) {
        for (int32_t i = 0; i < frames; i++) {
            ASSERT_EQ(int32_t(crcs.size()), rig.rec.tell());
            ASSERT_EQ(rig.record(), nullptr);
            crcs.push_back(picture_crc(*rig.rec.frame()));
        }
    }
    std::vector<uint8_t> film_bytes() {
        Mem_File_Writer out;
        EXPECT_EQ(rig.film.save(out, rig.film.begin(), rig.film.end(), rig.film.period()), nullptr);
        return out.bytes();
    }
};

class Preview_Test : public ::testing::Test {
protected:
    void SetUp() override {
        played.start();
        played.play(recorded);
        ASSERT_EQ(filter.prepare(), nullptr);
        ASSERT_EQ(preview.take_colors(filter), nullptr);
    }
    Nes_Recorder& rec() { return played.rig.rec; }
    Nes_Film& film() { return played.rig.film; }

    Played played;
    Composite_Filter filter;
    History_Preview preview;
};

TEST_F(Preview_Test, ShowsTheKeyframeADragLandsOnAsItWasPlayed) {
    struct Case {
        const char* name;
        int32_t position, keyframe;
    } cases[] = {
        {"the start", 0, 0},
        {"the film's keyframe nearer than the ring's", 100, 120},
        {"a ring keyframe between the film's", 1000, 1020},
        {"a tie goes to the later one", 1050, 1080},
        {"a film keyframe in a stored block", 1900, 1920},
        {"the open block", 2890, 2880},
        {"near the end", 2995, 2940},
        {"the end, where nothing was played yet", recorded, 2940},
        {"beyond the end", recorded + 500, 2940},
        {"before the start", -40, 0},
    };
    const int open_block = film().open_index();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t k = History_Preview::keyframe_for(rec(), c.position);
        EXPECT_EQ(k, c.keyframe);
        if (c.position > 0 && c.position < recorded) {
            EXPECT_EQ(k, rec().nearest_keyframe(c.position)) << "where a drag lands";
        }
        ASSERT_TRUE(preview.show(rec(), played.rig.cart, c.position));
        EXPECT_EQ(preview.frame(), c.keyframe);
        EXPECT_EQ(preview.crc(), played.crcs[size_t(c.keyframe)]);
        EXPECT_EQ(preview.time_text(), position_text(c.keyframe));
        EXPECT_EQ(film().open_index(), open_block) << "no block was opened";
    }
    EXPECT_EQ(position_text(1920), "0:32");

    // The picture is the one a drag there shows: the recorder's own frame
    // after seeking there, in the filter's colours.
    uint8_t rgb[512 * 3];
    composite_setup_t setup = filter.setup();
    setup.rgb_out = rgb;
    ASSERT_EQ(filter.configure(setup), nullptr);
    ASSERT_TRUE(preview.show(rec(), played.rig.cart, 1900));
    rec().seek(1920);
    rec().play_forward();
    const frame_report_t& f = *rec().frame();
    int wrong = 0;
    for (int y = 0; y < 240; y++) {
        for (int x = 0; x < 256; x++) {
            const uint8_t* c =
                &rgb[(f.color_codes[f.picture_start[y * f.row_stride + x]] & 0x1FF) * 3];
            const uint32_t want = 0xFF000000u | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
            if (preview.pixels()[y * 256 + x] != want) wrong++;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(Preview_Test, KeepsThePictureUntilTheKeyframeChanges) {
    ASSERT_TRUE(preview.show(rec(), played.rig.cart, 1900));
    ASSERT_TRUE(preview.show(rec(), played.rig.cart, 1910));
    ASSERT_TRUE(preview.show(rec(), played.rig.cart, 1920));
    EXPECT_EQ(preview.decodes(), 1);
    ASSERT_TRUE(preview.show(rec(), played.rig.cart, 2000));
    EXPECT_EQ(preview.decodes(), 2);
    preview.forget();
    ASSERT_TRUE(preview.show(rec(), played.rig.cart, 2000));
    EXPECT_EQ(preview.decodes(), 3);
}

TEST_F(Preview_Test, HistoryTrimmedAfterAKeyframeShowsTheFirstOneInside) {
    film().trim(1000, film().end());
    ASSERT_EQ(film().begin(), 1000);
    // A drag to the start lands on frame 1000, which is no keyframe; the
    // keyframe before it (960) lies outside the history.
    EXPECT_EQ(rec().nearest_keyframe(1000), 1000);
    EXPECT_EQ(rec().keyframe_before(1000), 960);
    EXPECT_EQ(History_Preview::keyframe_for(rec(), 0), 1020);
    ASSERT_TRUE(preview.show(rec(), played.rig.cart, 0));
    EXPECT_EQ(preview.crc(), played.crcs[1020]);
}

TEST(Preview, NothingToShowWithoutAHistory) {
    Recorder_Rig rig;
    ASSERT_EQ(rig.open(rig_cartridge_image()), nullptr);
    Composite_Filter filter;
    ASSERT_EQ(filter.prepare(), nullptr);
    History_Preview preview;
    EXPECT_FALSE(preview.show(rig.rec, rig.cart, 0)) << "no colours yet";
    ASSERT_EQ(preview.take_colors(filter), nullptr);
    EXPECT_EQ(History_Preview::keyframe_for(rig.rec, 0), Nes_Snapshot::empty_frame);
    EXPECT_FALSE(preview.show(rig.rec, rig.cart, 0));
}

// Previews asked for between recorded frames, in blocks the recorder has
// open and in stored ones, change nothing: the film saved afterwards has the
// same bytes as one recorded without them, and every frame the same picture.
TEST(Preview, ReadingTheHistoryLeavesTheRecordingAsItWas) {
    Played quiet, watched;
    quiet.start();
    watched.start();
    quiet.play(recorded);
    watched.play(recorded);
    Composite_Filter filter;
    ASSERT_EQ(filter.prepare(), nullptr);
    History_Preview preview;
    ASSERT_EQ(preview.take_colors(filter), nullptr);
    for (int32_t i = 0; i < 300; i++) {
        const int32_t position = (i * 977) % (recorded + i);
        preview.show(watched.rig.rec, watched.rig.cart, position);
        quiet.play(1);
        watched.play(1);
    }
    EXPECT_GT(preview.decodes(), 100);
    EXPECT_EQ(watched.crcs, quiet.crcs);
    EXPECT_EQ(watched.film_bytes(), quiet.film_bytes());
}

} // namespace
