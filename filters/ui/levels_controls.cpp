/*
 * Counts how strongly each colour value occurs among the masked pixels and draws it as bars, and
 * keeps the handle positions of a level slider together with its picture. For the histogram,
 * SetParams stores the source, Calculate fills the tables and Redraw turns them into bars through
 * BarHeight. For the slider, the mouse calls pick a handle, convert x to a position and pass it to
 * SetPosition, which clamps, renders and reports. Both draw offscreen and raise OnDraw when the
 * picture is new. The slider draws nothing until SetBounds has given its image a size.
 */
#include "filters/ui/levels_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "controls/appearance.h"
#include "document/mask_data.h"
#include "image/tmtc.h"

namespace {

// The third number is the red part and the first the blue, as in the end colours of the output
// slider.
constexpr TColor32 kRed{{85, 85, 204, 255}}, kGreen{{85, 204, 85, 255}}, kBlue{{204, 85, 85, 255}};
constexpr TColor32 kBlack{{0, 0, 0, 255}}, kWhite{{255, 255, 255, 255}};

// The plot: 256 columns from x 1, 100 rows from y 1.
constexpr int32_t kPlotRows = 100;

TColor32 Opaque(TColor32 c)
{
    c.a = 255;
    return c;
}

}  // namespace

// ---- histogram ----

CHistogram::CHistogram()
{
    FView.SetSize(kHistogramW, kHistogramH);
    // The frame is drawn only here; Redraw clears just the inside and leaves it standing.
    FView.FillRectangle(BoundsOf(0, 0, kHistogramW, kHistogramH), kWhite, BlendReplace, BlendReplace);
    FView.DrawRectangle(BoundsOf(0, 0, kHistogramW, kHistogramH), 1, Opaque(SysColor32BtnShadow),
                        Opaque(SysColor32BtnHighlight), BlendReplace, BlendReplace);
}

bool CHistogram::CheckParams() const
{
    // An inverted rectangle fails like an empty one. A mask object is required even when it holds
    // no mask.
    return FFlowTC && FMaskData && fnEffectMask && FMaskRect.x1 > FMaskRect.x0 && FMaskRect.y1 > FMaskRect.y0;
}

bool CHistogram::SetParams(const TMTC* tc, const sPos& layerPos, const sRect& rect, const CMaskData* mask)
{
    FFlowTC = tc;
    FLayerPos = layerPos;
    FMaskRect = rect;
    FMaskData = mask;
    // Chosen once, so that the pixel loop calls one function whether or not there is a mask. A
    // null mask also gets EffectMaskNone, but CheckParams then stops the count.
    fnEffectMask = mask && mask->hasMask() ? EffectMaskOnLayer : EffectMaskNone;
    Calculate();
    // Runs for unusable parameters too: the tables keep their old counts, but BarHeight returns 0
    // and the plot comes out blank.
    Redraw();
    return tc && mask && RectArea(rect) > 0;
}

void CHistogram::Calculate()
{
    if (!CheckParams()) return;
    for (auto& t : FCount) t.fill(0);
    FSum = 0;
    sRect r = FMaskRect;
    // A rectangle wholly outside the image becomes empty, so the loops count nothing and the
    // tables end up zeroed rather than stale.
    if (!RectClipToSize(r, *FFlowTC->PSZ())) r = {0, 0, 0, 0};
    for (int32_t y = r.y0; y < r.y1; ++y) {
        const sBGRA* px = FFlowTC->pixelAt(0, y);
        for (int32_t x = r.x0; x < r.x1; ++x) {
            const uint32_t w = fnEffectMask(FMaskData, &FLayerPos, x, y) * px[x].A;
            if (w == 0) continue;
            const sBGRA c = px[x];
            FCount[0][c.R] += w;
            FCount[1][c.G] += w;
            FCount[2][c.B] += w;
            // The three factors add up to 65536, so white gives exactly 255 and the index stays
            // inside the table. Pure red gives 255 * 19595 >> 16 = 76.
            FCount[3][(uint32_t(c.R) * 19595 + uint32_t(c.G) * 38469 + uint32_t(c.B) * 7472) >> 16] += w;
            // Added once per pixel, not per table: each pixel puts the same weight into all four
            // tables, so one sum serves them all.
            FSum += w;
        }
    }
    for (size_t t = 0; t < 4; ++t) {
        FMaxCount[t] = 0;
        FLevels[t] = 0;
        // The start values are reversed so that the first value in use replaces both. A table
        // without counts keeps minimum 255 and maximum 0.
        FMinColor[t] = 255;
        FMaxColor[t] = 0;
        for (int32_t v = 0; v < 256; ++v) {
            const uint64_t n = FCount[t][size_t(v)];
            if (n == 0) continue;
            FMaxCount[t] = std::max(FMaxCount[t], n);
            ++FLevels[t];
            FMinColor[t] = std::min(FMinColor[t], v);
            FMaxColor[t] = std::max(FMaxColor[t], v);
        }
    }
}

