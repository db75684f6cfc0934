/*
 * Exercises a single layer object without a paper or a stack around it: its reduced images,
 * preview, placement, shared and copied attributes, text and undo answers. Raster supplies a ready
 * layer for nearly all of this. Pixels are written to level 0 alone, so the tests call
 * updateMipmapCaches before they read a reduced level and updatePreview before they read the
 * preview.
 */
#include <gtest/gtest.h>

#include "document/layer_blend_table.h"
#include "document/layer_data.h"
#include "image/scale_helpers.h"

namespace {

// A failed creation is recorded without stopping the test, so the caller still receives a layer
// object, though its image may be null.
CLayerDataPtr Raster(int32_t w, int32_t h, TLayerMode m = LM_STD)
{
    auto ld = std::make_unique<CLayerData>(0, false);
    EXPECT_TRUE(ld->createLayer(w, h, m, ltRaster));
    return ld;
}

TEST(LayerData, UniqueIdsCountUpAcrossTheProcess)
{
    // Peeking does not use up the number, as the next layer gets exactly this one. The counter
    // runs on from earlier tests, so the expectations are relative to it.
    const int32_t next = PeekNextLayerUniqueID();
    CLayerData a(0, false);
    CLayerData b(5, true);
    EXPECT_EQ(a.getUniqueID(), next);
    EXPECT_EQ(b.getUniqueID(), next + 1);
    EXPECT_EQ(b.getIndex(), 5);
    EXPECT_FALSE(a.Visible());
    EXPECT_EQ(a.Mode(), LM_MUL);
    EXPECT_EQ(a.Trans(), 255);
    EXPECT_EQ(a.Image(), nullptr);
}

TEST(LayerData, NewLayerHoldsTheModesNeutralColourAtEveryLevel)
{
    auto ld = Raster(33, 17, LM_MUL);
    ASSERT_NE(ld->Image(), nullptr);
    EXPECT_TRUE(ld->Visible());
    EXPECT_EQ(ld->viewSize, (sSize{33, 17}));
    // Each level halves the one before and rounds up: 33 becomes 17, 9, 5 and 3, so a partial last
    // column or row is never lost.
    const int32_t sizes[5][2] = {{33, 17}, {17, 9}, {9, 5}, {5, 3}, {3, 2}};
    for (int32_t k = 0; k < kLayerMipLevels; ++k) {
        const CBlockVMTC* img = ld->mipImage(k);
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->Width(), sizes[k][0]);
        EXPECT_EQ(img->Height(), sizes[k][1]);
        // The block edge shrinks with the level (32, 16, 8 and so on), so a block covers the same
        // part of the layer at each level and the block count stays equal.
        EXPECT_EQ(img->BlockUnitSize(), 32 >> k);
        EXPECT_EQ(img->blockCount(), ld->Image()->blockCount());
        EXPECT_EQ(img->getColor(0, 0), 0x00FFFFFFu);
        EXPECT_NE(ld->textImage(k), nullptr);
    }
    // A level past the last one is answered with the last.
    EXPECT_EQ(ld->mipImage(7), ld->mipImage(4));

    auto add = Raster(4, 4, LM_ADD);
    EXPECT_EQ(add->Image()->getColor(3, 3), 0x00000000u);

    CLayerData bad(0, false);
    EXPECT_FALSE(bad.createLayer(0, 0, LM_STD, ltRaster));
    EXPECT_FALSE(bad.createLayer(-3, 4, LM_STD, ltRaster));
    EXPECT_EQ(bad.Image(), nullptr);
}

TEST(LayerData, MipOriginsRoundAwayFromZero)
{
    auto ld = Raster(8, 8);
    // The position is divided by 2 to the power of the level and any remainder moves it away from
    // zero: 5 at level 2 is 1.25 and gives 2. Level 7 is held at 4, so 33 / 16 gives 3.
    struct Case {
        int32_t v, level, origin;
    } cases[] = {{5, 2, 2}, {-5, 2, -2}, {5, 0, 5}, {4, 2, 1}, {-4, 2, -1}, {33, 7, 3}, {-1, 4, -1}, {0, 3, 0}};
    for (const Case& c : cases) {
        // The y position is the negated x, so each row checks both signs.
        ld->viewPos = {c.v, -c.v};
        EXPECT_EQ(ld->GetMipmapOriginX(c.level), c.origin) << c.v << " @" << c.level;
        EXPECT_EQ(ld->GetMipmapOriginY(c.level), -c.origin);
    }
    // A text layer's origin is its negated text-box position.
    ld->SetLayerType(ltText);
    ld->setTextBox({-5, 9, 3, 3});
    EXPECT_EQ(ld->GetMipmapOriginPos(2), (sPos{2, -3}));
}

