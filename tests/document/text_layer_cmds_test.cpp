// Text commands through the real document, on the varied stack of the layer-command tests: each
// recorded text command changes the picture, records one event and one undo step, names in its
// update area everything that changed, and its undo and redo give back exactly the document, its
// text and the event stream of either side.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "brush/engine_records.h"
#include "brush/pen_render5.h"
#include "document/kvi_paper.h"
#include "document/layer_blend_table.h"
#include "document/undo_mngr.h"
#include "tests/document/layer_cmd_fixture.h"
#include "tests/document/text_doc.h"

using namespace layer_cmd;

namespace {

using Cmd = std::function<bool(TPaper&, TFlowImage&)>;

constexpr int32_t kText = 7;  // the text layer of the fixture

struct STextSnap {
    SDocSnap doc;
    std::vector<uint32_t> merged;
    std::vector<std::u16string> texts;
    std::vector<std::vector<uint32_t>> textImages;
    std::vector<int32_t> selection;
    bool operator==(const STextSnap&) const = default;
};

STextSnap Snap(TPaper& p)
{
    STextSnap s;
    s.doc = Snapshot(p);
    p.makeMergedImage();
    const TTC& v = *p.GetVRAM();
    for (int32_t y = 0; y < v.Height(); ++y)
        for (int32_t x = 0; x < v.Width(); ++x) s.merged.push_back(v.getColor(x, y));
    for (int32_t i = 0; i < p.getLayerCount(); ++i) {
        const CLayerData& ld = *p.getLayerData(i);
        s.texts.push_back(ld.textList() ? ld.textList()->getText() : u"");
        std::vector<uint32_t> px;
        if (const TMTC* t = ld.textImage(0); t && t->isEnable())
            for (int32_t y = 0; y < t->Height(); ++y)
                for (int32_t x = 0; x < t->Width(); ++x) px.push_back(t->pixelAt(x, y)->all);
        s.textImages.push_back(std::move(px));
    }
    const CMaskMngr& m = *p.__getMaskMngr();
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) s.selection.push_back(m.getMaskValue(x, y, 0));
    return s;
}

std::unique_ptr<TFontList> Typed(const std::u16string& s, uint32_t color, bool mask = false)
{
    STextSpec k;
    k.points = 9;
    k.color = color;
    k.mask = mask;
    return TypeText(InstalledFonts(), s, k);
}

// The text tool's commit as the window does it, leaving the composition to the caller. A new
// layer comes from the caller (at) as the tool makes it: without a step or an event of its own.
bool Commit(TPaper& p, const TFontList& text, sPos pos, int32_t at = -1)
{
    const bool newLayer = at >= 0;
    if (newLayer) {
        if (p.CreateLayer(at, LM_STD, 255, true) != at) return false;
        p.getLayerData(at)->SetLayerType(ltText);
        if (!p.EventLayerActive(&p.getActiveFlow(), at)) return false;
    }
    // The editor opens on the box of the text it edits; a new text has none yet.
    const sBox box = newLayer || text.FMask ? sBox{0, 0, 0, 0} : p.getLayerData(p.ActiveLayer())->textBox();
    auto editor = std::make_unique<CTestTextEditor>(text, pos, box);
    CTestTextEditor* e = editor.get();
    if (!p.createCustomTextEditor(std::move(editor), box, text.FMask)) return false;
    bool ok = p.eventDrawText(p.ActiveLayer(), &e->list(), pos, box, true, newLayer, false);
    if (ok && !text.FMask) ok = p.copyToTextLayer();
    p.destroyCustomTextEditor(true);
    return ok;
}

// The fixture's text layer with real text, reaching past the paper's left edge, its step and
// event left out as a loaded document has them.
bool TextOnLayer7(TPaper& p, TFlowImage& f)
{
    auto text = Typed(u"Tx\rw", 0xFF3060C0);
    CLayerData& ld = *p.getLayerData(kText);
    ld.ensureTextList().copyAll(text.get());
    ld.setTextDstPos({-4, 12});
    ld.setTextBox(TextBounds(*text, {-4, 12}));
    ld.setCaption("Txw");
    ld.redrawText();
    return p.EventLayerActive(&f, 1);
}

