/*
 * Draws a translucent control over the canvas that turns, zooms and mirrors the view, and handles
 * its mouse input. Layout places the parts and draws them into FImage; the two knobs move with the
 * scale and rotation, so PaintTo adds them at each painting. A press stores its part in FDragPart,
 * which decides what MouseMove does until MouseUp clears it. Changes made through setScale and
 * setRotation are reported by OnChange, while syncView takes over the state of the view without
 * reporting it.
 */
#include "window/grabber_control.h"

#include <algorithm>
#include <cmath>

#include "controls/unit_pictures.h"
#include "image/tmtc.h"
#include "window/view_geometry.h"

namespace {

constexpr float kPi = 3.14159265358979f;

TRect Grow(const TRect& r, int32_t n) { return {r.Left - n, r.Top - n, r.Right + n, r.Bottom + n}; }
// Right and bottom edges lie outside, so an empty rectangle contains no point.
bool Inside(const TRect& r, int32_t x, int32_t y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }
int32_t W(const TRect& r) { return r.Right - r.Left; }
int32_t H(const TRect& r) { return r.Bottom - r.Top; }

TColor32 WithAlpha(TColor32 c, uint8_t a)
{
    c.a = a;
    return c;
}

// The six glyph buttons in the order of their rectangles, with their appearance glyph kinds.
constexpr TGrabberControlPart kButtonParts[6] = {gcButton000, gcButton090,     gcButton180,
                                                 gcButton270, gcButtonZoomOut, gcButtonZoomIn};
constexpr int kButtonKinds[6] = {0, 1, 2, 3, 4, 5};
// Same order as FIconRect, since PictureRect and GetAreaType pair the two by index.
constexpr TGrabberControlPart kPictureParts[3] = {gcZoomCancel, gcActualPixel, gcFlipHorizon};
constexpr int kKnobKind = 6;

// Returns a literal, a short title and a longer text parted by a bar. The texts of the two
// 90-degree buttons swap in a mirrored view, just as MouseDown swaps their signs.
const char* HintOf(TGrabberControlPart part, bool reverse)
{
    switch (part) {
        case gcRotation:
        case gcRoundRotation: return "表示回転|ドラッグ: 表示角度を変更, Shift + ドラッグ: アジャスト";
        case gcScale:
        case gcRoundScale: return "表示倍率|ドラッグ: 表示倍率を変更, Shift + ドラッグ: アジャスト";
        case gcButton000: return "角度をリセット|クリック: 表示角度をリセット";
        case gcButton090:
            return reverse ? "-90° 回転|クリック: 反時計回りに 90° 回転" : "90° 回転|クリック: 時計回りに 90° 回転";
        case gcButton180: return "180° 回転|クリック: 180° 回転";
        case gcButton270:
            return reverse ? "90° 回転|クリック: 時計回りに 90° 回転" : "-90° 回転|クリック: 反時計回りに 90° 回転";
        case gcButtonZoomIn: return "拡大表示|クリック: 一段階拡大表示";
        case gcButtonZoomOut: return "縮小表示|クリック: 一段階縮小表示";
        case gcZoomCancel: return "等倍表示|クリック: 表示倍率を100%に変更";
        case gcActualPixel: return "ウィンドウサイズに合わせる|クリック: 表示倍率をウィンドウサイズに合わせる";
        case gcFlipHorizon: return "左右反転表示|クリック: 左右反転表示";
        default: return "";
    }
}

}  // namespace

// Works in the table's whole units, in which kViewScale100 is scale 1. A scale that is not finite
// comes back as it is.
float GrabberZoomStep(float scale, bool zoomIn)
{
    const double l = double(scale) * double(kViewScale100);
    if (!std::isfinite(l)) return scale;
    // The start lies beyond the scale in the direction of the step, so a float error such as
    // 99.9999 for 100 cannot leave it short: zooming in, both start from 101. The clamp keeps the
    // conversion to int32_t in range.
    const int32_t from = int32_t(std::clamp(zoomIn ? std::ceil(l) + 1 : std::floor(l) - 1, -1.0, 2e9));
    int32_t v = from;
    if (zoomIn)
        ZoomScaleUp(v);
    else
        ZoomScaleDown(v);
    // Past either end of the table there is no step to take: the scale stays, rather than
    // creeping one unit further at every press.
    if (v == from) return scale;
    return float(v) / float(kViewScale100);
}

