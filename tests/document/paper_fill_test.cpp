// The document's fills, alpha commands, cuts, splits, wand and area fills: what each does to the
// layers and masks, that each undoes and redoes to exactly the state before and after it, and
// that refused seeds, selections and budgets change nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/profile.h"
#include "base/resource_strings.h"
#include "base/warning.h"
#include "brush/gradation.h"
#include "brush/stroke.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "events/event_mngr.h"
#include "tools/sample_session.h"

namespace {

// Runs the document's area commands on small papers and checks pixels, events and update
// rectangles. Doc owns the paper, the stroke and a recording clipboard; its helpers write pixels
// or a selection directly, and then the command under test runs. State turns layers and masks into
// one string, so undo, redo and refusal are checked by comparing the string taken before with the
// one taken after. Direct writes must be followed by a refresh of whatever derives from them, as
// box and select do, before a command runs.
constexpr int32_t kW = 64, kH = 48;

// Keeps what the cut copied instead of a clipboard.
struct KeptCopy : ILayerClipboard {
    // While false, each copy is reported as failed, which makes the cut that asked for it refuse.
    bool accept = true;
    int calls = 0;
    // Starts at a value no test passes as an index, so a later midx of -1 proves that the call was
    // made and handed on the caller's -1.
    int32_t idx = -9, midx = -9;
    bool copyLayerToClipboardWithMask(TPaper&, int32_t i, int32_t m) override
    {
        // Counted before the answer is given, so a refused copy counts as well.
        ++calls;
        idx = i;
        midx = m;
        return accept;
    }
};

// The index parameters of layer, px and put default to -1, which means the layer active at the
// moment of the call. After a split that is another layer than before, so tests which care pass
// the index.
struct Doc {
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    TStroke stroke{5};
    KeptCopy clip;
    explicit Doc(int32_t w = kW, int32_t h = kH)
    {
        // EXPECT rather than ASSERT, because the fatal form returns from the function and cannot
        // be used in a constructor. A failed setup is reported, but the test body still runs.
        EXPECT_TRUE(BeginSampleDocument(*paper, stroke, "fill", w, h));
        // The paper gets the address of this object's clip, so a Doc has to stay where it was
        // built; a moved one would leave the paper pointing at the old clip.
        paper->setLayerClipboard(&clip);
        stroke.SetDrawColor(0x00C04020);
    }
    TPaper& p() { return *paper; }
    TFlowImage& flow() { return paper->getActiveFlow(); }
    CLayerData& layer(int32_t i = -1) { return *paper->getLayerData(i < 0 ? paper->ActiveLayer() : i); }
    int32_t active() { return paper->ActiveLayer(); }
    uint32_t px(int32_t x, int32_t y, int32_t i = -1)
    {
        uint32_t v = 0;
        layer(i).Image()->readRow(x, y, &v, 1);
        return v;
    }
    void put(int32_t x, int32_t y, uint32_t v, int32_t i = -1) { layer(i).Image()->writeRow(x, y, &v, 1); }
    // A box of colour c on the active layer, the flow image brought along.
    void box(const sBox& b, uint32_t c)
    {
        // The pixels are replaced, not blended, so c sets the alpha as well: 0x00FFFFFF clears the
        // box to transparent white.
        for (int32_t y = b.y; y < b.y + b.h; ++y)
            for (int32_t x = b.x; x < b.x + b.w; ++x) put(x, y, c);
        // The rows went straight into the full-size image, so the smaller levels are rebuilt first
        // and the flow image is then set from the layer.
        layer().updateMipmapCaches();
        paper->SetFlow(flow(), active(), true);
    }
    // A selection of value v over box (paper coordinates) in the active mask.
    void select(const sBox& b, uint8_t v)
    {
        // An existing mask is kept and only the box is overwritten, so a second call adds its box
        // to the first selection. An ASSERT failing here leaves only this helper, not the test
        // that called it.
        CMaskData* md = paper->getActiveMaskData();
        if (!md->hasMask()) {
            ASSERT_TRUE(md->createMask(paper->PaperSize().x, paper->PaperSize().y));
        }
        ASSERT_TRUE(md->maskTC()->fillArea(b, v));
        md->updateMipmap();
        paper->EnableSelection();
    }
    bool undo()
    {
        sRect r;
        udUpdateType t;
        return paper->eventLayerUndo(flow(), active(), r, t);
    }
    bool redo()
    {
        sRect r;
        udUpdateType t;
        return paper->eventLayerRedo(flow(), active(), r, t);
    }
    uint32_t events() { return paper->__getEventMngr()->getEventCnt(); }
};

// Everything a user could see of the layers and masks, as one comparable string. An undo makes
// the layer of its step active, which need not be the one that was active before the command.
std::string State(TPaper& p)
{
    std::ostringstream o;
    CLayerMngr& lm = *p.__getLayerMngr();
    for (int32_t i = 0; i < lm.getLayerCount(); ++i) {
        const CLayerData* ld = lm.getLayer(i);
        const CBlockVMTC* img = ld->Image();
        o << i << " id " << ld->getUniqueID() << " at " << ld->viewPos.x << "," << ld->viewPos.y;
        if (img != nullptr) {
            // Each pixel is mixed in as a whole 32-bit value, and the multiplication makes the
            // order count. A changed colour under alpha 0 or two swapped pixels therefore alter
            // the string too, which makes the undo check stricter than what is visible on screen.
            uint64_t h = 1469598103934665603ull;
            std::vector<uint32_t> row(size_t(img->Width()));
            for (int32_t y = 0; y < img->Height(); ++y) {
                img->readRow(0, y, row.data(), img->Width());
                for (uint32_t v : row) h = (h ^ v) * 1099511628211ull;
            }
            o << " " << img->Width() << "x" << img->Height() << " #" << h;
        }
        o << "\n";
    }
    CMaskMngr& m = *p.__getMaskMngr();
    o << "mask " << m.getCurIndex() << " enb " << p.isMaskEnable() << "\n";
    for (int32_t i = 0; i < m.getMaskCount(); ++i) {
        const CMaskData* md = m.getMask(i);
        // A mask that was never created adds no line, so creating one shows up as a difference
        // even if it selects nothing.
        if (!md->hasMask()) continue;
        uint64_t h = 0;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) h = h * 31 + uint64_t(md->getMaskValue(x, y) + 1);
        o << i << " #" << h << "\n";
    }
    return o.str();
}

