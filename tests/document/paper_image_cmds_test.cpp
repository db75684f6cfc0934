// The image commands through the document: one layer turned and scaled, flips and inversion of
// a layer (inside the selection too), of the visible and of all layers, the whole document turned,
// the canvas resized at every anchor, cropped and resampled; each with its undo and redo, and the
// sizes a recording may carry that are refused before anything changes.
#include "document/paper_image_cmds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/message_boxes.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "events/event_mngr.h"
#include "image/block_image.h"
#include "tests/document/layer_cmd_fixture.h"

using layer_cmd::Doc;
using layer_cmd::SDocSnap;
using layer_cmd::Snapshot;

namespace {

// The document as undo must restore it: the stack, the paper and every selection's pixels.
struct SState {
    SDocSnap stack;
    sSize paper{0, 0};
    std::vector<std::vector<int32_t>> masks;
    bool operator==(const SState&) const = default;
};

SState State(const TPaper& p)
{
    SState s{Snapshot(p), p.PaperSize(), {}};
    const CMaskMngr& mm = *p.__getMaskMngr();
    for (int32_t i = 0; i < mm.getMaskCount(); ++i) {
        const CMaskData& md = *mm.getMask(i);
        std::vector<int32_t> v;
        for (int32_t y = -2; y < p.PaperSize().y + 2; ++y)
            for (int32_t x = -2; x < p.PaperSize().x + 2; ++x) v.push_back(md.getMaskValue(x, y));
        s.masks.push_back(std::move(v));
    }
    return s;
}

uint32_t PaperPixel(const CLayerData& ld, int32_t x, int32_t y)
{
    const int32_t lx = x + ld.viewPos.x, ly = y + ld.viewPos.y;
    if (lx < 0 || ly < 0 || lx >= ld.Image()->Width() || ly >= ld.Image()->Height()) return 0;
    return ld.Image()->getColor(lx, ly);
}

// Command, undo, redo: the state after the command comes back on redo, the state before on undo.
template <class F>
void ExpectUndoable(Doc& d, F&& command, const char* what)
{
    SCOPED_TRACE(what);
    const SState before = State(*d.paper);
    ASSERT_TRUE(command());
    const SState after = State(*d.paper);
    EXPECT_FALSE(after == before);
    ASSERT_TRUE(d.undo());
    EXPECT_TRUE(State(*d.paper) == before) << layer_cmd::Diff(Snapshot(*d.paper), before.stack);
    ASSERT_TRUE(d.redo());
    EXPECT_TRUE(State(*d.paper) == after) << layer_cmd::Diff(Snapshot(*d.paper), after.stack);
    ASSERT_TRUE(d.undo());
}

}  // namespace

TEST(PaperImageCmds, EveryCommandUndoesAndRedoes)
{
    Doc d;
    ASSERT_TRUE(d.build());
    TPaper& p = *d.paper;
    TFlowImage& f = d.flow();
    ExpectUndoable(d, [&] { return p.eventLayerRotate90(f, 1, true, true); }, "layer quarter turn");
    ExpectUndoable(d, [&] { return p.eventLayerRotate(f, 6, 30.0f, true); }, "layer turn");
    ExpectUndoable(d, [&] { return p.eventLayerRotate2(f, 1, -17.5f, true); }, "layer turn, second form");
    ExpectUndoable(d, [&] { return p.eventLayerZoom(f, 6, 25, 60, true); }, "layer zoom");
    ExpectUndoable(d, [&] { return p.eventLayerZoom2(f, 1, 80, 15, true); }, "layer zoom, second form");
    ExpectUndoable(d, [&] { return p.eventLayerCmd(f, 6, udcnCmdFlipLR, true); }, "layer mirror");
    ExpectUndoable(d, [&] { return p.eventLayerFlipTB(f, 2, true); }, "flip inside the selection");
    ExpectUndoable(d, [&] { return p.eventLayerNega(f, 1, true); }, "invert inside the selection");
    ExpectUndoable(d, [&] { return p.EventEdit180(f, false); }, "visible layers half turn");
    ExpectUndoable(d, [&] { return p.EventEditMirror(f, true); }, "all layers mirror");
    ExpectUndoable(d, [&] { return p.EventEditRotate(f, true, true); }, "document quarter turn");
    ExpectUndoable(d, [&] { return p.eventEditResize(f, 53, 21, pgtBR, 1, true); }, "canvas size");
    ExpectUndoable(d, [&] { return p.eventEditCrop(f, 1, {4, 3, 25, 20}, true, 1); }, "crop");
    ExpectUndoable(d, [&] { return p.eventEditResolutionHQ2(f, 61, 17, 1, true); }, "image size HQ2");
    ExpectUndoable(d, [&] { return p.eventEditResolutionHQ(f, 20, 45, 1, true); }, "image size HQ");
    ExpectUndoable(d, [&] { return p.eventEditResolutionOld(f, 30, 22, 1, true); }, "image size Old");
}