// Maps the bar so that equal distances from its middle give reciprocal scales: f = 0 gives 1/32,
// 0.5 gives 16.5 / 16.5 = 1, and 1 gives 32. The clamp keeps the divisor at 1 or more. ZoomKnobPos
// holds the inverse formula, so the two have to change together.
float GrabberScaleOfFraction(float f, bool adjust)
{
    const float u = 31.0f * std::clamp(f, 0.0f, 1.0f);
    const float scale = (u + 1.0f) / (32.0f - u);
    if (!adjust) return scale;
    const double l = double(scale) * double(kViewScale100);
    // Each search starts on the far side of the scale, below it for the step up and above it for
    // the step down, so a table entry that the scale already lies on is not skipped.
    int32_t up = int32_t(std::floor(l)) - 1, down = int32_t(std::ceil(l)) + 1;
    ZoomScaleUp(up);
    ZoomScaleDown(down);
    // Comparing twice the scale with the sum picks the nearer candidate; a tie takes up.
    return float(2.0 * l >= double(down) + double(up) ? up : down) / float(kViewScale100);
}

// Layout runs here so that the rectangles and the picture exist before the first hit test or
// painting.
TGrabberControl::TGrabberControl() : FImage(MakeColor32(0, 0, 0, 0)) { Layout(); }

// Brings an angle into -180 up to but not including 180: 270 becomes -90, 180 becomes -180 and
// -200 becomes 160. One form for each direction lets setRotation and syncView compare with ==. A
// value that is not finite becomes 0.
float TGrabberControl::NormalizeRotation(float v)
{
    if (!std::isfinite(v)) return 0.0f;
    v = std::fmod(v, 360.0f);
    if (v >= 180.0f) v -= 360.0f;
    if (v < -180.0f) v += 360.0f;
    return v;
}

void TGrabberControl::setScale(float v)
{
    // Zero, negative and non-finite scales are dropped, since the knob position and the zoom steps
    // are computed from FScale.
    if (v == FScale || !std::isfinite(v) || v <= 0.0f) return;
    FScale = v;
    // The new value is stored first, so a handler reads it; if the handler passes the same values
    // back through syncView, that call returns at once.
    if (OnChange) OnChange();
    Invalidate();
}

void TGrabberControl::setRotation(float v)
{
    v = NormalizeRotation(v);
    if (v == FRotation) return;
    FRotation = v;
    if (OnChange) OnChange();
    Invalidate();
}

void TGrabberControl::setReverse(bool v)
{
    if (v == FIsReverse) return;
    FIsReverse = v;
    // The mirror picture is the one part of FImage whose look depends on FIsReverse, so it alone
    // is redrawn.
    DrawPart(gcFlipHorizon, FActivePart == gcFlipHorizon);
    Invalidate();
}

// Takes the view's state without calling OnChange, so a change that came from the view is not sent
// back to it. An unusable scale is skipped while the rotation and mirroring are still taken.
void TGrabberControl::syncView(float scale, float rotation, bool reverse)
{
    rotation = NormalizeRotation(rotation);
    if (scale == FScale && rotation == FRotation && reverse == FIsReverse) return;
    if (std::isfinite(scale) && scale > 0.0f) FScale = scale;
    FRotation = rotation;
    if (reverse != FIsReverse) {
        FIsReverse = reverse;
        DrawPart(gcFlipHorizon, FActivePart == gcFlipHorizon);
    }
    Invalidate();
}

bool TGrabberControl::changeSize(TGrabberSize sizeType)
{
    if (sizeType == FGrabberSizeType) return false;
    FGrabberSizeType = sizeType;
    Layout();
    Invalidate();
    return true;
}

int32_t TGrabberControl::GlyphSize() const { return TAppearanceManager::GetGrabberSize(FGrabberSizeType); }

