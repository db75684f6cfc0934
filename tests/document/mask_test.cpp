#include "document/layer_data.h"
#include "document/mask_mngr.h"

#include <gtest/gtest.h>

#include "base/resource_strings.h"
#include "image/tmtc.h"

namespace {

// A selection channel of w x h with value v in box b (channel coordinates), 0 elsewhere.
std::unique_ptr<TChannel> MakeSelection(int32_t w, int32_t h, const sBox& b, uint8_t v)
{
    auto ch = std::make_unique<TChannel>(w, h);
    ch->PixelFill(0);
    ch->fillBox(&b, v);
    return ch;
}

std::string MaskTitle(int n) { return std::string(LoadResString(rsMask)) + std::to_string(n); }

struct MaskMngrTest : ::testing::Test {
    CMaskMngr mm{nullptr, 16};
    void SetUp() override { mm.setPaperSize({40, 30}); }
    // Value of the active (or given) mask at a document position, -1 outside its image.
    int32_t at(int32_t x, int32_t y, int32_t idx = -1) const
    {
        return mm.getMask(idx < 0 ? mm.getCurIndex() : idx)->getMaskValue(x, y);
    }
};

}  // namespace

TEST_F(MaskMngrTest, NewListHasOneEmptyActiveMaskAndCaptionsCount)
{
    ASSERT_EQ(mm.getMaskCount(), 1);
    EXPECT_EQ(mm.getCurIndex(), 0);
    EXPECT_FALSE(mm.getActiveMask()->hasMask());
    EXPECT_EQ(mm.getActiveMask()->Caption(), MaskTitle(1));
    EXPECT_EQ(mm.insertMask(0), 0);
    EXPECT_EQ(mm.getMask(0)->Caption(), MaskTitle(2));
    EXPECT_EQ(mm.setCurIndex(2), 2);  // count appends an untitled empty mask
    EXPECT_EQ(mm.getMaskCount(), 3);
    EXPECT_EQ(mm.getActiveMask()->Caption(), "");
    EXPECT_NE(mm.getMask(0)->getUniqueID(), mm.getMask(1)->getUniqueID());
}

TEST_F(MaskMngrTest, CombiningModes)
{
    // Sub and And need an old image: nothing is made and the list stays.
    const auto a = MakeSelection(10, 10, {0, 0, 10, 10}, 255);
    EXPECT_EQ(mm.createSubMask(0, *a, {10, 10}, {-5, -5}), nullptr);
    EXPECT_EQ(mm.createAndMask(0, *a, {10, 10}, {-5, -5}), nullptr);

    // Add into an empty mask gives the selection itself: paper (5..14, 5..14).
    CMaskDataPtr old;
    ASSERT_TRUE(mm.replaceMask(0, *a, {10, 10}, {-5, -5}, old, matAdd));
    EXPECT_EQ(at(5, 5), 255);
    EXPECT_EQ(at(14, 14), 255);
    EXPECT_EQ(at(4, 4), -1);
    EXPECT_EQ(mm.getActiveMask()->Caption(), MaskTitle(1));

    // Add a second square (paper 12..21): the union grows the image.
    const auto b = MakeSelection(10, 10, {0, 0, 10, 10}, 200);
    ASSERT_TRUE(mm.replaceMask(0, *b, {10, 10}, {-12, -12}, old, matAdd));
    EXPECT_EQ(at(13, 13), 255);  // max rule
    EXPECT_EQ(at(20, 20), 200);
    EXPECT_EQ(at(5, 20), 0);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->getMaskValue(20, 20), -1);

    // Subtracting never enlarges and gives min(old, 255 - sel).
    sRect before;
    mm.getActiveMask()->getMaskRect(before);
    const auto c = MakeSelection(30, 30, {0, 0, 30, 30}, 100);
    ASSERT_TRUE(mm.replaceMask(0, *c, {30, 30}, {0, 0}, old, matSub));
    sRect after;
    mm.getActiveMask()->getMaskRect(after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(at(5, 5), 155);
    EXPECT_EQ(at(20, 20), 155);
    EXPECT_EQ(at(5, 20), 0);

    // Intersecting: 0 outside the old mask even where the selection is set.
    const auto d = MakeSelection(40, 30, {0, 0, 40, 30}, 255);
    ASSERT_TRUE(mm.replaceMask(0, *d, {40, 30}, {0, 0}, old, matAnd));
    EXPECT_EQ(at(5, 5), 155);
    EXPECT_EQ(at(30, 25), 0);
    EXPECT_EQ(at(2, 2), 0);
}