struct SCase {
    const char* name;
    Cmd cmd;
    bool repaints = true;  // the picture changes (under an opaque layer or as a selection it does not)
};

std::vector<SCase> Cases()
{
    return {
        {"a new text layer above the active one",
         [](TPaper& p, TFlowImage&) { return Commit(p, *Typed(u"New", 0xFF20A040), {6, 20}, 2); }},
        {"a new text layer at the bottom",
         [](TPaper& p, TFlowImage&) { return Commit(p, *Typed(u"Low", 0xFF802080), {2, 26}, 0); },
         false},
        {"an edit of the text layer",
         [](TPaper& p, TFlowImage& f) {
             return p.EventLayerActive(&f, kText) && Commit(p, *Typed(u"Other\rtext", 0xFFC02020), {14, 9});
         }},
        {"a move of the text while another layer is active",
         [](TPaper& p, TFlowImage&) { return p.eventTextMove(kText, 9, 5, true); }},
        {"rasterizing the text layer", [](TPaper& p, TFlowImage&) { return p.eventRasterizeText(kText, true); }, false},
        {"deleting the text layer", [](TPaper& p, TFlowImage& f) { return p.doLayerDelete(f, kText, true); }},
        {"a selection text",
         [](TPaper& p, TFlowImage&) { return Commit(p, *Typed(u"S", 0xFF000000, true), {20, 20}); },
         false},
    };
}

TEST(TextLayerCommands, EachRecordsOneStepThatUndoesAndRedoesExactly)
{
    for (const SCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        Doc d;
        ASSERT_TRUE(d.build());
        ASSERT_TRUE(TextOnLayer7(*d.paper, d.flow()));
        const STextSnap before = Snap(*d.paper);
        const std::vector<uint8_t> streamBefore = StreamBytes(*d.paper);
        const uint32_t events = d.paper->__getEventMngr()->getEventCnt();
        const int32_t steps = d.paper->getUndoMngr()->getUndoCnt();

        ASSERT_TRUE(c.cmd(*d.paper, d.flow()));
        // Composing only the area the command names gives the picture of a full composition.
        const sBox changed = RectToBox(d.paper->LastUpdateRect());
        if (changed.w > 0 && changed.h > 0) d.paper->UpdateMergedImages(&changed);
        const TTC& v = *d.paper->GetVRAM();
        std::vector<uint32_t> partial;
        for (int32_t y = 0; y < v.Height(); ++y)
            for (int32_t x = 0; x < v.Width(); ++x) partial.push_back(v.getColor(x, y));
        const STextSnap after = Snap(*d.paper);
        EXPECT_EQ(partial, after.merged) << "update area";
        EXPECT_EQ(after.merged != before.merged, c.repaints) << "picture";
        EXPECT_FALSE(after == before) << "the command changed nothing";
        EXPECT_EQ(d.paper->__getEventMngr()->getEventCnt(), events + 1);
        EXPECT_EQ(d.paper->getUndoMngr()->getUndoCnt(), steps + 1);
        const std::vector<uint8_t> streamAfter = StreamBytes(*d.paper);

        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(d.undo());
            const STextSnap undone = Snap(*d.paper);
            EXPECT_TRUE(undone == before) << "undo:" << Diff(undone.doc, before.doc);
            EXPECT_EQ(undone.merged, before.merged);
            EXPECT_EQ(undone.texts, before.texts);
            EXPECT_EQ(undone.textImages, before.textImages);
            EXPECT_EQ(undone.selection, before.selection);
            EXPECT_EQ(StreamBytes(*d.paper), streamBefore);
            ASSERT_TRUE(d.redo());
            const STextSnap redone = Snap(*d.paper);
            EXPECT_TRUE(redone == after) << "redo:" << Diff(redone.doc, after.doc);
            EXPECT_EQ(redone.merged, after.merged);
            EXPECT_EQ(StreamBytes(*d.paper), streamAfter);
        }
    }
}

