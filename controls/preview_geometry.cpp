/*
 * Fits the reduced document into the control, maps pointer positions to document points, and
 * composes the picture with the view outline on top. layout() has to run first, since the outline,
 * the pointer mapping and the size of the preview buffer come from the box and rates it sets.
 * TPreviewImage keeps a copy of the framed picture without the outline, so rebuild() can erase an
 * outline by copying pixels back.
 */
#include "controls/preview_geometry.h"

#include <algorithm>
#include <cmath>

#include "controls/appearance.h"

bool TPreviewGeometry::layout()
{
    const float dw = float(displaySize.x), dh = float(displaySize.y);
    if (displaySize.x <= 0 || displaySize.y <= 0) return false;
    int32_t fx = forceSize.x, fy = forceSize.y;
    // The forced size bounds the longer side and the shorter one follows the document's
    // proportions: 32 x 32 for a 1000 x 2000 document becomes 16 x 32.
    if (displaySize.x < displaySize.y)
        fx = int32_t(std::trunc(float(fx) * dw / dh + 0.5f));
    else
        fy = int32_t(std::trunc(float(fy) * dh / dw + 0.5f));
    int32_t sx = control.x, sy = control.y;
    if (useForce && fx + 4 <= control.x && fy + 4 <= control.y) {
        sx = fx + 4;
        sy = fy + 4;
    }
    sx = std::max(sx, 5);
    sy = std::max(sy, 5);
    // The smaller ratio wins so that both sides fit, and the other side shrinks to match. A 204 x
    // 104 control with a 1000 x 1000 document has a = 0.2 and c = 0.1, so rate is 0.1 and the box
    // 104 x 104, at left = 50.
    const float a = float(sx - 4) / dw, c = float(sy - 4) / dh;
    if (a >= c) {
        rate = c;
        sx = std::max(int32_t(std::trunc(dw * c)) + 4, 5);
    } else {
        rate = a;
        sy = std::max(int32_t(std::trunc(dh * a)) + 4, 5);
    }
    borderRate = rate / displayScale;
    const int32_t left = (control.x - sx) / 2, top = (control.y - sy) / 2;
    const TRect r{left, top, left + sx, top + sy};
    // rate and borderRate are already up to date here, but an unchanged box leaves border alone,
    // so a change of centre, scale, rotation or viewport needs its own call to outline().
    if (r == previewRect) return false;
    previewRect = r;
    outline();
    return true;
}

TRect TPreviewGeometry::innerRect() const
{
    return {previewRect.Left + kPreviewFrame, previewRect.Top + kPreviewFrame, previewRect.Right - kPreviewFrame,
            previewRect.Bottom - kPreviewFrame};
}

