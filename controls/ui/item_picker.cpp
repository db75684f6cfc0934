/*
 * Implements a flat button with an icon part and an optional drop part, painted from a ready
 * image, plus two variants that show a glyph or a bitmap. A redraw runs UpdateColors, UpdateWork
 * and DrawImages in that order: the state picks the colours, the icon is drawn into FWork, and
 * FWork is placed into FImage, which paintEvent copies to the screen. Derived classes override the
 * first two steps and DoPopup. Buttons with the same parent and the same non-zero group index
 * release each other when one goes down.
 */
#include "controls/ui/item_picker.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "controls/ui/qt_graphic.h"

namespace {

// A local static is created at first use, so an executor can be set at any moment, even during
// start-up.
TMenuExecutor& MenuExecutor()
{
    static TMenuExecutor exec;
    return exec;
}

// Clears the down guard on every way out.
struct SGuard {
    bool& flag;
    explicit SGuard(bool& f) : flag(f) { flag = true; }
    ~SGuard() { flag = false; }
};

}  // namespace

void SetMenuExecutor(TMenuExecutor exec) { MenuExecutor() = std::move(exec); }

// Menus of the pickers run through here, so an executor set beforehand can answer in place of the
// user; with an empty one Qt shows the menu. The result is null if nothing was chosen.
QAction* ExecPopupMenu(QMenu& menu, QPoint screen)
{
    if (MenuExecutor()) return MenuExecutor()(menu, screen);
    return menu.exec(screen);
}

// Virtual calls made here reach only this class's versions. A derived constructor therefore has to
// call Redraw or setPickerType once its own fields are set.
TItemPicker::TItemPicker(QWidget* parent)
    : TGraphicControl(parent), FImage(1, 1, SysColor32BtnFace), FWork(1, 1, SysColor32BtnFace)
{
    resize(24, 24);
    UpdateColors();
    Layout();
}

void TItemPicker::Redraw()
{
    UpdateColors();
    UpdateWork();
    DrawImages();
}

void TItemPicker::setPickerType(TItemPickerType t)
{
    FType = t;
    Layout();
}

// Splits the control into icon and drop rectangles and fits both surfaces. At 24 x 24 with ipDrop,
// the icon covers x 1 to 15 and the drop part 16 to 22, inside a one-pixel edge. With a margin
// these become 2 to 14 and 15 to 21, leaving a second frame.
void TItemPicker::Layout()
{
    const int W = std::max(width(), 1), H = std::max(height(), 1);
    int w;
    if (FType == ipIcon) {
        // A width of 0 contains no point, so GetAreaType cannot report a drop part for this type.
        FDropRect = QRect(W - 1, 1, 0, H - 2);
        w = W - 2;
    } else {
        FDropRect = QRect(W - 8, 1, 7, H - 2);
        // With a margin the split type is one pixel narrower than ipDrop, which leaves a gap
        // between its two separately lit parts.
        w = FType == ipDrop ? W - 9 : (FMargin ? W - 10 : W - 9);
    }
    int h = H - 2;
    w = std::max(w, 1);
    h = std::max(h, 1);
    FIconRect = QRect(1, 1, w, h);
    if (FMargin) {
        FDropRect.adjust(-1, 1, -1, -1);
        FIconRect.adjust(1, 1, -1, -1);
    }
    FImage.SetSize(W, H);
    // FWork has exactly the size of the icon rectangle, so it must be sized after the margin has
    // been taken off.
    FWork.SetSize(std::max(FIconRect.width(), 1), std::max(FIconRect.height(), 1));
    Redraw();
}

void TItemPicker::resizeEvent(QResizeEvent* e)
{
    TGraphicControl::resizeEvent(e);
    if (width() != FImage.Width() || height() != FImage.Height()) Layout();
}

void TItemPicker::UpdateColors()
{
    const bool iconHot = FHover & PartBit(ippIcon), dropHot = FHover & PartBit(ippDrop);
    // The order of the cases sets their rank: down or popup open wins over disabled, and disabled
    // wins over hover.
    if (Down() || FPopup) {
        FEdgeColor = SysColor32Highlight;
        FIconGlyph = FDropGlyph = SysColor32WindowText;
        FIconBack = FDropBack = SysColor32Window;
        return;
    }
    if (!isEnabled()) {
        FEdgeColor = FToolIcon ? SysColor32BtnFace : SysColor32GrayText;
        FIconGlyph = FDropGlyph = SysColor32GrayText;
        FIconBack = FDropBack = SysColor32BtnFace;
        return;
    }
    if (iconHot || dropHot)
        FEdgeColor = FToolIcon ? SysColor32GrayText : SysColor32Highlight;
    else
        FEdgeColor = FToolIcon ? SysColor32BtnFace : SysColor32GrayText;
    FIconGlyph = iconHot ? SysColor32Highlight : SysColor32WindowText;
    FIconBack = iconHot ? SysColor32HighlightText : SysColor32BtnFace;
    FDropGlyph = dropHot ? SysColor32Highlight : SysColor32WindowText;
    FDropBack = dropHot ? SysColor32HighlightText : SysColor32BtnFace;
}

