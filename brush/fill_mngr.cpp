#include "brush/fill_mngr.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "brush/float_convert.h"
#include "brush/stroke.h"
#include "brush/stroke_pixel_pipeline.h"
#include "image/pixel_tables.h"

namespace {

// The slope of a vertical edge: its ramp is far longer than the one pixel it could affect.
constexpr float kVerticalSlope = 0.01f;
// 1/slope of an edge that does not move: no ramp.
constexpr float kNoRamp = 1000.0f;
// Farthest edge of an ellipse's box (2^29): the box's width and height still fit 32 bits.
constexpr float kFarBoxEdge = kSatLimit / 2.0f;
// Farthest span end a writer takes (2^61): far beyond any ramp an edge of vertices inside
// kSatLimit can have, and its distance to any pixel still fits 64 bits.
constexpr double kFarSpanEnd = 2305843009213693952.0;

// Coverage of entry j of a ramp whose edge crosses e of a pixel per row step.
float RampValue(int64_t j, float e)
{
    const float h = float(j) * e;
    const float he = h + e;
    const float over = he > 1.0f ? (he - 1.0f) * (he - 1.0f) / e : 0.0f;
    return std::clamp(((h + he) - over) / 2.0f, 0.0f, 1.0f);
}

float RampStep(float slope)
{
    const float s = std::fabs(slope);
    return s == 0.0f ? kNoRamp : 1.0f / s;
}

uint8_t ToByte(float v)
{
    // NaN and negatives give 0; trunc of the product otherwise, as the recorded fills did.
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? 255 : uint8_t(int32_t(v));
}

}  // namespace

CFillMngr::CFillMngr(CStrokePixelPipeline* p, const TStroke& s, const sRect& clip)
    : pipeline(p), stroke(s), clipRect(clip),
      clipFRect(RectToFRect(clip))
{
    dispatchMode();
}

void CFillMngr::dispatchMode()
{
    m_alphaMode = false;
    if (pipeline != nullptr)
        pipeline->selectStrokePixelFuncs(stroke);
}

void CFillMngr::setAlphaMode(uint32_t cc)
{
    color = cc & 0xFF;
    m_alphaMode = true;
}

bool CFillMngr::setExtent(const sFRect& r)
{
    fillFRect = r;
    initOk = false;
    fillBox = {0, 0, 0, 0};
    if (!std::isfinite(r.x0) || !std::isfinite(r.y0) || !std::isfinite(r.x1) || !std::isfinite(r.y1))
        return false;
    if (!FRectIntersect(fillFRect, clipFRect))
        return false;
    fillBox = FRectToBox(fillFRect);
    initOk = fillBox.w > 0 && fillBox.h > 0;
    return initOk;
}

bool CFillMngr::beginFill(CDibCore& tc)
{
    if (!initOk || !tc.isEnable())
        return false;
    if (tc.getPixelBytes() != (m_alphaMode ? 1u : 4u))
        return false;
    if (!m_alphaMode && pipeline == nullptr)
        return false;
    // The clip never reaches beyond the target, whatever the caller handed in.
    RectIntersect(clipRect, SizeToRect(*tc.PSZ()));
    imageTC = &tc;
    return true;
}

bool CFillMngr::initBoxFill(const sFPos& p0, const sFPos& p1) { return setExtent(FRectFromPoints(p0, p1)); }

int32_t CFillMngr::boxFill(CDibCore& tc)
{
    if (!beginFill(tc))
        return 0;
    scanDY0 = scanDY1 = kVerticalSlope;
    scanFX0 = fillFRect.x0;
    scanFX1 = fillFRect.x1;
    const float top = std::floor(fillFRect.y0) + 1.0f - fillFRect.y0;
    const float bottom = 1.0f - (std::ceil(fillFRect.y1) - fillFRect.y1);
    for (int32_t i = 0; i < fillBox.h; ++i) {
        scanIY = fillBox.y + i;
        scanFA = i == 0 ? top : i == fillBox.h - 1 ? bottom : 1.0f;
        writeSpan();
    }
    return fillBox.h;
}

float CFillMngr::edgeCoverage(int64_t j, int64_t count) const
{
    // Every entry starts at 1; the left edge's ramp is laid from the left end, then the right
    // edge's from the right end over it.
    const float eR = RampStep(scanDY1);
    const int64_t fromRight = count - 1 - j;
    if (eR < 1.0f && float(fromRight) * eR < 1.0f)
        return RampValue(fromRight, eR);
    const float eL = RampStep(scanDY0);
    if (eL < 1.0f && float(j) * eL < 1.0f)
        return RampValue(j, eL);
    return 1.0f;
}

