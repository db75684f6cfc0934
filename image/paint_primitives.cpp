/*
 * Lays brush dabs, anti-aliased spans, blurs and coverage masks into pixel images and one-byte
 * channels, clipping to the target before touching a pixel. Disc dabs and the coverage blit hand
 * pixels to g_dabPut, spans to g_spanPut, and blur dabs to the routine GetTCPixelPut returns, so a
 * stroke installs its routines before it draws. g_dabPut, g_spanPut and g_falloff are shared state
 * that stays in force until the next setter call. Blurs gather colour with SumColumn over a square
 * source window, then turn the distance from the centre into coverage.
 */
#include "image/paint_primitives.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "image/pen_tc.h"
#include "image/block_vmtc.h"
#include "image/channel.h"
#include "image/dib_core.h"
#include "image/pixel_put.h"
#include "image/pixel_tables.h"
#include "image/tmtc.h"
#include "image/utils_clamp.h"

namespace {

void DefaultDabPut(psBGRA dst, int32_t, int32_t, uint32_t color, uint32_t coverage) { PutNormal(dst, color, coverage); }

void DefaultSpanPut(uint8_t* dst, int32_t, int32_t, uint8_t value, uint8_t coverage)
{
    // Keeping the larger value means overlapping spans of one stroke do not build up: 100 laid
    // over 180 leaves 180.
    const uint8_t w = uint8_t(Mul255(value, coverage));
    if (w > *dst) *dst = w;
}

struct LinearFalloff {
    int32_t v[kFalloffEntries];
    LinearFalloff()
    {
        // Entry 0 is 255.0 in 16.16 and the last entry is 0. Adding half the divisor rounds to
        // nearest, and the product needs 64 bits.
        for (int32_t i = 0; i < kFalloffEntries; ++i)
            v[i] = int32_t((int64_t(0xFF0000) * (kFalloffEntries - 1 - i) + (kFalloffEntries - 1) / 2) /
                           (kFalloffEntries - 1));
    }
};
const LinearFalloff g_linearFalloff;

// Neither routine pointer nor the table pointer is ever null, because the setters swap nullptr for
// the default; the drawing loops therefore use them unchecked.
fptrDabPixelPut g_dabPut = DefaultDabPut;
fptrSpanPixelPut g_spanPut = DefaultSpanPut;
const int32_t* g_falloff = g_linearFalloff.v;

// Conversions of values that may come from a damaged recording: beyond the integer range they
// saturate (far outside any image either way) and NaN gives 0, where a plain cast is undefined.
constexpr float kIntLimit = 1073741824.0f;
// v == v fails for NaN alone. The limit is 2^30, which a float holds exactly and which leaves room
// for small additions in int32_t.
int32_t TruncToInt(float v) { return v == v ? int32_t(ClampF(v, -kIntLimit, kIntLimit)) : 0; }
int32_t FloorI(float v) { return TruncToInt(std::floor(v)); }
int32_t CeilI(float v) { return TruncToInt(std::ceil(v)); }

void ImagePut(TMTC& target, int32_t x, int32_t y, uint32_t color, uint8_t alpha)
{
    // Looked up again for every pixel, so the routine installed at that moment decides; without
    // one the image's own put is used.
    if (fptrTCPixelPut put = GetTCPixelPut())
        put(target, x, y, color, alpha);
    else
        target.kv11_PixelPut(x, y, color, alpha);
}

// One of the two disc dabs; pen is nullptr for the plain colour.
void DiscDab(TMTC& tc, uint32_t color, const CPenTC* pen, float cx, float cy, float r, float opacity)
{
    // Written as a negated comparison so that a NaN opacity is rejected too.
    if (!(opacity > 0.0f)) return;
    sRect rc;
    sPos ofs;
    if (!ClipDabRect(tc, rc, ofs, cx, cy, r)) return;
    sPos tip{0, 0};
    if (pen != nullptr) {
        // Fails when the tip was captured for a smaller radius than r; the whole dab is then
        // dropped. On success the clip offset is added, so that tip pixels stay aligned when the
        // dab hangs over the left or top edge.
        if (!pen->getOffset(tip, r)) return;
        tip.x += ofs.x;
        tip.y += ofs.y;
    }
    const uint32_t O = uint32_t(FloatToFix(opacity));
    const int32_t* table = g_falloff;
    for (int32_t y = rc.y0; y < rc.y1; ++y) {
        sBGRA* row = tc.pixelAt(0, y);
        const float dy = float(y) + 0.5f - cy;
        for (int32_t x = rc.x0; x < rc.x1; ++x) {
            const float dx = float(x) + 0.5f - cx;
            const float d = std::sqrt(dx * dx + dy * dy);
            uint32_t m = 0;
            // Distances are taken from pixel centres. The test also keeps r = 0 away from the
            // division, and pixels in the corners of the square keep m = 0 but still reach the put
            // routine, which must accept zero coverage.
            if (d < r) {
                int32_t i = int32_t(float(kFalloffEntries - 1) * d / r);
                i = std::clamp(i, 0, kFalloffEntries - 1);
                m = uint32_t(table[i]);
            }
            // Both factors are 16.16, so the product needs 64 bits; the first shift returns to
            // 16.16 and the second drops the fraction. A table value of 128.0 at opacity 0.5 gives
            // 0x800000 * 0x8000 >> 16 = 0x400000, hence coverage 64.
            const uint32_t coverage = uint32_t((uint64_t(m) * O) >> 16) >> 16;
            uint32_t c = color;
            if (pen != nullptr) {
                const int32_t px = tip.x + x - rc.x0;
                const int32_t py = tip.y + y - rc.y0;
                // Outside the tip image, or where the tip is fully transparent, the plain colour
                // stays in use.
                if (px >= 0 && py >= 0 && px < pen->Width() && py < pen->Height()) {
                    const uint32_t t = pen->getColor(px, py);
                    if ((t >> 24) != 0) c = t;
                }
            }
            g_dabPut(row + x, x, y, c, coverage);
        }
    }
}

// One anti-aliased span along a line of the channel: pos is the centre along the line, line the
// row (X) or column (Y).
template <bool kHorizontal>
void Span(TChannel& ch, uint8_t value, float pos, float line, float hw, float opacity)
{
    if (opacity == 0.0f || opacity != opacity) return;
    const int32_t lineCount = kHorizontal ? ch.Height() : ch.Width();
    const int32_t len = kHorizontal ? ch.Width() : ch.Height();
    if (!(line >= 0.0f && line < float(lineCount))) return;
    const int32_t fixed = FloorI(line);
    // float(lineCount) can round up for very large counts, so the integer index is checked again.
    if (fixed >= lineCount) return;
    // Ends beyond the channel write nothing there; held two pixels outside, they keep every
    // written pixel's coverage and stay inside the integer range.
    const float left = ClampF(pos - hw, -2.0f, float(len) + 2.0f);
    const float right = ClampF(pos + hw, -2.0f, float(len) + 2.0f);
    if (!(left <= right)) return;
    const int32_t l = FloorI(left);
    const int32_t cr = CeilI(right);
    int32_t m = cr - l;
    float t, f;
    // t and f are the covered parts of the first and last pixel. From 2.25 to 5.5, l = 2, cr = 6
    // and m = 4: pixel 2 gets 0.75, pixels 3 and 4 are full, pixel 5 gets 0.5. A span inside one
    // pixel has its length as coverage, so 2.25 to 2.75 gives 0.5.
    if (m > 1) {
        t = float(l + 1) - left;
        f = 1.0f - (float(cr) - right);
    } else {
        m = 1;
        t = f = right - left;
    }
    const uint8_t u = uint8_t(TruncToInt(opacity * 255.0f));
    const uint8_t v = uint8_t(TruncToInt(opacity * t * 255.0f));
    const uint8_t w = uint8_t(TruncToInt(opacity * f * 255.0f));
    int32_t i = std::max(l, 0);
    // Pixels before the channel are taken off the count. With l = -2 and m = 5 the span covers -2
    // to 2, leaving n = 3 from index 0.
    int32_t n = l < 0 ? m + l : m;
    auto put = [&](int32_t at, uint8_t cov) {
        const int32_t x = kHorizontal ? at : fixed;
        const int32_t y = kHorizontal ? fixed : at;
        g_spanPut(ch.seek(x, y), x, y, value, cov);
    };
    if (n > 1 && i <= len - 1) {
        // When the span starts before the channel, its partly covered first pixel is outside, so
        // index 0 is an inner pixel and takes the full value.
        put(i, l < 0 ? u : v);
        ++i;
        --n;
    }
    for (; n > 1 && i <= len - 1; ++i, --n) put(i, u);
    // n reaches 1 exactly at the span's last pixel. If the span runs past the channel, i hits the
    // end first and no partial end is written.
    if (n == 1 && i <= len - 1) put(i, w);
}

// Rows (X) or columns (Y) of a disc. A line's half-width is taken at its top (left) edge k, so
// the first line, whose edge lies on or above the disc, never gets a span: the recorded strokes of
// the older engine were laid so, and replay must lay them the same way.
template <bool kHorizontal>
void DiscSpans(TChannel& ch, uint8_t value, float mx, float my, float r, float alpha)
{
    if (!(alpha > 0.0f)) return;
    const float c = kHorizontal ? my : mx;
    const float along = kHorizontal ? mx : my;
    // A disc less than one pixel wide becomes a single span at half opacity, since the line walk
    // below could miss it altogether.
    if (r < 0.5f) {
        Span<kHorizontal>(ch, value, along, c, r, alpha * 0.5f);
        return;
    }
    const float top = c - r;
    const float bottom = c + r;
    // A disc outside the channel draws nothing; lines beyond it are not walked one by one.
    const int32_t lines = kHorizontal ? ch.Height() : ch.Width();
    if (!(bottom >= 0.0f) || !(top < float(lines))) return;
    const int32_t o = top < -1.0f ? -2 : FloorI(top);
    const int32_t e = bottom > float(lines) + 1.0f ? lines + 1 : CeilI(bottom) - 1;
    for (int32_t k = std::max(o, 0); k <= std::min(e, lines - 1); ++k) {
        const float d = float(k) - c;
        const float q = r * r - d * d;
        if (!(q > 0.0f)) continue;
        float op = alpha;
        if (k == o)
            op = alpha * (float(o + 1) - top);
        else if (k == e)
            op = alpha * (bottom - float(e));
        Span<kHorizontal>(ch, value, along, float(k), std::sqrt(q), op);
    }
}

}  // namespace