TEST(LayerData, SetMarkersShareTheirAttributes)
{
    auto lo = Raster(4, 4);
    auto up = Raster(4, 4);
    lo->SetLayerType(ltSetBegin);
    up->SetLayerType(ltSetEnd);
    // Pairing is set from the upper marker only, yet values written through either marker are then
    // read from the other.
    up->setLayerSetPair(lo.get());
    up->setTrans(10);
    up->setMode(LM_SCR);
    up->setMaskProtected(true);
    up->ChangeUnderLyrClip(true);
    lo->setVisible(false);
    lo->ChangeExpand();
    EXPECT_EQ(lo->Trans(), 10);
    EXPECT_EQ(lo->Mode(), LM_SCR);
    EXPECT_TRUE(lo->MaskProtected());
    EXPECT_TRUE(lo->isClipped());
    EXPECT_FALSE(up->Visible());
    EXPECT_FALSE(up->IsExpand());
    up->setParentVisible(false);
    EXPECT_TRUE(lo->ParentVisible());  // not shared
    // Destroying one marker clears the link in its partner, which would otherwise point at a dead
    // object.
    up.reset();
    EXPECT_EQ(lo->LayerSetPair(), nullptr);
}

TEST(LayerData, GroupLevelStaysInRange)
{
    CLayerData ld(0, false);
    // The setter returns the level actually stored, held between 0 and 250, and not the one asked
    // for.
    EXPECT_EQ(ld.setGroupLevel(300), 250);
    EXPECT_EQ(ld.setGroupLevel(-4), 0);
    EXPECT_EQ(ld.addGroupLevel(-1), 0);
    EXPECT_EQ(ld.addGroupLevel(7), 7);
}

TEST(LayerData, PreviewKeepsThePaperAspect)
{
    // The longer side of the paper takes the edge length and the other follows in proportion, with
    // at least one pixel: 10 * 64 / 1000 is 0.64 and becomes 1. A paper with a zero side gives 1 x
    // 1.
    struct Case {
        sSize paper;
        int32_t edge;
        sSize preview;
    } cases[] = {{{1000, 10}, 64, {64, 1}}, {{10, 1000}, 64, {1, 64}}, {{200, 100}, 64, {64, 32}},
                 {{100, 100}, 48, {48, 48}}, {{0, 0}, 64, {1, 1}},   {{0, 50}, 64, {1, 1}}};
    for (const Case& c : cases) {
        CLayerData ld(0, false);
        ld.viewSize = c.paper;
        ld.resizePreview(c.edge, c.edge);
        ASSERT_NE(ld.Preview(), nullptr);
        EXPECT_EQ(*ld.Preview()->PSZ(), c.preview) << c.paper.x << "x" << c.paper.y;
        ld.updatePreview();  // no image, no paper: nothing to do and no fault
    }
}

TEST(LayerData, PreviewShowsTheLayer)
{
    auto ld = Raster(64, 32);
    ld->resizePreview(16, 16);
    EXPECT_EQ(*ld->Preview()->PSZ(), (sSize{16, 8}));
    // Only the left half is painted. The preview is a quarter of the size, so its columns 0 to 7
    // show the colour and column 14, which stands for x = 56, stays transparent.
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) ld->Image()->setPixel(x, y, 0xFF102030);
    ld->updateMipmapCaches();
    ld->updatePreview();
    EXPECT_EQ(ld->Preview()->getColor(1, 1), 0xFF102030u);
    EXPECT_EQ(ColA(ld->Preview()->getColor(14, 6)), 0u);
    ld->initPreview(false);
    EXPECT_EQ(ld->Preview()->getColor(0, 0), 0xFFFFFFFFu);

    // A layer whose paper is empty builds no preview and divides by nothing.
    ld->viewSize = {0, 0};
    ld->resizePreview();
    ld->updatePreview();
    EXPECT_EQ(*ld->Preview()->PSZ(), (sSize{1, 1}));
}