TEST(PaperImageCmds, QuarterTurnsOfALayerCoverThePaper)
{
    Doc d;
    ASSERT_TRUE(d.create(200, 100));
    TPaper& p = *d.paper;
    ASSERT_TRUE(p.eventLayerAdd(d.flow(), 1, 200, 100, LM_STD, 255, true, false));
    layer_cmd::FillBox(d.at(1), {0, 0, 10, 5}, 0xFF336699u);
    const SDocSnap before = Snapshot(p);
    // Turned about the paper centre, the image covers the paper and the turned content.
    CLayerDataPtr turned = MakeRotatedLayer90({200, 100}, d.at(1), true);
    ASSERT_TRUE(turned);
    EXPECT_EQ(*turned->Image()->PSZ(), (sSize{200, 200}));
    EXPECT_EQ(turned->viewPos, (sPos{0, 50}));
    ASSERT_TRUE(p.eventLayerRotate90(d.flow(), 1, true, false));
    // The top-left block lands at the top right of the turned content, above the paper.
    EXPECT_EQ(PaperPixel(d.at(1), 149, -50), 0xFF336699u);
    EXPECT_EQ(PaperPixel(d.at(1), 145, -41), 0xFF336699u);
    ASSERT_TRUE(p.eventLayerRotate90(d.flow(), 1, false, false));
    EXPECT_EQ(PaperPixel(d.at(1), 0, 0), 0xFF336699u);
    EXPECT_EQ(PaperPixel(d.at(1), 9, 4), 0xFF336699u);
    EXPECT_EQ(PaperPixel(d.at(1), 10, 4) >> 24, 0u);

    // A square paper-sized layer turns into a paper-sized layer at the origin.
    Doc s;
    ASSERT_TRUE(s.create(64, 64));
    ASSERT_TRUE(s.paper->eventLayerAdd(s.flow(), 1, 64, 64, LM_STD, 255, true, false));
    layer_cmd::FillBox(s.at(1), {3, 1, 5, 9}, 0xFF00FF00u);
    ASSERT_TRUE(s.paper->eventLayerRotate90(s.flow(), 1, true, false));
    EXPECT_EQ(*s.at(1).Image()->PSZ(), (sSize{64, 64}));
    EXPECT_EQ(s.at(1).viewPos, (sPos{0, 0}));
    EXPECT_EQ(PaperPixel(s.at(1), 63 - 1, 3), 0xFF00FF00u);
}

