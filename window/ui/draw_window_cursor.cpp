// The cursor and the grabber control of a document window follow the tool in force: the program's
// numbered cursors for each tool and brush, the variants the selection figures and the magic wand
// show for the keys held and the place under the pointer.
#include <QCursor>

#include "base/profile.h"
#include "brush/tool_model.h"
#include "palette/tool_form_model.h"
#include "window/ui/canvas_cursors.h"
#include "window/ui/canvas_tools.h"
#include "window/ui/draw_canvas.h"
#include "window/ui/draw_window.h"

void TDrawWindow::UpdateControls()
{
    const sPos at = cursorClientPos();
    updateControls(&at);
    // A tool taken up or put down may show or hide a perspective ruler's handles.
    if (m_rulers && m_canvas && m_rulers->outOfDate()) m_canvas->update();
}

void TDrawWindow::setCanvasCursor(int32_t number)
{
    if (number == m_cursorNo || !m_canvas) return;
    m_cursorNo = number;
    m_canvas->setCursor(CanvasCursor(number));
}

int32_t TDrawWindow::variantCursor(uint8_t sub, sPos at) const
{
    // Only for the tool the palette chose itself: not while a temporary tool is in force (the
    // middle button's excepted for the selections), nor when the keys held choose one.
    const bool selection = sub >= tskSelectRectangle && sub <= tskSelectLasso;
    if (sub != tskMagicWand && !selection) return -2;
    if (m_dispatch.isHookSysMode() && !(selection && m_dispatch.drawState.has(stMBtn))) return -2;
    uint8_t group = 0;
    int32_t index = 0;
    if (GetKeyToolMode(keyToolQuery(true, &at), group, index)) return -2;
    const CAppProfile& p = AppProfile();
    const bool detail = p.OtherToolCursor == 1;
    const SKeyState k = currentKeys();
    const bool subtract = p.UseOldShortCut ? k.ctrl : k.alt;
    const bool masked = paper && paper->hasActiveMaskImage();
    if (sub == tskMagicWand) {
        if (!masked) return kCursorMagicWand;
        const int32_t v = (subtract ? 2 : 0) + (k.shift ? 1 : 0);
        return (detail ? kCursorDetail : kCursorMagicWand) + v;
    }
    if (!masked) return kCursorSelect;
    if (subtract && k.shift) return detail ? kCursorDetail + 3 : kCursorSelectAnd;
    if (subtract) return detail ? kCursorDetail + 2 : kCursorSelectMinus;
    if (k.shift) return detail ? kCursorDetail + 1 : kCursorSelectPlus;
    if (!m_canvasTools || !m_canvasTools->insideSelection(at)) return detail ? kCursorDetail : kCursorSelect;
    return kCursorDrag;
}

void TDrawWindow::updateControls(const sPos* pos)
{
    const sPos at = pos ? *pos : cursorClientPos();
    uint8_t sub = effectiveSubKind(&at);
    // Where a press would move the selection, the selection tool shows its own move cursor.
    if (sub == tskSelectDragMove && ToolSubKindGroup(toolSubMode()) == tsgSelectFigure) sub = toolSubMode();
    const CAppProfile& p = AppProfile();
    int32_t cursor = kCursorSelect;
    if (!canUseTools()) {
        cursor = kCursorNo;
    } else if (sub == tskDrawLocus) {
        uint8_t mode = 0;
        if (p.BrushGhost && !p.ShowGhostCenter)
            cursor = kCursorHidden;
        else if (ToolDetailToPaintMode(mode, m_shell.tool().FToolMode))
            cursor = BrushCursorOf(p, mode);
    } else if (sub == tskFillText) {
        cursor = !textEditor() || isInsideTextBox(paperPointOf(at)) ? kCursorText : kCursorMove;
    } else {
        cursor = ToolCursorOf(p, sub);
    }
    if (cursor != kCursorNo) {
        const int32_t v = variantCursor(sub, at);
        if (v != -2) cursor = v;
    }
    // The free transform's handles show their own cursors in place of the tool's.
    const bool transform = sub >= tskTransformSelection && sub <= tskTransformSelectionWithLayer;
    if (cursor == kCursorNo || !transform || !transformCursor(at)) setCanvasCursor(cursor);
    updateGrabberVisibility(sub, at);
}

void TDrawWindow::setSpaceDown(bool down)
{
    if (down == m_spaceDown) return;
    m_spaceDown = down;
    if (m_dispatch.drawState.has(stLBtn) || m_dispatch.drawState.has(stRBtn) || m_dispatch.drawState.has(stMBtn))
        return;
    // Every document holds the key; the hand's cursor and control show where the pointer is (a
    // document it is not over follows once it comes in), and all go when the key is let go.
    if (!down || m_shell.activeDrawWindow() == this || (m_canvas && m_canvas->underMouse())) UpdateControls();
}