// Text reaching past the paper on the left, the right and the bottom becomes a raster layer that
// holds every pixel of it, off the paper too; the copy made for export holds the same.
TEST(TextLayerCommands, RasterizingKeepsTheTextBeyondThePaper)
{
    Doc d;
    ASSERT_TRUE(d.create());
    TPaper& p = *d.paper;
    STextSpec k;
    k.points = 28;
    k.color = 0xFF2050A0;
    k.kerning = 3;
    auto text = TypeText(InstalledFonts(), u"Wide\rgap", k);
    ASSERT_TRUE(Commit(p, *text, {-9, 20}, 1));
    const CLayerData& t = *p.getLayerData(1);
    const sBox box = t.textBox();
    ASSERT_LT(box.x, 0);
    ASSERT_GT(box.x + box.w, kW);
    ASSERT_GT(box.y + box.h, kH);
    const TMTC ti(static_cast<const TMTC&>(*t.textImage(0)));
    const std::vector<uint32_t> picture = Snap(p).merged;

    std::unique_ptr<CLayerData> copy;
    ASSERT_TRUE(p.getText2RasterizeLayer(&t, copy));
    ASSERT_TRUE(p.eventRasterizeText(1, true));
    const CLayerData& r = *p.getLayerData(1);
    EXPECT_FALSE(r.isTextLayer());
    EXPECT_EQ(r.viewPos, (sPos{-box.x, std::max(0, -box.y)}));
    EXPECT_EQ(Snap(p).merged, picture);
    for (const CLayerData* ld : {&r, static_cast<const CLayerData*>(copy.get())}) {
        ASSERT_NE(ld, nullptr);
        EXPECT_EQ(ld->LayerType(), ltRaster);
        EXPECT_EQ(ld->viewPos, r.viewPos);
        int32_t differ = 0, ink = 0;
        for (int32_t y = 0; y < box.h; ++y)
            for (int32_t x = 0; x < box.w; ++x) {
                const uint32_t want = ti.pixelAt(x, y)->all;
                const uint32_t got = ld->Image()->getColor(box.x + ld->viewPos.x + x, box.y + ld->viewPos.y + y);
                ink += (want >> 24) != 0;
                differ += (want >> 24) == 0 ? (got >> 24) != 0 : got != want;
            }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(ink, 200);
    }
    // Rasterizing anything but a text layer changes nothing.
    EXPECT_FALSE(p.eventRasterizeText(1, true));
    EXPECT_FALSE(p.eventRasterizeText(9, true));
    EXPECT_FALSE(p.getText2RasterizeLayer(&r, copy));
    EXPECT_EQ(copy, nullptr);
}


// Text layers merged into a raster layer, and the paths that later rebuild it (a crop, a move, the
// merge of a set, the bind of a clipping group, a document file opened again), leave raster layers
// that cover the paper: a pencil stroke right across the paper on the result stays along its whole
// length, below and beside the texts too.
struct SPaintDoc {
    static constexpr int32_t W = 120, H = 60;
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    TStroke stroke{0};

    bool create()
    {
        paper->startPaintModeKV5();
        paper->switchPaintLevel(PAINT_LEVEL_kV5);
        paper->setActiveStroke(&stroke);
        return paper->eventEditCreate("merge", paper->FlowImage(), W, H, 72, false, false);
    }
    TFlowImage& flow() { return paper->FlowImage(); }
    bool text(const char16_t* s, sPos pos, int32_t at) { return Commit(*paper, *Typed(s, 0xFF2050A0), pos, at); }
    bool mergeDown(int32_t idx) { return paper->eventLayerBindBelowEx(flow(), idx, kVramMixVersionCurrent, true); }
    bool undo() { return UndoStep(*paper); }
    bool redo() { return RedoStep(*paper); }

    std::vector<uint32_t> picture()
    {
        paper->makeMergedImage();
        const TTC& v = *paper->GetVRAM();
        std::vector<uint32_t> px;
        for (int32_t y = 0; y < v.Height(); ++y)
            for (int32_t x = 0; x < v.Width(); ++x) px.push_back(v.getColor(x, y));
        return px;
    }

