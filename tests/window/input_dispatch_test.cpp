/*
 * Checks how TInputDispatch turns presses, moves, releases and key strokes into calls of the
 * handlers of the tool in force. The dispatcher and a fake host call each other: a test drives the
 * dispatcher, which asks the host for keys, tool and permissions, and the host passes tool changes
 * back to it. Logging handlers and host callbacks write to one shared log, so comparing it checks
 * both which handlers ran and in what order. Refusals show as beeps, and drawState tells whether
 * an operation is still open. The choice of a tool by held keys is also tested alone, through
 * GetKeyToolMode.
 */
#include "window/input_dispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Answers the dispatcher from plain fields that a test may change between two calls, and keeps
// what it is told as log lines, counters or flags.
class FakeInputHost : public IInputHost {
public:
    SKeyState keys;
    bool oldStyle = false;
    bool usable = true;
    bool playing = false;
    bool transform = false;
    uint8_t sub = tskDrawLocus;
    // The number picks the tool a middle press brings in: the tests use 0 for the hand and 3 for
    // the layer move.
    int32_t middle = 0;
    int beeps = 0;
    // Null until Fixture sets it, hence the checks in changeToolSubMode.
    TInputDispatch* d = nullptr;
    std::vector<std::string> log;

    SKeyState keyState() const override { return keys; }
    SKeyToolQuery keyToolQuery(bool skip, const sPos*) const override
    {
        SKeyToolQuery q;
        q.keys = keys;
        q.oldStyle = oldStyle;
        // Derived from sub at the moment of asking, so a temporary tool put in by
        // changeToolSubMode counts as the current group in the next query. The textEditor field
        // keeps its default here.
        q.currentGroup = ToolSubKindGroup(sub);
        q.skipSelectMove = skip;
        return q;
    }
    bool canUseTools() const override { return usable; }
    bool isEventPlaying() const override { return playing; }
    bool isFreeTransform() const override { return transform; }
    uint8_t toolSubMode() const override { return sub; }
    void changeToolSubMode(uint8_t s, bool forceEnd) override
    {
        // A forced end has to run while sub still names the old tool, so that the open drag is
        // finished by its own handlers; the second call then takes up the new tool's. Logging last
        // puts a forced "LUp" ahead of the "tool" line.
        if (d) d->updateEventProcs(forceEnd);
        sub = s;
        if (d) d->updateEventProcs(false);
        log.push_back("tool " + std::to_string(s));
    }
    int32_t middleButtonFunc() const override { return middle; }
    void beep() override { ++beeps; }
    // Starts as running, so a press has to switch it off for the timer test to pass.
    bool statusTimer = true;
    int autoScrollStops = 0;
    void enableStatusTimer(bool on) override { statusTimer = on; }
    void stopAutoScroll() override { ++autoScrollStops; }
    void updateView() override { log.push_back("view"); }
    void updateControls(const sPos*) override {}
    sPos cursorClientPos() const override { return {0, 0}; }
    void toolFailed(bool outOfMemory) override { log.push_back(outOfMemory ? "failed memory" : "failed"); }
};

struct Fixture {
    // Declared before d, which is built on a reference to it; the reverse order of destruction
    // keeps the host alive until the dispatcher is gone.
    FakeInputHost host;
    TInputDispatch d{host};
    Fixture()
    {
        host.d = &d;
        // Each group's handlers log the event with the group's index, so "LDown 0" is a left press
        // that reached group 0, the freehand group in which the fixture starts. The lambdas hold
        // this, so a Fixture must stay where it was built: a copy would log into the first one's
        // host.
        for (size_t g = 0; g < d.table.size(); ++g) {
            const std::string n = std::to_string(g);
            SEventProcs& p = d.table[g];
            p.onLDown = [this, n](const SShiftState&, sPos) { host.log.push_back("LDown " + n); };
            p.onLHold = [this, n](const SShiftState&, sPos) { host.log.push_back("LHold " + n); };
            p.onLUp = [this, n](const SShiftState&, sPos) { host.log.push_back("LUp " + n); };
            p.onLDblClk = [this, n](const SShiftState&, sPos) { host.log.push_back("LDbl " + n); };
            p.onRDown = [this, n](const SShiftState&, sPos) { host.log.push_back("RDown " + n); };
            p.onKeyDown = [this, n](int32_t) { host.log.push_back("Key " + n); };
        }
        // Comes after the table is filled and host.d is set, so the dispatcher starts from the
        // logging handlers.
        d.updateEventProcs(false);
    }
};

const SShiftState kNone{};