void SetDabPixelPut(fptrDabPixelPut put) { g_dabPut = put != nullptr ? put : DefaultDabPut; }
fptrDabPixelPut GetDabPixelPut() { return g_dabPut; }
void SetSpanPixelPut(fptrSpanPixelPut put) { g_spanPut = put != nullptr ? put : DefaultSpanPut; }
fptrSpanPixelPut GetSpanPixelPut() { return g_spanPut; }
// Keeps the pointer and not a copy: the caller's table must stay alive, with all kFalloffEntries
// values, until another is set.
void SetDabFalloffTable(const int32_t* table) { g_falloff = table != nullptr ? table : g_linearFalloff.v; }
const int32_t* GetDabFalloffTable() { return g_falloff; }

bool ClipDabRect(const TMTC& tc, sRect& rect, sPos& ofs, float cx, float cy, float r)
{
    // Kept unclipped to measure the offset. For cx = 1.5 and r = 4 the square runs from -3 to 6 in
    // x; clipping moves x0 to 0, so ofs.x = 3.
    const sRect full{FloorI(cx - r), FloorI(cy - r), CeilI(cx + r), CeilI(cy + r)};
    rect = full;
    if (!RectIntersect(rect, sRect{0, 0, tc.Width(), tc.Height()})) return false;
    ofs = {rect.x0 - full.x0, rect.y0 - full.y0};
    return true;
}

