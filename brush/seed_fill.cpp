/*
 * Grows a region from a seed pixel one horizontal span at a time. CSeedFillCore::start clips the
 * area, lets begin read the seed's colour, then takes queued points, widens each to a span, fills
 * it and queues new starts from the rows above and below. The mask doubles as the record of
 * visited pixels: fillSpan leaves a value above 0 and blocked refuses such pixels, which is what
 * makes the walk end. The derived classes change only how a colour is measured and which pixels
 * are closed.
 */
#include "brush/seed_fill.h"

#include <algorithm>
#include <climits>
#include <new>

#include "image/block_vch.h"
#include "image/channel.h"
#include "image/pixel_put.h"
#include "image/tmtc.h"

namespace {

// Above the largest colour distance (3 x 255^2 = 195075): a fully transparent pixel never
// matches an opaque seed.
constexpr uint32_t kTransparentDistance = 0x30000;

// The limit is compared with this squared sum: limit 10 lets one channel differ by 3 (9) but not
// by 4 (16).
uint32_t SquaredDistance(sBGRA a, sBGRA b)
{
    const int32_t db = int32_t(a.B) - b.B, dg = int32_t(a.G) - b.G, dr = int32_t(a.R) - b.R;
    return uint32_t(db * db + dg * dg + dr * dr);
}

sBGRA Over(sBGRA bg, sBGRA c)
{
    PutNormal(&bg, c.all, c.A);
    return bg;
}

}  // namespace

// ---------------------------------------------------------------- the span walk

CSeedFillCore::CSeedFillCore(int32_t max) : m_max(max) {}

// When the queue is full the point is dropped and only the flag is set; the loop in start then
// ends before its next take.
void CSeedFillCore::push(const sPos& p)
{
    if (m_count >= m_ring.size()) {
        m_overflow = true;
        return;
    }
    m_ring[(m_head + m_count) % m_ring.size()] = p;
    ++m_count;
}

bool CSeedFillCore::take(sPos& p)
{
    if (m_count == 0) return false;
    p = m_ring[m_head];
    m_head = (m_head + 1) % m_ring.size();
    --m_count;
    return true;
}

