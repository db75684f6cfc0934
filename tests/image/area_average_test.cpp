#include "image/area_average.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "image/area_average_kernel.h"
#include "image/channel.h"
#include "image/tmtc.h"

namespace {

constexpr int32_t P = kArea64One;  // one pixel in 1/64 units
constexpr uint32_t kUntouched = 0x12345678u;

sBGRA Px(uint32_t all)
{
    sBGRA p;
    p.all = all;
    return p;
}

uint32_t Box(const std::vector<sBGRA>& img, ptrdiff_t stride, sRect r)
{
    sBGRA d = Px(kUntouched);
    AreaAverageBox64(&d, img.data(), stride, r);
    return d.all;
}

TEST(AreaAverage64, BoxCases)
{
    // 3 x 2: row 0 opaque red, opaque blue, blue 200 at alpha 51; row 1 all transparent.
    const std::vector<sBGRA> img = {Px(0xFFFF0000), Px(0xFF0000FF), Px(0x330000C8),
                                    Px(0x00FFFFFF), Px(0x00FFFFFF), Px(0x00000000)};
    struct Case {
        const char* what;
        sRect r;
        uint32_t expect;
    };
    const Case cases[] = {
        {"the one-pixel square copies", {0, 0, P, P}, 0xFFFF0000},
        {"a part of one pixel copies it", {P + 5, 3, P + 40, 50}, 0xFF0000FF},
        {"a transparent pixel is copied too", {0, P, P, 2 * P}, 0x00FFFFFF},
        // 255 * 255 / 510 = 127.5 rounds to the even 128; area (2 + 0 + 0) x 1.
        {"red and blue", {0, 0, 2 * P, P}, 0xFF800080},
        // Blue: (255 * 255 + 200 * 51) / (255 + 51) = 245.8 -> 246; alpha 306 / 2 = 153.
        {"alpha weighted", {P, 0, 3 * P, P}, 0x990000F6},
        // The same two pixels three quarters covered each: the mean is unchanged.
        {"partial columns", {P + 16, 0, 3 * P - 16, P}, 0x990000F6},
        // Row 1 (transparent) below: colours as before, alpha 306 / 4 = 76.5 -> 76.
        {"transparent rows count in the area", {P, 0, 3 * P, 2 * P}, 0x4C0000F6},
        {"no alpha leaves dst", {0, P, 3 * P, 2 * P}, kUntouched},
        {"empty rectangle", {P, 0, P, P}, kUntouched},
        {"inverted rectangle", {2 * P, 0, P, P}, kUntouched},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Box(img, 3, c.r), c.expect) << c.what;
}

// A rectangle narrower than a pixel but several pixels high averages its column: the area is
// the rows' extent, so the alpha stays the mean alpha instead of growing by 1 / width.
TEST(AreaAverage64, NarrowRectangleKeepsMeanAlpha)
{
    const std::vector<sBGRA> column = {Px(0x64000000 | 40), Px(0xC8000000 | 100)};
    EXPECT_EQ(Box(column, 1, {10, 0, 20, 2 * P}), 0x96000050u);  // blue (4000 + 20000) / 300 = 80
    sBGRA d = Px(kUntouched);
    AreaAverageColumn64(&d, column.data(), 1, {0, 0, 0, 2 * P});
    EXPECT_EQ(d.all, 0x96000050u);
    // The same through a row: a short wide rectangle.
    d = Px(kUntouched);
    AreaAverageRow64(&d, column.data(), {0, 0, 2 * P, 0});
    EXPECT_EQ(d.all, 0x96000050u);
}

TEST(AreaAverage64, RowAndColumnStartAtTheirFirstPixel)
{
    // Row pointer at column r.x0 >> 6 = 2; the rectangle covers half of column 2 and column 3.
    const std::vector<sBGRA> row = {Px(0xFF00FF00), Px(0xFF00FF00), Px(0xFF000010), Px(0xFF000040)};
    sBGRA d = Px(kUntouched);
    AreaAverageRow64(&d, row.data() + 2, {2 * P + 32, 99, 4 * P, -7});
    EXPECT_EQ(d.all, 0xFF000030u);  // (16 * 0.5 + 64) / 1.5 = 48

    // Bottom-up column: stride -1 walks downwards in memory.
    const std::vector<sBGRA> col = {Px(0xFF000040), Px(0xFF000010)};
    d = Px(kUntouched);
    AreaAverageColumn64(&d, col.data() + 1, -1, {5, 32, -9, 2 * P});
    EXPECT_EQ(d.all, 0xFF000030u);
}

TEST(AreaAverage64, VectorKernelMatchesReference)
{
    std::mt19937 rng(1234);
    constexpr int W = 37, H = 23;
    std::vector<sBGRA> img(W * H);
    for (int round = 0; round < 20; ++round) {
        // Mix opaque, transparent and random alphas so that every branch is taken.
        for (sBGRA& p : img) {
            p.all = rng();
            const uint32_t k = rng() % 4;
            p.A = k == 0 ? 0 : k == 1 ? 255 : p.A;
        }
        for (int i = 0; i < 500; ++i) {
            const int32_t x0 = int32_t(rng() % (W * P)), y0 = int32_t(rng() % (H * P));
            const int32_t x1 = x0 + int32_t(rng() % (W * P - x0 + 1));
            const int32_t y1 = y0 + int32_t(rng() % (H * P - y0 + 1));
            const sRect r{x0, y0, x1, y1};
            sBGRA fast = Px(kUntouched), ref = Px(kUntouched);
            AreaAverageBox64(&fast, img.data(), W, r);
            area_average_detail::AreaAverageBox64Reference(&ref, img.data(), W, r);
            ASSERT_EQ(fast.all, ref.all) << x0 << ' ' << y0 << ' ' << x1 << ' ' << y1;
        }
    }
}

}  // namespace