void DrawDiscTC(TMTC& tc, uint32_t color, float cx, float cy, float r, float opacity)
{
    DiscDab(tc, color, nullptr, cx, cy, r, opacity);
}

void DrawPenDiscTC(TMTC& tc, uint32_t color, const CPenTC& pen, float cx, float cy, float r, float opacity)
{
    DiscDab(tc, color, &pen, cx, cy, r, opacity);
}

void DrawSpanX(TChannel& ch, uint8_t value, uint8_t, float cx, float y, float hw, float opacity)
{
    Span<true>(ch, value, cx, y, hw, opacity);
}

void DrawSpanY(TChannel& ch, uint8_t value, uint8_t, float x, float cy, float hw, float opacity)
{
    // Along a column the running position is cy and the fixed line is x, hence the swapped
    // arguments.
    Span<false>(ch, value, cy, x, hw, opacity);
}

void DrawDiscSpansX(TChannel& ch, uint8_t value, uint8_t, float mx, float my, float r, float alpha)
{
    DiscSpans<true>(ch, value, mx, my, r, alpha);
}

void DrawDiscSpansY(TChannel& ch, uint8_t value, uint8_t, float mx, float my, float r, float alpha)
{
    DiscSpans<false>(ch, value, mx, my, r, alpha);
}

