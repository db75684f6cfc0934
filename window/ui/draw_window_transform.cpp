// The free transform on the canvas: starting and ending it, dragging its handles, moving it by the
// arrow keys, the frame drawn into the composition buffer, the cursors over the handles, the end
// question and the operations of the transform option frame.
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QMdiArea>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "base/message_boxes.h"
#include "base/profile.h"
#include "base/resource_strings.h"
#include "document/paper.h"
#include "document/paper_transform.h"
#include "palette/tool_form_model.h"
#include "window/ui/draw_canvas.h"
#include "window/ui/busy_cursor.h"
#include "window/ui/canvas_cursors.h"
#include "window/ui/canvas_tools.h"
#include "window/ui/draw_window.h"

namespace {

// The frame is inverted against the picture in grey 170.
constexpr QRgb kFrameXor = 0xAAAAAA;
// A handle is hit within this many view pixels.
constexpr float kMarkerHitRadius = 10.0f;
// Auto-scroll: the inner border of the view and the largest step.
constexpr int32_t kAutoScrollBorder = 16;
constexpr int32_t kAutoScrollGain = 4;

bool IsTransformSubKind(uint8_t sub)
{
    return sub == tskTransformSelection || sub == tskTransformLayer || sub == tskTransformSelectionWithLayer;
}

QImage WrapBuffer(TMTC& img)
{
    return QImage(reinterpret_cast<uchar*>(img.pixelAt(0, 0)), img.Width(), img.Height(), img.Width() * 4,
                  QImage::Format_RGB32);
}

double Degrees(double rad)
{
    double d = rad * 180.0 / 3.14159265358979323846;
    while (d < 0.0) d += 360.0;
    while (d >= 360.0) d -= 360.0;
    return d;
}

}  // namespace

bool TDrawWindow::isFreeTransform() const { return paper && paper->FreeTransformer() != nullptr; }

bool TDrawWindow::hasFreeTransform() const { return m_transformShown.load(); }

sPos TDrawWindow::CalcAutoScrollStep(sPos pos, sSize viewport, bool& scroll)
{
    const int32_t W = viewport.x, H = viewport.y, b = kAutoScrollBorder;
    scroll = !(pos.x >= b && pos.x < W - b && pos.y >= b && pos.y < H - b) && W > 2 * b && H > 2 * b;
    if (!scroll) return {0, 0};
    const int32_t cx = std::clamp(pos.x, b, W - b - 1), cy = std::clamp(pos.y, b, H - b - 1);
    return {kAutoScrollGain * std::clamp(cx - pos.x, -b, b), kAutoScrollGain * std::clamp(cy - pos.y, -b, b)};
}

// ---- start and end ----

void TDrawWindow::beginTransformTools(uint8_t subKind, bool layers)
{
    // A tool that a held key or button called up gives way first, with the operation it runs: the
    // transform's handlers then stay in force, and its end comes back to the palette's own tool.
    if (m_dispatch.isHookSysMode()) m_dispatch.unhookSysMode(true);
    setOtherTransformsAside();
    m_transformShown.store(true);
    m_transformEnded = false;
    TToolFormModel& tool = m_shell.tool();
    FLastToolSubKind = tool.FToolSubMode;
    if (layers) FMergeThread->setUpdateMode(umTransform);
    // Only stored: the window re-selects its handler itself, ending what ran.
    tool.FToolSubMode = subKind;
    m_transformSubKind = subKind;
    m_transformTools = true;
    m_dispatch.updateEventProcs(true);
    startTransformAutoScroll();
    if (TSelectTransform* t = paper->getSelectTransform()) {
        const sFPos pivot = t->getViewMarkerPoint(kMarkerPivot);
        m_shell.initTransformParam(*this, pivot.x, pivot.y);
    }
    m_canvas->update();
    // The panes, the menus and the option view follow the start.
    noticeTransformState();
}

void TDrawWindow::noticeTransformState()
{
    // Every start and every end passes here, so that what waits for a transform needs no caller
    // of its own to remember it.
    const bool running = isFreeTransform();
    if (running == m_transformNoticed) return;
    m_transformNoticed = running;
    m_shell.transformStateChanged(this);
}

void TDrawWindow::setOtherTransformsAside()
{
    // A drag's end may wait for the merge thread, taking events meanwhile.
    eachOtherDocument([](TDrawWindow& w) { w.setTransformAside(); });
}