namespace {

// Images cannot be copied or moved: each test makes its own and fills it row by row.
void Fill(TMTC& img, std::initializer_list<uint32_t> pixels)
{
    auto it = pixels.begin();
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x)
            TCSeek32(img.TCDS(), x, y)->all = *it++;
}

TEST(AreaAverageImage, TC64AndMask)
{
    TMTC img(2, 2);
    Fill(img, {0xFFFF0000, 0xFF0000FF, 0x80000000, 0x80000000});
    TChannel mask(2, 2);
    mask.PixelFill(0);
    struct Case {
        const char* what;
        sRect r;
        uint32_t plain, masked;
    };
    const Case cases[] = {
        {"one pixel", {0, 0, P, P}, 0xFFFF0000, 0x00FF0000},  // the mask's 0 makes it transparent
        {"two pixels", {0, 0, 2 * P, P}, 0xFF800080, kUntouched},
        {"clipped to the image", {-P, -P, 2 * P, P}, 0xFF800080, kUntouched},
        {"outside", {3 * P, 0, 4 * P, P}, kUntouched, kUntouched},
    };
    for (const Case& c : cases) {
        sBGRA d = Px(kUntouched), m = Px(kUntouched);
        AreaAverageTC64(&d, img, c.r);
        AreaAverageTCMask64(&m, img, mask, c.r);
        EXPECT_EQ(d.all, c.plain) << c.what;
        EXPECT_EQ(m.all, c.masked) << c.what;
    }
    // Mask 255 over the red pixel and 0 over the blue one: only red counts; the alpha is
    // 255 over an area of 2.
    *mask.seek(0, 0) = 255;
    sBGRA m = Px(kUntouched);
    AreaAverageTCMask64(&m, img, mask, {0, 0, 2 * P, P});
    EXPECT_EQ(m.all, 0x80FF0000u);  // 127.5 rounds to the even 128
}

TEST(AreaAverageImage, ChannelAverage)
{
    TChannel ch(3, 1);
    *ch.seek(0, 0) = 0;
    *ch.seek(1, 0) = 100;
    *ch.seek(2, 0) = 201;
    uint8_t d = 7;
    AreaAverageCH64(&d, ch, {0, 0, P, P});
    EXPECT_EQ(d, 0);  // a one-pixel rectangle copies, even a 0
    d = 7;
    AreaAverageCH64(&d, ch, {P, 0, 3 * P, P});
    EXPECT_EQ(d, 150);  // 150.5 rounds to the even 150
    d = 7;
    AreaAverageCH64(&d, ch, {P / 2, 0, P + P / 2, P});
    EXPECT_EQ(d, 50);
    ch.PixelFill(0);
    AreaAverageCH64(&d, ch, {0, 0, 3 * P, P});
    EXPECT_EQ(d, 50);  // zeros leave the byte as it was
}

TEST(AreaAverageImage, FloatCompositeOverDestination)
{
    TMTC red(1, 1);
    Fill(red, {0xFFFF0000});
    struct Case {
        const char* what;
        sFRect r;
        uint32_t before, after;
    };
    const Case cases[] = {
        {"over opaque blue", {0, 0, 1, 1}, 0xFF0000FF, 0xFFFF0000},
        {"over transparent", {0, 0, 1, 1}, 0x00123456, 0xFFFF0000},
        {"a part of the pixel", {0.25f, 0.25f, 0.5f, 0.75f}, 0xFF0000FF, 0xFFFF0000},
        {"lowered to the image", {0, 0, 3.0f, 1}, 0xFF0000FF, 0xFFFF0000},
        {"outside", {1.0f, 0, 2.0f, 1}, 0xFF0000FF, 0xFF0000FF},
    };
    for (Case c : cases) {
        sBGRA d = Px(c.before);
        AreaAverageTCF(&d, red, c.r);
        EXPECT_EQ(d.all, c.after) << c.what;
    }
    sFRect r{0, 0, 3.0f, 5.0f};
    sBGRA d = Px(0);
    AreaAverageTCF(&d, red, r);
    EXPECT_EQ(r, (sFRect{0, 0, 1.0f, 1.0f}));

    // Half-transparent grey source over half-transparent white: alpha 128 + 127 * 128 / 255 = 191.7.
    TMTC grey(2, 1);
    Fill(grey, {0x80646464, 0x80646464});
    d = Px(0x80FFFFFF);
    sFRect both{0, 0, 2, 1};
    AreaAverageTCF(&d, grey, both);
    // Colour 255 * 127 / 255 + 100 * 128 / 255 = 177.2.
    EXPECT_EQ(d.all, 0xBFB1B1B1u);
}

}  // namespace
