#include "window/print_layout.h"

#include <gtest/gtest.h>

#include <cmath>

#include "image/tmtc.h"

namespace {

// An A4 sheet at 600 dpi with the margins a PDF printer leaves.
TPrinterInfo A4At600()
{
    TPrinterInfo p;
    p.Physical = {4961, 7016};
    p.Printable = {200, 300, 4961 - 200, 7016 - 300};
    p.DPI = {600, 600};
    return p;
}

TEST(PrintLayout, ScaleFollowsTheResolutions)
{
    TPrintValue v;  // centred, scale 1
    SPrintLayout l;
    ASSERT_TRUE(ComputePrintLayout(v, {1000, 500}, 300, A4At600(), l));
    EXPECT_EQ(l.copy, (sSize{2000, 1000}));
    EXPECT_EQ(l.origin, (sPos{(4961 - 2000 + 1) / 2, (7016 - 1000) / 2}));
    v.Scale = 0.5f;
    ASSERT_TRUE(ComputePrintLayout(v, {1000, 500}, 300, A4At600(), l));
    EXPECT_EQ(l.copy, (sSize{1000, 500}));
    // A document without a resolution prints at 72, one above 600 at 600.
    v.Scale = 1;
    ASSERT_TRUE(ComputePrintLayout(v, {72, 72}, 0, A4At600(), l));
    EXPECT_EQ(l.copy, (sSize{600, 600}));
    ASSERT_TRUE(ComputePrintLayout(v, {1200, 1200}, 2400, A4At600(), l));
    EXPECT_EQ(l.copy, (sSize{1200, 1200}));
    // Placed by hand: millimetres from the sheet's corner.
    v.Center = false;
    v.Left = 25.4f;
    v.Top = 10;
    ASSERT_TRUE(ComputePrintLayout(v, {1000, 500}, 300, A4At600(), l));
    EXPECT_EQ(l.origin, (sPos{600, 236}));
}

TEST(PrintLayout, FittedCopiesShareThePrintableArea)
{
    TPrintValue v;
    v.Auto = true;
    v.RepeatX = 2;
    SPrintLayout l;
    const TPrinterInfo p = A4At600();
    const int32_t printableW = p.Printable.x1 - p.Printable.x0;
    ASSERT_TRUE(ComputePrintLayout(v, {800, 600}, 72, p, l));
    EXPECT_EQ(l.copy.x, (printableW + 1) / 2);
    EXPECT_EQ(l.copy.y, int32_t(std::trunc(printableW / 2.0 * 600 / 800 + 0.5)));
    EXPECT_EQ(l.origin.x, (p.Physical.x - 2 * l.copy.x + 1) / 2);
    // Two by two: a quarter each, the height giving way for a wide picture.
    v.RepeatY = 2;
    ASSERT_TRUE(ComputePrintLayout(v, {100, 400}, 72, p, l));
    const int32_t printableH = p.Printable.y1 - p.Printable.y0;
    EXPECT_EQ(l.copy.y, printableH / 2);
    EXPECT_EQ(l.copy.x, int32_t(std::trunc(printableH / 2.0 / 4 + 0.5)));
    EXPECT_FALSE(ComputePrintLayout(v, {0, 400}, 72, p, l));
    EXPECT_FALSE(ComputePrintLayout(v, {10, 10}, 72, TPrinterInfo{}, l));
}

TEST(PrintLayout, PreviewTilesAndAverages)
{
    TMTC src(2, 1);
    src.pixelAt(0, 0)->all = 0x00000000u;
    src.pixelAt(1, 0)->all = 0x00FF00FFu;
    TMTC dst(10, 4);
    dst.fillAll(0x12345678u);
    // Two copies across a 4-pixel rectangle: each destination pixel is one source pixel.
    DrawPrintPreview(dst, {2, 1, 6, 3}, {2, 1}, 1, src);
    const uint32_t row[] = {0xFF000000u, 0xFFFF00FFu, 0xFF000000u, 0xFFFF00FFu};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.pixelAt(2 + x, 1)->all, row[x]) << x;
    EXPECT_EQ(dst.pixelAt(1, 1)->all, 0x12345678u);
    EXPECT_EQ(dst.pixelAt(2, 0)->all, 0x12345678u);
    // Quality 2 averages both source pixels into a one-pixel copy.
    DrawPrintPreview(dst, {0, 0, 1, 1}, {1, 1}, 2, src);
    EXPECT_EQ(dst.pixelAt(0, 0)->all, 0xFF7F007Fu);
    // Samples take the nearest source column: 2 pixels over 3 give 0, 1, 1.
    DrawPrintPreview(dst, {0, 2, 3, 3}, {1, 1}, 1, src);
    EXPECT_EQ(dst.pixelAt(0, 2)->all, 0xFF000000u);
    EXPECT_EQ(dst.pixelAt(1, 2)->all, 0xFFFF00FFu);
    EXPECT_EQ(dst.pixelAt(2, 2)->all, 0xFFFF00FFu);
    // A rectangle partly outside draws its visible part as it would be unclipped.
    DrawPrintPreview(dst, {-1, 3, 3, 5}, {2, 1}, 1, src);
    EXPECT_EQ(dst.pixelAt(0, 3)->all, 0xFFFF00FFu);
    EXPECT_EQ(dst.pixelAt(1, 3)->all, 0xFF000000u);
    // Empty rectangles and repeats draw nothing and divide by nothing.
    TMTC before(dst);
    DrawPrintPreview(dst, {5, 5, 5, 9}, {1, 1}, 4, src);
    DrawPrintPreview(dst, {0, 0, 3, 3}, {0, 1}, 4, src);
    DrawPrintPreview(dst, {0, 0, 3, 3}, {1, 1}, 4, TMTC());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(dst.pixelAt(x, y)->all, before.pixelAt(x, y)->all);
}

}  // namespace