int32_t CHistogram::BarHeight(int t, int v) const
{
    if (!CheckParams() || FLevels[size_t(t)] <= 0) return 0;
    // A spike higher than four times the mean of the values in use is cut at the top.
    const double c = std::min(Sum() * 4.0 / FLevels[size_t(t)], Max(t));
    if (!(c > 0)) return 0;
    // Rounds the empty part above the bar, not the bar. With a sum of 1000 over 100 levels the cap
    // is at most 40: if c is 40, a weight of 20 leaves 50 rows empty and gives height 50, while a
    // weight of 80 gives -100, clamped to 0, and so the full 100.
    const int32_t h = std::clamp(RoundF(float(kPlotRows - Weight(t, v) * (kPlotRows / c))), 0, kPlotRows);
    return kPlotRows - h;
}

void CHistogram::DrawChannel(int t, TColor32 color, bool multiply)
{
    for (int32_t x = 1; x <= 256; ++x) {
        const int32_t bar = BarHeight(t, x - 1);
        if (bar <= 0) continue;
        // Row 0 belongs to the frame: a bar of 100 starts at row 1, a bar of 1 at row 100.
        const int32_t top = kPlotRows - bar + 1;
        FView.FillRectangle(RectOf(x, top, x + 1, kPlotRows + 1), color, multiply ? BlendMultiply : BlendReplace,
                            BlendKeep);
    }
}

void CHistogram::Redraw()
{
    // Must come before the bars: they multiply with what is there, so without the white ground
    // each redraw would darken the last one.
    FView.FillRectangle(BoundsOf(1, 1, kHistogramW - 2, kHistogramH - 2), kWhite, BlendReplace, BlendReplace);
    switch (FType) {
        case HISTOGRAM_RGB:
            DrawChannel(0, kRed, true);
            DrawChannel(1, kGreen, true);
            DrawChannel(2, kBlue, true);
            break;
        case HISTOGRAM_R: DrawChannel(0, kRed, true); break;
        case HISTOGRAM_G: DrawChannel(1, kGreen, true); break;
        case HISTOGRAM_B: DrawChannel(2, kBlue, true); break;
        case HISTOGRAM_Y: DrawChannel(3, kBlack, false); break;
    }
    if (OnDraw) OnDraw();
}

void CHistogram::SetHistogramType(eHistogramType t)
{
    FType = t;
    Redraw();
}

// ---- level slider ----

CLevelsTrackbar::CLevelsTrackbar() { FImage.setColor(Opaque(SysColor32BtnFace)); }

void CLevelsTrackbar::SetTrackbarType(TLevelsTrackbarType t)
{
    if (t == FType) return;
    FType = t;
    // The bar's height depends on the type, so the layout is computed again from the stored size.
    SetBounds(FWidth, FHeight);
}

void CLevelsTrackbar::SetChannel(TLevelsChannel c)
{
    if (c == FChannel) return;
    FChannel = c;
    Render();
}

void CLevelsTrackbar::SetEnabled(bool on)
{
    FEnabled = on;
    Render();
}

void CLevelsTrackbar::SetBounds(int32_t w, int32_t h)
{
    FWidth = w;
    FHeight = h;
    // The bar is inset by 3 pixels at each side; mouse positions are measured along this bar, not
    // along the whole control.
    FInnerRect = BoundsOf(3, 0, std::max(1, w - 6), FType == ltOutput ? 8 : 3);
    FImage.SetSize(std::max(4, w), std::max(4, h));
    Render();
}

void CLevelsTrackbar::SetPosition(TLevelsTrackbarPart part, float v)
{
    // ltpNone is one past the last entry of FPositions and must not be used as an index.
    if (part == ltpNone) return;
    // The comparison is written so that NaN also ends up as 0.
    v = v > 0.0f ? (v >= 1.0f ? 1.0f : v) : 0.0f;
    // An unchanged position reports nothing, so an OnChange handler may set the same value again
    // without looping.
    if (v == FPositions[part]) return;
    FPositions[part] = v;
    Render();
    // Set before the callback, which can then ask ChangePart which handle moved.
    FChangePart = part;
    if (OnChange) OnChange();
}

int32_t CLevelsTrackbar::HandleX(TLevelsTrackbarPart part) const
{
    const int32_t gw = AppearanceManager().GetPosImage(part == ltpMin ? 4 : part == ltpMid ? 5 : 6).Width();
    float p = FPositions[part];
    // The middle position is a share of the span between the outer handles: with 0.2, 0.8 and a
    // middle of 0.25 the glyph sits at 0.35.
    if (part == ltpMid) p = PositionMin() + (PositionMax() - PositionMin()) * PositionMid();
    return RoundF(float(FImage.Width() - gw) * p);
}