namespace paint_primitives_detail {

// Sums of one source column (or of a whole window): B, G, R and alpha. 64 bits hold the
// premultiplied sums of any window a radius can ask for.
struct SColumnSum {
    uint64_t b = 0, g = 0, r = 0, a = 0;
    void add(const SColumnSum& o) { b += o.b, g += o.g, r += o.r, a += o.a; }
    void sub(const SColumnSum& o) { b -= o.b, g -= o.g, r -= o.r, a -= o.a; }
};

// Sums rows y0 to y1, both included. last returns the bottom pixel read, from which the unweighted
// blur takes its alpha, as alpha is summed in the weighted form alone.
static SColumnSum SumColumn(const CBlockVMTC& src, int32_t x, int32_t y0, int32_t y1, bool weighted,
                            uint32_t& last)
{
    SColumnSum s;
    for (int32_t y = y0; y <= y1; ++y) {
        const uint32_t c = src.PixelGet(x, y);
        last = c;
        const uint32_t a = c >> 24;
        if (weighted) {
            if (a != 0) {
                s.b += MulTable[ColB(c)][a];
                s.g += MulTable[ColG(c)][a];
                s.r += MulTable[ColR(c)][a];
            }
            s.a += a;
        } else {
            s.b += ColB(c);
            s.g += ColG(c);
            s.r += ColR(c);
        }
    }
    return s;
}

bool BlurDab(TMTC& target, const CBlockVMTC& src, int32_t n, float cx, float cy, float r, float opacity,
             bool alphaWeighted, bool sliding, bool hypotDistance)
{
    n = std::max(n, 1);
    sRect rc;
    sPos ofs;
    if (!ClipDabRect(target, rc, ofs, cx, cy, r)) return false;
    const int32_t X = FloatToFix(cx), Y = FloatToFix(cy), R = FloatToFix(r);
    const uint32_t op = uint32_t(std::clamp(TruncToInt(opacity * 255.0f), 0, 255));
    const int32_t span = 2 * n + 1;
    // The number of pixels in the window: n = 2 gives a span of 5 and 25 pixels.
    const uint64_t windowSize = uint64_t(span) * uint64_t(span);
    std::vector<SColumnSum> cols;
    if (sliding) {
        try {
            cols.resize(size_t(span));
        } catch (const std::bad_alloc&) {
            // Without memory for the ring the blur still runs, summing every window in full, which
            // is slower but gives the same sums.
            sliding = false;
        }
    }
    for (int32_t y = rc.y0; y < rc.y1; ++y) {
        bool entered = false;
        bool haveSums = false;
        SColumnSum total;
        size_t head = 0;  // ring position of the leftmost column
        uint32_t last = 0;
        // Offset of the pixel centre from the dab centre in 16.16, 0x8000 being half a pixel.
        // Shifting as unsigned keeps negative coordinates well defined.
        const int32_t dy = int32_t(uint32_t(y) << 16) - Y + 0x8000;
        for (int32_t x = rc.x0; x < rc.x1; ++x) {
            const int32_t dx = int32_t(uint32_t(x) << 16) - X + 0x8000;
            const int32_t d = hypotDistance ? FixHypot(dy, dx) : FixSqrt(FixMul(dy, dy) + FixMul(dx, dx));
            if (!(d < R)) {
                // A row crosses the disc in one unbroken run, so the first pixel outside after
                // entering ends the row.
                if (entered) break;
                haveSums = false;
                continue;
            }
            entered = true;
            if (sliding && haveSums) {
                // Moving one pixel right drops column x - n - 1 and adds x + n in its slot. With n
                // = 1, going from x = 5 to 6 replaces column 4 in slot 0 by column 7, and head
                // moves to slot 1, which holds column 5. This relies on x advancing by one between
                // updates.
                total.sub(cols[head]);
                cols[head] = SumColumn(src, x + n, y - n, y + n, alphaWeighted, last);
                total.add(cols[head]);
                head = (head + 1) % cols.size();
            } else {
                total = SColumnSum{};
                for (int32_t i = 0; i < span; ++i) {
                    // Columns go left to right, so last ends as the window's bottom right pixel,
                    // the same one the sliding branch reads last.
                    const SColumnSum s = SumColumn(src, x - n + i, y - n, y + n, alphaWeighted, last);
                    if (sliding) cols[size_t(i)] = s;
                    total.add(s);
                }
                head = 0;
                haveSums = true;
            }
            uint32_t color;
            if (alphaWeighted) {
                // A window with no alpha has no colour and would divide by zero. The skip comes
                // after the sums are updated, so the next pixel can still slide.
                if (total.a == 0) continue;
                // Colour is divided by the alpha sum, alpha by the window size. One opaque pixel
                // of blue 200 among eight transparent ones stays blue 200, with alpha 255 / 9 =
                // 28.
                color = PackBGRA(uint32_t(total.b * 255 / total.a), uint32_t(total.g * 255 / total.a),
                                 uint32_t(total.r * 255 / total.a), uint32_t(total.a / windowSize));
            } else {
                color = PackBGRA(uint32_t(total.b / windowSize), uint32_t(total.g / windowSize),
                                 uint32_t(total.r / windowSize), last >> 24);
            }
            // d < R holds here, so fall runs from 255 at the centre down to 1 at the rim; at half
            // the radius it is 255 - 127 = 128.
            const uint32_t fall = 255 - uint32_t(int64_t(d) * 255 / R);
            ImagePut(target, x, y, color, uint8_t(Mul255(fall, op)));
        }
    }
    return true;
}

}  // namespace paint_primitives_detail

