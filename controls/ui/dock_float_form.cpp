/*
 * Keeps tool windows that hold dockable panels in stacked panes, and carries a panel from one to
 * another by dragging. A TDockFloatForm draws its own frame and caption, stacks its panes in a
 * client widget and takes its size limits from them. TDockFloatManager owns the windows, hides and
 * restores them together, snaps them and runs the drag: beginPanelDrag, then movePanelDrag for the
 * moves, then endPanelDrag, which docks the panel, gives it a new window or cancels. A pane or
 * window taken out is deleted through the event loop, as its own code may still be running.
 */
#include "controls/ui/dock_float_form.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

#include "controls/dock_geometry.h"
#include "controls/ui/qt_graphic.h"

namespace {

// TRect's right and bottom lie one past the last pixel, while QRect::right() is the last pixel
// itself, so they are made from the width: left 10 and width 100 give 110, not 109. ToQRect undoes
// it exactly.
TRect ToTRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

constexpr int32_t kUnlimited = QWIDGETSIZE_MAX;

}  // namespace

// ================================================================ the window

TDockFloatForm::TDockFloatForm(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint)
{
    EnsureControlLibrary();
    setFont(DefaultUIQFont());
    // Moves without a button must arrive too, for the cursor shape over the frame.
    setMouseTracking(true);
    FClient = new QWidget(this);
    FClient->setAutoFillBackground(true);
    QPalette pal = FClient->palette();
    pal.setColor(QPalette::Window, ToQColor(SysColor32BtnFace));
    FClient->setPalette(pal);
    setClientSize(196, 91);
}

TDockFloatForm::~TDockFloatForm()
{
    // The panels are not ours: they leave before the panes go.
    for (TDockViewManager* p : FPanes)
        while (p->Count() > 0) {
            TCustomDockView* v = p->GetView(p->Count() - 1);
            p->RemoveTab(v);
        }
}

void TDockFloatForm::setCaption(const QString& caption)
{
    FCaption = caption;
    update();
}

QSize TDockFloatForm::clientSize() const { return FClient->size(); }

void TDockFloatForm::setClientSize(int32_t w, int32_t h)
{
    resize(w + 2 * kFrame, h + 2 * kFrame + kCaptionHeight);
}

QRect TDockFloatForm::clientRectGlobal() const { return QRect(FClient->mapToGlobal(QPoint(0, 0)), FClient->size()); }

void TDockFloatForm::layoutClient()
{
    FClient->setGeometry(kFrame, kFrame + kCaptionHeight, std::max(1, width() - 2 * kFrame),
                         std::max(1, height() - 2 * kFrame - kCaptionHeight));
}

void TDockFloatForm::resizeEvent(QResizeEvent*)
{
    layoutClient();
    // SetAligns resizes the window itself and lays out the panes afterwards; its own resize must
    // not start another round.
    if (!FAligning) AlignPanes(false);
}

int32_t TDockFloatForm::IndexOf(const TDockViewManager* pane) const
{
    const auto it = std::find(FPanes.begin(), FPanes.end(), pane);
    return it == FPanes.end() ? -1 : int32_t(it - FPanes.begin());
}

int32_t TDockFloatForm::IndexOf(const TCustomDockView* view) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (FPanes[size_t(i)]->IndexOf(view) >= 0) return i;
    return -1;
}

TDockViewManager* TDockFloatForm::InsertPane(int32_t index)
{
    auto* pane = new TDockViewManager(FClient);
    // An index outside the panes, such as -1 or Count, appends.
    if (IsValidIndex(index))
        FPanes.insert(FPanes.begin() + index, pane);
    else
        FPanes.push_back(pane);
    // A child added to a window already on screen stays hidden until shown.
    pane->show();
    AlignPanes(false);
    return pane;
}

