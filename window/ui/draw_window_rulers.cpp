// The document window's rulers and grid: the ruler tool's handlers, the ruler commands of the
// menus, the snapping switches, the snapping of stroke samples, and the canvas overlays laid into
// the composition buffer.
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "aids/ruler_data.h"
#include "aids/ruler_options.h"
#include "aids/ui/ruler_dialogs.h"
#include "base/profile.h"
#include "document/paper.h"
#include "palette/tool_form_model.h"
#include "window/ui/draw_canvas.h"
#include "window/ui/draw_window.h"

namespace {

// The composition buffer as a painter's target; the image only wraps its pixels.
QImage WrapBuffer(TMTC& img)
{
    return QImage(reinterpret_cast<uchar*>(img.pixelAt(0, 0)), img.Width(), img.Height(), img.Width() * 4,
                  QImage::Format_RGB32);
}

}  // namespace

// ---- host of the canvas rulers ----

uint8_t TDrawWindow::rulerToolDetail() const { return m_shell.tool().FToolMode; }

bool TDrawWindow::constrainKeyDown() const
{
    const SKeyState k = currentKeys();
    return AppProfile().UseOldShortCut ? k.ctrl : k.shift;
}

sSize TDrawWindow::gridCellSize() const
{
    const CAppProfile& p = AppProfile();
    return {std::max(1, p.gridSizeW), std::max(1, p.gridSizeH)};
}

uint32_t TDrawWindow::gridColor() const { return AppProfile().GridColor.all; }

void TDrawWindow::rulerViewChanged(bool)
{
    // The overlay is laid over the rendered view when the buffer is composed: a repaint shows it.
    if (m_canvas) m_canvas->update();
}

uint8_t TDrawWindow::effectiveSubKind(const sPos* at) const
{
    uint8_t sub = toolSubMode();
    uint8_t group = 0;
    int32_t index = 0;
    if (GetKeyToolMode(keyToolQuery(false, at), group, index)) {
        const uint8_t k = SubKindFromGroup(group, index);
        if (k != kNoSubKind) sub = k;
    }
    return sub;
}

// ---- the ruler tool ----

void TDrawWindow::buildRulerProcs()
{
    SEventProcs& p = m_dispatch.table[tsgRuler];
    p.onLDown = [this](const SShiftState& s, sPos pos) {
        std::lock_guard lk(m_docMutex);
        m_rulers->rulerLDown(s, pos);
    };
    p.onLHold = [this](const SShiftState& s, sPos pos) {
        std::lock_guard lk(m_docMutex);
        m_rulers->rulerLHold(s, pos);
    };
    p.onLUp = [this](const SShiftState& s, sPos pos) {
        std::lock_guard lk(m_docMutex);
        m_rulers->rulerLUp(s, pos);
    };
    p.onLDblClk = [this](const SShiftState& s, sPos pos) {
        std::lock_guard lk(m_docMutex);
        m_rulers->rulerDblClk(s, pos);
    };
    p.onMouseMove = [this](const SShiftState&, sPos pos) {
        if (paper && paper->Ready()) m_rulers->rulerMouseMove(pos);
    };
}

// ---- snapping of stroke samples ----

bool TDrawWindow::snapStrokePosition(float viewX, float viewY, float& x, float& y)
{
    const uint8_t sub = effectiveSubKind();
    int32_t code = 0;
    // A drawn figure is never snapped here; its points are snapped by the figure tools.
    if (SubKindToFigureType(code, sub)) return true;
    if (paper->isGridVisible() && m_rulers->canSnapGrid()) {
        sFPos p{x, y};
        if (!m_rulers->snapGridLine(p, {int32_t(std::trunc(viewX)), int32_t(std::trunc(viewY))})) return false;
        x = p.x;
        y = p.y;
        return true;
    }
    if (m_rulers->canSnapRuler()) {
        if (ToolSubKindGroup(sub) != tsgFreehand) return true;
        if (!m_feed.nowStroking()) m_rulers->setRulerSnapBegin(viewX, viewY);
        sFPos v{viewX, viewY};
        if (!m_rulers->snapPaint(v, true)) return false;
        x = v.x;
        y = v.y;
    }
    return true;
}

// ---- overlays ----

