#include "window/input_dispatch.h"

#include <new>

namespace {

struct SKeyToolRow {
    uint8_t group;
    int32_t index;
};

// The middle button's temporary tools, by the profile's choice.
constexpr std::array<SKeyToolRow, 11> kMiddleButtonTools = {{
    {tsgGrabber, 0}, {tsgGrabber, 1}, {tsgGrabber, 2}, {tsgDrag, 0}, {tsgDrag, 3}, {tsgFillFigure, 0},
    {tsgFillFigure, 3}, {tsgClickFill, 2}, {tsgSelectFigure, 0}, {tsgSelectFigure, 3}, {tsgClickFill, 3},
}};

// Empty record for a sub-kind outside the table.
const SEventProcs kNoProcs{};

// Shift states of a forced end: the bare button marks.
SShiftState ButtonMark(eMouseButton b)
{
    SShiftState s;
    s.left = b == eMouseButton::left;
    s.right = b == eMouseButton::right;
    s.middle = b == eMouseButton::middle;
    return s;
}

// Clears stForceEnd however the forced end leaves.
class CForceEndScope {
public:
    explicit CForceEndScope(BDrawState& s) : s_(s) { s_.add(stForceEnd); }
    ~CForceEndScope() { s_.remove(stForceEnd); }
    CForceEndScope(const CForceEndScope&) = delete;
    CForceEndScope& operator=(const CForceEndScope&) = delete;

private:
    BDrawState& s_;
};

}  // namespace

bool GetKeyToolMode(const SKeyToolQuery& q, uint8_t& group, int32_t& index)
{
    const SKeyState& k = q.keys;
    const bool R = q.currentGroup == tsgRuler;
    const bool FT = q.freeTransform, TE = q.textEditor, S = q.selectCondition, TL = q.textLayer;
    auto set = [&](uint8_t g, int32_t i) {
        group = g;
        index = i;
        return true;
    };
    if (k.ctrl && k.space) return set(tsgZoom, k.alt ? 1 : 0);
    if (k.ctrl && k.alt && !k.space && !S && !FT && !TL && !R) return set(tsgGrabber, 2);
    if (k.space && !k.ctrl && !k.alt && !TE) return set(tsgGrabber, 0);
    const bool rotate = q.oldStyle ? (k.alt && !k.ctrl && !k.shift && !k.space && !FT) : (k.alt && k.space && !k.ctrl);
    if (rotate) return set(tsgGrabber, 1);
    const bool picker = q.oldStyle ? (k.shift && !k.ctrl && !k.alt && !k.space && !S && q.currentGroup != tsgGrabber &&
                                      q.currentGroup != tsgZoom && !FT && !R)
                                   : (k.alt && !k.ctrl && !k.space && !S && q.currentGroup != tsgZoom && !FT && !R);
    if (picker) return set(tsgSpuit, 0);
    const bool invert = q.oldStyle ? k.ctrl : k.alt;
    if (q.currentGroup == tsgZoom && invert) return set(tsgZoom, 1);
    const bool layerMove = q.oldStyle ? (k.ctrl && k.shift && !k.alt && !k.space && !R && !FT && !TE)
                                      : (k.ctrl && !k.shift && !k.alt && !k.space && !R && !FT && !TE);
    if (layerMove) return set(tsgDrag, 0);
    if (!q.skipSelectMove && q.currentGroup == tsgSelectFigure && q.cursorInSelection) return set(tsgDrag, 1);
    return false;
}

bool MiddleButtonTool(int32_t func, uint8_t& group, int32_t& index)
{
    const uint32_t f = uint32_t(func) & 0x7FFFFFFFu;
    if (f >= kMiddleButtonTools.size()) return false;
    group = kMiddleButtonTools[f].group;
    index = kMiddleButtonTools[f].index;
    return true;
}

TInputDispatch::TInputDispatch(IInputHost& host) : host_(host)
{
    for (size_t g = 0; g < table.size(); ++g)
        if (g != tsgDrag) table[g].forceEnd = [this](const sPos* pos) { defaultForceEnd(pos); };
}

void TInputDispatch::call(const SEventProcs::MouseProc SEventProcs::*entry, const SShiftState& s, sPos p)
{
    if (procs_ && (procs_->*entry)) guarded([&] { (procs_->*entry)(s, p); });
}

bool TInputDispatch::guarded(const std::function<void()>& fn)
{
    try {
        fn();
        return true;
    } catch (const std::bad_alloc&) {
        stopByOutOfMemory();
    } catch (...) {
        stopByException();
    }
    return false;
}

void TInputDispatch::stopByFailure(bool outOfMemory)
{
    if (failing_) return;
    failing_ = true;
    // Each step goes on whatever the one before it met: a failure is reported once, and no
    // operation outlives it.
    try {
        host_.toolFailed(outOfMemory);
    } catch (...) {
    }
    try {
        stopCurrentEvent();
    } catch (...) {
    }
    for (TDrawStateFlag f : {stLBtn, stRBtn, stMBtn, stKeyOnly, stFirst, stDirty, stIgnore, stMultiSelect, stShowGlyph})
        drawState.remove(f);
    try {
        unhookSysMode(false);
    } catch (...) {
    }
    failing_ = false;
}