void TDrawWindow::takeTransformTools()
{
    setOtherTransformsAside();
    if (!paper || !isFreeTransform() || m_transformTools || m_transformEnding) {
        // The handlers follow the palette's tool as it stands now: another document's transform
        // may have changed it since they were chosen, set aside just now or ended while it held
        // the tool; left on that transform's handlers, the mouse did nothing here.
        if (!anyButtonOperationRuns() && !isInKeyOnly()) m_dispatch.updateEventProcs(false);
        return;
    }
    // The transform's keys, its option frame and the palette's buttons act on the active document:
    // taken up by a press the window system made no activation of (the main window inactive), the
    // transform makes its document the active one, whose activation takes the tools.
    if (QMdiArea* area = mdiArea(); area && area->activeSubWindow() != this) {
        area->setActiveSubWindow(this);
        if (m_transformTools || !isFreeTransform()) return;
    }
    TToolFormModel& tool = m_shell.tool();
    FLastToolSubKind = tool.FToolSubMode;
    tool.FToolSubMode = m_transformSubKind;
    m_transformTools = true;
    m_dispatch.updateEventProcs(true);
    startTransformAutoScroll();
    // The option frame shows the transform as it was left.
    if (m_shell.activeDrawWindow() == this) {
        if (TSelectTransform* t = paper->getSelectTransform()) {
            const sFPos pivot = t->getViewMarkerPoint(kMarkerPivot);
            m_shell.initTransformParam(*this, pivot.x, pivot.y);
        }
        reportTransform();
    }
    m_shell.layersChanged();
    m_shell.updateOptionView();
    updateControls(nullptr);
}

void TDrawWindow::setTransformAside()
{
    if (!m_transformTools) return;
    endOperation();
    abandonTransformDrag();
    m_transformTools = false;
    if (m_autoScrollTimer) m_autoScrollTimer->stop();
    // The palette's tool changed by its own buttons meanwhile stays.
    TToolFormModel& tool = m_shell.tool();
    if (IsTransformSubKind(tool.FToolSubMode & 0x7F)) tool.FToolSubMode = FLastToolSubKind;
    m_dispatch.updateEventProcs(true);
    m_shell.updateOptionView();
}

void TDrawWindow::reportTransform()
{
    TSelectTransform* t = paper ? paper->getSelectTransform() : nullptr;
    if (!t) return;
    const sFPos pivot = t->getViewMarkerPoint(kMarkerPivot);
    double deg = double(t->lastOptAngle()) * 180.0 / 3.14159265358979323846;
    if (deg > 180.0) deg -= 360.0;
    if (deg <= -180.0) deg += 360.0;
    m_shell.setTransformValues(*this, pivot.x, pivot.y, t->scaleW(), t->scaleH(), float(deg), t->Perspective());
}

bool TDrawWindow::canBeginTransform() const
{
    // A transform waits for a drag under way, as the other commands do: the frame would take the
    // layer or the selection where the drag shows it, and its end puts them back where they stood
    // at the press, so the drag's move would be lost on screen while the recording kept it.
    return paper && !isFreeTransform() && canAcceptEditCmd(true, false, true) && !editingOperationRuns();
}

bool TDrawWindow::transformSelect()
{
    if (!canBeginTransform()) return false;
    {
        const CMergeHold hold(*this, false);
        std::lock_guard lk(m_docMutex);
        if (!paper->doSelectTransform()) return false;
    }
    beginTransformTools(tskTransformSelection, false);
    UpdatePaperView(nullptr, true);
    return true;
}

bool TDrawWindow::transformLayer()
{
    if (!canBeginTransform()) return false;
    if (paper->hasTransformTextLayer(paper->ActiveLayer())) ShowWarningMessage("テキストレイヤーの変形はできません。");
    bool started;
    {
        // The thread keeps off the document until the transform is shown: a pass begun before it
        // would compose the whole paper through the transform, one thread alone.
        const CMergeHold hold(*this, false);
        {
            std::lock_guard lk(m_docMutex);
            started = paper->doLayerTransform();
        }
        if (started) {
            beginTransformTools(tskTransformSelectionWithLayer, paper->isTransformImage());
            sRect frame{0, 0, 0, 0};
            {
                std::lock_guard lk(m_docMutex);
                paper->UpdateMergedImages(nullptr);
                paper->getSelectTransform()->getAllUpdateRect(frame);
            }
            // The layers take their place in the preview. What is stale beyond the frame is
            // composed where it is read (the view's level here at once); the thread makes the
            // frame's levels, the finer ones by halving level 0.
            if (paper->isTransformImage()) {
                FMergeThread->SetAllDoneMerge(true);
                StartMergeThread(frame, false);
            }
            UpdatePaperView(nullptr, true);
        }
    }
    if (!started) {
        ShowWarningMessage("レイヤー内に何も含まれていないため変形できません。");
        return false;
    }
    m_canvas->update();
    return true;
}

