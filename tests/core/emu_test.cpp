// The facade: fades around discontinuities, stale samples, joypad bytes,
// channel routing and frames run without a frame record.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/nes_cartridge.h"
#include "core/nes_emu.h"
#include "core/sound_buffers.h"
#include "core/sound_unit.h"

namespace {

class Test_Emu : public Nes_Emu {
public:
    void want_fades(bool in, bool out) {
        fade_in = in;
        fade_out = out;
    }
    bool fade_in_pending() const { return fade_in; }
    void drop_frame_record() { set_frame(nullptr); }
};

// A program that plays a square wave, so that frames carry sound.
std::vector<uint8_t> tone_program() {
    return {
        0xA9, 0x01, 0x8D, 0x15, 0x40, // LDA #1; STA $4015
        0xA9, 0xBF, 0x8D, 0x00, 0x40, // duty, constant volume 15
        0xA9, 0x80, 0x8D, 0x02, 0x40, // period low
        0xA9, 0x01, 0x8D, 0x03, 0x40, // period high, length
        0x4C, 0x14, 0x80,             // spin
    };
}

class Emu_Fixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(emu.set_output_rate(44100, &buffer), nullptr);
        cart.grow_prg(0x8000);
        cart.grow_chr(0x2000);
        std::memset(cart.prg(), 0xEA, 0x8000);
        std::vector<uint8_t> program = tone_program();
        std::memcpy(cart.prg(), program.data(), program.size());
        set_le16(cart.prg() + 0x7FFC, 0x8000);
        set_le16(cart.prg() + 0x7FFA, 0x9000);
        set_le16(cart.prg() + 0x7FFE, 0x9000);
        cart.prg()[0x1000] = 0x40;
        ASSERT_EQ(emu.load_cartridge(&cart), nullptr);
    }

    Nes_Cartridge cart;
    Nes_Buffer buffer;
    Test_Emu emu;
};

TEST_F(Emu_Fixture, FadeInNeedsAFullStretch) {
    std::vector<int16_t> short_read(383, 1000);
    emu.want_fades(true, false);
    emu.apply_fades(short_read.data(), long(short_read.size()));
    EXPECT_EQ(short_read, std::vector<int16_t>(383, 1000)) << "too short to fade";
    EXPECT_FALSE(emu.fade_in_pending()) << "the request is dropped";

    std::vector<int16_t> samples(500, 1000);
    emu.want_fades(true, false);
    emu.apply_fades(samples.data(), long(samples.size()));
    EXPECT_EQ(samples[0], 0);
    EXPECT_EQ(samples[100], (100 * 85 * 1000) >> 15);
    EXPECT_EQ(samples[383], (383 * 85 * 1000) >> 15);
    EXPECT_EQ(samples[384], 1000);

    std::vector<int16_t> negative(384, -1000);
    emu.want_fades(true, false);
    emu.apply_fades(negative.data(), 384);
    EXPECT_EQ(negative[1], (85 * -1000) >> 15) << "arithmetic shift rounds toward minus";
}

TEST_F(Emu_Fixture, FadeOutScalesTheTailAndRequestsAFadeIn) {
    std::vector<int16_t> samples(1000, 2000);
    emu.want_fades(false, true);
    emu.apply_fades(samples.data(), 1000);
    for (int i = 0; i < 616; i++) ASSERT_EQ(samples[i], 2000) << i;
    for (int j = 0; j < 384; j++) ASSERT_EQ(samples[616 + j], ((32768 - 85 * j) * 2000) >> 15) << j;
    EXPECT_TRUE(emu.fade_in_pending());

    std::vector<int16_t> few(10, 2000);
    emu.want_fades(false, true);
    emu.apply_fades(few.data(), 10);
    EXPECT_EQ(few, std::vector<int16_t>(10, 2000));
    EXPECT_TRUE(emu.fade_in_pending()) << "a fade-in is requested even when nothing was faded";
}