bool DrawBlurDabAlpha(TMTC& target, const CBlockVMTC& src, int32_t n, float cx, float cy, float r, float opacity)
{
    return paint_primitives_detail::BlurDab(target, src, n, cx, cy, r, opacity, true, true, true);
}

bool DrawBlurDab(TMTC& target, const CBlockVMTC& src, int32_t n, float cx, float cy, float r, float opacity)
{
    return paint_primitives_detail::BlurDab(target, src, n, cx, cy, r, opacity, false, true, true);
}

bool DrawBlurDabAlphaDirect(TMTC& target, const CBlockVMTC& src, int32_t n, float cx, float cy, float r,
                            float opacity)
{
    // Turning sliding off also goes with the other distance formula here, FixSqrt over FixMul
    // squares in place of FixHypot.
    return paint_primitives_detail::BlurDab(target, src, n, cx, cy, r, opacity, true, false, false);
}

bool DrawBlurDabDirect(TMTC& target, const CBlockVMTC& src, int32_t n, float cx, float cy, float r, float opacity)
{
    return paint_primitives_detail::BlurDab(target, src, n, cx, cy, r, opacity, false, false, false);
}

void DrawBlurCircle(TMTC& tc, const CBlockVMTC& src, int32_t n, float cx, float cy, float r)
{
    n = std::max(n, 1);
    // Quarter-pixel units: one pixel is 4 wide. A radius that truncates to zero quarters draws
    // nothing, which also protects the division by R2.
    const int64_t R = TruncToInt(4.0f * r), X = TruncToInt(4.0f * cx), Y = TruncToInt(4.0f * cy);
    const int64_t R2 = R * R;
    if (R2 == 0) return;
    const int32_t x0 = TruncToInt(cx - r), x1 = TruncToInt(cx + r + 1.0f);
    const int32_t y0 = TruncToInt(cy - r), y1 = TruncToInt(cy + r + 1.0f);
    const uint64_t windowSize = uint64_t(2 * n + 1) * uint64_t(2 * n + 1);
    auto inside = [&](int64_t u, int64_t v) { return u * u + v * v < R2; };
    for (int32_t y = std::max(y0, 0); y <= std::min(y1, tc.Height() - 1); ++y) {
        for (int32_t x = std::max(x0, 0); x <= std::min(x1, tc.Width() - 1); ++x) {
            const int64_t u = 4 * int64_t(x) - X, v = 4 * int64_t(y) - Y;
            // All four corners must lie inside. With centre 10.5 and r = 1.5, R2 = 36: pixel (10,
            // 10) has corners at +-2 and passes, while (11, 10) has a corner at (6, 2), giving 40,
            // and is left out.
            if (!inside(u, v) || !inside(u + 4, v) || !inside(u, v + 4) || !inside(u + 4, v + 4)) continue;
            uint32_t last = 0;
            paint_primitives_detail::SColumnSum s;
            for (int32_t i = -n; i <= n; ++i) s.add(paint_primitives_detail::SumColumn(src, x + i, y - n, y + n, false, last));
            const uint32_t color = PackBGRA(uint32_t(s.b / windowSize), uint32_t(s.g / windowSize),
                                            uint32_t(s.r / windowSize), 0);
            // 128 bits: a radius near the integer limit squares to 2^60, times 255.
            const int64_t cov =
                std::max<int64_t>(0, 255 - int64_t((__int128(u * u + v * v) * 255) / R2));
            // Coverage falls with the squared distance of the pixel's top left corner: u = v = -2
            // with R2 = 36 gives 255 - 56 = 199.
            tc.kv11_PixelPut(x, y, color, uint8_t(cov));
        }
    }
}