TEST_F(MaskMngrTest, ValuesOutsideTheImageAreNeverSelected)
{
    const auto a = MakeSelection(10, 10, {0, 0, 10, 10}, 255);
    ASSERT_TRUE(mm.insertMask(0, *a, {10, 10}, {-5, -5}, matNew));
    const CMaskData& md = *mm.getMask(0);
    EXPECT_EQ(md.getMaskValue(0, 0), -1);
    EXPECT_EQ(md.getMaskValue(0, 0, 1), 0);
    EXPECT_EQ(md.effectMask(-1, 0, 255), 0u);
    EXPECT_EQ(md.effectMask(10, 0, 255), 0u);
    EXPECT_EQ(md.effectMask(0, 0, 255), 255u);
    EXPECT_EQ(md.effectMask(0, 0, 128), 128u);
    mm.setCurIndex(0);
    EXPECT_EQ(mm.getMaskValue(0, 0, 0), 0);
}

TEST_F(MaskMngrTest, InvertingSelectsTheUnselectedPaperAroundTheImage)
{
    // A mask smaller than the paper, inside it.
    const auto a = MakeSelection(10, 10, {2, 2, 6, 6}, 255);
    ASSERT_TRUE(mm.insertMask(0, *a, {10, 10}, {-5, -5}, matNew));
    CMaskDataPtr omd;
    ASSERT_TRUE(mm.invertMaskEx(0, omd));
    ASSERT_NE(omd, nullptr);
    const CMaskData& inv = *mm.getMask(0);
    EXPECT_EQ(inv.getMaskValue(0, 0), 255);     // paper outside the old image
    EXPECT_EQ(inv.getMaskValue(39, 29), 255);
    EXPECT_EQ(inv.getMaskValue(5, 5), 255);     // inside the image, unselected before
    EXPECT_EQ(inv.getMaskValue(8, 8), 0);       // selected before
    sRect r;
    inv.getMaskRect(r);
    EXPECT_EQ(r, (sRect{0, 0, 40, 30}));

    // A mask that covers the whole paper is inverted in place.
    ASSERT_TRUE(mm.invertMaskEx(0, omd));
    EXPECT_EQ(omd, nullptr);
    EXPECT_EQ(mm.getMask(0)->getMaskValue(8, 8), 255);
    EXPECT_EQ(mm.getMask(0)->getMaskValue(0, 0), 0);
}

TEST_F(MaskMngrTest, ReducedLevelsKeepEverySelectedPixel)
{
    const auto a = MakeSelection(70, 70, {65, 1, 1, 1}, 9);
    ASSERT_TRUE(mm.insertMask(0, *a, {70, 70}, {0, 0}, matNew));
    const CMaskData& md = *mm.getMask(0);
    ASSERT_EQ(md.levelCount(), 5);
    EXPECT_EQ(md.getMipmapImage(1)->Width(), 35);
    EXPECT_EQ(md.getMipmapImage(4)->Width(), 5);
    EXPECT_EQ(md.getMipmapImage(4)->BlockUnitSize(), 4);
    EXPECT_EQ(md.getMaskValue(32, 0, 1), 9);  // OR of the 2 x 2 block
    EXPECT_EQ(md.getMaskValue(4, 0, 4), 9);
    EXPECT_EQ(md.getMaskValue(3, 0, 4), 0);
    // Level view positions round away from zero.
    CMaskData v(0, 4, 4);
    v.viewPos = {-3, 3};
    EXPECT_EQ(v.getViewPos(1), (sPos{-2, 2}));
    EXPECT_EQ(v.getViewPos(2), (sPos{-1, 1}));
}

TEST_F(MaskMngrTest, CutShrinkAndBind)
{
    // Reaches beyond the paper on the left: image at paper x -10..9.
    const auto a = MakeSelection(20, 10, {0, 0, 4, 10}, 255);
    ASSERT_TRUE(mm.insertMask(0, *a, {20, 10}, {10, 0}, matNew));
    EXPECT_TRUE(mm.hasExtendSize(0, mm.PaperSize()));
    CMaskDataPtr md;
    ASSERT_TRUE(mm.shrinkSize(0, md));  // only the non-zero part (-10..-7) is kept
    sRect r;
    mm.getMask(0)->getMaskRect(r);
    EXPECT_EQ(r, (sRect{-10, 0, 30, 30}));
    ASSERT_TRUE(mm.cutOutside(0, md));  // the selected part lay outside the paper
    mm.getMask(0)->getMaskRect(r);
    EXPECT_EQ(r, (sRect{0, 0, 40, 30}));
    EXPECT_FALSE(mm.getMask(0)->getMaskEnbRect(r));

    // Binding with matNew copies the source but keeps the destination's title.
    const auto b = MakeSelection(4, 4, {0, 0, 4, 4}, 255);
    ASSERT_TRUE(mm.insertMask(1, *b, {4, 4}, {0, 0}, matNew));
    mm.getMask(1)->setCaption("src");
    mm.getMask(0)->setCaption("dst");
    ASSERT_TRUE(mm.bindMask(0, 1, md, matNew));
    EXPECT_EQ(mm.getMask(0)->Caption(), "dst");
    EXPECT_EQ(mm.getMask(0)->getMaskValue(3, 3), 255);
    // Subtracting from an empty destination is refused.
    CMaskDataPtr e;
    ASSERT_TRUE(mm.deleteMask(0, e));
    EXPECT_FALSE(mm.bindMask(0, 1, md, matSub));
}

