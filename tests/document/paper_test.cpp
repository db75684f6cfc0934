/*
 * Exercises a document object end to end through Google Test: its defaults, paint levels, creation
 * failures, memory totals, mask copying, preview background and the flow image that holds a
 * working copy of one layer. Each test gets a fresh paper from the fixture, sets a paper size
 * where pixels matter, adds layers through the layer manager and then reads results back. The flow
 * image tests follow one path: a layer is loaded with SetFlow, its pixels or reduced levels are
 * changed or compared, and RefreshFlow writes them back to the layer.
 */
#include <gtest/gtest.h>

#include "brush/stroke.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/undo_mngr.h"
#include "events/event_mngr.h"

namespace {

// Google Test builds a new fixture for each test, so no layer, mask or paint level carries over.
// The layer manager pointer is borrowed from the paper and is usable only while the paper lives.
struct PaperTest : ::testing::Test {
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    CLayerMngr* layers = nullptr;
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the bodies can use the
        // paper and the manager without checking them again.
        ASSERT_NE(paper, nullptr);
        layers = paper->__getLayerMngr();
    }
    CLayerData* add(int32_t w, int32_t h)
    {
        // Inserting at the current count appends, so earlier layers keep their indexes: the first
        // call yields index 0 and the second index 1, which the tests rely on.
        const int32_t i = layers->insertLayer(layers->getLayerCount(), w, h, LM_STD, false, 255, true);
        return layers->getLayer(i);
    }
};

}  // namespace

TEST_F(PaperTest, NewDocumentDefaults)
{
    EXPECT_EQ(paper->getActPaintLevel(), PAINT_LEVEL_kV2);
    EXPECT_EQ(paper->getMaxPaintLevel(), PAINT_LEVEL_kV2);
    EXPECT_EQ(paper->CanvasColor(), 0x00FFFFFFu);
    EXPECT_TRUE(paper->isVisCanvasColor());
    EXPECT_FALSE(paper->isGridVisible());
    EXPECT_EQ(paper->GridSize(), (sSize{25, 25}));
    EXPECT_EQ(paper->VramMixVersion(), 0x40000u);
    EXPECT_FALSE(paper->Ready());
    EXPECT_NE(paper->getUndoMngr(), nullptr);
    EXPECT_EQ(paper->__getMaskMngr()->getMaskCount(), 1);
    // The odd starting value shows that a false return leaves the output as it was; no layer has
    // been added at this point.
    sSize s{7, 7};
    EXPECT_FALSE(paper->getMaxSize(s));
    EXPECT_EQ(s, (sSize{7, 7}));
}

TEST_F(PaperTest, PaintLevelsAndReadyState)
{
    EXPECT_FALSE(paper->switchPaintLevel(PAINT_LEVEL_kV5));  // above the maximum
    EXPECT_EQ(paper->getActPaintLevel(), PAINT_LEVEL_kV2);
    // Starting this mode raises the maximum, which is why the switch refused above is now
    // accepted. Closing it lowers the active level as well as the maximum.
    ASSERT_TRUE(paper->startPaintModeKV5());
    EXPECT_TRUE(paper->switchPaintLevel(PAINT_LEVEL_kV5));
    paper->closePaintModeKV5();
    EXPECT_EQ(paper->getActPaintLevel(), PAINT_LEVEL_kV2);
    paper->closePaintModeKV5();  // nothing more to close
    EXPECT_EQ(paper->getMaxPaintLevel(), PAINT_LEVEL_kV2);
    // Going below kV2 also takes the undo manager away, so callers must expect a null pointer at
    // this level.
    EXPECT_TRUE(paper->switchPaintLevel(PAINT_LEVEL_kV1));
    EXPECT_EQ(paper->getUndoMngr(), nullptr);

    int fired = 0;
    bool last = false;
    paper->setOnChangeReadyState([&](TPaper&, bool v) {
        ++fired;
        last = v;
    });
    paper->setReady(true);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(last);
    // The paper outlives this body and tells its end too: the counters must not be written then.
    paper->setOnChangeReadyState(nullptr);
}

