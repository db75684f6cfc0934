/*
 * Pops up a slider from a small button and ties both to one number model. A press reaches
 * OpenPopup, which makes a new form, hands it the button's settings and filters and shows it; from
 * then on slider moves go straight into the model. The form reports back through two callbacks:
 * PopupOpen saves the value, and PopupClose restores it unless the close was an accepting one,
 * then lets the form go. The labelled field adds a text part whose click starts an in-place editor
 * instead, and IsPopupActive keeps the popup and the editor from being started over each other.
 */
#include "controls/ui/num_popup.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "controls/appearance.h"
#include "controls/ui/num_edits.h"
#include "controls/ui/qt_graphic.h"

// ---------------------------------------------------------------- TTrackPopupForm

TTrackPopupForm::TTrackPopupForm() : TPopupBaseForm(nullptr), FTrackBar(new TGraphicTrackbar(this))
{
    // Opened by a press, it closes when that drag ends.
    setDragClose(true);
    // The slider writes to the model at each change and not just at the end, so a cancelled popup
    // has to put the old value back; PopupClose does that.
    FTrackBar->OnChange = [this] {
        if (Associate && !FShowing) Associate->setPosition(FTrackBar->Position());
    };
}

void TTrackPopupForm::ShowPosition(float p)
{
    FShowing = true;
    FTrackBar->setPosition(p);
    FShowing = false;
}

// The size has to be settled before the base call, which builds the screen rectangle from width
// and height. The base call also sends the open notification, and through it the button shows the
// model's position on the slider.
void TTrackPopupForm::ShowPopUp(int x, int y, const TRect* exclude)
{
    FTrackBar->setOrientation(Orientation);
    FTrackBar->setCenterLine(CenterLine);
    FTrackBar->setAlignRot(AlignRot);
    switch (Orientation) {
        case gtHorizontal: FTrackBar->setGeometry(2, 4, 109, 14); break;
        case gtVertical: {
            FTrackBar->setGeometry(2, 2, 14, 109);
            // The thumb comes up under the pointer.
            float p = Associate ? Associate->Position() : 0.0f;
            // The model's position is filtered first, so that the offset is counted in the
            // slider's own terms. A filtered p of 1 lifts the form by 8 pixels, 0.5 by 51 + 8 =
            // 59, and 0 by 102 + 8 = 110.
            if (FTrackBar->OnInFilter) FTrackBar->OnInFilter(p);
            y -= int(std::trunc((1.0f - p) * 102.0f + 0.5f)) + 8;
            break;
        }
        default: FTrackBar->setGeometry(2, 2, 32, 32); break;
    }
    resize(FTrackBar->width() + 10, FTrackBar->height() + 10);
    TPopupBaseForm::ShowPopUp(x, y, exclude);
    // Dragging is set by the base call, so this test must follow it. The grab sends the moves of
    // the still held button to the slider and not to the widget that was pressed.
    if (Dragging()) FTrackBar->grabMouse();
    if (Orientation != gtVertical) UpdateValues();
}

// Turns the value into a slider position from 0 to 1 over the wrap range, the two halves around
// the centre, or the plain range. With minimum 0, centre 10 and maximum 100, the value 5 gives 5 /
// 20 = 0.25 and 55 gives 45 / 180 + 0.5 = 0.75, so the centre value sits mid-slider however uneven
// the sides are.
void TTrackPopupForm::UpdateValues()
{
    if (!Associate) return;
    const TNumMngr& m = *Associate;
    const float v = m.Value();
    float num, den;
    if (m.WrapAround()) {
        num = v - m.WrapMin();
        den = m.WrapMax() - m.WrapMin();
    } else if (m.UseCenter()) {
        if (v < m.ValueCenter()) {
            num = v - m.ValueMin();
            den = (m.ValueCenter() - m.ValueMin()) * 2;
        } else {
            den = (m.ValueMax() - m.ValueCenter()) * 2;
            if (!(den > 0)) return;
            ShowPosition((v - m.ValueCenter()) / den + 0.5f);
            return;
        }
    } else {
        num = v - m.ValueMin();
        den = m.ValueMax() - m.ValueMin();
    }
    // An empty or reversed range leaves the slider where it is and avoids a division by zero;
    // written this way, the test also stops a NaN.
    if (!(den > 0)) return;
    ShowPosition(num / den);
}