int32_t TDockFloatForm::RemovePane(TDockViewManager* pane)
{
    const int32_t idx = IndexOf(pane);
    if (idx < 0) return -1;
    FPanes.erase(FPanes.begin() + idx);
    // The pane may be running the gesture that emptied it: it goes after the event.
    pane->hide();
    pane->deleteLater();
    // The last pane takes the window with it. RemoveForm only schedules the deletion, so the
    // object is still there for the return below.
    if (!FPanes.empty())
        AlignPanes(true);
    else if (TDockFloatManager* m = FManager)
        m->RemoveForm(this);
    return idx;
}

TCustomDockView* TDockFloatForm::DockView(int32_t index, TCustomDockView* view)
{
    TDockViewManager* pane = IsValidIndex(index) ? GetPane(index) : AddPane();
    pane->AddTab(view);
    return view;
}

TCustomDockView* TDockFloatForm::UnDockView(TCustomDockView* view)
{
    const int32_t idx = IndexOf(view);
    if (idx < 0) return view;
    ClearAligns();
    GetPane(idx)->RemoveTab(view);
    return view;
}

void TDockFloatForm::ShowPaneView(TDockViewManager* pane, int32_t index)
{
    if (IndexOf(pane) < 0) return;
    ClearAligns();
    pane->show();
    pane->setActiveIndex(index);
    ShowMM();
}

void TDockFloatForm::ShowMM()
{
    // Showing may move or resize the window, so the place it had is put back.
    const QRect g = geometry();
    ShowNotMinimized(this);
    if (geometry() != g) setGeometry(g);
}

void TDockFloatForm::ClearAligns()
{
    for (int32_t i = Count() - 1; i >= 0; --i) {
        TDockViewManager* p = FPanes[size_t(i)];
        p->setFirst(i == 0);
        p->setLast(i == Count() - 1);
    }
}

int32_t TDockFloatForm::SetAligns(bool adjust)
{
    // A nested call, from a resize made below, answers 0 and leaves the panes to the outer one.
    if (FAligning) return 0;
    FAligning = true;
    // The window's limits follow its panes.
    const int32_t minW = CalcMinClientWidth(), maxW = CalcMaxClientWidth();
    const int32_t minH = CalcMinClientHeight(), maxH = CalcMaxClientHeight();
    // The limits go in before the resize, or Qt would hold the new size to the old ones. A maximum
    // of 0 stands for no limit.
    setMinimumSize(std::max(minW, 1) + 2 * kFrame, std::max(minH, 1) + 2 * kFrame + kCaptionHeight);
    setMaximumSize(maxW > 0 ? maxW + 2 * kFrame : kUnlimited,
                   maxH > 0 ? maxH + 2 * kFrame + kCaptionHeight : kUnlimited);
    const int32_t h = CalcClientHeight();
    if (adjust && Count() > 0) setClientSize(std::max(clientSize().width(), minW), h);
    layoutClient();
    const int32_t cw = clientSize().width(), ch = clientSize().height();
    int32_t y = 0;
    // AlignPane returns where the next pane starts. Only the last gets the client height, the
    // others 0, so it alone can take up the rest.
    for (int32_t i = 0; i < Count(); ++i) y = FPanes[size_t(i)]->AlignPane(y, cw, i == Count() - 1 ? ch : 0);
    FAligning = false;
    return y;
}

int32_t TDockFloatForm::CalcClientHeight() const
{
    int32_t h = 0;
    for (const TDockViewManager* p : FPanes) h += p->GetPaneHeight();
    return h;
}

int32_t TDockFloatForm::CalcMinClientWidth() const
{
    int32_t w = 0;
    for (const TDockViewManager* p : FPanes) w = std::max(w, p->GetMinPaneWidth());
    return w;
}

int32_t TDockFloatForm::CalcMaxClientWidth() const
{
    int32_t w = 0;
    for (const TDockViewManager* p : FPanes) w = std::max(w, p->GetMaxPaneWidth());
    return w;
}

int32_t TDockFloatForm::CalcMinClientHeight() const
{
    if (FPanes.empty()) return 0;
    // Only the last pane gives way when the window shrinks; the others count at their present
    // height. Heights 100 and 80 above a last pane with minimum 40 give 220.
    int32_t h = FPanes.back()->GetMinPaneHeight();
    for (size_t i = 0; i + 1 < FPanes.size(); ++i) h += FPanes[i]->GetPaneHeight();
    return h;
}

