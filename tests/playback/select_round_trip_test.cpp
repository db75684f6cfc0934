// A session that selects in every way the document offers, each selection followed by a stroke
// through it, recorded, saved as an event file and rendered unattended, gives the live picture
// pixel for pixel; its masks survive the document file; damaged selection events end with an
// outcome.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "aids/color_mask.h"
#include "aids/text_data.h"
#include "base/warning.h"
#include "brush/stroke.h"
#include "document/kvi_paper.h"
#include "document/layer_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "events/event_file.h"
#include "events/event_mngr.h"
#include "platform/sablewick_image.h"
#include "playback/play_paper.h"
#include "playback/render_mode_run.h"
#include "tests/aids/text_cell_fixture.h"
#include "tools/sample_session.h"

namespace fs = std::filesystem;

namespace {

// Every session here is begun at this size, and the stroke path, the hostile events' dimensions
// and the PNG checks are all worked out from it, so a change reaches all of them.
constexpr int32_t kW = 96, kH = 72;

// The process id in the name keeps test processes running at the same time apart. Whatever an
// earlier run left under that name is deleted first, so a second call with the same tag in one
// process would wipe the first call's files.
std::string TempDir(const char* tag)
{
    const std::string dir = (fs::temp_directory_path() / (std::string(tag) + std::to_string(getpid()))).string();
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}


// The order of the fields matters. The initializer of live fills in paper through its address, so
// paper has to be declared, and set to null, before it; declared after live, its own initializer
// would overwrite the pointer with null again.
struct Session {
    TPaper* paper = nullptr;
    std::unique_ptr<IRenderDocument> live = CreatePaperRenderDocument(&paper);
    TStroke stroke{5};
    uint32_t colour = 0x00204080;
    int strokes = 0;

