/*
 * Draws a centred glyph that also works as a horizontal drag handle. A left press starts the drag,
 * moves turn the pixel distance into a position, and the release ends it, each step reported
 * through a callback. The picture is a pointer into the glyph manager's graphics, fetched again
 * when the type or the enabled state changes.
 */
#include "controls/ui/glyph_label.h"

#include <QMouseEvent>
#include <QPainter>

#include "controls/ui/qt_graphic.h"

TkVGlyphLabel::TkVGlyphLabel(QWidget* parent) : TGraphicControl(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    resize(24, 24);
    FImageRef = &GlyphManager().GetGlyphs(FType, gsNone);
}

void TkVGlyphLabel::setGlyphType(TkVGlyphType g)
{
    if (g == FType) return;
    FType = g;
    FImageRef = &GlyphManager().GetGlyphs(FType, isEnabled() ? gsNone : gsDisabled);
    update();
}

void TkVGlyphLabel::changeEvent(QEvent* e)
{
    TGraphicControl::changeEvent(e);
    if (e->type() != QEvent::EnabledChange) return;
    FImageRef = &GlyphManager().GetGlyphs(FType, isEnabled() ? gsNone : gsDisabled);
    update();
}

void TkVGlyphLabel::paintEvent(QPaintEvent*)
{
    if (!FImageRef) return;
    QPainter p(this);
    // Centres a 24-pixel glyph: a label 40 wide draws it at x 8.
    BlendGraphic(p, *FImageRef, (width() - 24) / 2, (height() - 24) / 2);
}

void TkVGlyphLabel::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !CanTakeMouse()) return;
    FLastX = int(e->position().x());
    FDragging = true;
    FStartPosition = 0;
    if (OnBeginDrag) OnBeginDrag(FStartPosition);
    FPosition = FStartPosition;
}

void TkVGlyphLabel::mouseMoveEvent(QMouseEvent* e)
{
    if (!FDragging) return;
    // A hundred pixels make 1.0, so 50 to the right of the press adds 0.5 and 50 to the left takes
    // 0.5 away.
    FPosition = float(int(e->position().x()) - FLastX) / 100.0f + FStartPosition;
    if (OnDrag) OnDrag(FPosition);
}

void TkVGlyphLabel::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !FDragging) return;
    // Cleared before the callback, so a move arriving while it runs no longer counts as dragging.
    FDragging = false;
    FPosition = float(int(e->position().x()) - FLastX) / 100.0f + FStartPosition;
    if (OnEndDrag) OnEndDrag(FPosition);
}

void TkVGlyphLabel::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && CanTakeMouse() && OnDblClick) OnDblClick();
}
