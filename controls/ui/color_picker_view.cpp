/*
 * Shows a picker's image in a widget and hands it the left button's press, drag and release. The
 * picker answers through OnChange and OnRepaint, which wire connects; as these sit on the picker,
 * wire has to run again after a swap.
 */
#include "controls/ui/color_picker_view.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "controls/appearance.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/qt_graphic.h"

TColorPickerView::TColorPickerView(QWidget* parent, int kind) : TGraphicControl(parent), FPicker(MakeColorPicker(kind))
{
    resize(136, 96);
    wire();
    FPicker->SetBounds(width(), height());
}

void TColorPickerView::wire()
{
    // OnChange is looked up at each report, so a handler set later needs no new wiring.
    FPicker->OnChange = [this] {
        if (OnChange) OnChange();
    };
    FPicker->OnRepaint = [this] { update(); };
}

bool TColorPickerView::ChangeKind(int kind, TColorPickerSpace space)
{
    // Asked before the swap. The result is false when the kind stays and only the space changes,
    // as well as when the change is refused.
    const bool made = FPicker->Kind() != kind;
    if (!ChangeColorPickerKind(FPicker, kind, space)) return false;
    wire();
    FPicker->SetBounds(width(), height());
    update();
    return made;
}

void TColorPickerView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ToQColor(SysColor32BtnFace));
    const sPos m = FPicker->Margin();
    DrawGraphic(p, FPicker->Image(), m.x, m.y);
}

void TColorPickerView::resizeEvent(QResizeEvent* e)
{
    TGraphicControl::resizeEvent(e);
    FPicker->SetBounds(width(), height());
}

void TColorPickerView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !CanTakeMouse()) return;
    FPicker->MouseDown(int(e->position().x()), int(e->position().y()));
}

void TColorPickerView::mouseMoveEvent(QMouseEvent* e)
{
    if (FPicker->Dragging()) FPicker->MouseMove(int(e->position().x()), int(e->position().y()));
}

void TColorPickerView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) FPicker->MouseUp();
}

void TColorPickerView::contextMenuEvent(QContextMenuEvent* e)
{
    if (PopupMenu) ExecPopupMenu(*PopupMenu, e->globalPos());
}
