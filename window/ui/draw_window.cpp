#include "window/ui/draw_window.h"

#include <QApplication>
#include <QCursor>
#include <QGridLayout>
#include <QMdiArea>
#include <QMenu>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTabletEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <iterator>
#include <utility>
#include <cmath>
#include <cstring>

#include "base/profile.h"
#include "brush/stroke.h"
#include "brush/stroke_mngr.h"
#include "brush/stroke_mngr5.h"
#include "controls/ui/modal_record.h"
#include "document/layer_data.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper_stroke.h"
#include "document/paper_transform.h"
#include "events/event_mngr.h"
#include "palette/tool_form_model.h"
#include "platform/clock.h"
#include "window/grabber_control.h"
#include "window/ui/canvas_tools.h"
#include "window/ui/draw_canvas.h"
#include "window/ui/draw_window_playback.h"
#include "window/ui/view_scroll_bar.h"

namespace {

// The brush outline: a grey ellipse inverted against the picture.
constexpr QRgb kGhostColor = 0x555555;

SShiftState ShiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons, bool dbl)
{
    SShiftState s;
    s.shift = mods & Qt::ShiftModifier;
    s.ctrl = mods & Qt::ControlModifier;
    s.alt = mods & Qt::AltModifier;
    s.left = buttons & Qt::LeftButton;
    s.right = buttons & Qt::RightButton;
    s.middle = buttons & Qt::MiddleButton;
    s.dbl = dbl;
    return s;
}

TDrawWindow::ePointer PointerOf(const QMouseEvent& e)
{
    return IsPenDevice(e.device()) ? TDrawWindow::ePointer::pen : TDrawWindow::ePointer::mouse;
}

Qt::MouseButton QtButtonOf(eMouseButton b)
{
    switch (b) {
        case eMouseButton::left: return Qt::LeftButton;
        case eMouseButton::right: return Qt::RightButton;
        default: return Qt::MiddleButton;
    }
}

bool ButtonOf(Qt::MouseButton b, eMouseButton& out)
{
    switch (b) {
        case Qt::LeftButton: out = eMouseButton::left; return true;
        case Qt::RightButton: out = eMouseButton::right; return true;
        case Qt::MiddleButton: out = eMouseButton::middle; return true;
        default: return false;
    }
}

}  // namespace

bool IsPenDevice(const QInputDevice* d)
{
    switch (d ? d->type() : QInputDevice::DeviceType::Mouse) {
        case QInputDevice::DeviceType::Stylus:
        case QInputDevice::DeviceType::Airbrush:
        case QInputDevice::DeviceType::Puck: return true;
        default: return false;
    }
}

// ---- the canvas: the viewport widget that shows the view and takes the input ----

TDrawCanvas::TDrawCanvas(TDrawWindow& w) : QWidget(nullptr), m_w(w)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_TabletTracking);
}

void TDrawCanvas::paintEvent(QPaintEvent* e) { m_w.FormPaint(e->rect()); }

void TDrawCanvas::resizeEvent(QResizeEvent*) { m_w.FormResize(); }

void TDrawCanvas::mousePressEvent(QMouseEvent* e) { press(*e, false); }

void TDrawCanvas::mouseDoubleClickEvent(QMouseEvent* e) { press(*e, true); }

void TDrawCanvas::press(const QMouseEvent& e, bool dbl)
{
    eMouseButton b;
    if (!ButtonOf(e.button(), b)) return;
    m_w.takeUpByPress();
    // While a left or right operation runs, the hand control's drag among them, a press begins
    // nothing, as the dispatch refuses it; nor does the other device's double click. Such an
    // operation is its device's until that device lets go: the control, taking the other device's
    // press, took the release that was to end the canvas's operation, which then outlived both.
    const bool busy = m_w.buttonOperationRuns(eMouseButton::left) || m_w.buttonOperationRuns(eMouseButton::right);
    if (busy && (!dbl || m_w.pointerBelongsElsewhere(PointerOf(e)))) return;
    // The pen's stroke holds the left button as a mouse drag would: another press, of any button
    // and double clicks included, begins nothing until the pen lifts. A layer move or a fill
    // taken under the running stroke would change the layer the stroke paints and reads in the
    // middle of it, while the recording, which holds a stroke's samples until a packet of them is
    // full, would put the change ahead of the samples it holds; and the freehand tool's release
    // would end the pen's stroke where the mouse is.
    if (m_w.m_penStroke) return;
    m_w.endOtherDocumentsOperations();
    const bool running = m_w.buttonOperationRuns(b);
    const QPoint p = e.position().toPoint();
    if (!m_w.grabberPress({p.x(), p.y()}, b == eMouseButton::left, dbl, e.modifiers() & Qt::ShiftModifier))
        m_w.m_dispatch.press(b, dbl, ShiftOf(e.modifiers(), e.buttons(), dbl), {p.x(), p.y()});
    m_w.buttonPressed(b, PointerOf(e), running);
}

void TDrawCanvas::mouseMoveEvent(QMouseEvent* e)
{
    // An operation follows the device that began it, not the other one moving meanwhile.
    if (m_w.pointerBelongsElsewhere(PointerOf(*e))) return;
    move(e->position().toPoint(), e->modifiers(), e->buttons());
}

void TDrawCanvas::move(QPoint p, Qt::KeyboardModifiers mods, Qt::MouseButtons held)
{
    m_w.buttonsSeenHeld(held);
    // The place is taken before the tool's move, whose drag readouts follow the pointer's.
    m_w.updateMousePos({p.x(), p.y()});
    if (m_w.grabberMove({p.x(), p.y()}, mods & Qt::ShiftModifier)) return;
    m_w.m_dispatch.move(ShiftOf(mods, held, false), {p.x(), p.y()});
    m_w.moveGhost(p, true);
    // The keys held may have chosen another tool since the last move.
    if (held == Qt::NoButton) {
        const sPos at{p.x(), p.y()};
        m_w.updateControls(&at);
    }
}

void TDrawCanvas::mouseReleaseEvent(QMouseEvent* e)
{
    eMouseButton b;
    if (!ButtonOf(e->button(), b)) return;
    // The other device still holds the button whose operation runs.
    if (m_w.releaseBelongsElsewhere(b, PointerOf(*e))) return;
    // A press refused under the pen's stroke has nothing to end, and the status steps stand
    // still until the pen lifts.
    if (m_w.m_penStroke && !m_w.buttonOperationRuns(b)) return;
    release(b, e->position().toPoint(), e->modifiers(), e->buttons());
}

void TDrawCanvas::release(eMouseButton b, QPoint p, Qt::KeyboardModifiers mods, Qt::MouseButtons held)
{
    if (m_w.grabberRelease({p.x(), p.y()}, b == eMouseButton::left)) return;
    m_w.m_dispatch.release(b, ShiftOf(mods, held, false), {p.x(), p.y()});
}

void TDrawCanvas::leaveEvent(QEvent*)
{
    m_w.moveGhost(QPoint(), false);
    m_w.grabberLeave();
    m_w.pointerLeft();
}

void TDrawCanvas::wheelEvent(QWheelEvent* e)
{
    wheelAt(e->position().toPoint(), e->angleDelta().y(), e->buttons());
    e->accept();
}

void TDrawCanvas::wheelAt(QPoint p, int delta, Qt::MouseButtons buttons)
{
    m_w.wheelZoom(mapTo(m_w.m_client, p), delta, buttons);
}