TEST(PaperImageCmds, AnyAngleTurnsAndZooms)
{
    Doc d;
    ASSERT_TRUE(d.build());
    TPaper& p = *d.paper;
    const SDocSnap before = Snapshot(p);
    // Zero degrees with the first resampler: every sample on a pixel centre with weight 1.
    ASSERT_TRUE(p.eventLayerRotate(d.flow(), 6, 0.0f, false));
    const layer_cmd::SLayerSnap& b6 = before.layers[6];
    for (int32_t y = 0; y < b6.size.y; ++y)
        for (int32_t x = 0; x < b6.size.x; ++x)
            ASSERT_EQ(PaperPixel(d.at(6), x - b6.viewPos.x, y - b6.viewPos.y),
                      b6.pixels[size_t(y * b6.size.x + x)])
                << x << "," << y;
    // The second form leaves transparent white where nothing is covered.
    ASSERT_TRUE(p.eventLayerRotate2(d.flow(), 1, 45.0f, false));
    EXPECT_EQ(PaperPixel(d.at(1), 0, 0), kBlockVMTCInitColor);
    // A layer at the paper's origin keeps it when scaled, and still covers the paper when smaller.
    ASSERT_TRUE(p.eventLayerZoom2(d.flow(), 4, 10, 8, false));
    EXPECT_EQ(d.at(4).viewPos, (sPos{0, 0}));
    EXPECT_GE(d.at(4).Image()->Width(), layer_cmd::kW);
    EXPECT_GE(d.at(4).Image()->Height(), layer_cmd::kH);
    EXPECT_EQ(PaperPixel(d.at(4), 5, 1), 0xFF20C040u);
    EXPECT_EQ(PaperPixel(d.at(4), 8, 1) >> 24, 0u);
    // Sizes no layer may take are refused before anything changes.
    const SDocSnap now = Snapshot(p);
    EXPECT_FALSE(p.eventLayerZoom(d.flow(), 1, 0, 10, false));
    EXPECT_FALSE(p.eventLayerZoom(d.flow(), 1, 100000, 10, false));
    EXPECT_FALSE(p.eventLayerRotate(d.flow(), 1, std::nanf(""), false));
    EXPECT_FALSE(p.eventLayerRotate90(d.flow(), 99, true, false));
    EXPECT_TRUE(Snapshot(p) == now);
}

TEST(PaperImageCmds, SelectionLimitedCommandsAndTheirAlpha)
{
    for (const bool locked : {true, false}) {
        Doc d;
        ASSERT_TRUE(d.create());
        TPaper& p = *d.paper;
        ASSERT_TRUE(p.eventLayerAdd(d.flow(), 1, layer_cmd::kW, layer_cmd::kH, LM_STD, 255, true, false));
        layer_cmd::FillBox(d.at(1), {0, 0, 5, 4}, 0xFF0000FFu);
        d.at(1).setMaskProtected(locked);
        TChannel sel(layer_cmd::kW, layer_cmd::kH);
        sel.PixelFill(0);
        sel.fillBox(0, 0, 10, 4, 128);
        CMaskDataPtr old;
        ASSERT_TRUE(p.__getMaskMngr()->replaceMask(0, sel, {layer_cmd::kW, layer_cmd::kH}, {0, 0}, old, matNew));
        ASSERT_TRUE(p.eventLayerFlipLR(d.flow(), 1, true));
        // Column 9 took the mirrored opaque pixel at half strength.
        EXPECT_EQ(PaperPixel(d.at(1), 9, 0) >> 24, locked ? 0u : 128u) << locked;
        // Column 0 took the mirrored transparent pixel at half strength: the soft edge keeps half.
        EXPECT_EQ(PaperPixel(d.at(1), 0, 0) >> 24, locked ? 255u : 127u) << locked;
    }
    // An empty selection turns the whole layer, recorded as the whole-layer event.
    Doc e;
    ASSERT_TRUE(e.create());
    TPaper& p = *e.paper;
    ASSERT_TRUE(p.eventLayerAdd(e.flow(), 1, layer_cmd::kW, layer_cmd::kH, LM_STD, 255, true, false));
    layer_cmd::FillBox(e.at(1), {0, 0, 5, 4}, 0xFF0000FFu);
    const uint32_t events = p.__getEventMngr()->getEventCnt();
    const size_t length = layer_cmd::StreamBytes(p).size();
    ASSERT_TRUE(p.eventLayerFlipLR(e.flow(), 1, true));
    EXPECT_EQ(PaperPixel(e.at(1), layer_cmd::kW - 1, 0), 0xFF0000FFu);
    EXPECT_EQ(p.__getEventMngr()->getEventCnt(), events + 1);
    // The same bytes as the whole-layer command records.
    Doc w;
    ASSERT_TRUE(w.create());
    ASSERT_TRUE(w.paper->eventLayerAdd(w.flow(), 1, layer_cmd::kW, layer_cmd::kH, LM_STD, 255, true, false));
    layer_cmd::FillBox(w.at(1), {0, 0, 5, 4}, 0xFF0000FFu);
    const size_t wLength = layer_cmd::StreamBytes(*w.paper).size();
    ASSERT_TRUE(w.paper->eventLayerCmd(w.flow(), 1, udcnCmdFlipLR, true));
    const std::vector<uint8_t> a = layer_cmd::StreamBytes(p), b = layer_cmd::StreamBytes(*w.paper);
    EXPECT_EQ(std::vector<uint8_t>(a.begin() + std::ptrdiff_t(length), a.end()),
              std::vector<uint8_t>(b.begin() + std::ptrdiff_t(wLength), b.end()));
    // Mirrored twice, a paper-sized layer is where it was.
    ASSERT_TRUE(p.eventLayerCmd(e.flow(), 1, udcnCmdFlipLR, false));
    EXPECT_EQ(e.at(1).viewPos, (sPos{0, 0}));
    EXPECT_EQ(PaperPixel(e.at(1), 0, 0), 0xFF0000FFu);
}

