/*
 * Runs ruler commands on a small document and checks the ruler list, the undo history and the
 * recorded event stream together. Most tests build a fresh document, call a command whose last
 * argument says whether to record it, then step back and forward through the layer stack's undo
 * functions. State flattens the whole ruler list into bytes, so a single comparison shows whether
 * a step restored everything or a refused command changed nothing. The initial list is the same
 * each time: a parallel ruler at 0, a radiant one at 1 and perspective rulers at 2 to 4, with 4
 * active.
 */
#include "document/paper_ruler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "aids/ruler_data.h"
#include "aids/ruler_lines.h"
#include "aids/ruler_pers.h"
#include "document/layer_mngr.h"
#include "document/paper.h"
#include "document/undo_mngr.h"
#include "events/event_mngr.h"

namespace {

// A document's ruler side: one layer (undo steps are filed under the active layer), the undo
// manager, a recording event stream and the five initial rulers.
struct Doc {
    // The order of these members matters: they are constructed from top to bottom, and undo takes
    // the address of layers while cmds is bound to the four members before it.
    CLayerMngr layers;
    CUndoMngrEx undo{nullptr, &layers, 32, 32, 64};
    CEventMngr events{nullptr};
    TRulerMngr rulers;
    TPaperRulers cmds{rulers, &layers, &undo, &events};

    Doc()
    {
        layers.setPaperSize(64, 48);
        layers.addLayer(64, 48, LM_STD, false, 255, true);
        layers.setCurIndex(0);
        // Recording starts before the initial rulers are made, so an event count of zero
        // afterwards shows that making them was not recorded. EXPECT is used because the ASSERT
        // macros return from the function, which a constructor does not allow.
        EXPECT_TRUE(events.startRecording(16, 16));
        cmds.setInitialtRuler(1000, 800);
    }

