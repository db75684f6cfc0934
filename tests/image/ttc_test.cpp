#include "image/ttc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/image/tmtc_test_util.h"

using namespace tmtc_test;

namespace {

TEST(Ttc, RowsAreBottomUpAndNewPixelsZero)
{
    TTC img(3, 2, true);
    ASSERT_TRUE(img.isEnable());
    // The step is counted in pixels and is negative, because the next row down the picture lies
    // earlier in memory.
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
    // A zero width is raised to 1 here, unlike the call on the empty image above, where 0 x 0
    // already was the size.
    ASSERT_TRUE(small.Resize(0, 5));
    EXPECT_EQ(small.Width(), 1);
    EXPECT_EQ(small.Height(), 5);
    EXPECT_TRUE(small.isEnable());

    PaintPattern(small);
    ASSERT_TRUE(small.Resize(1, 5));
    EXPECT_EQ(small.getColor(0, 4), Pattern(0, 4));  // unchanged size keeps the pixels

    // 30000 x 30000 pixels need 3600000000 bytes, more than a signed 32-bit size can hold. The
    // failed call also leaves the image disabled, so its old pixels are gone.
    EXPECT_FALSE(small.Resize(30000, 30000));
    EXPECT_FALSE(small.isEnable());
    EXPECT_FALSE(small.Resize(-5, INT32_MAX));
}

TEST(Ttc, MakeDCRemakesAnImageMadeWithoutOne)
{
    TTC img(4, 4, false);
    PaintPattern(img);
    EXPECT_FALSE(img.hasDC());
    // The size is unchanged, yet the pixels are lost, because an image without a device context
    // has to be rebuilt to get one. The second call below finds one in place and keeps the
    // picture.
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
    // A box is a position and a size, so the frame's far corner is pixel (3, 2), not (4, 3).
    const sBox box{0, 0, 4, 3};
    img.drawFrame(&box, 0x00332211u);  // red 0x11, green 0x22, blue 0x33
    EXPECT_EQ(img.getColor(0, 0), 0x00112233u);
    EXPECT_EQ(img.getColor(3, 2), 0x00112233u);
    EXPECT_EQ(img.getColor(1, 1), 0u);
}

// A surface that records what it was given.
struct SRecordingSurface : ITTCSurface {
    // Each test sets this itself, since the flips compare it with the image's size to choose where
    // and how large to put the image.
    sSize size{0, 0};
    std::vector<std::pair<sBox, sBox>> puts;
    sSize clientSize() const override { return size; }
    void putImage(const TTC&, const sBox& dst, const sBox& src) override { puts.push_back({dst, src}); }
};

TEST(Ttc, FlipsPutTheWholeImageOrStretchIt)
{
    TTC img(6, 4, true);
    SRecordingSurface same;
    same.size = {6, 4};
    ASSERT_TRUE(img.Flip2HWND(same, 9, 9, true));
    EXPECT_EQ(same.puts.back().first, (sBox{0, 0, 6, 4}));  // the client's size: at (0, 0)
    SRecordingSurface other;
    other.size = {30, 10};
    ASSERT_TRUE(img.Flip2PAINTBOX(other, 9, 9, true));
    EXPECT_EQ(other.puts.back().first, (sBox{0, 0, 30, 10}));  // stretched over the client, x and y ignored
    EXPECT_EQ(other.puts.back().second, (sBox{0, 0, 6, 4}));
    // Without the stretch flag the image keeps its own 6 x 4 size and the given position counts.
    ASSERT_TRUE(img.Flip2IMAGE(other, 2, 3, false));
    EXPECT_EQ(other.puts.back().first, (sBox{2, 3, 6, 4}));
    ASSERT_TRUE(img.Flip2HDC(other, -1, 5));
    EXPECT_EQ(other.puts.back().first, (sBox{-1, 5, 6, 4}));
    TTC noDevice(6, 4, false);
    // An image made without a device context cannot be put on a surface, and the call reports that
    // by returning false.
    EXPECT_FALSE(noDevice.Flip2Canvas(other, 0, 0));
}

TEST(Ttc, CopyThroughRasterOperations)
{
    TTC img(3, 2, true);
    TMTC pic(2, 2);
    pic.pixelAt(0, 0)->all = 0xFF0F0F0Fu;
    pic.pixelAt(1, 0)->all = 0xFFF0F0F0u;
    pic.pixelAt(0, 1)->all = 0xFF00FF00u;
    pic.pixelAt(1, 1)->all = 0xFF123456u;
    img.pixelAt(1, 0)->all = 0x00FF00FFu;
    ASSERT_TRUE(img.copy(pic, 1, 0, kSRCPAINT));
    // 0x00FF00FF | 0x000F0F0F is 0x00FF0FFF; the 0xFF alpha of the source does not reach the
    // image.
    EXPECT_EQ(img.getColor(1, 0), 0x00FF0FFFu);  // or, colour bytes only
    EXPECT_EQ(img.getColor(2, 0), 0x00F0F0F0u);  // the second column fell off the right edge
    // At x = -1 the source's first column is clipped, so its second column lands in column 0.
    ASSERT_TRUE(img.copy(pic, sPos{-1, 0}, kSRCCOPY));
    EXPECT_EQ(img.getColor(0, 0), 0x00F0F0F0u);
    EXPECT_EQ(img.getColor(0, 1), 0x00123456u);
    ASSERT_TRUE(img.copy(pic, 0, 0, kSRCINVERT));
    // The previous copy left 0x00F0F0F0 here, and xor with 0x000F0F0F sets every colour bit. The
    // steps of this test build on each other and cannot be reordered.
    EXPECT_EQ(img.getColor(0, 0), 0x00FFFFFFu);
    EXPECT_FALSE(img.copy(pic, 0, 0, 0x12345678u));  // no such operation
    EXPECT_EQ(img.getColor(0, 0), 0x00FFFFFFu);
}

TEST(Ttc, FillTriangleFillsInsideAndOutline)
{
    TTC img(9, 7, true);
    const sPos tri[3] = {{1, 1}, {7, 1}, {1, 5}};
    ASSERT_TRUE(img.fillTriangle(tri, 0x00000080u));  // red 0x80
    // The slanted edge crosses rows 2, 3 and 4 at x = 5.5, 4 and 2.5, and these rows are filled up
    // to columns 5, 4 and 2.
    const char* want[] = {
        ".........",
        ".#######.",  // the top edge, vertex to vertex
        ".#####...",  // centres inside, and the slanted edge's steps
        ".####....",
        ".##......",
        ".#.......",  // the lower vertex
        ".........",
    };
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 9; ++x)
            EXPECT_EQ(img.getColor(x, y), want[y][x] == '#' ? 0x00800000u : 0u) << x << "," << y;
    // Partly off the image: clipped, no write outside.
    const sPos off[3] = {{-20, -20}, {30, 3}, {3, 30}};
    ASSERT_TRUE(img.fillTriangle(off, 0x00FF0000u));
    EXPECT_EQ(img.getColor(8, 6), 0x000000FFu);
}

struct SRecordingText : ITTCTextDrawer {
    std::string text;
    uint32_t format = 0, colour = 0;
    bool drawText(TTC&, const STTCFont&, const sBox&, const std::string& utf8, uint32_t f, uint32_t c) override
    {
        text = utf8, format = f, colour = c;
        return true;
    }
};

TEST(Ttc, DrawTextGoesToTheRegisteredDrawerWithTheDefaultLayout)
{
    TTC img(20, 10, true);
    EXPECT_FALSE(img.drawText(STTCFont{}, {0, 0, 20, 10}, "x", 0));  // no drawer yet
    SRecordingText rec;
    SetTTCTextDrawer(&rec);
    ASSERT_TRUE(img.drawText(STTCFont{}, {0, 0, 20, 10}, "名前", 0, 0x00FF0000u));
    EXPECT_EQ(rec.text, "名前");
    // The format was passed as 0, and the drawer receives this default in its place.
    EXPECT_EQ(rec.format, 0x8026u);
    EXPECT_EQ(rec.colour, 0x00FF0000u);
    // rec lives on this test's stack, so the global pointer must be cleared before it goes out of
    // scope.
    SetTTCTextDrawer(nullptr);
}

}  // namespace