int32_t CFillMngr::writeSpan()
{
    if (!(scanFA > 0.0f) || scanIY < clipRect.y0 || scanIY >= clipRect.y1)
        return 0;
    if (!std::isfinite(scanFX0) || !std::isfinite(scanFX1))
        return 0;
    // Ends far beyond the clip (an ellipse of absurd width) are pulled in to where they still
    // lie beyond every edge ramp, so the pixel positions below stay integers.
    const double fa = std::max(std::floor(double(scanFX0)), -kFarSpanEnd);
    const double fb = std::min(std::ceil(double(scanFX1)), kFarSpanEnd);
    if (fb <= clipRect.x0 || fa >= clipRect.x1)
        return 0;
    const int64_t a = int64_t(fa), b = int64_t(fb);
    const int32_t x0 = int32_t(std::max<int64_t>(a, clipRect.x0));
    const int32_t x1 = int32_t(std::min<int64_t>(b, clipRect.x1));
    if (x0 >= x1)
        return 0;
    const int64_t count = b - a + 1;
    const float op = stroke.getOpaque() * scanFA;
    const float f = a < clipRect.x0 ? 1.0f : float(a) + 1.0f - scanFX0;
    const float g = b > clipRect.x1 ? 1.0f : 1.0f - (float(b) - scanFX1);
    const int32_t n = x1 - x0;
    m_row.resize(size_t(n));
    const int32_t innerAlpha = int32_t(op * 255.0f);
    for (int32_t i = 0; i < n; ++i) {
        const float cov = edgeCoverage(int64_t(x0 + i) - a, count);
        float v;
        if (i == 0)
            v = op * f * cov * 255.0f;
        else if (i == n - 1)
            v = cov * op * g * 255.0f;
        else
            v = m_alphaMode ? cov * float(innerAlpha) : cov * op * 255.0f;
        m_row[size_t(i)] = ToByte(v);
    }
    if (m_alphaMode) {
        uint8_t* px = imageTC->seek(x0, scanIY);
        const uint8_t* product = MulTable[color];
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t w = product[m_row[size_t(i)]];
            if (w > px[i])
                px[i] = w;
        }
    } else {
        pipeline->putRow4(reinterpret_cast<sBGRA*>(imageTC->seek(x0, scanIY)), x0, scanIY, m_row.data(), n,
                          stroke.DrawColor());
    }
    return n;
}

// ---- ellipse ----

CEllipseFiller::CEllipseFiller(CStrokePixelPipeline* p, const TStroke& s, const sRect& clip, int32_t ver)
    : CFillMngr(p, s, clip), version(ver)
{
}

bool CEllipseFiller::initEllipseFill(const sFPos& p0, const sFPos& p1)
{
    initOk = false;
    const sFRect r = FRectFromPoints(p0, p1);
    const float my = (r.y0 + r.y1) / 2.0f;
    pos0 = {r.x0, my};
    pos1 = {r.x1, my};
    pos2 = {(r.x0 + r.x1) / 2.0f, r.y0};
    if (!MakeRotEllipsePoints(fposArray, pos0, pos1, pos2, dots, 0, &re) || dots == 0)
        return false;
    rngX = {fposArray[0].x, fposArray[0].x};
    for (const sFPos& p : fposArray) {
        rngX.min = std::min(rngX.min, p.x);
        rngX.max = std::max(rngX.max, p.x);
    }
    const sFRect extent{rngX.min, re.rngFY.min, rngX.max, re.rngFY.max};
    // An ellipse wider than any integer box (a recording may give any corners) takes its slopes
    // from a box pulled in to where it still lies far beyond any image.
    auto held = [](float v) { return std::clamp(v, -kFarBoxEdge, kFarBoxEdge); };
    fillBoxNC = FRectToBox({held(extent.x0), held(extent.y0), held(extent.x1), held(extent.y1)});
    if (!setExtent(extent))
        return false;
    if (version == 0)
        fillBoxNC = fillBox;
    return true;
}

int32_t CEllipseFiller::ellipseFill(CDibCore& tc)
{
    if (!beginFill(tc))
        return 0;
    const float top = std::floor(re.rngFY.min) + 1.0f - re.rngFY.min;
    const float bottom = 1.0f - (std::ceil(re.rngFY.max) - re.rngFY.max);
    const float halfW = float(fillBoxNC.w) / 2.0f;
    const float b = float(fillBoxNC.h) / 2.0f;
    const float firstY = fposArray.front().y, lastY = fposArray.back().y;
    int32_t rows = 0;
    for (int32_t i = 0; i < dots;) {
        const sFPos& p = fposArray[size_t(i)];
        const bool paired = i + 1 < dots && fposArray[size_t(i) + 1].y == p.y;
        // A row point without a partner spans to the next point; the last one has none.
        if (i + 1 >= dots)
            break;
        scanFX0 = p.x;
        scanFX1 = fposArray[size_t(i) + 1].x;
        i += paired ? 2 : 1;
        scanIY = int32_t(p.y);
        scanFA = p.y == firstY ? top : p.y == lastY ? bottom : 1.0f;
        // Edge slopes of the ellipse at this row, from the box it was laid in.
        const float c = float(scanIY) - float(fillBoxNC.y) - b;
        const float gg = b * b - c * c;
        const float g = gg > 0.0f ? std::sqrt(gg) : 0.1f;
        float h = (g == 0.0f || b <= 0.0f) ? 10.0f : c * halfW / (b * g);
        if (h == 0.0f)
            h = 0.1f;
        scanDY0 = -h;
        scanDY1 = h;
        writeSpan();
        ++rows;
    }
    return rows;
}

