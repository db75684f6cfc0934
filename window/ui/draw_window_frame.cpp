// The frame of a document window: its menu without the size command (the corner grip sizes it),
// the corner between the scroll bars filled and made a size grip, and its maximised or normal
// state, which the next document window takes and which lays the others out again when it ends.
// While the view may not change, the frame holds: no drag, grip, menu command or button moves,
// sizes, minimises or maximises it.
#include <QCoreApplication>
#include <QGridLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSizeGrip>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include "base/profile.h"
#include "window/ui/draw_canvas.h"
#include "window/ui/draw_window.h"
#include "window/ui/view_scroll_bar.h"

namespace {

// The states a frame command changes; the active mark comes and goes with the focus.
constexpr Qt::WindowStates kFrameStates = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

// The corner grip sizes the window only while its frame is free.
class THeldSizeGrip : public QSizeGrip {
public:
    THeldSizeGrip(QWidget* parent, std::function<bool()> held) : QSizeGrip(parent), m_held(std::move(held)) {}

protected:
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (m_held()) {
            e->accept();
            return;
        }
        QSizeGrip::mouseMoveEvent(e);
    }

private:
    std::function<bool()> m_held;
};

}  // namespace

void TDrawWindow::buildFrame()
{
    // The size command goes: the frame's edges and the corner grip size the window. The menu
    // offers the window's own commands and nothing more, so the toolkit's "stay on top" goes too.
    if (QMenu* frame = systemMenu()) {
        const QString size = QCoreApplication::translate("QMdiSubWindow", "&Size");
        const QString onTop = QCoreApplication::translate("QMdiSubWindow", "Stay on &Top");
        for (QAction* a : frame->actions())
            if (a->text() == size || a->text() == onTop) frame->removeAction(a);
        // The move command would hand the arrow keys to the frame, and its Esc would end the key
        // move without keeping it: while the frame holds, the command stands greyed.
        const QString move = QCoreApplication::translate("QMdiSubWindow", "&Move");
        for (QAction* a : frame->actions())
            if (a->text() == move) {
                connect(frame, &QMenu::aboutToShow, a, [this, a] {
                    m_frameMoveWasEnabled = a->isEnabled();
                    if (frameHeld()) a->setEnabled(false);
                });
                connect(frame, &QMenu::aboutToHide, a, [this, a] { a->setEnabled(m_frameMoveWasEnabled); });
            }
    }
    auto* corner = new THeldSizeGrip(m_client, [this] { return frameHeld(); });
    // The square between the bars is as large as they are thick, whatever the grip would like.
    corner->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    corner->setMinimumSize(0, 0);
    corner->setAutoFillBackground(true);
    corner->setBackgroundRole(QPalette::Button);
    if (auto* grid = qobject_cast<QGridLayout*>(m_client->layout())) grid->addWidget(corner, 1, 1);
    m_scrollCorner = corner;
    showScrollBars(AppProfile().showScrollBar);
}

void TDrawWindow::showScrollBars(bool show)
{
    m_hbar->setVisible(show);
    m_vbar->setVisible(show);
    if (m_scrollCorner) m_scrollCorner->setVisible(show);
}

void TDrawWindow::changeEvent(QEvent* e)
{
    if (e->type() != QEvent::WindowStateChange) {
        QMdiSubWindow::changeEvent(e);
        return;
    }
    const auto* change = static_cast<QWindowStateChangeEvent*>(e);
    // The state put back below comes here as an override: the frame never laid itself out for the
    // change it undoes, and there is nothing to weigh.
    if (change->isOverride()) {
        QMdiSubWindow::changeEvent(e);
        return;
    }
    const Qt::WindowStates from = change->oldState() & kFrameStates;
    const Qt::WindowStates to = windowState() & kFrameStates;
    // The command is swallowed before the frame lays itself out for it.
    if (from != to && frameHeld()) {
        overrideWindowState(change->oldState());
        return;
    }
    QMdiSubWindow::changeEvent(e);
    if (from == to) return;
    // The document area maximises and restores windows as it activates them; what the user made
    // of the window is known once the area has done, from the window that is then active.
    if (!m_frameStatePending) {
        m_frameStatePending = true;
        m_frameStateFrom = from;
        QTimer::singleShot(0, this, [this] { frameStateSettled(); });
    }
}

bool TDrawWindow::frameHeld() const { return !canChangeView() && m_shell.activeDrawWindow() == this; }

void TDrawWindow::mouseMoveEvent(QMouseEvent* e)
{
    // The frame moves or sizes itself as the pointer goes with the left button held over its title
    // or an edge; a press alone begins nothing, so its buttons still answer (and are weighed as the
    // state changes).
    if ((e->buttons() & Qt::LeftButton) && frameHeld()) {
        e->accept();
        return;
    }
    QMdiSubWindow::mouseMoveEvent(e);
}

void TDrawWindow::frameStateSettled()
{
    m_frameStatePending = false;
    if (m_shell.activeDrawWindow() != this) return;
    const Qt::WindowStates from = m_frameStateFrom, to = windowState() & kFrameStates;
    if (from == to) return;
    if (to & Qt::WindowMaximized) {
        AppProfile().childWinMax = true;
    } else if (to == Qt::WindowNoState) {
        if (!(from & Qt::WindowMinimized)) AppProfile().childWinMax = false;
        // Back in its frame: every document window fits its document again.
        for (TDrawWindow* w : m_shell.drawWindows()) w->formSizeCorrect(false, false);
    }
}