void TItemPicker::UpdateWork()
{
    // Only the clearing colour is set here. FWork still holds the last drawing, so an owner-draw
    // hook or an override has to call Clear itself.
    FWork.setColor(FIconBack);
    if (OnOwnerDraw) OnOwnerDraw(this, FWork);
}

void TItemPicker::DrawImages()
{
    const int32_t W = FImage.Width(), H = FImage.Height();
    FImage.setColor(SysColor32BtnFace);
    FImage.Clear();
    if (FMargin) FImage.FillRectangle(BoundsOf(1, 1, W - 2, H - 2), SysColor32Window, BlendReplace, BlendReplace);
    auto rectOf = [](const QRect& r) { return BoundsOf(r.x(), r.y(), r.width(), r.height()); };
    FImage.FillRectangle(rectOf(FIconRect), FIconBack, BlendReplace, BlendReplace);
    if (FType != ipIcon) {
        FImage.FillRectangle(rectOf(FDropRect), FDropBack, BlendReplace, BlendReplace);
        // The arrow is three shrinking rows. At 24 x 24 without a margin, R is 23 and c is 12,
        // which gives x 17 to 21 in row 11, 18 to 20 in row 12 and 19 in row 13.
        const int32_t R = FDropRect.x() + FDropRect.width(), c = H / 2;
        FImage.FillRectangle(RectOf(R - 6, c - 1, R - 1, c), FDropGlyph, BlendReplace, BlendReplace);
        FImage.FillRectangle(RectOf(R - 5, c, R - 2, c + 1), FDropGlyph, BlendReplace, BlendReplace);
        FImage.FillRectangle(RectOf(R - 4, c + 1, R - 3, c + 2), FDropGlyph, BlendReplace, BlendReplace);
    }
    // This offset must match the top left corner that Layout gives FIconRect.
    const int32_t o = FMargin ? 2 : 1;
    FImage.BlendImage(o, o, FWork.Width(), FWork.Height(), FWork, 0, 0, BlendNormal, BlendKeep);
    if (FToolIcon)
        FImage.DrawRoundRectangle(BoundsOf(0, 0, W, H), 1, FEdgeColor, BlendNormal, BlendKeep);
    else
        FImage.DrawRectangle(BoundsOf(0, 0, W, H), 1, FEdgeColor, BlendReplace, BlendKeep);
    update();
}

void TItemPicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DrawGraphic(p, FImage, 0, 0);
}

// The result becomes FPopup: true means a popup is still open and keeps the pressed look until
// PopupClosed is called. An override that runs a modal menu returns false.
bool TItemPicker::DoPopup(int) { return FType != ipIcon; }

void TItemPicker::PopupClosed()
{
    FPopup = false;
    // The pointer may have moved while the popup had the mouse, so the hover state is taken from
    // where it is now.
    if (rect().contains(mapFromGlobal(QCursor::pos())))
        MouseEnterNotify();
    else
        MouseLeaveNotify();
    // Needed even after the notifications, since they can return without drawing while the end of
    // FPopup still changes the colours.
    Redraw();
}

bool TItemPicker::PopupMenuBelow()
{
    if (FType == ipIcon || !PopupMenu) return false;
    const QPoint at = mapToGlobal(QPoint(0, height()));
    FPopup = true;
    // Drawn before the menu blocks in its own event loop, so the button looks pressed while the
    // menu is open.
    Redraw();
    // Runs before the menu opens, so a handler can still adjust its entries. The press handler has
    // cleared FPressed by then, so the release does not raise OnClick again.
    if (OnClick) OnClick();
    QPointer<TItemPicker> self(this);
    ExecPopupMenu(*PopupMenu, at);
    if (self) PopupClosed();
    return false;
}

void TItemPicker::setAllowAllUp(bool v)
{
    FAllowAllUp = v;
    // Reaches only buttons already in the group; with index 0 there are no siblings, so the index
    // has to be set first.
    ForEachGroupSibling([v](TItemPicker* p) { p->FAllowAllUp = v; });
}

void TItemPicker::setGroupIndex(int v)
{
    if (v == FGroupIndex) return;
    FGroupIndex = v;
    // A button joins its group released. setDown raises OnDown even if it was up already, so hooks
    // attached earlier will run.
    if (v != 0) setDown(false);
}

template <class F>
void TItemPicker::ForEachGroupSibling(F f)
{
    if (!parentWidget() || FGroupIndex == 0) return;
    for (QObject* o : parentWidget()->children())
        if (auto* p = dynamic_cast<TItemPicker*>(o); p && p != this && p->FGroupIndex == FGroupIndex) f(p);
}