// Mode 1 scales the alpha by the unselected share: 200 * 127 / 255 gives 99. Mode 0 leaves more
// where the pixel is translucent: the cut part has alpha 100, and 100 laid over 164 comes back to
// about 200. For an opaque pixel both modes give 127. The colour bits stay in every case, and the
// refused mode 2 leaves the pixel alone.
TEST(PaperFill, EraseAndCutLeaveTheAlphaThatLaysTheCutPartBack)
{
    struct Case {
        int32_t mode;
        uint8_t alpha, mask;
        int expect;  // -1: the command refuses the mode
    };
    for (const Case& c : {Case{0, 255, 128, 127}, Case{1, 255, 128, 127}, Case{0, 200, 128, 164}, Case{1, 200, 128, 99},
                          Case{0, 90, 255, 0}, Case{1, 90, 0, 90}, Case{2, 200, 128, -1}}) {
        Doc d;
        d.box({0, 0, kW, kH}, uint32_t(c.alpha) << 24 | 0x123456);
        d.select({0, 0, kW, kH}, c.mask);
        const bool ok = d.p().EraseLayerByMask(d.layer(), *d.p().getActiveMaskData(), c.mode);
        EXPECT_EQ(ok, c.expect >= 0) << c.mode;
        EXPECT_EQ(d.px(5, 5), (uint32_t(c.expect >= 0 ? c.expect : c.alpha) << 24) | 0x123456) << c.mode;
    }
}