    // Returns false when the step cannot be applied. The layer index, box and update type that the
    // call fills in are not checked here.
    bool doUndo()
    {
        int32_t idx = 0;
        sBox box{};
        udUpdateType updt = 0;
        return LayerStackDoUndo(layers, undo, idx, box, updt);
    }
    bool doRedo()
    {
        int32_t idx = 0;
        sBox box{};
        udUpdateType updt = 0;
        return LayerStackDoRedo(layers, undo, idx, box, updt);
    }
    // Copies the recorded bytes from offset 0 to the current length, so that a test can search for
    // a whole record.
    std::vector<uint8_t> stream() const
    {
        std::vector<uint8_t> b(events.getCurLength());
        events.readAt(0, b.data(), uint32_t(b.size()));
        return b;
    }
};

// Everything a ruler stores, as one comparable string of bytes.
std::vector<uint8_t> State(const TRulerMngr& m)
{
    // The active index comes first, then the rulers in list order, so a changed order or a changed
    // active ruler also makes two states differ. The unique ID is included so that a lookalike
    // ruler with another identity does not pass as the original.
    std::vector<uint8_t> s;
    auto put = [&](const void* p, size_t n) { s.insert(s.end(), (const uint8_t*)p, (const uint8_t*)p + n); };
    const int32_t a = m.activeIndex();
    put(&a, 4);
    for (int i = 0; i < m.count(); ++i) {
        const TRulerData* r = m.getRulerData(i);
        const int32_t id = r->uniqueID();
        // Both the density and its temporary value are stored, so a step that restores just one of
        // them is noticed.
        const uint8_t head[4] = {uint8_t(r->rulerType()), r->dens(), r->tmpDens(), uint8_t(r->visible())};
        put(&id, 4);
        put(head, 4);
        s.insert(s.end(), r->title().begin(), r->title().end());
        // The type decides the cast and the record written. A ruler of another type would add just
        // its ID, head and title.
        if (IsPerspectiveRuler(r->rulerType())) {
            uint8_t body[kPersBodySize];
            static_cast<const TPerspectiveData*>(r)->writeBody(body);
            put(body, sizeof body);
        } else if (r->rulerType() == typeRulerParallel) {
            uint8_t b[kParallelRecordSize];
            WriteParallelRecord(static_cast<const TParallelData*>(r)->rulerData(), b);
            put(b, sizeof b);
        } else if (r->rulerType() == typeRulerRadiation) {
            uint8_t b[kRadiantRecordSize];
            WriteRadiantRecord(static_cast<const TRadiantData*>(r)->rulerData(), b);
            put(b, sizeof b);
        }
    }
    return s;
}

// Finds a record anywhere in the stream, so callers need not know what was recorded before it. An
// empty needle matches any stream that is not empty.
bool Contains(const std::vector<uint8_t>& hay, const std::vector<uint8_t>& needle)
{
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

TEST(PaperRulers, InitialRulersAreNotRecorded)
{
    Doc d;
    EXPECT_EQ(d.cmds.getRulerCount(), 5);
    EXPECT_EQ(d.cmds.getActiveRulerIndex(), 4);
    EXPECT_EQ(d.cmds.getRulerData(0)->title(), "平行線");
    EXPECT_EQ(d.cmds.getRulerData(5), nullptr);
    EXPECT_EQ(d.undo.getUndoCnt(), 0);
    EXPECT_EQ(d.events.getEventCnt(), 0u);
}

// Every command, committed then undone and redone: undo gives back the state before it exactly,
// redo the state after it.
TEST(PaperRulers, EveryCommandUndoesAndRedoesExactly)
{
    using Cmd = std::function<bool(TPaperRulers&, TRulerMngr&)>;
    // The command gets the ruler list as well, because some cases edit a ruler's pending values
    // before they commit them.
    struct Case {
        const char* name;
        Cmd run;
    };
    // Each case runs on its own document, so the indexes refer to the five initial rulers.
    // "activate same" still changes something: ruler 4 is already active but hidden, and the call
    // makes it visible.
    const Case cases[] = {
        {"create one", [](TPaperRulers& c, TRulerMngr&) { return c.eventCreateOnePointPers({0, 0, 500, 400}, true); }},
        {"create two", [](TPaperRulers& c, TRulerMngr&) { return c.eventCreateTwoPointPers({0, 0, 500, 400}, true); }},
        {"create three", [](TPaperRulers& c, TRulerMngr&) { return c.eventCreateThreePointPers({0, 0, 50, 40}, true); }},
        {"create parallel", [](TPaperRulers& c, TRulerMngr&) { return c.eventCreateParallelRuler(true); }},
        {"create radiant", [](TPaperRulers& c, TRulerMngr&) { return c.eventCreateRadiantRuler({0, 0, 9, 9}, true); }},
        {"activate", [](TPaperRulers& c, TRulerMngr&) { return c.eventRulerActivate(1, true, true); }},
        {"activate same", [](TPaperRulers& c, TRulerMngr&) { return c.eventRulerActivate(4, true, true); }},
        {"move", [](TPaperRulers& c, TRulerMngr&) { return c.eventRulerMove(2, 0, true); }},
        {"duplicate", [](TPaperRulers& c, TRulerMngr&) { return c.eventRulerDuplicate(1, true); }},
        {"remove", [](TPaperRulers& c, TRulerMngr&) { return c.eventRulerRemove(3, true); }},
        {"remove last", [](TPaperRulers& c, TRulerMngr&) { return c.eventRulerRemove(4, true); }},
        {"rename", [](TPaperRulers& c, TRulerMngr&) { return c.eventRulerChangeName(2, "floor", true); }},
        {"density", [](TPaperRulers& c, TRulerMngr&) { return c.eventRulerChangeDens(0, 40, true); }},
        {"visible", [](TPaperRulers& c, TRulerMngr&) { return c.eventRulerVisible(3, true, true); }},
        {"pers move", [](TPaperRulers& c, TRulerMngr&) { return c.eventPersMove(2, -1, pecEyePoint, {610, 95}, true); }},
        {"pers vp", [](TPaperRulers& c, TRulerMngr&) { return c.eventPersMove(3, 0, pecVanishing, {150, 400}, true); }},
        {"pers floor",
         [](TPaperRulers& c, TRulerMngr& m) {
             auto* p = static_cast<TPerspectiveData*>(m.getRulerData(3));
             p->prepareMovePoint();
             sFPos f[4];
             // Fills the four floor points in f, which are then handed to the command unchanged.
             p->getCorrectposFLoor(&f[0], &f[1], &f[2], &f[3], {30, 20}, pecFloor1, 0);
             return c.eventPersMoveFloor(3, pecFloor1, f[0], f[1], f[2], f[3], true);
         }},
        {"pers rot", [](TPaperRulers& c, TRulerMngr&) { return c.eventPersRot(4, 0.2f, true); }},
        {"pers option",
         [](TPaperRulers& c, TRulerMngr& m) {
             auto* p = static_cast<TPerspectiveData*>(m.getRulerData(2));
             p->prepareMovePoint();
             p->setLineOpacityAll(100);
             // The options come from the ruler itself, already edited. Undo must still return to
             // the values from before the edit, since the state to compare with was taken before
             // this function ran.
             return c.eventRulerChangeOption(2, *p, true);
         }},
        {"parallel angle", [](TPaperRulers& c, TRulerMngr&) { return c.eventParallelRulerEdit(0, 0.7f, true); }},
        {"parallel option",
         [](TPaperRulers& c, TRulerMngr& m) {
             auto* p = static_cast<TParallelData*>(m.getRulerData(0));
             p->setColor(0xFF00FF00u, true);
             p->setSpace(12, true);
             // The temporary density is part of State, so undo has to bring back its earlier value
             // as well.
             p->setTmpDens(90);
             return c.eventRulerChangeOption(0, *p, true);
         }},
        {"radiant move", [](TPaperRulers& c, TRulerMngr&) { return c.eventRadiantRulerMove(1, {3, 4}, true); }},
        {"radiant option", [](TPaperRulers& c, TRulerMngr&) { return c.eventRadiantChangeOption(1, 0xFF112233u, 7, 30, true); }},
    };
    for (const Case& c : cases) {
        Doc d;
        const std::vector<uint8_t> before = State(d.rulers);
        const uint32_t events = d.events.getEventCnt();
        ASSERT_TRUE(c.run(d.cmds, d.rulers)) << c.name;
        const std::vector<uint8_t> after = State(d.rulers);
        // Without this check, a command that returned true but did nothing would pass the undo
        // comparison below.
        EXPECT_NE(after, before) << c.name;
        EXPECT_EQ(d.undo.getUndoCnt(), 1) << c.name;
        // One command must add exactly one event, however many values it changes.
        EXPECT_EQ(d.events.getEventCnt(), events + 1) << c.name;
        ASSERT_TRUE(d.doUndo()) << c.name;
        EXPECT_EQ(State(d.rulers), before) << c.name;
        ASSERT_TRUE(d.doRedo()) << c.name;
        EXPECT_EQ(State(d.rulers), after) << c.name;
        // A second undo shows that the redo left behind a step that can be undone again.
        ASSERT_TRUE(d.doUndo()) << c.name;
        EXPECT_EQ(State(d.rulers), before) << c.name;
    }
}

TEST(PaperRulers, RefusedCommandsRecordNothing)
{
    Doc d;
    const std::vector<uint8_t> before = State(d.rulers);
    EXPECT_FALSE(d.cmds.eventRulerActivate(4, false, true));  // already active and hidden
    EXPECT_FALSE(d.cmds.eventRulerActivate(5, true, true));
    // Five rulers have positions 0 to 4, so 5 is no valid destination.
    EXPECT_FALSE(d.cmds.eventRulerMove(0, 5, true));
    EXPECT_FALSE(d.cmds.eventRulerRemove(-1, true));
    EXPECT_FALSE(d.cmds.eventRulerDuplicate(5, true));
    EXPECT_FALSE(d.cmds.eventParallelRulerEdit(0, 0.0f, true));  // the angle it has
    EXPECT_FALSE(d.cmds.eventParallelRulerEdit(1, 0.5f, true));  // not a parallel ruler
    EXPECT_FALSE(d.cmds.eventRadiantRulerMove(0, {1, 1}, true));
    // Ruler 0 is a parallel ruler, so a perspective move has to be refused.
    EXPECT_FALSE(d.cmds.eventPersMove(0, -1, pecEyePoint, {1, 1}, true));
    EXPECT_FALSE(d.cmds.eventPersMove(2, -1, 0, {1, 1}, true));
    EXPECT_EQ(d.undo.getUndoCnt(), 0);
    EXPECT_EQ(d.events.getEventCnt(), 0u);
    EXPECT_EQ(State(d.rulers), before);
    EXPECT_TRUE(d.cmds.eventRadiantRulerMove(1, {1, 1}, false));  // its real result
}

TEST(PaperRulers, RemoveTakesOutTheRulerItWasAskedFor)
{
    Doc d;
    // The ruler is followed by its ID because the positions after it shift down when it is
    // removed.
    const int32_t id = d.rulers.getRulerData(1)->uniqueID();
    ASSERT_TRUE(d.cmds.eventRulerRemove(1, true));  // ruler 4 is the active one
    EXPECT_EQ(d.rulers.count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(d.rulers.getRulerData(i)->uniqueID(), id);
    ASSERT_TRUE(d.doUndo());
    EXPECT_EQ(d.rulers.getRulerData(1)->uniqueID(), id);
    EXPECT_EQ(d.rulers.activeIndex(), 4);  // the one active before
    // Without undo the ruler is simply gone.
    ASSERT_TRUE(d.cmds.eventRulerRemove(0, false));
    // The undo brought the list back to five, so one unrecorded removal leaves four.
    EXPECT_EQ(d.rulers.count(), 4);
}

TEST(PaperRulers, MoveRecordsTheDirectionPlaybackApplies)
{
    Doc d;
    const int32_t id = d.rulers.getRulerData(2)->uniqueID();
    ASSERT_TRUE(d.cmds.eventRulerMove(2, 0, true));
    EXPECT_EQ(d.rulers.getRulerData(0)->uniqueID(), id);
    // The moved ruler becomes the active one. In the record searched for next, each index takes
    // four bytes, lowest first, so source 2 appears as 2, 0, 0, 0.
    EXPECT_EQ(d.rulers.activeIndex(), 0);
    // Group 14, code 3: source 2, destination 0.
    EXPECT_TRUE(Contains(d.stream(), {14, 3, 2, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(d.doUndo());
    EXPECT_EQ(d.rulers.getRulerData(2)->uniqueID(), id);
    EXPECT_EQ(d.rulers.activeIndex(), 4);
    ASSERT_TRUE(d.doRedo());
    EXPECT_EQ(d.rulers.getRulerData(0)->uniqueID(), id);
    EXPECT_EQ(d.rulers.activeIndex(), 0);
}

TEST(PaperRulers, StepsOfARulerThatIsGoneFail)
{
    Doc d;
    ASSERT_TRUE(d.cmds.eventPersRot(3, 0.4f, true));
    // The ruler is replaced behind the history's back by another with a different identity.
    std::unique_ptr<TRulerData> other = std::make_unique<TPerspectiveData>(false);
    static_cast<TPerspectiveData&>(*other).initTwoPointParam({0, 0, 10, 10});
    // The replacement is a perspective ruler at the same position, so only its identity tells the
    // undo step that its target is gone.
    ASSERT_TRUE(d.rulers.setData(3, other));
    const std::vector<uint8_t> before = State(d.rulers);
    EXPECT_FALSE(d.doUndo());
    EXPECT_EQ(State(d.rulers), before);
    // The failed step does not stay in the history, where it would fail again.
    EXPECT_EQ(d.undo.getUndoCnt(), 0);
}

// After every ruler is deleted a new one is still made: recorded, and undone and redone in place.
TEST(PaperRulers, ARulerIsMadeOnAListEmptiedByItsUser)
{
    Doc d;
    // The list shrinks by one each round. If a removal is refused, the assertion leaves the test,
    // so the loop cannot run forever.
    while (d.rulers.count() > 0)
        ASSERT_TRUE(d.cmds.eventRulerRemove(d.rulers.activeIndex(), true));
    const uint32_t events = d.events.getEventCnt();
    // The removals above have recorded steps and events of their own, so the creation is checked
    // against these counts and not against zero.
    const int32_t steps = d.undo.getUndoCnt();
    ASSERT_TRUE(d.cmds.eventCreateParallelRuler(true));
    ASSERT_EQ(d.rulers.count(), 1);
    EXPECT_EQ(d.rulers.activeIndex(), 0);
    EXPECT_TRUE(d.rulers.getActiveData()->visible());
    EXPECT_EQ(d.events.getEventCnt(), events + 1);
    EXPECT_EQ(d.undo.getUndoCnt(), steps + 1);
    const std::vector<uint8_t> made = State(d.rulers);
    ASSERT_TRUE(d.doUndo());
    EXPECT_EQ(d.rulers.count(), 0);
    ASSERT_TRUE(d.doRedo());
    EXPECT_EQ(State(d.rulers), made);
}

// A removed ruler goes back where it was or not at all, though the list itself would take it at
// the front.
TEST(PaperRulers, AStaleRemovalStepPutsNothingBack)
{
    Doc d;
    ASSERT_TRUE(d.cmds.eventRulerRemove(4, true));
    // Two rulers go behind the history's back: position 4 is no place in a list of two.
    ASSERT_TRUE(d.cmds.eventRulerRemove(0, false));
    ASSERT_TRUE(d.cmds.eventRulerRemove(0, false));
    const std::vector<uint8_t> before = State(d.rulers);
    // Putting a ruler back at position 4 needs at least four rulers in the list, and two are left.
    EXPECT_FALSE(d.doUndo());
    EXPECT_EQ(State(d.rulers), before);
}

TEST(PaperRulers, DoubleClickLevellingIsAnUndoableEvent)
{
    Doc d;
    // The rotation is not recorded, so the levelling is the only step in the history and its undo
    // must stop at the rotated state.
    ASSERT_TRUE(d.cmds.eventPersRot(3, 0.3f, false));
    const std::vector<uint8_t> rotated = State(d.rulers);
    ASSERT_TRUE(d.cmds.eventPersMove(3, -1, pecEyeAngleReset, {0, 0}, true));
    EXPECT_EQ(static_cast<TPerspectiveData*>(d.rulers.getRulerData(3))->FEyeLevel.angle, 0.0f);
    EXPECT_EQ(d.undo.getUndoCnt(), 1);
    ASSERT_TRUE(d.doUndo());
    EXPECT_EQ(State(d.rulers), rotated);
}

TEST(PaperRulers, ParallelOptionsSetEachValueOnce)
{
    Doc d;
    ASSERT_TRUE(d.cmds.eventParallelChangeOption(0, 0xFF0000FFu, 77, 33, true));
    auto* p = static_cast<TParallelData*>(d.rulers.getRulerData(0));
    EXPECT_EQ(p->dens(), 77);
    EXPECT_EQ(p->rulerData().color, 0xFF0000FFu);
    EXPECT_EQ(p->rulerData().space, 33);
    // The temporary values must match the committed ones after the command. In the record checked
    // next, the colour takes four bytes and is stored lowest byte first as FF 00 00 FF, density 77
    // takes two bytes and spacing 33 takes four.
    EXPECT_EQ(p->tmpRulerData(), p->rulerData());
    // Group 14, code 34: colour, density, spacing.
    EXPECT_TRUE(Contains(d.stream(), {14, 34, 0xFF, 0, 0, 0xFF, 77, 0, 33, 0, 0, 0}));
}

TEST(PaperRulers, NewRulersAreVisibleAndActiveAfterTheActiveOne)
{
    Doc d;
    // With ruler 1 active, the new ruler must land at 1 + 1 = 2 and not at the end of the list.
    d.rulers.setActiveIndex(1);
    ASSERT_TRUE(d.cmds.eventCreateRadiantRuler({0, 0, 100, 50}, false));
    EXPECT_EQ(d.rulers.activeIndex(), 2);
    EXPECT_TRUE(d.rulers.getActiveData()->visible());
    // The centre of the given box: 100 / 2 = 50 and 50 / 2 = 25.
    EXPECT_EQ(static_cast<TRadiantData*>(d.rulers.getActiveData())->rulerData().pos, (sFPos{50, 25}));
    EXPECT_EQ(d.undo.getUndoCnt(), 0);
}

TEST(PaperRulers, TheDocumentOwnsItsRulersAndTheirHistory)
{
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    ASSERT_NE(paper, nullptr);
    ASSERT_TRUE(paper->setPaperSize(300, 200));
    CLayerMngr* layers = paper->__getLayerMngr();
    // The undo step of the rename below is filed under the active layer, so the paper needs one
    // first.
    ASSERT_GE(layers->insertLayer(0, 300, 200, LM_STD, false, 255, true), 0);
    layers->setCurIndex(0);
    paper->setInitialtRuler();
    TRulerMngr& rulers = *paper->__getRulerMngr();
    ASSERT_EQ(rulers.count(), 5);
    EXPECT_EQ(paper->getActiveRulerData(), rulers.getRulerData(4));
    // The initial radiant ruler sits in the middle of the paper: 300 / 2 = 150 and 200 / 2 = 100.
    EXPECT_EQ(static_cast<TRadiantData*>(rulers.getRulerData(1))->rulerData().pos, (sFPos{150, 100}));
    ASSERT_TRUE(paper->Rulers().eventRulerChangeName(0, "guide", true));
    int32_t idx = 0;
    sBox box{};
    udUpdateType updt = 0;
    // Uses the paper's own undo manager, which shows that a command given through Rulers() lands
    // in the document's history.
    ASSERT_TRUE(LayerStackDoUndo(*layers, *paper->getUndoMngr(), idx, box, updt));
    EXPECT_EQ(rulers.getRulerData(0)->title(), "平行線");
}

TEST(PaperRulers, PointListBoundsGrowByTwo)
{
    const sFPos pts[3] = {{10, 20}, {30, 5}, {15, 12}};
    int32_t x, y, w, h;
    // x runs from 10 to 30 and y from 5 to 20. Two more on each side gives 8 to 32 and 3 to 22, so
    // the width is 24 and the height 19.
    PointListBounds(pts, 3, x, y, w, h);
    EXPECT_EQ(x, 8);
    EXPECT_EQ(y, 3);
    EXPECT_EQ(w, 24);
    EXPECT_EQ(h, 19);
}

}  // namespace