bool TDrawWindow::transformEnd(bool apply)
{
    // Ends once: a second request while the first runs (or after it) finds nothing to end.
    if (!paper || !isFreeTransform() || m_transformEnding) return false;
    if (m_dispatch.drawState.has(stLBtn) || m_dispatch.drawState.has(stRBtn) || m_dispatch.drawState.has(stMBtn))
        return false;
    m_transformEnding = true;
    const bool selection = paper->isTransformSelection();
    // An apply rebuilds every layer the frame moves: the wait cursor shows from the key on, until
    // the view shows the result.
    std::optional<CBusyCursor> busy;
    if (apply && paper->getSelectTransform()->modifyOriginal()) busy.emplace();
    bool changed = false;
    sRect update{0, 0, 0, 0};
    {
        // The window waits for the merge thread to be idle without handling any event: nothing
        // reaches this window until the transform has ended.
        const CMergeHold hold(*this, false);
        std::lock_guard lk(m_docMutex);
        const bool modified = apply && paper->getSelectTransform()->modifyOriginal();
        changed = paper->doTransformEnd(apply) && modified;
        if (paper->FreeTransformer() != nullptr) paper->doTransformEnd(false);
        update = paper->LastUpdateRect();
    }
    m_transformShown.store(false);
    m_transformDrag = false;
    FMergeThread->setFreeTransformDrag(false);
    if (m_autoScrollTimer) m_autoScrollTimer->stop();
    if (changed) setModified(true);
    UpdatePaperView(nullptr, selection);
    FMergeThread->setUpdateMode(umOutOfView);
    StartMergeThread(update, true);
    // A transform that waited while another document was worked on gave the palette's tool back
    // then. A tool the palette took meanwhile (the pen turned to its other end) stays with its own
    // sub-kind: the one from before the transform would have it act as that tool.
    if (m_transformTools && IsTransformSubKind(toolSubMode())) m_shell.tool().FToolSubMode = FLastToolSubKind;
    m_transformTools = false;
    m_dispatch.updateEventProcs(true);
    m_shell.layersChanged();
    m_shell.updateOptionView();
    updateControls(nullptr);
    m_canvas->update();
    m_transformEnding = false;
    m_transformEnded = true;
    noticeTransformState();
    return true;
}

