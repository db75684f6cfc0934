#include "brush/pen_tc.h"

#include <gtest/gtest.h>

#include <cmath>

#include "brush/stroke.h"

namespace {

// A 6 x 5 image whose pixel (x, y) holds x + 16 y.
void Number(TMTC& img) {
    img.Resize(6, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) img.pixelAt(x, y)->all = static_cast<uint32_t>(x + 16 * y);
}

TEST(PenTC, CaptureRepeatsTheNearestEdgeOutsideTheSource) {
    TMTC img;
    Number(img);
    CPenTC tip;
    ASSERT_TRUE(tip.init(img, 0.25f, 0.75f, 1.5f));
    EXPECT_EQ(tip.iszR.x, 5);
    EXPECT_EQ(tip.imgBox.x, -5);
    EXPECT_EQ(tip.imgBox.w, 11);
    EXPECT_FLOAT_EQ(tip.fracOfs.y, 0.75f);
    EXPECT_EQ(tip.getColor(0, 0), 0u);                     // the corner pixel fills the corner area
    EXPECT_EQ(tip.getColor(10, 0), 5u);                    // top edge row, right of the source
    EXPECT_EQ(tip.getColor(0, 10), static_cast<uint32_t>(4 * 16));  // left edge column, below
    EXPECT_EQ(tip.getColor(7, 6), static_cast<uint32_t>(2 + 16));   // inside: source (2, 1)

    sPos ofs;
    EXPECT_FALSE(tip.getOffset(ofs, 5.5f));
    ASSERT_TRUE(tip.getOffset(ofs, 2.0f));
    EXPECT_EQ(ofs.x, 5 - 2);  // Ceil(2 - 0.25)
    ASSERT_TRUE(tip.getOffset(ofs, sSize{2 * 65536, 2 * 65536}));
    EXPECT_EQ(ofs.x, 3);
    EXPECT_EQ(ofs.y, 3);  // 5 - Ceil(2 - 0.75)
    EXPECT_FALSE(tip.getOffset(ofs, sSize{6 * 65536, 65536}));
    EXPECT_FALSE(tip.init(img, 1.0f, 1.0f, 1e9f));
    EXPECT_FALSE(tip.init(img, NAN, 1.0f, 2.0f));
}

TEST(PenTC, FingerTipTipsAlternate) {
    TMTC img;
    Number(img);
    TStroke s(0);
    s.initRubPen(img, 2, 2, 1, 2);
    EXPECT_EQ(s.getLastPenTC(), nullptr);
    EXPECT_FALSE(s.nextDoubleRubPen(img, 2.7f, 2.2f, 2));  // same whole pixel
    ASSERT_TRUE(s.nextDoubleRubPen(img, 3, 2, 2));
    EXPECT_EQ(s.getLastPenTC(), s.getPenTC(0));
    ASSERT_TRUE(s.nextDoubleRubPen(img, 4, 2, 2));
    EXPECT_EQ(s.getLastPenTC(), s.getPenTC(1));
    EXPECT_EQ(s.getPenTC(2), nullptr);
}

TEST(PenTC, WaterColourStrokePicksUpTheMeanColour) {
    TMTC img(30, 30);
    img.fillAll(0xFF204060u);
    TStroke s(0);
    s.SetDrawMode(DM_WC);
    s.SetDrawColor(0xFF0000FFu);
    s.SetPenEffect(100.0f);
    s.initBeginStroke(&img, 3, 3, 1, 0xFFFFFF);  // partly outside: the edge repeats
    EXPECT_EQ(s.WCWork().firstCol, 0x204060u);
    EXPECT_EQ(s.WCWork().blendCol[0], 0x204060u);  // effect 100 % keeps the picked colour
    s.SetPenEffect(0.0f);
    s.initBeginStroke(&img, 3, 3, 1, 0xFFFFFF);
    EXPECT_EQ(s.WCWork().blendCol[0] & 0xFFFFFFu, 0x0000FFu);  // 0 % gives the pen colour
}

}  // namespace
