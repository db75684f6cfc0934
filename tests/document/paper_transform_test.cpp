// The free transform through the document: starting it on the selection, the layers or both,
// editing the frame, cancelling, applying with its event and undo step, the compositor's preview,
// and the values a recording may carry that are refused before anything changes.
#include "document/paper_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "events/event_mngr.h"
#include "image/scale_helpers.h"
#include "tests/document/layer_cmd_fixture.h"

using layer_cmd::Doc;
using layer_cmd::SDocSnap;
using layer_cmd::Snapshot;

namespace {

// Paper pixels of the active mask (0 outside it).
std::vector<int32_t> MaskPixels(const TPaper& p)
{
    std::vector<int32_t> v;
    const CMaskData* md = p.getActiveMaskData();
    for (int32_t y = 0; y < p.PaperSize().y; ++y)
        for (int32_t x = 0; x < p.PaperSize().x; ++x) v.push_back(md ? std::max(0, md->getMaskValue(x, y)) : 0);
    return v;
}

// Layer idx's pixel at paper position (x, y); 0 outside its image.
uint32_t PaperPixel(const CLayerData& ld, int32_t x, int32_t y)
{
    const int32_t lx = x + ld.viewPos.x, ly = y + ld.viewPos.y;
    if (lx < 0 || ly < 0 || lx >= ld.Image()->Width() || ly >= ld.Image()->Height()) return 0;
    return ld.Image()->getColor(lx, ly);
}

// A drag of the inside of the frame by (dx, dy).
void Move(TPaper& p, float dx, float dy)
{
    TSelectTransform& t = *p.getSelectTransform();
    const sFPos c = t.getViewMarkerPoint(kMarkerCentre);
    const sFPos from{c.x + 1.5f, c.y + 1.5f};
    t.setMarkerTypeInPos(from, 0.5f);
    ASSERT_EQ(t.markerTypeNow(), kMarkerInside);
    ASSERT_TRUE(p.doTransformDragStart(from));
    ASSERT_TRUE(p.doTransformDrag({from.x + dx, from.y + dy}, {}));
    ASSERT_TRUE(p.doTransformDragEnd());
}

struct Both {
    SDocSnap stack;
    std::vector<int32_t> mask;
    bool operator==(const Both&) const = default;
};
Both Take(const TPaper& p) { return {Snapshot(p), MaskPixels(p)}; }

}  // namespace

TEST(PaperTransform, LayersMoveByWholePixelsExactlyAndUndoRestoresThem)
{
    Doc d;
    ASSERT_TRUE(d.build());
    TPaper& p = *d.paper;
    // Without a selection the active layer moves with the layer linked to it.
    CMaskDataPtr cleared;
    TChannel none(1, 1);
    none.PixelFill(0);
    ASSERT_TRUE(p.__getMaskMngr()->replaceMask(0, none, {1, 1}, {0, 0}, cleared, matNew));
    const Both before = Take(p);
    const uint32_t red = PaperPixel(d.at(1), 5, 4), green = PaperPixel(d.at(4), 20, 2);
    ASSERT_TRUE(p.doLayerTransform());
    EXPECT_TRUE(p.isTransformImage());
    EXPECT_FALSE(p.isTransformSelection());
    Move(p, 6.0f, -3.0f);
    const uint32_t events = p.__getEventMngr()->getEventCnt();
    ASSERT_TRUE(p.doTransformEnd(true));
    EXPECT_EQ(p.freeTransform(), nullptr);
    EXPECT_EQ(p.FreeTransformer(), nullptr);
    EXPECT_EQ(p.__getEventMngr()->getEventCnt(), events + 1);
    EXPECT_EQ(PaperPixel(d.at(1), 11, 1), red);
    EXPECT_EQ(PaperPixel(d.at(1), 5, 4) >> 24, 0u);
    EXPECT_EQ(PaperPixel(d.at(4), 26, -1 + 0), green);
    EXPECT_EQ(d.at(7).textBox(), (sBox{-3, 6, 12, 8}));  // the text layer keeps its object
    const Both after = Take(p);
    ASSERT_TRUE(d.undo());
    EXPECT_TRUE(Take(p) == before) << layer_cmd::Diff(Snapshot(p), before.stack);
    ASSERT_TRUE(d.redo());
    EXPECT_TRUE(Take(p) == after);
}