    // A straight stroke of the newest engine right across the paper at row y on layer idx; the
    // first and last columns of the paper it changed.
    std::pair<int32_t, int32_t> strokeAcross(int32_t idx, float y)
    {
        const int32_t w = paper->PaperSize().x;
        if (!paper->EventLayerActive(&flow(), idx)) return {-1, -1};
        stroke.SetDrawLayer(idx);
        SPenParam pp;
        InitPenParam(pp, 2.5f);
        paper->getPenRender5().changePenParam(pp);
        paper->getPenRender5().setFGCol(0xFF102040u);
        stroke.SetDrawColor(0xFF102040u);
        const std::vector<uint32_t> before = picture();
        constexpr int kSamples = 40;
        for (int i = 0; i < kSamples; ++i) {
            // From past the left edge to past the right one: the engine's end lags the last sample.
            const float x = -8.0f + float(w + 16) * float(i) / float(kSamples - 1);
            if (i == 0) paper->eventStrokeBegin5(flow(), stroke, x, y, 0.9f, true);
            else paper->eventStrokeAdd5(flow(), stroke, x, y, 0.9f, true);
        }
        sBox end;
        paper->eventStrokeEnd5(flow(), stroke, end, true);
        const std::vector<uint32_t> after = picture();
        int32_t x0 = w, x1 = -1;
        for (size_t i = 0; i < after.size(); ++i)
            if (after[i] != before[i]) x0 = std::min(x0, int32_t(i % size_t(w))), x1 = std::max(x1, int32_t(i % size_t(w)));
        return {x0, x1};
    }
};

// The raster layers whose image leaves part of the paper uncovered, for failure messages.
std::string Uncovering(const TPaper& p)
{
    std::string out;
    const sSize paper = p.PaperSize();
    for (int32_t i = 0; i < p.getLayerCount(); ++i) {
        const CLayerData& ld = *p.getLayerData(i);
        if (ld.LayerType() != ltRaster) continue;
        sRect r;
        ld.getLayerRect(r);
        if (r.x0 > 0 || r.y0 > 0 || r.x1 < paper.x || r.y1 < paper.y)
            out += " layer " + std::to_string(i) + " covers " + std::to_string(r.x0) + "," + std::to_string(r.y0) +
                   ".." + std::to_string(r.x1) + "," + std::to_string(r.y1);
    }
    return out;
}

