#include "brush/stroke.h"

#include <gtest/gtest.h>

#include "image/pen_tc.h"

namespace {

// A 6 x 5 image whose pixel (x, y) holds x + 16 y.
void Number(TMTC& img) {
    img.Resize(6, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) img.pixelAt(x, y)->all = static_cast<uint32_t>(x + 16 * y);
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