// Computes the rectangles from the glyph size g, then redraws the whole picture. The circle starts
// at g + 3 to leave a button and a 3-pixel gap at the left and top; its diameter is 101, 121 or
// 152 pixels for the factors 1, 1.2 and 1.5.
void TGrabberControl::Layout()
{
    const int32_t g = GlyphSize();
    const float k = FGrabberSizeType == gsSmall ? 1.0f : FGrabberSizeType == gsMiddle ? 1.2f : 1.5f;
    const int32_t d = int32_t(std::lround(101.0f * k));
    FCircleRect = {g + 3, g + 3, g + 3 + d, g + 3 + d};
    // The button below the circle ends at Bottom + 3 + g, so the bar starts 8 pixels under it.
    FBarRect = {g + 3, FCircleRect.Bottom + g + 11, g + 3 + d, FCircleRect.Bottom + g + 11 + g};
    const TMemoryGraphic& pic = GrabberPicture(gpZoomCancel, false);
    const int32_t w = pic.Width(), h = pic.Height();
    // The pictures start 8 pixels under the bar, so the 10 here leaves 2 pixels below them for
    // their frame.
    FGrabberSize = {FBarRect.Right + g + 3, FBarRect.Bottom + h + 10};
    const int32_t cx = FCircleRect.Left + W(FCircleRect) / 2 - g / 2;
    const int32_t cy = FCircleRect.Top + H(FCircleRect) / 2 - g / 2;
    // The order has to match kButtonParts: top, right, bottom and left of the circle, then left
    // and right of the bar.
    const sPos at[6] = {{cx, 0}, {FCircleRect.Right + 3, cy}, {cx, FCircleRect.Bottom + 3}, {0, cy},
                        {0, FBarRect.Top}, {FBarRect.Right + 3, FBarRect.Top}};
    for (int i = 0; i < 6; ++i) FButtonRect[i] = BoundsOf(at[i].x, at[i].y, g, g);
    const int32_t a = FBarRect.Left + W(FBarRect) / 2, b = w / 2, t = FBarRect.Bottom + 8;
    FIconRect[0] = BoundsOf(a - b - w - 10, t, w, h);
    FIconRect[1] = BoundsOf(a - b, t, w, h);
    FIconRect[2] = BoundsOf(a + b + 11, t, w, h);
    FImage.SetSize(FGrabberSize.x, FGrabberSize.y);
    // Cleared before drawing, because some parts blend with the pixels already there.
    FImage.Clear();
    DrawImages();
}

// A part that is no button gives an empty rectangle.
TRect TGrabberControl::ButtonRect(TGrabberControlPart button) const
{
    for (int i = 0; i < 6; ++i)
        if (kButtonParts[i] == button) return FButtonRect[i];
    return {0, 0, 0, 0};
}

TRect TGrabberControl::PictureRect(TGrabberControlPart picture) const
{
    for (int i = 0; i < 3; ++i)
        if (kPictureParts[i] == picture) return FIconRect[i];
    return {0, 0, 0, 0};
}

void TGrabberControl::DrawImages()
{
    // Relies on the order of the enumerators: a part whose value lies outside this range is not
    // drawn by the loop, which is why the pictures follow separately.
    for (int p = gcRotation; p <= gcButtonZoomOut; ++p) DrawPart(TGrabberControlPart(p), false);
    for (TGrabberControlPart p : kPictureParts) DrawPart(p, false);
}