TLevelsTrackbarPart CLevelsTrackbar::PartAt(int32_t x) const
{
    const int32_t p = x - FInnerRect.Left, w = TrackWidth();
    const int32_t dMin = std::abs(p - RoundF(float(w) * PositionMin()));
    const int32_t dMax = std::abs(p - RoundF(float(w) * PositionMax()));
    TLevelsTrackbarPart part = dMin < dMax ? ltpMin : ltpMax;
    if (FType == ltInput) {
        const int32_t dMid =
            std::abs(p - RoundF(float(w) * (PositionMin() + (PositionMax() - PositionMin()) * PositionMid())));
        // On a track 100 wide with handles at 20, 50 and 80, a press at 35 is 15 from both the
        // minimum and the middle, and the middle is taken.
        if (dMid <= std::min(dMin, dMax)) part = ltpMid;
    }
    return part;
}

float CLevelsTrackbar::PositionFromX(TLevelsTrackbarPart part, int32_t x) const
{
    const float v = float(x - FInnerRect.Left) / float(std::max(1, TrackWidth()));
    // The handles of an output slider may cross; those of an input slider stop at each other. The
    // result can lie outside 0..1, as SetPosition does the clamping.
    if (FType == ltOutput) return v;
    switch (part) {
        case ltpMin: return std::min(v, PositionMax());
        case ltpMax: return std::max(v, PositionMin());
        case ltpMid: {
            // With the outer handles together there is no room between them: the middle stays put.
            const float span = PositionMax() - PositionMin();
            // The inverse of the sum in HandleX: with outer handles at 0.2 and 0.6, a press at 0.5
            // gives 0.75.
            return span > 0.0f ? (v - PositionMin()) / span : PositionMid();
        }
        default: return v;
    }
}

TLevelsTrackbarPart CLevelsTrackbar::MouseDown(int32_t x)
{
    if (!FEnabled) return ltpNone;
    FDown = PartAt(x);
    // The handle jumps to the press at once. FDown then keeps the same handle for the whole drag,
    // even when another comes nearer.
    SetPosition(FDown, PositionFromX(FDown, x));
    return FDown;
}

void CLevelsTrackbar::MouseMove(int32_t x)
{
    if (FDown != ltpNone) SetPosition(FDown, PositionFromX(FDown, x));
}

void CLevelsTrackbar::Render()
{
    if (!FImage.GetPrepared()) return;
    FImage.Clear();
    const TRect r = FInnerRect;
    FImage.DrawRectangle(r, 1, Opaque(SysColor32BtnShadow), Opaque(SysColor32BtnHighlight), BlendReplace,
                         BlendReplace);
    int32_t glyphY = 3;
    if (FType == ltOutput) {
        const TRect in = RectOf(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
        FImage.DrawRectangle(in, 1, Opaque(SysColor32BtnFace), BlendReplace, BlendReplace);
        const TColor32 end = FChannel == lcRed     ? MakeColor32(0, 0, 255, 255)
                             : FChannel == lcGreen ? MakeColor32(0, 255, 0, 255)
                             : FChannel == lcBlue  ? MakeColor32(255, 0, 0, 255)
                                                   : kWhite;
        FImage.FillRectangle(RectOf(in.Left + 1, in.Top + 1, in.Right - 1, in.Bottom - 1), kBlack, end, adLeftRight,
                             BlendReplace, BlendReplace);
        glyphY = 2;
    } else {
        FImage.FillRectangle(RectOf(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1), Opaque(SysColor32BtnFace),
                             BlendReplace, BlendReplace);
    }
    // Drawing order decides the overlap: the maximum handle comes last and lies on top.
    const TLevelsTrackbarPart parts[] = {ltpMin, ltpMid, ltpMax};
    for (TLevelsTrackbarPart part : parts) {
        if (part == ltpMid && FType == ltOutput) continue;
        const TMemoryGraphic& g = AppearanceManager().GetPosImage(part == ltpMin ? 4 : part == ltpMid ? 5 : 6);
        FImage.BlendImage(HandleX(part), glyphY, g.Width(), g.Height(), g, 0, 0, BlendNormal, BlendNormal);
    }
    // The veil goes over the finished picture, handles included, so it has to be drawn last.
    if (!FEnabled) {
        TColor32 veil = SysColor32BtnFace;
        veil.a = 128;
        FImage.FillRectangle(BoundsOf(0, 0, FImage.Width(), FImage.Height()), veil, BlendNormal, BlendKeep);
    }
    if (OnDraw) OnDraw();
}
