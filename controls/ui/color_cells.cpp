/*
 * Draws colour cells into an off-screen image and lets the mouse pick, select or swap their
 * colours. Setters store a colour, report it through DoChange, rebuild FImage in UpdateImage and
 * request a repaint; paintEvent merely copies that image. Anything that alters the look therefore
 * has to call UpdateImage before update. One cell shows a selected colour, optionally under an
 * initial one; the other shows overlapping foreground and background squares, and its active part
 * decides which of them the colour accessors address.
 */
#include "controls/ui/color_cells.h"

#include <QMouseEvent>
#include <QPainter>

#include "controls/appearance.h"
#include "controls/ui/qt_graphic.h"

namespace {

TColorPickerValue White()
{
    TColorPickerValue v;
    RGBToPickerValue({1, 1, 1}, v);
    return v;
}

}  // namespace

// The one-pixel image is a placeholder. Each derived constructor calls UpdateImage after its
// resize, since Qt holds back the resize event of a hidden widget until it is shown.
TCustomColorCell::TCustomColorCell(QWidget* parent) : TGraphicControl(parent), FImage(1, 1, SysColor32BtnFace) {}

void TCustomColorCell::setSelectColor(const TColorPickerValue& v)
{
    // IsEqualPickerColor returns 0 for a match, so setting the same colour again neither reports a
    // change nor redraws.
    if (IsEqualPickerColor(v, FSelectColor.Colors()) == 0) return;
    FSelectColor.setColors(v);
    DoChange();
    UpdateImage();
    update();
}

void TCustomColorCell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ToQColor(SysColor32BtnFace));
    DrawGraphic(p, FImage, 0, 0);
}

void TCustomColorCell::resizeEvent(QResizeEvent* e)
{
    TGraphicControl::resizeEvent(e);
    UpdateImage();
}

void TCustomColorCell::changeEvent(QEvent* e)
{
    TGraphicControl::changeEvent(e);
    // The disabled look is part of the stored image, so a repaint alone would still show the old
    // state.
    if (e->type() == QEvent::EnabledChange) {
        UpdateImage();
        update();
    }
}

// ---------------------------------------------------------------- picker cell

TPickerColorCell::TPickerColorCell(QWidget* parent) : TCustomColorCell(parent)
{
    resize(32, 32);
    UpdateImage();
}

void TPickerColorCell::setDrawInitialColor(bool v)
{
    FDrawInitialColor = v;
    UpdateImage();
    update();
}

void TPickerColorCell::setInitialColor(const TColorPickerValue& v)
{
    if (IsEqualPickerColor(v, FInitialColor.Colors()) == 0) return;
    FInitialColor.setColors(v);
    UpdateImage();
    update();
}

TPickerColorCellPart TPickerColorCell::GetPartFromPoint(QPoint p) const
{
    if (p.x() <= 1 || p.x() > width() - 2 || p.y() <= 1 || p.y() > height() - 2) return pccNonClient;
    if (!FDrawInitialColor) return pccSelectColor;
    // The split agrees with the drawing: at height 32, rows 2 to 15 are the initial colour and row
    // 16 starts the selected one.
    return p.y() < height() / 2 ? pccInitialColor : pccSelectColor;
}

