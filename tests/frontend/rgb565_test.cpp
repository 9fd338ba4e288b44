// The window's 5-6-5 conversion: every colour as the field formula gives it,
// through the vector steps and the tail alike.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/rgb565.h"

namespace {

TEST(Rgb565, EveryColourConvertsAsTheFieldsSay) {
    static_assert(rgb32_from_565(0xFFFF) == 0xFFFFFFFF);
    static_assert(rgb32_from_565(0x0000) == 0xFF000000);
    static_assert(rgb32_from_565(0xF800) == 0xFFFF0000);
    static_assert(rgb32_from_565(0x07E0) == 0xFF00FF00);
    static_assert(rgb32_from_565(0x001F) == 0xFF0000FF);
    static_assert(rgb32_from_565(0x8410) == 0xFF848284); // top bits repeated below
    std::vector<uint16_t> in(0x10000);
    for (uint32_t c = 0; c < 0x10000; c++) in[c] = uint16_t(c);
    std::vector<uint32_t> out(in.size());
    convert_565_row(in.data(), out.data(), int(in.size()));
    for (uint32_t c = 0; c < 0x10000; c++) ASSERT_EQ(out[c], rgb32_from_565(uint16_t(c))) << c;
}

TEST(Rgb565, RowsOfAnyLengthStopAtTheirEnd) {
    // Up to 40: sixteen, eight and single steps in every mix.
    for (int n = 0; n <= 40; n++) {
        SCOPED_TRACE(n);
        std::vector<uint16_t> in(size_t(n) + 1);
        for (int i = 0; i <= n; i++) in[size_t(i)] = uint16_t(0x1234 * (i + 1));
        std::vector<uint32_t> out(size_t(n) + 1, 0xDEADBEEF);
        convert_565_row(in.data(), out.data(), n);
        for (int i = 0; i < n; i++) EXPECT_EQ(out[size_t(i)], rgb32_from_565(in[size_t(i)]));
        EXPECT_EQ(out[size_t(n)], 0xDEADBEEF);
    }
}

} // namespace
