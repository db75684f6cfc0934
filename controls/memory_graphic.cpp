/*
 * Paints software primitives into a BGRA pixel buffer: fills, ramps, outlines, block copies,
 * colour sums and text. A request is first clipped to the surface, by CalcDrawRect for boxes and
 * ClipBlock for copies, and a request with nothing left returns false before a pixel is touched.
 * The rows of the clipped box are then walked through the unchecked Seek, and the drawing calls
 * pass each pixel to BlendPixel or BlendPixelFactor with the caller's two blend procedures.
 * SetSize alone replaces the buffer and its dimensions, so a failed call leaves a surface that
 * later calls reject through GetPrepared. Text depends on a drawer registered beforehand for the
 * whole program.
 */
#include "controls/memory_graphic.h"

#include <cstring>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

// A control's picture never needs more; anything larger is a mistake of the caller, not a size to
// try to allocate.
constexpr int64_t kMaxPixels = int64_t(1) << 26;

// One drawer shared by all surfaces. It is not owned or deleted here, so it must outlive its
// registration; null is allowed and makes DrawText return 0.
IGraphicTextDrawer* g_textDrawer = nullptr;

}  // namespace

void SetGraphicTextDrawer(IGraphicTextDrawer* drawer) { g_textDrawer = drawer; }
IGraphicTextDrawer* GraphicTextDrawer() { return g_textDrawer; }

TRectSingle RectSingle(float left, float top, float right, float bottom) { return {left, top, right, bottom}; }
TRectSingle BoundsSingle(float x, float y, float w, float h) { return {x, y, x + w, y + h}; }

// Normal blend towards the product of both bytes, so a scales how much of the multiplication
// shows.
uint8_t BlendMultiply(uint8_t bg, uint8_t fg, float a) { return BlendNormal(bg, uint8_t(MulDiv255(bg, fg)), a); }

TColor32 BlendColor32(TColor32 c0, TColor32 c1, float a)
{
    return MakeColor32(BlendNormal(c0.b, c1.b, a), BlendNormal(c0.g, c1.g, a), BlendNormal(c0.r, c1.r, a),
                       BlendNormal(c0.a, c1.a, a));
}

void BlendPixel(TColor32* p, TColor32 s, float c, TBlendProc blendRGB, TBlendProc blendA)
{
    if (c > 1.0f) c = 1.0f;
    // The source's own alpha weakens the colour step: coverage 0.5 with alpha 51 gives 0.5 * 51 /
    // 255 = 0.1. Only the upper end of c is limited, so callers must not pass a negative coverage.
    const float f = c * float(s.a) / 255.0f;
    // The common cases without the calls, with the same bytes: replacing, and the normal blend at
    // its ends (0 keeps the pixel, 1 gives the source exactly).
    if (blendRGB == BlendReplace || (blendRGB == BlendNormal && f == 1.0f)) {
        p->r = s.r;
        p->g = s.g;
        p->b = s.b;
    } else if (blendRGB != BlendNormal || f != 0.0f) {
        // Procedures other than BlendNormal are called even at factor 0, since nothing here knows
        // whether they would keep the pixel then.
        p->r = blendRGB(p->r, s.r, f);
        p->g = blendRGB(p->g, s.g, f);
        p->b = blendRGB(p->b, s.b, f);
    }
    // Alpha is blended by the coverage c and not by f: s.a is already the source byte of that
    // blend, and scaling by it again would count it twice. BlendKeep returns early and leaves the
    // destination alpha as it was.
    if (blendA == BlendKeep) return;
    p->a = blendA == BlendReplace ? s.a : blendA(p->a, s.a, c >= 1.0f ? 1.0f : c);
}

// Takes both factors as given: s.a does not weaken the colour and nothing is limited to 1, so the
// caller must supply factors already within 0..1.
void BlendPixelFactor(TColor32* p, TColor32 s, float colourFactor, float alphaFactor, TBlendProc blendRGB,
                      TBlendProc blendA)
{
    if (blendRGB == BlendReplace || (blendRGB == BlendNormal && colourFactor == 1.0f)) {
        p->r = s.r;
        p->g = s.g;
        p->b = s.b;
    } else if (blendRGB != BlendNormal || colourFactor != 0.0f) {
        p->r = blendRGB(p->r, s.r, colourFactor);
        p->g = blendRGB(p->g, s.g, colourFactor);
        p->b = blendRGB(p->b, s.b, colourFactor);
    }
    if (blendA == BlendKeep) return;
    p->a = blendA == BlendReplace ? s.a : blendA(p->a, s.a, alphaFactor);
}