    // Has to succeed before any other member is used: a null live stops the test here, before
    // paper is dereferenced.
    bool begin() { return live && BeginSampleDocument(*paper, stroke, "select", kW, kH); }
    TFlowImage& flow() { return paper->getActiveFlow(); }
    int32_t layer() { return paper->ActiveLayer(); }
    // A stroke across the whole paper, in a new colour each time, limited by the selection.
    bool paint()
    {
        // The new colour stays in the field after the stroke, so a step that runs later can select
        // by the colour painted last. The mask keeps the top byte zero.
        colour = (colour * 2654435761u + 0x9E3779B9u) & 0xFFFFFF;
        // Start heights step by 13 and wrap at 56, giving 8, 21, 34, 47, 60, then 65 % 56 = 9, so
        // 17. As 13 and 56 share no factor, 56 strokes pass before a height repeats. The path runs
        // from x -4 to 100, past both side edges.
        const float y = float(8 + (strokes * 13) % (kH - 16));
        ++strokes;
        return PaintSampleStroke(*paper, stroke, {colour, 7.0f, -4, y, kW + 4, y + 9, 6}, 14);
    }
};

// Writes the mask list as text, so that two documents can be compared with one string comparison
// and a failure prints both lists. It holds the current index, then for each mask its caption and,
// if it has coverage, its bounds and a checksum of its values.
std::string MaskList(TPaper& p)
{
    std::ostringstream o;
    CMaskMngr& m = *p.__getMaskMngr();
    o << m.getCurIndex() << ":";
    for (int32_t i = 0; i < m.getMaskCount(); ++i) {
        const CMaskData* md = m.getMask(i);
        o << " [" << md->Caption() << "]";
        // A mask without coverage adds its caption only; its rectangle and values are not read.
        if (!md->hasMask())
            continue;
        sRect r;
        md->getMaskRect(r);
        // The checksum depends on the order of the values, not just on their total: 1 then 2 gives
        // 1 * 31 + 2 = 33, while 2 then 1 gives 63. Coverage that is shifted or mirrored within
        // the same bounds therefore shows. Overflow wraps harmlessly, since the type is unsigned.
        uint64_t sum = 0;
        for (int32_t y = r.y0; y < r.y1; ++y)
            for (int32_t x = r.x0; x < r.x1; ++x)
                sum = sum * 31 + uint64_t(md->getMaskValue(x, y));
        o << r.x0 << "," << r.y0 << "," << r.x1 << "," << r.y1 << "#" << sum;
    }
    return o.str();
}

TEST(SelectRoundTrip, EverySelectionRendersAsPainted)
{
    const std::string dir = TempDir("kestrova_sel_");
    Session s;
    ASSERT_TRUE(s.begin());
    TPaper& p = *s.paper;
    using Step = std::function<bool()>;
    const sFPos tri[] = {{10, 60}, {50, 2}, {90, 66}};
    // Declared outside the steps because both colour range steps use it. Entry 0 is fixed here;
    // entry 1 is filled in when a step runs, as the stroke colour it needs is not known before
    // then.
    SPicCol cols[3];
    cols[0].col.all = 0xFFFFFFFF;  // the untouched canvas
    cols[0].range = 20;
    // The order is part of the test: each step works on the mask list the earlier ones left, so an
    // inserted or removed step shifts the mask indexes that later steps name. The lambdas capture
    // by reference and read the layer and colour when they run, not when the table is built.
    // Hiding and disabling are negated because those calls are expected to return false.
    const std::vector<std::pair<const char*, Step>> steps = {
        {"paint", [&] { return true; }},
        {"rect new", [&] { return p.eventSelectRect(s.flow(), s.layer(), {6.25f, 5.5f}, {60.75f, 40}, matNew, true); }},
        {"ellipse add", [&] { return p.eventSelectEllipse(s.flow(), s.layer(), 1, {40, 20}, {90, 70}, matAdd, true); }},
        {"polygon sub", [&] { return p.eventSelectPolygon(s.flow(), s.layer(), tri, 3, matSub, true); }},
        {"rect and", [&] { return p.eventSelectRect(s.flow(), s.layer(), {0, 10}, {80, 60}, matAnd, true); }},
        {"all", [&] { return p.eventSelectAll(s.flow(), s.layer(), true); }},
        {"rect", [&] { return p.eventSelectRect(s.flow(), s.layer(), {30, 20}, {70, 50}, matNew, true); }},
        {"invert inside", [&] { return p.eventSelectInvert(s.flow(), s.layer(), true); }},
        {"move mask", [&] { return p.eventMoveActiveMask({-20, 6}, true); }},
        {"invert beyond", [&] { return p.eventSelectInvert(s.flow(), s.layer(), true); }},
        {"cut outside", [&] { return p.eventSelectCutOutside(s.flow(), s.layer(), -1, true); }},
        {"insert", [&] { return p.eventSelectInsert(s.flow(), s.layer(), -1, true); }},
        {"rect in new", [&] { return p.eventSelectRect(s.flow(), s.layer(), {4, 50}, {40, 70}, matNew, true); }},
        {"duplicate", [&] { return p.eventSelectDuplicate(s.flow(), s.layer(), -1, true); }},
        {"rename", [&] { return p.eventSelectName(s.flow(), s.layer(), -1, "複製", true); }},
        {"move", [&] { return p.eventSelectMove(s.flow(), s.layer(), 2, 0, true); }},
        {"activate", [&] { return p.eventSelectActivate(s.flow(), s.layer(), 2, true); }},
        {"bind", [&] { return p.eventSelectBind(s.flow(), s.layer(), 2, 0, matAdd, true); }},
        {"remove", [&] { return p.eventSelectRemove(s.flow(), s.layer(), 1, true); }},
        {"inflate", [&] { return p.eventSelectInflate2(s.flow(), s.layer(), -1, true, true); }},
        {"deflate", [&] { return p.eventSelectInflate2(s.flow(), s.layer(), -1, false, true); }},
        {"expand 1", [&] { return p.eventSelectExpand(-1, 1, 0, true); }},
        {"expand 4", [&] { return p.eventSelectExpand(-1, 4, 0, true); }},
        {"expand 15", [&] { return p.eventSelectExpand(-1, 15, 0, true); }},
        {"contract 1", [&] { return p.eventSelectContract(-1, 1, 0, true); }},
        {"contract 4", [&] { return p.eventSelectContract(-1, 4, 0, true); }},
        {"contract 15", [&] { return p.eventSelectContract(-1, 15, 0, true); }},
        {"from layer by value",
         [&] { return p.eventSelectFromLayer(s.flow(), s.layer(), -1, mlcValue, matNew, true); }},
        {"from layer by mask", [&] { return p.eventSelectFromLayer(s.flow(), s.layer(), -1, mlcMask, matNew, true); }},
        {"all again", [&] { return p.eventSelectAll(s.flow(), s.layer(), true); }},
        {"colour range on the layer",
         [&] {
             // The count has to match the entries behind the pointer: the call passes the address
             // of entry 1, so one entry is read and the canvas colour in entry 0 stays out.
             SColorMask prm;
             prm.cnt = 1;
             // This is the colour of the stroke that followed the previous step, since the loop
             // paints only after a step. The top byte of s.colour is zero, so the OR just fills
             // it: 0x00204080 would become 0xFF204080.
             cols[1].col.all = 0xFF000000u | s.colour;
             cols[1].range = 60;
             return p.ExecColorRange(s.layer(), true, &cols[1], prm, -1);
         }},
        {"all once more", [&] { return p.eventSelectAll(s.flow(), s.layer(), true); }},
        {"colour range on the visible image",
         [&] {
             SColorMask prm;
             // All three entries take part here, and entry 1 is set anew because strokes have
             // changed the colour since the layer step used it.
             prm.cnt = 3;
             prm.isVRAM = true;
             cols[1].col.all = 0xFF000000u | s.colour;
             cols[1].range = 40;
             cols[2].col.all = 0xFFF0F0F0;
             cols[2].sign = false;
             cols[2].range = 8;
             return p.ExecColorRange(s.layer(), true, cols, prm, -1);
         }},
        {"text",
         [&] {
             TFontList list;
             list.Add(kestrova_test::Cell(u'a', 0xFF0000FF, 6, 8));
             list.Add(kestrova_test::Cell(u'b', 0xFF0000FF, 4, 7));
             return p.eventSelectTextMask(s.flow(), s.layer(), list, {30, 30}, matAdd, true);
         }},
        {"hide", [&] { return !p.eventMaskVisible(false, true); }},
        {"disable", [&] { return !p.eventMaskEnable(false, true); }},
        {"enable", [&] { return p.eventMaskEnable(true, true); }},
        {"move again", [&] { return p.eventMoveActiveMask({3, -2}, true); }},
    };
    // The stroke after each step turns the selection into pixels, so a mask that replays wrongly
    // shows in the final picture. The first failure ends the test, because later steps rely on the
    // list this one leaves.
    for (const auto& [what, step] : steps) {
        ASSERT_TRUE(step()) << what;
        ASSERT_TRUE(s.paint()) << what;
    }
    // Brings the merged image up to date before it is read. The reference below points at the
    // document's own image, so nothing may paint on p until the pixels have been compared.
    p.UpdateVRAM(true, true);
    const TMTC& merged = *p.GetVRAM();
    const std::string path = dir + "/select.ke5";
    ASSERT_TRUE(ExportEventFile(path, s.live->fileDocument(), true, 0, -1, true));

    SRenderOptions o;
    o.render = true;
    o.png = true;
    o.outDir = dir;
    // Receives the paper inside the rendering document, which lets the replayed mask list be read
    // after the run; doc has to stay alive until then.
    TPaper* played = nullptr;
    std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument(&played);
    ASSERT_TRUE(doc);
    const SRenderReport rep = RunRenderMode(*doc, o, path);
    // On failure the message gives the number of events played and the last warning, which narrows
    // down the step that did not replay.
    ASSERT_EQ(rep.code, kRenderDone) << "after " << rep.steps << " events: " << LastWarningText();
    sablewick::DecodedImage png;
    ASSERT_EQ(sablewick::DecodePNG(dir + "/select.png", png), 0);
    // The size is checked first because the loop below indexes the PNG's pixels with kW and kH; a
    // smaller picture would be read out of bounds.
    ASSERT_EQ(png.width, kW);
    ASSERT_EQ(png.height, kH);
    // Counts differing pixels instead of asserting on each one, so a bad replay reports a single
    // number. The top byte is masked off, and only the colour bytes are compared.
    int differ = 0;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            differ += (png.pixels[size_t(y) * kW + x] & 0xFFFFFFu) != (merged.pixelAt(x, y)->all & 0xFFFFFFu);
    EXPECT_EQ(differ, 0);
    // The picture alone cannot prove the masks: one that limited no later stroke could be wrong
    // without changing a pixel.
    EXPECT_EQ(MaskList(*played), MaskList(p));

    // The masks survive the document file.
    ASSERT_EQ(SavePaperFile(dir + "/select.kvi", p, kKviLayers | kKviMasks | kKviThumbnail), 0);
    // The file was saved without kKviEvents, so the masks read back have to come from its stored
    // masks and not from replaying a recording.
    std::unique_ptr<TPaper> back = TPaper::Create(nullptr);
    ASSERT_EQ(LoadPaperFile(dir + "/select.kvi", *back), 0);
    EXPECT_EQ(MaskList(*back), MaskList(p));
    fs::remove_all(dir);
}

// Damaged or absurd selection events end with an outcome, never a crash or a hang.
TEST(SelectRoundTrip, HostileSelectionEventsEndWithAnOutcome)
{
    const std::string dir = TempDir("kestrova_selh_");
    // push appends straight to the recording and does not go through the document, so the live
    // paper never carries the event out. There is thus no live picture to compare with, and only
    // the outcome of playback is checked.
    struct Case {
        const char* what;
        std::function<void(CEventMngr&)> push;
    };
    const Case cases[] = {
        {"mask index past the list", [](CEventMngr& m) { m.pushEventSelectCmd(0, 999, 5); }},
        {"bind past the list", [](CEventMngr& m) { m.pushEventSelectCmdData2(0, 40, 77, 1, 9); }},
        {"polygon of 0 points", [](CEventMngr& m) { m.pushEventSelectPoly(0, 0, 0, {}); }},
        {"polygon of 2 points", [](CEventMngr& m) { m.pushEventSelectPoly(0, 0, 0, {{1, 1}, {40, 40}}); }},
        {"polygon of 65535 points",
         [](CEventMngr& m) { m.pushEventSelectPoly(0, 0, 0, std::vector<sFPos>(65535, sFPos{3, 3})); }},
        {"expand 65535", [](CEventMngr& m) { m.pushEventSelectCmdData2(0, 0, 0xFFFF, 0, 25); }},
        {"300 colours",
         [](CEventMngr& m) {
             // The block is one record followed by 300 colour entries, all zero except the count,
             // which is stored low byte first: 300 is 0x012C, so the bytes are 0x2C and 0x01.
             std::vector<uint8_t> block(kColorMaskBytes + 300 * kPicColBytes, 0);
             block[0] = 300 & 0xFF;
             block[1] = 300 >> 8;
             const uint8_t opt[3] = {0, 0, 0};
             const uint8_t px[4] = {255, 255, 255, 255};
             m.pushEventAlphaColorRange(0, 0, block, opt, 0, kW, kH, {0, 0, 2, 2}, px);
         }},
        {"colour range without its record",
         [](CEventMngr& m) {
             // Pushed through the plain alpha call, which takes no colour block, unlike the case
             // above. The four pixel bytes match the 2 by 2 rectangle.
             const uint8_t opt[3] = {0, 0, 0};
             const uint8_t px[4] = {255, 255, 255, 255};
             m.pushEventAlpha(0, 0, 32, opt, 0, kW, kH, {0, 0}, {0, 0, 2, 2}, px);
         }},
        {"text shapes beyond the layer",
         [](CEventMngr& m) {
             const uint8_t opt[3] = {9, 0, 0};
             // One byte for each pixel of the rectangle: 130 - 80 = 50 wide and 100 - 60 = 40
             // high. On the 96 by 72 paper it reaches 34 columns and 28 rows past the edges.
             std::vector<uint8_t> px(50 * 40, 255);
             m.pushEventAlpha(0, 0, 17, opt, 0, kW, kH, {0, 0}, {80, 60, 130, 100}, px.data());
         }},
    };
    for (const Case& c : cases) {
        // A new session for each case keeps one damaged event out of the next recording.
        Session s;
        ASSERT_TRUE(s.begin());
        // A valid selection comes before the damaged event and a stroke after it, so playback
        // meets the event with a mask in place and, if it carries on, still has something to
        // paint.
        ASSERT_TRUE(s.paper->eventSelectRect(s.flow(), 0, {4, 4}, {40, 40}, matNew, true));
        c.push(*s.paper->__getEventMngr());
        ASSERT_TRUE(s.paint()) << c.what;
        const std::string path = dir + "/hostile.ke5";
        // The cases share one file name; removing the old file makes sure the recording rendered
        // is this case's own.
        fs::remove(path);
        ASSERT_TRUE(ExportEventFile(path, s.live->fileDocument(), false, 0, -1, true)) << c.what;
        SRenderOptions o;
        o.render = true;
        o.viewer = true;
        o.png = true;
        o.outDir = dir;
        std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
        const int code = RunRenderMode(*doc, o, path).code;
        // Finishing and rejecting the recording are both accepted, as the cases do not say which
        // is right; any other code fails and is printed with the case's name.
        EXPECT_TRUE(code == kRenderDone || code == kRenderBad) << c.what << " " << code;
    }
    fs::remove_all(dir);
}

// Selections made from layer sets (their members' coverage combined), from a nested set and
// from a plain layer through the same command, each followed by a stroke through it, replay from
// the saved recording to the live picture and the live mask list.
TEST(SelectRoundTrip, LayerSetSelectionsRenderAsPainted)
{
    const std::string dir = TempDir("kestrova_selset_");
    Session s;
    ASSERT_TRUE(s.begin());
    TPaper& p = *s.paper;
    TFlowImage& f = s.flow();
    // The index of the topmost entry with this caption (a set's upper marker).
    auto c = [&](const std::string& caption) {
        // Steps look layers up by caption each time because adding, moving and grouping layers
        // shifts the indexes. The search runs from the top down, so the upper marker of a set is
        // found first; an unknown caption gives -1.
        for (int32_t i = p.getLayerCount() - 1; i >= 0; --i)
            if (p.getLayerData(i)->Caption() == caption) return i;
        return -1;
    };
    // A layer dropped at the upper marker's place lands inside the set.
    auto into = [&](const char* layer, const char* set) {
        // Taking a layer out from below the marker moves the marker down by one, so the target is
        // one less: from 1 with the marker at 5 gives 4. A layer from above, say 7, leaves the
        // marker where it is and goes to 5.
        const int32_t from = c(layer), e = c(set);
        return p.EventLayerInsert(f, from, from < e ? e - 1 : e, true);
    };
    auto paintOn = [&](const char* layer) { return p.EventLayerActive(&f, c(layer)) && s.paint(); };
    using Step = std::function<bool()>;
    // The layers have to exist and be named before the sets are built, and the sets be filled
    // before they are selected from. Within a step && fixes the order: s.layer() is read only
    // after the add has succeeded. Unlike in the first test, each step does its own painting,
    // because the stroke often goes to another layer than the one selected from.
    const std::vector<std::pair<const char*, Step>> steps = {
        {"L1", [&] { return p.eventLayerAdd(f, LM_STD, true) && p.eventLayerName(f, s.layer(), "L1", true) && s.paint(); }},
        {"L2", [&] { return p.eventLayerAdd(f, LM_STD, true) && p.eventLayerName(f, s.layer(), "L2", true) && s.paint(); }},
        {"L3", [&] { return p.eventLayerAdd(f, LM_STD, true) && p.eventLayerName(f, s.layer(), "L3", true) && s.paint(); }},
        // Half-transparent strokes on the upper member: its clear pixels must not erase L1's.
        {"L2 faint", [&] { return p.EventLayerTrans(c("L2"), 90, true) && paintOn("L2"); }},
        {"set", [&] { return p.eventLayersetCreate(c("L3") + 1, LM_STD, "outer", true); }},
        {"L1 into it", [&] { return into("L1", "outer"); }},
        {"L2 into it", [&] { return into("L2", "outer"); }},
        {"nested set", [&] { return p.eventLayersetCreate(c("outer"), LM_STD, "inner", true); }},
        {"L3 into the nested set", [&] { return into("L3", "inner"); }},
        {"from the set", [&] { return p.eventSelectFromLayerset(f, c("outer"), -1, true) && paintOn("L3"); }},
        {"from the nested set", [&] { return p.eventSelectFromLayerset(f, c("inner"), 0, true) && paintOn("L1"); }},
        {"from a member layer", [&] { return p.eventSelectFromLayerset(f, c("L2"), -1, true) && paintOn("L3"); }},
        {"from the set again", [&] { return p.eventSelectFromLayerset(f, c("outer"), 1, true) && paintOn("L2"); }},
    };
    for (const auto& [what, step] : steps) ASSERT_TRUE(step()) << what;
    // Four steps above select. Without this check, selections that made no masks could still pass,
    // since two empty lists compare equal.
    ASSERT_GE(p.__getMaskMngr()->getMaskCount(), 4);
    p.UpdateVRAM(true, true);
    const TMTC& merged = *p.GetVRAM();
    const std::string path = dir + "/sets.ke5";
    ASSERT_TRUE(ExportEventFile(path, s.live->fileDocument(), true, 0, -1, true));

    SRenderOptions o;
    o.render = true;
    o.png = true;
    o.outDir = dir;
    TPaper* played = nullptr;
    std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument(&played);
    ASSERT_TRUE(doc);
    const SRenderReport rep = RunRenderMode(*doc, o, path);
    ASSERT_EQ(rep.code, kRenderDone) << "after " << rep.steps << " events: " << LastWarningText();
    sablewick::DecodedImage png;
    ASSERT_EQ(sablewick::DecodePNG(dir + "/sets.png", png), 0);
    ASSERT_EQ(png.width, kW);
    ASSERT_EQ(png.height, kH);
    int differ = 0;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            differ += (png.pixels[size_t(y) * kW + x] & 0xFFFFFFu) != (merged.pixelAt(x, y)->all & 0xFFFFFFu);
    EXPECT_EQ(differ, 0);
    // Checks the masks themselves too, as a difference outside the strokes' paths would leave the
    // picture unchanged.
    EXPECT_EQ(MaskList(*played), MaskList(p));
    fs::remove_all(dir);
}

}  // namespace