TEST(PaperTransform, SelectionAloneScalesAboutItsPivot)
{
    Doc d;
    ASSERT_TRUE(d.build());
    TPaper& p = *d.paper;
    // A box far enough from its centre for the pivot to stay on the top-left corner.
    TChannel sel(layer_cmd::kW, layer_cmd::kH);
    sel.PixelFill(0);
    sel.fillBox(2, 2, 24, 20, 255);
    CMaskDataPtr old;
    ASSERT_TRUE(p.__getMaskMngr()->replaceMask(0, sel, {layer_cmd::kW, layer_cmd::kH}, {0, 0}, old, matNew));
    const Both before = Take(p);
    ASSERT_TRUE(p.doSelectTransform());
    EXPECT_FALSE(p.isTransformImage());
    ASSERT_TRUE(p.doTransform(TRANSFORM_ANCHOR, 2.0f, 2.0f, 0));
    ASSERT_TRUE(p.doTransform(TRANSFORM_SCALE, 150.0f, 150.0f, 0));
    ASSERT_TRUE(p.doTransformEnd(true));
    const std::vector<int32_t> grown = MaskPixels(p);
    auto at = [&](int32_t x, int32_t y) { return grown[size_t(y * layer_cmd::kW + x)]; };
    EXPECT_EQ(at(2, 2), 255);
    EXPECT_EQ(at(37, 29), 255);
    EXPECT_EQ(at(1, 2), 0);
    EXPECT_EQ(at(2, 1), 0);
    EXPECT_TRUE(Snapshot(p).layers == before.stack.layers);
    ASSERT_TRUE(d.undo());
    EXPECT_TRUE(Take(p) == before);
}

TEST(PaperTransform, LayerInsideTheSelectionMovesTheSelectedPart)
{
    Doc d;
    ASSERT_TRUE(d.build());
    TPaper& p = *d.paper;
    const Both before = Take(p);
    const uint32_t outside = PaperPixel(d.at(1), 16, 12), inside = PaperPixel(d.at(1), 7, 7);
    ASSERT_TRUE(p.doLayerTransform());
    EXPECT_TRUE(p.isTransformImage() && p.isTransformSelection());
    Move(p, 0.0f, 10.0f);
    ASSERT_TRUE(p.doTransformEnd(true));
    EXPECT_EQ(PaperPixel(d.at(1), 16, 12), outside);
    EXPECT_EQ(PaperPixel(d.at(1), 7, 17), inside);
    EXPECT_EQ(PaperPixel(d.at(1), 7, 7) >> 24, 0u);
    EXPECT_EQ(MaskPixels(p)[size_t(17 * layer_cmd::kW + 7)], 255);
    ASSERT_TRUE(d.undo());
    EXPECT_TRUE(Take(p) == before) << layer_cmd::Diff(Snapshot(p), before.stack);
}

TEST(PaperTransform, CancelAndUnchangedFramesRecordNothing)
{
    Doc d;
    ASSERT_TRUE(d.build());
    TPaper& p = *d.paper;
    const Both before = Take(p);
    const uint32_t events = p.__getEventMngr()->getEventCnt();
    ASSERT_TRUE(p.doLayerTransform());
    Move(p, 4.0f, 4.0f);
    ASSERT_TRUE(p.doTransformEnd(false));
    EXPECT_TRUE(Take(p) == before);
    ASSERT_TRUE(p.doLayerTransform());
    ASSERT_TRUE(p.doTransformEnd(true));  // nothing was changed: a cancel
    EXPECT_TRUE(Take(p) == before);
    EXPECT_EQ(p.__getEventMngr()->getEventCnt(), events);
    EXPECT_EQ(p.FreeTransformer(), nullptr);
    // The frame lay on the selection (the layers move inside it).
    const sRect r = p.LastUpdateRect();
    EXPECT_TRUE(r.x0 <= 6 && r.y0 <= 6 && r.x1 >= 16 && r.y1 >= 14);
}

TEST(PaperTransform, LayersReachingBeyondThePaperKeepEveryPixel)
{
    Doc d;
    ASSERT_TRUE(d.create());
    TPaper& p = *d.paper;
    ASSERT_TRUE(p.eventLayerAdd(d.flow(), 1, layer_cmd::kW, layer_cmd::kH, LM_STD, 255, true, false));
    layer_cmd::FillBox(d.at(1), {0, 0, 8, 8}, 0xFF123456u);
    ASSERT_TRUE(p.EventLayerActive(&d.flow(), 1));
    ASSERT_TRUE(p.doLayerTransform());
    Move(p, -10.0f, 0.0f);
    ASSERT_TRUE(p.doTransformEnd(true));
    EXPECT_EQ(d.at(1).viewPos.x, 10);
    EXPECT_EQ(PaperPixel(d.at(1), -10, 0), 0xFF123456u);
    EXPECT_EQ(PaperPixel(d.at(1), -3, 7), 0xFF123456u);
    EXPECT_GE(d.at(1).Image()->Width(), layer_cmd::kW + 10);
}

