// Text commands through the real document, on the varied stack of the layer-command tests: each
// recorded text command changes the picture, records one event and one undo step, names in its
// update area everything that changed, and its undo and redo give back exactly the document, its
// text and the event stream of either side.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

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

}  // namespace