TEST(LayerData, ReducedLevelsFollowLevelZero)
{
    auto ld = Raster(70, 40);
    ld->Image()->setPixel(0, 0, 0xFF0000FF);
    ld->Image()->setPixel(1, 0, 0x800000FF);
    ld->Image()->setPixel(2, 2, 0xFFFF0000);
    ld->Image()->fillImage(sBox{32, 0, 32, 32}, 0x00123456);  // solid block: stays solid below
    ld->Image()->setAlpha(sBox{32, 0, 32, 32}, 0xFF);
    ld->updateMipmapCaches(sRect{-100, -100, -1, -1});  // outside: nothing happens
    EXPECT_EQ(ld->mipImage(1)->getCommitBlockCount(), 0);
    ld->updateMipmapCaches();
    // The expected pixel is averaged from the same four source pixels: the two painted ones in row
    // 0 and two untouched ones in row 1, which hold white with zero alpha.
    sBGRA expect;
    expect.all = 0;
    const sBGRA p0{.all = 0xFF0000FF}, p1{.all = 0x800000FF}, p2{.all = 0x00FFFFFF};
    Average2x2Alpha(&expect, &p0, &p1, &p2, &p2);
    EXPECT_EQ(ld->mipImage(1)->getColor(0, 0), expect.all);
    // Pixel 20, 5 of level 1 comes from 40, 10 of level 0, inside the solid block.
    EXPECT_EQ(ld->mipImage(1)->getColor(20, 5), 0xFF123456u);
    EXPECT_EQ(ld->mipImage(4)->getColor(2, 0), 0xFF123456u);
    // Only the first block has differing pixels and needs storage of its own at this level; the
    // solid block and the untouched ones do not.
    EXPECT_EQ(ld->mipImage(1)->getCommitBlockCount(), 1);
    EXPECT_NE(ColA(ld->mipImage(4)->getColor(0, 0)), 0u);
}

TEST(LayerData, CopiesCarryAttributesButNotIdentity)
{
    auto src = Raster(40, 40, LM_SCR);
    src->setCaption("abc");
    src->setTrans(99);
    src->setGroupLevel(3);
    src->setLinkIndex(2);
    src->viewPos = {3, 4};
    src->Image()->setPixel(35, 35, 0xFF445566);
    src->updateMipmapCaches();
    CLayerData dst(1, false);
    ASSERT_TRUE(dst.createLayer(*src));
    EXPECT_NE(dst.getUniqueID(), src->getUniqueID());
    EXPECT_EQ(dst.Caption(), "abc");
    EXPECT_EQ(dst.Trans(), 99);
    EXPECT_EQ(dst.Mode(), LM_SCR);
    EXPECT_EQ(dst.getGroupLevel(), 3);
    EXPECT_EQ(dst.getLinkIndex(), 2);
    EXPECT_EQ(dst.viewPos, (sPos{3, 4}));
    EXPECT_EQ(dst.Image()->getColor(35, 35), 0xFF445566u);
    // The copy brings its reduced levels along, since dst is read here without an update of its
    // own.
    EXPECT_EQ(dst.mipImage(1)->getColor(17, 17), src->mipImage(1)->getColor(17, 17));

    // The offset is added both to viewPos and to the place of the pixels, so the picture stays put
    // on the paper: 35 - 3 and 40 - 8 are both 32.
    auto moved = src->createResizeLayer({50, 50}, {5, 6});
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->viewPos, (sPos{8, 10}));
    EXPECT_EQ(moved->Image()->getColor(40, 41), 0xFF445566u);

    auto baked = src->getBindBaseLayer({40, 40}, {0, 0});
    ASSERT_NE(baked, nullptr);
    EXPECT_EQ(baked->Trans(), 255);
    // Baking moves the layer's opacity into the pixels and resets it to 255. The multiplication
    // and shift divide by 255, so 255 * 99 gives an alpha of 99.
    EXPECT_EQ(ColA(baked->Image()->getColor(35, 35)), (255u * 99u * 32897u) >> 23);

    // A raster layer has nothing to rasterize and answers null.
    EXPECT_EQ(src->getRasterizeLayer(), nullptr);
    sRect r;
    EXPECT_TRUE(src->findRect(&r));
    // The right and bottom edges are exclusive, so one pixel at 35, 35 ends at 36.
    EXPECT_EQ(r, (sRect{35, 35, 36, 36}));
    EXPECT_FALSE(Raster(8, 8)->findRect(&r));
    EXPECT_FALSE(src->findRect(nullptr));
}