void BltSmoothMasked(TMTC& tc, const CBlockVMTC& src, const TChannel& mask, const TChannel* mask2, const sBox* box)
{
    if (box == nullptr) return;
    sRect rc{box->x, box->y, box->x + box->w, box->y + box->h};
    if (!RectIntersect(rc, sRect{0, 0, tc.Width(), tc.Height()})) return;
    auto clampedGet = [](const TChannel& ch, int32_t x, int32_t y) -> uint32_t {
        // An empty mask counts as zero; clamping to an upper bound of -1 would be undefined.
        // Elsewhere positions beyond the mask repeat its edge.
        if (ch.Width() <= 0 || ch.Height() <= 0) return 0;
        return ch.PixelGet(std::clamp(x, 0, ch.Width() - 1), std::clamp(y, 0, ch.Height() - 1));
    };
    for (int32_t y = rc.y0; y < rc.y1; ++y) {
        for (int32_t x = rc.x0; x < rc.x1; ++x) {
            uint32_t a = clampedGet(mask, x, y);
            if (mask2 != nullptr) {
                const uint32_t b = clampedGet(*mask2, x, y);
                // The shift by 8 would turn 255 * 255 into 254, so a full second mask leaves the
                // value alone.
                if (b != 255) a = (a * b) >> 8;
            }
            uint32_t color;
            // Pixels with almost no mask are still written, as plain copies of src.
            if (a < 2) {
                color = src.PixelGet(x, y);
            } else {
                // The eight neighbours weigh 1 each and the centre 30 at a = 2, falling to 1 from
                // a = 31 on, where the result is the plain mean of nine pixels.
                const uint32_t centre = 32 - std::min<uint32_t>(a, 31);
                uint32_t sb = 0, sg = 0, sr = 0, sw = 0;
                for (int32_t j = -1; j <= 1; ++j)
                    for (int32_t i = -1; i <= 1; ++i) {
                        const uint32_t wgt = (i == 0 && j == 0) ? centre : 1;
                        const uint32_t c = src.PixelGet(x + i, y + j);
                        sb += ColB(c) * 255 * wgt;
                        sg += ColG(c) * 255 * wgt;
                        sr += ColR(c) * 255 * wgt;
                        sw += wgt;
                    }
                color = PackBGRA(sb / (255 * sw), sg / (255 * sw), sr / (255 * sw), 255);
            }
            tc.kv11_PixelPut(x, y, color, 255);
        }
    }
}

bool BltCoverageToTC(TMTC& tc, const CDibCore& cov, const sPos* dpos, const sBox* box, uint32_t color,
                     uint32_t opacity, bool raiseAlpha)
{
    if (dpos == nullptr || box == nullptr || cov.getPixelBytes() != 1) return false;
    // Clipping works on copies, so the caller's position and box stay unchanged.
    sPos dp = *dpos;
    sBox bx = *box;
    const sSize dstSize{tc.Width(), tc.Height()};
    const sSize covSize{cov.Width(), cov.Height()};
    if (!ClipBltBox(&dstSize, &covSize, &dp, &bx)) return false;
    const fptrDabPixelPut put = g_dabPut;
    for (int32_t j = 0; j < bx.h; ++j) {
        const uint8_t* c = cov.seek(bx.x, bx.y + j);
        sBGRA* d = tc.pixelAt(dp.x, dp.y + j);
        const int32_t cy = bx.y + j;
        for (int32_t i = 0; i < bx.w; ++i) {
            const uint32_t v = c[i];
            if (raiseAlpha) {
                if (v == 0) continue;
                // Raised before the put because the default put keeps the destination alpha;
                // colour laid on a transparent pixel would otherwise stay invisible.
                if (d[i].A < v) d[i].A = uint8_t(v);
            }
            // Division by 255 as multiply and shift, in 32 bits, so opacity must stay within 0 to
            // 255. For v = 128 and opacity 128, 16384 / 255 gives 64.
            put(d + i, bx.x + i, cy, color, (v * opacity * kDiv255Mul) >> kDiv255Shift);
        }
    }
    return true;
}
