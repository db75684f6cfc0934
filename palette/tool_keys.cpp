/*
 * Turns key presses into palette actions, chiefly selecting a tool and stepping through tools that
 * share a key. ProcessKey turns away keys it must not use, asks the shortcut table for a command,
 * then either selects a tool through SelectToolByKey or calls the matching action on the target.
 * Selection rests on two tables kept in TToolKeys: the detail each key last selected and the
 * detail that follows each detail. setLastTools and setNextDetails fill them from the shortcut
 * table; before that, a key falls back to its command's own tool and stepping stays on the same
 * detail.
 */
#include "palette/tool_keys.h"

#include <iterator>

namespace {

// Indexed by the numeric value of a detail, so the order here and in kCommandOfDetail must follow
// that enum. An entry left out at the end compiles and reads as zero.
constexpr uint8_t kKindOfDetail[kToolDetailCount] = {
    tkPencil, tkPencil, tkPencil,                                       // pencils
    tkEraser, tkEraser, tkEraser, tkEraser,                             // erasers
    tkWaterColor, tkWaterColor, tkWaterColor,                           // water colours
    tkAirBrush, tkAirBrush, tkAirBrush,                                 // airbrushes
    tkBlurFinger, tkBlurFinger, tkBlurFinger, tkBlurFinger, tkBlurFinger,
    tkBurnDodge, tkBurnDodge, tkBurnDodge, tkBurnDodge,
    tkFillFigure, tkFillFigure, tkFillFigure, tkFillFigure,
    tkFillGradient, tkFillGradient,
    tkSelect, tkSelect, tkSelect, tkSelect,
    tkMagicWand,
    tkLayerMove, tkLayerMove,
    tkText, tkText,
    tkRuler, tkTrim, tkSpuit,
    tkGrabber, tkGrabber,
    tkZoom,
};

// Numbers need not rise within a group. 784 stands twice, and 832 is also cmdRulerEdit, which
// ProcessKey has to tell apart.
constexpr uint16_t kCommandOfDetail[kToolDetailCount] = {
    512, 513, 514,             // pencils
    528, 531, 529, 530,        // erasers
    544, 545, 547,             // water colours
    560, 561, 562,             // airbrushes
    576, 592, 608, 577, 593,   // blur, finger tip, spread
    624, 640, 625, 641,        // burn, dodge
    656, 657, 658, 659,        // fill figures
    672, 673,                  // seed fill, gradient
    688, 689, 690, 691,        // selection shapes
    704,                       // magic wand
    720, 721,                  // layer move
    736, 737,                  // text
    832,                       // ruler
    752, 768,                  // trim, spuit
    784, 784,                  // both hands
    800,                       // zoom
};

// Palette command ids besides the tools.
enum : uint16_t {
    // The ids from cmdDensity10 to cmdDensity100 must stay contiguous, because ProcessKey computes
    // the percentage from the offset.
    cmdExchangeColors = 816, cmdRulerEdit = 832, cmdDensity10 = 1344, cmdDensity100 = 1353, cmdBrushPrev = 1354,
    cmdBrushNext = 1355, cmdNibUp = 1356, cmdNibDown = 1357, cmdLayerUp = 1360, cmdLayerDown = 1361,
    cmdSelectLayerUp = 1362, cmdSelectLayerDown = 1363,
};

// The event waits the digits choose while a recording plays.
constexpr int32_t kPlayWaits[] = {0, 1, 4, 8, 16, 32};

constexpr uint16_t kTab = 0x09;

// Only capitals count as letters; a lower-case character code fails both tests.
bool IsLetter(uint16_t key) { return key >= 'A' && key <= 'Z'; }
bool IsDigit(uint16_t key) { return key >= '0' && key <= '9'; }

}  // namespace

TToolKind ToolKindOfDetail(TToolDetail detail)
{
    // An out-of-range detail yields tkPencil, so the result can always index a per-kind array.
    return detail < kToolDetailCount ? TToolKind(kKindOfDetail[detail]) : tkPencil;
}

uint16_t ToolDetailToCommand(TToolDetail detail) { return detail < kToolDetailCount ? kCommandOfDetail[detail] : 0; }

bool ToolDetailOfCommand(uint16_t command, TToolDetail& detail)
{
    // The search runs from the front, so 784 gives the lower-numbered hand detail. On false,
    // detail is left untouched.
    for (int d = 0; d < kToolDetailCount; ++d)
        if (kCommandOfDetail[d] == command) {
            detail = TToolDetail(d);
            return true;
        }
    return false;
}

TToolKeys::TToolKeys()
{
    // kNoDetail makes toolForKey return its fallback, and the identity cycle below makes
    // nextDetail return its argument.
    FLastToolsEx.fill(kNoDetail);
    for (int d = 0; d < kToolDetailCount; ++d) FNextDetails[d] = uint8_t(d);
}

void TToolKeys::rememberKey(const IToolShortCuts& table, TToolDetail detail)
{
    const uint16_t key = table.getKeyByToolDetail(detail);
    // Key 0 means no binding, and a key of 256 or more would write past the array. A later call
    // for the same key replaces the earlier detail.
    if (key != 0 && key < FLastToolsEx.size()) FLastToolsEx[key] = detail;
}

void TToolKeys::setLastTools(const IToolShortCuts& table, TToolDetail current)
{
    // Clearing first makes keys forget tools that the changed table no longer binds to them.
    FLastToolsEx.fill(kNoDetail);
    // A key several tools share ends up remembering the current tool when it is one of them, else
    // the position hand when that is one, else the last of them.
    for (int d = 0; d < kToolDetailCount; ++d) rememberKey(table, TToolDetail(d));
    rememberKey(table, tdGrabberPosition);
    rememberKey(table, current);
}