TEST(LayerData, GeometryOfTheLayerOnThePaper)
{
    auto ld = Raster(20, 10);
    ld->viewSize = {16, 8};
    EXPECT_TRUE(ld->hasExtendSize());
    ld->viewPos = {2, 1};
    sRect r;
    ld->getLayerRect(r);
    // viewPos is the paper's top left corner in image coordinates, so the layer begins at its
    // negative on the paper.
    EXPECT_EQ(r, (sRect{-2, -1, 18, 9}));
    EXPECT_TRUE(ld->checkViewPos(false));
    // The move is carried out even though it answers false; checkViewPos(true) then pulls the
    // position back into range, here 0 to 4 across (20 - 16) and 0 to 2 down (10 - 8).
    EXPECT_FALSE(ld->moveParallel({5, 0}));  // viewPos -3: outside
    EXPECT_FALSE(ld->checkViewPos(true));
    EXPECT_EQ(ld->viewPos, (sPos{0, 1}));
    ld->viewPos = {9, 9};
    ld->checkViewPos(true);
    EXPECT_EQ(ld->viewPos, (sPos{4, 2}));
}

TEST(LayerData, TextLayersOwnTheirCharacters)
{
    auto src = Raster(8, 8);
    src->SetLayerType(ltText);
    // The list belongs to the layer, so this reference must not be used once the layer type
    // changes at the end.
    TFontList& list = src->ensureTextList();
    auto c = std::make_unique<TEditTextData>();
    c->FCharacter = u'A';
    c->FStyleData.color.all = 0xFF102030;
    list.Add(std::move(c));
    src->setTextBox({1, 2, 5, 6});
    src->redrawText();
    // The text image takes the size of the text box and not that of the layer; level 1 rounds 5 x
    // 6 up to 3 x 3.
    EXPECT_EQ(*src->textImage(0)->PSZ(), (sSize{5, 6}));
    EXPECT_EQ(*src->textImage(1)->PSZ(), (sSize{3, 3}));

    CLayerData copy(0, false);
    copy.copyAttr(*src, true);
    ASSERT_NE(copy.textList(), nullptr);
    EXPECT_NE(copy.textList(), src->textList());
    EXPECT_EQ(copy.textList()->Items(0)->FCharacter, u'A');
    EXPECT_EQ(copy.textBox(), src->textBox());

    src->invertTextColor();
    // Inverting flips the colour bytes and keeps alpha. The copy made earlier is unchanged, which
    // shows that its characters are its own.
    EXPECT_EQ(list.Items(0)->FStyleData.color.all, 0xFFEFDFCFu);
    EXPECT_EQ(copy.textList()->Items(0)->FStyleData.color.all, 0xFF102030u);

    auto raster = src->getRasterizeLayer();
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->LayerType(), ltRaster);
    EXPECT_EQ(raster->Image()->Width(), 8);

    src->SetLayerType(ltRaster);  // leaving the text type drops the text
    EXPECT_EQ(src->textList(), nullptr);
    EXPECT_EQ(src->textImage(0), nullptr);
}

TEST(LayerData, WithoutAHistoryUndoAnswersEmpty)
{
    auto ld = Raster(8, 8);
    sRect r;
    EXPECT_FALSE(ld->hasUndo());
    EXPECT_FALSE(ld->canUndo());
    EXPECT_FALSE(ld->canRedo());
    EXPECT_EQ(ld->calcUndoMemSize(), 0u);
    EXPECT_FALSE(ld->pushImageAll());
    EXPECT_FALSE(ld->pushImagePart({0, 0, 2, 2}));
    EXPECT_FALSE(ld->doUndo(nullptr, r));
    EXPECT_FALSE(ld->doRedo(nullptr, r));
    // The refused pushes above have not created a history on the way.
    EXPECT_FALSE(ld->hasUndoMngr());
}

}  // namespace