bool TDrawCanvas::blocked() const
{
    const QWindow* modal = QGuiApplication::modalWindow();
    return modal && modal != window()->windowHandle();
}

void TDrawCanvas::tabletEvent(QTabletEvent* e)
{
    // The toolkit keeps the mouse from a window a modal one blocks, but hands it the pen: the pen
    // under a dialog is the dialog's, as the mouse is. Only a stroke already under way keeps it
    // until it lifts.
    if (blocked() && !m_w.m_penStroke) {
        e->ignore();
        return;
    }
    platform::STabletSample s;
    s.x = e->globalPosition().x();
    s.y = e->globalPosition().y();
    s.pressure = e->pressure();
    s.xTilt = e->xTilt();
    s.yTilt = e->yTilt();
    s.rotation = e->rotation();
    s.eraser = e->pointerType() == QPointingDevice::PointerType::Eraser;
    s.buttons = uint32_t(e->buttons());
    using ePenEvent = TDrawWindow::ePenEvent;
    const ePenEvent kind = e->type() == QEvent::TabletPress     ? ePenEvent::press
                           : e->type() == QEvent::TabletRelease ? ePenEvent::release
                                                                : ePenEvent::move;
    // The tip, not a barrel button, was pressed or let go.
    const bool tip = e->button() == Qt::LeftButton;
    // A pen event nobody takes comes back from the window system as mouse input; a taken one
    // does not, so the stroke's samples are never painted a second time by the mouse path.
    if (m_w.tabletSample(s, kind, tip))
        e->accept();
    else
        e->ignore();
}

bool TDrawCanvas::event(QEvent* e)
{
    // A modal window keeps the pointer's release from the canvas.
    if (e->type() == QEvent::WindowBlocked) m_w.pointerReleaseLost();
    // While a text is edited, a key without Ctrl or Alt types into it: no menu key takes it.
    if (e->type() == QEvent::ShortcutOverride && m_w.textEditor()) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (!(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            e->accept();
            return true;
        }
    }
    return QWidget::event(e);
}

void TDrawCanvas::keyPressEvent(QKeyEvent* e)
{
    if (!m_w.textKeyPress(*e)) QWidget::keyPressEvent(e);
}

void TDrawCanvas::keyReleaseEvent(QKeyEvent* e)
{
    if (!m_w.textKeyRelease(*e)) QWidget::keyReleaseEvent(e);
}

void TDrawCanvas::inputMethodEvent(QInputMethodEvent* e)
{
    if (!m_w.textInputMethod(*e)) QWidget::inputMethodEvent(e);
}

QVariant TDrawCanvas::inputMethodQuery(Qt::InputMethodQuery q) const
{
    const QVariant v = m_w.textInputMethodQuery(q);
    return v.isValid() ? v : QWidget::inputMethodQuery(q);
}

// ---- life ----

std::string MakeUntitledName()
{
    static int32_t counter = 0;
    return FormatResString(rsUntitledFmt, ++counter);
}

TDrawWindow::TDrawWindow(IDrawWindowShell& shell, int32_t counter, QWidget* parent)
    : QMdiSubWindow(parent), m_shell(shell), m_counter(counter), m_dispatch(*this), m_feed(*this)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("DrawWindow"));
    // The frame's own menu keeps its entries but no keys: Ctrl+F4 and the others belong to the
    // main window's menus, and a key claimed twice would run neither.
    if (QMenu* frame = systemMenu())
        for (QAction* a : frame->actions()) a->setShortcuts({});
    m_client = new QWidget;
    auto* grid = new QGridLayout(m_client);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    m_canvas = new TDrawCanvas(*this);
    m_hbar = new TViewScrollBar(Qt::Horizontal);
    m_vbar = new TViewScrollBar(Qt::Vertical);
    grid->addWidget(m_canvas, 0, 0);
    grid->addWidget(m_vbar, 0, 1);
    grid->addWidget(m_hbar, 1, 0);
    // A press on a scroll bar, or on the window's own title bar or frame, leaves the keyboard with
    // the canvas, where the toolkit would hand it to the window and then back, so that a
    // composition in progress goes on; a press on another document's window takes the keyboard to
    // that window's canvas, and with it the activation.
    m_hbar->setFocusProxy(m_canvas);
    m_vbar->setFocusProxy(m_canvas);
    setWidget(m_client);
    setFocusProxy(m_canvas);
    buildFrame();
    for (TViewScrollBar* b : {m_hbar, m_vbar})
        b->wheelHandler = [this, b](QWheelEvent* e) {
            wheelZoom(b->mapTo(m_client, e->position().toPoint()), e->angleDelta().y(), e->buttons());
        };
    QObject::connect(m_hbar, &QScrollBar::valueChanged, this, [this](int v) { onScroll(true, v); });
    QObject::connect(m_vbar, &QScrollBar::valueChanged, this, [this](int v) { onScroll(false, v); });
    m_rulers = std::make_unique<TCanvasRulers>(static_cast<ICanvasRulerHost&>(*this));

    paper = TPaper::Create(this);
    FPaperViewImage = std::make_unique<TMTC>(1, 1);
    FVRAMImage = std::make_unique<TMTC>(1, 1);
    if (!paper) return;
    paper->setOwner(this);
    paper->setActiveStroke(&stroke());
    paper->setLayerClipboard(this);
    setModified(false);
    m_bMasterSmoothZoom = AppProfile().useZoomAntialias;
    restoreSmoothZoom();
    FMergeThread = std::make_unique<TUpdateMergedImageThread>(static_cast<IMergeThreadHost&>(*this));
    paper->setSyncEvents(&FMergeThread->mainUpdateEvent(), &FMergeThread->threadUpdateEvent());
    buildFreehandProcs();
    buildRulerProcs();
    buildDragProcs();
    buildTextProcs();
    m_canvasTools = std::make_unique<TCanvasTools>(*this);
    m_canvasTools->build();
    buildZoomResetProcs();
    m_dispatch.updateEventProcs(true);
    watchRecordedEvents();
}

TDrawWindow::~TDrawWindow()
{
    // The viewport goes first: it calls into this window, and nothing may reach it once the
    // window's own parts are gone.
    delete m_client;
    m_client = nullptr;
    m_canvas = nullptr;
    m_shell.drawWindowDestroyed(this);
    // A window closed while a button is held never sees the release.
    if (m_statusTimerHeld) m_shell.enableStatusTimer(true);
    // The threads end before the document they work on goes, and the palette's stroke lets go of
    // the document before it is freed.
    finishPrepareStroke();
    FMergeThread.reset();
    // A playback under way lets go of the document (its stroke, nibs and tones) before it goes.
    m_playback.reset();
    if (paper) m_shell.tool().releaseDocument(*paper);
    paper.reset();
}

void TDrawWindow::prepareStroke()
{
    // While a recording plays, the document changes on this thread with nobody else looking.
    if (!paper || m_eventPlaying || m_preparing.load() || !paper->getActiveFlow().strokeImagePending()) return;
    finishPrepareStroke();
    m_preparing.store(true);
    const TFlowImage* flow = &paper->getActiveFlow();
    m_prepare = std::thread([this, flow] {
        (void)flow->strokeImage();
        m_preparing.store(false);
    });
}

void TDrawWindow::finishPrepareStroke()
{
    if (m_prepare.joinable()) m_prepare.join();
}