// Transparent white is the default clear colour; no buffer exists until SetSize succeeds.
TMemoryGraphic::TMemoryGraphic() : FColor(MakeColor32(255, 255, 255, 0)) {}
TMemoryGraphic::TMemoryGraphic(TColor32 color) : FColor(color) {}
// The delegated constructor sets FColor first, because SetSize clears the new buffer with it. A
// failed allocation is not reported from here; GetPrepared tells.
TMemoryGraphic::TMemoryGraphic(int32_t w, int32_t h) : TMemoryGraphic() { SetSize(w, h); }
TMemoryGraphic::TMemoryGraphic(int32_t w, int32_t h, TColor32 color) : FColor(color) { SetSize(w, h); }

bool TMemoryGraphic::SetSize(int32_t w, int32_t h, bool)
{
    if (w <= 0) w = 1;
    if (h <= 0) h = 1;
    // Keeping the buffer also keeps its old pixels, even if setColor was called since; a repaint
    // in the new colour needs Clear.
    if (w == FWidth && h == FHeight && FImage) return true;
    // The old buffer goes before the new one is requested, so both never exist at once. The price
    // is that a failure below loses the old picture, and the zeroed sizes keep the surface
    // consistently unprepared.
    FImage.reset();
    FWidth = 0;
    FHeight = 0;
    // The product is taken in 64 bits because 65536 x 65536 would overflow 32. The limit is 2^26
    // pixels, so 8192 x 8192 just passes.
    if (int64_t(w) * int64_t(h) > kMaxPixels) return false;
    FImage.reset(new (std::nothrow) TColor32[size_t(w) * size_t(h)]);
    if (!FImage) return false;
    FWidth = w;
    FHeight = h;
    // Must follow the assignment of both sizes, since Clear checks and uses them.
    Clear();
    return true;
}

bool TMemoryGraphic::Clear()
{
    if (!GetPrepared()) return false;
    std::fill_n(FImage.get(), size_t(FWidth) * size_t(FHeight), FColor);
    return true;
}

bool TMemoryGraphic::GetContains(int32_t x, int32_t y) const
{
    return GetPrepared() && x >= 0 && y >= 0 && x < FWidth && y < FHeight;
}

TColor32 TMemoryGraphic::GetPixel(int32_t x, int32_t y) const
{
    if (!GetPrepared()) return TColor32{.bgra = 0};
    // Positions outside read the nearest border pixel: x = -3 gives column 0. Sampling can
    // therefore run past the edge without a test.
    return *Seek(std::clamp(x, 0, FWidth - 1), std::clamp(y, 0, FHeight - 1));
}

void TMemoryGraphic::SetPixel(int32_t x, int32_t y, TColor32 c)
{
    // Unlike GetPixel, a position outside is ignored, not moved to the border.
    if (GetContains(x, y)) *Seek(x, y) = c;
}

TColor32* TMemoryGraphic::GetScanLine(int32_t y) const
{
    if (!GetPrepared() || y < 0 || y >= FHeight) return nullptr;
    return Seek(0, y);
}

// The outputs are written only on success, so after false they still hold what the caller had in
// them.
bool TMemoryGraphic::CalcDrawRect(int32_t& dx, int32_t& dy, int32_t& dw, int32_t& dh, int32_t sx, int32_t sy,
                                  int32_t sw, int32_t sh) const
{
    if (!GetPrepared()) return false;
    // Worked in 64 bits so that adding a far negative origin to the extent cannot overflow.
    int64_t x = sx, y = sy, w = sw, h = sh;
    // The part left of the image is cut off the width: sx = -10 with sw = 30 becomes x = 0, w =
    // 20.
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    // An origin past the right or bottom side makes the remainder zero or negative, which the next
    // test rejects.
    w = std::min<int64_t>(w, FWidth - x);
    h = std::min<int64_t>(h, FHeight - y);
    if (w < 1 || h < 1) return false;
    dx = int32_t(x);
    dy = int32_t(y);
    dw = int32_t(w);
    dh = int32_t(h);
    return true;
}