TEST_F(Emu_Fixture, UnreadSamplesAreDroppedBeforeTheNextFrame) {
    ASSERT_EQ(emu.advance_frame({}), nullptr);
    int32_t first = emu.frame()->samples_out;
    EXPECT_GT(first, 700);
    EXPECT_LT(first, 760);
    ASSERT_EQ(emu.advance_frame({}), nullptr);
    EXPECT_LT(emu.frame()->samples_out, 760) << "only the second frame's samples";

    std::vector<int16_t> out(4096);
    long n = emu.fetch_samples(out.data(), long(out.size()));
    EXPECT_EQ(n, emu.frame()->samples_out);
    EXPECT_EQ(out[0], 0) << "the new sound fades in";
    bool any_sound = false;
    for (long i = 384; i < n; i++) any_sound |= out[i] != 0;
    EXPECT_TRUE(any_sound);
}

TEST_F(Emu_Fixture, FrameRecordDescribesTheFrame) {
    ASSERT_EQ(emu.advance_frame(joypads_t(0x80FF)), nullptr);
    EXPECT_EQ(emu.machine().joypads, joypads_t(0x80FF));
    const frame_report_t& f = *emu.frame();
    EXPECT_EQ(f.sample_channels, 1);
    EXPECT_EQ(f.picture_start, nullptr) << "no picture buffer attached";
    EXPECT_EQ(f.color_codes[252], 15);
    EXPECT_EQ(f.color_codes[254], 48);
    EXPECT_EQ(f.color_codes[255], 15);
    EXPECT_EQ(emu.channel_count(), 5);

    std::vector<uint8_t> pixels(size_t(emu.picture_rows() + 1) * Nes_Emu::picture_row_bytes);
    emu.attach_picture_buffer(pixels.data() + Nes_Emu::picture_row_bytes,
                              Nes_Emu::picture_row_bytes);
    ASSERT_EQ(emu.advance_frame({}), nullptr);
    EXPECT_EQ(emu.frame()->picture_start, pixels.data() + Nes_Emu::picture_row_bytes + 8);
    EXPECT_EQ(emu.frame()->row_stride, Nes_Emu::picture_row_bytes);
}

TEST_F(Emu_Fixture, FrameWithoutRecordProducesNoSound) {
    ASSERT_EQ(emu.advance_frame({}), nullptr);
    frame_report_t before = *emu.frame();
    std::vector<int16_t> out(4096);
    emu.fetch_samples(out.data(), long(out.size()));
    frame_report_t* record = emu.frame();

    emu.drop_frame_record();
    int32_t frames = emu.frame_count();
    ASSERT_EQ(emu.advance_frame({}), nullptr);
    EXPECT_EQ(emu.frame_count(), frames + 1);
    EXPECT_EQ(buffer.samples_ready(), 0);
    EXPECT_EQ(std::memcmp(record, &before, sizeof before), 0) << "the record is left alone";
}

TEST_F(Emu_Fixture, SampleRateChangesBetweenFrames) {
    std::vector<int16_t> out(4096);
    for (long rate : {44100L, 8000L, 6000L, 48000L, 22050L, 44100L}) {
        SCOPED_TRACE(rate);
        ASSERT_EQ(emu.set_output_rate(rate, &buffer), nullptr);
        for (int i = 0; i < 3; i++) {
            ASSERT_EQ(emu.advance_frame({}), nullptr);
            long n = emu.fetch_samples(out.data(), long(out.size()));
            double expected = double(rate) * emu.machine().ppu().vblank_due / cpu_clock_rate;
            EXPECT_NEAR(double(n), expected, 1.5);
        }
    }
}

TEST_F(Emu_Fixture, CloseAndReload) {
    emu.close();
    EXPECT_FALSE(emu.cartridge_loaded());
    emu.close();
    ASSERT_EQ(emu.load_cartridge(&cart), nullptr);
    ASSERT_EQ(emu.load_cartridge(&cart), nullptr);
    EXPECT_TRUE(emu.cartridge_loaded());
    EXPECT_EQ(emu.frame_count(), 0);
    ASSERT_EQ(emu.advance_frame({}), nullptr);
}

} // namespace