bool TDrawWindow::isValid() const { return paper != nullptr && FMergeThread != nullptr; }

TStroke& TDrawWindow::stroke() const { return m_shell.tool().stroke(); }

void TDrawWindow::setFilePath(const std::string& p)
{
    m_filePath = p;
    if (paper) paper->setFilename(p);
}

bool TDrawWindow::setModified(bool sw)
{
    const bool old = paper && paper->Modified();
    if (paper) paper->setModified(sw);
    updateCaption(false);
    return old;
}

sSize TDrawWindow::paperSize() const { return paper ? paper->PaperSize() : sSize{0, 0}; }

void TDrawWindow::refreshLevel()
{
    m_view.FPaperSize = paperSize();
    m_currentLevel.store(m_view.GetImageIndex());
}

// ---- merge thread host ----

// Only what a change marked is composed: the rest of the box is current already, and a level
// nobody changed costs the thread nothing.
void TDrawWindow::UpdateMergedImage(int32_t k, const sBox& box) { paper->getMergedImage(k, box); }

bool TDrawWindow::HalveMergedImage(int32_t k, const sBox& box) { return paper->halveMerged(k, BoxToRect(box)); }

bool TDrawWindow::stopFlag() const { return paper && paper->StopMergeFlag(); }

void TDrawWindow::clearStopFlag()
{
    if (paper) paper->setStopMergeFlag(false);
}

void TDrawWindow::post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void TDrawWindow::viewPass()
{
    UpdatePaperView(nullptr, true);
    m_canvas->update();
}

void TDrawWindow::renderView()
{
    BltPaperView(nullptr);
    m_canvas->update();
}

void TDrawWindow::StartMergeThread(const sRect& rect, bool updateList)
{
    if (!paper) return;
    {
        std::lock_guard lk(m_docMutex);
        const sBox box = RectToBox(rect);
        paper->UpdateMergedImages(&box);
    }
    if (m_eventPlaying) {
        // Playback merges here and now: the panes follow at once.
        if (updateList) m_shell.refreshPanes(this, IDrawWindowShell::paneLayers | IDrawWindowShell::paneMasks |
                                                      IDrawWindowShell::paneRulers | IDrawWindowShell::paneNavigator);
        return;
    }
    FMergeThread->SetUpdatePaperRect(&rect);
    FMergeThread->SetAllDoneMerge(false);
    FMergeThread->setUpdateListView(updateList);
    FMergeThread->SetStartMergeFlag();
}

void TDrawWindow::SetThreadViewRect()
{
    if (!FMergeThread) return;
    refreshLevel();
    const int32_t k = m_view.GetImageIndex();
    FMergeThread->SetViewMipmapRect(m_view.ViewBox2PaperBox(SizeToBox(m_view.FViewportSize), k), k);
    m_shell.viewChanged(this);
}

void TDrawWindow::waitMergeLevel0()
{
    if (!FMergeThread || FMergeThread->isDoneMerge(0)) return;
    // The wait takes events while this window is held: nothing that could free it runs inside.
    const CModalLoop held;
    const bool done = FMergeThread->waitDoneMerge(
        0, [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }, kMergeWaitLimitMs);
    if (done) return;
    // The thread did not finish in time: compose the level here rather than wait without end.
    std::lock_guard lk(m_docMutex);
    paper->UpdateMergedImage(0, nullptr);
    FMergeThread->setDoneMerge(0, true);
}

// ---- view rendering ----

void TDrawWindow::ensureImages()
{
    const sSize vp = m_view.FViewportSize;
    const int32_t w = std::max(FVRAMImage->Width(), vp.x), h = std::max(FVRAMImage->Height(), vp.y);
    if (w != FVRAMImage->Width() || h != FVRAMImage->Height()) {
        // The buffers grow with the window and never shrink; their old pixels are rendered again.
        FPaperViewImage = std::make_unique<TMTC>(w, h);
        FVRAMImage = std::make_unique<TMTC>(w, h);
        FPaperViewImage->fillAll(0xFF000000u | kViewBackgroundColor);
        FVRAMImage->fillAll(0xFF000000u | kViewBackgroundColor);
    }
    m_ants.resize(vp);
}

void TDrawWindow::renderBox(const sBox& box)
{
    refreshLevel();
    const int32_t k = m_view.GetImageIndex();
    const TTC* level = paper->getMergedImage(k, m_view.ViewBox2PaperBox(box, k));
    const bool smooth = m_bSmoothZoom && !m_dispatch.drawState.has(stRotate) && !m_dispatch.drawState.has(stZoom);
    const SViewRenderParams p = MakeViewRenderParams(m_view, smooth, paper->isVisCanvasColor());
    if (level == nullptr) {
        TMTC none;
        RenderViewBox(*FPaperViewImage, box, none, p);
    } else {
        RenderViewBox(*FPaperViewImage, box, *level, p);
    }
}

namespace {
MaskCopyFn MaskCopier(TPaper& paper, sPos shift)
{
    // While a free transform moves the selection, the outline follows the frame: the selection as
    // the transform turns it now, not the one it will replace.
    if (CPaperFreeTransform* t = paper.freeTransform(); t && paper.isTransformSelection()) {
        return [t](TChannel& ch, int32_t k, const sBox& box) {
            t->CopyTransformMask(ch, &box, k);
            return true;
        };
    }
    // The outline's work channel is clear wherever nothing was copied: empty parts of the mask
    // need no writing.
    return [&paper, shift](TChannel& ch, int32_t k, const sBox& box) {
        return paper.CopyActiveMask(ch, k, &box, shift.x, shift.y, true);
    };
}
}  // namespace

void TDrawWindow::updateAnts(const sBox* box)
{
    const CMaskData* m = paper->__getMaskMngr()->getActiveMask();
    const bool visible = paper->isMaskVisible() && m != nullptr && m->hasMask();
    m_ants.update(box, m_view, visible, FTmpChannel, MaskCopier(*paper, antsMaskShift()));
}

void TDrawWindow::UpdatePaperView(const sBox* viewBox, bool ants)
{
    if (!paper || paper->PaperSize().x <= 0 || paper->PaperSize().y <= 0) return;
    ensureImages();
    sBox box = viewBox ? *viewBox : SizeToBox(m_view.FViewportSize);
    if (!BoxClipToSize(box, m_view.FViewportSize)) return;
    {
        std::lock_guard lk(m_docMutex);
        refreshLevel();
        const int32_t k = m_view.GetImageIndex();
        sBox pbox = m_view.ViewBox2PaperBox(box, k);
        if (BoxClipToSize(pbox, m_view.levelSize(k))) paper->UpdateMergedImage(k, &pbox);
        renderBox(box);
        if (ants) updateAnts(&box);
    }
}

void TDrawWindow::BltPaperView(const sBox* viewBox)
{
    if (!paper) return;
    // A whole view drawn anew may show rulers the document changed (undo, playback).
    if (!viewBox) m_rulers->viewChanged();
    ensureImages();
    sBox box = viewBox ? *viewBox : SizeToBox(m_view.FViewportSize);
    if (!BoxClipToSize(box, m_view.FViewportSize)) return;
    std::lock_guard lk(m_docMutex);
    renderBox(box);
    updateAnts(&box);
}