TEST(PaperFill, EveryCommandUndoesAndRedoesExactly)
{
    Doc d;
    TPaper& p = d.p();
    // An opaque and a half-transparent box overlap, so the steps meet full, partial and zero alpha
    // in one layer.
    d.box({8, 8, 30, 20}, 0xFF3060A0u);
    d.box({20, 30, 20, 10}, 0x80A0A0A0u);
    ASSERT_TRUE(p.eventSelectEllipse(d.flow(), d.active(), 1, {4, 2}, {50, 40}, matNew, true));
    const sFPos tri[] = {{2, 40}, {30, 3}, {60, 46}};
    using Step = std::function<bool()>;
    // The steps form a chain: each starts from what the redo of the one before left, and
    // d.active() is read when the step runs, so after a split it names the new layer. Reordering
    // or removing a step can leave a later one with nothing to change, which fails the check that
    // the state differs.
    const std::vector<std::pair<const char*, Step>> steps = {
        {"rect", [&] { return p.eventFillRect(d.flow(), d.active(), {3.5f, 4.25f}, {40, 30}, true, true); }},
        {"ellipse", [&] { return p.eventFillEllipse(d.flow(), d.active(), 1, {10, 10}, {60, 44}, true); }},
        {"polygon", [&] { return p.eventFillPolygon(d.flow(), d.active(), tri, 3, true); }},
        {"all", [&] { return p.eventFillAll(d.flow(), d.active(), 0x0040C040, true, true); }},
        {"gradient", [&] { return p.eventLayerGradation(d.flow(), d.active(), {0, 0}, {60, 20}, false, true); }},
        {"erase selected", [&] { return p.eventLayerDeleteWithMask(d.active(), 0x00FFFFFF, true, true); }},
        {"flood", [&] { return p.eventFloodFill(d.flow(), d.active(), {30, 20}, true, false, true, 0, 40); }},
        {"flood erase", [&] { return p.eventFloodFill(d.flow(), d.active(), {12, 12}, false, true, true, 0, 10); }},
        {"alpha 128", [&] { return p.eventLayerMaskFill(d.flow(), d.active(), 128, true); }},
        {"alpha invert", [&] { return p.eventLayerMaskNega(d.flow(), d.active(), true); }},
        {"alpha from selection", [&] { return p.eventSelectCopyLayerMask(d.flow(), d.active(), -1, true); }},
        {"alpha 255", [&] { return p.eventLayerMaskFill(d.flow(), d.active(), 255, true); }},
        {"cut", [&] { return p.eventEditCutLayer(d.flow(), d.active(), -1, true); }},
        {"alpha 200", [&] { return p.eventLayerMaskFill(d.flow(), d.active(), 200, true); }},
        {"split", [&] { return p.eventSelectSplitLayer(d.flow(), d.active(), -1, 0, false, true); }},
        {"split copy erase", [&] { return p.eventSelectSplitLayer(d.flow(), 0, -1, 1, true, true); }},
        {"wand", [&] { return p.eventMagicWand2(d.flow(), d.active(), {30, 20}, matNew, true, true, 1, 30); }},
        {"older wand", [&] { return p.eventMagicWand(d.flow(), d.active(), {5, 5}, matAdd, false, true); }},
        {"older fill", [&] { return p.eventSeedFill(d.flow(), 0, {50, 40}, true, false, true); }},
        {"move", [&] { return p.eventLayerMove(d.flow(), 0, -6, -4, true); }},
        {"older fill on the moved layer", [&] { return p.eventSeedFill(d.flow(), 0, {50, 40}, false, true, true); }},
    };
    for (const auto& [what, step] : steps) {
        const std::string before = State(p);
        const uint32_t events = d.events();
        ASSERT_TRUE(step()) << what;
        const std::string after = State(p);
        // Without this, a command that did nothing would pass the undo and redo comparisons
        // trivially.
        EXPECT_NE(after, before) << what;
        // One command must be one undo step; with two events, the single undo below would take
        // back only half of it.
        EXPECT_EQ(d.events(), events + 1) << what;
        ASSERT_TRUE(d.undo()) << what;
        EXPECT_EQ(State(p), before) << what;
        ASSERT_TRUE(d.redo()) << what;
        EXPECT_EQ(State(p), after) << what;
    }
}

// The document is two blocks wide and high, so that the layer reaches past the selection's blocks.
TEST(PaperFill, SplitMovesOrCopiesTheSelectedPart)
{
    // The selection covers 10 to 29 in both directions. The probes at (69, 15) and (128, 116) lie
    // far outside it, so they must be transparent on the new layer and untouched on the old one.
    for (const bool copy : {false, true}) {
        Doc d(2 * kW + 10, 2 * kH + 40);
        d.box({0, 0, 2 * kW + 10, 2 * kH + 40}, 0xFF204060u);
        d.select({10, 10, 20, 20}, 255);
        ASSERT_TRUE(d.p().eventSelectSplitLayer(d.flow(), 0, -1, 0, copy, true));
        ASSERT_EQ(d.p().getLayerCount(), 2);
        EXPECT_EQ(d.active(), 1);
        EXPECT_EQ(d.px(15, 15, 1), 0xFF204060u);
        EXPECT_EQ(d.px(5, 5, 1) >> 24, 0u);
        EXPECT_EQ(d.px(2 * kW, 2 * kH + 20, 1) >> 24, 0u);
        EXPECT_EQ(d.px(kW + 5, 15, 1) >> 24, 0u);
        // A move only takes the alpha away; the colour stays under alpha 0, which is why the
        // expected value is not plain zero.
        EXPECT_EQ(d.px(15, 15, 0), copy ? 0xFF204060u : 0x00204060u);
        EXPECT_EQ(d.px(5, 5, 0), 0xFF204060u);
        EXPECT_EQ(d.px(2 * kW, 2 * kH + 20, 0), 0xFF204060u);
    }
    // Without a selection, or with the selection switched off, nothing is split.
    Doc d;
    EXPECT_FALSE(d.p().eventSelectSplitLayer(d.flow(), 0, -1, 0, false, true));
    d.select({10, 10, 20, 20}, 255);
    // The mask still holds the selected box here; being switched off is enough to make the split
    // refuse.
    d.p().setMaskEnable(false);
    EXPECT_FALSE(d.p().eventSelectSplitLayer(d.flow(), 0, -1, 0, false, true));
    EXPECT_EQ(d.p().getLayerCount(), 1);
}