int32_t TDockFloatForm::CalcMaxClientHeight() const
{
    if (FPanes.empty()) return 0;
    const int32_t last = FPanes.back()->GetMaxPaneHeight();
    if (last == 0) return 0;
    int32_t h = last;
    for (size_t i = 0; i + 1 < FPanes.size(); ++i) h += FPanes[i]->GetPaneHeight();
    return h;
}

bool TDockFloatForm::Collapsed() const
{
    // True for a window without panes, which setCollapsed tests for itself. If only some panes are
    // collapsed this is false, so the first double click on the caption collapses the rest and the
    // second opens all.
    return std::all_of(FPanes.begin(), FPanes.end(), [](const TDockViewManager* p) { return p->Collapsed(); });
}

void TDockFloatForm::setCollapsed(bool v)
{
    if (v == Collapsed() || FPanes.empty()) return;
    ClearAligns();
    for (TDockViewManager* p : FPanes)
        for (int32_t i = 0; i < p->Count(); ++i) p->GetView(i)->setCollapsed(v);
    SetAligns(true);
}

int32_t TDockFloatForm::PointToIndex(QPoint pos) const
{
    int32_t y = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        const TDockViewManager* p = FPanes[size_t(i)];
        const TCustomDockView* v = p->GetView(p->ActiveIndex());
        // A pane counts as its tab strip and active view. With totals of 100 and 70, y 120 lies in
        // 100 to 169 and gives index 1; y 170 gives -1.
        const int32_t h = p->stripHeight() + (v ? v->viewHeight() : 0);
        if (pos.y() >= y && pos.y() < y + h) return i;
        y += h;
    }
    return -1;
}

int32_t TDockFloatForm::CalcDockRect(QRect& dockRect, QPoint pos) const
{
    if (FPanes.empty()) return -1;
    std::vector<int32_t> heights;
    for (const TDockViewManager* p : FPanes) heights.push_back(p->GetPaneHeight());
    // The index says one of three things. With 3 panes, 0 to 2 mean into that pane, 3 to 5 mean
    // before pane 0 to 2, and anything else means below the last. endPanelDrag reads it the same
    // way.
    const int32_t index = DockIndexAt(heights, pos.y());
    QRect r;
    if (IsValidIndex(index))
        r = GetPane(index)->GetDockRect(0);
    else if (IsValidIndex(index - Count()))
        r = GetPane(index - Count())->GetDockRect(-1);
    else
        r = FPanes.back()->GetDockRect(1);
    dockRect = QRect(FClient->mapToGlobal(r.topLeft()), r.size());
    return index;
}

// ---------------------------------------------------------------- the frame of our own

QRect TDockFloatForm::closeButtonRect() const
{
    // One pixel inside the caption's right end; painting and hit test share it, so they agree.
    return QRect(width() - kFrame - kCaptionHeight + 1, kFrame + 1, kCaptionHeight - 2, kCaptionHeight - 2);
}

TDockFloatForm::EDragPart TDockFloatForm::partAt(QPoint p) const
{
    // The frame runs round the caption too, as a sizing frame does: every edge and corner sizes.
    const int32_t W = width(), H = height();
    const bool left = p.x() < kFrame, right = p.x() >= W - kFrame;
    const bool top = p.y() < kFrame, bottom = p.y() >= H - kFrame;
    // Top and bottom are asked with the sides so that the corners are found, and the frame before
    // the caption, so that the edge beside the caption sizes instead of moving.
    if (top) return left ? dpTopLeft : right ? dpTopRight : dpTop;
    if (bottom) return left ? dpBottomLeft : right ? dpBottomRight : dpBottom;
    if (left) return dpLeft;
    if (right) return dpRight;
    if (p.y() < kFrame + kCaptionHeight) return closeButtonRect().contains(p) ? dpClose : dpMove;
    return dpNone;
}

void TDockFloatForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    DrawRaisedFrame(p, r, ToQColor(SysColor32BtnFace));
    const QRect cap(kFrame, kFrame, width() - 2 * kFrame, kCaptionHeight);
    const bool active = isActiveWindow();
    p.fillRect(cap, ToQColor(active ? SysColor32ActiveCaption : SysColor32InactiveCaption));
    QFont f = font();
    f.setPixelSize(kCaptionHeight - 3);
    p.setFont(f);
    p.setPen(ToQColor(active ? SysColor32CaptionText : SysColor32InactiveCaptionText));
    if (!FCaption.isEmpty()) p.drawText(cap.adjusted(3, 0, -kCaptionHeight, 0), Qt::AlignLeft | Qt::AlignVCenter, FCaption);
    // The close box: a small cross.
    const QRect cb = closeButtonRect();
    p.fillRect(cb, ToQColor(SysColor32BtnFace));
    p.setPen(ToQColor(SysColor32WindowText));
    p.drawLine(cb.left() + 3, cb.top() + 3, cb.right() - 3, cb.bottom() - 3);
    p.drawLine(cb.right() - 3, cb.top() + 3, cb.left() + 3, cb.bottom() - 3);
}

void TDockFloatForm::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    FDragPart = partAt(e->position().toPoint());
    FPressGlobal = e->globalPosition().toPoint();
    // Later moves are reckoned from this geometry, not from the last step, so snapping and limits
    // do not add up. The window has no system frame, so it is also what setGeometry takes.
    FPressGeometry = frameGeometry();
    FMovingPosition = FPressGlobal - FPressGeometry.topLeft();
}

void TDockFloatForm::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint g = e->globalPosition().toPoint();
    if (!(e->buttons() & Qt::LeftButton) || FDragPart == dpNone || FDragPart == dpClose) {
        switch (partAt(e->position().toPoint())) {
            case dpLeft:
            case dpRight: setCursor(Qt::SizeHorCursor); break;
            case dpTop:
            case dpBottom: setCursor(Qt::SizeVerCursor); break;
            case dpTopRight:
            case dpBottomLeft: setCursor(Qt::SizeBDiagCursor); break;
            case dpTopLeft:
            case dpBottomRight: setCursor(Qt::SizeFDiagCursor); break;
            default: unsetCursor(); break;
        }
        return;
    }
    if (FDragPart == dpMove) {
        QRect r(g - FMovingPosition, FPressGeometry.size());
        // true leaves this window out of the snap targets, or it would stick to its own edges.
        if (TDockFloatManager* m = FManager) m->SnapRect(r, this, true);
        move(r.topLeft());
        return;
    }
    const QPoint d = g - FPressGlobal;
    QRect r = FPressGeometry;
    // The edge held follows the pointer within the window's limits; the opposite edge stays.
    const auto span = [](int32_t v, int32_t lo, int32_t hi) { return std::clamp(v, lo, std::max(lo, hi)); };
    const int32_t minW = minimumWidth(), maxW = maximumWidth(), minH = minimumHeight(), maxH = maximumHeight();
    // QRect::right() is the last pixel, hence the + 1: left 100 and width 200 with the pointer 50
    // to the left give width 250 and left 300 - 250 = 50, and the right edge stays at 299.
    if (FDragPart == dpLeft || FDragPart == dpTopLeft || FDragPart == dpBottomLeft)
        r.setLeft(r.right() + 1 - span(r.width() - d.x(), minW, maxW));
    if (FDragPart == dpRight || FDragPart == dpTopRight || FDragPart == dpBottomRight)
        r.setWidth(span(r.width() + d.x(), minW, maxW));
    if (FDragPart == dpTop || FDragPart == dpTopLeft || FDragPart == dpTopRight)
        r.setTop(r.bottom() + 1 - span(r.height() - d.y(), minH, maxH));
    if (FDragPart == dpBottom || FDragPart == dpBottomLeft || FDragPart == dpBottomRight)
        r.setHeight(span(r.height() + d.y(), minH, maxH));
    setGeometry(r);
}