bool TTrackPopupForm::eventFilter(QObject* watched, QEvent* e)
{
    // The application's events pass here while the popup is up: while the opening press is still
    // held, the slider follows the pointer.
    if (watched == FTrackBar && e->type() == QEvent::MouseMove) {
        auto* me = static_cast<QMouseEvent*>(e);
        // A popup placed below its button has the pointer above the slider at first, where y is
        // negative, so the drag takes hold only once the pointer comes down to it. An early
        // release clears DragClose, and from then on plain moves no longer press the slider.
        if (Dragging() && DragClose() && me->position().y() >= 0 && !FTrackBar->Pressed())
            FTrackBar->PressAt(me->position().toPoint());
    }
    const bool r = TPopupBaseForm::eventFilter(watched, e);
    // The base filter may just have closed the form, so Down is read after it. A grab kept by a
    // closed popup would hold the mouse back from other widgets.
    if (!Down() && FTrackBar == QWidget::mouseGrabber()) FTrackBar->releaseMouse();
    return r;
}

// ---------------------------------------------------------------- TCustomNumPopupButton

TCustomNumPopupButton::TCustomNumPopupButton(QWidget* parent) : TGraphicControl(parent) { resize(16, 16); }

// The close callback is dropped first and PopupClose called directly, so the clean-up runs once.
// The result is not an accepting one here, so the old value is restored, which is why the button
// leaves the model only afterwards.
TCustomNumPopupButton::~TCustomNumPopupButton()
{
    if (FForm) {
        FForm->OnPopupClose = nullptr;
        FForm->ClosePopUp();
        PopupClose();
    }
    if (FAssociate) FAssociate->Remove(this);
}

void TCustomNumPopupButton::setAssociate(TNumMngr* m)
{
    if (FAssociate) FAssociate->Remove(this);
    FAssociate = m;
    if (m) m->Add(this);
    UpdateValues();
}

void TCustomNumPopupButton::UpdateValues() { UpdateStatus(); }

// The order of the tests is the precedence: a missing model or a disabled button outranks an open
// popup, and that outranks hovering. It repaints only on a change of status.
void TCustomNumPopupButton::UpdateStatus()
{
    eNUDStatus s = nudNone;
    if (!FAssociate || !isEnabled())
        s = nudInactive;
    else if (FForm)
        s = nudPushed;
    else if (FHover)
        s = nudHot;
    if (s == FStatus) return;
    FStatus = s;
    update();
}

void TCustomNumPopupButton::changeEvent(QEvent* e)
{
    TGraphicControl::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) UpdateStatus();
}

void TCustomNumPopupButton::MouseEnterNotify()
{
    if (!BeginMouseHover()) return;
    FHover = true;
    UpdateStatus();
}

void TCustomNumPopupButton::MouseLeaveNotify()
{
    if (!EndMouseHover()) return;
    FHover = false;
    UpdateStatus();
}

void TCustomNumPopupButton::DrawButton(QPainter& p)
{
    const QRect r = rect();
    p.fillRect(r, ToQColor(SysColor32BtnFace));
    if (FStatus == nudPushed)
        DrawFrame3D(p, r, ToQColor(SysColor32BtnShadow), ToQColor(SysColor32BtnHighlight));
    else
        DrawFrame3D(p, r, ToQColor(SysColor32BtnHighlight), ToQColor(SysColor32BtnShadow));
    p.setPen(ToQColor(FStatus == nudInactive ? SysColor32GrayText : SysColor32WindowText));
    const int cx = r.center().x(), cy = r.center().y();
    // Columns of 5, 3 and 1 pixels form an arrow head pointing right.
    p.drawLine(cx - 1, cy - 2, cx - 1, cy + 2);
    p.drawLine(cx, cy - 1, cx, cy + 1);
    p.drawPoint(cx + 1, cy);
}

void TCustomNumPopupButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DrawButton(p);
}