// ---- polygon ----

CPolygonFiller::CPolygonFiller(CStrokePixelPipeline* p, const TStroke& s, const sRect& clip) : CFillMngr(p, s, clip) {}

bool CPolygonFiller::initPolygonFill(const sFPos* plist, int32_t n)
{
    initOk = false;
    nump = 0;
    if (plist == nullptr || n < 3)
        return false;
    try {
        fPosArray.assign(plist, plist + n);
        idxYArray.resize(size_t(n));
        edgeArray.clear();
        edgeArray.reserve(size_t(n));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int32_t i = 0; i < n; ++i) {
        sFPos& p = fPosArray[size_t(i)];
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
        // A vertex no integer holds (a recording may carry any float) is pulled in as a dab's
        // position is: still far beyond any image, but near enough that no edge's slope or
        // position overflows on its way to a pixel.
        p = {std::clamp(p.x, -kSatLimit, kSatLimit), std::clamp(p.y, -kSatLimit, kSatLimit)};
    }
    sFRect ext{fPosArray[0].x, fPosArray[0].y, fPosArray[0].x, fPosArray[0].y};
    for (int32_t i = 0; i < n; ++i) {
        const sFPos& p = fPosArray[size_t(i)];
        ext.x0 = std::min(ext.x0, p.x);
        ext.y0 = std::min(ext.y0, p.y);
        ext.x1 = std::max(ext.x1, p.x);
        ext.y1 = std::max(ext.y1, p.y);
        idxYArray[size_t(i)] = i;
    }
    std::stable_sort(idxYArray.begin(), idxYArray.end(),
                     [&](int32_t l, int32_t r) { return fPosArray[size_t(l)].y < fPosArray[size_t(r)].y; });
    nump = n;
    return setExtent(ext);
}

void CPolygonFiller::updateEdge(int32_t c, int32_t v, int32_t key, float r)
{
    const sFPos& pc = fPosArray[size_t(c)];
    const sFPos& pv = fPosArray[size_t(v)];
    if (pv.y <= r - 0.5f) {
        for (size_t i = 0; i < edgeArray.size(); ++i)
            if (edgeArray[i].key == key) {
                edgeArray.erase(edgeArray.begin() + ptrdiff_t(i));
                break;
            }
    } else if (pv.y > r + 0.5f) {
        // c lies at or above this row's centre and v below it: c is the edge's top.
        const float slope = (pv.x - pc.x) / (pv.y - pc.y);
        edgeArray.push_back({(r + 0.5f - pc.y) * slope + pc.x, slope, key});
    }
}

int32_t CPolygonFiller::polygonFill(CDibCore& tc)
{
    if (!beginFill(tc) || nump < 3)
        return 0;
    edgeArray.clear();
    const float minY = fPosArray[size_t(idxYArray.front())].y;
    const float maxY = fPosArray[size_t(idxYArray.back())].y;
    const double first = std::max(std::ceil(double(minY) - 0.5), double(clipRect.y0));
    const double last = std::min(std::floor(double(maxY) - 0.5), double(clipRect.y1 - 1));
    int32_t rows = 0;
    int32_t handled = 0;
    for (int64_t row = int64_t(first); row <= int64_t(last); ++row) {
        const float r = float(row);
        while (handled < nump && fPosArray[size_t(idxYArray[size_t(handled)])].y <= r + 0.5f) {
            const int32_t c = idxYArray[size_t(handled)];
            const int32_t prev = c == 0 ? nump - 1 : c - 1;
            const int32_t next = c == nump - 1 ? 0 : c + 1;
            updateEdge(c, prev, prev, r);
            updateEdge(c, next, c, r);
            ++handled;
        }
        std::sort(edgeArray.begin(), edgeArray.end(), [](const SEdge& l, const SEdge& rr) { return l.x < rr.x; });
        scanIY = int32_t(row);
        scanFA = 1.0f;
        // Pairs of edges bound the spans; an edge left without a partner (numerically degenerate
        // input) is dropped rather than paired with anything else.
        for (size_t i = 0; i + 1 < edgeArray.size(); i += 2) {
            const SEdge& l = edgeArray[i];
            const SEdge& rr = edgeArray[i + 1];
            if (!(l.x < rr.x))
                continue;
            scanFX0 = l.x;
            scanFX1 = rr.x;
            scanDY0 = l.slope;
            scanDY1 = rr.slope;
            writeSpan();
        }
        for (SEdge& e : edgeArray)
            e.x += e.slope;
        ++rows;
    }
    return rows;
}