void TDrawWindow::ShiftPaperView(int32_t dx, int32_t dy)
{
    if (!paper || (dx == 0 && dy == 0)) return;
    ensureImages();
    refreshLevel();
    if (!FMergeThread->isDoneMerge(m_view.GetImageIndex())) FMergeThread->SetUpdateViewFlag();
    m_view.ShiftCenter(dx, dy);
    const int32_t W = m_view.FViewportSize.x, H = m_view.FViewportSize.y;
    if (std::abs(dx) >= W || std::abs(dy) >= H) {
        BltPaperView(nullptr);
        return;
    }
    // The rendered pixels move by (-dx, -dy); only the uncovered strips are rendered.
    TMTC& img = *FPaperViewImage;
    const int32_t n = W - std::abs(dx), xs = std::max(0, dx), xd = std::max(0, -dx);
    auto moveRow = [&](int32_t y) {
        std::memmove(img.pixelAt(xd, y), img.pixelAt(xs, y + dy), size_t(n) * sizeof(sBGRA));
    };
    if (dy >= 0)
        for (int32_t y = 0; y < H - dy; ++y) moveRow(y);
    else
        for (int32_t y = H - 1; y >= -dy; --y) moveRow(y);
    {
        std::lock_guard lk(m_docMutex);
        if (dx < 0) renderBox({0, 0, -dx, H});
        if (dx > 0) renderBox({W - dx, 0, dx, H});
        const int32_t rx0 = dx < 0 ? -dx : 0, rx1 = dx > 0 ? W - dx : W;
        if (dy < 0) renderBox({rx0, 0, rx1 - rx0, -dy});
        if (dy > 0) renderBox({rx0, H - dy, rx1 - rx0, dy});
        const CMaskData* m = paper->__getMaskMngr()->getActiveMask();
        m_ants.shift(dx, dy, m_view, paper->isMaskVisible() && m != nullptr && m->hasMask(), FTmpChannel,
                     MaskCopier(*paper, antsMaskShift()));
    }
}

void TDrawWindow::UpdateView()
{
    resetScrollBars();
    refreshLevel();
    if (FMergeThread && FMergeThread->isDoneMerge(m_view.GetImageIndex())) {
        BltPaperView(nullptr);
        m_canvas->update();
    } else if (FMergeThread) {
        FMergeThread->SetUpdateViewFlag();
    }
}

// ---- painting ----

void TDrawWindow::displayClientView(const sBox& box)
{
    ensureImages();
    sBox b = box;
    if (!BoxClipToSize(b, m_view.FViewportSize) || !BoxClipToSize(b, {FVRAMImage->Width(), FVRAMImage->Height()})) return;
    for (int32_t y = b.y; y < b.y + b.h; ++y)
        std::memcpy(FVRAMImage->pixelAt(b.x, y), FPaperViewImage->pixelAt(b.x, y), size_t(b.w) * sizeof(sBGRA));
    drawTextOverlays(b);
    // While a selection moves its outline was computed where it goes, not where it was.
    if (paper && paper->isMaskVisible()) m_ants.draw(*FVRAMImage, b, m_view.FViewportSize, m_antsOffset);
    drawAidOverlays(b);
    drawGrabber(b);
    if (m_canvasTools) m_canvasTools->drawOverlay(*FVRAMImage, b);
    if (m_playback) m_playback->drawOverlay(*FVRAMImage, b);
    if (m_ghostVisible) {
        // The outline goes into the buffer itself, inverted against what it covers.
        QImage wrap(reinterpret_cast<uchar*>(FVRAMImage->pixelAt(0, 0)), FVRAMImage->Width(), FVRAMImage->Height(),
                    FVRAMImage->Width() * 4, QImage::Format_RGB32);
        QPainter p(&wrap);
        p.setClipRect(b.x, b.y, b.w, b.h);
        p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        p.setPen(QColor(kGhostColor));
        p.setBrush(Qt::NoBrush);
        // A brush under a pixel wide at this zoom still shows where it would paint: that pixel.
        if (m_ghostRect.isEmpty())
            p.drawPoint(m_ghostRect.topLeft());
        else
            p.drawEllipse(m_ghostRect);
    }
    drawTransformFrame(b);
}

void TDrawWindow::FormPaint(const QRect& rect)
{
    QPainter painter(m_canvas);
    const QRect r = rect.intersected(QRect(0, 0, m_view.FViewportSize.x, m_view.FViewportSize.y));
    if (!r.isEmpty() && FVRAMImage->Width() > 0) {
        displayClientView({r.x(), r.y(), r.width(), r.height()});
        // The composition buffer is shown as it is: the image only wraps its pixels.
        const QImage wrap(reinterpret_cast<const uchar*>(FVRAMImage->pixelAt(0, 0)), FVRAMImage->Width(),
                          FVRAMImage->Height(), FVRAMImage->Width() * 4, QImage::Format_RGB32);
        painter.drawImage(r, wrap, r);
    }
    // Whatever the buffer does not cover (a canvas larger than the viewport) shows the background.
    const QRegion rest = QRegion(rect) - QRegion(r);
    for (const QRect& x : rest) painter.fillRect(x, QColor::fromRgb(kViewBackgroundColor));
}

void TDrawWindow::FormResize()
{
    if (!paper || isMinimized()) return;
    layoutViewport();
    ensureImages();
    BltPaperView(nullptr);
    m_canvas->update();
    refreshLevel();
    if (FMergeThread && !FMergeThread->isDoneMerge(m_view.GetImageIndex()) && paper->PaperSize().x > 0)
        FMergeThread->SetUpdateViewFlag();
    SetThreadViewRect();
    centreGrabber();
}

void TDrawWindow::enableStatusTimer(bool on)
{
    m_statusTimerHeld = !on;
    m_shell.enableStatusTimer(on);
    // The status bar waits for the release; the outline goes on marching at the status timer's
    // pace under a held drag.
    if (on) {
        if (m_antsTimer) m_antsTimer->stop();
        return;
    }
    if (!m_antsTimer) {
        m_antsTimer = new QTimer(this);
        m_antsTimer->setInterval(kAntsStepMs);
        QObject::connect(m_antsTimer, &QTimer::timeout, this, [this] { marchAnts(); });
    }
    if (!m_antsTimer->isActive()) m_antsTimer->start();
}

void TDrawWindow::pointerReleaseLost()
{
    if (m_statusTimerHeld) enableStatusTimer(true);
    for (eMouseButton b : kMouseButtons) m_heldUnseen[size_t(b)] = buttonOperationRuns(b);
}

void TDrawWindow::buttonsSeenHeld(Qt::MouseButtons held)
{
    for (eMouseButton b : kMouseButtons)
        if (held & QtButtonOf(b)) m_heldUnseen[size_t(b)] = false;
}

void TDrawWindow::stopAutoScroll()
{
    if (m_canvasTools) m_canvasTools->stopAutoScroll();
    if (m_autoScrollTimer) m_autoScrollTimer->stop();
}

bool TDrawWindow::autoScrolling() const
{
    return (m_canvasTools && m_canvasTools->autoScrolling()) || (m_autoScrollTimer && m_autoScrollTimer->isActive());
}

void TDrawWindow::Timer1Timer()
{
    blinkCaret();
    marchAnts();
}

void TDrawWindow::marchAnts()
{
    if (!paper || !paper->isMaskVisible()) return;
    m_antsOffset = (m_antsOffset + 1) % 8;
    m_canvas->update();
}

sPos TDrawWindow::antsMaskShift() const { return m_canvasTools ? m_canvasTools->antsMaskShift() : sPos{0, 0}; }

