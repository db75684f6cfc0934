// The grabber control of a document window: shown over the view while the grabber tool is the
// one in force, composed into the composition buffer, and given the pointer while it is over one
// of the control's parts or drags one of its knobs.
#include <QCoreApplication>
#include <QStatusTipEvent>
#include <QToolTip>

#include <cmath>

#include "base/profile.h"
#include "brush/tool_model.h"
#include "palette/tool_form_model.h"
#include "window/grabber_control.h"
#include "window/ui/draw_canvas.h"
#include "window/ui/draw_window.h"

namespace {

TGrabberSize GrabberSizeOfProfile()
{
    const int32_t s = AppProfile().GrabberSize;
    return s <= 0 ? gsSmall : s == 1 ? gsMiddle : gsLarge;
}

}  // namespace

TGrabberControl& TDrawWindow::grabber()
{
    if (!m_grabber) {
        m_grabber = std::make_unique<TGrabberControl>();
        m_grabber->OnInvalidate = [this] {
            if (m_grabberVisible && !m_grabberPainting) m_canvas->update(grabberRect());
        };
        m_grabber->OnChange = [this] { grabberChanged(); };
        m_grabber->OnGrabberEnter = [this] {
            if (m_grabber->DragPart() == gcRoundRotation)
                BeginRotate();
            else
                BeginZoom();
        };
        m_grabber->OnGrabberExit = [this] {
            if (m_dispatch.drawState.has(stRotate)) EndRotate();
            if (m_dispatch.drawState.has(stZoom)) EndZoom();
            SetThreadViewRect();
            UpdateView();
        };
    }
    return *m_grabber;
}

QRect TDrawWindow::grabberRect() const
{
    if (!m_grabber) return {};
    return QRect(m_grabberPos.x, m_grabberPos.y, m_grabber->Size().x, m_grabber->Size().y);
}

void TDrawWindow::syncGrabber()
{
    if (!m_grabber) return;
    m_grabberPainting = true;
    m_grabber->syncView(m_view.GetZoomLevel(), m_view.FViewDegree, m_view.FViewFlipHorizontal);
    m_grabberPainting = false;
}

void TDrawWindow::grabberChanged()
{
    if (m_grabberSyncing || !paper || !canChangeView()) {
        syncGrabber();
        return;
    }
    m_grabberSyncing = true;
    switch (m_grabber->DragPart()) {
        case gcZoomCancel:
            if (m_view.FViewScale != kViewScale100) ZoomReset(true);
            break;
        case gcActualPixel:
            if (CanZoomAuto()) ZoomAuto(false, true, true);
            break;
        case gcFlipHorizon: dispatchReverse(true); break;
        default: {
            const int32_t scale = int32_t(std::lround(double(m_grabber->Scale()) * kViewScale100));
            if (scale != m_view.FViewScale) ChangeZoom(scale, false);
            if (m_grabber->Rotation() != m_view.FViewDegree)
                dispatchRotate(!m_dispatch.drawState.has(stRotate), m_grabber->Rotation());
            if (m_dispatch.drawState.has(stRotate)) {
                BltPaperView(nullptr);
                m_canvas->update();
            }
            break;
        }
    }
    m_grabberSyncing = false;
    m_shell.outputStatusZoom(m_view.GetZoomLevel() * 100.0f);
    syncGrabber();
}

void TDrawWindow::showGrabber(bool show, sPos at, bool temporary)
{
    if (show == m_grabberVisible) return;
    if (!show) {
        const QRect old = grabberRect();
        m_grabberVisible = false;
        if (m_grabber) m_grabber->MouseLeave();
        showGrabberHint({});
        m_canvas->update(old);
        m_ghostVisible = false;
        return;
    }
    TGrabberControl& g = grabber();
    g.changeSize(GrabberSizeOfProfile());
    syncGrabber();
    const sSize s = g.Size();
    if (m_shell.tool().FToolMode == tdGrabberPosition && !temporary) {
        m_grabberPos = {(m_canvas->width() - s.x) / 2, (m_canvas->height() - s.y) / 2};
    } else if (temporary) {
        // Over the pointer that called it up by key, its width taken for both halves.
        m_grabberPos = {at.x - s.x / 2, at.y - s.x / 2};
    }
    m_grabberVisible = true;
    m_canvas->update(grabberRect());
}

void TDrawWindow::placeGrabber()
{
    // By the palette's tool, whatever keys are held (Ctrl of the key that switched documents): a
    // control already shown here stays where it is.
    const bool want = paper && AppProfile().UseGrabCtrl && toolSubMode() == tskGrabberPosition && !m_eventPlaying;
    if (!want) {
        showGrabber(false, {}, false);
        return;
    }
    if (m_grabberVisible) return;
    showGrabber(true, {}, false);
    centreGrabber();
}

