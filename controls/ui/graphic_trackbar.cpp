/*
 * Implements a slider with a horizontal, vertical or round shape, and a labelled variant that
 * draws its horizontal form as a filled bar with icon and caption. computeGeometry sets FInnerRect
 * and the image size, rebuildImage draws the whole control into FImage from them, and paintEvent
 * shows the result; a change of shape or size needs them in that order. Mouse points pass through
 * positionFromPoint into setInternal, while code sets the value through setPosition and its
 * filter. LinkTrackbarToModel ties a bar to a number model in both directions.
 */
#include "controls/ui/graphic_trackbar.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "controls/appearance.h"
#include "controls/picture_draw.h"
#include "controls/ui_fonts.h"
#include "controls/ui/qt_graphic.h"

namespace {

constexpr float kPi = 3.14159265358979f;

}  // namespace

TGraphicTrackbar::TGraphicTrackbar(QWidget* parent) : TGraphicControl(parent), FImage(4, 4, SysColor32BtnFace)
{
    resize(100, 14);
    computeGeometry();
    rebuildImage();
}

void TGraphicTrackbar::setOrientation(TGraphicTrackbarOrientation o)
{
    if (o == FOrientation) return;
    FOrientation = o;
    computeGeometry();
    rebuildImage();
    update();
}

void TGraphicTrackbar::setAlignRot(TGraphicTrackbarAlignRot a)
{
    if (a == FAlignRot) return;
    FAlignRot = a;
    rebuildImage();
    update();
}

void TGraphicTrackbar::setCenterLine(bool v)
{
    if (v == FCenterLine) return;
    FCenterLine = v;
    rebuildImage();
    update();
}

// FPosition holds the bar's own 0 to 1 place; OnOutFilter turns a copy of it into the value
// callers see, and OnInFilter does the reverse in setPosition.
float TGraphicTrackbar::Position() const
{
    float p = FPosition;
    if (OnOutFilter) OnOutFilter(p);
    return p;
}

void TGraphicTrackbar::setPosition(float p)
{
    p = std::clamp(p, 0.0f, 1.0f);
    // The filter runs after the clamp and its result is stored as it is, so a filter must keep its
    // result within 0 to 1.
    if (OnInFilter) OnInFilter(p);
    if (p == FPosition) return;
    FPosition = p;
    rebuildImage();
    update();
    if (OnChange) OnChange();
}

// The mouse's way in: the point already gives the bar's own place, so OnInFilter is left out.
// repaint draws at once, before OnChange, so the thumb follows the mouse even when the handler is
// slow.
void TGraphicTrackbar::setInternal(float p)
{
    p = std::clamp(p, 0.0f, 1.0f);
    if (p == FPosition) return;
    FPosition = p;
    rebuildImage();
    repaint();
    if (OnChange) OnChange();
}

void TGraphicTrackbar::computeGeometry()
{
    const int32_t W = width(), H = height();
    switch (FOrientation) {
        case gtHorizontal: FInnerRect = BoundsOf(3, 0, W - 6, 8); break;
        case gtVertical: FInnerRect = BoundsOf((W - 8) / 2, 2, 8, H - 4); break;
        default: {
            const int32_t s = std::min(W, H) - 2;
            FInnerRect = BoundsOf(1, 1, s, s);
            break;
        }
    }
    // The image is kept at 4 by 4 or more, even when the widget is smaller.
    FImage.SetSize(std::max(W, 4), std::max(H, 4));
}