void TDrawWindow::moveGhost(const QPoint& p, bool inside)
{
    // The outline shows under a brush when the profile asks for it and always while the pen size
    // is dragged; a key that calls up another tool takes it away.
    const uint8_t sub = toolSubMode();
    uint8_t keyGroup = 0;
    int32_t keyIndex = 0;
    const sPos at{p.x(), p.y()};
    const bool otherKeyTool = GetKeyToolMode(keyToolQuery(false, &at), keyGroup, keyIndex) &&
                              SubKindFromGroup(keyGroup, keyIndex) != tskChangePenSize;
    const bool want = inside && !otherKeyTool &&
                      ((sub == tskDrawLocus && AppProfile().BrushGhost) || sub == tskChangePenSize) && paper &&
                      paper->getActiveLayerData() != nullptr && paper->getActiveLayerData()->isDrawable();
    const QRect old = m_ghostRect;
    const bool wasVisible = m_ghostVisible;
    m_ghostVisible = want;
    if (want) {
        const sSize g = m_shell.tool().ghostSize(m_view.GetZoomLevel());
        // The toolkit's outline covers its box's right and bottom edges too, so the box ends one
        // pixel short of (X + gx + 1, Y + gy + 1): the outline spans X - gx .. X + gx, centred.
        m_ghostRect = QRect(p.x() - g.x, p.y() - g.y, 2 * g.x, 2 * g.y);
    }
    if (wasVisible) m_canvas->update(old.adjusted(-1, -1, 1, 1));
    if (want) m_canvas->update(m_ghostRect.adjusted(-1, -1, 1, 1));
}

// ---- viewport, scroll bars, window size ----

void TDrawWindow::layoutViewport()
{
    m_view.FViewportSize = {m_canvas->width(), m_canvas->height()};
    refreshLevel();
    syncScrollBars();
}

void TDrawWindow::syncScrollBars()
{
    SScrollBarNumbers h, v;
    m_view.ScrollBars(h, v);
    const auto toInt = [](int64_t x) { return int(std::clamp<int64_t>(x, INT32_MIN / 2, INT32_MAX / 2)); };
    m_settingScroll = true;
    m_hbar->setRange(toInt(h.min), toInt(std::max(h.min, h.max - h.page)));
    m_hbar->setPageStep(toInt(h.page));
    m_hbar->setSingleStep(toInt(h.smallChange));
    m_hbar->setLargeChange(toInt(h.largeChange));
    m_hbar->setValue(toInt(h.pos));
    m_vbar->setRange(toInt(v.min), toInt(std::max(v.min, v.max - v.page)));
    m_vbar->setPageStep(toInt(v.page));
    m_vbar->setSingleStep(toInt(v.smallChange));
    m_vbar->setLargeChange(toInt(v.largeChange));
    m_vbar->setValue(toInt(v.pos));
    m_hbarPos = m_hbar->value();
    m_vbarPos = m_vbar->value();
    m_settingScroll = false;
}

void TDrawWindow::resetScrollBars() { layoutViewport(); }

void TDrawWindow::initScrollPos() { syncScrollBars(); }

void TDrawWindow::onScroll(bool horizontal, int value)
{
    if (m_settingScroll) return;
    const int64_t d = horizontal ? value - m_hbarPos : value - m_vbarPos;
    (horizontal ? m_hbarPos : m_vbarPos) = value;
    if (d == 0) return;
    if (horizontal)
        ShiftPaperView(int32_t(d), 0);
    else
        ShiftPaperView(0, int32_t(d));
    SetThreadViewRect();
    m_canvas->update();
}

void TDrawWindow::formSizeCorrect(bool mv, bool force)
{
    if (!paper) return;
    if ((isMaximized() || isMinimized()) && !force) {
        update();
        int32_t& c = m_shell.cascadeCounter();
        c = (c + 1) % 7;
        return;
    }
    const QRect ws = m_shell.workspace();
    if (mv) {
        int32_t& c = m_shell.cascadeCounter();
        if (m_shell.drawWindows().size() % 6 == 1) c = 0;
        move(m_shell.toolPaletteWidth() + c * 24, c * 24);
        c = (c + 1) % 7;
    }
    const int frame = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const float z = m_view.GetZoomLevel();
    const sSize ps = paper->PaperSize();
    const int w = std::min(ws.width() - frame, int(std::trunc(ps.x * z)) + 2 * frame + 80);
    const int h = std::min(ws.height() - frame, int(std::trunc(ps.y * z)) + caption + 2 * frame + 80);
    resize(std::max(w, 120), std::max(h, 80));
    // Inside the workspace: moved left or up by what sticks out, never past the origin.
    QPoint p = pos();
    if (p.x() + width() > ws.right()) p.setX(std::max(0, ws.right() - width()));
    if (p.y() + height() > ws.bottom()) p.setY(std::max(0, ws.bottom() - height()));
    move(p);
    m_calcFormSize = true;
}

// ---- view commands ----

bool TDrawWindow::canChangeView() const { return !isInKeyOnly(); }

void TDrawWindow::applyViewChange(bool resize, bool update)
{
    if (!paper) return;
    refreshLevel();
    if (resize && !isMaximized() && !isMinimized()) formSizeCorrect(false, false);
    const int32_t k = m_view.GetImageIndex();
    SetThreadViewRect();
    if (!FMergeThread->isDoneMerge(k)) FMergeThread->SetUpdateViewFlag();
    m_view.adjustViewCenter();
    layoutViewport();
    updateCaption(false);
    SetThreadViewRect();
    if (update) {
        BltPaperView(nullptr);
        m_canvas->update();
    }
}

void TDrawWindow::wheelZoom(QPoint at, int delta, Qt::MouseButtons buttons)
{
    if (delta == 0) return;
    // Towards the user zooms in; with the left button held the sense turns round.
    bool in = delta < 0;
    if (buttons & Qt::LeftButton) in = !in;
    // The canvas lies at the client area's origin: a point over a scroll bar is one beyond the view.
    if (m_client->rect().contains(at)) zoomAt(at.x(), at.y(), in);
}

void TDrawWindow::zoomAt(int32_t x, int32_t y, bool in)
{
    if (!paper || !canChangeView()) return;
    refreshLevel();
    const bool changed = in ? m_view.ZoomIn(x, y) : m_view.ZoomOut(x, y);
    if (changed) applyViewChange(false, true);
    m_shell.outputStatusZoom(m_view.GetZoomLevel() * 100.0f);
}

bool TDrawWindow::doZoom(bool zoomIn, bool alt)
{
    if (!paper || !canChangeView()) return false;
    refreshLevel();
    const sSize vp = m_view.FViewportSize;
    const bool changed = zoomIn ? m_view.ZoomIn(vp.x / 2, vp.y / 2) : m_view.ZoomOut(vp.x / 2, vp.y / 2);
    if (changed) applyViewChange(alt && !currentKeys().space, true);
    return changed;
}

void TDrawWindow::ChangeZoom(int32_t scale, bool alt)
{
    refreshLevel();
    m_view.ChangeZoom(scale);
    applyViewChange(alt, true);
}

void TDrawWindow::ZoomReset(bool alt)
{
    refreshLevel();
    m_view.ZoomReset();
    applyViewChange(alt, true);
}

bool TDrawWindow::ZoomAuto(bool alt, bool zin, bool updateView)
{
    refreshLevel();
    int32_t scale = 0;
    if (!m_view.ZoomAutoScale(zin, scale)) return false;
    m_view.ChangeZoom(scale);
    applyViewChange(alt, updateView);
    return true;
}

