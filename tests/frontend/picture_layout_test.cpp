// Where the picture lands in the view, and how its pixels are spread there.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/picture_layout.h"

namespace {

TEST(Picture_Layout, FitsTheAreaWithItsProportions) {
    struct Case {
        const char* name;
        int area_width, area_height;
        picture_shape_t shape;
        bool integer;
        int x, y, width, height;
    } cases[] = {
        {"composite at 1x", 602, 480, composite_shape, false, 0, 0, 602, 480},
        {"composite, bands at the sides", 800, 480, composite_shape, false, 99, 0, 602, 480},
        {"composite, bands above and below", 602, 600, composite_shape, false, 0, 60, 602, 480},
        {"composite full screen", 1920, 1080, composite_shape, false, 283, 0, 1354, 1080},
        {"composite, whole rows: 4 x 240", 1920, 1080, composite_shape, true, 358, 60, 1204, 960},
        {"composite, whole rows, odd multiple", 1000, 760, composite_shape, true, 48, 20, 903, 720},
        {"sharp 8:7", 1920, 1080, sharp_shape, false, 302, 0, 1316, 1080},
        {"sharp square, whole pixels", 1920, 1080, sharp_square_shape, true, 448, 60, 1024, 960},
        {"sharp square in a narrow area", 300, 1000, sharp_square_shape, true, 22, 380, 256, 240},
        {"too small for one whole size", 200, 100, sharp_square_shape, true, 47, 0, 106, 100},
        {"nothing to fill", 0, 0, composite_shape, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const picture_rect_t r = fit_picture(c.area_width, c.area_height, c.shape, c.integer);
        EXPECT_EQ(r.x, c.x);
        EXPECT_EQ(r.y, c.y);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
    }
}

TEST(Picture_Layout, ShapeFollowsTheViewSettings) {
    EXPECT_EQ(shown_shape(true, false).aspect_height, 480);
    EXPECT_EQ(shown_shape(true, true).aspect_height, 480) << "composite keeps its proportions";
    EXPECT_EQ(shown_shape(false, false).aspect_width, 256 * 8);
    EXPECT_EQ(shown_shape(false, true).aspect_width, 256);
}

// Every pixel is one of the source's, the one under its centre: a 3 x 2
// picture at 7 x 5 and at 2 x 1.
TEST(Picture_Scaler, EachPixelTakesTheSourcePixelUnderItsCentre) {
    const uint32_t in[6] = {1, 2, 3, 4, 5, 6};
    Picture_Scaler scaler;
    std::vector<uint32_t> out(7 * 5);
    scaler.scale(in, 3, 2, 3 * 4, out.data(), 7, 5, 7 * 4);
    const std::vector<uint32_t> larger = {
        1, 1, 2, 2, 2, 3, 3, //
        1, 1, 2, 2, 2, 3, 3, //
        4, 4, 5, 5, 5, 6, 6, //
        4, 4, 5, 5, 5, 6, 6, //
        4, 4, 5, 5, 5, 6, 6,
    };
    EXPECT_EQ(out, larger);
    std::vector<uint32_t> smaller(2);
    scaler.scale(in, 3, 2, 3 * 4, smaller.data(), 2, 1, 2 * 4);
    EXPECT_EQ(smaller, (std::vector<uint32_t>{4, 6}));

    // 5-6-5 pixels are widened with full scale kept full.
    const uint16_t rgb565[2] = {0xFFFF, 0xF800};
    std::vector<uint32_t> wide(4);
    scaler.scale(rgb565, 2, 1, 4, wide.data(), 4, 1, 16);
    EXPECT_EQ(wide, (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFF0000, 0xFFFF0000}));
}

} // namespace
