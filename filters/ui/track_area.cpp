/*
 * Turns mouse points on a pad into a pair of fractions and paints the pad with its grid, marker
 * and border into FImage. Presses and drags go through MoveTo, which clamps to 0..1, while
 * SetPosition takes its values as given. Both end up in Render, which raises OnDraw once the image
 * is complete.
 */
#include "filters/ui/track_area.h"

#include <algorithm>

#include "controls/appearance.h"

namespace {

TColor32 Opaque(TColor32 c)
{
    c.a = 255;
    return c;
}

}  // namespace

CTrackArea::CTrackArea() { FImage.setColor(Opaque(SysColor32Window)); }

void CTrackArea::SetBounds(int32_t w, int32_t h)
{
    w = std::max(4, w);
    h = std::max(4, h);
    if (w == FImage.Width() && h == FImage.Height()) return;
    FImage.SetSize(w, h);
    Render();
}

TPointSingle CTrackArea::PositionAt(int32_t x, int32_t y) const
{
    const int32_t w = FImage.Width(), h = FImage.Height();
    // The two border pixels on each side are left out: at a width of 104, x = 2 gives 0 and x =
    // 102 gives 1.
    return {w > 4 ? float(x - 2) / float(w - 4) : 0.5f, h > 4 ? float(y - 2) / float(h - 4) : 0.5f};
}

void CTrackArea::SetPosition(float x, float y)
{
    if (x == FPosition.x && y == FPosition.y) return;
    FPosition = {x, y};
    // The handler sees the new position but still the old image, and calling back with the same
    // values ends at the check above.
    if (OnChange) OnChange();
    Render();
}

void CTrackArea::MoveTo(int32_t x, int32_t y)
{
    const TPointSingle p = PositionAt(x, y);
    FPosition = {std::clamp(p.x, 0.0f, 1.0f), std::clamp(p.y, 0.0f, 1.0f)};
    Render();
    if (OnChange) OnChange();
}

void CTrackArea::MouseDown(int32_t x, int32_t y)
{
    FDown = true;
    MoveTo(x, y);
}

void CTrackArea::MouseMove(int32_t x, int32_t y)
{
    if (FDown) MoveTo(x, y);
}

void CTrackArea::Render()
{
    if (!FImage.GetPrepared()) return;
    FImage.Clear();
    const int32_t w = FImage.Width(), h = FImage.Height();
    const TColor32 grid = Opaque(SysColor32BtnShadow);
    for (int32_t i = 1; i <= FGrid.x; ++i) {
        const int32_t x = i * (w - 5) / (FGrid.x + 1) + 2;
        FImage.FillRectangle(RectOf(x, 0, x + 1, h), grid, BlendReplace, BlendReplace);
    }
    for (int32_t j = 1; j <= FGrid.y; ++j) {
        const int32_t y = j * (h - 5) / (FGrid.y + 1) + 2;
        FImage.FillRectangle(RectOf(0, y, w, y + 1), grid, BlendReplace, BlendReplace);
    }
    const TMemoryGraphic& g = AppearanceManager().GetPosImage(0);
    // The 2.5 is the border plus half a pixel, which puts the marker's middle on the grid: at a
    // width of 105 and position 0.5 it lies at 52.5, within the middle line's pixel 52.
    const int32_t mx = int32_t(float(w - 5) * FPosition.x - float(g.Width()) / 2.0f + 2.5f);
    const int32_t my = int32_t(float(h - 5) * FPosition.y - float(g.Height()) / 2.0f + 2.5f);
    FImage.BlendImage(mx, my, g.Width(), g.Height(), g, 0, 0, BlendNormal, BlendNormal);
    // Drawn last so that the border covers the grid's ends and a marker reaching over the edge.
    FImage.DrawRectangle(BoundsOf(0, 0, w, h), 1, Opaque(SysColor32BtnShadow), Opaque(SysColor32BtnHighlight),
                         BlendReplace, BlendReplace);
    FImage.DrawRectangle(BoundsOf(1, 1, w - 2, h - 2), 1, Opaque(SysColor32BtnFace), BlendReplace, BlendReplace);
    if (OnDraw) OnDraw();
}