TEST(InputDispatch, KeyChosenTools)
{
    struct Case {
        // The order in the rows below is Shift, Ctrl, Alt, Space.
        SKeyState keys;
        bool oldStyle;
        uint8_t group;
        bool textEditor;
        bool found;
        uint8_t toGroup;
        int32_t toIndex;
    };
    // Rows that find no tool end in 0, 0 as filler; the loop compares group and index only when
    // one is found.
    const Case cases[] = {
        {{false, true, false, true}, false, tsgFreehand, false, true, tsgZoom, 0},     // Ctrl+Space
        {{false, true, true, true}, false, tsgFreehand, false, true, tsgZoom, 1},      // Ctrl+Alt+Space
        {{false, true, true, false}, false, tsgFreehand, false, true, tsgGrabber, 2},  // Ctrl+Alt: pen size
        {{false, false, false, true}, false, tsgFreehand, false, true, tsgGrabber, 0}, // Space: hand
        {{false, false, false, true}, false, tsgFreehand, true, false, 0, 0},          // ... not in text
        {{false, false, true, true}, false, tsgFreehand, false, true, tsgGrabber, 1},  // Alt+Space: rotate
        {{false, false, true, false}, false, tsgFreehand, false, true, tsgSpuit, 0},   // Alt: picker
        {{false, false, true, false}, false, tsgZoom, false, true, tsgZoom, 1},        // zoom + Alt
        {{false, true, false, false}, true, tsgZoom, false, true, tsgZoom, 1},         // old: zoom + Ctrl
        {{false, false, true, false}, true, tsgFreehand, false, true, tsgGrabber, 1},  // old: Alt rotates
        {{true, false, false, false}, true, tsgFreehand, false, true, tsgSpuit, 0},    // old: Shift picks
        {{false, true, false, false}, false, tsgFreehand, false, true, tsgDrag, 0},    // Ctrl: layer move
        {{true, true, false, false}, true, tsgFreehand, false, true, tsgDrag, 0},      // old: Ctrl+Shift
        {{true, false, false, false}, false, tsgFreehand, false, false, 0, 0},         // Shift: none
    };
    for (const Case& c : cases) {
        SKeyToolQuery q;
        q.keys = c.keys;
        q.oldStyle = c.oldStyle;
        q.currentGroup = c.group;
        q.textEditor = c.textEditor;
        // 99 matches no expected group or index, so an output left unwritten by a successful call
        // fails the row.
        uint8_t g = 99;
        int32_t i = 99;
        const bool found = GetKeyToolMode(q, g, i);
        // The loop variable is a reference into the array, so the pointer difference is the row's
        // index in the failure message.
        ASSERT_EQ(found, c.found) << &c - cases;
        if (found) {
            EXPECT_EQ(g, c.toGroup) << &c - cases;
            EXPECT_EQ(i, c.toIndex) << &c - cases;
        }
    }
}

TEST(InputDispatch, RightPressDuringLeftDragIsIgnored)
{
    Fixture f;
    f.d.press(eMouseButton::left, false, kNone, {1, 1});
    f.d.press(eMouseButton::right, false, kNone, {2, 2});
    f.d.move(kNone, {3, 3});
    f.d.release(eMouseButton::left, kNone, {3, 3});
    // No "RDown 0" appears, and the left drag goes on to its hold and release as if the right
    // button had not been touched.
    EXPECT_EQ(f.host.log, (std::vector<std::string>{"LDown 0", "LHold 0", "LUp 0"}));
    EXPECT_TRUE(f.d.drawState.empty());
}

// A left press during a middle-button operation drops that operation without its release and
// beeps; the middle button's temporary tool stays in force until the left release, and the middle
// release then finds nothing to end.
TEST(InputDispatch, LeftPressDuringMiddleDragKeepsTheMiddleTool)
{
    Fixture f;
    f.host.middle = 0;  // hand
    f.d.press(eMouseButton::middle, false, kNone, {1, 1});
    EXPECT_EQ(f.host.sub, tskGrabberPosition);
    // Read after the middle press, so that the comparison below sees just the stops made by the
    // left press.
    const int stops = f.host.autoScrollStops;
    f.d.press(eMouseButton::left, false, kNone, {2, 2});
    EXPECT_EQ(f.host.beeps, 1);
    EXPECT_GT(f.host.autoScrollStops, stops);
    EXPECT_FALSE(f.d.drawState.has(stMBtn));
    EXPECT_TRUE(f.d.drawState.has(stLBtn));
    EXPECT_EQ(f.host.sub, tskGrabberPosition);
    f.d.move(kNone, {3, 3});
    f.d.release(eMouseButton::left, kNone, {3, 3});
    EXPECT_EQ(f.host.sub, tskDrawLocus);
    f.d.release(eMouseButton::middle, kNone, {3, 3});
    const std::string grabber = std::to_string(tsgGrabber);
    // Both presses reach the grabber's left-down handler, the middle one first. The single "LUp"
    // belongs to the left release, and the old tool returns after it, so the grabber's own handler
    // closes the drag.
    EXPECT_EQ(f.host.log, (std::vector<std::string>{"tool " + std::to_string(tskGrabberPosition), "LDown " + grabber,
                                                    "LDown " + grabber, "LHold " + grabber, "LUp " + grabber,
                                                    "tool " + std::to_string(tskDrawLocus)}));
    EXPECT_TRUE(f.d.drawState.empty());
}

