#include "core/composite_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/nes_emu.h"

namespace {

constexpr int row_bytes = 272;

// A picture laid out as the front-end allocates it (one spare row in front of
// the base, 8 margin bytes on each side of a row), with the fields the filter
// reads from a frame record.
struct Picture {
    std::vector<uint8_t> memory = std::vector<uint8_t>((242 + 1) * row_bytes, 0);
    uint8_t* picture_start = memory.data() + row_bytes + 8;
    int32_t row_stride = row_bytes;
    int32_t chroma_phase = 0;
    uint16_t color_codes[256] = {};

    Picture() = default;
    Picture(const Picture& o)
        : memory(o.memory), picture_start(memory.data() + (o.picture_start - o.memory.data())),
          row_stride(o.row_stride), chroma_phase(o.chroma_phase) {
        std::memcpy(color_codes, o.color_codes, sizeof color_codes);
    }
    Picture& operator=(const Picture&) = delete;

    uint8_t* row(int y) { return picture_start + y * row_stride; }
    void fill(uint8_t byte) {
        for (int y = 0; y < 240; y++) std::memset(row(y) - 8, byte, row_bytes);
    }
};

Picture uniform_picture(int code) {
    Picture p;
    p.color_codes[0] = uint16_t(code);
    return p;
}

Picture random_picture(uint32_t seed) {
    std::mt19937 rng(seed);
    Picture p;
    for (auto& b : p.memory) b = uint8_t(rng());
    for (auto& c : p.color_codes) c = uint16_t(rng() % 512);
    return p;
}

// Output with a guard area after each row and after the last row.
struct Output {
    int width, height, pitch_pixels;
    std::vector<uint16_t> pixels;
    static constexpr uint16_t guard = 0xA5A5;

    Output(int w = 602, int h = 240)
        : width(w), height(h), pitch_pixels(w + 10),
          pixels(size_t(pitch_pixels) * (h + 1) + 10, guard) {}
    uint16_t* data() { return pixels.data(); }
    long pitch() const { return pitch_pixels * 2L; }
    uint16_t at(int x, int y) const { return pixels[size_t(y) * pitch_pixels + x]; }
    std::vector<uint16_t> row(int y) const {
        auto first = pixels.begin() + size_t(y) * pitch_pixels;
        return std::vector<uint16_t>(first, first + width);
    }
    // Nothing written outside width x height.
    void expect_guards_intact() const {
        for (size_t i = 0; i < pixels.size(); i++) {
            size_t y = i / pitch_pixels, x = i % pitch_pixels;
            if (y < size_t(height) && x < size_t(width)) continue;
            ASSERT_EQ(pixels[i], guard) << "wrote outside the picture at row " << y << " x " << x;
        }
    }
};

Output convert(const Composite_Filter& filter, Picture& p) {
    Output out(filter.output_width(), filter.output_height());
    const_cast<Composite_Filter&>(filter).convert_frame(p, out.data(), out.pitch());
    return out;
}

uint16_t rgb565(const uint8_t* rgb) {
    return uint16_t(((rgb[0] >> 3) << 11) | ((rgb[1] >> 2) << 5) | (rgb[2] >> 3));
}

// The conversion written out from its definition: every input pixel j (black
// before pixel 0, and pixels 256-258 showing palette entry 252) adds its 14
// taps from output pixel 7 x floor((j - 1) / 3) + 2 x ((j - 1) mod 3) on.
std::vector<uint16_t> reference_row(const Composite_Filter& f, const uint8_t* row,
                                    const uint16_t* codes, int burst, int crop_left) {
    int width = f.output_width();
    int last = width / 14 * 6;
    std::vector<uint32_t> sums(width, 0);
    for (int j = -4; j <= last; j++) {
        int code = 0x0F;
        if (j >= 0) {
            int x = crop_left + j;
            code = codes[(x >= 256 && x <= 258) ? 252 : row[x]] & 0x1FF;
        }
        int cell = floor_div(j - 1, 3), phase = floor_mod(j - 1, 3);
        const uint32_t* k = f.kernel(code, burst);
        for (int t = 0; t < 14; t++) {
            int x = 7 * cell + 2 * phase + t;
            if (x >= 0 && x < width) sums[x] += k[14 * phase + t];
        }
    }
    std::vector<uint16_t> out;
    for (uint32_t s : sums) {
        uint32_t m = (s >> 9) & 0x00300C03;
        uint32_t v = (s | (0x20280A02 - m)) & (0x20280A02 - 2 * m);
        out.push_back(
            uint16_t((((v >> 24) & 0x1F) << 11) | (((v >> 13) & 0x3F) << 5) | ((v >> 4) & 0x1F)));
    }
    return out;
}

class CompositeFilterTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(filter.prepare(), nullptr); }

    std::vector<uint8_t> colors(composite_setup_t setup = {}) {
        std::vector<uint8_t> rgb(512 * 3, 0xEE);
        setup.rgb_out = rgb.data();
        EXPECT_EQ(filter.configure(setup), nullptr);
        return rgb;
    }

    Composite_Filter filter;
};