TEST_F(PaperTest, CreationFailsWholeWhenAnOwnedPartCannotBeMade)
{
    // Makes a different owned part fail on each pass; whichever it is, the caller gets null and
    // never a half-built paper.
    for (int32_t part = 1; part <= 3; ++part) {
        SetPaperCreateFailureForTest(part);
        EXPECT_EQ(TPaper::Create(nullptr), nullptr) << part;
    }
    // Nothing resets the failure switch before this call, so success here also shows that a
    // requested failure does not outlast the creation it spoiled.
    auto p = TPaper::Create(nullptr);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->__getEventMngr(), nullptr);
    EXPECT_TRUE(p->__getEventMngr()->isRecording());
}

TEST_F(PaperTest, MemoryReportAndLastUpdateRect)
{
    ASSERT_TRUE(paper->setPaperSize(100, 50));
    CLayerData* ld = add(100, 50);
    ld->Image()->setPixel(1, 1, 0xFF000000);
    uint64_t layer = 0, undo = 0;
    const uint64_t total = paper->UsedMemory(layer, undo);
    EXPECT_EQ(layer, layers->calcMemSize());
    EXPECT_GT(layer, 0u);
    // The paper's own share is 9 bytes a pixel, 45000 for 100 x 50. The undo part is taken from
    // the call's own output, so this checks that it is counted in the total, not how large it is.
    EXPECT_EQ(total, 9u * 100u * 50u + layer + 4u + 4u + paper->__getMaskMngr()->calcMemSize() + undo);
    paper->SetLastUpdateRect({-5, 10, 500, 20});
    // Only the horizontal edges overrun the 100 x 50 paper: -5 is cut to 0 and 500 to 100, while
    // 10 and 20 stay.
    EXPECT_EQ(paper->LastUpdateRect(), (sRect{0, 10, 100, 20}));
}

TEST_F(PaperTest, CopyActiveMaskNeverMovesTheMask)
{
    ASSERT_TRUE(paper->setPaperSize(40, 30));
    CMaskMngr& mm = *paper->__getMaskMngr();
    TChannel sel(8, 8);
    sel.PixelFill(200);
    CMaskDataPtr old;
    ASSERT_TRUE(mm.replaceMask(0, sel, {8, 8}, {-4, -4}, old, matNew));
    mm.setCurIndex(0);
    TChannel out(16, 16);
    out.PixelFill(0);
    const sBox box{0, 0, 16, 16};
    ASSERT_TRUE(paper->CopyActiveMask(out, 0, &box, 2, 0, false));
    EXPECT_EQ(mm.getActiveMask()->viewPos, (sPos{-4, -4}));
    // The view position counts negatively: -4 puts the 8 pixel mask at paper 4..11, and the shift
    // of 2 applies to x only. Row 4 is therefore the first one covered.
    EXPECT_EQ(out.getColor(2, 4), 200u);  // mask moved 2 to the left: paper x 2..9
    EXPECT_EQ(out.getColor(1, 4), 0u);
}

TEST_F(PaperTest, TransparentBackgroundOfPreviews)
{
    ASSERT_TRUE(paper->switchVisCanvasColor(false, true, false));
    TMTC img(16, 8);
    img.fillAll(0x00000000);
    img.pixelAt(15, 0)->all = 0xFF123456;
    ASSERT_TRUE(paper->mixCanvasBackground(img, {0, 0, 16, 8}, {0, 0}));
    // With the canvas colour hidden, clear pixels take one of two greys by position, x 0 and x 8
    // falling in different squares. The opaque pixel at x 15 keeps its colour.
    EXPECT_EQ(img.getColor(0, 0), 0xFFE0E0E0u);
    EXPECT_EQ(img.getColor(8, 0), 0xFFC8C8C8u);
    EXPECT_EQ(img.getColor(15, 0), 0xFF123456u);
    ASSERT_TRUE(paper->switchVisCanvasColor(true, false, false));
    // A visible canvas colour makes the call return false, so the result tells whether the pattern
    // was laid.
    EXPECT_FALSE(paper->mixCanvasBackground(img, {0, 0, 16, 8}, {0, 0}));
}