void TCustomNumPopupButton::OpenPopup(QPoint at)
{
    if (!CanTakeMouse() || !parentWidget() || IsPopupActive()) return;
    // The form has no owner widget, so PopupClose has to dispose of it. FForm is set before
    // ShowPopUp because PopupOpen, called from inside it, already uses the pointer.
    FForm = new TTrackPopupForm();
    FForm->Associate = FAssociate;
    FForm->Orientation = Orientation;
    FForm->CenterLine = CenterLine;
    FForm->AlignRot = AlignRot;
    FForm->OnInFilter() = OnInFilter;
    FForm->OnOutFilter() = OnOutFilter;
    FForm->OnPopupOpen = [this](TPopupBaseForm*) { PopupOpen(); };
    FForm->OnPopupClose = [this](TPopupBaseForm*) { PopupClose(); };
    UpdateStatus();
    // The vertical slider opens over the button at the height of the press. The x offset is the
    // left edge of the labelled field's button: 60 - 20 + 2 = 42 for a field of 60 by 20. The
    // other kinds open below and pass the button's rectangle as the area to keep clear.
    if (Orientation == gtVertical) {
        const QPoint g = mapToGlobal(QPoint(width() - height() + 2, at.y()));
        FForm->ShowPopUp(g.x(), g.y(), nullptr);
    } else {
        const QPoint g = mapToGlobal(QPoint(0, height()));
        const QPoint tl = mapToGlobal(QPoint(0, 0));
        const TRect exclude{tl.x(), tl.y(), tl.x() + width(), tl.y() + height()};
        FForm->ShowPopUp(g.x(), g.y(), &exclude);
    }
}

void TCustomNumPopupButton::mousePressEvent(QMouseEvent* e)
{
    TGraphicControl::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) OpenPopup(e->position().toPoint());
}

// Runs before the form is on screen, so FOldValue is taken before the slider can change anything.
void TCustomNumPopupButton::PopupOpen()
{
    if (FAssociate) FOldValue = FAssociate->Value();
    if (FForm && FAssociate) FForm->ShowPosition(FAssociate->Position());
    if (OnPopupOpen) OnPopupOpen();
}

// A second call finds FForm null and does nothing. The value is restored before OnPopupClose runs,
// so the handler sees the final one.
void TCustomNumPopupButton::PopupClose()
{
    TTrackPopupForm* form = FForm;
    if (!form) return;
    if (form->PopupResult() != kPopupAccepted && FAssociate) FAssociate->setValue(FOldValue);
    if (OnPopupClose) OnPopupClose();
    // The form lives on until the event loop deletes it, and its callbacks hold a pointer to this
    // button, which may be gone sooner.
    form->OnPopupOpen = nullptr;
    form->OnPopupClose = nullptr;
    // Never freed inside its own close notification.
    form->deleteLater();
    FForm = nullptr;
    // Enter and leave notices may have been missed while the popup was up, so hovering is worked
    // out afresh from the pointer.
    FHover = rect().contains(mapFromGlobal(QCursor::pos()));
    UpdateStatus();
}

// ---------------------------------------------------------------- TNumLabelEditPopup

TNumLabelEditPopup::TNumLabelEditPopup(QWidget* parent) : TCustomNumPopupButton(parent) { resize(60, 20); }

void TNumLabelEditPopup::setFormatString(const std::string& f)
{
    if (f == FFormatString) return;
    FFormatString = f;
    UpdateValues();
}

void TNumLabelEditPopup::UpdateValues()
{
    UpdateStatus();
    FText = QString::fromStdString(FormatNumber(FFormatString, FAssociate ? FAssociate->Value() : 0.0f));
    update();
}

int TNumLabelEditPopup::FittingWidth() const
{
    if (!FAssociate) return width();
    // The text has the width less the button's square.
    return WidestNumberWidth(fontMetrics(), FFormatString, *FAssociate) + height();
}

// The editor check does not ask which field is being edited: while the editor is visible, this
// field opens neither popup nor editor.
bool TNumLabelEditPopup::IsPopupActive() const
{
    return TCustomNumPopupButton::IsPopupActive() || FDown || CaptureNumEdit().isVisible();
}