bool CSeedFillCore::start(const sPos& pos, int32_t val)
{
    // A val of 0 or less keeps the present limit, so limitVal stays above 0 and fillSpan can
    // divide by it.
    if (val > 0) limitVal = val;
    m_overflow = false;
    m_head = m_count = 0;
    if (m_max <= 0) return false;
    try {
        m_ring.resize(size_t(m_max));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Whatever the caller asked for, the fill reads and writes only inside its images.
    if (!RectIntersect(clipRect, bounds()) || !RectContainsPoint(clipRect, pos)) return false;
    // Inverted on purpose: the first span then sets all four sides through min and max.
    FFillRect = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    if (!begin(pos)) return false;
    push(pos);
    bool any = false;
    sPos p;
    while (!m_overflow && take(p)) {
        sRange span{0, 0};
        const int32_t n = expandSpan(p, span);
        // A queued point may have been filled by another span since it was pushed; it is skipped
        // here.
        if (n <= 0) continue;
        any = true;
        FFillRect.x0 = std::min(FFillRect.x0, span.min);
        FFillRect.y0 = std::min(FFillRect.y0, p.y);
        FFillRect.x1 = std::max(FFillRect.x1, span.max);
        FFillRect.y1 = std::max(FFillRect.y1, p.y);
        fillSpan(span.min, p.y, n);
        scanRow(p.y - 1, span);
        scanRow(p.y + 1, span);
    }
    // An overflow leaves without finish, so the mask still holds the raw graded values of a
    // partial fill.
    if (m_overflow) return true;
    return any && finish();
}

// Widens from pt in both directions to the clip edge or the first pixel that is not fillable, and
// moves pt to the left end. span.max is inclusive, hence the + 1 in the length.
int32_t CSeedFillCore::expandSpan(sPos& pt, sRange& span)
{
    if (!fillable(pt.x, pt.y)) return 0;
    span = {pt.x, pt.x};
    while (span.max < clipRect.x1 - 1 && fillable(span.max + 1, pt.y)) ++span.max;
    while (span.min > clipRect.x0 && fillable(span.min - 1, pt.y)) --span.min;
    pt.x = span.min;
    return span.max - span.min + 1;
}

// Queues the first pixel of each fillable run below or above the span; expandSpan later finds the
// rest of the run, even past the span's ends. For a span 3 to 9 with only 5 closed, it pushes 3
// and 6.
void CSeedFillCore::scanRow(int32_t y, const sRange& span)
{
    // The span already lies within the clip's columns, so testing its left end decides for the
    // whole row.
    if (!RectContainsPoint(clipRect, {span.min, y})) return;
    bool open = false;
    sPos first{0, y};
    for (int32_t x = span.min; x <= span.max; ++x) {
        if (fillable(x, y)) {
            if (!open) first = {x, y};
            open = true;
        } else if (open) {
            push(first);
            open = false;
        }
    }
    if (open) push(first);
}

// ---------------------------------------------------------------- colours of a 32-bit image

CSeedFillTC::CSeedFillTC(int32_t max, const TMTC& tc, TChannel& ch, const sRect& rect)
    : CSeedFillCore(max), imageTC(tc), maskTC(ch)
{
    clipRect = rect;
}

// An unusable image or mask gives an empty rectangle, which no seed lies in, so start fails before
// a pixel is read.
sRect CSeedFillTC::bounds() const
{
    if (!imageTC.isEnable() || !maskTC.isEnable()) return {0, 0, 0, 0};
    return {0, 0, std::min(imageTC.Width(), maskTC.Width()), std::min(imageTC.Height(), maskTC.Height())};
}

bool CSeedFillTC::begin(const sPos& pos)
{
    keyColor = *imageTC.pixelAt(pos.x, pos.y);
    return true;
}

uint32_t CSeedFillTC::distance(int32_t x, int32_t y) const { return SquaredDistance(keyColor, *imageTC.pixelAt(x, y)); }

bool CSeedFillTC::blocked(int32_t x, int32_t y) const { return *maskTC.seek(x, y) != 0; }

int32_t CSeedFillTC::fillSpan(int32_t x, int32_t y, int32_t n)
{
    uint8_t* px = maskTC.seek(x, y);
    const uint64_t lim = uint64_t(limitVal);
    for (int32_t i = 0; i < n; ++i) {
        // With limit 10, distance 0 gives 255, distance 5 gives 127, and distance 10 gives 0,
        // which is raised to 1.
        const uint64_t d = distance(x + i, y);
        // Exact matches get 255, pixels at the limit 1: a filled pixel is never 0.
        const uint64_t v = d <= lim ? (lim - d) * 255 / lim : 0;
        px[i] = uint8_t(v <= 1 ? 1 : std::min<uint64_t>(v, 255));
    }
    return n;
}

bool CSeedFillTC::finish()
{
    if (useAntiAlias) maskTC.makeInflateAA(255);
    else maskTC.makeInflateNA(255);
    sRect r;
    return maskTC.findRect(&r);
}

// ---------------------------------------------------------------- transparency

CSeedFillTCWithAlpha::CSeedFillTCWithAlpha(int32_t max, const TMTC& tc, TChannel& ch, const sRect& rect)
    : CSeedFillTC(max, tc, ch, rect), bgColor(MakeBGRA(255, 255, 255, 0))
{
}

bool CSeedFillTCWithAlpha::begin(const sPos& pos)
{
    const sBGRA key = *imageTC.pixelAt(pos.x, pos.y);
    keyColor = key;
    // A fully transparent seed has no meaningful colour, so distance then compares alpha alone.
    bAlpha = key.A == 0;
    bgColor = MakeBGRA(255, 255, 255, 0);
    if (!bAlpha) {
        // Partly transparent colours are compared over a background that contrasts with the seed.
        const uint32_t lum = (uint32_t(key.R) * 19595 + uint32_t(key.G) * 38469 + uint32_t(key.B) * 7472) >> 16;
        // The weights add up to 65536, so lum runs from 0 to 255. Pure green gives 149 and is
        // compared over black.
        if (lum > 128) bgColor = MakeBGRA(0, 0, 0, 0);
        keyColor = Over(bgColor, key);
    }
    return true;
}

uint32_t CSeedFillTCWithAlpha::distance(int32_t x, int32_t y) const
{
    const sBGRA p = *imageTC.pixelAt(x, y);
    // This must come before the test for A == 0, or a transparent seed would not match itself.
    // With limit 10, alpha 2 (8) is filled and alpha 3 (18) is not.
    if (bAlpha) return 2u * p.A * p.A;
    if (p.A == 0) return kTransparentDistance;
    if (p.A == 255) return SquaredDistance(keyColor, p);
    return SquaredDistance(keyColor, Over(bgColor, p));
}

// ---------------------------------------------------------------- selection

CSeedFillTCWithMask::CSeedFillTCWithMask(int32_t max, const TMTC& tc, TChannel& ch, const sRect& rect,
                                         const sPos& ofs, const CBlockVCH& sel)
    : CSeedFillTCWithAlpha(max, tc, ch, rect), selectOfs(ofs), selectTC(sel)
{
}

bool CSeedFillTCWithMask::blocked(int32_t x, int32_t y) const
{
    // Any selection value above 0 lets the fill through; partial selection does not weaken the
    // coverage written.
    return CSeedFillTC::blocked(x, y) || selectTC.pixelGet2(x + selectOfs.x, y + selectOfs.y) == 0;
}