TEST_F(PaperTest, FlowImageSizesOriginsAndReload)
{
    ASSERT_TRUE(paper->setPaperSize(33, 10));
    CLayerData* ld = add(33, 10);
    ld->Image()->setPixel(3, 3, 0xFF0000FF);
    ld->updateMipmapCaches();
    TFlowImage& flow = paper->FlowImage();
    EXPECT_EQ(flow.ImageType(), fitEmpty);
    ASSERT_TRUE(flow.SetFlow(0, false));
    EXPECT_EQ(flow.ImageType(), fitActiveLayer);
    // The flow image is larger than its 33 x 10 layer. Its 64 x 32 halves evenly down to level 4,
    // giving 4 x 2.
    EXPECT_EQ(flow.Image().Width(), 64);
    EXPECT_EQ(flow.Image().Height(), 32);
    EXPECT_EQ(flow.getMipImage(4)->Width(), 4);
    EXPECT_EQ(flow.getMipImage(4)->Height(), 2);
    EXPECT_EQ(flow.Image().getColor(3, 3), 0xFF0000FFu);
    EXPECT_EQ(flow.Image().getColor(40, 3), kFlowClearColor);  // beyond the layer
    // The same layer again, not forced: nothing copied, but the position is taken again.
    flow.Image().pixelAt(3, 3)->all = 0;
    ld->viewPos = {-3, 3};
    EXPECT_FALSE(flow.SetFlow(0, false));
    EXPECT_EQ(flow.Image().getColor(3, 3), 0u);
    EXPECT_EQ(flow.viewPos, (sPos{-3, 3}));
    // Origins round away from zero here, on both sides: -3 / 2 = -1.5 becomes -2 and 3 / 4 = 0.75
    // becomes 1. Plain integer division would give -1 and 0.
    EXPECT_EQ(flow.GetMipmapOriginX(1), -2);
    EXPECT_EQ(flow.GetMipmapOriginX(2), -1);
    EXPECT_EQ(flow.GetMipmapOriginY(1), 2);
    EXPECT_EQ(flow.GetMipmapOriginY(2), 1);
    ASSERT_TRUE(flow.SetFlow(0, true));
    EXPECT_EQ(flow.Image().getColor(3, 3), 0xFF0000FFu);

    // Reduced levels follow level 0; a rectangle outside changes nothing.
    flow.Image().pixelAt(0, 0)->all = 0xFF00FF00;
    flow.updateMipmap(sRect{100, 100, 120, 120});
    EXPECT_EQ(flow.getMipImage(1)->getColor(0, 0), ld->mipImage(1)->getColor(0, 0));
    flow.updateMipmap(sRect{0, 0, 1, 1});
    // One opaque pixel among three clear ones averages 63.75 and is rounded up: (255 + 3) >> 2 =
    // 64.
    EXPECT_EQ(flow.getMipImage(1)->getColor(0, 0) >> 24, (255u + 3u) >> 2);
    EXPECT_FALSE(flow.changeSize(false));  // layers no larger than the flow image
}

TEST_F(PaperTest, FlowImageKeepsItsLayerByIdentityAndSurvivesAFailedResize)
{
    ASSERT_TRUE(paper->setPaperSize(40, 40));
    CLayerData* a = add(40, 40);
    CLayerData* b = add(40, 40);
    TFlowImage& flow = paper->FlowImage();
    ASSERT_TRUE(flow.SetFlow(0, true));
    sBox all{0, 0, 40, 40};
    flow.Image().fillBox(&all, 0xFF0000FF);
    // The stack changes under the stroke: index 0 now names the other layer.
    layers->moveLayer(1, 0);
    ASSERT_EQ(layers->getLayer(0), b);
    // The flow image follows its layer by identity, so the index it reports moves from 0 to 1 with
    // the layer.
    EXPECT_EQ(flow.LayerIndex(), 1);
    // Index 0 now belongs to a layer the flow image was not loaded from, so this refresh must
    // write nothing. The next one passes the current index and reaches the right layer.
    paper->RefreshFlow(flow, 0, sRect{0, 0, 40, 40}, true);
    EXPECT_EQ(b->Image()->getColor(5, 5), 0x00FFFFFFu);  // untouched
    paper->RefreshFlow(flow, flow.LayerIndex(), sRect{0, 0, 40, 40}, true);
    EXPECT_EQ(a->Image()->getColor(5, 5), 0xFF0000FFu);

    // A layer too large for a flat image: the flow image keeps what it had.
    const int32_t big = layers->insertLayer(2, 30000, 30000, LM_STD, false, 255, true);
    // The insertion itself has to succeed, or the refusal below would prove nothing about size. As
    // flat 32-bit pixels this layer would take 3.6 billion bytes.
    ASSERT_GE(big, 0);
    EXPECT_FALSE(flow.SetFlow(big, true));
    EXPECT_EQ(flow.Image().Width(), 64);
    EXPECT_EQ(flow.Image().getColor(5, 5), 0xFF0000FFu);
    EXPECT_EQ(flow.LayerID(), a->getUniqueID());
}

