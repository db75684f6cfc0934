// Input dispatch of a document window: every press, move and release becomes a call of one entry
// of the handler record of the current tool's group; the input-state flags; the temporary tools
// that held keys or the middle button choose for the length of one button operation; and the
// ending and cancelling of a running operation. Headless: the window supplies the key state, the
// tool palette's sub-kind and the effects through IInputHost.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "brush/tool_model.h"
#include "image/geometry.h"

// Input-state flags (BDrawState).
enum TDrawStateFlag : uint8_t {
    stLBtn, stRBtn, stMBtn, stFirst, stDirty, stIgnore, stMultiSelect, stKeyOnly, stForceEnd, stHookSysMode,
    stShowGlyph, stRotate, stZoom, stSnap,
};

class BDrawState {
public:
    bool has(TDrawStateFlag f) const { return (bits_ >> f) & 1u; }
    void add(TDrawStateFlag f) { bits_ = uint16_t(bits_ | (1u << f)); }
    void remove(TDrawStateFlag f) { bits_ = uint16_t(bits_ & ~(1u << f)); }
    void clear() { bits_ = 0; }
    bool empty() const { return bits_ == 0; }

private:
    uint16_t bits_ = 0;
};

enum class eMouseButton : uint8_t { left, right, middle };
inline constexpr eMouseButton kMouseButtons[] = {eMouseButton::left, eMouseButton::right, eMouseButton::middle};

// The shift-state set handed to the handlers (modifier keys and buttons, double click).
struct SShiftState {
    bool shift = false, alt = false, ctrl = false;
    bool left = false, right = false, middle = false, dbl = false;
};

// The asynchronous key state at the moment of a decision.
struct SKeyState {
    bool shift = false, ctrl = false, alt = false, space = false;
};

// The 13 entries of a handler record; an empty entry does nothing.
struct SEventProcs {
    using MouseProc = std::function<void(const SShiftState&, sPos)>;
    MouseProc onLDown, onLHold, onLUp, onLDblClk, onRDown, onRHold, onRUp, onRDblClk, onMouseMove;
    std::function<void(int32_t key)> onKeyDown;
    std::function<void()> showProc;
    std::function<bool(sPos)> exeProc;
    // nullptr: no position.
    std::function<void(const sPos*)> forceEnd;
};

// What decides the temporary tool chosen by held keys.
struct SKeyToolQuery {
    SKeyState keys;
    bool oldStyle = false;          // the profile's UseOldShortCut
    uint8_t currentGroup = tsgFreehand;
    bool freeTransform = false;     // FT
    bool textEditor = false;        // TE
    bool selectCondition = false;   // S: magic wand with a mask, or a selection figure tool
    bool textLayer = false;         // TL
    bool skipSelectMove = false;
    bool cursorInSelection = false;
};
// The first rule that holds decides (group, index); false when none holds.
bool GetKeyToolMode(const SKeyToolQuery& q, uint8_t& group, int32_t& index);

// The middle button's temporary tool for the profile's choice (0..10; the top bit is ignored);
// false beyond the table.
bool MiddleButtonTool(int32_t func, uint8_t& group, int32_t& index);

// What the dispatch needs of its window.
class IInputHost {
public:
    virtual ~IInputHost() = default;
    virtual SKeyState keyState() const = 0;
    // The temporary-tool query for the current state, keys included; at: the view point whose
    // place decides (a press's), nullptr for the pointer's.
    virtual SKeyToolQuery keyToolQuery(bool skipSelectMove, const sPos* at) const = 0;
    virtual bool canUseTools() const = 0;
    virtual bool isEventPlaying() const = 0;
    // A free transform waits in the window's document.
    virtual bool isFreeTransform() const { return false; }
    // The tool palette's sub-kind (top bit cleared) and its change (which re-selects the record).
    virtual uint8_t toolSubMode() const = 0;
    virtual void changeToolSubMode(uint8_t subKind, bool forceEnd) = 0;
    virtual int32_t middleButtonFunc() const = 0;
    virtual void beep() = 0;
    virtual void enableStatusTimer(bool on) = 0;
    virtual void stopAutoScroll() = 0;
    virtual void updateView() = 0;
    virtual void updateControls(const sPos* pos) = 0;
    virtual sPos cursorClientPos() const = 0;
    virtual void repaintScrollCorner() {}
    // A tool entry failed (out of memory, or another exception): the warning is shown and what the
    // tool had half done is dropped; the dispatch then stops the running operation.
    virtual void toolFailed(bool outOfMemory) { (void)outOfMemory; }
};

class TInputDispatch {
public:
    // Every group but the drag tools ends a running operation with the default force end.
    explicit TInputDispatch(IInputHost& host);

    // The handler record of each group (tsgFreehand .. tsgRuler).
    std::array<SEventProcs, kToolSubKindGroupCount> table;
    // Installed by playback while a file plays in the window: every entry empty.
    SEventProcs playbackProcs;

    BDrawState drawState;
    sPos firstPos{0, 0};
    sPos lastPos{0, 0};
    uint8_t FOldToolSubKind = tskDrawLocus;

    void press(eMouseButton b, bool dbl, const SShiftState& shift, sPos pos);
    void move(const SShiftState& shift, sPos pos);
    void release(eMouseButton b, const SShiftState& shift, sPos pos);

    // Selects the record of the palette's current group, optionally force-ending first.
    void updateEventProcs(bool forceEnd);
    void installPlaybackProcs() { procs_ = &playbackProcs; }
    const SEventProcs* currentProcs() const { return procs_; }

    void stopCurrentEvent();
    void endButtonEvent(eMouseButton b, const SShiftState& shift, const sPos* pos);
    void cancelButtonEvent(eMouseButton b, const sPos* pos);
    void defaultForceEnd(const sPos* pos);
    bool hookSysMode(uint8_t group, int32_t index);
    void unhookSysMode(bool forceEnd);
    bool isHookSysMode() const { return drawState.has(stHookSysMode); }
    bool isToolUsableInPlay() const;
    // While a free transform waits, only its own handlers and the tools that leave the document be
    // may act.
    bool transformRefusesTool() const;
    bool isToolUsableNow() const { return isToolUsableInPlay() && !transformRefusesTool(); }
    void callForceEndProc(bool withPos);
    // The key and execute entries of the current record, guarded like the mouse entries.
    void callKeyProc(int32_t key);
    bool callExeProc(sPos pos);
    // Runs fn; a failure inside is reported and stops the running operation (false).
    bool guarded(const std::function<void()>& fn);
    // The failure guards: the warning, then the running operation stopped.
    void stopByException() { stopByFailure(false); }
    void stopByOutOfMemory() { stopByFailure(true); }

private:
    void applyKeyTool(sPos pos);
    void stopByFailure(bool outOfMemory);
    void call(const SEventProcs::MouseProc SEventProcs::*entry, const SShiftState& s, sPos p);

    IInputHost& host_;
    const SEventProcs* procs_ = nullptr;
    // A failure is being handled: a second one while the operation stops only ends it.
    bool failing_ = false;
};