void TToolKeys::setNextDetails(const IToolShortCuts& table)
{
    for (int d = 0; d < kToolDetailCount; ++d) {
        const TToolDetail detail = TToolDetail(d);
        TToolDetail next;
        // The wand and the zoom follow themselves. Both hands lead to the position hand, so
        // stepping never reaches the rotation hand.
        switch (detail) {
            case tdMagicWand: next = tdMagicWand; break;
            case tdGrabberPosition:
            case tdGrabberRotation: next = tdGrabberPosition; break;
            case tdZoom: next = tdZoom; break;
            default: next = table.getNextTool(ToolKindOfDetail(detail), detail); break;
        }
        // An out-of-range answer from the table becomes the detail itself, which keeps every
        // stored entry valid for nextDetail.
        FNextDetails[d] = next < kToolDetailCount ? next : detail;
    }
}

TToolDetail TToolKeys::toolForKey(uint16_t key, TToolDetail fallback) const
{
    if (key >= FLastToolsEx.size() || FLastToolsEx[key] == kNoDetail) return fallback;
    return TToolDetail(FLastToolsEx[key]);
}

TToolDetail TToolKeys::nextDetail(TToolDetail detail) const
{
    return detail < kToolDetailCount ? TToolDetail(FNextDetails[detail]) : detail;
}

void TToolKeys::SelectToolByKey(IToolKeyTarget& target, uint16_t key, TToolKind kind, TToolDetail commandTool,
                                bool cycle) const
{
    TToolDetail d = toolForKey(key, commandTool);
    // A key bound to tools of several kinds (a hand-edited file) selects within the command's kind.
    if (ToolKindOfDetail(d) != kind) d = commandTool;
    // The first press from another kind returns to the remembered tool; only a press while that
    // kind is current steps on. The step starts from the key's memory, which
    // TToolSelection::setToolMode renews through rememberKey.
    if (cycle && target.currentKind() == kind && !target.toolModeUpdating()) d = nextDetail(d);
    target.setToolMode(d);
}

bool TToolKeys::ProcessPlaybackKey(IToolKeyTarget& target, uint16_t key, int32_t shift) const
{
    if (!target.isPlayMode() || (shift & kAltFlag) || target.isFreeTransform()) return false;
    // Accepts '0' to '5', one key per wait: '3' picks index 3, a wait of 8.
    if (key < '0' || key >= '0' + int(std::size(kPlayWaits))) return false;
    target.setEventWait(kPlayWaits[key - '0']);
    return true;
}

bool TToolKeys::ProcessKey(IToolKeyTarget& target, const IToolShortCuts& table, uint16_t key, int32_t shift,
                           bool toolFindNext) const
{
    const bool sh = shift & kShiftFlag, alt = shift & kAltFlag, ctrl = shift & kCtrlFlag;
    // Ctrl with a letter and Alt with a letter or digit go back unused, while Ctrl with a digit is
    // still looked up.
    if ((IsLetter(key) && ctrl) || ((IsDigit(key) || IsLetter(key)) && alt) || target.isFreeTransform()) return false;
    if (key == kTab) {
        if (ctrl) return false;
        target.togglePaletteWindows();
        return true;
    }
    // Tab is handled before this point and so works during playback; every other key can only set
    // the pace.
    if (target.isPlayMode()) return ProcessPlaybackKey(target, key, shift);
    uint16_t command = 0;
    // The exact modifiers are tried first, so a binding that includes Shift wins over stepping.
    bool found = table.getCommandFromKey(key, sh, ctrl, alt, command);
    // Shift on a plain tool key steps through the key's tools unless Shift is the key's own.
    if (!found && sh && !toolFindNext) found = table.getCommandFromKey(key, false, ctrl, alt, command);
    if (!found) return false;
    const bool cycle = sh || toolFindNext;

    TToolDetail detail;
    // Without the first test, 832 would be found as the ruler's tool command and toggleRulerEdit
    // would never run.
    if (command != cmdRulerEdit && ToolDetailOfCommand(command, detail)) {
        const TToolKind kind = ToolKindOfDetail(detail);
        SelectToolByKey(target, key, kind, detail, cycle && !target.kindMenuJustOpened(kind));
        return true;
    }
    switch (command) {
        case cmdExchangeColors: target.exchangeColors(); return true;
        case cmdRulerEdit: target.toggleRulerEdit(); return true;
        // A brush step that moved nothing reports the key as unused.
        case cmdBrushPrev: return target.stepBrush(false);
        case cmdBrushNext: return target.stepBrush(true);
        case cmdNibUp: target.stepNibSize(true, sh); return true;
        case cmdNibDown: target.stepNibSize(false, sh); return true;
        case cmdLayerUp:
        case cmdLayerDown:
            // Without a window nothing moves, yet the key still counts as used.
            if (target.hasWindow()) target.moveActiveLayer(command == cmdLayerUp);
            return true;
        case cmdSelectLayerUp:
        case cmdSelectLayerDown:
            if (target.hasWindow()) target.selectVisibleLayer(command == cmdSelectLayerUp);
            return true;
        default: break;
    }
    if (command >= cmdDensity10 && command <= cmdDensity100) {
        // 1344 gives 10, 1348 gives 50 and 1353 gives 100.
        target.setToolDensityPercent(10 * (command - cmdDensity10 + 1));
        return true;
    }
    return false;
}