// In a field of 60 by 20 the text covers x from 2 to 41 and the button 42 to 57, so the two meet
// without overlapping.
QRect TNumLabelEditPopup::LabelRect() const { return QRect(2, 2, width() - height(), height() - 4); }

QRect TNumLabelEditPopup::ButtonRect() const
{
    const int H = height();
    return QRect(width() - H + 2, 2, H - 4, H - 4);
}

void TNumLabelEditPopup::DrawButton(QPainter& p)
{
    const QRect button = ButtonRect();
    const QRect b = button.adjusted(1, 1, -1, -1);
    p.fillRect(b, ToQColor(SysColor32BtnFace));
    QColor tl = ToQColor(SysColor32Window), br = tl;
    if (FStatus == nudHot) {
        tl = ToQColor(SysColor32BtnHighlight);
        br = ToQColor(SysColor32BtnShadow);
    } else if (FStatus == nudPushed) {
        tl = ToQColor(SysColor32BtnShadow);
        br = ToQColor(SysColor32BtnHighlight);
    }
    DrawFrame3D(p, b, tl, br);
    const bool grey = FStatus == nudInactive || (!isEnabled() && FStatus == nudNone);
    p.setPen(ToQColor(grey ? SysColor32GrayText : SysColor32WindowText));
    const int cx = button.left() + button.width() / 2, cy = button.top() + button.height() / 2;
    p.drawLine(cx - 1, cy - 2, cx - 1, cy + 2);
    p.drawLine(cx, cy - 1, cx, cy + 1);
    p.drawPoint(cx + 1, cy);
}

void TNumLabelEditPopup::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ToQColor(SysColor32BtnFace));
    DrawButton(p);
    if (FHover)
        DrawFrame3D(p, rect(), ToQColor(SysColor32BtnShadow), ToQColor(SysColor32BtnHighlight));
    else
        DrawFrame3D(p, rect(), ToQColor(SysColor32BtnFace), ToQColor(SysColor32BtnFace));
    DrawFrame3D(p, rect().adjusted(1, 1, -1, -1), ToQColor(SysColor32BtnFace), ToQColor(SysColor32BtnFace));
    const QRect label = LabelRect();
    p.fillRect(label, ToQColor(SysColor32Window));
    p.setPen(ToQColor(isEnabled() ? SysColor32WindowText : SysColor32GrayText));
    p.drawText(label, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, FText);
}

void TNumLabelEditPopup::mousePressEvent(QMouseEvent* e)
{
    const QPoint pt = e->position().toPoint();
    if (e->button() != Qt::LeftButton || !CanTakeMouse() || ButtonRect().contains(pt) || IsPopupActive()) {
        TCustomNumPopupButton::mousePressEvent(e);
        return;
    }
    FDown = true;
    TCustomNumPopupButton::mousePressEvent(e);  // no popup while FDown is set
    // FDown must be cleared before the next test, since IsPopupActive counts it and the editor
    // would never start.
    FDown = false;
    if (LabelRect().contains(pt) && !IsPopupActive()) startEdit();
}

void TNumLabelEditPopup::startEdit()
{
    if (!FAssociate) return;
    FOldValue = FAssociate->Value();
    SInPlaceNumEdit e;
    e.associate = FAssociate;
    e.parent = parentWidget();
    // The editor is a child of the field's parent, so the rectangle is moved into the parent's
    // coordinates.
    e.bounds = LabelRect().translated(pos());
    e.frame = false;
    e.font = font();
    e.format = &FFormatString;
    e.maxLength = FMaxLength;
    e.text = FText;
    e.onExit = [this] { editExit(); };
    e.onTabExit = [this](bool shift) { tabExit(shift); };
    releaseMouse();
    if (StartInPlaceNumEdit(e) && OnEditEnter) OnEditEnter();
}

void TNumLabelEditPopup::editExit()
{
    if (OnEditExit) OnEditExit();
    FinishInPlaceNumEdit(FAssociate, FOldValue);
}

void TNumLabelEditPopup::tabExit(bool shift)
{
    // The target is read before the exit handler can change it. The edit is finished before the
    // click, because a visible editor would make another such field ignore it.
    QWidget* next = shift ? TabPrev : TabNext;
    editExit();
    ClickControlCentre(next);
}