// The status timer stands still from a press to its release, a refused press too; a drag that is
// cancelled or force-ended while the button is down lets it run at once. Every release stops
// auto-scroll.
TEST(InputDispatch, StatusTimerFromPressToRelease)
{
    enum eEnd { released, cancelled, forceEnded, refused };
    for (const eEnd end : {released, cancelled, forceEnded, refused}) {
        Fixture f;
        // Tools are unusable from the start in the refused case, so its press opens no operation,
        // yet the timer must still stop and wait for the release.
        f.host.usable = end != refused;
        f.d.press(eMouseButton::left, false, kNone, {1, 1});
        EXPECT_FALSE(f.host.statusTimer) << end;
        f.d.move(kNone, {2, 2});
        EXPECT_FALSE(f.host.statusTimer) << end;
        if (end == cancelled) f.d.stopCurrentEvent();
        if (end == forceEnded) f.d.updateEventProcs(true);
        EXPECT_EQ(f.host.statusTimer, end == cancelled || end == forceEnded) << end;
        // Taken after the cancel or forced end, whose own stops would otherwise be counted with
        // the release's.
        const int stops = f.host.autoScrollStops;
        f.d.release(eMouseButton::left, kNone, {2, 2});
        EXPECT_TRUE(f.host.statusTimer) << end;
        EXPECT_EQ(f.host.autoScrollStops, stops + 1) << end;
        EXPECT_TRUE(f.d.drawState.empty()) << end;
    }
}

TEST(InputDispatch, CtrlDoubleClickIsASecondPress)
{
    Fixture f;
    f.d.press(eMouseButton::left, true, kNone, {1, 1});
    // Ctrl reaches the dispatcher through the host's key state; the shift state passed to press
    // stays empty.
    f.host.keys.ctrl = true;
    f.host.usable = true;
    f.d.press(eMouseButton::left, true, kNone, {1, 1});
    // Ctrl chooses the layer move for that press.
    EXPECT_EQ(f.host.log[0], "LDbl 0");
    // The press is again flagged as a double click, but must arrive as "LDown" and not "LDbl".
    EXPECT_EQ(f.host.log.back(), "LDown " + std::to_string(tsgDrag));
}

TEST(InputDispatch, PlaybackRefusesEditingTools)
{
    Fixture f;
    f.host.playing = true;
    f.d.press(eMouseButton::left, false, kNone, {1, 1});
    EXPECT_EQ(f.host.beeps, 1);
    EXPECT_TRUE(f.host.log.empty());
    // The refused press leaves no button state behind, which is why the next press is accepted
    // without a release in between.
    EXPECT_FALSE(f.d.drawState.has(stLBtn));
    f.host.keys.space = true;  // the hand works during playback
    f.d.press(eMouseButton::left, false, kNone, {1, 1});
    EXPECT_EQ(f.host.log.back(), "LDown " + std::to_string(tsgGrabber));
}