float TGraphicTrackbar::positionFromPoint(QPoint pt) const
{
    const float W = float(width()), H = float(height());
    const float x = float(pt.x()), y = float(pt.y());
    switch (FOrientation) {
        case gtHorizontal:
            // Testing the length before the division keeps a very narrow bar from dividing by
            // zero. At width 109 the length is 100, so x = 53 gives 0.5.
            if (x - 3 <= 0 || W - 9 <= 0) return 0.0f;
            if (x - 3 >= W - 9) return 1.0f;
            return (x - 3) / (W - 9);
        case gtVertical:
            // Vertical bars have 1 at the top. At height 107 the length is 100, so y = 28 gives
            // 0.75.
            if (y - 3 <= 0 || H - 7 <= 0) return 1.0f;
            if (y - 3 >= H - 7) return 0.0f;
            return (H - 7 - (y - 3)) / (H - 7);
        default: {
            // Both differences are negated, so angle 0 points left and angles grow clockwise on
            // the screen. The turn by FAlignRot then brings the named side to angle 0.
            float a = std::atan2(-(y - H / 2), -(x - W / 2));
            switch (FAlignRot) {
                case gtTop: a -= kPi / 2; break;
                case gtRight: a += kPi; break;
                case gtBottom: a += kPi / 2; break;
                case gtLeft: break;
            }
            // The named side thus stands for 0.5, and the value has its jump between 0 and 1 on
            // the opposite side. With gtTop, left is 0.25, top 0.5, right 0.75, and bottom is
            // where 0 and 1 meet.
            float p = a / (2 * kPi) + 0.5f;
            while (p < 0) p += 1;
            while (p > 1) p -= 1;
            return p;
        }
    }
}

void TGraphicTrackbar::drawGrooveEdges()
{
    const TRect& g = FInnerRect;
    FImage.DrawRectangle(g, 1, SysColor32BtnShadow, SysColor32BtnHighlight, BlendReplace, BlendKeep);
    FImage.DrawRectangle(RectOf(g.Left + 1, g.Top + 1, g.Right - 1, g.Bottom - 1), 1, SysColor32WindowFrame,
                         BlendReplace, BlendKeep);
}

void TGraphicTrackbar::rebuildImage()
{
    FImage.setColor(SysColor32BtnFace);
    FImage.Clear();
    const int32_t W = width(), H = height();
    const TRect& g = FInnerRect;
    switch (FOrientation) {
        case gtHorizontal: {
            drawGrooveEdges();
            if (FCenterLine) {
                const int32_t mid = g.Left + (g.Right - g.Left) / 2;
                FImage.FillRectangle(RectOf(mid, g.Top, mid + 1, g.Bottom), SysColor32WindowFrame, BlendReplace, BlendKeep);
            }
            const TMemoryGraphic& thumb = AppearanceManager().GetPosImage(1);
            // The thumb's left edge runs from 0 to W minus its width, so the whole thumb stays
            // inside at both ends. It is drawn last, over the groove and centre line.
            const int32_t x = int32_t(std::trunc(float(W - thumb.Width()) * FPosition + 0.5f));
            FImage.BlendImage(x, 2, thumb.Width(), thumb.Height(), thumb, 0, 0, BlendNormal, BlendKeep);
            break;
        }
        case gtVertical: {
            drawGrooveEdges();
            if (FCenterLine) {
                const int32_t mid = g.Top + (g.Bottom - g.Top) / 2;
                FImage.FillRectangle(RectOf(g.Left, mid, g.Right, mid + 1), SysColor32WindowFrame, BlendReplace, BlendKeep);
            }
            const TMemoryGraphic& thumb = AppearanceManager().GetPosImage(7);
            const int32_t y = int32_t(std::trunc((1.0f - FPosition) * float(H - thumb.Height()) + 0.5f));
            FImage.BlendImage((W - 10) / 2, y, thumb.Width(), thumb.Height(), thumb, 0, 0, BlendNormal, BlendKeep);
            break;
        }
        default: {
            const int32_t d = std::min(g.Right - g.Left, g.Bottom - g.Top);
            FImage.DrawCircle(sPos{g.Left, g.Top}, d, 1, SysColor32WindowFrame, BlendNormal, BlendKeep);
            // Undoes the angle mapping of positionFromPoint, so the hand points to where the mouse
            // was. With gtTop and 0.5, b is pi/2 and the line goes straight up. The two switches
            // must be changed together.
            float b = FPosition * 2 * kPi;
            switch (FAlignRot) {
                case gtTop: b -= kPi / 2; break;
                case gtRight: break;
                case gtBottom: b += kPi / 2; break;
                case gtLeft: b += kPi; break;
            }
            // The hand ends about a pixel inside the circle, whose radius is half the shorter side
            // less 1.
            const float cx = float(W) / 2, cy = float(H) / 2, r = std::min(cx, cy) - 2;
            FImage.DrawLine({cx, cy}, {cx - std::cos(b) * r, cy - std::sin(b) * r}, SysColor32WindowFrame, BlendNormal,
                            BlendKeep);
            break;
        }
    }
}

