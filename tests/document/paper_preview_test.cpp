// The document preview the navigator shows, drawn from the merged levels.
#include <gtest/gtest.h>

#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/paper.h"

namespace {

// gtest builds a new fixture for each test, so every test starts from its own paper and an unsized
// preview.
struct PreviewTest : ::testing::Test {
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);

    void SetUp() override
    {
        ASSERT_NE(paper, nullptr);
        ASSERT_TRUE(paper->setPaperSize(64, 32));
        CLayerMngr& m = *paper->__getLayerMngr();
        const int32_t idx = m.insertLayer(0, 64, 32, LM_STD, false, 255, true);
        ASSERT_GE(idx, 0);
        CLayerData& ld = *m.getLayer(idx);
        // Left half red, right half blue; the bottom quarter of the blue half transparent.
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 64; ++x)
                ld.Image()->setPixel(x, y, x < 32 ? 0xFFFF0000u : y >= 24 ? 0x000000FFu : 0xFF0000FFu);
        // Pixels were written straight into the layer image, so its reduced levels are refreshed
        // first and the merged image is then built from the layer; the preview reads only the
        // merged result.
        ld.updateMipmapCaches();
        paper->makeMergedImage();
    }
};

TEST_F(PreviewTest, ReducesTheMergedPictureIntoTheBox)
{
    TMTC& pv = paper->Preview();
    // 64 by 32 reduces to 16 by 8, so each preview pixel stands for 4 by 4 paper pixels: the
    // colour edge at x 32 falls on 8, and the transparent part from y 24 starts at 6, where the
    // white canvas shows.
    ASSERT_TRUE(pv.Resize(16, 8));
    pv.PixelFill(0);
    paper->makePreviewImage({0, 0, 16, 8}, true);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const uint32_t want = x < 8 ? 0xFFFF0000u : y >= 6 ? 0xFFFFFFFFu : 0xFF0000FFu;
            EXPECT_EQ(pv.getColor(x, y), want) << x << "," << y;
        }
    // Only the box is drawn.
    pv.PixelFill(0x12345678u);
    // The box is x, y, width and height, so it covers 4 to 7 across and 2 to 5 down.
    paper->makePreviewImage({4, 2, 4, 4}, true);
    EXPECT_EQ(pv.getColor(0, 0), 0x12345678u);
    EXPECT_EQ(pv.getColor(15, 7), 0x12345678u);
    EXPECT_NE(pv.getColor(5, 3), 0x12345678u);
}

TEST_F(PreviewTest, HiddenCanvasShowsTheBackgroundBehindTransparentParts)
{
    paper->switchVisCanvasColor(false, true, true);
    // The canvas colour is part of the merged image, so it must be rebuilt before the preview can
    // show the switch.
    paper->makeMergedImage();
    TMTC& pv = paper->Preview();
    ASSERT_TRUE(pv.Resize(16, 8));
    paper->makePreviewImage({0, 0, 16, 8}, true);
    EXPECT_EQ(pv.getColor(2, 2), 0xFFFF0000u);
    EXPECT_EQ(pv.getColor(10, 2), 0xFF0000FFu);
    // The checkerboard's 8-pixel cells anchored at the preview's origin.
    EXPECT_EQ(pv.getColor(9, 7), 0xFFC8C8C8u);
}

TEST_F(PreviewTest, AnEmptyPreviewIsLeftAlone)
{
    // The preview was never resized here, and drawing must not allocate it.
    paper->makePreviewImage({0, 0, 16, 8}, true);
    EXPECT_FALSE(paper->Preview().isEnable());
}

}  // namespace