// While a free transform waits, the tool in force acts only when it is the transform's own or one
// that leaves the document be; the others (the pen's other end's, the middle button's) are
// refused with a beep, by button and by key, and a temporary tool refused so gives way again.
TEST(InputDispatch, AWaitingTransformRefusesOtherEditingTools)
{
    using Log = std::vector<std::string>;
    struct SCase {
        const char* name;
        uint8_t sub;
        eMouseButton button;
        // A refused left or right case beeps twice, once for the press and once for the key. The
        // middle case beeps once: its press brings in the layer move, which is refused and gives
        // way, so the key already finds the transform's own tool in force.
        int beeps;
        Log log;
    };
    const std::string drag = std::to_string(tsgDrag), spuit = std::to_string(tsgSpuit);
    const SCase cases[] = {
        {"the transform's handles", tskTransformSelectionWithLayer, eMouseButton::left, 0,
         {"LDown " + drag, "Key " + drag, "LUp " + drag}},
        {"the selection's transform", tskTransformSelection, eMouseButton::left, 0,
         {"LDown " + drag, "Key " + drag, "LUp " + drag}},
        {"a brush", tskDrawLocus, eMouseButton::left, 2, {}},
        {"a brush's right button", tskDrawLocus, eMouseButton::right, 2, {}},
        {"a selection figure", tskSelectRectangle, eMouseButton::left, 2, {}},
        {"the layer move", tskLayerDragMove, eMouseButton::left, 2, {}},
        {"the eyedropper", tskSpuitForeground, eMouseButton::left, 0, {"LDown " + spuit, "Key " + spuit, "LUp " + spuit}},
        {"the middle button's layer move", tskTransformLayer, eMouseButton::middle, 1,
         {"tool " + std::to_string(tskLayerDragMove), "tool " + std::to_string(tskTransformLayer), "Key " + drag}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.host.transform = true;
        f.host.middle = 3;  // the layer move
        // Goes through the host call instead of setting sub, so that the dispatcher takes up the
        // tool's handlers; the log line this leaves is cleared next.
        f.host.changeToolSubMode(c.sub, false);
        f.host.log.clear();
        f.d.press(c.button, false, kNone, {1, 1});
        f.d.callKeyProc(0x01000012);  // left arrow
        f.d.release(c.button, kNone, {2, 2});
        EXPECT_EQ(f.host.beeps, c.beeps);
        EXPECT_EQ(f.host.log, c.log);
        EXPECT_EQ(f.host.sub, c.sub);
        EXPECT_TRUE(f.d.drawState.empty());
    }
}

TEST(InputDispatch, ReleaseEndsTheOperationWhenToolsBecameUnusable)
{
    Fixture f;
    f.d.press(eMouseButton::left, false, kNone, {1, 1});
    f.host.usable = false;
    f.d.move(kNone, {2, 2});
    f.d.release(eMouseButton::left, kNone, {2, 2});
    // The move made while tools were unusable leaves no "LHold 0", but the release still runs its
    // handler, so a drag that was begun gets its end.
    EXPECT_EQ(f.host.log, (std::vector<std::string>{"LDown 0", "LUp 0"}));
    EXPECT_FALSE(f.d.drawState.has(stLBtn));
}

TEST(InputDispatch, ForceEndOnToolChangeEndsTheDrag)
{
    Fixture f;
    f.d.press(eMouseButton::left, false, kNone, {1, 1});
    f.d.updateEventProcs(true);
    // The forced end runs the release handler although no button was released, unlike the cancel
    // further down.
    EXPECT_EQ(f.host.log.back(), "LUp 0");
    EXPECT_TRUE(f.d.drawState.empty());
    f.d.press(eMouseButton::left, false, kNone, {1, 1});
    f.d.stopCurrentEvent();  // cancelled without a position: no release handler
    EXPECT_EQ(f.host.log.back(), "LDown 0");
    EXPECT_FALSE(f.d.drawState.has(stLBtn));
}

// A handler that fails is reported (out of memory apart from any other failure) and its operation
// is stopped: the release that follows finds nothing to end, and the next press starts afresh.
TEST(InputDispatch, AFailingHandlerStopsItsOperation)
{
    struct SCase {
        bool outOfMemory;
        const char* report;
    };
    for (const SCase& c : {SCase{true, "failed memory"}, SCase{false, "failed"}}) {
        Fixture f;
        // Only the hold handler throws; the press handler still logs, which lets the last press of
        // this round show a fresh start.
        f.d.table[tsgFreehand].onLHold = [&](const SShiftState&, sPos) {
            if (c.outOfMemory) throw std::bad_alloc();
            throw std::runtime_error("injected");
        };
        f.d.press(eMouseButton::left, false, kNone, {1, 1});
        f.d.move(kNone, {2, 2});
        EXPECT_EQ(f.host.log.back(), c.report);
        EXPECT_FALSE(f.d.drawState.has(stLBtn));
        f.d.release(eMouseButton::left, kNone, {2, 2});
        // The report is still the last entry, so the release added no "LUp 0".
        EXPECT_EQ(f.host.log.back(), c.report);
        f.d.press(eMouseButton::left, false, kNone, {3, 3});
        EXPECT_EQ(f.host.log.back(), "LDown 0");
    }
    // A key-only operation whose end fails again is still ended, and reported once.
    Fixture f;
    f.d.table[tsgFreehand].onKeyDown = [](int32_t) { throw std::runtime_error("key"); };
    f.d.table[tsgFreehand].forceEnd = [&](const sPos*) { throw std::runtime_error("end"); };
    // Set by hand to stand for a running operation that no button holds, so that the failing key
    // has something to end.
    f.d.drawState.add(stKeyOnly);
    f.d.callKeyProc(1);
    EXPECT_EQ(std::count(f.host.log.begin(), f.host.log.end(), std::string("failed")), 1);
    // Both flags must be down although the end itself threw; one left standing would carry over
    // into the next operation.
    EXPECT_FALSE(f.d.drawState.has(stForceEnd));
    EXPECT_FALSE(f.d.drawState.has(stKeyOnly));
}

}  // namespace