void TGraphicTrackbar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DrawGraphic(p, FImage, 0, 0);
}

void TGraphicTrackbar::resizeEvent(QResizeEvent* e)
{
    TGraphicControl::resizeEvent(e);
    computeGeometry();
    rebuildImage();
}

// The value jumps to the pressed point at once, and FDown lets the following moves drag it on.
void TGraphicTrackbar::PressAt(QPoint p)
{
    if (!CanTakeMouse()) return;
    FDown = true;
    if (FocusControl) FocusControl->setFocus();
    setInternal(positionFromPoint(p));
}

void TGraphicTrackbar::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) PressAt(e->position().toPoint());
}

void TGraphicTrackbar::mouseMoveEvent(QMouseEvent* e)
{
    // The base class turns mouse tracking on, so moves also come with no button down; FDown sorts
    // those out. ClaimMouseHover fails once the control is disabled or read-only, so a drag then
    // stops changing the value.
    if (FDown && ClaimMouseHover()) setInternal(positionFromPoint(e->position().toPoint()));
}

void TGraphicTrackbar::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) FDown = false;
}

// ---------------------------------------------------------------- TLabeledGraphicTrackbar

TLabeledGraphicTrackbar::TLabeledGraphicTrackbar(QWidget* parent)
    : TGraphicTrackbar(parent),
      FLabelFormat(kDT_SINGLELINE | kDT_VCENTER),
      FInnerRectBgColor(SysColor32BtnFace),
      FBarColor1(MakeColor32(243, 227, 200, 255)),
      FBarColor2(MakeColor32(247, 196, 128, 255))
{
    FInnerRectBgColor.a = 255;
    // Set to the other type first, so that setGradationType sees a change and fills in the four
    // corner colours instead of returning early.
    FGradationType = GradHorizontal;
    setGradationType(GradVertical);
    // The base constructor ran the base versions of these two, since the derived part did not
    // exist yet; the labelled layout needs its own.
    computeGeometry();
    rebuildImage();
}

void TLabeledGraphicTrackbar::setCaption(const QString& c)
{
    if (c == FCaption) return;
    FCaption = c;
    rebuildImage();
    update();
}

void TLabeledGraphicTrackbar::setDrawType(TkVTrackbarType t)
{
    FType = t;
    rebuildImage();
    update();
}

void TLabeledGraphicTrackbar::setGradationType(TGradationType t)
{
    if (t == FGradationType) return;
    FGradationType = t;
    // GradHorizontal means horizontal bands: the colour changes from top to bottom. Otherwise it
    // changes from left to right.
    if (t == GradHorizontal) {
        FTopLeftColor = FTopRightColor = FBarColor1;
        FBottomLeftColor = FBottomRightColor = FBarColor2;
    } else {
        FTopLeftColor = FBottomLeftColor = FBarColor1;
        FTopRightColor = FBottomRightColor = FBarColor2;
    }
    rebuildImage();
    update();
}

void TLabeledGraphicTrackbar::setLabelAlign(TLabelAlign a)
{
    if (a == laRight)
        FLabelFormat |= kDT_RIGHT;
    else
        FLabelFormat &= ~kDT_RIGHT;
    rebuildImage();
    update();
}

void TLabeledGraphicTrackbar::setMinimumWidth(int w)
{
    // Columns at the left end that stay filled even at position 0. Values below 1 turn this off,
    // and it cannot exceed the present width.
    FMinimumWidth = w < 1 ? 0 : std::min(w, width());
    rebuildImage();
    update();
}

void TLabeledGraphicTrackbar::setBarColor1(TColor32 c)
{
    FBarColor1 = c;
    rebuildImage();
    update();
}

void TLabeledGraphicTrackbar::setBarColor2(TColor32 c)
{
    FBarColor2 = c;
    rebuildImage();
    update();
}