void TPickerColorCell::UpdateImage()
{
    // The minimum of 6 leaves at least 2 by 2 pixels inside the two frame lines, however small the
    // widget gets.
    const int32_t W = std::max(width(), 6), H = std::max(height(), 6);
    FImage.SetSize(W, H);
    FImage.setColor(SysColor32BtnFace);
    FImage.Clear();
    FImage.DrawRectangle(BoundsOf(0, 0, W, H), 1, SysColor32BtnShadow, SysColor32BtnHighlight, BlendReplace, BlendReplace);
    FImage.DrawRectangle(BoundsOf(1, 1, W - 2, H - 2), 1, SysColor32WindowFrame, BlendReplace, BlendReplace);
    const TRect area = BoundsOf(2, 2, W - 4, H - 4);
    const TColor32 sel = PickerValueToColor32(FSelectColor.Colors(), 255);
    if (FDrawInitialColor) {
        // With an odd inner height both fills cover the middle row and the later one wins. For H =
        // 33, h is 29 and a is 14: the initial colour fills rows 2 to 16, then the selected colour
        // takes over from row 16.
        const int32_t h = H - 4, a = h / 2;
        const TColor32 ini = PickerValueToColor32(FInitialColor.Colors(), 255);
        FImage.FillRectangle(RectOf(area.Left, area.Top, area.Right, area.Top + h - a), ini, BlendReplace, BlendReplace);
        FImage.FillRectangle(RectOf(area.Left, area.Top + a, area.Right, area.Bottom), sel, BlendReplace, BlendReplace);
    } else {
        FImage.FillRectangle(area, sel, BlendReplace, BlendReplace);
    }
    // Drawn last, so that it blends over the frame and the colours alike.
    if (!isEnabled()) FImage.FillRectangle(BoundsOf(0, 0, W, H), SysColor32BtnFaceA170, BlendNormal, BlendReplace);
}

void TPickerColorCell::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    FPressed = true;
    if (OnMouseDown) OnMouseDown(e->position().toPoint());
}

void TPickerColorCell::mouseReleaseEvent(QMouseEvent* e)
{
    // Only a release that follows a left press on this cell counts.
    if (e->button() != Qt::LeftButton || !FPressed) return;
    FPressed = false;
    // Releasing on the frame or outside the cell cancels the click, while either colour half opens
    // the picker, which starts from the selected colour.
    if (!CallPickerDialog || !CanTakeMouse() || GetPartFromPoint(e->position().toPoint()) == pccNonClient) return;
    TColorPickerValue v = FSelectColor.Colors();
    if (ExecuteColorPicker(v)) setSelectColor(v);
}

// ---------------------------------------------------------------- twin cell

TTwinColorCell::TTwinColorCell(QWidget* parent) : TCustomColorCell(parent)
{
    FBackgroundColor.setColors(White());
    TColorPickerValue black;
    RGBToPickerValue({0, 0, 0}, black);
    FSelectColor.setColors(black);
    resize(40, 40);
    UpdateImage();
}

void TTwinColorCell::setActivate(bool v)
{
    if (v == FActivate) return;
    // Stored before the part is chosen, because setActivePart refuses to work while FActivate is
    // false. Switching off writes FActivePart directly, since setActivePart rejects tccNonClient,
    // and so raises no OnActivePartChange.
    FActivate = v;
    if (!v)
        FActivePart = tccNonClient;
    else if (FActivePart == tccNonClient)
        setActivePart(tccForegroundColor);
}

void TTwinColorCell::setActivePart(TTwinColorCellPart p)
{
    if (!FActivate || p == FActivePart || p == tccNonClient) return;
    FActivePart = p;
    if (OnActivePartChange) OnActivePartChange();
    UpdateImage();
    update();
}

void TTwinColorCell::setBackgroundColor(const TColorPickerValue& v)
{
    if (IsEqualPickerColor(v, FBackgroundColor.Colors()) == 0) return;
    FBackgroundColor.setColors(v);
    DoChange();
    UpdateImage();
    update();
}

TColorPickerValue TTwinColorCell::SelectColor() const
{
    // With no active part, as in a deactivated cell, this reads the foreground; setSelectColor and
    // SetSelectColors fall back the same way.
    return FActivePart == tccBackgroundColor ? FBackgroundColor.Colors() : FSelectColor.Colors();
}

void TTwinColorCell::setSelectColor(const TColorPickerValue& v)
{
    if (FActivePart == tccBackgroundColor)
        setBackgroundColor(v);
    else
        TCustomColorCell::setSelectColor(v);
}