// A cut erases only after the clipboard has taken the copy. With a refusing clipboard or none at
// all it returns false, and after the refusal the document is compared as a whole.
TEST(PaperFill, CutCopiesFirstAndRefusesWhenItCannot)
{
    Doc d;
    d.box({0, 0, kW, kH}, 0xFF808080u);
    d.select({4, 4, 8, 8}, 255);
    const std::string before = State(d.p());
    d.clip.accept = false;
    EXPECT_FALSE(d.p().eventEditCutLayer(d.flow(), 0, -1, true));
    EXPECT_EQ(State(d.p()), before);
    d.p().setLayerClipboard(nullptr);
    EXPECT_FALSE(d.p().eventEditCutLayer(d.flow(), 0, -1, true));
    d.p().setLayerClipboard(&d.clip);
    d.clip.accept = true;
    ASSERT_TRUE(d.p().eventEditCutLayer(d.flow(), 0, -1, true));
    // Three cuts were asked for, but the second ran with no clipboard set, so the object saw two
    // calls.
    EXPECT_EQ(d.clip.calls, 3 - 1);
    EXPECT_EQ(d.clip.midx, -1);
    EXPECT_EQ(d.px(6, 6) >> 24, 0u);
    EXPECT_EQ(d.px(2, 2) >> 24, 255u);
}

TEST(PaperFill, UpdateRectanglesCoverWhatChanged)
{
    Doc d;
    d.box({0, 0, kW, kH}, 0x00FFFFFFu);
    d.box({10, 12, 5, 6}, 0xFF000000u);
    ASSERT_TRUE(d.p().eventLayerMaskFill(d.flow(), 0, 0, true));
    // The rectangle holds left, top, right and bottom with the last two exclusive: 10 + 5 = 15 and
    // 12 + 6 = 18.
    EXPECT_EQ(d.p().LastUpdateRect(), (sRect{10, 12, 15, 18}));  // the layer's former content only
    ASSERT_TRUE(d.p().eventLayerMaskFill(d.flow(), 0, 9, true));
    // Alpha 9 makes each transparent pixel visible, so this time the whole paper changes.
    EXPECT_EQ(d.p().LastUpdateRect(), (sRect{0, 0, kW, kH}));
    // A gradient recomposes the selection's part while the selection is in effect, else all.
    d.select({20, 4, 10, 8}, 255);
    ASSERT_TRUE(d.p().eventLayerGradation(d.flow(), 0, {0, 0}, {30, 0}, false, true));
    EXPECT_EQ(d.p().LastUpdateRect(), (sRect{20, 4, 30, 12}));
    d.p().setMaskEnable(false);
    ASSERT_TRUE(d.p().eventLayerGradation(d.flow(), 0, {0, 0}, {30, 0}, false, true));
    EXPECT_EQ(d.p().LastUpdateRect(), (sRect{0, 0, kW, kH}));
}

TEST(PaperFill, RecordsOnlyTheEventsOfItsCommand)
{
    Doc d;
    uint32_t n = d.events();
    // The last argument turns recording off: the fill succeeds, yet the event count stays where it
    // was.
    ASSERT_TRUE(d.p().eventFillRect(d.flow(), 0, {1, 1}, {9, 9}, true, false));
    EXPECT_EQ(d.events(), n);
    ASSERT_TRUE(d.p().eventFillAll(d.flow(), 0, 0x00112233, true, true));
    EXPECT_EQ(d.events(), n + 1);
    EXPECT_EQ(d.stroke.DrawColor(), 0x00C04020u);  // the draw colour comes back
    EXPECT_EQ(d.px(3, 3), 0xFF112233u);
    // setonly moves the gradient's points and nothing else.
    ASSERT_TRUE(d.p().eventLayerGradation(d.flow(), 0, {1, 2}, {3, 4}, true, true));
    EXPECT_EQ(d.events(), n + 1);
    sPos a, b;
    d.p().getGradationFX(a, b);
    // The points come back as fixed point with 16 fraction bits, so pixel 1 reads as 65536 and
    // pixel 4 as 262144.
    EXPECT_EQ(a, (sPos{65536, 131072}));
    EXPECT_EQ(b, (sPos{196608, 262144}));
}