void TLabeledGraphicTrackbar::setIconImage(const QImage& png)
{
    // In this format a pixel is one 32-bit word with alpha in the top byte, not premultiplied.
    // Rows are fetched through constScanLine, since Qt may pad them. A null image leaves a size of
    // 0 by 0 and no pixels.
    const QImage img = png.convertToFormat(QImage::Format_ARGB32);
    FIcon.w = img.width();
    FIcon.h = img.height();
    FIcon.pixels.resize(size_t(FIcon.w) * size_t(FIcon.h));
    for (int32_t y = 0; y < FIcon.h; ++y)
        for (int32_t x = 0; x < FIcon.w; ++x)
            FIcon.pixels[size_t(y * FIcon.w + x)].bgra = reinterpret_cast<const uint32_t*>(img.constScanLine(y))[x];
    rebuildImage();
    update();
}

void TLabeledGraphicTrackbar::MouseEnterNotify()
{
    FIsCursorEnter = true;
    rebuildImage();
    update();
}

void TLabeledGraphicTrackbar::MouseLeaveNotify()
{
    FIsCursorEnter = false;
    rebuildImage();
    update();
}

void TLabeledGraphicTrackbar::mousePressEvent(QMouseEvent* e)
{
    // A press over the icon does not set the value, and clearing FDown keeps the moves after it
    // from dragging.
    if (FOrientation == gtHorizontal && HasIconImage() && e->position().x() <= FIcon.w) {
        FDown = false;
        return;
    }
    TGraphicTrackbar::mousePressEvent(e);
}

void TLabeledGraphicTrackbar::mouseMoveEvent(QMouseEvent* e)
{
    // Set before the base call, because a drag there redraws the image and reads this flag.
    FIsCursorEnter = FDown || (HasIconImage() && e->position().x() <= FIcon.w);
    TGraphicTrackbar::mouseMoveEvent(e);
}

void TLabeledGraphicTrackbar::computeGeometry()
{
    TGraphicTrackbar::computeGeometry();
    // The base call is still needed for the image size and the other shapes; the horizontal bar
    // then replaces the thin groove with a box nearly as large as the widget.
    if (FOrientation == gtHorizontal) FInnerRect = BoundsOf(3, 0, width() - 10, height() - 5);
}

float TLabeledGraphicTrackbar::positionFromPoint(QPoint pt) const
{
    if (FOrientation != gtHorizontal) return TGraphicTrackbar::positionFromPoint(pt);
    const float i = HasIconImage() ? 16.0f : 0.0f;
    // The icon's 16 columns and the minimum width are taken off both the offset and the length. At
    // width 145 with an icon and a minimum of 20, the length is 100, so x = 64 gives 0.25, and
    // rebuildImage draws the bar's edge at column 64 too.
    const float num = float(pt.x()) - float(FMinimumWidth) - 3 - i;
    const float den = float(width()) - 9 - float(FMinimumWidth) - i;
    if (num <= 0 || den <= 0) return 0.0f;
    if (num >= den) return 1.0f;
    return num / den;
}