int TDrawWindow::showTransformEndDialog()
{
    if (m_transformQuestion) return m_transformQuestion();
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(WarningCaption()),
                    QString::fromUtf8("変形を適用しますか？"), QMessageBox::NoButton, this);
    QPushButton* yes = box.addButton(QString::fromUtf8("適用する"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QString::fromUtf8("適用しない"), QMessageBox::NoRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.exec();
    if (box.clickedButton() == yes) return mrYes;
    if (box.clickedButton() == no) return mrNo;
    return mrCancel;
}

// ---- the option frame's operations ----

void TDrawWindow::transformChanged()
{
    if (!paper) return;
    refreshLevel();
    sBox vb = m_view.PaperBox2ViewBox(RectToBox(paper->LastUpdateRect()), 0);
    BoxInset(vb, -2);
    const bool shown = BoxClipToSize(vb, m_view.FViewportSize);
    if (paper->isTransformImage()) {
        // Every level changes where the frame was and is: marked before the view's level is
        // composed here, so that what the view shows stays composed. The thread makes the rest,
        // and above level 0 puts the finer picture in place of the first look the view shows; it
        // waits meanwhile, as its pass would hold the document band after band.
        const CMergeHold hold(*this, false);
        StartMergeThread(paper->LastUpdateRect(), false);
        if (shown) UpdatePaperView(&vb, paper->isTransformSelection());
    } else if (shown) {
        UpdatePaperView(&vb, paper->isTransformSelection());
    }
    m_canvas->update();
}

void TDrawWindow::changeTransformParamStart()
{
    // The merge thread reads the setting while it composes: it changes with the thread stopped.
    const CMergeHold hold(*this, false);
    if (TSelectTransform* t = paper ? paper->getSelectTransform() : nullptr) t->setAntiAliasType(aatNone);
}

void TDrawWindow::changeTransformParamEnd()
{
    TSelectTransform* t = paper ? paper->getSelectTransform() : nullptr;
    if (!t) return;
    const CMergeHold hold(*this, false);
    sRect frame{0, 0, 0, 0};
    {
        std::lock_guard lk(m_docMutex);
        t->setAntiAliasType(aatIntegration);
        t->calcTransformRect(frame);
    }
    // The frame's pixels were sampled the quick way while the value moved.
    if (paper->isTransformImage()) StartMergeThread(frame, false);
    UpdatePaperView(nullptr, paper->isTransformSelection());
    m_canvas->update();
}

bool TDrawWindow::transformCommand(const std::function<bool(TPaper&)>& cmd)
{
    if (!isFreeTransform()) return false;
    bool ok;
    {
        // A pass of the transform holds the document band after band: it stops first.
        const CMergeHold hold(*this, false);
        std::lock_guard lk(m_docMutex);
        ok = cmd(*paper);
    }
    if (ok) transformChanged();
    return ok;
}

bool TDrawWindow::setPerspectiveRatio(int32_t ratio)
{
    return transformCommand([&](TPaper& p) { return p.doTransformPerspective(uint16_t(std::clamp(ratio, 0, 100))); });
}

bool TDrawWindow::TransformFlipLR() { return transformCommand([](TPaper& p) { return p.doTransformFlipLR(); }); }

bool TDrawWindow::TransformFlipTB() { return transformCommand([](TPaper& p) { return p.doTransformFlipTB(); }); }

bool TDrawWindow::TransformRotate90() { return transformCommand([](TPaper& p) { return p.doTransformRotate90(); }); }

bool TDrawWindow::transformParam(eTransformType type, float x, float y, float angle)
{
    return transformCommand([&](TPaper& p) { return p.doTransform(type, x, y, angle); });
}

// ---- the drag group's transform branches ----

void TDrawWindow::buildDragProcs()
{
    SEventProcs& p = m_dispatch.table[tsgDrag];
    p.onLDown = [this](const SShiftState&, sPos pos) {
        if (IsTransformSubKind(toolSubMode())) transformDragStart(pos);
    };
    p.onLHold = [this](const SShiftState&, sPos pos) {
        if (!IsTransformSubKind(toolSubMode())) return;
        transformDrag(pos);
        // Every release stops auto-scroll; the next drag of a handle starts it again.
        startTransformAutoScroll();
    };
    p.onLUp = [this](const SShiftState&, sPos) {
        if (IsTransformSubKind(toolSubMode())) transformDragEnd();
    };
    p.onMouseMove = [this](const SShiftState&, sPos pos) {
        if (IsTransformSubKind(toolSubMode())) transformHover(pos);
    };
    p.onKeyDown = [this](int32_t key) {
        if (IsTransformSubKind(toolSubMode())) transformKeyMove(key);
    };
}

void TDrawWindow::transformDragStart(sPos pos)
{
    TSelectTransform* t = paper ? paper->getSelectTransform() : nullptr;
    if (!t) return;
    refreshLevel();
    const sFPos p = m_view.ViewPos2PaperPos(PointToFPos(pos), 0);
    // Said before the document is taken: a pass of the transform stops at its next band.
    FMergeThread->setFreeTransformDrag(true);
    {
        std::lock_guard lk(m_docMutex);
        t->setMarkerTypeInPos(p, kMarkerHitRadius / m_view.GetZoomLevel());
        paper->doTransformDragStart(p);
    }
    transformCursor(pos);
    m_transformDrag = true;
    m_transformLast = pos;
    m_dispatch.drawState.remove(stFirst);
}

void TDrawWindow::transformDrag(sPos pos)
{
    if (!m_transformDrag) return;
    // Moves that came while a step was drawn are all delivered before the posted step runs: it
    // takes the last of them, and the window never shows a backlog of positions.
    m_transformNext = pos;
    m_transformMoveWaits = true;
    if (m_transformStepPosted) return;
    m_transformStepPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_transformStepPosted = false;
            m_dispatch.guarded([this] { transformDragFlush(); });
        },
        Qt::QueuedConnection);
}