bool TDrawWindow::CanZoomAuto() const { return canChangeView() && paper && m_view.ZoomAutoDiffers(); }

bool TDrawWindow::CheckZoomAuto() const
{
    const int32_t e = AppProfile().EnbAutoSize;
    return (e & 1) != 0 && ((e & 2) == 0 || m_eventPlaying);
}

void TDrawWindow::MoveToCenter()
{
    refreshLevel();
    m_view.MoveToCenter();
}

void TDrawWindow::dispatchRotate(bool update, float degree)
{
    refreshLevel();
    m_shell.outputStatusRot(degree);
    m_view.SetViewDegree(degree);
    applyViewChange(false, update);
}

void TDrawWindow::dispatchReverse(bool update)
{
    m_view.FViewFlipHorizontal = !m_view.FViewFlipHorizontal;
    applyViewChange(false, update);
}

bool TDrawWindow::switchSmoothZoom(bool sw)
{
    const bool old = m_bSmoothZoom;
    if (sw != m_bSmoothZoom || sw != m_bMasterSmoothZoom) {
        m_bSmoothZoom = m_bMasterSmoothZoom = sw;
        UpdateView();
    }
    return old;
}

void TDrawWindow::BeginRotate()
{
    m_beginRotRad = m_view.FViewRad;
    m_dispatch.drawState.add(stRotate);
}

void TDrawWindow::EndRotate()
{
    m_dispatch.drawState.remove(stRotate);
    BltPaperView(nullptr);
    m_canvas->update();
}

void TDrawWindow::BeginZoom()
{
    refreshLevel();
    m_beginZoomImageIndex = m_view.GetImageIndex();
    m_beginZoomLevel = m_view.GetZoomLevel(m_beginZoomImageIndex);
    m_dispatch.drawState.add(stZoom);
}

void TDrawWindow::EndZoom()
{
    m_dispatch.drawState.remove(stZoom);
    BltPaperView(nullptr);
    m_canvas->update();
}

bool TDrawWindow::restoreSmoothZoom()
{
    m_bSmoothZoom = m_bMasterSmoothZoom;
    return m_bSmoothZoom;
}

void TDrawWindow::viewSizeFit()
{
    if (!canChangeView() || isMaximized()) return;
    if (isMinimized()) showNormal();
    MoveToCenter();
    formSizeCorrect(false, false);
    resetScrollBars();
}

// ---- input host ----

SKeyState TDrawWindow::currentKeys() const
{
    const Qt::KeyboardModifiers m = QGuiApplication::keyboardModifiers();
    SKeyState k;
    k.shift = m & Qt::ShiftModifier;
    k.ctrl = m & Qt::ControlModifier;
    k.alt = m & Qt::AltModifier;
    k.space = m_spaceDown;
    return k;
}

SKeyToolQuery TDrawWindow::keyToolQuery(bool skipSelectMove, const sPos* at) const
{
    SKeyToolQuery q;
    q.keys = currentKeys();
    q.oldStyle = AppProfile().UseOldShortCut;
    const uint8_t sub = m_shell.tool().FToolSubMode & 0x7F;
    q.currentGroup = ToolSubKindGroup(sub);
    q.freeTransform = isFreeTransform();
    q.textEditor = paper && paper->hasCustomTextEditor();
    const CLayerData* ld = paper ? paper->getActiveLayerData() : nullptr;
    q.textLayer = ld != nullptr && ld->LayerType() == ltText;
    // The wand with a selection to combine with is a selection tool: its keys combine.
    const bool masked = paper && paper->hasActiveMaskImage();
    q.selectCondition = q.currentGroup == tsgSelectFigure || (sub == tskMagicWand && masked);
    q.skipSelectMove = skipSelectMove;
    if (!skipSelectMove && q.currentGroup == tsgSelectFigure && masked && m_canvasTools) {
        // The combine keys make a press inside the selection a new selection, not a move.
        const bool subtract = q.oldStyle ? q.keys.ctrl : q.keys.alt;
        if (!q.keys.shift && !subtract) q.cursorInSelection = m_canvasTools->insideSelection(at ? *at : cursorClientPos());
    }
    return q;
}

uint8_t TDrawWindow::toolSubMode() const { return m_shell.tool().FToolSubMode & 0x7F; }

void TDrawWindow::changeToolSubMode(uint8_t subKind, bool forceEnd)
{
    m_dispatch.updateEventProcs(forceEnd);
    m_shell.tool().FToolSubMode = subKind;
    m_dispatch.updateEventProcs(false);
    // The grabber control shows while the hand is in force: the tool put back after a button's
    // hand hides it at once, or it would stay over the view, taking the next stroke's press, until
    // the pointer moved off it.
    if (m_grabberVisible && m_canvas) {
        sPos at = cursorClientPos();
        updateGrabberVisibility(effectiveSubKind(&at), at);
    }
}

int32_t TDrawWindow::middleButtonFunc() const { return AppProfile().mouseMBtnFunc; }

void TDrawWindow::beep() { QApplication::beep(); }

sPos TDrawWindow::cursorClientPos() const
{
    const QPoint p = m_canvas->mapFromGlobal(QCursor::pos());
    return {p.x(), p.y()};
}

bool TDrawWindow::canUseTools() const
{
    if (!paper) return false;
    uint8_t sub = toolSubMode();
    uint8_t group = 0;
    int32_t index = 0;
    if (GetKeyToolMode(keyToolQuery(false, nullptr), group, index)) {
        const uint8_t k = SubKindFromGroup(group, index);
        if (k != kNoSubKind) sub = k;
    }
    const CLayerData* ld = paper->getActiveLayerData();
    if (paper->getLayerCount() == 0 || (ld != nullptr && ld->isDrawable())) return true;
    // Tools that put pixels on the layer need a layer that takes them.
    switch (ToolSubKindGroup(sub)) {
        case tsgFreehand:
        case tsgDrawFigure:
        case tsgFillFigure: return false;
        case tsgClickFill: return sub == tskMagicWand;
        case tsgDrag: return sub != tskGradient && ToolSubKindGroupIndex(sub) != 5;
        default: return true;
    }
}

// ---- freehand painting ----

void TDrawWindow::buildFreehandProcs()
{
    SEventProcs& p = m_dispatch.table[tsgFreehand];
    // With the pen near the tablet its own samples paint; the mouse path stays silent.
    auto penNear = [this] { return m_shell.tablet().isOpened() && m_shell.tablet().PenRecognition(); };
    p.onLDown = [this, penNear](const SShiftState&, sPos pos) {
        if (!penNear()) doPaint(float(pos.x), float(pos.y), 1.0f, stroke(), false, true);
    };
    p.onLHold = [this, penNear](const SShiftState&, sPos pos) {
        if (!penNear()) doPaint(float(pos.x), float(pos.y), 1.0f, stroke(), false, true);
    };
    p.onLUp = [this](const SShiftState&, sPos pos) {
        chkStrokeEnd(float(pos.x), float(pos.y), stroke(), false, true, true);
        restoreSmoothZoom();
    };
}

int TDrawWindow::doPaint(float x, float y, float prs, TStroke& strk, bool tb, bool convert)
{
    m_paintStroke = &strk;
    return m_feed.doPaint(x, y, prs, strk.m_bDrawShape, tb, convert);
}