// Redraws one part in place inside FImage, lit when hl is set. Each case has to cover its own
// earlier drawing, as SetActivePart switches parts between lit and unlit without clearing the
// picture.
void TGrabberControl::DrawPart(TGrabberControlPart part, bool hl)
{
    if (!FImage.GetPrepared()) return;
    const TColor32 ring = WithAlpha(hl ? SysColor32Highlight : SysColor32GrayText, 128);
    const TGlyphState state = hl ? gsActive : gsNone;
    const int32_t g = GlyphSize();
    switch (part) {
        case gcRotation:
        case gcRoundRotation: {
            const TRect area = Grow(FCircleRect, 2);
            // The old ring is made transparent first, because the circles blend their opacity with
            // what is there and a half-transparent ring would grow denser at every redraw. Growing
            // by 2 stays inside the 3-pixel gap to the buttons.
            FImage.FillRectangle(area, MakeColor32(0, 0, 0, 0), BlendKeep, BlendReplace);
            FImage.DrawCircle({area.Left, area.Top}, W(area), 1, SysColor32BtnFace, BlendReplace, BlendNormal);
            FImage.DrawCircle({area.Left + g + 5, area.Top + g + 5}, W(area) - 2 * (g + 5), 1, SysColor32BtnFace,
                              BlendReplace, BlendNormal);
            FImage.DrawCircle({FCircleRect.Left, FCircleRect.Top}, W(FCircleRect), g + 2, ring, BlendReplace,
                              BlendNormal);
            return;
        }
        case gcScale:
        case gcRoundScale:
            // Replaces colour and opacity alike, so the bar needs no clearing before a redraw.
            FImage.FillRectangle(FBarRect, ring, BlendReplace, BlendReplace);
            FImage.DrawRectangle(Grow(FBarRect, 2), 1, SysColor32BtnFace, BlendReplace, BlendReplace);
            return;
        case gcZoomCancel:
        case gcActualPixel:
        case gcFlipHorizon: {
            const TRect r = PictureRect(part);
            const bool flip = part == gcFlipHorizon;
            // The mirror picture stays lit as long as the view is mirrored, with or without the
            // pointer on it.
            const bool lit = hl || (flip && FIsReverse);
            FImage.DrawRectangle(Grow(r, 2), 1, lit ? SysColor32Highlight : SysColor32BtnShadow, BlendReplace,
                                 BlendReplace);
            FImage.FillRectangle(Grow(r, 1), lit ? SysColor32HighlightText : SysColor32BtnFace, BlendReplace,
                                 BlendNormal);
            const TMemoryGraphic& pic =
                part == gcZoomCancel    ? GrabberPicture(gpZoomCancel, hl)
                : part == gcActualPixel ? GrabberPicture(gpActualPixel, hl)
                : FIsReverse            ? GrabberPicture(gpFlipHorizonPress, true)
                                        : GrabberPicture(gpFlipHorizon, hl);
            // Our pictures are transparent around their ink, so the button keeps the opacity of
            // its face under them.
            FImage.BlendImage(r.Left, r.Top, W(r), H(r), pic, 0, 0, BlendNormal, BlendKeep);
            return;
        }
        default:
            // gcNone matches no entry and draws nothing, so SetActivePart may pass it for the old
            // or the new part.
            for (int i = 0; i < 6; ++i)
                if (kButtonParts[i] == part) {
                    const TMemoryGraphic& glyph = AppearanceManager().GetGrabberImage(kButtonKinds[i], FGrabberSizeType,
                                                                                      state);
                    FImage.BlendImage(FButtonRect[i].Left, FButtonRect[i].Top, g, g, glyph, 0, 0, BlendReplace,
                                      BlendReplace);
                }
            return;
    }
}

// Solves the formula of GrabberScaleOfFraction for the fraction: scale 1 gives 31 / 62, the middle
// of the knob's travel. Scales outside 1/32 to 32 put the knob past an end of the bar, by less
// than 1/31 of the travel.
sPos TGrabberControl::ZoomKnobPos() const
{
    const float s = FScale;
    const int32_t g = GlyphSize();
    const float t = float(W(FBarRect) - g) * (32.0f * s - 1.0f) / (31.0f * s + 31.0f) + 0.5f;
    return {FBarRect.Left + int32_t(std::clamp(t, -1e6f, 1e6f)), FBarRect.Top};
}

sPos TGrabberControl::RotationKnobPos() const
{
    const float g = float(GlyphSize());
    // Rotation 0 is at the top of the circle, hence the 90 degrees; DragTo adds them back.
    const float a = (FRotation - 90.0f) * kPi / 180.0f;
    // Half a glyph less than the circle's radius keeps the knob inside the circle, and also makes
    // Left + r + dx the left edge of the knob rather than its centre.
    const float r = float(W(FCircleRect)) / 2.0f - g / 2.0f;
    int32_t dx = int32_t(std::cos(a) * r);
    const int32_t dy = int32_t(r * std::sin(a));
    // In a mirrored view the knob runs the other way round; DragTo mirrors the pointer to match.
    if (FIsReverse) dx = -dx;
    return {FCircleRect.Left + int32_t(r) + dx, FCircleRect.Top + int32_t(r) + dy};
}

