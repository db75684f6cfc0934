/*
 * Checks the memory layout, resizing, pixel access and summing of a 32-bit image through its
 * public calls. Several tests paint an image with a pattern computed from x and y, act on it and
 * compare what they read back with the same formula, so the expected values do not come from the
 * image itself. Each test builds its own images and depends on no other test.
 */
#include "image/tmtc.h"

#include <gtest/gtest.h>

#include <climits>

#include "image/ttc.h"
#include "tests/image/tmtc_test_util.h"

using namespace tmtc_test;

namespace {

TEST(Tmtc, LayoutIsTopDownWithFourBytesAPixel)
{
    TMTC img(3, 2);
    ASSERT_TRUE(img.isEnable());
    EXPECT_EQ(img.YTable()[1], 12);
    EXPECT_EQ(img.getSkipLineSize(), 3);
    EXPECT_TRUE(img.isTopDown());
    EXPECT_EQ(img.getImageDataBytes(), 24u);
    // Row 1 starts after three pixels of four bytes, at 12, and two more pixels add 8, which gives
    // 20.
    EXPECT_EQ(img.seek(2, 1), img.Buffer() + 20);
}

TEST(Tmtc, ResizeKeepsPixelsOrBufferWhenItCan)
{
    TMTC img(4, 2);
    PaintPattern(img);
    const uint8_t* buffer = img.Buffer();
    ASSERT_TRUE(img.Resize(4, 2));
    EXPECT_EQ(img.getColor(3, 1), Pattern(3, 1));

    // The same pixel count in another shape reuses the buffer, read with the new row length.
    ASSERT_TRUE(img.Resize(2, 4));
    EXPECT_EQ(img.Buffer(), buffer);
    // Pixel (0, 1) of the two-wide image is the third in memory, the place that (2, 0) had in the
    // four-wide one.
    EXPECT_EQ(img.getColor(0, 1), Pattern(2, 0));

    TMTC empty;
    EXPECT_TRUE(empty.Resize(0, 0));
    EXPECT_FALSE(empty.isEnable());
}

TEST(Tmtc, ResizeRefusesSizesNoImageCanHave)
{
    // The last case is about bytes, not pixels: 23171 * 23171 * 4 is 2147580964, just above
    // INT32_MAX.
    const sSize cases[] = {{-1, 4}, {4, -1}, {100000, 100000}, {INT32_MAX, 2}, {23171, 23171}};
    for (const sSize& c : cases) {
        TMTC img(3, 3);
        EXPECT_FALSE(img.Resize(c.x, c.y)) << c.x << " x " << c.y;
        EXPECT_FALSE(img.isEnable());
        EXPECT_EQ(img.Width(), 0);
    }
}

TEST(Tmtc, SinglePixelReadsClampAndWritesClip)
{
    TMTC img(10, 10);
    PaintPattern(img);
    EXPECT_EQ(img.PixelGet(-5, 3), Pattern(0, 3));
    EXPECT_EQ(img.PixelGet(12, 40), Pattern(9, 9));

    const std::vector<uint32_t> before = Pixels(img);
    img.kv11_PixelPut(-5, 3, 0xFF000000u, 255);
    EXPECT_FALSE(img.setColor(10, 0, 0xFF000000u, 255));
    EXPECT_EQ(Pixels(img), before);

    // Full coverage replaces the colour and keeps the pixel's alpha.
    EXPECT_TRUE(img.setColor(2, 3, 0x11223344u, 255));
    EXPECT_EQ(img.getColor(2, 3), (Pattern(2, 3) & 0xFF000000u) | 0x223344u);
    img.kv11_PixelPut(4, 4, 0x00ABCDEFu, 255);
    EXPECT_EQ(img.getColor(4, 4), (Pattern(4, 4) & 0xFF000000u) | 0xABCDEFu);

    img.pixelAt(0, 0)->all = PackBGRA(100, 200, 50, 7);
    // The weights add up to 65536, so the shift is the division: 9420750 >> 16 is 143.
    EXPECT_EQ(img.PixelGetY(-1, -1), (19595u * 50 + 38469u * 200 + 7472u * 100) >> 16);
}

TEST(Tmtc, SumsAddColourBytes)
{
    TMTC img(2, 1);
    img.pixelAt(0, 0)->all = PackBGRA(10, 20, 30, 0);
    img.pixelAt(1, 0)->all = PackBGRA(200, 100, 50, 51);
    sdRGBA sum{1, 2, 3, 9};
    // x = 5 is clamped to column 1, whose bytes are added to what sum already holds; a stays
    // untouched.
    img.sumPixel(5, 0, sum);
    EXPECT_EQ(sum.r, 51u);
    EXPECT_EQ(sum.g, 102u);
    EXPECT_EQ(sum.b, 203u);
    EXPECT_EQ(sum.a, 9u);

    // A transparent pixel contributes the blend colour; alpha 51 a fifth of the pixel.
    const sBGRA blend = MakeBGRA(255, 0, 100, 0);
    sdRGBA s{0, 0, 0, 0};
    img.sumAlphaPixel(0, 0, &blend, s);
    EXPECT_EQ(s.b, 255u);
    EXPECT_EQ(s.r, 100u);
    img.sumAlphaPixel(1, 0, &blend, s);
    // The second pixel adds (52020 + 10200) / 255 = 244 to the 255 already there.
    EXPECT_EQ(s.b, 255u + (255 * 204 + 200 * 51) / 255);
    EXPECT_EQ(s.g, 0u + (100 * 51) / 255);
}

TEST(Tmtc, CopyConstructorCopiesThePictureWhateverTheRowOrder)
{
    TTC bottomUp(5, 3, false);
    PaintPattern(bottomUp);
    const TMTC copy(static_cast<const TMTC&>(bottomUp));
    ASSERT_EQ(copy.Width(), 5);
    EXPECT_EQ(Pixels(copy), Pixels(bottomUp));
}

}  // namespace