void TDockFloatForm::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    const EDragPart part = FDragPart;
    FDragPart = dpNone;
    // A release off the button cancels the click. The window is only hidden and stays with its
    // manager.
    if (part == dpClose && closeButtonRect().contains(e->position().toPoint())) hide();
}

void TDockFloatForm::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The event is not passed on as a press, as Qt's default would do, so the second click starts
    // no move.
    if (e->button() == Qt::LeftButton && partAt(e->position().toPoint()) == dpMove) setCollapsed(!Collapsed());
}

void TDockFloatForm::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange) update(QRect(0, 0, width(), kFrame + kCaptionHeight));
}

void TDockFloatForm::wheelEvent(QWheelEvent* e)
{
    TDockFloatManager* m = FManager;
    if (m && m->OnUnhandledWheel && m->OnUnhandledWheel(e))
        e->accept();
    else
        e->ignore();
}

// ================================================================ the manager

TDockFloatManager::TDockFloatManager(QWidget* owner) : QObject(owner), FOwner(owner) {}

TDockFloatManager::~TDockFloatManager()
{
    delete FOutline;
    for (TDockFloatForm* f : FForms) delete f;
}

TDockFloatForm* TDockFloatManager::AddForm()
{
    auto* f = new TDockFloatForm(FOwner);
    if (AddForm(f) == nullptr) {
        delete f;
        return nullptr;
    }
    return f;
}

TDockFloatForm* TDockFloatManager::AddForm(TDockFloatForm* form)
{
    if (form == nullptr || IndexOf(form) >= 0) return nullptr;
    FForms.push_back(form);
    form->setManager(this);
    return form;
}

int32_t TDockFloatManager::RemoveForm(TDockFloatForm* form)
{
    const int32_t idx = IndexOf(form);
    if (idx < 0) return -1;
    // Off the list first, so formAt and SnapRect no longer meet it, and without a manager it
    // cannot call back. The deletion waits for the event loop, since RemovePane gets here from
    // inside the window.
    FForms.erase(FForms.begin() + idx);
    form->hide();
    form->setManager(nullptr);
    form->deleteLater();
    return idx;
}

bool TDockFloatManager::RemoveView(TCustomDockView* view)
{
    TDockFloatForm* f = view ? view->DockFloatForm() : nullptr;
    if (f == nullptr || IndexOf(f) < 0) return false;
    f->UnDockView(view);
    return true;
}

int32_t TDockFloatManager::IndexOf(const TDockFloatForm* form) const
{
    const auto it = std::find(FForms.begin(), FForms.end(), form);
    return it == FForms.end() ? -1 : int32_t(it - FForms.begin());
}

bool TDockFloatManager::SnapRect(QRect& r, const TDockFloatForm* form, bool flag) const
{
    std::vector<TRect> monitors, others;
    for (const QScreen* s : QGuiApplication::screens()) monitors.push_back(ToTRect(s->geometry()));
    TRect main{0, 0, 0, 0};
    bool hasMain = false;
    if (mainClientRect) {
        main = ToTRect(mainClientRect());
        hasMain = true;
    } else if (QWidget* o = FOwner) {
        main = ToTRect(QRect(o->mapToGlobal(QPoint(0, 0)), o->size()));
        hasMain = true;
    }
    // flag leaves the given window out. Window moves pass true; a dragged panel passes false, so
    // its outline can snap to the window it comes from.
    for (const TDockFloatForm* f : FForms)
        if (f->isVisible() && !(flag && f == form)) others.push_back(ToTRect(f->frameGeometry()));
    TRect t = ToTRect(r);
    // The :: is needed, as the member of the same name would hide the function.
    const bool snapped = ::SnapRect(t, monitors, hasMain ? &main : nullptr, others);
    r = ToQRect(t);
    return snapped;
}

void TDockFloatManager::Minimize()
{
    for (TDockFloatForm* f : FForms) {
        // On a second call without Restore, a window already hidden keeps what the first call
        // stored; storing again would mark it invisible and Restore would leave it hidden. One
        // shown in between is stored anew.
        if (!(FMinimized && !f->isVisible())) {
            f->setRestoreVisible(f->isVisible());
            f->setRestoreGeometry(f->geometry());
        }
        f->hide();
    }
    FMinimized = true;
}