// Each level of the flow image holds the layer's level where the layer reaches and the clear
// colour beyond, whether the layer is one colour (its pixels laid only when read) or painted.
TEST_F(PaperTest, FlowLevelsHoldTheLayersLevelsWhetherOneColourOrPainted)
{
    ASSERT_TRUE(paper->setPaperSize(33, 10));
    struct Case {
        const char* what;
        uint32_t ground;
        bool painted;
    };
    const Case cases[] = {
        {"transparent", 0x00FFFFFFu, false},
        {"one colour", 0x80123456u, false},
        {"painted", 0x80123456u, true},
    };
    for (const Case& c : cases) {
        while (layers->getLayerCount() > 0) layers->removeAt(0);
        CLayerData* ld = add(33, 10);
        // The ground value is split in two: 0x80123456 gives colour 0x123456 here and alpha 0x80
        // in the next call.
        ld->Image()->fillImageAll(c.ground & 0xFFFFFF);
        ld->Image()->setAlphaAll(c.ground >> 24);
        // A single differing pixel is enough to stop the layer being one colour; it lies in the
        // last row, close to the right edge.
        if (c.painted) ld->Image()->setPixel(30, 9, 0xFF0000FF);
        ld->updateMipmapCaches();
        TFlowImage& flow = paper->FlowImage();
        ASSERT_TRUE(flow.SetFlow(0, true)) << c.what;
        for (int32_t k = 0; k < kFlowLevels; ++k) {
            const TMTC& img = *flow.getMipImage(k);
            const CBlockVMTC& src = *ld->mipImage(k);
            for (int32_t y = 0; y < img.Height(); ++y)
                for (int32_t x = 0; x < img.Width(); ++x) {
                    // The layer's extent is read from the level being compared, so the border
                    // between copied pixels and clear colour is checked at each level's own size.
                    const bool in = x < src.Width() && y < src.Height();
                    ASSERT_EQ(img.getColor(x, y), in ? src.getColor(x, y) : kFlowClearColor)
                        << c.what << " level " << k << " (" << x << ", " << y << ")";
                }
        }
        // Level 0 written through the accessor is what the next reader sees.
        flow.Image().pixelAt(2, 2)->all = 0xFF00FF00;
        EXPECT_EQ(flow.Image().getColor(2, 2), 0xFF00FF00u) << c.what;
    }
}

TEST_F(PaperTest, FlowAlphaPlaneIsClearWhenNewAndAfterEveryClear)
{
    ASSERT_TRUE(paper->setPaperSize(40, 40));
    add(40, 40);
    TFlowImage& flow = paper->FlowImage();
    ASSERT_TRUE(flow.SetFlow(0, true));
    TChannel& alpha = flow.Alpha();
    for (int32_t y = 0; y < alpha.Height(); ++y)
        for (int32_t x = 0; x < alpha.Width(); ++x) ASSERT_EQ(*alpha.seek(x, y), 0) << x << ", " << y;
    *alpha.seek(7, 9) = 200;
    // The plane is fetched again after each clear instead of through the earlier reference. The
    // second round, at another pixel, shows that clearing still works on a plane already cleared
    // once.
    flow.clearAlpha();
    EXPECT_EQ(*flow.Alpha().seek(7, 9), 0);
    *flow.Alpha().seek(3, 3) = 50;
    flow.clearAlpha();
    EXPECT_EQ(*flow.Alpha().seek(3, 3), 0);
}