void TLabeledGraphicTrackbar::rebuildImage()
{
    if (FOrientation != gtHorizontal) {
        TGraphicTrackbar::rebuildImage();
        return;
    }
    FImage.setColor(SysColor32BtnFace);
    FImage.Clear();
    TRect R = FInnerRect;
    // Too small a box shows plain background, with no bar, frame or caption.
    if (R.Right <= 15 || R.Bottom <= 15) return;
    FImage.FillRectangle(R, FInnerRectBgColor, BlendReplace, BlendKeep);
    if (HasIconImage()) {
        TPicture icon;
        icon.width = FIcon.w;
        icon.height = FIcon.h;
        icon.hasAlpha = true;
        icon.pixels = FIcon.pixels;
        // Takes the middle 16 by 16 pixels of the icon without scaling: a 24 by 24 icon is read
        // from (4, 4). Moving R.Left afterwards makes the frame, bar and caption start to the
        // right of it.
        BlendPngImage(FImage, 0, 1, icon, (FIcon.w - 16) / 2, (FIcon.h - 16) / 2, 16, 16);
        R.Left += 16;
    }
    FImage.DrawRectangle(R, 1, SysColor32WindowFrame, BlendReplace, BlendKeep);
    const int32_t rh = R.Bottom - R.Top;
    // Type1 wipes the upper half of the frame again, and its bar starts at the very top of the box
    // instead of one row down.
    if (FType == Type1)
        FImage.FillRectangle(RectOf(R.Left, R.Top, R.Right, R.Top + rh / 2), FInnerRectBgColor, BlendReplace, BlendKeep);
    const TRect B{R.Left + 1, R.Top + (FType == Type1 ? 0 : 1), R.Right - 1, R.Bottom - 1};
    if (FType == Type3)
        DrawCheckerPattern(FImage, B, {2, 1}, FBarColor1, FBarColor2, BlendReplace, BlendKeep);
    else
        FImage.FillRectangle(B, FTopLeftColor, FTopRightColor, FBottomRightColor, FBottomLeftColor, BlendReplace, BlendKeep);
    const int32_t bw = B.Right - B.Left;
    // The position is spread over what the minimum width leaves: with 117 columns, a minimum of 20
    // and position 0.25, the edge lies 20 + 24 columns in.
    const int32_t split = B.Left + FMinimumWidth + int32_t(std::floor(float(bw - FMinimumWidth) * FPosition + 0.5f));
    // The colours were laid over the full length and the unfilled part is now covered, so a column
    // keeps its colour whatever the position.
    FImage.FillRectangle(RectOf(split, B.Top, B.Right, B.Bottom), FInnerRectBgColor, BlendReplace, BlendKeep);
    if (B.Left < split) {
        FImage.FillRectangle(RectOf(B.Left, B.Top, split, B.Top + 1), MakeColor32(255, 255, 255, 128), BlendNormal,
                             BlendKeep);
        FImage.FillRectangle(RectOf(B.Left, B.Bottom - 1, R.Right, B.Bottom), MakeColor32(0, 0, 0, 40), BlendNormal,
                             BlendKeep);
    }
    // Under the cursor the edge is two solid columns, shown even for an empty bar; otherwise it is
    // one pale column, and an empty bar has none.
    if (FIsCursorEnter)
        FImage.FillRectangle(RectOf(split - 1, B.Top + 1, split + 1, B.Bottom), SysColor32Highlight, BlendReplace, BlendKeep);
    else if (B.Left < split)
        FImage.FillRectangle(RectOf(split, B.Top, split + 1, B.Bottom), MakeColor32(192, 192, 192, 128), BlendNormal,
                             BlendKeep);
    TRect text{R.Left + 3, R.Top, R.Right - 3, R.Bottom};
    FImage.DrawText(FCaption.toStdString(), text, DefaultUIFont(), SysColor32MenuText, FLabelFormat);
    if (FCenterLine) {
        // The centre mark is a short tick in the lower third: a box from row 0 to 31 gets it in
        // rows 20 to 29.
        const int32_t b = R.Bottom - 1, x = R.Left + (R.Right - R.Left) / 2 - 1;
        FImage.FillRectangle(RectOf(x, b - (b - R.Top) / 3, x + 1, b), SysColor32WindowFrame, BlendReplace, BlendKeep);
    }
}

// Replaces the change handlers of both sides. The handlers keep the bar pointer and references to
// num and guard, so all three must live as long as either handler can be called. The value passed
// is the filtered one, through Position and setPosition of the bar.
void LinkTrackbarToModel(TGraphicTrackbar* bar, TNumMngr& num, bool& guard, std::function<void()> changed)
{
    num.setOnChange([bar, &num, &guard, changed] {
        if (guard) return;
        // Setting the other side may raise its own handler, which sees guard and returns; without
        // it the two would call each other back. It is released before changed runs, so changed
        // may itself set a value.
        guard = true;
        bar->setPosition(num.Position());
        guard = false;
        if (changed) changed();
    });
    bar->OnChange = [bar, &num, &guard, changed] {
        if (guard) return;
        guard = true;
        num.setPosition(bar->Position());
        guard = false;
        if (changed) changed();
    };
    // The bar takes over the model's value first, under guard, so linking neither writes back to
    // the model nor calls changed.
    guard = true;
    bar->setPosition(num.Position());
    guard = false;
}