TEST_F(MaskMngrTest, ResizeKeepsSignOfViewPositionAndZoomRestartsCaptions)
{
    const auto a = MakeSelection(20, 10, {0, 0, 20, 10}, 255);
    ASSERT_TRUE(mm.insertMask(0, *a, {20, 10}, {-6, 3}, matNew));
    CMaskDataPtr r = mm.makeResizeMaskHQ(0, {80, 60});
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Image()->Width(), 40);
    EXPECT_EQ(r->Image()->Height(), 20);
    EXPECT_EQ(r->viewPos, (sPos{-12, 6}));
    EXPECT_EQ(r->getMaskValue(12, -6), 255);  // mask pixel (0, 0)
    EXPECT_EQ(r->getMaskValue(51, 13), 255);  // mask pixel (39, 19)
    CMaskDataPtr o = mm.makeResizeMaskOld(0, {20, 15});
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Image()->Width(), 10);
    // Positions round half up as the layers' do (3 x 0.5 = 1.5 gives 2).
    EXPECT_EQ(o->viewPos, (sPos{-3, 2}));

    mm.resetTotalNum(7);
    auto z = mm.makeZoomMaskHQ({80, 60});
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->getMaskCount(), mm.getMaskCount());
    EXPECT_EQ(z->getCurIndex(), mm.getCurIndex());
    const int32_t n = z->insertMask(0);
    EXPECT_EQ(z->getMask(n)->Caption(), MaskTitle(2));
    // 30000 times wider: the size product exceeds 32 bits and must not wrap.
    CMaskDataPtr wide = mm.makeResizeMaskOld(0, {40 * 30000, 3});
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->Image()->Width(), 600000);
    EXPECT_EQ(wide->Image()->Height(), 1);
}

TEST(MaskData, EffectToScalesAlphaAndCopyKeepsPixels)
{
    CMaskData md(0, 4, 4);
    md.maskTC()->setPixel(1, 1, 128);
    md.maskTC()->setPixel(2, 1, 255);
    md.viewPos = {1, 1};  // document (0, 0) is mask pixel (1, 1)
    TMTC tc(3, 3);
    tc.fillAll(0xFF102030);
    EXPECT_TRUE(md.effectTo(tc));
    EXPECT_EQ(tc.getColor(0, 0), 0x80102030u);
    EXPECT_EQ(tc.getColor(1, 0), 0xFF102030u);
    EXPECT_EQ(tc.getColor(0, 1), 0x00102030u);
    auto c = CMaskData::CreateCopy(md);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->getUniqueID(), md.getUniqueID());
    EXPECT_EQ(c->getMaskValue(0, 0), 128);
    EXPECT_EQ(c->viewPos, md.viewPos);
    EXPECT_EQ(GetMaskAddTypeCaption(matAnd), LoadResString(rsMaskAddAnd));
    EXPECT_EQ(GetMaskAddTypeCaption(4), "");
}

TEST(MaskData, MasksFromALayerAndBackIntoIt)
{
    CLayerData ld(0, false);
    ASSERT_TRUE(ld.createLayer(40, 20, LM_STD, ltRaster));
    ld.setCaption("L");
    ld.Image()->setPixel(3, 4, 0x80FFFFFF);   // white, half alpha
    ld.Image()->setPixel(5, 4, 0xFF000000);   // black, opaque
    CMaskData md(0);
    ASSERT_TRUE(md.createMaskFromValue(ld, false));
    EXPECT_EQ(md.getMaskValue(3, 4), 128);
    EXPECT_EQ(md.getMaskValue(5, 4), 0);
    EXPECT_EQ(md.Caption(), std::string(LoadResString(rsBrightness)) + "(L)");
    ASSERT_TRUE(md.createMaskFromValue(ld, true));
    EXPECT_EQ(md.getMaskValue(5, 4), 255);
    ASSERT_TRUE(md.createMaskFromLayerMask(ld));
    EXPECT_EQ(md.getMaskValue(3, 4), 128);

    // Back into a layer placed elsewhere: alpha from the mask where it covers, 0 elsewhere.
    CLayerData dst(1, false);
    ASSERT_TRUE(dst.createLayer(40, 20, LM_STD, ltRaster));
    dst.Image()->fillImageAll(0x123456);
    dst.Image()->setAlphaAll(255);
    dst.viewPos = {1, 0};  // document x is layer pixel x + 1
    ASSERT_TRUE(md.copyTo(dst));
    EXPECT_EQ(dst.Image()->getColor(6, 4), 0xFF123456u);  // document (5, 4)
    EXPECT_EQ(dst.Image()->getColor(4, 4), 0x80123456u);  // document (3, 4)
    EXPECT_EQ(dst.Image()->getColor(0, 0), 0x00123456u);  // outside the mask's image
}