TEST_F(CompositeFilterTest, DefaultsGiveRowsOf602PixelsAnd240Rows) {
    EXPECT_EQ(filter.output_width(), 602);
    EXPECT_EQ(filter.output_height(), 240);
    Picture p = random_picture(1);
    Output out = convert(filter, p);
    out.expect_guards_intact();
}

TEST_F(CompositeFilterTest, UniformFrameShowsTheColourOfItsCodeAcrossTheRow) {
    // Pixels 9-594 are reached by no pixel outside the picture.
    for (int average : {1, 0}) {
        composite_setup_t setup;
        setup.average_bursts = average;
        std::vector<uint8_t> rgb = colors(setup);
        for (int code = 0; code < 512; code++) {
            Picture p = uniform_picture(code);
            for (int phase = 0; phase < 3; phase++) {
                SCOPED_TRACE(testing::Message()
                             << "code " << code << " average " << average << " phase " << phase);
                p.chroma_phase = phase;
                Output out = convert(filter, p);
                uint16_t want = rgb565(&rgb[code * 3]);
                for (int y : {0, 1, 2, 239})
                    for (int x = 9; x <= 594; x++) ASSERT_EQ(out.at(x, y), want) << x << "," << y;
            }
        }
    }
}

TEST_F(CompositeFilterTest, PaletteFollowsTheSignalModel) {
    std::vector<uint8_t> rgb = colors();
    auto c = [&](int code) { return &rgb[code * 3]; };
    auto luma = [&](int code) {
        return 0.299 * c(code)[0] + 0.587 * c(code)[1] + 0.114 * c(code)[2];
    };

    EXPECT_EQ(c(0x0F)[0] | c(0x0F)[1] | c(0x0F)[2], 0) << "$0F is black";
    for (int k = 0; k < 3; k++) EXPECT_GE(c(0x30)[k], 250) << "$30 is white";
    for (int k = 0; k < 3; k++) EXPECT_GE(c(0x20)[k], 250) << "$20 is white";

    for (int row = 0; row < 4; row++) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        int grey = row << 4;
        EXPECT_TRUE(c(grey)[0] == c(grey)[1] && c(grey)[1] == c(grey)[2]) << "hue 0 is grey";
        EXPECT_TRUE(c(grey + 13)[0] == c(grey + 13)[1] && c(grey + 13)[1] == c(grey + 13)[2]);
        EXPECT_LT(luma(grey + 13), luma(grey)) << "hue 13 is the row's low level";
        if (row > 0) {
            EXPECT_GE(luma(grey), luma(grey - 16)) << "rows get brighter";
        }
        for (int emphasis = 0; emphasis < 8; emphasis++)
            for (int hue : {14, 15}) {
                int code = emphasis << 6 | grey | hue;
                EXPECT_EQ(c(code)[0] | c(code)[1] | c(code)[2], 0) << "code " << code;
            }
    }

    // Hue numbers step round the colour wheel: 2 blue, 6 red, 10 green.
    struct Case {
        const char* name;
        int code;
        int strongest;
    } hues[] = {{"$12 blue", 0x12, 2}, {"$16 red", 0x16, 0}, {"$1A green", 0x1A, 1},
                {"$22 blue", 0x22, 2}, {"$26 red", 0x26, 0}, {"$2A green", 0x2A, 1}};
    for (const Case& h : hues) {
        SCOPED_TRACE(h.name);
        for (int k = 0; k < 3; k++)
            if (k != h.strongest) {
                EXPECT_GT(c(h.code)[h.strongest], c(h.code)[k] + 40);
            }
    }

    // Every emphasis darkens the greys, more bits darken more, and all three
    // darken every colour that is not already black. (A single bit adds a
    // tint, which can lift a dark saturated colour a little.)
    for (int row = 0; row < 4; row++) {
        SCOPED_TRACE(testing::Message() << "grey row " << row);
        int grey = row << 4;
        for (int emphasis = 1; emphasis < 8; emphasis++)
            EXPECT_LT(luma(emphasis << 6 | grey), luma(grey)) << "emphasis " << emphasis;
        for (int one : {1, 2, 4})
            EXPECT_LT(luma(7 << 6 | grey), luma(one << 6 | grey)) << "emphasis " << one;
    }
    for (int code = 0; code < 64; code++) {
        SCOPED_TRACE(testing::Message() << "code " << code);
        if ((code & 15) < 14 && luma(code) > 0) {
            EXPECT_LT(luma(7 << 6 | code), luma(code));
        }
    }
    // A single emphasis bit tints towards its own colour.
    EXPECT_GT(c(0x70)[0], c(0x70)[2]) << "red emphasis on white";
    EXPECT_GT(c(0xB0)[1], c(0xB0)[0]) << "green emphasis on white";
    EXPECT_GT(c(0x130)[2], c(0x130)[1]) << "blue emphasis on white";
}