// Buttons come first, then pictures, then the knobs at their present positions. The ring and the
// bar give gcNone away from their knobs, so MouseDown does not take a press there.
TGrabberControlPart TGrabberControl::GetAreaType(int32_t x, int32_t y) const
{
    for (int i = 0; i < 6; ++i)
        if (Inside(FButtonRect[i], x, y)) return kButtonParts[i];
    // Grown by 2 to take in the frame that DrawPart draws around the picture.
    for (int i = 0; i < 3; ++i)
        if (Inside(Grow(FIconRect[i], 2), x, y)) return kPictureParts[i];
    const int32_t g = GlyphSize();
    const sPos z = ZoomKnobPos();
    if (Inside(Grow(BoundsOf(z.x, z.y, g, g), 2), x, y)) return gcRoundScale;
    const sPos r = RotationKnobPos();
    if (Inside(Grow(BoundsOf(r.x, r.y, g, g), 2), x, y)) return gcRoundRotation;
    return gcNone;
}

void TGrabberControl::PaintTo(TMTC& dest, int32_t x, int32_t y, const sBox& clip) const
{
    // The part of the buffer under the control is read, the control laid over it, and the result
    // written back: the canvas shows through wherever the control is transparent.
    sBox b{x, y, FGrabberSize.x, FGrabberSize.y};
    // The area is cut to the control, the clip box and the buffer, so the pixel loops below cannot
    // leave dest.
    const int32_t x0 = std::max({b.x, clip.x, 0}), y0 = std::max({b.y, clip.y, 0});
    const int32_t x1 = std::min({b.x + b.w, clip.x + clip.w, dest.Width()});
    const int32_t y1 = std::min({b.y + b.h, clip.y + clip.h, dest.Height()});
    if (x1 <= x0 || y1 <= y0 || !FImage.GetPrepared()) return;
    TMemoryGraphic tmp(x1 - x0, y1 - y0);
    for (int32_t j = y0; j < y1; ++j) {
        const sBGRA* s = dest.pixelAt(x0, j);
        TColor32* d = tmp.Seek(0, j - y0);
        // Opacity is set to 255 for the blending only; the write back copies B, G and R and leaves
        // the buffer's fourth byte alone.
        for (int32_t i = 0; i < x1 - x0; ++i) d[i] = MakeColor32(s[i].B, s[i].G, s[i].R, 255);
    }
    // Negative when the left or top is cut off: with x = 10 and a clip from 30, ox is -20 and
    // column 20 of the control lands in column 0 of tmp.
    const int32_t ox = x - x0, oy = y - y0;
    tmp.BlendImage(ox, oy, FImage.Width(), FImage.Height(), FImage, 0, 0, BlendNormal, BlendKeep);
    const int32_t g = GlyphSize();
    const TMemoryGraphic& knob = AppearanceManager().GetGrabberImage(kKnobKind, FGrabberSizeType, gsNone);
    // Laid on after FImage so that the knobs lie over the ring and the bar.
    for (const sPos k : {RotationKnobPos(), ZoomKnobPos()})
        tmp.BlendImage(ox + k.x, oy + k.y, g, g, knob, 0, 0, BlendNormal, BlendKeep);
    for (int32_t j = y0; j < y1; ++j) {
        sBGRA* d = dest.pixelAt(x0, j);
        const TColor32* s = tmp.Seek(0, j - y0);
        for (int32_t i = 0; i < x1 - x0; ++i) d[i].B = s[i].b, d[i].G = s[i].g, d[i].R = s[i].r;
    }
}

void TGrabberControl::Invalidate() const
{
    if (OnInvalidate) OnInvalidate();
}

void TGrabberControl::SetActivePart(TGrabberControlPart part)
{
    if (part == FActivePart) return;
    // The old part is drawn unlit before the new one is lit, so the lit drawing wins if both cover
    // the same area.
    DrawPart(FActivePart, false);
    FActivePart = part;
    DrawPart(FActivePart, true);
    Invalidate();
}

void TGrabberControl::UpdateHint(sPos p)
{
    // The active part goes before the one under the pointer. MouseMove leaves FActivePart alone
    // during a press, so the hint stays with a dragged knob when the pointer runs off it.
    const TGrabberControlPart part = FActivePart != gcNone ? FActivePart : GetAreaType(p.x, p.y);
    if (part == gcNone) {
        FHintPart = gcNone;
        FHint.clear();
        return;
    }
    if (part != FHintPart || FHint.empty()) {
        FHintPart = part;
        FHint = HintOf(part, FIsReverse);
    }
}

