#include "image/pen_tc.h"

#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace
