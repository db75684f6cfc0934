#include "image/ttc.h"

#include <gtest/gtest.h>

#include "tests/image/tmtc_test_util.h"

using namespace tmtc_test;

namespace {

TEST(Ttc, RowsAreBottomUpAndNewPixelsZero)
{
    TTC img(3, 2, true);
    ASSERT_TRUE(img.isEnable());
    EXPECT_EQ(img.getSkipLineSize(), -3);
    EXPECT_FALSE(img.isTopDown());
    EXPECT_EQ(img.seek(0, 0), img.Buffer() + 12);  // row 0 is the last row of the memory
    EXPECT_EQ(img.seek(2, 1), img.Buffer() + 8);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(img.getColor(x, y), 0u);
}

TEST(Ttc, ResizeKeepsAtLeastOnePixel)
{
    TTC img;
    EXPECT_TRUE(img.Resize(0, 0));  // the size already matches: nothing is made
    EXPECT_FALSE(img.isEnable());

    TTC small(3, 3, true);
    ASSERT_TRUE(small.Resize(0, 5));
    EXPECT_EQ(small.Width(), 1);
    EXPECT_EQ(small.Height(), 5);
    EXPECT_TRUE(small.isEnable());

    PaintPattern(small);
    ASSERT_TRUE(small.Resize(1, 5));
    EXPECT_EQ(small.getColor(0, 4), Pattern(0, 4));  // unchanged size keeps the pixels

    EXPECT_FALSE(small.Resize(30000, 30000));
    EXPECT_FALSE(small.isEnable());
    EXPECT_FALSE(small.Resize(-5, INT32_MAX));
}

TEST(Ttc, MakeDCRemakesAnImageMadeWithoutOne)
{
    TTC img(4, 4, false);
    PaintPattern(img);
    EXPECT_FALSE(img.hasDC());
    ASSERT_TRUE(img.makeDC(4, 4));
    EXPECT_TRUE(img.hasDC());
    EXPECT_EQ(img.getColor(3, 3), 0u);  // made again
    PaintPattern(img);
    ASSERT_TRUE(img.makeDC(4, 4));
    EXPECT_EQ(img.getColor(3, 3), Pattern(3, 3));
}

TEST(Ttc, FramesTakePlatformColourWords)
{
    TTC img(4, 3, true);
    const sBox box{0, 0, 4, 3};
    img.drawFrame(&box, 0x00332211u);  // red 0x11, green 0x22, blue 0x33
    EXPECT_EQ(img.getColor(0, 0), 0x00112233u);
    EXPECT_EQ(img.getColor(3, 2), 0x00112233u);
    EXPECT_EQ(img.getColor(1, 1), 0u);
}

}  // namespace
