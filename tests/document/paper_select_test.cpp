// The document's selection commands: what each does to the mask list, that each undoes and redoes
// to exactly the state before and after it, and that bad indexes and shapes change nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "aids/color_mask.h"
#include "brush/stroke.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "events/event_mngr.h"
#include "image/utils_keys.h"

namespace {

// The paper is small, so that shapes can easily cross its edges or miss it altogether.
constexpr int32_t kW = 64, kH = 48;

// A paper with one layer and an active stroke, plus short forms of the calls the tests repeat. The
// selection commands go through the paper, so masks, undo and events are tested together.
struct Doc {
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    TStroke stroke{5};
    Doc()
    {
        paper->setActiveStroke(&stroke);
        EXPECT_TRUE(paper->eventEditCreate("sel", paper->getActiveFlow(), kW, kH, kW, kH, 72, false, false));
    }
    TPaper& p() { return *paper; }
    TFlowImage& flow() { return paper->getActiveFlow(); }
    CMaskMngr& masks() { return *paper->__getMaskMngr(); }
    int32_t layer() { return paper->ActiveLayer(); }
    // Selection value at a paper position of the active mask (0 outside its image).
    int at(int32_t x, int32_t y)
    {
        // A missing mask counts as unselected, and a negative value from getMaskValue is raised to
        // 0, so tests can compare against 0 in both cases.
        const CMaskData* md = paper->getActiveMaskData();
        return md && md->hasMask() ? std::max(0, md->getMaskValue(x, y)) : 0;
    }
    bool rect(float x0, float y0, float x1, float y1, eMaskAddType mat)
    {
        // Passes true as the last argument, so each rectangle made this way is an undo step and an
        // event.
        return paper->eventSelectRect(flow(), layer(), {x0, y0}, {x1, y1}, mat, true);
    }
    bool undo()
    {
        sRect r;
        udUpdateType t;
        // The rectangle and update type filled in by the call are dropped. The tests judge an undo
        // by the mask list and the event count.
        return paper->eventLayerUndo(flow(), layer(), r, t);
    }
    bool redo()
    {
        sRect r;
        udUpdateType t;
        return paper->eventLayerRedo(flow(), layer(), r, t);
    }
    uint32_t events() { return paper->__getEventMngr()->getEventCnt(); }
};

// Everything the mask list holds that a user could see, as one comparable string.
std::string State(TPaper& p)
{
    // The text contains the active index and the enable and visible flags, then one line for each
    // mask. When a comparison fails, the printed strings show which mask differs.
    std::ostringstream o;
    CMaskMngr& m = *p.__getMaskMngr();
    o << "active " << m.getCurIndex() << " enb " << p.isMaskEnable() << " vis " << p.isMaskVisible() << "\n";
    for (int32_t i = 0; i < m.getMaskCount(); ++i) {
        const CMaskData* md = m.getMask(i);
        o << i << " '" << md->Caption() << "' idx " << md->getIndex();
        // An entry without an image gets no rectangle or sum, so an emptied mask differs from one
        // that holds an image of zeros.
        if (md->hasMask()) {
            sRect r;
            md->getMaskRect(r);
            uint64_t sum = 0;
            for (int32_t y = r.y0; y < r.y1; ++y)
                for (int32_t x = r.x0; x < r.x1; ++x)
                    sum += uint64_t(md->getMaskValue(x, y)) * uint64_t(1 + (x - r.x0) + 7 * (y - r.y0));
            o << " rect " << r.x0 << "," << r.y0 << "," << r.x1 << "," << r.y1 << " sum " << sum;
        }
        o << "\n";
    }
    return o.str();
}

TEST(PaperSelect, RectangleCombiningModes)
{
    Doc d;
    // The half-covered first row of the rectangle (10.25, 5.5) - (20.75, 8).
    ASSERT_TRUE(d.rect(10.25f, 5.5f, 20.75f, 8.0f, matNew));
    EXPECT_TRUE(d.p().isMaskEnable());
    EXPECT_TRUE(d.p().isMaskVisible());
    // Column 10 is covered by 0.75 and row 5 by 0.5, and 0.75 x 0.5 x 255 = 95.6, expected as 95.
    // Further in, only the half row counts: 127.5, expected as 127.
    EXPECT_EQ(d.at(10, 5), 95);
    EXPECT_EQ(d.at(15, 5), 127);
    EXPECT_EQ(d.at(15, 6), 255);
    EXPECT_EQ(d.at(22, 6), 0);
    ASSERT_TRUE(d.rect(30, 30, 39, 39, matAdd));
    EXPECT_EQ(d.at(15, 6), 255);
    EXPECT_EQ(d.at(35, 35), 255);
    // A strip one column wide over the full height: column 12 is cleared while column 15 keeps its
    // value.
    ASSERT_TRUE(d.rect(12, 0, 13, 47, matSub));
    EXPECT_EQ(d.at(12, 6), 0);
    EXPECT_EQ(d.at(15, 6), 255);
    // Intersecting keeps what both selections hold. Column 11 lies left of the new shape and is
    // dropped, while (15, 6) and (35, 35) lie inside both.
    ASSERT_TRUE(d.rect(14, 0, 60, 47, matAnd));
    EXPECT_EQ(d.at(11, 6), 0);
    EXPECT_EQ(d.at(15, 6), 255);
    EXPECT_EQ(d.at(35, 35), 255);
    EXPECT_EQ(d.at(50, 20), 0);  // selected by the new shape only: intersecting keeps it out
}

TEST(PaperSelect, ShapesRefusedWithoutChange)
{
    Doc d;
    // There is a selection to lose, so a refused command that cleared or replaced it would show up
    // in the state.
    ASSERT_TRUE(d.rect(2, 2, 9, 9, matNew));
    const std::string before = State(d.p());
    const uint32_t ev = d.events();
    const sFPos two[] = {{1, 1}, {30, 30}};
    std::vector<sFPos> many(65536, sFPos{5, 5});
    // A polygon needs at least three points, so counts of 0 and 2 are refused. So is 65536, one
    // more than the largest accepted count.
    EXPECT_FALSE(d.p().eventSelectPolygon(d.flow(), d.layer(), two, 0, matNew, true));
    EXPECT_FALSE(d.p().eventSelectPolygon(d.flow(), d.layer(), two, 2, matNew, true));
    EXPECT_FALSE(d.p().eventSelectPolygon(d.flow(), d.layer(), many.data(), 65536, matNew, true));
    EXPECT_FALSE(d.p().eventSelectRect(d.flow(), 7, {1, 1}, {5, 5}, matNew, true));  // no such layer
    // The rectangle lies wholly outside the 64 x 48 paper.
    EXPECT_FALSE(d.p().eventSelectRect(d.flow(), d.layer(), {100, 100}, {120, 120}, matNew, true));
    EXPECT_FALSE(d.p().eventSelectExpand(0, 65535, 0, true));
    // There is only mask 0, so index 5 names nothing.
    EXPECT_FALSE(d.p().eventSelectExpand(5, 1, 0, true));
    // A move by nothing is refused, so it leaves no empty step in the history.
    EXPECT_FALSE(d.p().eventMoveActiveMask({0, 0}, true));
    EXPECT_FALSE(d.p().eventSelectRemove(d.flow(), d.layer(), 0, true));  // the only mask
    EXPECT_FALSE(d.p().eventSelectActivate(d.flow(), d.layer(), 9, true));
    EXPECT_FALSE(d.p().eventSelectBind(d.flow(), d.layer(), 0, 4, matAdd, true));
    EXPECT_EQ(State(d.p()), before);
    EXPECT_EQ(d.events(), ev);
    // A polygon of the largest recordable size is taken.
    many[1] = {40, 5};
    // The remaining points all lie at (5, 5), so these two turn the list into a triangle with an
    // area to select.
    many[2] = {40, 40};
    EXPECT_TRUE(d.p().eventSelectPolygon(d.flow(), d.layer(), many.data(), 65535, matNew, true));
}

TEST(PaperSelect, KeysChooseTheCombiningMode)
{
    Doc d;
    // Static variables can be used in the hook's lambda without a capture, so the test can change
    // the keys after the hook is set.
    static bool shift = false, alt = false;
    SetKeyStateHook([](int32_t vk) { return (vk == vkShift && shift) || (vk == vkMenu && alt); });
    shift = true;
    EXPECT_EQ(d.p().getMaskAddType(), matNew);  // an empty selection ignores the keys
    ASSERT_TRUE(d.rect(2, 2, 9, 9, matNew));
    EXPECT_EQ(d.p().getMaskAddType(), matAdd);
    alt = true;
    // Both keys together mean intersect. Shift alone adds and Alt alone subtracts, as the checks
    // around this one show.
    EXPECT_EQ(d.p().getMaskAddType(), matAnd);
    shift = false;
    EXPECT_EQ(d.p().getMaskAddType(), matSub);
    alt = false;
    EXPECT_EQ(d.p().getMaskAddType(), matNew);
    // The hook outlives the test's own objects, so it is taken out again before later tests ask
    // for the keys.
    SetKeyStateHook(nullptr);
}

TEST(PaperSelect, ListCommandsPlaceAndActivate)
{
    Doc d;
    TPaper& p = d.p();
    ASSERT_TRUE(d.rect(2, 2, 9, 9, matNew));
    const std::string title0 = p.getMaskData(0)->Caption();
    // The index -1 stands for the active mask. Mask 0 is active, so the new one goes to 1 and
    // becomes active.
    ASSERT_TRUE(p.eventSelectInsert(d.flow(), d.layer(), -1, true));  // right after the active one
    EXPECT_EQ(p.getMaskCount(), 2);
    EXPECT_EQ(p.getActiveMaskIndex(), 1);
    ASSERT_TRUE(p.eventSelectActivate(d.flow(), d.layer(), 0, true));
    // The copy goes to 1 and pushes the empty mask to 2. Unlike an insert, a duplicate leaves the
    // source active.
    ASSERT_TRUE(p.eventSelectDuplicate(d.flow(), d.layer(), -1, true));  // the copy above its source
    EXPECT_EQ(p.getMaskCount(), 3);
    EXPECT_EQ(p.getActiveMaskIndex(), 0);
    EXPECT_TRUE(p.getMaskData(0)->hasMask());
    EXPECT_TRUE(p.getMaskData(1)->hasMask());
    ASSERT_TRUE(p.eventSelectDelete(d.flow(), d.layer(), true));
    EXPECT_FALSE(p.getMaskData(0)->hasMask());
    EXPECT_EQ(p.getMaskData(0)->Caption(), title0);  // the entry and its title stay
    ASSERT_TRUE(p.eventSelectName(d.flow(), d.layer(), 1, "kept", true));
    // The mask just renamed at 1 ends up at 2 and becomes the active one.
    ASSERT_TRUE(p.eventSelectMove(d.flow(), d.layer(), 2, 1, true));
    EXPECT_EQ(p.getMaskData(2)->Caption(), "kept");
    EXPECT_EQ(p.getActiveMaskIndex(), 2);
    ASSERT_TRUE(p.eventSelectRemove(d.flow(), d.layer(), 0, true));
    EXPECT_EQ(p.getMaskCount(), 2);
}

// Every command, recorded with undo, goes back to the state before it and forward to the state
// after it.
TEST(PaperSelect, EveryCommandUndoesAndRedoes)
{
    using Cmd = std::function<bool(Doc&)>;
    // A command gets the whole document, because it needs the flow image and the active layer as
    // well as the paper.
    struct Case {
        const char* name;
        Cmd run;
    };
    // Each case must succeed and change the prepared state. The "visible" and "enable" cases
    // negate their result because those commands are expected to return false when they switch the
    // flag off.
    const Case cases[] = {
        {"rect", [](Doc& d) { return d.rect(20, 20, 30, 28, matAdd); }},
        {"ellipse", [](Doc& d) { return d.p().eventSelectEllipse(d.flow(), d.layer(), 1, {3, 3}, {40, 30}, matSub, true); }},
        {"polygon",
         [](Doc& d) {
             const sFPos tri[] = {{0, 0}, {60, 10}, {10, 40}};
             return d.p().eventSelectPolygon(d.flow(), d.layer(), tri, 3, matAnd, true);
         }},
        {"all", [](Doc& d) { return d.p().eventSelectAll(d.flow(), d.layer(), true); }},
        {"invert", [](Doc& d) { return d.p().eventSelectInvert(d.flow(), d.layer(), true); }},
        {"delete", [](Doc& d) { return d.p().eventSelectDelete(d.flow(), d.layer(), true); }},
        {"insert", [](Doc& d) { return d.p().eventSelectInsert(d.flow(), d.layer(), -1, true); }},
        {"duplicate", [](Doc& d) { return d.p().eventSelectDuplicate(d.flow(), d.layer(), -1, true); }},
        {"remove", [](Doc& d) { return d.p().eventSelectRemove(d.flow(), d.layer(), 1, true); }},
        {"activate", [](Doc& d) { return d.p().eventSelectActivate(d.flow(), d.layer(), 1, true); }},
        {"move", [](Doc& d) { return d.p().eventSelectMove(d.flow(), d.layer(), 1, 0, true); }},
        {"bind", [](Doc& d) { return d.p().eventSelectBind(d.flow(), d.layer(), 0, 1, matAdd, true); }},
        {"name", [](Doc& d) { return d.p().eventSelectName(d.flow(), d.layer(), 0, "name", true); }},
        {"visible", [](Doc& d) { return !d.p().eventMaskVisible(false, true); }},
        {"enable", [](Doc& d) { return !d.p().eventMaskEnable(false, true); }},
        {"move mask", [](Doc& d) { return d.p().eventMoveActiveMask({-5, 3}, true); }},
        {"cut outside", [](Doc& d) { return d.p().eventSelectCutOutside(d.flow(), d.layer(), -1, true); }},
        {"inflate", [](Doc& d) { return d.p().eventSelectInflate2(d.flow(), d.layer(), -1, true, true); }},
        {"deflate", [](Doc& d) { return d.p().eventSelectInflate2(d.flow(), d.layer(), -1, false, true); }},
        {"expand", [](Doc& d) { return d.p().eventSelectExpand(-1, 4, 0, true); }},
        {"contract", [](Doc& d) { return d.p().eventSelectContract(-1, 1, 0, true); }},
        {"from layer", [](Doc& d) { return d.p().eventSelectFromLayer(d.flow(), d.layer(), -1, mlcMask, matNew, true); }},
        {"colour range",
         [](Doc& d) {
             SColorMask prm;
             // Must match the number of colours passed by pointer, which is one here.
             prm.cnt = 1;
             SPicCol c;
             c.col.all = 0xFFFFFFFF;
             c.range = 10;
             return d.p().ExecColorRange(d.layer(), true, &c, prm, -1);
         }},
    };
    for (const Case& c : cases) {
        Doc d;
        // Two masks: the active one selects a rectangle that reaches past the paper's left edge
        // after a move, the second one a small square.
        ASSERT_TRUE(d.rect(4, 4, 30, 20, matNew)) << c.name;
        // The insert makes the new mask active, so the next rectangle goes into it and leaves the
        // first mask alone.
        ASSERT_TRUE(d.p().eventSelectInsert(d.flow(), d.layer(), -1, true)) << c.name;
        ASSERT_TRUE(d.rect(40, 30, 50, 40, matNew)) << c.name;
        ASSERT_TRUE(d.p().eventSelectActivate(d.flow(), d.layer(), 0, true)) << c.name;
        // The columns from 4 to 30 move to -2 to 24, which gives "cut outside" two columns to
        // remove.
        ASSERT_TRUE(d.p().eventMoveActiveMask({-6, 0}, true)) << c.name;
        const std::string before = State(d.p());
        // The preparation has recorded events too, so the command is measured against this count.
        const uint32_t ev = d.events();
        ASSERT_TRUE(c.run(d)) << c.name;
        const std::string after = State(d.p());
        // A command that changed nothing would make the undo check below meaningless.
        EXPECT_NE(after, before) << c.name;
        EXPECT_EQ(d.events(), ev + 1) << c.name;
        ASSERT_TRUE(d.undo()) << c.name;
        EXPECT_EQ(State(d.p()), before) << c.name;
        // Undo also takes the command's event back out of the stream, so the recording stays in
        // step with the document.
        EXPECT_EQ(d.events(), ev) << c.name;
        ASSERT_TRUE(d.redo()) << c.name;
        EXPECT_EQ(State(d.p()), after) << c.name;
    }
}

TEST(PaperSelect, GrowAtTheImageEdgeEnlargesTheMask)
{
    Doc d;
    ASSERT_TRUE(d.p().eventSelectAll(d.flow(), d.layer(), true));
    ASSERT_TRUE(d.p().eventSelectInflate2(d.flow(), d.layer(), -1, true, true));
    sRect r;
    d.p().getActiveMaskData()->getMaskRect(r);
    // Selecting all covers 0, 0 to 64, 48. One pixel more on each side gives -1, -1 to 65, 49, so
    // the mask image has to grow beyond the paper.
    EXPECT_EQ(r, (sRect{-1, -1, kW + 1, kH + 1}));
    // The corner is selected as well, so growing reaches diagonal neighbours too.
    EXPECT_EQ(d.p().getActiveMaskData()->getMaskValue(-1, -1), 255);
}

TEST(PaperSelect, ExpandAndContractByCounts)
{
    struct Case {
        int32_t n;
        int32_t left;  // first selected column of row 20 after the command
    };
    // The left edge moves from 20 to 20 - n: 19, 16 and 5. Even 15 steps stay inside the paper, so
    // its edge does not affect the result.
    for (const Case& c : {Case{1, 19}, Case{4, 16}, Case{15, 5}}) {
        Doc d;
        ASSERT_TRUE(d.rect(20, 20, 30, 30, matNew));
        ASSERT_TRUE(d.p().eventSelectExpand(-1, c.n, 0, true));
        // Row 25 is halfway down the rectangle, away from its corners, so their shape after
        // growing does not matter.
        EXPECT_EQ(d.at(c.left, 25), 255) << c.n;
        EXPECT_EQ(d.at(c.left - 1, 25), 0) << c.n;
        // Contracting by the same count must bring the straight edge back to exactly column 20.
        ASSERT_TRUE(d.p().eventSelectContract(-1, c.n, 0, true));
        EXPECT_EQ(d.at(20, 25), 255) << c.n;
        EXPECT_EQ(d.at(19, 25), 0) << c.n;
    }
}

// A set's members are combined by their maximum: a higher member's transparent pixels never
// erase a lower member's selection.
TEST(PaperSelect, FromLayersetCombinesMembersByMaximum)
{
    Doc d;
    TPaper& p = d.p();
    CLayerMngr& lm = *p.__getLayerMngr();
    // The set's begin goes to 1 and the returned 2 is its end. Each layer inserted before that end
    // pushes it one place up.
    ASSERT_EQ(lm.InsertLayerSet(1, LM_STD, "set", true), 2);
    ASSERT_EQ(lm.insertLayer(2, kW, kH, LM_STD, false, 255, true), 2);
    ASSERT_EQ(lm.insertLayer(3, kW, kH, LM_STD, false, 255, true), 3);
    // A nested set on top inside it: 1 begin, 2, 3, 4 inner begin, 5 inner member, 6 inner end, 7 end.
    ASSERT_EQ(lm.InsertLayerSet(4, LM_STD, "inner", true), 5);
    ASSERT_EQ(lm.insertLayer(5, kW, kH, LM_STD, false, 255, true), 5);
    const int32_t end = 7;
    ASSERT_TRUE(lm.getLayer(end)->isSetEnd());
    ASSERT_EQ(lm.findSetBegin(end), 1);
    // Each member gets a different alpha at a different place, so every value checked below can be
    // traced to one member.
    lm.getLayer(2)->Image()->setPixel(10, 10, 0xFF112233);
    lm.getLayer(3)->Image()->setPixel(11, 10, 0x80112233);
    // Layer 3 is transparent at (10, 10), where layer 2 is opaque. The 255 expected there shows
    // that the upper member does not erase it.
    lm.getLayer(3)->Image()->setPixel(30, 30, 0x40112233);
    lm.getLayer(5)->Image()->setPixel(40, 20, 0xC0112233);
    ASSERT_TRUE(p.eventSelectFromLayerset(d.flow(), end, -1, true));
    // The result goes into a new mask after the active one, so the list grows from one to two.
    EXPECT_EQ(p.getMaskCount(), 2);
    EXPECT_EQ(p.getActiveMaskIndex(), 1);
    EXPECT_EQ(d.at(10, 10), 255);
    EXPECT_EQ(d.at(11, 10), 0x80);
    EXPECT_EQ(d.at(30, 30), 0x40);
    EXPECT_EQ(d.at(40, 20), 0xC0);  // the nested set's member
    EXPECT_EQ(d.at(5, 5), 0);
    EXPECT_EQ(p.getActiveMaskData()->Caption(), lm.getLayer(end)->Caption());
    // Not a set: a selection from the layer's alpha, two places after the given mask.
    ASSERT_TRUE(p.eventSelectFromLayerset(d.flow(), 0, 0, true));
    EXPECT_EQ(p.getActiveMaskIndex(), 2);
}

TEST(PaperSelect, ColourRangeOnTheLayerAndOnTheVisibleImage)
{
    Doc d;
    TPaper& p = d.p();
    CLayerData* ld = p.getActiveLayerData();
    for (int32_t y = 10; y < 20; ++y)
        for (int32_t x = 10; x < 20; ++x)
            ld->Image()->setPixel(x, y, 0xFF2040C0);
    // The pixels were set directly on the image and not through a paper command, so the cached
    // smaller levels are brought up to date by hand.
    ld->updateMipmapCaches();
    SColorMask prm;
    prm.cnt = 1;
    SPicCol c;
    c.col.all = 0xFF2040C0;
    // With a range of 0, only the exact colour of the square matches.
    c.range = 0;
    ASSERT_TRUE(p.ExecColorRange(d.layer(), true, &c, prm, -1));
    EXPECT_EQ(d.at(15, 15), 255);
    EXPECT_EQ(d.at(5, 5), 0);
    // Nothing matching: the selection stays and the command succeeds.
    c.col.all = 0xFF000001;
    const std::string before = State(p);
    ASSERT_TRUE(p.ExecColorRange(d.layer(), true, &c, prm, -1));
    EXPECT_EQ(State(p), before);
    // The visible image: the transparent layer over the white canvas matches white, the square
    // does not (the existing selection limits the result, so select all first).
    ASSERT_TRUE(p.eventSelectAll(d.flow(), d.layer(), true));
    // Switches the search from the layer's own pixels to the visible image.
    prm.isVRAM = true;
    c.col.all = 0xFFFFFFFF;
    ASSERT_TRUE(p.ExecColorRange(d.layer(), true, &c, prm, -1));
    EXPECT_EQ(d.at(5, 5), 255);
    EXPECT_EQ(d.at(15, 15), 0);
    prm.cnt = 300;
    // Just one colour stands behind the pointer, so a count of 300 has to be refused before the
    // list is read.
    EXPECT_FALSE(p.ExecColorRange(d.layer(), true, &c, prm, -1));
}

}  // namespace