// The left 20 columns are opaque blue and the rest is transparent. With the alpha protected, the
// fill may recolour the opaque part but must not make anything visible at x = 40.
TEST(PaperFill, FillsOnALockedLayerKeepItsAlpha)
{
    Doc d;
    d.box({0, 0, kW, kH}, 0x00FFFFFFu);
    d.box({0, 0, 20, kH}, 0xFF0000FFu);
    d.layer().setMaskProtected(true);
    d.p().EventLayerActive(&d.flow(), 0);
    ASSERT_TRUE(d.p().eventFillAll(d.flow(), 0, 0x0000FF00, true, true));
    EXPECT_EQ(d.px(5, 5), 0xFF00FF00u);
    EXPECT_EQ(d.px(40, 5) >> 24, 0u);
}

TEST(PaperWand, RefusedSeedsAndBudgetsChangeNothing)
{
    Doc d;
    d.box({0, 0, kW, kH}, 0xFF808080u);
    d.select({4, 4, 8, 8}, 255);
    const std::string before = State(d.p());
    const uint32_t n = d.events();
    // Outside the enabled part of the selection, outside the layer, on a one-pixel paper.
    EXPECT_FALSE(d.p().eventFloodFill(d.flow(), 0, {30, 30}, false, false, true, 0, 10));
    // The last column is kW - 1, so this seed lies just one pixel outside.
    EXPECT_FALSE(d.p().eventMagicWand2(d.flow(), 0, {kW, 3}, matNew, false, true, 0, 10));
    // The argument 7 is neither 0, the layer, nor 1, the merged picture, so there is no image to
    // read.
    EXPECT_FALSE(d.p().eventMagicWand2(d.flow(), 0, {3, 3}, matNew, false, true, 7, 10));
    EXPECT_EQ(State(d.p()), before);
    EXPECT_EQ(d.events(), n);
    Doc one(1, 1);
    ASSERT_TRUE(one.p().eventMagicWand2(one.flow(), 0, {0, 0}, matNew, true, true, 0, 0));
    EXPECT_EQ(one.p().getActiveMaskData()->getMaskValue(0, 0), 255);
}

TEST(PaperWand, OlderFillOfAMazeBeyondItsBudgetWarnsAndChangesNothing)
{
    // Grid lines one pixel apart across a 10000-pixel paper: each row leaves half its width of
    // spans waiting, beyond the budget of 8192.
    constexpr int32_t w = 10000, h = 6;
    Doc d(w, h);
    std::vector<uint32_t> row(w);
    for (int32_t y = 0; y < h; ++y) {
        // Even rows are white throughout, while odd rows are white only at even x. A fill coming
        // from row 0 thus meets 5000 separate one-pixel spans in row 1, all joined through the
        // white rows.
        for (int32_t x = 0; x < w; ++x) row[size_t(x)] = (x % 2 == 0 || y % 2 == 0) ? 0xFFFFFFFFu : 0xFF000000u;
        d.layer().Image()->writeRow(0, y, row.data(), w);
    }
    d.p().SetFlow(d.flow(), 0, true);
    AppProfile().fillLimit = 2;
    const std::string before = State(d.p());
    // Emptied first, so that the text compared below can only come from this fill.
    ResetWarningLog();
    EXPECT_FALSE(d.p().eventSeedFill(d.flow(), 0, {0, 0}, false, false, true));
    EXPECT_EQ(LastWarningText(), LoadResString(rsAreaTooComplex));
    EXPECT_EQ(State(d.p()), before);
}