TEST(PaperTransform, PreviewComposesAsTheAppliedResult)
{
    Doc d;
    ASSERT_TRUE(d.build());
    TPaper& p = *d.paper;
    CMaskDataPtr cleared;
    TChannel none(1, 1);
    none.PixelFill(0);
    ASSERT_TRUE(p.__getMaskMngr()->replaceMask(0, none, {1, 1}, {0, 0}, cleared, matNew));
    ASSERT_TRUE(p.doLayerTransform());
    ASSERT_TRUE(p.doTransform(TRANSFORM_ROTATE, 0, 0, 0.4f));
    ASSERT_TRUE(p.doTransformPerspective(60));
    p.makeMergedImage();
    std::vector<uint32_t> shown;
    for (int32_t y = 0; y < layer_cmd::kH; ++y)
        for (int32_t x = 0; x < layer_cmd::kW; ++x) shown.push_back(p.GetVRAM()->getColor(x, y));
    ASSERT_TRUE(p.doTransformEnd(true));
    p.makeMergedImage();
    std::vector<uint32_t> applied;
    for (int32_t y = 0; y < layer_cmd::kH; ++y)
        for (int32_t x = 0; x < layer_cmd::kW; ++x) applied.push_back(p.GetVRAM()->getColor(x, y));
    EXPECT_EQ(shown, applied);
}

// The colours of merged level i, every stale part composed first.
std::vector<uint32_t> Level(const TPaper& p, int32_t i)
{
    const TTC& m = *p.getMergedImage(i);
    std::vector<uint32_t> v;
    for (int32_t y = 0; y < m.Height(); ++y)
        for (int32_t x = 0; x < m.Width(); ++x) v.push_back(m.pixelAt(x, y)->all & 0xFFFFFFu);
    return v;
}

// While layers are transformed the levels above 0 show them by the nearest sample, the area
// integration reaching level 0 alone (they showed nothing of them); halveMerged makes such a level
// the one below halved; and once the transform ends those levels are composed from the layers
// again, also where nothing changed: a level halved is not the level composed from the layers' own
// reduced levels.
TEST(PaperTransform, LevelsAboveZeroShowTheTransformAndAreComposedAfreshAtItsEnd)
{
    Doc d;
    ASSERT_TRUE(d.create(320, 60));
    TPaper& p = *d.paper;
    // Layer 1 a red box that the transform moves; layer 2, far from it, varied translucent colours.
    ASSERT_TRUE(p.eventLayerAdd(d.flow(), 1, 320, 60, LM_STD, 255, true, false));
    layer_cmd::FillBox(d.at(1), {10, 8, 24, 20}, 0xFFE02010u);
    ASSERT_TRUE(p.eventLayerAdd(d.flow(), 2, 320, 60, LM_STD, 255, true, false));
    uint32_t seed = 12345;
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 200; x < 320; ++x) {
            seed = seed * 1103515245u + 12345u;
            d.at(2).Image()->setPixel(x, y, (seed >> 1) | 0x20000000u);
        }
    d.at(2).updateMipmapCaches();
    ASSERT_TRUE(p.EventLayerActive(&d.flow(), 1));
    p.makeMergedImage();
    std::vector<std::vector<uint32_t>> before;
    for (int32_t i = 0; i < kMergedLevels; ++i) before.push_back(Level(p, i));
    const int32_t w1 = p.getMergedImage(1)->Width();
    auto at1 = [&](int32_t x, int32_t y) { return Level(p, 1)[size_t(y * w1 + x)]; };
    ASSERT_EQ(at1(20, 5), 0xFFFFFFu);
    ASSERT_EQ(at1(7, 5), 0xE02010u);

    ASSERT_TRUE(p.doLayerTransform());
    Move(p, 24.0f, -4.0f);
    p.makeMergedImage();
    // The box, 10..33 x 8..27, shown at 34..57 x 4..23 in level 1 as well.
    EXPECT_EQ(at1(20, 5), 0xE02010u);
    EXPECT_EQ(at1(7, 5), 0xFFFFFFu);
    for (int32_t i = 1; i < kMergedLevels; ++i) {
        SCOPED_TRACE(i);
        const TTC& level = *p.getMergedImage(i);
        const sRect whole = SizeToRect(*level.PSZ());
        ASSERT_TRUE(p.halveMerged(i, whole));
        TTC halved(level.Width(), level.Height(), false);
        HalveTC(halved, *p.getMergedImage(i - 1), RectToBox(whole), false, false, false);
        for (int32_t y = 0; y < level.Height(); ++y)
            for (int32_t x = 0; x < level.Width(); ++x)
                ASSERT_EQ(level.pixelAt(x, y)->all & 0xFFFFFFu, halved.pixelAt(x, y)->all & 0xFFFFFFu) << x << "," << y;
    }

    // Cancelled, and the frame's rectangle marked as the window marks it.
    ASSERT_TRUE(p.doTransformEnd(false));
    const sBox changed = RectToBox(p.LastUpdateRect());
    ASSERT_LT(changed.x + changed.w, 128);
    p.UpdateMergedImages(&changed);
    for (int32_t i = 0; i < kMergedLevels; ++i) EXPECT_EQ(Level(p, i), before[size_t(i)]) << "level " << i;
}

