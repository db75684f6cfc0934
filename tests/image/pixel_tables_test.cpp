/*
 * Pins the byte product tables and the divide-by-255 helpers to exact values, by hand-picked cases
 * and, where the input range is small, by trying all of it.
 */
#include <gtest/gtest.h>

#include "image/pixel_tables.h"

namespace {

TEST(PixelTables, ProductTablesHoldExactQuotients)
{
    struct Case {
        int i, j, mul, scr;
    };
    // ScrTable[i][j] is 255 - i * (255 - j) / 255 with truncation: 200, 100 gives 255 - 121 = 134.
    // Swapping the indexes changes it, so the symmetry check below covers MulTable alone.
    const Case cases[] = {
        {0, 0, 0, 255},     {255, 255, 255, 255}, {128, 128, 64, 192}, {255, 0, 0, 0},
        {0, 255, 0, 255},   {1, 254, 0, 255},     {254, 1, 0, 2},      {200, 100, 78, 134},
        {17, 15, 1, 239},   {16, 15, 0, 240},     {255, 128, 128, 128},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MulTable[c.i][c.j], c.mul) << c.i << " " << c.j;
        EXPECT_EQ(ScrTable[c.i][c.j], c.scr) << c.i << " " << c.j;
    }
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j)
            ASSERT_EQ(MulTable[i][j], MulTable[j][i]);
}

TEST(PixelTables, MultiplyAndShiftMatchesDivisionOnlyUpTo65535)
{
    for (uint32_t x = 0; x <= 65535; ++x)
        ASSERT_EQ(Div255(x), x / 255) << x;
    // Above it the shortcut can come out one higher; the kernels that use it depend on that.
    EXPECT_EQ(Div255(130050), 510u);
    EXPECT_EQ(Div255(66299), 260u);
    EXPECT_EQ(66299u / 255, 259u);
    EXPECT_EQ(Mul255(255, 255), 255u);
    EXPECT_EQ(Lerp255(255, 0, 128), 128u);
    EXPECT_EQ(Lerp255(10, 200, 0), 200u);
    EXPECT_EQ(Lerp255(10, 200, 255), 10u);
    uint8_t b = 100;
    PutBlend1(&b, 200, 51);
    EXPECT_EQ(b, 120);
}

}  // namespace