// The right and bottom sides are exclusive. A rectangle with swapped sides gets a negative extent
// and is refused, not turned round.
bool TMemoryGraphic::CalcDrawRect(int32_t& dx, int32_t& dy, int32_t& dw, int32_t& dh, const TRect& r) const
{
    return CalcDrawRect(dx, dy, dw, dh, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

bool TMemoryGraphic::CalcDrawRect(TRect& d, const TRect& s) const
{
    int32_t x, y, w, h;
    if (!CalcDrawRect(x, y, w, h, s)) return false;
    d = {x, y, x + w, y + h};
    return true;
}

bool TMemoryGraphic::CalcDrawRect(int32_t& dx, int32_t& dy, int32_t& dw, int32_t& dh, sPos p0, sPos p1) const
{
    // Points (10, 4) and (2, 9) give the box at (2, 4) sized 8 x 5. The larger coordinate is
    // exclusive, so two points sharing an x or a y span nothing.
    const int32_t l = std::min(p0.x, p1.x), t = std::min(p0.y, p1.y);
    return CalcDrawRect(dx, dy, dw, dh, l, t, std::max(p0.x, p1.x) - l, std::max(p0.y, p1.y) - t);
}

namespace {

// Clips a block copied between two images against both: a negative position on either side moves
// the other and shortens the block. False when nothing is left.
bool ClipBlock(int32_t& dx, int32_t& dy, int32_t& w, int32_t& h, int32_t& sx, int32_t& sy, int32_t dW, int32_t dH,
               int32_t sW, int32_t sH)
{
    // The destination is handled first, and the source start moves along so the same pixels still
    // meet: dx = -3, sx = 0, w = 10 becomes dx = 0, sx = 3, w = 7.
    if (dx < 0) {
        sx -= dx;
        w += dx;
        dx = 0;
    }
    if (dy < 0) {
        sy -= dy;
        h += dy;
        dy = 0;
    }
    // Runs on the source start as already moved above. From dx = -3, sx = -5, w = 10 the first
    // step leaves 0, -2, 7 and this one 2, 0, 5. It can only raise dx, so the destination stays
    // non-negative.
    if (sx < 0) {
        dx -= sx;
        w += sx;
        sx = 0;
    }
    if (sy < 0) {
        dy -= sy;
        h += sy;
        sy = 0;
    }
    // Both starts are non-negative by now, so the far sides of the two images are all that still
    // limits the block.
    w = std::min({w, dW - dx, sW - sx});
    h = std::min({h, dH - dy, sH - sy});
    return w >= 1 && h >= 1;
}

}  // namespace

// sMaxW is both the clipping limit and the row stride of src, so the buffer must be packed without
// padding between rows.
bool TMemoryGraphic::Copy(int32_t dx, int32_t dy, int32_t w, int32_t h, const TColor32* src, int32_t sx, int32_t sy,
                          int32_t sMaxW, int32_t sMaxH)
{
    if (!GetPrepared() || !src || !ClipBlock(dx, dy, w, h, sx, sy, FWidth, FHeight, sMaxW, sMaxH)) return false;
    for (int32_t y = 0; y < h; ++y)
        std::copy_n(src + size_t(sy + y) * size_t(sMaxW) + size_t(sx), size_t(w), Seek(dx, dy + y));
    return true;
}

bool TMemoryGraphic::CopyTo(TColor32* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t dMaxW, int32_t dMaxH,
                            int32_t sx, int32_t sy) const
{
    if (!GetPrepared() || !dst || !ClipBlock(dx, dy, w, h, sx, sy, dMaxW, dMaxH, FWidth, FHeight)) return false;
    for (int32_t y = 0; y < h; ++y)
        std::copy_n(Seek(sx, sy + y), size_t(w), dst + size_t(dy + y) * size_t(dMaxW) + size_t(dx));
    return true;
}

bool TMemoryGraphic::BlendImage(int32_t dx, int32_t dy, int32_t w, int32_t h, const TMemoryGraphic& src, int32_t sx,
                                int32_t sy, TBlendProc blendRGB, TBlendProc blendA)
{
    if (!src.GetPrepared()) return false;
    return BlendImage(dx, dy, w, h, src.Bits(), sx, sy, src.Width(), src.Height(), blendRGB, blendA);
}

bool TMemoryGraphic::BlendImage(int32_t dx, int32_t dy, int32_t w, int32_t h, const TColor32* src, int32_t sx,
                                int32_t sy, int32_t sMaxW, int32_t sMaxH, TBlendProc blendRGB, TBlendProc blendA)
{
    // Coverage is 1 throughout, so a source pixel's own alpha alone decides how strongly its
    // colour shows.
    if (!GetPrepared() || !src || !ClipBlock(dx, dy, w, h, sx, sy, FWidth, FHeight, sMaxW, sMaxH)) return false;
    const bool copy = blendRGB == BlendReplace && blendA == BlendReplace;
    for (int32_t y = 0; y < h; ++y) {
        const TColor32* s = src + size_t(sy + y) * size_t(sMaxW) + size_t(sx);
        TColor32* d = Seek(dx, dy + y);
        // Replacing both colour and alpha needs no per-pixel work, so the row moves as one block;
        // memmove allows the two ranges within a row to overlap.
        if (copy)
            std::memmove(d, s, size_t(w) * sizeof(TColor32));
        else
            for (int32_t x = 0; x < w; ++x) BlendPixel(d + x, s[x], 1.0f, blendRGB, blendA);
    }
    return true;
}

// Does no clipping: the caller must pass a band inside the surface. An empty band is refused,
// which lets the outline methods pass extents such as w - 1 or h - 1 that may reach 0.
bool TMemoryGraphic::bandFill(int32_t x, int32_t y, int32_t w, int32_t h, TColor32 c, TBlendProc blendRGB,
                              TBlendProc blendA)
{
    if (w < 1 || h < 1) return false;
    for (int32_t j = 0; j < h; ++j) {
        TColor32* d = Seek(x, y + j);
        for (int32_t i = 0; i < w; ++i) BlendPixel(d + i, c, 1.0f, blendRGB, blendA);
    }
    return true;
}

bool TMemoryGraphic::FillRectangle(const TRect& r, TColor32 c, TBlendProc blendRGB, TBlendProc blendA)
{
    int32_t x, y, w, h;
    if (!CalcDrawRect(x, y, w, h, r)) return false;
    return bandFill(x, y, w, h, c, blendRGB, blendA);
}

bool TMemoryGraphic::FillRectangle(const TRect& r, TColor32 c0, TColor32 c1, TAppearanceDirection dir,
                                   TBlendProc blendRGB, TBlendProc blendA)
{
    int32_t x, y, w, h;
    if (!CalcDrawRect(x, y, w, h, r)) return false;
    const bool reverse = dir == adBottomTop || dir == adRightLeft;
    // The reverse directions only swap the end colours, so the loops below always run left to
    // right or top to bottom.
    const TColor32 first = reverse ? c1 : c0, second = reverse ? c0 : c1;
    const bool horizontal = dir == adLeftRight || dir == adRightLeft;
    // The ramp is spread over the clipped box, so a rectangle partly outside still shows both end
    // colours in what remains.
    const int32_t n = horizontal ? w : h;
    // Dividing by n - 1 makes the last step exactly 1: five pixels get 0, 0.25, 0.5, 0.75 and 1. A
    // single pixel takes the first colour and avoids dividing by zero.
    auto step = [&](int32_t i) { return n == 1 ? first : BlendColor32(first, second, float(i) / float(n - 1)); };
    if (horizontal) {
        // Every row of a horizontal ramp is alike, so its colours are worked out once. If the
        // memory is refused, false is returned before anything is painted.
        std::vector<TColor32> row;
        try {
            row.resize(size_t(w));
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (int32_t i = 0; i < w; ++i) row[size_t(i)] = step(i);
        for (int32_t j = 0; j < h; ++j) {
            TColor32* d = Seek(x, y + j);
            for (int32_t i = 0; i < w; ++i) BlendPixel(d + i, row[size_t(i)], 1.0f, blendRGB, blendA);
        }
    } else {
        for (int32_t j = 0; j < h; ++j) {
            const TColor32 c = step(j);
            TColor32* d = Seek(x, y + j);
            for (int32_t i = 0; i < w; ++i) BlendPixel(d + i, c, 1.0f, blendRGB, blendA);
        }
    }
    return true;
}

bool TMemoryGraphic::FillRectangle(const TRect& r, TColor32 c0, TColor32 c1, TColor32 c2, TColor32 c3,
                                   TBlendProc blendRGB, TBlendProc blendA)
{
    int32_t x, y, w, h;
    if (!CalcDrawRect(x, y, w, h, r)) return false;
    for (int32_t j = 0; j < h; ++j) {
        const float fy = h == 1 ? 0.0f : float(j) / float(h - 1);
        // The colours at both ends of the row are found first, down the left side from c0 to c3
        // and down the right from c1 to c2; the inner loop then steps between them.
        const TColor32 left = BlendColor32(c0, c3, fy), right = BlendColor32(c1, c2, fy);
        TColor32* d = Seek(x, y + j);
        for (int32_t i = 0; i < w; ++i) {
            const float fx = w == 1 ? 0.0f : float(i) / float(w - 1);
            BlendPixel(d + i, BlendColor32(left, right, fx), 1.0f, blendRGB, blendA);
        }
    }
    return true;
}

bool TMemoryGraphic::FillCheckBoard(const TRect& r, sSize cell, TColor32 c1, TColor32 c2, TBlendProc blendRGB,
                                    TBlendProc blendA)
{
    int32_t x, y, w, h;
    if (cell.x < 1 || cell.y < 1 || !CalcDrawRect(x, y, w, h, r)) return false;
    for (int32_t j = 0; j < h; ++j) {
        // The pattern repeats every two cells and starts at the corner of the clipped box. With
        // cells of 4, pixel (5, 1) differs between column and row and gets c2, while (5, 6) lies
        // in the second half both ways and gets c1.
        const bool rowFirst = j % (2 * cell.y) < cell.y;
        TColor32* d = Seek(x, y + j);
        for (int32_t i = 0; i < w; ++i)
            BlendPixel(d + i, (i % (2 * cell.x) < cell.x) == rowFirst ? c1 : c2, 1.0f, blendRGB, blendA);
    }
    return true;
}

// The four bands meet like a pinwheel, so that a one-pixel outline touches each border pixel once:
// top from the left edge, right from the top row, bottom to the right edge, left from one row
// below the top, each one pixel short of the full side.
bool TMemoryGraphic::DrawRectangle(const TRect& r, int32_t edge, TColor32 left, TColor32 top, TColor32 right,
                                   TColor32 bottom, TBlendProc blendRGB, TBlendProc blendA)
{
    int32_t x, y, w, h;
    // The size test uses the clipped box, so the outline runs round the visible part. Below twice
    // the edge, opposite bands would overlap and their colours mix, so the call is refused.
    if (edge < 1 || !CalcDrawRect(x, y, w, h, r) || w < 2 * edge || h < 2 * edge) return false;
    bandFill(x, y, w - 1, edge, top, blendRGB, blendA);
    bandFill(x + 1, y + h - edge, w - 1, edge, bottom, blendRGB, blendA);
    // With an edge of 2 or more the bands share some corner pixels, where the sides, painted last,
    // blend over the top and bottom.
    bandFill(x, y + 1, edge, h - 1, left, blendRGB, blendA);
    bandFill(x + w - edge, y, edge, h - 1, right, blendRGB, blendA);
    return true;
}

bool TMemoryGraphic::DrawRectangle(const TRect& r, int32_t edge, TColor32 c, TBlendProc blendRGB, TBlendProc blendA)
{
    int32_t x, y, w, h;
    // With a single colour, a box only as wide as the edge is still accepted; opposite bands may
    // then overlap and blend twice.
    if (edge < 1 || !CalcDrawRect(x, y, w, h, r) || w < edge || h < edge) return false;
    bandFill(x, y, w - 1, edge, c, blendRGB, blendA);
    bandFill(x + 1, y + h - edge, w - 1, edge, c, blendRGB, blendA);
    bandFill(x, y + 1, edge, h - 1, c, blendRGB, blendA);
    bandFill(x + w - edge, y, edge, h - 1, c, blendRGB, blendA);
    return true;
}

bool TMemoryGraphic::DrawRectangle(const TRect& r, int32_t edge, TColor32 topLeft, TColor32 bottomRight,
                                   TBlendProc blendRGB, TBlendProc blendA)
{
    return DrawRectangle(r, edge, topLeft, topLeft, bottomRight, bottomRight, blendRGB, blendA);
}

bool TMemoryGraphic::DrawRoundRectangle(const TRect& r, int32_t edge, TColor32 c, TBlendProc blendRGB,
                                        TBlendProc blendA)
{
    int32_t x, y, w, h;
    if (edge < 1 || !CalcDrawRect(x, y, w, h, r)) return false;
    const int32_t e = std::min(edge, std::min(w, h));
    // The straight sides keep two pixels clear of each corner for the softened pixels below; a box
    // of 4 or less has no room for them in that direction.
    if (w > 4) {
        bandFill(x + 2, y, w - 4, e, c, blendRGB, blendA);
        bandFill(x + 2, y + h - e, w - 4, e, c, blendRGB, blendA);
    }
    if (h > 4) {
        bandFill(x, y + 2, e, h - 4, c, blendRGB, blendA);
        bandFill(x + w - e, y + 2, e, h - 4, c, blendRGB, blendA);
    }
    // The rounded corners: three pixels each at half the colour, the corner pixel itself untouched.
    const sPos corners[12] = {{0, 1},     {1, 0},     {1, 1},     {0, h - 2},     {1, h - 1},     {1, h - 2},
                              {w - 2, 0}, {w - 1, 1}, {w - 2, 1}, {w - 1, h - 2}, {w - 2, h - 1}, {w - 2, h - 2}};
    // In small boxes positions such as h - 2 fall outside, hence the test. The fixed factor 0.5
    // replaces c's alpha for the colour, while alpha is blended at full strength.
    for (const sPos& p : corners)
        if (p.x >= 0 && p.y >= 0 && p.x < w && p.y < h)
            BlendPixelFactor(Seek(x + p.x, y + p.y), c, 0.5f, 1.0f, blendRGB, blendA);
    return true;
}

float TMemoryGraphic::GetSumColor(TColorSingle& c, const TRectSingle& r) const
{
    // Rounded outwards, and partly covered pixels count whole: 1.2 to 3.5 takes columns 1, 2 and
    // 3.
    const int32_t l = int32_t(std::floor(r.Left)), t = int32_t(std::floor(r.Top));
    const int32_t rr = int32_t(std::ceil(r.Right)), b = int32_t(std::ceil(r.Bottom));
    int32_t x, y, w, h;
    if (!CalcDrawRect(x, y, w, h, l, t, rr - l, b - t)) return 0.0f;
    for (int32_t j = 0; j < h; ++j) {
        const TColor32* s = Seek(x, y + j);
        for (int32_t i = 0; i < w; ++i) {
            // Adds to what c already holds, so several areas can be summed. The caller zeroes c
            // first and divides by the total count, which may be 0.
            c.b += float(s[i].b) / 255.0f;
            c.g += float(s[i].g) / 255.0f;
            c.r += float(s[i].r) / 255.0f;
            c.a += float(s[i].a) / 255.0f;
        }
    }
    return float(w) * float(h);
}

float TMemoryGraphic::GetSumColor(TColorSingle&, const TRectSingle& r, TSumColorDirection) const
{
    // The corner-weighted form never found a caller; it clips like the others and adds nothing.
    int32_t x, y, w, h;
    const int32_t l = int32_t(std::floor(r.Left)), t = int32_t(std::floor(r.Top));
    CalcDrawRect(x, y, w, h, l, t, int32_t(std::ceil(r.Right)) - l, int32_t(std::ceil(r.Bottom)) - t);
    return 0.0f;
}

float TMemoryGraphic::GetSumColor(TColorSingle& c, const TPointSingle* corners) const
{
    if (!corners) return 0.0f;
    float xs[4], ys[4];
    for (int i = 0; i < 4; ++i) {
        xs[i] = corners[i].x;
        ys[i] = corners[i].y;
    }
    // The two middle values on each axis bound the inner box of the four-sided shape. Corners (2,
    // 0), (10, 2), (8, 10), (0, 8) sort to 0, 2, 8, 10 both ways, giving the box 2..8 with 36
    // pixels.
    std::sort(xs, xs + 4);
    std::sort(ys, ys + 4);
    float n = GetSumColor(c, RectSingle(xs[1], ys[1], xs[2], ys[2]));
    for (int i = 0; i < 4; ++i) {
        const TPointSingle a = corners[i], b = corners[(i + 1) % 4];
        const TRectSingle edgeBox = RectSingle(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                                               std::max(a.y, b.y));
        const TSumColorDirection dir =
            a.x <= b.x ? (a.y <= b.y ? scTopLeft : scBottomLeft) : (a.y <= b.y ? scTopRight : scBottomRight);
        n += GetSumColor(c, edgeBox, dir);
    }
    return n;
}

bool TMemoryGraphic::DrawEllipseGDI(sPos center, sPos radius, float angle, int32_t edge, TColor32 c,
                                    TBlendProc blendRGB, TBlendProc blendA)
{
    if (!GetPrepared() || edge < 1) return false;
    // The larger radius always lies along the axis that angle turns, so radii (3, 8) and (8, 3)
    // give the same outline.
    const float a = float(std::max(std::abs(radius.x), std::abs(radius.y)));
    const float b = float(std::min(std::abs(radius.x), std::abs(radius.y)));
    const float turn = angle * float(M_PI) / 180.0f;
    TPointSingle pts[7];
    for (int i = 0; i < 7; ++i) {
        // Six corners 60 degrees apart; the seventh repeats the first through i % 6, which closes
        // the polyline.
        const float t = float(i % 6) * float(M_PI) / 3.0f;
        const float ex = a * std::cos(t), ey = b * std::sin(t);
        pts[i] = {float(center.x) + ex * std::cos(turn) - ey * std::sin(turn),
                  float(center.y) + ex * std::sin(turn) + ey * std::cos(turn)};
    }
    bool any = false;
    // Thickness comes from repeating the outline, each time half a pixel further right and down.
    for (int k = 0; k < edge; ++k) {
        TPointSingle shifted[7];
        for (int i = 0; i < 7; ++i) shifted[i] = {pts[i].x + float(k) * 0.5f, pts[i].y + float(k) * 0.5f};
        // The drawing call stands before any, so a success in an earlier pass does not skip it.
        any = DrawPolyLine(shifted, 7, c, blendRGB, blendA) || any;
    }
    return any;
}

int32_t TMemoryGraphic::DrawText(const std::string& str, TRect& r, const TUIFont& font, TColor32 c, uint32_t format)
{
    IGraphicTextDrawer* drawer = GraphicTextDrawer();
    if (format & kDT_CALCRECT) {
        if (!drawer || !GetPrepared()) return 0;
        // Measuring hands over r itself so the result can reach the caller; no pixel is made
        // opaque on this path.
        return drawer->drawText(FImage.get(), FWidth, FHeight, str, r, font, c, format);
    }
    if (!GetPrepared()) return 0;
    // The drawer gets a copy, so whatever it does to its rectangle, the fill below still covers
    // the area the caller asked for.
    TRect box = r;
    const int32_t result = drawer ? drawer->drawText(FImage.get(), FWidth, FHeight, str, box, font, c, format) : 0;
    // Comes after the text so that the final alpha is 255 whatever the drawer left there.
    // BlendKeep preserves the colours, so the white is never seen; this runs even with no drawer.
    FillRectangle(r, TColor32{.bgra = 0xFFFFFFFFu}, BlendKeep, BlendReplace);
    return result;
}