void TDrawWindow::chkStrokeEnd(float x, float y, TStroke& strk, bool tb, bool add, bool convert)
{
    m_paintStroke = &strk;
    m_feed.chkStrokeEnd(x, y, strk.m_bDrawShape, tb, add, convert);
}

bool TDrawWindow::penBeginsStroke(float x, float y) const
{
    // While a transform waits the pen's stroke is the mouse path's to refuse.
    if (!paper || m_eventPlaying || toolSubMode() != 0 || isFreeTransform() || !canUseTools()) return false;
    // A press while a button operation runs, or one for a tool the held keys call up, is the
    // mouse path's to weigh.
    const BDrawState& st = m_dispatch.drawState;
    if (st.has(stLBtn) || st.has(stRBtn) || st.has(stMBtn) || st.has(stIgnore)) return false;
    uint8_t group = 0;
    int32_t index = 0;
    if (GetKeyToolMode(keyToolQuery(false, nullptr), group, index)) return false;
    const QPoint local = penOnCanvas(x, y);
    if (!m_canvas->rect().contains(local)) return false;
    return !(m_grabberVisible && grabberRect().contains(local));
}

QPoint TDrawWindow::penOnCanvas(float x, float y) const
{
    return m_canvas->mapFromGlobal(QPoint(int(std::floor(x)), int(std::floor(y))));
}

bool TDrawWindow::tabletSample(const platform::STabletSample& s, ePenEvent kind, bool tip)
{
    platform::TTablet& tab = m_shell.tablet();
    if (!tab.GetPacket(s) && !m_penStroke) return false;
    if (!m_penStroke) {
        if (kind != ePenEvent::press) return false;
        // The pen's press takes its document up as a click does: a stroke would otherwise paint on
        // a document the palette and the keys do not follow, and a tool key mid-stroke would
        // change the brush under it.
        takeUpByPress();
        // A transform in another document gives the palette's tool back, whether or not the
        // window system made this one the active one; one here takes it.
        takeTransformTools();
        // Each pen end keeps its own tool: the palette switches before the press is weighed.
        m_shell.penEnd(s.eraser);
        if (!tip || !penBeginsStroke(tab.packet().X, tab.packet().Y)) return false;
        m_penStroke = true;
        // The status steps stand still through the stroke, as they do through a mouse drag.
        enableStatusTimer(false);
    }
    float x = 0, y = 0;
    penPosition(x, y);
    const bool lifted = kind == ePenEvent::release && tip;
    TDrawWindow* active = m_shell.activeDrawWindow();
    // The pen's place reaches the information pane through its stroke, as the mouse's does.
    if (active == nullptr || active == this) {
        const QPoint onCanvas = penOnCanvas(x, y);
        updateMousePos({onCanvas.x(), onCanvas.y()});
    }
    if (lifted) endPenStroke(x, y);
    // Another document taken up under the stroke, by a press of the mouse there, ended it here. The
    // pen's packets stay this window's until it lifts, but they paint only in the active document,
    // and a stroke begins only where the pen touches that one.
    if (active && active != this)
        active->penFromAnotherDocument(x, y, lifted);
    else if (!lifted && active == this)
        penPaints(x, y);
    return true;
}

void TDrawWindow::penPaints(float x, float y)
{
    if (!canUseTools()) return;
    const float prs = m_shell.tablet().Pressure();
    if (prs == 0.0f)
        chkStrokeEnd(x, y, stroke(), true, true, true);
    else if (m_feed.nowStroking() || m_canvas->rect().contains(penOnCanvas(x, y)))
        // After a sample without pressure the stroke begins afresh, over the canvas only.
        doPaint(x, y, prs, stroke(), true, true);
}

void TDrawWindow::penFromAnotherDocument(float x, float y, bool lifted)
{
    if (lifted) {
        if (m_penStroke) endPenStroke(x, y);
        return;
    }
    if (!m_penStroke) {
        // Under a modal window the pen begins nothing here, as its own press would not.
        const platform::TTablet& tab = m_shell.tablet();
        if (m_canvas->blocked() || tab.Pressure() == 0.0f || !penBeginsStroke(tab.packet().X, tab.packet().Y))
            return;
        // Until the pen lifts the mouse begins nothing here, as under a stroke pressed here.
        m_penStroke = true;
        enableStatusTimer(false);
    }
    penPaints(x, y);
}

void TDrawWindow::takeUpByPress()
{
    // The toolkit makes a clicked document the active one only while the program's window is
    // active, and never for a pen's press that is taken. A document taken up ends what the one
    // left had under way (its text edit kept) before the press acts here: two documents editing a
    // text at once would record a layer of one before the recording holds its making.
    if (QMdiArea* area = mdiArea(); area && area->activeSubWindow() != this) area->setActiveSubWindow(this);
    if (!m_canvas->hasFocus()) m_canvas->setFocus(Qt::MouseFocusReason);
}

void TDrawWindow::penPosition(float& x, float& y) const
{
    // Sub-pixel positions of the pen itself, or whole pixels as the pointer has them.
    const platform::TTablet& tab = m_shell.tablet();
    x = tab.packet().X;
    y = tab.packet().Y;
    if (!AppProfile().DrawToolMode) {
        x = std::floor(x);
        y = std::floor(y);
    }
}

void TDrawWindow::endPenStroke(float x, float y)
{
    m_penStroke = false;
    chkStrokeEnd(x, y, stroke(), true, true, true);
    enableStatusTimer(true);
}

bool TDrawWindow::buttonOperationRuns(eMouseButton b) const
{
    const BDrawState& st = m_dispatch.drawState;
    switch (b) {
        case eMouseButton::left: return st.has(stLBtn) || (m_grabber && m_grabber->DragPart() != gcNone);
        case eMouseButton::right: return st.has(stRBtn);
        default: return st.has(stMBtn);
    }
}

void TDrawWindow::buttonPressed(eMouseButton b, ePointer by, bool wasRunning)
{
    // A press may end another button's operation (the middle one's) as it begins its own.
    for (eMouseButton o : kMouseButtons)
        if (!buttonOperationRuns(o)) m_buttonOwner[size_t(o)] = ePointer::none;
    if (!wasRunning && buttonOperationRuns(b)) {
        m_buttonOwner[size_t(b)] = by;
        m_heldUnseen[size_t(b)] = false;
    }
}

bool TDrawWindow::releaseBelongsElsewhere(eMouseButton b, ePointer by) const
{
    const ePointer owner = m_buttonOwner[size_t(b)];
    return buttonOperationRuns(b) && owner != ePointer::none && owner != by;
}

bool TDrawWindow::pointerBelongsElsewhere(ePointer by) const
{
    return std::any_of(std::begin(kMouseButtons), std::end(kMouseButtons),
                       [&](eMouseButton b) { return releaseBelongsElsewhere(b, by); });
}