TEST_F(CompositeFilterTest, MatchesTheDefinitionAtEveryPixel) {
    struct Case {
        const char* name;
        int average_bursts, phase;
        int crop_left, crop_top, crop_right, crop_bottom;
    } cases[] = {
        {"defaults", 1, 0, 0, 0, 0, 0},
        {"defaults ignore phase 2", 1, 2, 0, 0, 0, 0},
        {"burst 0", 0, 0, 0, 0, 0, 0},
        {"burst 1", 0, 1, 0, 0, 0, 0},
        {"burst 2", 0, 2, 0, 0, 0, 0},
        {"phase out of range", 0, 4, 0, 0, 0, 0},
        {"crop 1 left", 0, 1, 1, 0, 0, 0},
        {"crop 5 left", 1, 0, 5, 0, 0, 0},
        {"crop 8 each side", 0, 2, 8, 8, 8, 8},
        {"crop 3 left 2 right", 0, 0, 3, 0, 2, 0},
        {"crop 7 left, reads margin", 0, 1, 7, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        composite_setup_t setup;
        setup.average_bursts = c.average_bursts;
        setup.crop_left = c.crop_left;
        setup.crop_top = c.crop_top;
        setup.crop_right = c.crop_right;
        setup.crop_bottom = c.crop_bottom;
        ASSERT_EQ(filter.configure(setup), nullptr);
        Picture p = random_picture(7);
        p.chroma_phase = c.phase;
        Output out = convert(filter, p);
        out.expect_guards_intact();
        int burst = c.average_bursts ? 0 : c.phase % 3;
        for (int y = 0; y < filter.output_height(); y++) {
            std::vector<uint16_t> want =
                reference_row(filter, p.row(y + c.crop_top), p.color_codes, burst, c.crop_left);
            ASSERT_EQ(out.row(y), want) << "row " << y;
            burst = (burst + 1) % 3;
        }
    }
}

TEST_F(CompositeFilterTest, PixelZeroIsThePhaseTwoPixelOfTheCellBeforeTheRow) {
    // Pixel 0 belongs to cell -1 at phase 2, so it decodes exactly as pixel 3
    // (cell 0, phase 2) seven output pixels further left, with its first three
    // taps falling before the row.
    composite_setup_t setup;
    setup.average_bursts = 0;
    filter.configure(setup);
    Picture black = uniform_picture(0x0F);
    Output base = convert(filter, black);
    for (int code : {0x30, 0x16, 0x12, 0x1A}) {
        SCOPED_TRACE(testing::Message() << "code " << code);
        Output lit[4];
        for (int pixel : {0, 3}) {
            Picture p = uniform_picture(0x0F);
            p.color_codes[1] = uint16_t(code);
            for (int y = 0; y < 240; y++) p.row(y)[pixel] = 1;
            lit[pixel] = convert(filter, p);
        }
        for (int y : {0, 1, 2}) {
            bool changed = false;
            for (int x = 0; x <= 10; x++) {
                ASSERT_EQ(lit[0].at(x, y), lit[3].at(x + 7, y)) << x << "," << y;
                changed |= lit[0].at(x, y) != base.at(x, y);
            }
            EXPECT_TRUE(changed);
            for (int x = 11; x < 602; x++) ASSERT_EQ(lit[0].at(x, y), base.at(x, y)) << x;
        }
    }
}

TEST_F(CompositeFilterTest, TableIsBuiltOncePerParameterSet) {
    EXPECT_EQ(filter.table_builds(), 1);
    std::vector<uint32_t> defaults(filter.kernel(0, 0), filter.kernel(0, 0) + 512 * 128);

    composite_setup_t setup;
    filter.configure(setup);
    EXPECT_EQ(filter.table_builds(), 1) << "same parameters";

    setup.crop_left = 6;
    setup.crop_top = 8;
    std::vector<uint8_t> rgb(512 * 3, 0);
    setup.rgb_out = rgb.data();
    filter.configure(setup);
    EXPECT_EQ(filter.table_builds(), 1) << "crop and rgb_out do not shape the table";
    EXPECT_EQ(filter.output_width(), 588);
    EXPECT_EQ(rgb[0x30 * 3], 254) << "colours written without a rebuild";

    setup.luma_gain = 0.25;
    filter.configure(setup);
    EXPECT_EQ(filter.table_builds(), 2);
    filter.configure(setup);
    EXPECT_EQ(filter.table_builds(), 2);

    float coefficients[6] = {0.956f, 0.621f, -0.272f, -0.647f, -1.105f, 1.702f};
    setup.decoder_coefficients = coefficients;
    filter.configure(setup);
    EXPECT_EQ(filter.table_builds(), 3);
    coefficients[0] = 0.9f; // same pointer, new contents
    filter.configure(setup);
    EXPECT_EQ(filter.table_builds(), 4);

    // Back to the defaults: the same table as the first build.
    filter.configure(composite_setup_t());
    EXPECT_EQ(filter.table_builds(), 5);
    EXPECT_TRUE(std::equal(defaults.begin(), defaults.end(), filter.kernel(0, 0)));
}

TEST_F(CompositeFilterTest, CropSetsTheOutputSize) {
    struct Case {
        const char* name;
        int left, top, right, bottom;
        int width, height;
    } cases[] = {
        {"none", 0, 0, 0, 0, 602, 240},
        {"6 left", 6, 0, 0, 0, 588, 240},
        {"3 left: same chunks", 3, 0, 0, 0, 602, 240},
        {"4 left: one chunk less", 4, 0, 0, 0, 588, 240},
        {"8 right", 0, 0, 8, 0, 588, 240},
        {"8 top and bottom", 0, 8, 0, 8, 602, 224},
        {"negative counts as none", -8, -8, -8, -8, 602, 240},
        {"everything", 256, 240, 0, 0, 0, 0},
        {"more than everything", 0, 0, 100000, 100000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        composite_setup_t setup;
        setup.crop_left = c.left;
        setup.crop_top = c.top;
        setup.crop_right = c.right;
        setup.crop_bottom = c.bottom;
        ASSERT_EQ(filter.configure(setup), nullptr);
        EXPECT_EQ(filter.output_width(), c.width);
        EXPECT_EQ(filter.output_height(), c.height);
        Picture p = random_picture(3);
        Output out = convert(filter, p);
        out.expect_guards_intact();
    }
}

TEST_F(CompositeFilterTest, WritesBlackIndexPastThePictureAndNothingElse) {
    composite_setup_t setup;
    setup.crop_top = 4;
    setup.crop_bottom = 2;
    filter.configure(setup);
    Picture p = random_picture(5);
    std::vector<uint8_t> before = p.memory;
    convert(filter, p);
    for (size_t i = 0; i < p.memory.size(); i++) {
        long offset = long(i) - (p.picture_start - p.memory.data());
        long y = offset >= 0 ? offset / row_bytes : -1, x = offset >= 0 ? offset % row_bytes : -1;
        if (y >= 4 && y < 238 && x >= 256 && x <= 258)
            EXPECT_EQ(p.memory[i], 252) << "row " << y << " pixel " << x;
        else
            ASSERT_EQ(p.memory[i], before[i]) << "row " << y << " pixel " << x;
    }
}

TEST_F(CompositeFilterTest, BurstPhaseOnlyMattersWithoutAveraging) {
    // Every row the same, so that the only difference between rows is the
    // burst phase, which advances by one per row.
    Picture p = random_picture(9);
    for (int y = 1; y < 240; y++) std::memcpy(p.row(y) - 8, p.row(0) - 8, row_bytes);

    Output phase[3];
    for (int b = 0; b < 3; b++) {
        p.chroma_phase = b;
        phase[b] = convert(filter, p);
    }
    EXPECT_EQ(phase[0].pixels, phase[1].pixels);
    EXPECT_EQ(phase[0].pixels, phase[2].pixels);

    composite_setup_t setup;
    setup.average_bursts = 0;
    filter.configure(setup);
    for (int b = 0; b < 3; b++) {
        p.chroma_phase = b;
        phase[b] = convert(filter, p);
    }
    EXPECT_NE(phase[0].row(0), phase[1].row(0));
    EXPECT_NE(phase[0].row(0), phase[0].row(1));
    for (int y = 0; y + 2 < 240; y++) {
        ASSERT_EQ(phase[1].row(y), phase[0].row(y + 1)) << y;
        ASSERT_EQ(phase[2].row(y), phase[0].row(y + 2)) << y;
    }
}

TEST_F(CompositeFilterTest, ExtremeSettingsStillConvertSafely) {
    // Settings come from configuration files and the runner's options: even
    // nonsense must build a table and convert without faults.
    const double nan = std::nan("");
    struct Case {
        const char* name;
        double composite_setup_t::*field;
        double value;
    } cases[] = {
        {"huge chroma gain", &composite_setup_t::chroma_gain, 1e300},
        {"negative luma gain", &composite_setup_t::luma_gain, -1e300},
        {"NaN phase", &composite_setup_t::phase_shift, nan},
        {"NaN gamma", &composite_setup_t::gamma_adjust, nan},
        {"roll-off to zero", &composite_setup_t::luma_rolloff, -31.25},
        {"huge roll-off", &composite_setup_t::luma_rolloff, 1e9},
        {"cut-off at a pole", &composite_setup_t::luma_cutoff, std::sqrt(19.0) - 1},
        {"narrow chroma", &composite_setup_t::chroma_width, -10},
        {"wide chroma", &composite_setup_t::chroma_width, 1e6},
        {"full leaks", &composite_setup_t::chroma_leak, -1},
        {"huge luma leak", &composite_setup_t::luma_leak, 1e200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        composite_setup_t setup;
        setup.average_bursts = 0;
        setup.*c.field = c.value;
        std::vector<uint8_t> rgb = colors(setup);
        Picture p = random_picture(17);
        Output first = convert(filter, p);
        first.expect_guards_intact();
        EXPECT_EQ(convert(filter, p).pixels, first.pixels);
    }
}

TEST_F(CompositeFilterTest, CodesAboveNineBitsUseTheirLowBits) {
    // Entry 253 of a frame's palette is never written by the picture unit.
    Picture p = random_picture(11);
    Picture masked = p;
    for (int i = 0; i < 256; i++) p.color_codes[i] |= uint16_t(0xFE00 & (i * 0x3701));
    Output a = convert(filter, p);
    Output b = convert(filter, masked);
    EXPECT_EQ(a.pixels, b.pixels);
}

TEST_F(CompositeFilterTest, OutputIsDeterministic) {
    Composite_Filter other;
    ASSERT_EQ(other.prepare(), nullptr);
    EXPECT_TRUE(
        std::equal(filter.kernel(0, 0), filter.kernel(0, 0) + 512 * 128, other.kernel(0, 0)));
    Picture p = random_picture(13);
    Output first = convert(filter, p);
    Output again = convert(filter, p);
    Output from_other = convert(other, p);
    EXPECT_EQ(first.pixels, again.pixels);
    EXPECT_EQ(first.pixels, from_other.pixels);
}

TEST_F(CompositeFilterTest, ConvertsTheFacadesFrameRecord) {
    composite_setup_t setup;
    setup.average_bursts = 0;
    filter.configure(setup);
    Picture p = random_picture(19);
    p.chroma_phase = 2;
    Output want = convert(filter, p);

    frame_report_t frame = {};
    frame.picture_start = p.picture_start;
    frame.row_stride = p.row_stride;
    frame.chroma_phase = p.chroma_phase;
    std::memcpy(frame.color_codes, p.color_codes, sizeof frame.color_codes);
    Output got(602, 240);
    filter.convert_frame(frame, got.data(), got.pitch());
    EXPECT_EQ(got.pixels, want.pixels);
}

// The wide loops against the plain one, on random frames (every colour code,
// both ends of the table among them) at every burst phase, with and without
// averaging, with crops that shift the chunks against the picture and leave
// one or no chunk, and with settings that saturate the channels. The picture
// bytes the filter writes and the guards around the output must match too.
void expect_path_gives_scalar_pixels(composite_path_t path) {
    struct Case {
        const char* name;
        int average_bursts, phase;
        int crop_left, crop_top, crop_right, crop_bottom;
        double luma_gain, chroma_gain;
    } cases[] = {
        {"defaults", 1, 0, 0, 0, 0, 0, 0, 0},
        {"averaging, frame phase 2", 1, 2, 0, 0, 0, 0, 0, 0},
        {"burst 0", 0, 0, 0, 0, 0, 0, 0, 0},
        {"burst 1", 0, 1, 0, 0, 0, 0, 0, 0},
        {"burst 2", 0, 2, 0, 0, 0, 0, 0, 0},
        {"negative phase", 0, -4, 0, 0, 0, 0, 0, 0},
        {"crop 1 left", 0, 1, 1, 0, 0, 0, 0, 0},
        {"crop 2 left", 1, 0, 2, 0, 0, 0, 0, 0},
        {"crop 4 left", 0, 2, 4, 0, 0, 0, 0, 0},
        {"crop 5 left", 0, 0, 5, 0, 0, 0, 0, 0},
        {"crop 7 left, reads the margin", 0, 1, 7, 0, 0, 0, 0, 0},
        {"crop 3 right", 0, 2, 0, 0, 3, 0, 0, 0},
        {"crop 8 each side", 0, 1, 8, 8, 8, 8, 0, 0},
        {"one chunk", 0, 0, 100, 0, 155, 0, 0, 0},
        {"two chunks, one row", 1, 0, 3, 239, 246, 0, 0, 0},
        {"no chunk", 0, 0, 128, 0, 128, 0, 0, 0},
        {"saturated channels", 0, 1, 0, 0, 0, 0, 3, 4},
        {"dark and saturated", 0, 2, 0, 0, 0, 0, -1.5, 4},
    };
    Composite_Filter filter;
    ASSERT_EQ(filter.prepare(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        composite_setup_t setup;
        setup.average_bursts = c.average_bursts;
        setup.crop_left = c.crop_left;
        setup.crop_top = c.crop_top;
        setup.crop_right = c.crop_right;
        setup.crop_bottom = c.crop_bottom;
        setup.luma_gain = c.luma_gain;
        setup.chroma_gain = c.chroma_gain;
        ASSERT_EQ(filter.configure(setup), nullptr);
        for (uint32_t seed : {21u, 22u}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed);
            Picture want_picture = random_picture(seed);
            want_picture.chroma_phase = c.phase;
            want_picture.color_codes[0] = 0;
            want_picture.color_codes[1] = 511;
            Picture got_picture = want_picture;

            ASSERT_TRUE(filter.use_path(composite_path_t::scalar));
            Output want = convert(filter, want_picture);
            ASSERT_TRUE(filter.use_path(path));
            Output got = convert(filter, got_picture);
            got.expect_guards_intact();
            for (int y = 0; y < filter.output_height(); y++)
                ASSERT_EQ(got.row(y), want.row(y)) << "row " << y;
            EXPECT_EQ(got_picture.memory, want_picture.memory);
        }
    }
}

TEST(CompositeFilter, Sse2PathGivesTheScalarPixels) {
    if (!Composite_Filter::path_available(composite_path_t::sse2))
        GTEST_SKIP() << "no SSE2 loop in this build";
    expect_path_gives_scalar_pixels(composite_path_t::sse2);
}

TEST(CompositeFilter, Avx2PathGivesTheScalarPixels) {
    if (!Composite_Filter::path_available(composite_path_t::avx2))
        GTEST_SKIP() << "no AVX2 on this processor or in this build";
    expect_path_gives_scalar_pixels(composite_path_t::avx2);
}

TEST(CompositeFilter, UsesTheFastestPathAndRefusesMissingOnes) {
    Composite_Filter filter;
    EXPECT_EQ(filter.path(), Composite_Filter::fastest_path());
    EXPECT_TRUE(Composite_Filter::path_available(composite_path_t::scalar));
#if defined(__x86_64__)
    EXPECT_TRUE(Composite_Filter::path_available(composite_path_t::sse2));
    EXPECT_NE(Composite_Filter::fastest_path(), composite_path_t::scalar);
#endif
    for (composite_path_t path :
         {composite_path_t::scalar, composite_path_t::sse2, composite_path_t::avx2}) {
        SCOPED_TRACE(int(path));
        bool available = Composite_Filter::path_available(path);
        EXPECT_EQ(filter.use_path(path), available);
        if (available) {
            EXPECT_EQ(filter.path(), path);
        }
    }
    // A refused path leaves the last one in use.
    filter.use_path(composite_path_t::scalar);
    if (!Composite_Filter::path_available(composite_path_t::avx2)) {
        EXPECT_FALSE(filter.use_path(composite_path_t::avx2));
        EXPECT_EQ(filter.path(), composite_path_t::scalar);
    }
}

TEST(CompositeFilter, ConvertsNothingBeforePrepare) {
    Composite_Filter filter;
    EXPECT_EQ(filter.kernel(0, 0), nullptr);
    Picture p = random_picture(2);
    std::vector<uint16_t> out(602 * 240, 0x1234);
    filter.convert_frame(p, out.data(), 1204);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint16_t v) { return v == 0x1234; }));
}

} // namespace
