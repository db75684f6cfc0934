/*
 * Gives the owner-drawn controls their common mouse and hover behaviour. Qt's enter and leave
 * events are passed on as MouseEnterNotify and MouseLeaveNotify, which derived controls override.
 * The hover methods test CanTakeMouse, and the two that take the hover then clear it from the
 * siblings through LeaveSiblings.
 */
#include "controls/ui/graphic_control.h"

#include <QMouseEvent>

#include "controls/ui/qt_graphic.h"

TGraphicControl::TGraphicControl(QWidget* parent) : QWidget(parent)
{
    EnsureControlLibrary();
    setMouseTracking(true);
    // Qt no longer erases the background, so a derived paintEvent must cover the whole widget or
    // turn this off.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(DefaultUIQFont());
}

void TGraphicControl::setReadOnly(bool v) { FReadOnly = v; }

bool TGraphicControl::CanTakeMouse() const { return isVisible() && isEnabled() && !FReadOnly; }

bool TGraphicControl::BeginMouseHover()
{
    if (!CanTakeMouse() || (QWidget::mouseGrabber() && QWidget::mouseGrabber() != this)) return false;
    LeaveSiblings();
    return true;
}

bool TGraphicControl::EndMouseHover() const
{
    return CanTakeMouse() && !(QWidget::mouseGrabber() && QWidget::mouseGrabber() != this);
}

bool TGraphicControl::ClaimMouseHover()
{
    if (!CanTakeMouse()) return false;
    LeaveSiblings();
    return true;
}

void TGraphicControl::LeaveSiblings()
{
    if (!parentWidget()) return;
    // This is the parent's live list: a MouseLeaveNotify override must not add or remove siblings
    // during the loop.
    const QObjectList& kids = parentWidget()->children();
    for (qsizetype i = kids.size() - 1; i >= 0; --i)
        if (auto* c = qobject_cast<QWidget*>(kids[i]); c && c != this)
            if (auto* g = dynamic_cast<TGraphicControl*>(c)) g->MouseLeaveNotify();
}

void TGraphicControl::mousePressEvent(QMouseEvent* e) { e->accept(); }
void TGraphicControl::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }
void TGraphicControl::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }

void TGraphicControl::enterEvent(QEnterEvent* e)
{
    QWidget::enterEvent(e);
    MouseEnterNotify();
}

void TGraphicControl::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    MouseLeaveNotify();
}