void TDockFloatManager::Restore()
{
    for (TDockFloatForm* f : FForms)
        if (f->RestoreVisible()) ShowAgainAt(f, f->RestoreGeometry());
    FMinimized = false;
    if (QWidget* o = FOwner) o->activateWindow();
}

void ShowNotMinimized(QWidget* w)
{
    // A window manager that iconifies the main window's transients along with it leaves each
    // palette window minimised in the toolkit's state while the main window's minimise hides it.
    // Shown in that state it would be mapped iconic, and the manager would iconify its whole group
    // again, the main window with it.
    if (w->windowState() & Qt::WindowMinimized) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->show();
}

void ShowAgainAt(QWidget* w, QRect g)
{
    ShowNotMinimized(w);
    if (w->geometry() != g) w->setGeometry(g);
    // A window manager that takes the shown window into a new frame may report it for a moment at
    // the frame's corner, and the toolkit then takes that corner for the window's place: the place
    // stored at the end of the run, and the one a later layout starts from, would be the screen's
    // corner while the window still shows where it was. Once those reports are through, the place
    // is set again where they moved it.
    for (const int ms : {50, 250, 1000})
        QTimer::singleShot(ms, w, [w, g] {
            // Put back only when the corner moved and the size is still that of g; a window hidden
            // or resized meanwhile is left alone. The timer is bound to w and dies with it.
            if (w->isVisible() && w->geometry().topLeft() != g.topLeft() && w->size() == g.size()) w->setGeometry(g);
        });
}

TDockFloatForm* TDockFloatManager::formAt(QPoint global) const
{
    // From the end of the list, so the window added last wins where two overlap.
    for (auto it = FForms.rbegin(); it != FForms.rend(); ++it)
        if ((*it)->isVisible() && (*it)->frameGeometry().contains(global)) return *it;
    return nullptr;
}

QRect TDockFloatManager::floatRect(const TCustomDockView* v, QPoint global) const
{
    const QSize s(v->width() + 2 * TDockFloatForm::kFrame,
                  v->viewHeight() + kDockStripHeight + 2 * TDockFloatForm::kFrame + TDockFloatForm::kCaptionHeight);
    // A panel dropped near a screen's edge gets its window wholly on that screen, so that its
    // buttons at the bottom stay in reach.
    return OnScreen(QRect(global - FDragOffset, s), global);
}

// The outline may lie under the pointer during the drag, so it must take neither the mouse nor the
// focus. The keyboard stays where it was, and with it the Escape that eventFilter waits for.
TDockOutline::TDockOutline()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void TDockOutline::place(const QRect& global)
{
    // The mask is tested too, as the first rectangle may equal the window's geometry before a band
    // was cut.
    if (global == geometry() && !mask().isEmpty()) return;
    setGeometry(global);
    // Only the band is the window's: what lies inside the frame shows through.
    const QRect all(QPoint(0, 0), global.size());
    // A rectangle thinner than two bands has an empty inside and is drawn whole.
    setMask(QRegion(all).subtracted(QRegion(all.adjusted(kFrameWidth, kFrameWidth, -kFrameWidth, -kFrameWidth))));
}

void TDockOutline::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.fillRect(rect(), QBrush(Qt::black, Qt::Dense4Pattern));
}

QRect OnScreen(QRect r, QPoint at)
{
    const QScreen* sc = QGuiApplication::screenAt(at);
    if (sc == nullptr) sc = QGuiApplication::primaryScreen();
    if (sc == nullptr) return r;
    const QRect a = sc->availableGeometry();
    // Right and bottom first, left and top last, so a rectangle too large for the screen keeps its
    // top left corner in view. On a screen ending at 1919, left 1800 and width 300 end at 2099 and
    // move to left 1620.
    r.moveRight(std::min(r.right(), a.right()));
    r.moveBottom(std::min(r.bottom(), a.bottom()));
    r.moveLeft(std::max(r.left(), a.left()));
    r.moveTop(std::max(r.top(), a.top()));
    return r;
}