TEST(PaperImageCmds, VisibleLayersOnlyAndTheirUndo)
{
    Doc d;
    ASSERT_TRUE(d.build());
    TPaper& p = *d.paper;
    ASSERT_TRUE(p.EventLayerVisible(6, false, false));
    const SDocSnap before = Snapshot(p);
    ASSERT_TRUE(p.EventEditMirror(d.flow(), false));
    EXPECT_EQ(Snapshot(p).layers[6], before.layers[6]);
    EXPECT_NE(Snapshot(p).layers[1], before.layers[1]);
    ASSERT_TRUE(d.undo());
    EXPECT_TRUE(Snapshot(p) == before) << layer_cmd::Diff(Snapshot(p), before);
    ASSERT_TRUE(p.EventEditMirror(d.flow(), true));
    EXPECT_NE(Snapshot(p).layers[6], before.layers[6]);
}

TEST(PaperImageCmds, DocumentTurnsRightAndLeftBack)
{
    Doc d;
    ASSERT_TRUE(d.build());
    TPaper& p = *d.paper;
    const SState before = State(p);
    const int32_t maskValue = p.getActiveMaskData()->getMaskValue(6, 6);
    ASSERT_TRUE(p.EventEditRotate(d.flow(), true, false));
    EXPECT_EQ(p.PaperSize(), (sSize{layer_cmd::kH, layer_cmd::kW}));
    // The selection turned with the picture: its top-left pixel went to the top right.
    EXPECT_EQ(p.getActiveMaskData()->getMaskValue(layer_cmd::kH - 1 - 6, 6), maskValue);
    EXPECT_EQ(PaperPixel(d.at(1), layer_cmd::kH - 1 - 4, 5), 0xFFE02010u);
    // The text box turned about the paper centre with its size.
    EXPECT_EQ(d.at(7).textBox(), (sBox{30 - 6 - 10, -3 + 2, 12, 8}));
    ASSERT_TRUE(p.EventEditRotate(d.flow(), false, false));
    EXPECT_TRUE(State(p) == before) << layer_cmd::Diff(Snapshot(p), before.stack);
}