void TInputDispatch::callKeyProc(int32_t key)
{
    if (!procs_ || !procs_->onKeyDown) return;
    if (transformRefusesTool()) return host_.beep();
    guarded([&] { procs_->onKeyDown(key); });
}

bool TInputDispatch::callExeProc(sPos pos)
{
    bool done = false;
    if (procs_ && procs_->exeProc) guarded([&] { done = procs_->exeProc(pos); });
    return done;
}

bool TInputDispatch::isToolUsableInPlay() const
{
    if (!host_.isEventPlaying()) return true;
    return !GroupEditsDocument(ToolSubKindGroup(host_.toolSubMode()));
}

bool TInputDispatch::transformRefusesTool() const
{
    if (!host_.isFreeTransform()) return false;
    // The transform is laid on the layers and the selection as they stood at its start, and its
    // recording lays it on them as they stand at its apply: an edit in between (a tool the pen's
    // other end or the middle button called up beside the transform) would come out one way on
    // screen and another in the replay.
    const uint8_t sub = host_.toolSubMode();
    if (sub == tskTransformSelection || sub == tskTransformLayer || sub == tskTransformSelectionWithLayer) return false;
    return GroupEditsDocument(ToolSubKindGroup(sub));
}

bool TInputDispatch::hookSysMode(uint8_t group, int32_t index)
{
    if (drawState.has(stHookSysMode)) return false;
    if (host_.isEventPlaying() && GroupEditsDocument(group)) return false;
    const uint8_t sub = SubKindFromGroup(group, index);
    if (sub == kNoSubKind) return false;
    FOldToolSubKind = host_.toolSubMode();
    host_.changeToolSubMode(sub, false);
    drawState.add(stHookSysMode);
    return true;
}

void TInputDispatch::unhookSysMode(bool forceEnd)
{
    if (!drawState.has(stHookSysMode)) return;
    drawState.remove(stHookSysMode);
    drawState.remove(stShowGlyph);
    host_.changeToolSubMode(FOldToolSubKind, forceEnd);
}

void TInputDispatch::applyKeyTool(sPos pos)
{
    uint8_t group = 0;
    int32_t index = 0;
    if (GetKeyToolMode(host_.keyToolQuery(false, &pos), group, index)) hookSysMode(group, index);
}

void TInputDispatch::press(eMouseButton b, bool dbl, const SShiftState& shift, sPos pos)
{
    host_.enableStatusTimer(false);
    if (drawState.has(stIgnore) || !host_.canUseTools()) return;
    // A double click with Ctrl held is one more single press.
    if (dbl && b == eMouseButton::left && host_.keyState().ctrl) dbl = false;
    if (!dbl) {
        if (drawState.has(stLBtn) || drawState.has(stRBtn)) return;
        if (drawState.has(stMBtn)) {
            // The middle operation is dropped without its release; its temporary tool stays in
            // force for this press and goes with this operation's end.
            drawState.remove(stMBtn);
            host_.stopAutoScroll();
            const bool shown = drawState.has(stShowGlyph);
            drawState.remove(stIgnore);
            drawState.remove(stMultiSelect);
            drawState.remove(stShowGlyph);
            if (shown) host_.updateView();
            host_.beep();
        }
    }
    auto begin = [&](TDrawStateFlag flag) {
        drawState.add(flag);
        drawState.add(stFirst);
        drawState.remove(stDirty);
        if (!drawState.has(stMultiSelect)) firstPos = pos;
    };
    // The press entry runs when the tool may act now; otherwise the operation ends as it began.
    auto down = [&](eMouseButton button, const SEventProcs::MouseProc SEventProcs::*entry) {
        if (isToolUsableNow()) {
            call(entry, shift, pos);
        } else {
            endButtonEvent(button, shift, nullptr);
            host_.beep();
        }
    };
    auto doubleClick = [&](const SEventProcs::MouseProc SEventProcs::*entry) {
        if (isToolUsableNow())
            call(entry, shift, pos);
        else
            host_.beep();
    };
    switch (b) {
        case eMouseButton::left:
            if (dbl) return doubleClick(&SEventProcs::onLDblClk);
            begin(stLBtn);
            applyKeyTool(pos);
            return down(b, &SEventProcs::onLDown);
        case eMouseButton::right:
            if (dbl) return doubleClick(&SEventProcs::onRDblClk);
            begin(stRBtn);
            applyKeyTool(pos);
            return down(b, &SEventProcs::onRDown);
        case eMouseButton::middle: {
            if (drawState.has(stMBtn)) return;
            begin(stMBtn);
            uint8_t group = 0;
            int32_t index = 0;
            if (MiddleButtonTool(host_.middleButtonFunc(), group, index)) hookSysMode(group, index);
            // The middle button drives the left button's entries.
            return down(b, &SEventProcs::onLDown);
        }
    }
}