void TDrawWindow::pointerReport(const SPointerReport& r)
{
    if (!m_canvas) return;
    if (r.lostMove && !m_canvas->blocked()) {
        const ePointer by = r.lostMoveByPen ? ePointer::pen : ePointer::mouse;
        const bool owns = std::any_of(std::begin(kMouseButtons), std::end(kMouseButtons), [&](eMouseButton b) {
            return buttonOperationRuns(b) && m_buttonOwner[size_t(b)] == by;
        });
        if (owns) m_canvas->move(m_canvas->mapFromGlobal(r.lostMoveAt), r.lostMoveModifiers, r.lostMoveButtons);
    }
    const Qt::MouseButtons mouse = r.mouse, pen = r.pen;
    const bool nothingHeld = !mouse && !pen;
    for (eMouseButton b : kMouseButtons) {
        ePointer& owner = m_buttonOwner[size_t(b)];
        if (!buttonOperationRuns(b)) {
            owner = ePointer::none;
            continue;
        }
        const Qt::MouseButton q = QtButtonOf(b);
        const bool letGo = nothingHeld || (owner == ePointer::mouse && !(mouse & q)) || (owner == ePointer::pen && !(pen & q));
        if (!letGo) continue;
        const QPoint at = m_canvas->mapFromGlobal(owner == ePointer::pen ? r.penAt : r.mouseAt);
        owner = ePointer::none;
        // The device let go before the canvas saw it again after a modal window came: on that
        // window, where the figure or the drag could not follow it. Ended at that place, it would
        // put down what nobody saw shaped (and under a dialog that puts its layer back at its end,
        // only into the recording); it is cancelled, as Esc cancels it.
        if (std::exchange(m_heldUnseen[size_t(b)], false) && m_canvasTools && m_canvasTools->cancelButtonOperation(b))
            continue;
        m_canvas->release(b, at, QGuiApplication::keyboardModifiers(), mouse | pen);
    }
    // The pen that let go of its tip, or left the tablet with it down, ends its stroke there.
    if (m_penStroke && !(pen & Qt::LeftButton)) {
        float x = 0, y = 0;
        penPosition(x, y);
        endPenStroke(x, y);
    }
}

uint32_t TDrawWindow::now() const { return m_clock ? m_clock() : platform::TimeGetTime(); }

bool TDrawWindow::modifierHeld() const
{
    const SKeyState k = currentKeys();
    return k.shift || k.space || k.ctrl || k.alt;
}

ePaintLevel TDrawWindow::paintLevel() const { return paper ? paper->getActPaintLevel() : PAINT_LEVEL_kV1; }

bool TDrawWindow::correctPosition(float& x, float& y, bool tablet)
{
    if (tablet) {
        const QPoint o = m_canvas->mapToGlobal(QPoint(0, 0));
        x -= float(o.x());
        y -= float(o.y());
    }
    refreshLevel();
    const float vx = x, vy = y;
    const sFPos p = m_view.ViewPos2PaperPos({x, y}, 0);
    x = p.x;
    y = p.y;
    return snapStrokePosition(vx, vy, x, y);
}

bool TDrawWindow::recorderStroking() const
{
    const CEventMngr* m = paper ? paper->__getEventMngr() : nullptr;
    return m != nullptr && m->isStroking();
}

uint32_t TDrawWindow::recorderStrokeCount() const
{
    const CEventMngr* m = paper ? paper->__getEventMngr() : nullptr;
    return m != nullptr ? m->getStrokeTotalCnt() : 0;
}

bool TDrawWindow::strokeBegin(ePaintLevel level, float x, float y, float p)
{
    std::lock_guard lk(m_docMutex);
    TStroke& s = *m_paintStroke;
    paper->setActiveStroke(&s);
    s.SetDrawLayer(paper->ActiveLayer());
    m_shell.tool().DispatchPaintParam(*paper);
    if (s.m_bDrawShape) holdFigureStroke(level);
    m_lastAdded = {x, y};
    TFlowImage& flow = paper->getActiveFlow();
    switch (level) {
        case PAINT_LEVEL_kV5: return paper->eventStrokeBegin5(flow, s, x, y, p, true);
        case PAINT_LEVEL_kV4:
            paper->SetInfluenceOpaqueStroke4(true);
            return paper->eventStrokeBegin4(flow, s, x, y, p, true);
        case PAINT_LEVEL_kV2: return paper->eventStrokeBegin2(flow, s, x, y, p, true);
        default: return false;
    }
}

void TDrawWindow::holdFigureStroke(ePaintLevel level)
{
    // A figure's outline is fed point by point at the brush's opacity and size: no pressure,
    // no smoothing, straight between its points. The next stroke's dispatch puts the brush back.
    if (level == PAINT_LEVEL_kV5) {
        CStrokeMngr5& m = paper->getStrokeMngr5();
        SStrokeParam sp;
        m.getParam(sp);
        sp.enbPrsRadius = false;
        sp.enbPrsOpaque = false;
        sp.interpolateType = iptLinear;
        sp.smooth = 0;
        m.setParam(sp);
    } else {
        CStrokeMngr& m = paper->getStrokeMngr4();
        SStrokeParam sp;
        m.getParam(sp);
        sp.enbPrsRadius = false;
        sp.enbPrsOpaque = false;
        m.setParam(sp);
        m.setCorrection(corRaw);
    }
}

bool TDrawWindow::strokeAdd(ePaintLevel level, float x, float y, float p)
{
    std::lock_guard lk(m_docMutex);
    m_lastAdded = {x, y};
    TFlowImage& flow = paper->getActiveFlow();
    switch (level) {
        case PAINT_LEVEL_kV5: return paper->eventStrokeAdd5(flow, *m_paintStroke, x, y, p, true);
        case PAINT_LEVEL_kV4: return paper->eventStrokeAdd4(flow, *m_paintStroke, x, y, p, true);
        case PAINT_LEVEL_kV2: return paper->EventStrokeAdd2(flow, *m_paintStroke, x, y, p, true, nullptr);
        default: return false;
    }
}

bool TDrawWindow::strokeEnd(ePaintLevel level, sBox& box)
{
    std::lock_guard lk(m_docMutex);
    TFlowImage& flow = paper->getActiveFlow();
    switch (level) {
        case PAINT_LEVEL_kV5: return paper->eventStrokeEnd5(flow, *m_paintStroke, box, true);
        case PAINT_LEVEL_kV4: return paper->eventStrokeEnd4(flow, *m_paintStroke, box, true);
        case PAINT_LEVEL_kV2: return paper->EventStrokeEnd(flow, *m_paintStroke, box, true);
        default: return false;
    }
}

sFPos TDrawWindow::lastSamplePoint(ePaintLevel level) const
{
    // The older engine measures from the last sample its stroke manager kept.
    if (level == PAINT_LEVEL_kV4 && paper) {
        SStrokeData sd;
        if (paper->getStrokeMngr4().getLast(sd)) {
            const sPos o = paper->getActiveFlow().viewPos;
            return {sd.x - float(o.x), sd.y - float(o.y)};
        }
    }
    return m_lastAdded;
}

void TDrawWindow::showLastUpdate(ePaintLevel level, bool tail)
{
    sBox box{0, 0, 0, 0};
    {
        std::lock_guard lk(m_docMutex);
        if (tail && level == PAINT_LEVEL_kV5)
            box = RectToBox(paper->LastUpdateRect());
        else if (!paper->getLastUpdateBox(*m_paintStroke, box))
            return;
    }
    if (box.w <= 0 || box.h <= 0) return;
    refreshLevel();
    sBox vb = m_view.PaperBox2ViewBox(box, 0);
    BoxInset(vb, -1);
    UpdatePaperView(&vb, false);
    m_canvas->update(vb.x, vb.y, vb.w, vb.h);
}

void TDrawWindow::strokeFinished(const sBox& box)
{
    setModified(true);
    StartMergeThread(BoxToRect(box), true);
}