void TDockFloatManager::beginPanelDrag(TCustomDockView* view, QPoint global)
{
    FDragView = view;
    const TDockFloatForm* f = view->DockFloatForm();
    // Where the pointer holds the old window, so that the new one hangs from it alike: pointer
    // 500, 300 and corner 450, 280 give 50, 20. A panel in no such window hangs by its corner.
    FDragOffset = f ? global - f->frameGeometry().topLeft() : QPoint(0, 0);
    FDragRect = QRect();
    if (FOutline == nullptr) FOutline = new TDockOutline;
    // On the application, so Escape is seen whichever of its widgets has the focus; endPanelDrag
    // takes the filter off again.
    qApp->installEventFilter(this);
}

QWidget* TDockFloatManager::outlineWindow() const { return FOutline; }

bool TDockFloatManager::eventFilter(QObject* watched, QEvent* e)
{
    if (FDragView && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        endPanelDrag(QCursor::pos(), false);
        return true;
    }
    return QObject::eventFilter(watched, e);
}

void TDockFloatManager::movePanelDrag(QPoint global)
{
    if (FDragView == nullptr) return;
    TDockFloatForm* target = formAt(global);
    QRect r;
    if (target && target->Count() > 0) {
        target->CalcDockRect(r, target->client()->mapFromGlobal(global));
    } else {
        r = floatRect(FDragView, global);
        SnapRect(r, FDragView->DockFloatForm(), false);
    }
    FDragTarget = target;
    FDragRect = r;
    if (TDockOutline* o = FOutline) {
        o->place(r);
        o->show();
    }
}

void TDockFloatManager::endPanelDrag(QPoint global, bool drop)
{
    if (FOutline) FOutline->hide();
    qApp->removeEventFilter(this);
    TCustomDockView* view = FDragView;
    // Cleared before any docking, so a second call for the same drag ends at the null test.
    FDragView = nullptr;
    FDragRect = QRect();
    if (view == nullptr) return;
    TDockViewManager* oldPane = view->DockViewManager();
    // The pane's press is spent either way: the button's release, still to come after a cancel,
    // drops nothing and starts nothing.
    if (oldPane) oldPane->cancelDrag();
    if (!drop) return;
    TDockFloatForm* oldForm = view->DockFloatForm();
    TDockFloatForm* target = formAt(global);
    if (target == nullptr) {
        // Outside every window: a window of its own at the outline.
        QRect r = floatRect(view, global);
        SnapRect(r, oldForm, false);
        // Made before the panel leaves its old window, so that on failure it stays docked there.
        TDockFloatForm* f = AddForm();
        if (f == nullptr) return;
        if (oldForm) oldForm->UnDockView(view);
        f->setGeometry(r);
        view->setViewHeight(view->viewHeight());
        f->DockView(-1, view);
        f->ShowMM();
    } else if (target == oldForm && oldForm->Count() == 1 && oldPane && oldPane->Count() == 1) {
        // The only panel of a window was dropped on that window: there is nowhere to move it, so
        // its pane just opens.
        oldPane->setCollapsed(false);
    } else {
        QRect r;
        const int32_t index = target->CalcDockRect(r, target->client()->mapFromGlobal(global));
        // With 2 panes, index 3 inserts before pane 1. A new pane is made before the panel leaves
        // its old one, so the target window has a pane throughout.
        TDockViewManager* pane =
            target->IsValidIndex(index) ? target->GetPane(index) : target->InsertPane(index - target->Count());
        if (pane == oldPane) {
            pane->setCollapsed(false);
        } else {
            if (oldForm) oldForm->UnDockView(view);
            // The position is looked up again, as UnDockView may have led to the old pane's
            // removal and shifted the others.
            target->DockView(target->IndexOf(pane), view);
            target->ShowMM();
        }
    }
    // Raised after a finished drop, also one that only opened a pane; a cancelled drag has
    // returned before.
    if (OnLayoutChange) OnLayoutChange();
}