void TInputDispatch::move(const SShiftState& shift, sPos pos)
{
    if (drawState.has(stIgnore) || !host_.canUseTools()) return;
    if (drawState.has(stRBtn)) {
        call(&SEventProcs::onRHold, shift, pos);
    } else if (drawState.has(stLBtn)) {
        call(&SEventProcs::onLHold, shift, pos);
        host_.repaintScrollCorner();
    } else if (shift.middle) {
        if (drawState.has(stMBtn) && drawState.has(stHookSysMode)) call(&SEventProcs::onLHold, shift, pos);
    } else if (!shift.dbl) {
        call(&SEventProcs::onMouseMove, shift, pos);
    }
}

void TInputDispatch::release(eMouseButton b, const SShiftState& shift, sPos pos)
{
    host_.enableStatusTimer(true);
    // The release ends the operation even when the tools became unusable during the drag:
    // otherwise a running stroke or a hooked temporary tool would outlive the button.
    endButtonEvent(b, shift, &pos);
}

void TInputDispatch::endButtonEvent(eMouseButton b, const SShiftState& shift, const sPos* pos)
{
    switch (b) {
        case eMouseButton::left:
            if (drawState.has(stLBtn)) {
                if (pos) call(&SEventProcs::onLUp, shift, *pos);
                // The operation is over before the tool changes back, so that the change's own
                // forced end finds nothing left to release.
                drawState.remove(stLBtn);
                unhookSysMode(pos != nullptr);
                drawState.remove(stFirst);
                drawState.remove(stIgnore);
                host_.repaintScrollCorner();
            }
            break;
        case eMouseButton::right:
            if (drawState.has(stRBtn)) {
                if (pos) call(&SEventProcs::onRUp, shift, *pos);
                drawState.remove(stRBtn);
                unhookSysMode(pos != nullptr);
                drawState.remove(stFirst);
                drawState.remove(stIgnore);
            }
            break;
        case eMouseButton::middle:
            if (drawState.has(stMBtn)) {
                if (pos) call(&SEventProcs::onLUp, shift, *pos);
                drawState.remove(stMBtn);
                unhookSysMode(pos != nullptr);
                drawState.remove(stFirst);
                drawState.remove(stIgnore);
            }
            break;
    }
    host_.stopAutoScroll();
}

void TInputDispatch::cancelButtonEvent(eMouseButton b, const sPos* pos)
{
    endButtonEvent(b, ButtonMark(b), pos);
    const bool shown = drawState.has(stShowGlyph);
    drawState.remove(stIgnore);
    drawState.remove(stMultiSelect);
    drawState.remove(stShowGlyph);
    if (shown) host_.updateView();
    // The operation is over even while the button is still held: the status bar goes on.
    host_.enableStatusTimer(true);
}

void TInputDispatch::stopCurrentEvent()
{
    if (drawState.has(stLBtn))
        cancelButtonEvent(eMouseButton::left, nullptr);
    else if (drawState.has(stMBtn))
        cancelButtonEvent(eMouseButton::middle, nullptr);
    else if (drawState.has(stRBtn))
        cancelButtonEvent(eMouseButton::right, nullptr);
    else if (drawState.has(stKeyOnly))
        callForceEndProc(false);
}

void TInputDispatch::callForceEndProc(bool withPos)
{
    if (!procs_ || !procs_->forceEnd) return;
    CForceEndScope scope(drawState);
    const sPos pos = host_.cursorClientPos();
    const SEventProcs* procs = procs_;
    guarded([&] { procs->forceEnd(withPos ? &pos : nullptr); });
}

void TInputDispatch::defaultForceEnd(const sPos* pos)
{
    if (drawState.has(stLBtn)) {
        if (pos) call(&SEventProcs::onLUp, ButtonMark(eMouseButton::left), *pos);
        drawState.remove(stLBtn);
    } else if (drawState.has(stRBtn)) {
        if (pos) call(&SEventProcs::onRUp, ButtonMark(eMouseButton::right), *pos);
        drawState.remove(stRBtn);
    } else if (drawState.has(stMBtn)) {
        if (pos) call(&SEventProcs::onLUp, ButtonMark(eMouseButton::left), *pos);
        drawState.remove(stMBtn);
    }
    unhookSysMode(false);
    const bool shown = drawState.has(stShowGlyph);
    for (TDrawStateFlag f : {stFirst, stDirty, stIgnore, stMultiSelect, stShowGlyph}) drawState.remove(f);
    host_.stopAutoScroll();
    // A forced end may come instead of the release (the window lost the pointer): the status
    // timer the press stopped runs again.
    host_.enableStatusTimer(true);
    if (shown) host_.updateView();
    host_.updateControls(pos);
}

void TInputDispatch::updateEventProcs(bool forceEnd)
{
    if (forceEnd && procs_) callForceEndProc(true);
    const uint8_t g = ToolSubKindGroup(host_.toolSubMode());
    procs_ = g < table.size() ? &table[g] : &kNoProcs;
}