void TDrawWindow::drawAidOverlays(const sBox& box)
{
    if (!paper) return;
    m_rulers->compose(*FVRAMImage, box);
    sPos p0, p1;
    if (m_rulers->dragLine(p0, p1)) {
        // The parallel ruler's drag line, dotted black.
        QImage wrap = WrapBuffer(*FVRAMImage);
        QPainter painter(&wrap);
        painter.setClipRect(box.x, box.y, box.w, box.h);
        painter.setPen(QPen(Qt::black, 0, Qt::DotLine));
        painter.drawLine(p0.x, p0.y, p1.x, p1.y);
    }
}

// ---- commands ----

bool TDrawWindow::createRuler(int32_t kind)
{
    if (!paper || m_eventPlaying) return false;
    bool ok;
    {
        std::lock_guard lk(m_docMutex);
        ok = m_rulers->createRuler(kind, {m_canvas->width(), m_canvas->height()});
    }
    if (ok) m_shell.layersChanged();
    return ok;
}

bool TDrawWindow::duplicateRuler(bool undo)
{
    if (!paper || m_eventPlaying) return false;
    std::lock_guard lk(m_docMutex);
    return m_rulers->duplicateRuler(undo);
}

bool TDrawWindow::removeRuler(bool undo)
{
    if (!paper || m_eventPlaying) return false;
    std::lock_guard lk(m_docMutex);
    return m_rulers->removeRuler(undo);
}

bool TDrawWindow::doRulerNameWin()
{
    TRulerData* r = paper ? paper->getActiveRulerData() : nullptr;
    if (!r || m_eventPlaying) return false;
    std::string title = r->title();
    if (!ShowRulerNameDialog(title, this) || title == r->title()) return false;
    std::lock_guard lk(m_docMutex);
    if (!paper->Rulers().eventRulerChangeName(paper->__getRulerMngr()->activeIndex(), title, true)) return false;
    setModified(true);
    m_shell.layersChanged();
    return true;
}

bool TDrawWindow::doRulerOptionWin()
{
    TRulerData* r = paper ? paper->getActiveRulerData() : nullptr;
    if (!r || m_eventPlaying) return false;
    // The dialog previews through the working records, which start as the committed ones.
    ResetRulerWorkingCopy(*r);
    m_rulers->setIsRulerEditing(true);
    std::string title;
    bool modify = false;
    const bool ok = ShowRulerOptionDialog(
        *r, title, modify,
        [this] {
            m_rulers->makeRulerImage();
            m_canvas->update();
        },
        this);
    bool changed = false;
    if (ok) {
        std::lock_guard lk(m_docMutex);
        const int32_t idx = paper->__getRulerMngr()->activeIndex();
        bool named = true;
        if (title != r->title()) {
            named = paper->Rulers().eventRulerChangeName(idx, title, true);
            changed = named;
        }
        if (named && modify) changed = paper->Rulers().eventRulerChangeOption(idx, *r, true) || changed;
    }
    // Whatever the answer, nothing the dialog previewed is left in the working records.
    ResetRulerWorkingCopy(*r);
    m_rulers->setIsRulerEditing(false);
    m_rulers->makeRulerImage();
    m_canvas->update();
    if (changed) {
        setModified(true);
        m_shell.layersChanged();
    }
    return changed;
}

void TDrawWindow::rulerRedraw()
{
    m_rulers->makeRulerImage();
    m_canvas->update();
}

// ---- switches ----

void TDrawWindow::switchVisibleGrid()
{
    if (!paper || !canChangeView()) return;
    paper->SwitchVisibleGrid();
    m_rulers->viewChanged();
    m_canvas->update();
}

void TDrawWindow::changeSnap()
{
    if (!canChangeView()) return;
    m_rulers->changeSnap();
    if (m_rulers->isSnap())
        m_dispatch.drawState.add(stSnap);
    else
        m_dispatch.drawState.remove(stSnap);
    // The ruler pane's snap button shows the switch at once, whichever key or menu made it.
    m_shell.refreshPanes(this, IDrawWindowShell::paneRulers);
}

void TDrawWindow::setSnapGrid(bool snap)
{
    m_rulers->setSnapGrid(snap);
    m_shell.refreshPanes(this, IDrawWindowShell::paneRulers);
}

void TDrawWindow::setSnapRuler(bool snap)
{
    m_rulers->setSnapRuler(snap);
    m_shell.refreshPanes(this, IDrawWindowShell::paneRulers);
}
