/*
 * Shows a centred picture and turns a sideways drag on it into a value. A press asks the owner for
 * the start through OnBeginDrag, moves report through OnDrag, and the release reports the last
 * value through OnEndDrag. FDragging ties the three together: without it, moves and releases
 * report nothing.
 */
#include "controls/ui/graphic_label.h"

#include <QMouseEvent>
#include <QPainter>

#include "controls/appearance.h"
#include "controls/memory_graphic.h"
#include "controls/picture_draw.h"
#include "controls/ui/qt_graphic.h"
#include "controls/unit_pictures.h"

TGraphicLabel::TGraphicLabel(QWidget* parent) : TGraphicControl(parent)
{
    // The blended picture may leave parts of the widget uncovered, so Qt has to paint the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

TGraphicLabel::~TGraphicLabel() = default;

void TGraphicLabel::SetImage(const TPicture& png)
{
    if (!FImage) FImage = std::make_unique<TMemoryGraphic>(MakeColor32(0xFF, 0xFF, 0xFF, 0));
    if (!FImageDisabled) FImageDisabled = std::make_unique<TMemoryGraphic>();
    FImage->SetSize(png.width, png.height);
    FImage->Clear();
    CopyPngImage(*FImage, 0, 0, png, 0, 0, png.width, png.height);
    MakeDisabledImage(*FImage, *FImageDisabled, SysColor32GrayText);
}

void TGraphicLabel::setReadOnly(bool v)
{
    if (v == ReadOnly()) return;
    TGraphicControl::setReadOnly(v);
    // The drag is dropped without OnEndDrag, so the owner gets no final value.
    if (v) FDragging = false;
}

void TGraphicLabel::paintEvent(QPaintEvent*)
{
    const TMemoryGraphic* img = isEnabled() ? FImage.get() : FImageDisabled.get();
    if (!img || !img->GetPrepared()) return;
    QPainter p(this);
    BlendGraphic(p, *img, (width() - img->Width()) / 2, (height() - img->Height()) / 2);
}

// Measured from the press, not from the last move, so rounding does not add up: start 0.5, pressed
// at 40 and now at 65, gives 0.75.
float TGraphicLabel::PositionAt(int x) const { return FStartPosition + float(x - FLastX) / 100.0f; }

void TGraphicLabel::mousePressEvent(QMouseEvent* e)
{
    TGraphicControl::mousePressEvent(e);
    if (e->button() != Qt::LeftButton || !CanTakeMouse()) return;
    FLastX = int(e->position().x());
    FDragging = true;
    // The owner writes the start through the reference; with no handler the previous start is used
    // again.
    if (OnBeginDrag) OnBeginDrag(FStartPosition);
    FPosition = FStartPosition;
}

void TGraphicLabel::mouseMoveEvent(QMouseEvent* e)
{
    if (!FDragging) return;
    FPosition = PositionAt(int(e->position().x()));
    if (OnDrag) OnDrag(FPosition);
}

void TGraphicLabel::mouseReleaseEvent(QMouseEvent* e)
{
    TGraphicControl::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton || !FDragging) return;
    FDragging = false;
    FPosition = PositionAt(int(e->position().x()));
    if (OnEndDrag) OnEndDrag(FPosition);
}

void TGraphicLabel::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The second press of a double click starts no drag; the owner may act on the double click.
    if (e->button() == Qt::LeftButton && CanTakeMouse() && OnDblClick) OnDblClick();
}