void TDrawWindow::updateGrabberVisibility(uint8_t sub, sPos at)
{
    const bool want = sub == tskGrabberPosition && AppProfile().UseGrabCtrl && !m_dispatch.drawState.has(stMBtn) &&
                      !m_eventPlaying && paper != nullptr;
    showGrabber(want, at, sub != (m_shell.tool().FToolSubMode & 0x7F));
    applyGrabberSize();
}

void TDrawWindow::applyGrabberSize()
{
    if (!m_grabberVisible || !m_grabber) return;
    const QRect old = grabberRect();
    if (m_grabber->changeSize(GrabberSizeOfProfile())) m_canvas->update(old.united(grabberRect()));
}

void TDrawWindow::drawGrabber(const sBox& box)
{
    if (!m_grabberVisible || !m_grabber) return;
    syncGrabber();
    m_grabber->PaintTo(*FVRAMImage, m_grabberPos.x, m_grabberPos.y, box);
}

bool TDrawWindow::grabberPress(sPos pos, bool left, bool dbl, bool shift)
{
    if (!m_grabberVisible || !m_grabber || !left || !canChangeView()) return false;
    const bool adjust = shift != AppProfile().ForceDispParam;
    return m_grabber->MouseDown({pos.x - m_grabberPos.x, pos.y - m_grabberPos.y}, dbl, adjust);
}

bool TDrawWindow::grabberMove(sPos pos, bool shift)
{
    if (!m_grabberVisible || !m_grabber) return false;
    const bool adjust = shift != AppProfile().ForceDispParam;
    const sPos p{pos.x - m_grabberPos.x, pos.y - m_grabberPos.y};
    if (m_grabber->DragPart() != gcNone) {
        m_grabber->MouseMove(p, adjust);
        return true;
    }
    if (!grabberRect().contains(QPoint(pos.x, pos.y))) {
        m_grabber->MouseLeave();
        showGrabberHint({});
        return false;
    }
    m_grabber->MouseMove(p, adjust);
    showGrabberHint(m_grabber->Hint());
    // Over a part the pointer belongs to the control; elsewhere the canvas tool goes on.
    return m_grabber->ActivePart() != gcNone;
}

bool TDrawWindow::grabberRelease(sPos pos, bool left)
{
    if (!m_grabber || !left || m_grabber->DragPart() == gcNone) return false;
    m_grabber->MouseUp({pos.x - m_grabberPos.x, pos.y - m_grabberPos.y});
    return true;
}

void TDrawWindow::grabberLeave()
{
    if (m_grabber) m_grabber->MouseLeave();
    showGrabberHint({});
}

void TDrawWindow::showGrabberHint(const std::string& hint)
{
    const size_t bar = hint.find('|');
    const QString tip = QString::fromStdString(hint.substr(0, bar));
    const QString longHint = bar == std::string::npos ? tip : QString::fromStdString(hint.substr(bar + 1));
    if (m_canvas->toolTip() != tip) m_canvas->setToolTip(tip);
    if (longHint == m_grabberLongHint) return;
    m_grabberLongHint = longHint;
    // As a menu item tells its own: the main window shows it, or clears it when empty.
    QStatusTipEvent status(longHint);
    QCoreApplication::sendEvent(m_canvas, &status);
}

void TDrawWindow::centreGrabber()
{
    if (!m_grabber) return;
    const QRect old = grabberRect();
    const sSize s = m_grabber->Size();
    m_grabberPos = {(m_canvas->width() - s.x) / 2, (m_canvas->height() - s.y) / 2};
    if (m_grabberVisible) m_canvas->update(old.united(grabberRect()));
}

bool TDrawWindow::resetGrabberScale()
{
    if (!m_grabberVisible || !m_grabber) return false;
    // The view follows the control: its scale of 1 is the view at 100 %. The control takes the
    // view's scale first, which it otherwise reads only when it is drawn.
    syncGrabber();
    m_grabber->setScale(1.0f);
    return true;
}

void TDrawWindow::buildZoomResetProcs()
{
    const auto reset = [this](const SShiftState&, sPos) { resetGrabberScale(); };
    for (uint8_t g : {tsgFreehand, tsgSpuit, tsgGrabber, tsgClickFill, tsgDrag}) m_dispatch.table[g].onLDblClk = reset;
    // The zoom and ruler tools keep their own double click while the control is hidden.
    for (uint8_t g : {tsgZoom, tsgRuler}) {
        SEventProcs& p = m_dispatch.table[g];
        p.onLDblClk = [this, own = p.onLDblClk](const SShiftState& s, sPos pos) {
            if (!resetGrabberScale() && own) own(s, pos);
        };
    }
}