TEST(PaperImageCmds, CanvasSizeAtEveryAnchorKeepsEveryPixel)
{
    struct Case {
        pgType place;
        sPos ofs;  // of the old content on the new 51 x 37 canvas
    } cases[] = {{pgtTL, {0, 0}},  {pgtL, {0, 3}},  {pgtBL, {0, 7}},  {pgtT, {5, 0}}, {pgtC, {5, 3}},
                 {pgtB, {5, 7}},   {pgtTR, {11, 0}}, {pgtR, {11, 3}}, {pgtBR, {11, 7}}};
    for (const Case& c : cases) {
        EXPECT_EQ(TPaper::AnchorOffset({51, 37}, {layer_cmd::kW, layer_cmd::kH}, c.place), c.ofs) << int(c.place);
        Doc d;
        ASSERT_TRUE(d.build());
        TPaper& p = *d.paper;
        const uint32_t red = PaperPixel(d.at(1), 5, 4), edge = PaperPixel(d.at(6), -5, -5);
        const int32_t mask = p.getActiveMaskData()->getMaskValue(6, 6);
        ASSERT_TRUE(p.eventEditResize(d.flow(), 51, 37, c.place, 1, true));
        EXPECT_EQ(p.PaperSize(), (sSize{51, 37}));
        EXPECT_EQ(PaperPixel(d.at(1), 5 + c.ofs.x, 4 + c.ofs.y), red);
        EXPECT_EQ(PaperPixel(d.at(6), -5 + c.ofs.x, -5 + c.ofs.y), edge);
        EXPECT_EQ(p.getActiveMaskData()->getMaskValue(6 + c.ofs.x, 6 + c.ofs.y), mask);
        // Smaller again: nothing of a layer is cut off.
        ASSERT_TRUE(p.eventEditResize(d.flow(), 11, 9, pgtC, 1, true));
        const sPos o2 = TPaper::AnchorOffset({11, 9}, {51, 37}, pgtC);
        EXPECT_EQ(PaperPixel(d.at(1), 5 + c.ofs.x + o2.x, 4 + c.ofs.y + o2.y), red);
    }
    // The odd pixel of a centred change goes to the right and bottom.
    EXPECT_EQ(TPaper::AnchorOffset({101, 51}, {100, 50}, pgtC), (sPos{0, 0}));
    EXPECT_EQ(TPaper::AnchorOffset({99, 49}, {100, 50}, pgtC), (sPos{0, 0}));
    EXPECT_EQ(TPaper::AnchorOffset({97, 53}, {100, 50}, pgtC), (sPos{-1, 1}));
}

TEST(PaperImageCmds, CropMovesTheSelectionsAndKeepsTheirImages)
{
    Doc d;
    ASSERT_TRUE(d.build());
    TPaper& p = *d.paper;
    const CMaskData& md = *p.getActiveMaskData();
    const sSize maskSize = *md.maskTC()->PSZ();
    const int32_t v = md.getMaskValue(6, 6);
    const uint32_t red = PaperPixel(d.at(1), 8, 7);
    ASSERT_TRUE(p.eventEditCrop(d.flow(), 1, {4, 3, 25, 20}, true, 1));
    EXPECT_EQ(p.PaperSize(), (sSize{25, 20}));
    EXPECT_EQ(*p.getActiveMaskData()->maskTC()->PSZ(), maskSize);
    EXPECT_EQ(p.getActiveMaskData()->getMaskValue(2, 3), v);
    EXPECT_EQ(PaperPixel(d.at(1), 4, 4), red);
    EXPECT_EQ(*d.at(1).Image()->PSZ(), (sSize{25, 20}));
}

TEST(PaperImageCmds, ImageSizeKeepsTypesAndPutsMasksOnTheLayersPixels)
{
    for (int form = 1; form <= 3; ++form) {
        SCOPED_TRACE(form);
        Doc d;
        ASSERT_TRUE(d.build());
        TPaper& p = *d.paper;
        // A full selection and a full opaque layer: after any image size they cover the same pixels.
        TChannel all(layer_cmd::kW, layer_cmd::kH);
        all.PixelFill(255);
        CMaskDataPtr old;
        ASSERT_TRUE(p.__getMaskMngr()->replaceMask(0, all, {layer_cmd::kW, layer_cmd::kH}, {0, 0}, old, matNew));
        layer_cmd::FillBox(d.at(1), {0, 0, layer_cmd::kW, layer_cmd::kH}, 0xFF808080u);
        const int32_t w = 33, h = 13;
        const bool ok = form == 1   ? p.eventEditResolutionOld(d.flow(), w, h, 0, true)
                        : form == 2 ? p.eventEditResolutionHQ(d.flow(), w, h, 0, true)
                                    : p.eventEditResolutionHQ2(d.flow(), w, h, 1, true);
        ASSERT_TRUE(ok);
        EXPECT_EQ(p.PaperSize(), (sSize{w, h}));
        for (int32_t y = -1; y <= h; ++y)
            for (int32_t x = -1; x <= w; ++x) {
                const bool layer = (PaperPixel(d.at(1), x, y) >> 24) != 0;
                const bool mask = p.getActiveMaskData()->getMaskValue(x, y) > 0;
                ASSERT_EQ(layer, mask) << x << "," << y;
            }
        if (form == 3) {
            EXPECT_TRUE(d.at(7).isTextLayer());
            EXPECT_TRUE(d.at(3).isSetBegin() && d.at(3).LayerSetPair() == &d.at(5));
        } else {
            EXPECT_FALSE(d.at(7).isTextLayer());  // ver 0: raster layers holding the resampled images
            EXPECT_EQ(d.at(3).LayerSetPair(), nullptr);
        }
    }
}