bool TPreviewGeometry::inInner(int32_t x, int32_t y) const
{
    const TRect r = innerRect();
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

void TPreviewGeometry::outline()
{
    const TRect in = innerRect();
    const float m = float(in.Left) + float(displayCenter.x) * rate;
    const float o = float(in.Top) + float(displayCenter.y) * rate;
    // Half of the size minus one, so the corners fall on the first and last pixel of the viewport:
    // a width of 801 gives -400 to 400, or 80 preview pixels across at a borderRate of 0.1.
    const float hx = float(clientSize.x - 1) / 2.0f, hy = float(clientSize.y - 1) / 2.0f;
    const float c = std::cos(displayRotation), s = std::sin(displayRotation);
    const float corners[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    for (int i = 0; i < 4; ++i) {
        const float x = corners[i][0], y = corners[i][1];
        border[i] = {(x * c - y * s) * borderRate + m, (x * s + y * c) * borderRate + o};
    }
}

sPos TPreviewGeometry::documentPoint(int32_t px, int32_t py) const
{
    const TRect in = innerRect();
    const int32_t w = innerWidth(), h = innerHeight();
    float x = float(px - in.Left), y = float(py - in.Top);
    if (reverseMove) {
        x = float(w) - x;
        y = float(h) - y;
    }
    // The pointer may pass the inner box by half the difference between outline and box. With a
    // box 100 wide and an outline 60 wide lx is 20, so x is held to -20..120; at rate 0.1 that
    // names document points from -200 to 1200, so the result can lie outside the document.
    const float lx = std::fabs(std::fabs(border[2].x - border[0].x) - float(w)) / 2.0f;
    const float ly = std::fabs(std::fabs(border[2].y - border[0].y) - float(h)) / 2.0f;
    x = std::clamp(x, -lx, float(w) + lx);
    y = std::clamp(y, -ly, float(h) + ly);
    if (rate <= 0.0f) return {0, 0};
    return {int32_t(std::trunc(x / rate)), int32_t(std::trunc(y / rate))};
}

float TPreviewGeometry::pointerAngle(int32_t x, int32_t y) const
{
    const int32_t cx = previewRect.Left + (previewRect.Right - previewRect.Left) / 2;
    const int32_t cy = previewRect.Top + (previewRect.Bottom - previewRect.Top) / 2;
    const float a = std::atan2(float(x - cx), float(y - cy));
    return counterRotate ? -a : a;
}

// ---------------------------------------------------------------- the picture

bool TPreviewImage::resize(int32_t w, int32_t h) { return FImage.SetSize(std::max(w, 5), std::max(h, 5)); }

// A new buffer holds only the face colour, so after true the owner has to draw the document into
// it again and rebuild with psModifyImage.
bool TPreviewImage::resizePreview(const TPreviewGeometry& g)
{
    const int32_t w = std::max(g.innerWidth(), 1), h = std::max(g.innerHeight(), 1);
    if (FPreview.isEnable() && FPreview.Width() == w && FPreview.Height() == h) return false;
    if (FPreview.Resize(w, h)) FPreview.PixelFill(0xFF000000u | Color32ToColor(SysColor32BtnFace));
    return true;
}

void TPreviewImage::rebuild(const TPreviewGeometry& g, bool hasWindow, uint8_t state)
{
    FChanged = {0, 0, 0, 0};
    if (!FImage.GetPrepared()) return;
    const int32_t W = FImage.Width(), H = FImage.Height();
    if (!hasWindow) {
        // Dropping the base makes the next rebuild that draws a document take the full path, since
        // FImage no longer matches FBase.
        FBaseValid = false;
        FImage.setColor(SysColor32BtnFace);
        FImage.Clear();
        FChanged = {0, 0, W, H};
        return;
    }
    if (state == 0) return;
    const bool same = FBaseValid && FBase.Width() == W && FBase.Height() == H && FBaseRect == g.previewRect;
    if ((state & psModifyImage) == 0 && same) {
        // Only the outline moved.
        const TRect old = FBorderBox;
        // old is a copy because drawBorder overwrites FBorderBox. The empty keep makes restore()
        // take the whole old box back, and the union of both boxes is what changed.
        restore(old, {0, 0, 0, 0});
        drawBorder(g);
        const TRect& now = FBorderBox;
        const bool hadOld = old.Right > old.Left && old.Bottom > old.Top;
        const bool hasNow = now.Right > now.Left && now.Bottom > now.Top;
        if (hadOld && hasNow)
            FChanged = {std::min(old.Left, now.Left), std::min(old.Top, now.Top), std::max(old.Right, now.Right),
                        std::max(old.Bottom, now.Bottom)};
        else
            FChanged = hadOld ? old : now;
        return;
    }
    const TRect in = g.innerRect();
    if (FPreview.isEnable()) {
        const int32_t pw = FPreview.Width(), ph = FPreview.Height();
        for (int32_t y = 0; y < ph; ++y) {
            TColor32* row = FImage.GetScanLine(in.Top + y);
            if (row == nullptr) continue;
            const sBGRA* src = FPreview.pixelAt(0, y);
            for (int32_t x = 0; x < pw; ++x) {
                const int32_t dx = in.Left + x;
                if (dx < 0 || dx >= W) continue;
                row[dx].bgra = src[x].all | 0xFF000000u;
            }
        }
    }
    // The frame: the face outside the box, a sunken edge on it and a dark line inside that. It
    // covers every pixel outside the inner box, so the outline shows only inside that.
    const TRect pr = g.previewRect;
    FImage.FillRectangle({0, 0, W, pr.Top}, SysColor32BtnFace, BlendReplace, BlendReplace);
    FImage.FillRectangle({0, pr.Bottom, W, H}, SysColor32BtnFace, BlendReplace, BlendReplace);
    FImage.FillRectangle({0, pr.Top, pr.Left, pr.Bottom}, SysColor32BtnFace, BlendReplace, BlendReplace);
    FImage.FillRectangle({pr.Right, pr.Top, W, pr.Bottom}, SysColor32BtnFace, BlendReplace, BlendReplace);
    FImage.DrawRectangle(pr, 1, SysColor32BtnShadow, SysColor32BtnHighlight, BlendReplace, BlendReplace);
    FImage.DrawRectangle({pr.Left + 1, pr.Top + 1, pr.Right - 1, pr.Bottom - 1}, 1, SysColor32WindowFrame,
                         BlendReplace, BlendReplace);
    // Saved before the outline is drawn, since drawBorder ends with restore(), which reads this
    // copy. If saving fails, FBaseValid is false and the next outline move takes the full path.
    FBaseValid = FBase.SetSize(W, H) && FBase.Copy(0, 0, W, H, FImage.Bits(), 0, 0, W, H);
    FBaseRect = pr;
    FBorderBox = {0, 0, 0, 0};
    FChanged = {0, 0, W, H};
    if (state & psModifyBorder) drawBorder(g);
}

void TPreviewImage::drawBorder(const TPreviewGeometry& g)
{
    const int32_t W = FImage.Width(), H = FImage.Height();
    // The pixels the outline may touch: its corners, the soft edge of a turned line and the dot
    // at its top; nothing when a corner is not a number.
    float x0 = g.border[0].x, x1 = x0, y0 = g.border[0].y, y1 = y0;
    for (const TPointSingle& p : g.border) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    FBorderBox = {0, 0, 0, 0};
    // Written as a negated test because x0 > x1 would be false for NaN and let it reach the
    // integer conversions below.
    if (!(x0 <= x1 && y0 <= y1)) return;
    constexpr float kReach = 4.0f;
    // Clamps while still float, as the outline can lie far outside the picture and a float beyond
    // int32_t has no defined conversion. Corners from 10 to 50 give a box from 6 to 55 in a
    // picture wide enough.
    const auto clampTo = [](float v, int32_t hi) { return int32_t(std::clamp(v, 0.0f, float(hi))); };
    FBorderBox = {clampTo(std::floor(x0 - kReach), W), clampTo(std::floor(y0 - kReach), H),
                  clampTo(std::ceil(x1 + kReach) + 1.0f, W), clampTo(std::ceil(y1 + kReach) + 1.0f, H)};
    const TColor32 c = MakeColor32(borderColor.b, borderColor.g, borderColor.r, 255);
    const bool aa = g.displayRotation != 0.0f;
    for (int i = 0; i < 4; ++i) {
        const TPointSingle p0 = g.border[i], p1 = g.border[(i + 1) % 4];
        if (aa) {
            FImage.DrawLine(p0, p1, c, BlendNormal, BlendKeep);
        } else {
            // Without a turn the outline is axis-aligned: whole pixels, no soft edges.
            const int32_t l = int32_t(std::lround(std::min(p0.x, p1.x)));
            const int32_t r = int32_t(std::lround(std::max(p0.x, p1.x)));
            const int32_t t = int32_t(std::lround(std::min(p0.y, p1.y)));
            const int32_t b = int32_t(std::lround(std::max(p0.y, p1.y)));
            // The + 1 turns the last pixel into an exclusive edge: a side from 10 to 50 at y = 20
            // fills {10, 20, 51, 21}.
            FImage.FillRectangle({l, t, r + 1, b + 1}, c, BlendReplace, BlendKeep);
        }
    }
    // The dot sits on the view's top side, so a turned outline still shows which way is up.
    const TPointSingle top{(g.border[0].x + g.border[1].x) / 2.0f, (g.border[0].y + g.border[1].y) / 2.0f};
    FImage.FillCircle(top, 2.0f, c, BlendNormal, BlendKeep);
    // The frame stays over the outline.
    restore(FBorderBox, g.innerRect());
}

void TPreviewImage::restore(const TRect& r, const TRect& keep)
{
    if (!FBaseValid) return;
    const int32_t W = FImage.Width();
    for (int32_t y = std::max(r.Top, 0); y < std::min(r.Bottom, FImage.Height()); ++y) {
        TColor32* dst = FImage.GetScanLine(y);
        const TColor32* src = FBase.GetScanLine(y);
        const auto copy = [&](int32_t a, int32_t b) {
            a = std::max(a, 0), b = std::min(b, W);
            if (a < b) std::copy(src + a, src + b, dst + a);
        };
        // Rows that cross keep are copied only left and right of it; an empty keep has the row
        // copied whole.
        if (y < keep.Top || y >= keep.Bottom || keep.Left >= keep.Right) {
            copy(r.Left, r.Right);
        } else {
            copy(r.Left, std::min(r.Right, keep.Left));
            copy(std::max(r.Left, keep.Right), r.Right);
        }
    }
}