void TDrawWindow::transformDragFlush()
{
    if (!m_transformMoveWaits) return;
    m_transformMoveWaits = false;
    if (m_transformDrag) transformDragStep(m_transformNext);
}

void TDrawWindow::transformDragStep(sPos pos)
{
    if (!m_transformDrag || (pos.x == m_transformLast.x && pos.y == m_transformLast.y)) return;
    ++m_transformSteps;
    refreshLevel();
    const sFPos p = m_view.ViewPos2PaperPos(PointToFPos(pos), 0);
    const SKeyState k = currentKeys();
    {
        std::lock_guard lk(m_docMutex);
        paper->doTransformDrag(p, {k.shift, k.ctrl, k.alt});
    }
    m_transformLast = pos;
    transformCursor(pos);
    reportTransform();
    transformChanged();
}

void TDrawWindow::transformDragEnd()
{
    if (!m_transformDrag) return;
    // The frame ends where the pointer last was.
    transformDragFlush();
    m_dispatch.drawState.remove(stLBtn);
    {
        std::lock_guard lk(m_docMutex);
        paper->doTransformDragEnd();
    }
    m_transformDrag = false;
    // The view's level was composed here as the frame moved; the thread makes the other levels,
    // and the finer picture of the view's own when that is above level 0.
    FMergeThread->setFreeTransformDrag(false);
    transformChanged();
    m_dispatch.drawState.remove(stFirst);
}

void TDrawWindow::abandonTransformDrag()
{
    m_transformMoveWaits = false;
    if (!m_transformDrag) return;
    m_transformDrag = false;
    FMergeThread->setFreeTransformDrag(false);
    {
        std::lock_guard lk(m_docMutex);
        if (!paper || !paper->getSelectTransform()) return;
        paper->doTransformDragEnd();
    }
    // The levels the drag left to their first look are made as they are after any drag, the
    // view's own shown again once made.
    if (paper->isTransformImage()) {
        StartMergeThread(paper->LastUpdateRect(), false);
        FMergeThread->SetUpdateViewFlag();
    }
}

void TDrawWindow::toolFailed(bool outOfMemory)
{
    ShowWarningMessage(LoadResString(outOfMemory ? rsOutOfMemoryNotRun : rsExceptionNotRun));
    if (m_canvasTools) m_canvasTools->abandon();
    abandonTransformDrag();
}

void TDrawWindow::transformHover(sPos pos)
{
    if (m_spaceDown || !paper || !paper->getSelectTransform()) return;
    refreshLevel();
    const sFPos p = m_view.ViewPos2PaperPos(PointToFPos(pos), 0);
    paper->getSelectTransform()->setMarkerTypeInPos(p, kMarkerHitRadius / m_view.GetZoomLevel());
    transformCursor(pos);
}

void TDrawWindow::transformKeyMove(int32_t qtKey)
{
    sPos step{0, 0};
    switch (qtKey) {
        case Qt::Key_Left: step = {-1, 0}; break;
        case Qt::Key_Up: step = {0, -1}; break;
        case Qt::Key_Right: step = {1, 0}; break;
        case Qt::Key_Down: step = {0, 1}; break;
        default: return;
    }
    // A step is a paper pixel along the paper's axes, however the view is turned or mirrored. The
    // status bar and the marching ants wait while the frame moves (and stay still after it while
    // a press holds them until its release).
    const bool held = m_statusTimerHeld;
    enableStatusTimer(false);
    if (transformCommand([&](TPaper& p) { return p.doTransformKeyMove(step); })) reportTransform();
    enableStatusTimer(!held);
}