// Setting the state it already has still raises OnDown, so a press on the chosen button of a group
// is reported too. Outside a group the state stays false. The guard makes a setDown called from
// the button's own OnDown do nothing.
void TItemPicker::setDown(bool v)
{
    if (FUpdateDown) return;
    SGuard guard(FUpdateDown);
    if (v == FDown) {
        if (OnDown) OnDown();
        return;
    }
    FDown = FGroupIndex != 0 ? v : false;
    if (FDown)
        ForEachGroupSibling([](TItemPicker* p) {
            // Siblings are released directly, not through setDown, so only the button that was set
            // raises OnDown.
            if (!p->FDown) return;
            p->FDown = false;
            p->Redraw();
        });
    Redraw();
    if (OnDown) OnDown();
}

void TItemPicker::setReadOnly(bool v) { TGraphicControl::setReadOnly(v); }

TItemPickerPart TItemPicker::GetAreaType(int x, int y) const
{
    if (FIconRect.contains(x, y)) return ippIcon;
    if (FDropRect.contains(x, y)) return ippDrop;
    // What is left inside the control is the edge, the margin and any gap between the parts; it
    // neither lights up nor opens a popup.
    if (rect().contains(x, y)) return ippInner;
    return ippOuter;
}

void TItemPicker::mousePressEvent(QMouseEvent* e)
{
    TGraphicControl::mousePressEvent(e);
    if (e->button() != Qt::LeftButton) return;
    FPressed = true;
    FPressModifiers = e->modifiers();
    if (!CanTakeMouse()) return;
    // With FAllowAllUp a second press releases the button; otherwise a press can only put it down,
    // and another member of the group has to release it.
    if (FGroupIndex != 0) setDown(FAllowAllUp ? !FDown : true);
    const TItemPickerPart part = GetAreaType(int(e->position().x()), int(e->position().y()));
    // For ipDrop the icon opens the popup as well; for the split type only the drop part does, and
    // its icon stays an ordinary button.
    if (part == ippDrop || (part == ippIcon && FType == ipDrop)) {
        FPressed = false;  // the press was for the popup, not a click
        FPopup = DoPopup(GetItemValue());
        Redraw();
    }
}

void TItemPicker::mouseReleaseEvent(QMouseEvent* e)
{
    TGraphicControl::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton) return;
    // A click needs a press and a release inside the control, so dragging off before letting go
    // cancels it.
    const bool click = FPressed && rect().contains(e->position().toPoint());
    FPressed = false;
    if (click && CanTakeMouse() && OnClick) OnClick();
}

void TItemPicker::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && CanTakeMouse() && OnDblClick) OnDblClick();
}

void TItemPicker::contextMenuEvent(QContextMenuEvent* e)
{
    // The popup menu is also the control's context menu: a right click opens it at the pointer, on
    // buttons without a drop part too (the colour sampler's kind buttons offer their spaces so).
    if (!PopupMenu || !CanTakeMouse()) return TGraphicControl::contextMenuEvent(e);
    e->accept();
    ExecPopupMenu(*PopupMenu, e->globalPos());
}

void TItemPicker::mouseMoveEvent(QMouseEvent* e)
{
    TGraphicControl::mouseMoveEvent(e);
    if (!isVisible() || !isEnabled() || ReadOnly()) return;
    LeaveSiblings();
    const TItemPickerPart part = GetAreaType(int(e->position().x()), int(e->position().y()));
    TItemPickerParts hover = 0;
    if (part == ippIcon || part == ippDrop) {
        // An ipDrop button lights both parts as one, since both open the popup; the split type
        // lights just the part under the pointer.
        if (FType == ipIcon)
            hover = PartBit(ippIcon);
        else if (FType == ipDrop)
            hover = PartBit(ippIcon) | PartBit(ippDrop);
        else
            hover = PartBit(part);
    }
    // Moves within one part end here, which saves drawing the whole image for each mouse event.
    if (hover == FHover) return;
    FHover = hover;
    Redraw();
}

void TItemPicker::MouseEnterNotify()
{
    if (!isVisible() || !isEnabled() || ReadOnly()) return;
    // While another widget holds the mouse, as during a drag, this button must not light up.
    if (QWidget::mouseGrabber() && QWidget::mouseGrabber() != this) return;
    LeaveSiblings();
    // The notification carries no position, so the pointer is asked for directly.
    const QPoint p = mapFromGlobal(QCursor::pos());
    const TItemPickerPart part = GetAreaType(p.x(), p.y());
    if (part == ippOuter || part == ippInner)
        FHover = 0;
    else if (FType == ipDrop)
        FHover = PartBit(ippIcon) | PartBit(ippDrop);
    else
        FHover = PartBit(part);
    Redraw();
}