TEST(TextLayerCommands, MergedTextLayersCoverThePaperAndKeepStrokes)
{
    const std::string file = (std::filesystem::path(testing::TempDir()) / "merged_text.kvi").string();
    struct SCase {
        const char* name;
        // Runs the path on a fresh document; the index of the layer it made, -1 on failure.
        std::function<int32_t(SPaintDoc&)> path;
    };
    const SCase cases[] = {
        {"two text layers merged down",
         [](SPaintDoc& d) {
             return d.text(u"Ab", {20, 8}, 1) && d.text(u"Cd", {60, 20}, 2) && d.mergeDown(2) ? 1 : -1;
         }},
        {"three text layers merged twice",
         [](SPaintDoc& d) {
             return d.text(u"Ab", {20, 8}, 1) && d.text(u"Cd", {45, 18}, 2) && d.text(u"Ef", {70, 28}, 3) &&
                            d.mergeDown(3) && d.mergeDown(2)
                        ? 1
                        : -1;
         }},
        {"texts left off the paper by a crop, then merged",
         [](SPaintDoc& d) {
             return d.text(u"Ab", {70, 30}, 1) && d.text(u"Cd", {95, 40}, 2) &&
                            d.paper->eventEditCrop(d.flow(), 2, {0, 0, 60, 25}, true, 1) && d.mergeDown(2)
                        ? 1
                        : -1;
         }},
        {"merged, then the paper cropped",
         [](SPaintDoc& d) {
             return d.text(u"Ab", {20, 8}, 1) && d.text(u"Cd", {60, 20}, 2) && d.mergeDown(2) &&
                            d.paper->eventEditCrop(d.flow(), 1, {10, 5, 100, 50}, true, 1)
                        ? 1
                        : -1;
         }},
        {"merged, then moved",
         [](SPaintDoc& d) {
             return d.text(u"Ab", {20, 8}, 1) && d.text(u"Cd", {60, 20}, 2) && d.mergeDown(2) &&
                            d.paper->eventLayerMove(d.flow(), 1, 9, 4, true)
                        ? 1
                        : -1;
         }},
        {"merged inside a set, then the set merged",
         [](SPaintDoc& d) {
             // The set's markers at 1 and 2; the texts go in between.
             return d.paper->eventLayersetCreate(1, LM_STD, "set", true) && d.text(u"Ab", {20, 8}, 2) &&
                            d.text(u"Cd", {60, 20}, 3) && d.mergeDown(3) &&
                            d.paper->eventLayersetMerge(3, kVramMixVersionCurrent, true)
                        ? 1
                        : -1;
         }},
        {"a clipping group of text layers bound",
         [](SPaintDoc& d) {
             return d.text(u"Ab", {20, 8}, 1) && d.text(u"Cd", {22, 10}, 2) && d.paper->eventLayerClipping(2, true) &&
                            d.paper->eventBindClippingGroupEx(2, kVramMixVersionCurrent, true)
                        ? 1
                        : -1;
         }},
        {"a document saved with a layer fitted to its texts, opened again",
         [&file](SPaintDoc& d) {
             // As merges left two text layers before: the image holds the texts' boxes only.
             if (!d.text(u"Ab", {20, 8}, 1)) return -1;
             CLayerMngr& lm = *d.paper->__getLayerMngr();
             CLayerDataPtr fitted = lm.getLayer(1)->getBindBaseLayer({30, 16}, {-18, -6});
             if (!fitted) return -1;
             fitted->viewSize = d.paper->PaperSize();
             fitted->setUniqueID(lm.getLayer(1)->getUniqueID());
             lm.replaceLayerData(1, std::move(fitted));
             const std::vector<uint32_t> shown = d.picture();
             if (SavePaperFile(file, *d.paper, kKviLayers) != 0) return -1;
             d.paper = TPaper::Create(nullptr);
             if (!d.create() || LoadPaperFile(file, *d.paper) != 0) return -1;
             return d.picture() == shown ? 1 : -1;
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SPaintDoc d;
        ASSERT_TRUE(d.create());
        const int32_t idx = c.path(d);
        ASSERT_GE(idx, 0);
        ASSERT_EQ(d.paper->getLayerData(idx)->LayerType(), ltRaster);
        EXPECT_EQ(Uncovering(*d.paper), "");
        const int32_t w = d.paper->PaperSize().x, h = d.paper->PaperSize().y;
        for (const float y : {2.5f, float(h) / 2.0f, float(h) - 3.5f}) {
            const auto [x0, x1] = d.strokeAcross(idx, y);
            EXPECT_TRUE(x0 == 0 && x1 == w - 1) << "the stroke at row " << y << " stayed at columns " << x0 << ".." << x1
                                                << " of " << w;
        }
    }
}

}  // namespace

namespace {

// Whatever layers a painter's steps leave, the document's file opens again whole: no warning, no
// layer refused, the same stack and the same picture.
TEST(TextLayerCommands, EveryStackAPainterMakesOpensFromItsFile)
{
    const std::string file = (std::filesystem::path(testing::TempDir()) / "painted.kvi").string();
    struct SCase {
        const char* name;
        std::function<bool(SPaintDoc&)> path;
    };
    const SCase cases[] = {
        {"two text layers merged down", [](SPaintDoc& d) { return d.text(u"Ab", {20, 8}, 1) && d.text(u"Cd", {60, 20}, 2) && d.mergeDown(2); }},
        {"texts reaching off the paper merged down",
         [](SPaintDoc& d) { return d.text(u"Abcdef", {-15, -6}, 1) && d.text(u"Cdefgh", {100, 50}, 2) && d.mergeDown(2); }},
        {"a text moved far off the paper, then merged",
         [](SPaintDoc& d) {
             return d.text(u"Ab", {20, 8}, 1) && d.text(u"Cd", {60, 20}, 2) && d.paper->eventTextMove(2, -300, 140, true) &&
                    d.mergeDown(2);
         }},
        {"a text merged onto a layer half off the paper",
         [](SPaintDoc& d) {
             return d.paper->eventLayerMove(d.flow(), 0, 70, 30, true) && d.text(u"Ab", {20, 8}, 1) && d.mergeDown(1);
         }},
        {"a text reaching off the paper rasterized",
         [](SPaintDoc& d) { return d.text(u"Abcdef", {90, 40}, 1) && d.paper->eventRasterizeText(1, true); }},
        {"every visible layer merged", [](SPaintDoc& d) {
             return d.text(u"Ab", {20, 8}, 1) && d.text(u"Cd", {-6, 50}, 2) &&
                    d.paper->eventAllVisibleLayerMerge(d.flow(), false, kVramMixVersionCurrent, true);
         }},
        {"a merged text turned", [](SPaintDoc& d) {
             return d.text(u"Ab", {20, 8}, 1) && d.text(u"Cd", {60, 20}, 2) && d.mergeDown(2) &&
                    d.paper->eventLayerRotate(d.flow(), 1, 30.0f, true);
         }},
        {"texts merged, then the canvas enlarged", [](SPaintDoc& d) {
             return d.text(u"Ab", {20, 8}, 1) && d.text(u"Cd", {60, 20}, 2) && d.mergeDown(2) &&
                    d.paper->eventEditResize(d.flow(), 200, 90, pgtC, 1, true);
         }},
        {"texts merged inside a set, the set merged", [](SPaintDoc& d) {
             return d.paper->eventLayersetCreate(1, LM_STD, "set", true) && d.text(u"Ab", {20, 8}, 2) &&
                    d.text(u"Cd", {60, 20}, 3) && d.mergeDown(3) && d.paper->eventLayersetMerge(3, kVramMixVersionCurrent, true);
         }},
        {"a merge undone and redone", [](SPaintDoc& d) {
             return d.text(u"Ab", {20, 8}, 1) && d.text(u"Cd", {60, 20}, 2) && d.mergeDown(2) && d.undo() && d.redo();
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SPaintDoc d;
        ASSERT_TRUE(d.create());
        ASSERT_TRUE(c.path(d));
        const std::vector<uint32_t> shown = d.picture();
        const int32_t layers = d.paper->getLayerCount();
        ASSERT_EQ(SavePaperFile(file, *d.paper, kKviLayers | kKviMasks | kKviThumbnail), 0);
        std::vector<std::string> warned;
        SetWarningBox([&warned](std::string_view t) { warned.emplace_back(t); });
        SPaintDoc back;
        ASSERT_TRUE(back.create());
        int chunkCode = -1;
        const int rc = LoadPaperFile(file, *back.paper, &chunkCode);
        SetWarningBox({});
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(chunkCode, 0);
        EXPECT_TRUE(warned.empty()) << warned.front();
        EXPECT_EQ(back.paper->getLayerCount(), layers);
        EXPECT_TRUE(back.picture() == shown);
    }
}

}  // namespace

namespace {

// Texts reaching off the paper merged down give a layer larger than the paper, still viewed at the
// paper: flipped, it mirrors about the paper's middle as any layer does.
TEST(TextLayerCommands, AMergeOfTextsReachingOffThePaperFlipsAboutThePaper)
{
    for (const bool lr : {true, false}) {
        SCOPED_TRACE(lr ? "left to right" : "top to bottom");
        SPaintDoc d;
        ASSERT_TRUE(d.create());
        ASSERT_TRUE(d.text(u"Abcdef", {-15, -6}, 1) && d.text(u"Cdefgh", {100, 50}, 2) && d.mergeDown(2));
        const std::vector<uint32_t> before = d.picture();
        ASSERT_TRUE(lr ? d.paper->eventLayerFlipLR(d.flow(), 1, true) : d.paper->eventLayerFlipTB(d.flow(), 1, true));
        const std::vector<uint32_t> after = d.picture();
        const int32_t w = SPaintDoc::W, h = SPaintDoc::H;
        int differ = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                differ += after[size_t(y * w + x)] != (lr ? before[size_t(y * w + (w - 1 - x))] : before[size_t((h - 1 - y) * w + x)]);
        EXPECT_EQ(differ, 0);
    }
}

}  // namespace