void TTwinColorCell::SetSelectColors(float a1, float a2, float a3, TColorPickerSpace space)
{
    // Unlike the setters that take a whole colour value, this makes no comparison, so each call
    // reports a change.
    TColorManager& m = FActivePart == tccBackgroundColor ? FBackgroundColor : FSelectColor;
    m.SetValues(a1, a2, a3, space);
    DoChange();
    UpdateImage();
    update();
}

void TTwinColorCell::ExchangeColors()
{
    // Both colours are copied before either is overwritten. Writing to the managers directly makes
    // the swap one reported change and keeps it independent of the active part.
    const TColorPickerValue fg = FSelectColor.Colors(), bg = FBackgroundColor.Colors();
    FSelectColor.setColors(bg);
    FBackgroundColor.setColors(fg);
    DoChange();
    UpdateImage();
    update();
}

TTwinColorCellPart TTwinColorCell::GetPartFromPoint(QPoint p) const
{
    // At 40 by 40, a and b are 13: the foreground covers 0 to 26 both ways, the background 13 to
    // 39, and the swap corner is x 27 to 39, y 0 to 12. The overlap goes to the foreground because
    // it is tested first; the lower left corner belongs to no part.
    const int a = width() / 3, b = height() / 3;
    if (QRect(0, 0, width() - a, height() - b).contains(p)) return tccForegroundColor;
    if (QRect(a, b, width() - a, height() - b).contains(p)) return tccBackgroundColor;
    if (QRect(width() - a, 0, a, b).contains(p)) return tccExchangeColor;
    return tccNonClient;
}

void TTwinColorCell::UpdateImage()
{
    const int32_t W = std::max(width(), 8), H = std::max(height(), 8), a = W / 3, b = H / 3;
    FImage.SetSize(W, H);
    FImage.setColor(SysColor32BtnFace);
    FImage.Clear();
    auto square = [&](const TRect& r, bool active, const TColorPickerValue& colour) {
        const TColor32 outer = active ? SysColor32Highlight : SysColor32GrayText;
        const TColor32 inner = active ? SysColor32HighlightText : SysColor32BtnFace;
        FImage.DrawRectangle(r, 1, outer, BlendReplace, BlendReplace);
        FImage.DrawRectangle(RectOf(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1), 1, inner, BlendReplace, BlendReplace);
        FImage.FillRectangle(RectOf(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2), PickerValueToColor32(colour, 255),
                             BlendReplace, BlendKeep);
    };
    // The background goes first so that the foreground square covers the overlap, matching the
    // test order in GetPartFromPoint.
    square(RectOf(a, b, W, H), FActivePart == tccBackgroundColor, FBackgroundColor.Colors());
    square(RectOf(0, 0, W - a, H - b), FActivePart == tccForegroundColor, FSelectColor.Colors());
    // The arrows need a corner of at least 11 pixels each way, so a side of 33 shows them and 32
    // does not. The corner still swaps without them.
    if (a > 10 && b > 10) {
        const TMemoryGraphic& arrows = AppearanceManager().GetArrowImage(5, gsNone);
        FImage.BlendImage(W - arrows.Width(), 0, arrows.Width(), arrows.Height(), arrows, 0, 0, BlendNormal, BlendKeep);
    }
}

void TTwinColorCell::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !CanTakeMouse()) return;
    switch (GetPartFromPoint(e->position().toPoint())) {
        case tccForegroundColor: setActivePart(tccForegroundColor); break;
        case tccBackgroundColor: setActivePart(tccBackgroundColor); break;
        case tccExchangeColor: ExchangeColors(); break;
        default: break;
    }
}

void TTwinColorCell::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !CanTakeMouse()) return;
    // The first press of the double click has already made the part under it active, so a mismatch
    // means the swap corner, an empty area or a deactivated cell.
    if (GetPartFromPoint(e->position().toPoint()) != FActivePart || FActivePart == tccNonClient) return;
    TColorPickerValue v = SelectColor();
    if (ExecuteColorPicker(v)) setSelectColor(v);
}