// Returns false when no part is hit, and true when the control has taken the press. The buttons
// set fixed angles and do not add to the present one, so a second press on the same button changes
// nothing.
bool TGrabberControl::MouseDown(sPos p, bool doubleClick, bool adjust)
{
    const TGrabberControlPart part = GetAreaType(p.x, p.y);
    if (part == gcNone) return false;
    FDragPart = part;
    FLastPos = p;
    switch (part) {
        case gcButton000: setRotation(0.0f); break;
        case gcButton090: setRotation(FIsReverse ? -90.0f : 90.0f); break;
        // -180 is the form NormalizeRotation gives to a half turn.
        case gcButton180: setRotation(-180.0f); break;
        case gcButton270: setRotation(FIsReverse ? 90.0f : -90.0f); break;
        case gcButtonZoomIn: setScale(GrabberZoomStep(FScale, true)); break;
        case gcButtonZoomOut: setScale(GrabberZoomStep(FScale, false)); break;
        case gcRoundScale:
        case gcRoundRotation:
            // A double click on a knob is no button press: the knob is left alone.
            if (doubleClick) {
                FDragPart = gcNone;
                return true;
            }
            // Called before the first change of the drag; MouseUp sends the matching
            // OnGrabberExit. DragTo then moves the knob to the pointer at the press itself,
            // without waiting for a move.
            if (OnGrabberEnter) OnGrabberEnter();
            DragTo(p, adjust);
            return true;
        default:
            // The pictures change no value here. FDragPart already names the pressed one when the
            // handler runs.
            if (OnChange) OnChange();
            break;
    }
    // A double click is released at once, so FDragPart does not stay set if no button-up follows.
    if (doubleClick) MouseUp(p);
    return true;
}

// Turns the pointer position into a scale or an angle for the knob being dragged; for other parts
// it does nothing.
void TGrabberControl::DragTo(sPos p, bool adjust)
{
    if (FDragPart == gcRoundScale) {
        // On a bar 101 pixels wide, 6 pixels in gives 0, 51 gives 0.5 and 96 gives 1. Past either
        // end the fraction is clamped, so the scale holds at 1/32 or 32.
        const float f = float(p.x - FBarRect.Left - 6) / float(W(FBarRect) - 11);
        setScale(GrabberScaleOfFraction(f, adjust));
    } else if (FDragPart == gcRoundRotation) {
        // The circle is centred across the control, so mirroring within the full width mirrors
        // about the circle's centre.
        const int32_t x = FIsReverse ? FGrabberSize.x - p.x : p.x;
        const sFPos c{float(FCircleRect.Left) + float(W(FCircleRect)) / 2.0f,
                      float(FCircleRect.Top) + float(H(FCircleRect)) / 2.0f};
        float angle = PointAngle(c, {float(x), float(p.y)}) * 180.0f / kPi + 90.0f;
        // Rounds to steps of 15 degrees: 52 gives 3.97, cut to 3 and so 45, while 53 gives 4.03
        // and so 60.
        if (adjust) angle = std::trunc(angle / 15.0f + 0.5f) * 15.0f;
        setRotation(angle);
    }
}

// A held knob follows the pointer, and with nothing held the highlight does. While a button or
// picture is held neither happens, so its highlight stays.
void TGrabberControl::MouseMove(sPos p, bool adjust)
{
    if (FDragPart == gcRoundScale || FDragPart == gcRoundRotation)
        DragTo(p, adjust);
    else if (FDragPart == gcNone)
        SetActivePart(GetAreaType(p.x, p.y));
    UpdateHint(p);
}

void TGrabberControl::MouseUp(sPos p)
{
    const bool knob = FDragPart == gcRoundScale || FDragPart == gcRoundRotation;
    // Cleared before the handler runs, so the drag is already over when OnGrabberExit is called;
    // knob remembers what was held.
    FDragPart = gcNone;
    if (knob && OnGrabberExit) OnGrabberExit();
    SetActivePart(GetAreaType(p.x, p.y));
    UpdateHint(p);
}

void TGrabberControl::MouseLeave()
{
    // During a press the pointer may leave the control without ending the drag or losing the
    // highlight; MouseUp settles both.
    if (FDragPart != gcNone) return;
    SetActivePart(gcNone);
    FHintPart = gcNone;
    FHint.clear();
}