TEST(PaperTransform, RecordedValuesThatCannotBeAppliedChangeNothing)
{
    Doc d;
    ASSERT_TRUE(d.build());
    TPaper& p = *d.paper;
    const Both before = Take(p);
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        std::vector<sFPos> pts;
        eTransformTarget target;
        eAntiAliasType aa;
    };
    const Case cases[] = {
        {"not a number", {{0, 0}, {nan, 0}, {10, 10}, {0, 10}}, transTargetBoth, aatIntegration},
        {"beyond every paper", {{0, 0}, {1e30f, 0}, {10, 10}, {0, 10}}, transTargetBoth, aatIntegration},
        {"a layer beyond the stored size", {{-30000, 0}, {30000, 0}, {30000, 10}, {-30000, 10}}, transTargetBoth,
         aatIntegration},
        {"three points", {{0, 0}, {10, 0}, {10, 10}}, transTargetBoth, aatIntegration},
        {"another target than the document's", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, transTargetLayer,
         aatIntegration},
        {"an unknown target", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, eTransformTarget(7), aatIntegration},
        {"an unknown sampling", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, transTargetBoth, eAntiAliasType(9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(p.eventFreeTransformEx(tmFreeTransform, c.pts.data(), int32_t(c.pts.size()), false, c.target,
                                            c.aa, 100, false));
        EXPECT_EQ(p.FreeTransformer(), nullptr);
        EXPECT_TRUE(Take(p) == before);
    }
    // Collinear corners and a bow tie are frames all the same: they apply.
    const sFPos bow[4] = {{0, 0}, {30, 20}, {30, 0}, {0, 20}};
    EXPECT_TRUE(p.eventFreeTransformEx(tmFreeTransform, bow, 4, false, transTargetBoth, aatIntegration, 100, false));
    const sFPos line[4] = {{0, 0}, {10, 10}, {20, 20}, {5, 5}};
    EXPECT_TRUE(p.eventFreeTransformEx(tmFreeTransform, line, 4, false, transTargetBoth, aatIntegration, 100, false));
    EXPECT_FALSE(p.getActiveMaskData()->getMaskEnbRect(*std::make_unique<sRect>()));  // nothing maps into a line
    EXPECT_FALSE(p.eventFreeTransform({nan, 0}, {1, 0}, {1, 1}, {0, 1}, false, 57));
    EXPECT_FALSE(p.eventFreeTransform({0, 0}, {1, 0}, {1, 1}, {0, 1}, false, 58));
}

TEST(PaperTransform, OlderRecordedCornersMoveAndResample)
{
    Doc d;
    ASSERT_TRUE(d.build());
    TPaper& p = *d.paper;
    // The selection moved by whole pixels: its rows land unchanged at the new place.
    const std::vector<int32_t> mask = MaskPixels(p);
    ASSERT_TRUE(p.eventFreeTransform({9, 8}, {19, 8}, {19, 16}, {9, 16}, true, 32));
    const std::vector<int32_t> moved = MaskPixels(p);
    for (int32_t y = 8; y < 15; ++y)
        for (int32_t x = 9; x < 18; ++x) EXPECT_EQ(moved[size_t(y * layer_cmd::kW + x)], 255) << x << "," << y;
    EXPECT_EQ(moved[size_t(7 * layer_cmd::kW + 7)], 0);
    EXPECT_NE(moved, mask);
    // The active layer alone, moved by whole pixels: composited over nothing left in place.
    const uint32_t red = PaperPixel(d.at(1), 5, 4);
    CMaskDataPtr cleared;
    TChannel none(1, 1);
    none.PixelFill(0);
    ASSERT_TRUE(p.__getMaskMngr()->replaceMask(0, none, {1, 1}, {0, 0}, cleared, matNew));
    ASSERT_TRUE(p.eventFreeTransform({8, 4}, {20, 4}, {20, 14}, {8, 14}, true, 56));
    EXPECT_EQ(PaperPixel(d.at(1), 8, 4), red);
    EXPECT_EQ(PaperPixel(d.at(1), 5, 4) >> 24, 0u);
    // Resampled into a larger frame.
    ASSERT_TRUE(p.eventFreeTransform({0, 0}, {36, 0}, {36, 28}, {0, 28}, false, 56));
    int opaque = 0;
    for (int32_t y = 0; y < layer_cmd::kH; ++y)
        for (int32_t x = 0; x < layer_cmd::kW; ++x) opaque += PaperPixel(d.at(1), x, y) >> 24 == 0xFF;
    EXPECT_GT(opaque, 12 * 10 * 2);
}