bool TDrawWindow::transformCursor(sPos pos)
{
    TSelectTransform* t = paper ? paper->getSelectTransform() : nullptr;
    if (!t || !m_canvas) return false;
    const TTransformMarker m = t->markerTypeNow();
    int32_t cursor = 0;
    if (m >= 0 && m < 8) {
        const SKeyState k = currentKeys();
        float a = 0;
        if (k.ctrl && !k.shift && !k.alt) {
            cursor = kCursorTransformCtrl;
        } else if (t->getCurAngle(m, TSelectTransform::getSymmetricMarker(m), a)) {
            // The double arrow nearest the handle's direction, of the four 45 degrees apart.
            const double d = Degrees(a);
            if (d < 22.5 || (d >= 157.5 && d < 202.5) || d >= 337.5) cursor = kCursorTransformScale0;
            else if ((d >= 22.5 && d < 67.5) || (d >= 202.5 && d < 247.5)) cursor = kCursorTransformScale0 + 1;
            else if ((d >= 67.5 && d < 112.5) || (d >= 247.5 && d < 292.5)) cursor = kCursorTransformScale0 + 2;
            else cursor = kCursorTransformScale0 + 3;
        } else {
            return false;
        }
    } else if (m == kMarkerPivot) {
        cursor = kCursorTransformAnchor;
    } else if (m == kMarkerInside) {
        cursor = kCursorTransformRect;
    } else if (m == kMarkerOutside) {
        // The turning arrow whose bow faces the pointer as seen from the pivot.
        const sFPos c = m_view.PaperPos2ViewPos(t->getViewMarkerPoint(kMarkerPivot), 0);
        const double deg = std::atan2(double(c.y) - pos.y, double(pos.x) - c.x) * 180.0 / 3.14159265358979;
        cursor = kCursorTransformRot0 + int32_t(std::lround((deg < 0 ? deg + 360.0 : deg) / 45.0)) % 8;
    } else {
        return false;
    }
    setCanvasCursor(cursor);
    return true;
}

void TDrawWindow::startTransformAutoScroll()
{
    if (!m_autoScrollTimer) {
        m_autoScrollTimer = new QTimer(this);
        m_autoScrollTimer->setInterval(100);
        QObject::connect(m_autoScrollTimer, &QTimer::timeout, this,
                         [this] { m_dispatch.guarded([this] { transformAutoScroll(); }); });
    }
    if (!m_autoScrollTimer->isActive()) m_autoScrollTimer->start();
}

void TDrawWindow::transformAutoScroll()
{
    // Only while a handle is dragged with the button held.
    if (!m_transformDrag || !(QApplication::mouseButtons() & Qt::LeftButton) || !AppProfile().useAutoScroll) return;
    const sPos pos = cursorClientPos();
    bool scroll = false;
    const sPos step = CalcAutoScrollStep(pos, m_view.FViewportSize, scroll);
    if (!scroll || (step.x == 0 && step.y == 0)) return;
    // A move that waits was made in the view before the scroll.
    transformDragFlush();
    ShiftPaperView(-step.x, -step.y);
    SetThreadViewRect();
    m_transformLast = {m_transformLast.x + step.x, m_transformLast.y + step.y};
    transformDragStep(pos);
    m_canvas->update();
}

// ---- the frame ----

void TDrawWindow::drawTransformFrame(const sBox& box)
{
    TSelectTransform* t = paper ? paper->getSelectTransform() : nullptr;
    if (!t) return;
    refreshLevel();
    auto v = [&](int32_t i) {
        const sFPos p = m_view.PaperPos2ViewPos(t->getViewMarkerPoint(i), 0);
        return QPointF(std::floor(p.x), std::floor(p.y));
    };
    QImage wrap = WrapBuffer(*FVRAMImage);
    QPainter painter(&wrap);
    painter.setClipRect(box.x, box.y, box.w, box.h);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(QColor(kFrameXor), 0));
    painter.setBrush(Qt::NoBrush);
    // The toolkit's outlines cover their boxes' right and bottom edges, so a box 7 wide gives the
    // 8 x 8 marks of (x - 4, y - 4) .. (x + 4, y + 4) with those edges left out; its lines cover
    // their last points, so the cross's arms from x - 4 to x + 4 stop a pixel short of x + 4.
    const QPointF c = v(kMarkerPivot);
    painter.drawEllipse(QRectF(c.x() - 4, c.y() - 4, 7, 7));
    painter.drawLine(QPointF(c.x() - 4, c.y()), QPointF(c.x() + 3, c.y()));
    painter.drawLine(QPointF(c.x(), c.y() - 4), QPointF(c.x(), c.y() + 3));
    const QPointF outline[5] = {v(3), v(0), v(1), v(2), v(3)};
    painter.drawPolyline(outline, 5);
    for (int32_t i = 0; i < 8; ++i) {
        const QPointF q = v(i);
        painter.drawRect(QRectF(q.x() - 4, q.y() - 4, 7, 7));
    }
}