TEST(PaperWand, ViewImagesReadTheLayerOrTheMergedPicture)
{
    // A layer of 20 x 10 on a paper of 40 x 30: outside it the layer's view reads the fill value.
    std::unique_ptr<TPaper> p = TPaper::Create(nullptr);
    // Built without Doc, whose setup takes a single size, because this test needs a layer smaller
    // than its paper.
    TStroke s(5);
    p->setActiveStroke(&s);
    ASSERT_TRUE(p->eventEditCreate("small", p->getActiveFlow(), 40, 30, 20, 10, 72, false, true));
    std::unique_ptr<TMTC> layer = p->makeViewImage2(0, 0);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->pixelAt(5, 5)->all, 0x00FFFFFFu);  // the transparent layer itself
    // The point (30, 20) is on the paper but past the 20 x 10 layer, so it shows the fill value
    // and not the layer's transparent white.
    EXPECT_EQ(layer->pixelAt(30, 20)->all, 0x000000FFu);
    std::unique_ptr<TMTC> merged = p->makeViewImage2(0, 1);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->pixelAt(30, 20)->all & 0xFFFFFFu, p->GetVRAM()->pixelAt(30, 20)->all & 0xFFFFFFu);
    EXPECT_FALSE(p->makeViewImage2(0, 2));
    // A flood fill on the merged picture takes the whole paper, written into what the layer has.
    ASSERT_TRUE(p->eventFloodFill(p->getActiveFlow(), 0, {2, 2}, false, false, true, 1, 10));
    // The far corner of the layer, reached from the seed at (2, 2), has the stroke's draw colour
    // at full alpha.
    EXPECT_EQ(p->getLayerData(0)->Image()->getColor(19, 9), 0xFF000000u | (s.DrawColor() & 0xFFFFFFu));
}

// The gradient tool's stops: red at the first opacity to blue at the second.
struct ToolStops {
    CColorSlotGroup group{16};
    ToolStops(uint8_t red, uint8_t o0, uint8_t blue, uint8_t o1)
    {
        sRGBA c0{}, c1{};
        // The A field carries the slot's tag, not an opacity; the opacity goes in as the last
        // argument of setColor.
        c0.R = red, c0.A = kGradTagOwn;
        c1.B = blue, c1.A = kGradTagOwn;
        EXPECT_TRUE(group.setColor(0, c0, 10, o0));
        EXPECT_TRUE(group.setColor(1, c1, 10, o1));
        EXPECT_TRUE(group.refresh());
    }
};

TEST(PaperGradient, RecorderWritesTheStopsOfTheGradientFill)
{
    Doc d;
    ToolStops stops(200, 255, 100, 128);
    const CColorSlotGroup& tool = stops.group;
    d.p().setCurGradColorGroup(&tool);
    ASSERT_TRUE(d.p().setGradType(gtGrade, gmReturn, grEndless, 3));
    ASSERT_TRUE(d.p().eventLayerGradation(d.flow(), 0, {10, 10}, {30, 20}, false, true));
    const CEventMngr& m = *d.p().__getEventMngr();
    std::vector<uint8_t> expect;
    tool.getSlotImage(expect);
    EXPECT_EQ(m.curGradGroup, expect);
    EXPECT_EQ(m.gradType.kind, gtGrade);
    // The end point is recorded in the same 16-bit fixed point, so x = 30 becomes 1966080.
    EXPECT_EQ(m.gradPos.fxpos1.x, 30 * 65536);
    // The start of the gradient has the first stop's colour, at its opacity.
    EXPECT_EQ(d.px(10, 10), 0xFFC80000u);
}

TEST(PaperGradient, StrokeWithGradationPaintsTheGradient)
{
    Doc d;
    ToolStops stops(255, 255, 255, 255);
    d.p().setCurGradColorGroup(&stops.group);
    ASSERT_TRUE(d.p().setGradType(gtLinear, gmNormal, grTimes, 1));
    d.p().setGradation(sPos{0, 0}, sPos{kW, 0});
    d.stroke.switchGradation(true, true);
    // The stroke starts and ends 4 pixels beyond the paper, so its ends do not fall near the two
    // probes.
    ASSERT_TRUE(PaintSampleStroke(d.p(), d.stroke, {0x00000000, 9.0f, -4, 24, kW + 4, 24, 0}, 20));
    const uint32_t left = d.px(6, 24), right = d.px(kW - 6, 24);
    // On an even ramp, x = 6 of 64 gives red near 231 and blue near 24, well over the margin of
    // 150. The margin is added to the smaller side because a subtraction of these unsigned values
    // would wrap around if the colours were reversed.
    EXPECT_GT((left >> 16) & 0xFF, (left & 0xFF) + 150) << std::hex << left;
    EXPECT_GT(right & 0xFF, ((right >> 16) & 0xFF) + 150) << std::hex << right;
}

}  // namespace