TEST(PaperImageCmds, SizesAndBoxesThatCannotBeUsedChangeNothing)
{
    Doc d;
    ASSERT_TRUE(d.build());
    TPaper& p = *d.paper;
    const SState before = State(p);
    const uint32_t events = p.__getEventMngr()->getEventCnt();
    EXPECT_FALSE(p.eventEditResize(d.flow(), 0, 30, pgtC, 1, true));
    EXPECT_FALSE(p.eventEditResize(d.flow(), 60000, 30, pgtC, 1, false));
    EXPECT_FALSE(p.eventEditResolutionHQ2(d.flow(), 40, 0, 1, false));
    EXPECT_FALSE(p.eventEditResolutionOld(d.flow(), 10001, 30, 1, true));
    EXPECT_FALSE(p.eventEditCrop(d.flow(), 1, {100, 100, 20, 20}, true, 1));
    EXPECT_FALSE(p.eventEditCrop(d.flow(), 1, {0, 0, 0, 20}, true, 1));
    EXPECT_FALSE(p.eventEditResize(d.flow(), 50, 40, pgType(pgtMaxNum), 1, true));
    EXPECT_TRUE(State(p) == before);
    EXPECT_EQ(p.__getEventMngr()->getEventCnt(), events);
    // A stack that cannot be built is not swapped; asked, the headless answer keeps everything,
    // and the event is not recorded for a change that did not happen.
    SetBlockAllocLimitForTest(0);
    EXPECT_FALSE(p.eventEditResize(d.flow(), 70, 50, pgtTL, 1, true));
    SetBlockAllocLimitForTest(-1);
    EXPECT_TRUE(State(p) == before);
    EXPECT_EQ(p.__getEventMngr()->getEventCnt(), events);
}

TEST(PaperImageCmds, OlderFormsRebuildEveryLayerOrNone)
{
    Doc d;
    ASSERT_TRUE(d.create(20, 10));
    TPaper& p = *d.paper;
    ASSERT_TRUE(p.eventLayerAdd(d.flow(), 1, 20, 10, LM_STD, 255, true, false));
    layer_cmd::FillBox(d.at(1), {2, 1, 4, 3}, 0xFF123456u);
    // The canvas grown around the bottom-right anchor: the old pixels sit at the new size's end.
    ASSERT_TRUE(p.orgEventEditResize(d.flow(), 27, 15, pgtBR));
    EXPECT_EQ(p.PaperSize(), (sSize{27, 15}));
    EXPECT_EQ(*d.at(1).Image()->PSZ(), (sSize{27, 15}));
    EXPECT_EQ(PaperPixel(d.at(1), 9, 6), 0xFF123456u);
    EXPECT_EQ(PaperPixel(d.at(1), 8, 6) >> 24, 0u);
    // Running short of memory part way changes no layer and not the paper.
    const SState before = State(p);
    SetBlockAllocLimitForTest(0);
    EXPECT_FALSE(p.orgEventEditResolution(d.flow(), 54, 30));
    EXPECT_FALSE(p.orgEventEditResize(d.flow(), 40, 30, pgtTL));
    SetBlockAllocLimitForTest(-1);
    EXPECT_TRUE(State(p) == before) << layer_cmd::Diff(Snapshot(p), before.stack);
    ASSERT_TRUE(p.orgEventEditResolution(d.flow(), 9, 5));
    EXPECT_EQ(p.PaperSize(), (sSize{9, 5}));
    EXPECT_EQ(*d.at(0).Image()->PSZ(), (sSize{9, 5}));
    EXPECT_EQ(*d.at(1).Image()->PSZ(), (sSize{9, 5}));
    EXPECT_FALSE(p.orgEventEditResolution(d.flow(), 0, 5));
}
