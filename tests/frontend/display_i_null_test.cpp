// The window-less display: the order rules every display keeps, and the
// surface it leaves for the runner and the tests to read.
#include <gtest/gtest.h>

#include "frontend/display_i_null.h"

namespace {

// The video filter's output size.
constexpr int surface_width = 602;
constexpr int surface_height = 240;

// An open display, with its surface locked by lock().
class DisplayNullOpen : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(d.open(surface_width, surface_height), nullptr); }
    void lock() { ASSERT_EQ(d.lock(&pixels, &pitch), nullptr); }

    display_i_null d;
    uint16_t* pixels = nullptr;
    long pitch = 0;
};

} // namespace

TEST(DisplayNull, EverythingButOpenNeedsASurface) {
    display_i_null d;
    uint16_t* pixels = nullptr;
    long pitch = 0;
    EXPECT_STREQ(d.lock(&pixels, &pitch), err_no_surface_lock);
    EXPECT_EQ(pixels, nullptr);
    EXPECT_STREQ(d.unlock(), err_no_surface_unlock);
    EXPECT_STREQ(d.present(true), err_no_framebuffer);
    EXPECT_STREQ(d.repaint(), err_no_framebuffer);
    EXPECT_STREQ(d.clear(), err_no_framebuffer);
    EXPECT_EQ(d.presents(), 0);
}

TEST_F(DisplayNullOpen, SecondOpenChangesNothing) {
    d.pixels()[5] = 0x1234;
    EXPECT_STREQ(d.open(16, 16), err_display_open);
    EXPECT_EQ(d.width(), surface_width);
    EXPECT_EQ(d.height(), surface_height);
    EXPECT_EQ(d.pixels()[5], 0x1234);
}

TEST_F(DisplayNullOpen, PresentWaitsForUnlock) {
    lock();
    EXPECT_STREQ(d.present(false), err_framebuffer_locked);
    EXPECT_STREQ(d.present(true), err_framebuffer_locked);
    EXPECT_STREQ(d.repaint(), err_framebuffer_locked);
    EXPECT_EQ(d.presents(), 0);
    ASSERT_EQ(d.unlock(), nullptr);
    EXPECT_EQ(d.present(true), nullptr);
    EXPECT_EQ(d.repaint(), nullptr);
    EXPECT_EQ(d.presents(), 1);
}

TEST_F(DisplayNullOpen, KeepsWhatWasDrawnUntilCleared) {
    lock();
    // 5-6-5 rows of 602 pixels, on 4-byte boundaries.
    EXPECT_EQ(pitch, 1204);
    for (int y = 0; y < surface_height; y++)
        for (int x = 0; x < surface_width; x++) pixels[y * pitch / 2 + x] = uint16_t(x ^ y << 8);
    ASSERT_EQ(d.unlock(), nullptr);
    ASSERT_EQ(d.present(false), nullptr);
    EXPECT_EQ(d.pixels(), pixels);
    EXPECT_EQ(d.pixels()[239 * pitch / 2 + 601], uint16_t(601 ^ 239 << 8));
    ASSERT_EQ(d.clear(), nullptr);
    for (long i = 0; i < pitch / 2 * surface_height; i++) ASSERT_EQ(d.pixels()[i], 0) << i;
}

TEST(DisplayNull, OddWidthRowsStayAligned) {
    display_i_null d;
    ASSERT_EQ(d.open(3, 2), nullptr);
    EXPECT_EQ(d.pitch(), 8);
}
