/*
 * Shows a frameless top-level window and closes it on what the user does elsewhere in the
 * application. ShowPopUp notifies the owner, installs a filter on all application events, then
 * places and shows the window. The filter and the application's state change decide when to close:
 * they store the result first and then call ClosePopUp, whose notification lets the owner read it.
 * FDown is true from opening to closing and guards both the opening and the filter.
 */
#include "controls/ui/popup_base_form.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>

#include "controls/monitor_fit.h"
#include "controls/ui/qt_graphic.h"
#include "platform/clock.h"

namespace {

// One clock serves all popups. While it is empty, Now falls back to the platform's time, so
// setting an empty function restores the default.
std::function<uint32_t()>& Clock()
{
    static std::function<uint32_t()> clock;
    return clock;
}

}  // namespace

bool IsModalFormShowing() { return QApplication::activeModalWidget() != nullptr; }

void TPopupBaseForm::SetClock(std::function<uint32_t()> clock) { Clock() = std::move(clock); }
uint32_t TPopupBaseForm::Now() { return Clock() ? Clock()() : platform::TimeGetTime(); }

TPopupBaseForm::TPopupBaseForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint)
{
    EnsureControlLibrary();
    setFont(DefaultUIQFont());
    resize(200, 80);
    setAutoFillBackground(true);
}

// Deleting an open popup sends no close notification; an owner that needs one has to call
// ClosePopUp first.
TPopupBaseForm::~TPopupBaseForm()
{
    // The application's filter must not outlive the popup it calls.
    uninstall();
    FDown = false;
}

void TPopupBaseForm::install()
{
    if (FInstalled) return;
    qApp->installEventFilter(this);
    FStateConnection = QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this,
                                        [this](Qt::ApplicationState s) {
                                            if (s != Qt::ApplicationActive) applicationDeactivated();
                                        });
    FInstalled = true;
}

void TPopupBaseForm::uninstall()
{
    if (!FInstalled) return;
    qApp->removeEventFilter(this);
    QObject::disconnect(FStateConnection);
    FInstalled = false;
}

void TPopupBaseForm::ShowPopUp(int x, int y, const TRect* exclude)
{
    if (FDown) return;
    if (FDragClose) {
        FDragging = true;
        FLastPos = GetCursorPosInControl(this);
        FLastTime = Now();
    }
    // The owner is told before the window shows, so it can save state and fill the contents
    // unseen.
    DoPopupOpen();
    FDown = true;
    // A close that stores no result of its own leaves this value, which an owner can tell from an
    // accepted close.
    FPopupResult = kPopupOpen;
    install();
    LoadSettings();
    // Measured after the notification and LoadSettings, so a size changed there still counts. At
    // 100, 50 a form of 200 by 80 gives 100, 50, 300, 130.
    TRect r{x, y, x + width(), y + height()};
    const QPoint cursor = QCursor::pos();
    if (exclude)
        FitPopupRect(r, {cursor.x(), cursor.y()}, *exclude);
    else
        FitRectToMonitor(r, {cursor.x(), cursor.y()});
    move(r.Left, r.Top);
    show();
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) raise();
    move(r.Left, r.Top);
    FPopupResult = kPopupOpen;
}

// The notification comes last, when the filter is gone and the flags are cleared, so a handler
// finds the popup fully closed. The result must be stored before this call.
void TPopupBaseForm::ClosePopUp()
{
    uninstall();
    hide();
    FDown = false;
    FDragging = false;
    DoPopupClose();
}

void TPopupBaseForm::DoPopupOpen()
{
    if (OnPopupOpen) OnPopupOpen(this);
}

void TPopupBaseForm::DoPopupClose()
{
    if (OnPopupClose) OnPopupClose(this);
}

// Switching to another application accepts the value and does not cancel it. A modal window of
// this program leaves the popup open.
void TPopupBaseForm::applicationDeactivated()
{
    FInModal = IsModalFormShowing();
    if (FInModal || !FDown) return;
    FPopupResult = kPopupAccepted;
    ClosePopUp();
}

bool TPopupBaseForm::eventFilter(QObject* watched, QEvent* e)
{
    if (!FDown) return false;
    FInModal = IsModalFormShowing() && QApplication::activeModalWidget() != this;
    if (e->type() == QEvent::Shortcut || e->type() == QEvent::ShortcutOverride) {
        // Menu and action shortcuts are swallowed while the popup is up. The main window runs its
        // bound keys where the toolkit asks whether a key is a shortcut, so the key is taken there
        // as well: it comes as a press, for the popup to close on Tab, Enter, Space or Esc.
        if (FInModal) return false;
        e->accept();
        return true;
    }
    // While another window is modal, its clicks and keys must not close the popup beneath it.
    if (FInModal) return false;
    switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() != Qt::LeftButton && me->button() != Qt::RightButton) break;
            // Each press reaches the filter once per widget it is offered to; the first decides.
            if (!frameGeometry().contains(me->globalPosition().toPoint())) {
                FPopupResult = kPopupAccepted;
                ClosePopUp();
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(e);
            // Qt offers the release to the native window object before the widget; counting both
            // would judge one release twice.
            if (me->button() != Qt::LeftButton || !watched->isWidgetType()) break;
            // Only a press held for at least FDragCloseTime closes on release: opened at 1000 and
            // released at 1300, the 300 is what is compared.
            if (FDragClose && FDragging && Now() - FLastTime >= FDragCloseTime) {
                FPopupResult = kPopupAccepted;
                ClosePopUp();
            } else {
                // An early release leaves an ordinary popup.
                FDragClose = false;
            }
            break;
        }
        case QEvent::KeyPress: {
            if (!watched->isWidgetType()) break;
            switch (static_cast<QKeyEvent*>(e)->key()) {
                case Qt::Key_Tab:
                case Qt::Key_Backtab:
                case Qt::Key_Return:
                case Qt::Key_Enter:
                case Qt::Key_Space:
                    FPopupResult = kPopupAccepted;
                    ClosePopUp();
                    break;
                case Qt::Key_Escape:
                    FPopupResult = kPopupCancelled;
                    ClosePopUp();
                    break;
                default: break;
            }
            break;
        }
        default: break;
    }
    // Apart from shortcuts nothing is swallowed, so a press outside closes the popup and still
    // acts on the widget it hit.
    return false;
}