void TItemPicker::MouseLeaveNotify()
{
    if (!isVisible() || !isEnabled() || ReadOnly()) return;
    if (FHover == 0) return;
    FHover = 0;
    Redraw();
}

void TItemPicker::changeEvent(QEvent* e)
{
    TGraphicControl::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) Redraw();
}

// ---------------------------------------------------------------- glyph button

TkVGlyphButton::TkVGlyphButton(QWidget* parent) : TItemPicker(parent)
{
    FToolIcon = true;
    Redraw();
}

void TkVGlyphButton::setGlyphType(TkVGlyphType g)
{
    if (g == FGlyphType) return;
    FGlyphType = g;
    Redraw();
}

void TkVGlyphButton::UpdateColors()
{
    const TGlyphState s = !isEnabled() ? gsDisabled : (FHover & PartBit(ippIcon)) ? gsActive : gsNone;
    // The glyph belongs to the glyph manager; the button only points to it and picks it again on
    // each Redraw, before UpdateWork draws it.
    FGlyphImage = &GlyphManager().GetGlyphs(FGlyphType, s);
    TItemPicker::UpdateColors();
}

void TkVGlyphButton::UpdateWork()
{
    TItemPicker::UpdateWork();
    FWork.Clear();
    if (!FGlyphImage) return;
    const int32_t x = (FWork.Width() - FGlyphImage->Width()) / 2, y = (FWork.Height() - FGlyphImage->Height()) / 2;
    FWork.BlendImage(x, y, FGlyphImage->Width(), FGlyphImage->Height(), *FGlyphImage, 0, 0, BlendNormal, BlendKeep);
}

bool TkVGlyphButton::DoPopup(int) { return PopupMenuBelow(); }

// ---------------------------------------------------------------- image button

TkVImageButton::TkVImageButton(QWidget* parent)
    : TItemPicker(parent), FImageNormal(1, 1, TColor32{.bgra = 0}), FImageActive(1, 1, TColor32{.bgra = 0}),
      FImageDisabled(1, 1, TColor32{.bgra = 0})
{
    FToolIcon = true;
    Redraw();
}

// Builds the normal, active and disabled images at one size from a single bitmap whose rows follow
// each other without padding. Null pixels or an empty size leave the earlier images in place.
void TkVImageButton::SetImage(const TColor32* pixels, int32_t width, int32_t height)
{
    if (!pixels || width < 1 || height < 1) return;
    FImageNormal.SetSize(width, height);
    FImageActive.SetSize(width, height);
    FImageDisabled.SetSize(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const TColor32 p = pixels[size_t(y) * size_t(width) + size_t(x)];
            FImageNormal.SetPixel(x, y, p);
            // Dark opaque ink becomes an opaque tint; light or clear pixels vanish.
            const uint8_t a = uint8_t(std::trunc((255.0f - float(p.b + p.g + p.r) / 3.0f) * float(p.a) / 255.0f));
            TColor32 act = SysColor32Highlight, dis = SysColor32GrayText;
            act.a = dis.a = a;
            FImageActive.SetPixel(x, y, act);
            FImageDisabled.SetPixel(x, y, dis);
        }
    Redraw();
}

void TkVImageButton::SetImage(const QImage& img)
{
    // This format keeps colour and alpha separate, as the tint calculation expects, and holds each
    // pixel in 32 bits. Rows are read by scan line because a QImage may pad them. A null image
    // ends up as size 0 and is ignored.
    const QImage a = img.convertToFormat(QImage::Format_ARGB32);
    std::vector<TColor32> px(size_t(a.width()) * size_t(a.height()));
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) px[size_t(y * a.width() + x)].bgra = reinterpret_cast<const uint32_t*>(a.constScanLine(y))[x];
    SetImage(px.data(), a.width(), a.height());
}

void TkVImageButton::UpdateColors()
{
    // Always set to one of the three member images, and before UpdateWork in each Redraw, so
    // UpdateWork can use it without a null test.
    FIconImage = !isEnabled() ? &FImageDisabled : (FHover & PartBit(ippIcon)) ? &FImageActive : &FImageNormal;
    TItemPicker::UpdateColors();
}

void TkVImageButton::UpdateWork()
{
    TItemPicker::UpdateWork();
    FWork.Clear();
    // Centres the image; one larger than the icon area gets a negative offset, so its middle is
    // what shows.
    const int32_t x = (FWork.Width() - FIconImage->Width()) / 2, y = (FWork.Height() - FIconImage->Height()) / 2;
    FWork.BlendImage(x, y, FIconImage->Width(), FIconImage->Height(), *FIconImage, 0, 0, BlendNormal, BlendKeep);
}

bool TkVImageButton::DoPopup(int) { return PopupMenuBelow(); }
