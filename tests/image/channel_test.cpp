/*
 * Checks the byte and pixel blend routines and then the channel operations built on whole areas:
 * copying, box fills, blits, bounding rectangles, edge marking and inflation. Channels are written
 * as literal rows, changed by a few calls and read back as rows, so an expected grid shows
 * untouched pixels as well as changed ones. Boxes are given as x, y, width and height and are
 * clipped to the channel, and box operations return false when nothing remains. Several tests
 * apply a series of calls to one channel, so their later expectations depend on the earlier steps.
 */
#include "image/channel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tests/image/channel_fixture.h"

namespace {

using kestrova_test::ChannelFrom;
using kestrova_test::ByteRows;
using kestrova_test::Rows;

TEST(ChannelPut, TableBlendStaysWithinTwoStepsOfTheExactBlend)
{
    // Goes through every destination and value for each alpha strictly between the ends, about
    // 16.6 million blends. Alphas 0 and 255 must be exact, which a tolerance would hide, so the
    // next test covers them.
    for (int a = 1; a < 255; ++a) {
        for (int d = 0; d < 256; ++d) {
            for (int v = 0; v < 256; ++v) {
                uint8_t px = uint8_t(d);
                PutNormalTable8(&px, uint8_t(v), uint32_t(a));
                const double exact = d + (v - d) * a / 255.0;
                ASSERT_LT(std::abs(px - exact), 2.0) << "d=" << d << " v=" << v << " a=" << a;
            }
        }
    }
}

TEST(ChannelPut, TableBlendEnds)
{
    struct Case {
        uint8_t dst, v;
        uint32_t a;
        uint8_t want;
    };
    // Just the low byte of the alpha counts: 256 acts as 0 and keeps 200, while 0x1FF acts as 255
    // and writes 10. The other rows pin the table's deviation from exact blending, such as 127
    // where the exact result is 128, and 2 where it is 1.
    const Case cases[] = {
        {0, 255, 128, 127}, {0, 255, 254, 253}, {255, 0, 254, 2},  {200, 10, 0, 200},
        {200, 10, 255, 10}, {200, 10, 256, 200}, {200, 10, 0x1FF, 10}, {255, 254, 100, 255},
    };
    for (const Case& c : cases) {
        uint8_t px = c.dst;
        PutNormalTable8(&px, c.v, c.a);
        EXPECT_EQ(px, c.want) << int(c.dst) << " " << int(c.v) << " " << c.a;
    }
}

TEST(ChannelPut, TableBlendOfPixelsKeepsAlpha)
{
    sBGRA px = MakeBGRA(0, 100, 255, 77);
    // The source carries alpha 9, and the destination must keep its own 77 even at full strength.
    PutNormalTable(&px, MakeBGRA(255, 100, 0, 9).all, 255);
    EXPECT_EQ(px.all, MakeBGRA(255, 100, 0, 77).all);

    px = MakeBGRA(0, 100, 255, 77);
    PutNormalTable(&px, MakeBGRA(255, 100, 0, 9).all, 128);
    // The expected channels come from the single-byte routine, so the pixel version must match it
    // exactly, its rounding included, and not merely approximate the same blend.
    uint8_t b = 0, g = 100, r = 255;
    PutNormalTable8(&b, 255, 128);
    PutNormalTable8(&g, 100, 128);
    PutNormalTable8(&r, 0, 128);
    EXPECT_EQ(px.all, MakeBGRA(b, g, r, 77).all);

    PutNormalTable(&px, 0, 0);
    EXPECT_EQ(px.all, MakeBGRA(b, g, r, 77).all);
}

TEST(Channel, CopyConstructorCopiesEveryPixel)
{
    const auto src = ChannelFrom({{1, 2, 3}, {4, 5, 6}});
    const TChannel copy(*src);
    EXPECT_EQ(Rows(copy), Rows(*src));
    // A default-constructed channel is the case without pixels; copying it must give another
    // channel that is not enabled.
    const TChannel empty;
    const TChannel emptyCopy(empty);
    EXPECT_FALSE(emptyCopy.isEnable());
}

TEST(Channel, SinglePixelWritesIgnoreOutsideAndReadsClamp)
{
    auto chp = ChannelFrom({{0, 10}, {20, 30}});
    TChannel& ch = *chp;
    // The result here is 128, whereas the table blend gives 127 for the same destination, value
    // and alpha, so the two must not be treated as interchangeable.
    EXPECT_TRUE(ch.setColor(0, 0, 255, 128));
    EXPECT_EQ(ch.getColor(0, 0), 128u);
    EXPECT_FALSE(ch.setColor(2, 0, 255, 255));
    EXPECT_FALSE(ch.setColor(0, -1, 255, 255));
    ch.kv11_PixelPut(1, 1, 0, 255);
    ch.kv11_PixelPut(-1, 1, 0, 255);
    ch.kv11_PixelPut(1, 2, 0, 255);
    EXPECT_EQ(Rows(ch), (ByteRows{{128, 10}, {20, 0}}));
    // Each coordinate is clamped on its own: (-4, 9) reads the pixel at (0, 1) and (7, -1) the one
    // at (1, 0).
    EXPECT_EQ(ch.PixelGet(-4, 9), 20);
    EXPECT_EQ(ch.PixelGet(7, -1), 10);
    // An empty channel has no pixel to clamp to, so the read yields 0.
    EXPECT_EQ(TChannel().PixelGet(0, 0), 0);
}

TEST(Channel, BoxOperationsClipAndReportEmptiness)
{
    TChannel ch(4, 3);
    ch.PixelFill(0);
    // The box spans columns 2 to 6 and rows -1 to 1, of which columns 2 and 3 in rows 0 and 1
    // remain.
    EXPECT_TRUE(ch.fillBox(2, -1, 5, 3, 0x1C8));  // the low byte only
    EXPECT_FALSE(ch.fillBox(4, 0, 2, 2, 9));
    const sBox xb{0, 1, 3, 2};
    // Overlaps one pixel of the earlier fill, where 0xC8 ^ 0x0F gives 0xC7.
    EXPECT_TRUE(ch.effectXor(&xb, 0x0F));
    EXPECT_EQ(Rows(ch), (ByteRows{
                            {0, 0, 0xC8, 0xC8},
                            {0x0F, 0x0F, 0xC7, 0xC8},
                            {0x0F, 0x0F, 0x0F, 0},
                        }));
    EXPECT_TRUE(ch.effectXorAll(0xFF));
    EXPECT_EQ(ch.getColor(0, 0), 0xFFu);
    EXPECT_EQ(ch.getColor(3, 2), 0xFFu);
    const sBox none{0, 0, 0, 3};
    EXPECT_FALSE(ch.effectXor(&none, 1));
}

TEST(Channel, BltPartClipsToBothChannels)
{
    const auto srcp = ChannelFrom({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    const TChannel& src = *srcp;
    TChannel dst(4, 4);
    dst.PixelFill(0);
    // Row -1 cuts off the first source row, so source row 1 must land in row 0. Clipping has to
    // move the source start along with the destination, or the 1 and 2 would appear there instead.
    const sPos dpos{2, -1};
    const sBox box{0, 0, 3, 3};
    EXPECT_TRUE(src.BltPart(dst, &dpos, &box));
    EXPECT_EQ(Rows(dst), (ByteRows{
                             {0, 0, 4, 5},
                             {0, 0, 7, 8},
                             {0, 0, 0, 0},
                             {0, 0, 0, 0},
                         }));
    // Shifted left by one, the copy starts at source column 1, which puts the 2 at (0, 2) and the
    // 6 at (1, 3).
    EXPECT_TRUE(src.Blt(dst, -1, 2));
    EXPECT_EQ(dst.getColor(0, 2), 2u);
    EXPECT_EQ(dst.getColor(1, 3), 6u);
    EXPECT_FALSE(src.Blt(dst, 4, 0));
}

TEST(Channel, BltExAndFillExCallTheRoutinePerPixel)
{
    static auto maxInto = [](uint8_t* d, uint8_t v) {
        if (v > *d)
            *d = v;
    };
    auto dstp = ChannelFrom({{5, 5, 5}, {5, 5, 5}});
    TChannel& dst = *dstp;
    const auto srcp = ChannelFrom({{1, 9}, {9, 1}});
    const TChannel& src = *srcp;
    const sPos dpos{1, 0};
    const sBox box{0, 0, 2, 2};
    // Here the object is the destination and the argument the source, the reverse of BltPart and
    // Blt. The unary plus turns the lambda into a plain function pointer.
    EXPECT_TRUE(dst.bltEx(src, &dpos, &box, +maxInto));
    EXPECT_EQ(Rows(dst), (ByteRows{{5, 5, 9}, {5, 9, 5}}));
    // After clipping just pixel (0, 1) is left, and the value 0x107 reaches the routine as 7,
    // which beats the 5 there.
    const sBox fb{-1, 1, 2, 5};
    EXPECT_TRUE(dst.fillEx(&fb, 0x107, +maxInto));
    EXPECT_EQ(Rows(dst), (ByteRows{{5, 5, 9}, {7, 9, 5}}));
    const sBox outside{3, 0, 1, 1};
    EXPECT_FALSE(dst.fillEx(&outside, 1, +maxInto));
}

TEST(Channel, FindRectBoundsNonZeroPixels)
{
    // The -7 values show that a failed search leaves the caller's rectangle alone.
    sRect r{-7, -7, -7, -7};
    EXPECT_FALSE(ChannelFrom({{0, 0}, {0, 0}})->findRect(&r));
    EXPECT_EQ(r.x0, -7);
    EXPECT_EQ(r.y1, -7);

    EXPECT_TRUE(ChannelFrom({
                                {0, 0, 0, 0, 0},
                                {0, 0, 0, 3, 0},
                                {0, 1, 0, 0, 0},
                                {0, 0, 0, 0, 0},
                            })
                    ->findRect(&r));
    // The non-zero pixels are (3, 1) and (1, 2). The right and bottom bounds are exclusive, hence
    // 4 and 3.
    EXPECT_EQ(r.x0, 1);
    EXPECT_EQ(r.y0, 1);
    EXPECT_EQ(r.x1, 4);
    EXPECT_EQ(r.y1, 3);
}

TEST(Channel, ModifyEdgeFillsTheInteriorAndKeepsTheRim)
{
    TChannel ch(7, 6);
    ch.PixelFill(0);
    ch.fillBox(1, 1, 5, 4, 100);
    ch.fillBox(0, 0, 1, 1, 100);  // a pixel on the channel's border is always an edge
    const sBox all{0, 0, 7, 6};
    // The block covers columns 1 to 5 and rows 1 to 4, so the pixels with no zero neighbour are
    // columns 2 to 4 of rows 2 and 3. They become 255 and the rim keeps its 100.
    EXPECT_TRUE(ch.modifyEdge(&all, SetInteriorFull));
    EXPECT_EQ(Rows(ch), (ByteRows{
                            {100, 0, 0, 0, 0, 0, 0},
                            {0, 100, 100, 100, 100, 100, 0},
                            {0, 100, 255, 255, 255, 100, 0},
                            {0, 100, 255, 255, 255, 100, 0},
                            {0, 100, 100, 100, 100, 100, 0},
                            {0, 0, 0, 0, 0, 0, 0},
                        }));
    const sBox outside{-3, 0, 2, 2};
    EXPECT_FALSE(ch.modifyEdge(&outside, SetInteriorFull));
}

TEST(Channel, InflateMarksTheEightNeighbourRing)
{
    auto chp = ChannelFrom({
        {0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0},
        {0, 0, 7, 0, 0, 9},
        {0, 0, 0, 0, 0, 0},
    });
    TChannel& ch = *chp;
    // Copied before the inflation, which changes ch in place, so that the comparison below starts
    // from the original pixels.
    TChannel na(ch);
    // Any non-zero pixel becomes 200, whether it held 7 or 9. The ring stays one pixel wide, as
    // row 0 shows: newly marked pixels must not count as sources themselves.
    ch.makeInflate(200, 50);
    EXPECT_EQ(Rows(ch), (ByteRows{
                            {0, 0, 0, 0, 0, 0},
                            {0, 50, 50, 50, 50, 50},
                            {0, 50, 200, 50, 50, 200},
                            {0, 50, 50, 50, 50, 50},
                        }));
    // With an edge value of 0 the ring cannot be told from the background, so the result has to
    // equal that of makeInflateNA.
    TChannel zeroEdge(na);
    zeroEdge.makeInflate(255, 0);
    na.makeInflateNA(255);
    EXPECT_EQ(Rows(zeroEdge), Rows(na));
}

TEST(Channel, InflateAAGradesTheRingByTouchingAxes)
{
    auto chp = ChannelFrom({
        {0, 0, 0, 0, 0, 0},
        {0, 1, 1, 0, 0, 0},
        {0, 1, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0},
        {1, 0, 1, 0, 0, 0},
    });
    TChannel& ch = *chp;
    // The ring goes in steps of 42: a pixel touched only diagonally gets 42, like (0, 0), one with
    // a single side neighbour gets 84, like (1, 0), and one with two gets 126. The two may adjoin,
    // as at (2, 2) with its left and upper neighbours, or face each other, as at (1, 4).
    // Neighbours are judged by the original pixels.
    ch.makeInflateAA(255);
    EXPECT_EQ(Rows(ch), (ByteRows{
                            {42, 84, 84, 42, 0, 0},
                            {84, 255, 255, 84, 0, 0},
                            {84, 255, 126, 42, 0, 0},
                            {84, 84, 84, 42, 0, 0},
                            {255, 126, 255, 84, 0, 0},
                        }));
}

}  // namespace
