#include "image/scale_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/channel.h"
#include "image/scale_image_kernel.h"

using namespace scale_image_detail;

namespace {

bool PlanAxis(CScaleImage::AxisPlan& p, int32_t s, int32_t sw, int32_t d, int32_t dw, int32_t srcExt,
              int32_t dstExt)
{
    if (sw <= 0 || dw <= 0 || srcExt <= 0 || dstExt <= 0)
        return false;
    const int64_t sEnd = int64_t(s) + sw;
    const int64_t lo = std::max<int64_t>(s, 0), hi = std::min<int64_t>(sEnd, srcExt);
    if (hi <= lo)
        return false;
    // The rate of the unclipped boxes, so that clipping either box keeps the picture in place.
    // A step of 0 (a destination over 131072 times wider than its source) would never advance.
    p.step = std::max<int64_t>(1, int64_t(std::nearbyint(double(sw) / double(dw) * 65536.0)));
    p.start = int64_t(s) * kFixOne;
    p.end = sEnd * kFixOne;
    p.lo = lo * kFixOne;
    p.hi = hi * kFixOne;
    p.origin = d;
    const int64_t first = std::max<int64_t>(d, 0), last = std::min<int64_t>(int64_t(d) + dw, dstExt) - 1;
    if (first > last)
        return false;
    p.first = int32_t(first);
    p.last = int32_t(last);
    int64_t a0, a1;
    while (p.first <= p.last && !p.span(p.first, a0, a1))
        ++p.first;
    while (p.last >= p.first && !p.span(p.last, a0, a1))
        --p.last;
    return p.first <= p.last;
}

int32_t ClampToInt32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The virtual slots as kernel operations: the reference walk, and the only one for subclasses
// whose pixels are not in one flat store.
struct SlotOps {
    using Acc = sfRGBA;

    CScaleImage& s;
    bool alpha;

    void add(Acc& a, int32_t x, int32_t y)
    {
        if (alpha)
            s.addPixelA(a, s.seekSrc(x, y));
        else
            s.addPixel(a, s.seekSrc(x, y));
    }
    void addRate(Acc& a, int32_t x, int32_t y, float w)
    {
        if (alpha)
            s.addPixelRateA(a, s.seekSrc(x, y), w);
        else
            s.addPixelRate(a, s.seekSrc(x, y), w);
    }
    void line(Acc& a, int32_t y, int32_t c0, float wL, int64_t nX, float wR)
    {
        int32_t x = c0;
        if (wL > 0.0f)
            addRate(a, x++, y, wL);
        for (int64_t n = 0; n < nX; ++n)
            add(a, x++, y);
        if (wR > 0.0f)
            addRate(a, x, y, wR);
    }
    static void mulAdd(Acc& a, const Acc& t, float w)
    {
        a.r += t.r * w;
        a.g += t.g * w;
        a.b += t.b * w;
        a.a += t.a * w;
    }
    void put(uint8_t* dst, const Acc& a, float area)
    {
        if (alpha)
            s.putPixelA(dst, a, area);
        else
            s.putPixel(dst, a, area);
    }
    uint8_t* dst(int32_t x, int32_t y) { return s.seekDst(x, y); }
};

// One float per pixel over a flat 8-bit store whose rows are reached through rowOf.
template <class RowOf, class DstOf>
struct ByteOps {
    using Acc = float;

    RowOf rowOf;  // (y) -> pointer to pixel 0 of source row y
    DstOf dstOf;  // (x, y) -> destination byte

    void add(Acc& a, int32_t x, int32_t y) { a += float(rowOf(y)[x]); }
    void addRate(Acc& a, int32_t x, int32_t y, float w) { a += float(rowOf(y)[x]) * w; }
    void line(Acc& a, int32_t y, int32_t c0, float wL, int64_t nX, float wR)
    {
        const uint8_t* p = rowOf(y) + c0;
        if (wL > 0.0f)
            a += float(*p++) * wL;
        for (int64_t n = 0; n < nX; ++n)
            a += float(*p++);
        if (wR > 0.0f)
            a += float(*p) * wR;
    }
    static void mulAdd(Acc& a, const Acc& t, float w) { a += t * w; }
    void put(uint8_t* dst, const Acc& a, float area) { *dst = TruncToByte(a / area); }
    uint8_t* dst(int32_t x, int32_t y) { return dstOf(x, y); }
};

template <class RowOf, class DstOf>
ByteOps<RowOf, DstOf> MakeByteOps(RowOf rowOf, DstOf dstOf)
{
    return ByteOps<RowOf, DstOf>{rowOf, dstOf};
}

}  // namespace

// ---- CScaleImage ----

bool CScaleImage::prepare(const sBox* src, const sBox* dst)
{
    srcBox = *src;
    dstBox = *dst;
    if (!PlanAxis(m_planX, src->x, src->w, dst->x, dst->w, srcSize.x, dstSize.x) ||
        !PlanAxis(m_planY, src->y, src->h, dst->y, dst->h, srcSize.y, dstSize.y)) {
        m_planX.last = m_planX.first - 1;
        m_planY.last = m_planY.first - 1;
        return false;
    }
    srcBox = {int32_t(m_planX.lo >> 16), int32_t(m_planY.lo >> 16), int32_t((m_planX.hi - m_planX.lo) >> 16),
              int32_t((m_planY.hi - m_planY.lo) >> 16)};
    dstBox = {m_planX.first, m_planY.first, m_planX.last - m_planX.first + 1, m_planY.last - m_planY.first + 1};
    rate = {ClampToInt32(m_planX.step), ClampToInt32(m_planY.step)};
    return true;
}

bool CScaleImage::scale(const sBox* src, const sBox* dst)
{
    if (!prepare(src, dst))
        return false;
    if (!walkFast(false)) {
        SlotOps ops{*this, false};
        Walk(ops, m_planX, m_planY, srcSize);
    }
    return true;
}

bool CScaleImage::scale2(const sBox* src, const sBox* dst)
{
    if (!prepare(src, dst))
        return false;
    if (!walkFast(true)) {
        SlotOps ops{*this, true};
        Walk(ops, m_planX, m_planY, srcSize);
    }
    return true;
}

bool CScaleImage::scaleBySlots(const sBox* src, const sBox* dst, bool alphaWeighted)
{
    if (!prepare(src, dst))
        return false;
    SlotOps ops{*this, alphaWeighted};
    Walk(ops, m_planX, m_planY, srcSize);
    return true;
}

bool CScaleImage::walkFast(bool) { return false; }

namespace {

bool ClipToSource(const sRect* r, const sSize& size, FixRect& out)
{
    out = {std::max<int64_t>(r->x0, 0), std::max<int64_t>(r->y0, 0),
           std::min<int64_t>(r->x1, int64_t(size.x) * kFixOne), std::min<int64_t>(r->y1, int64_t(size.y) * kFixOne)};
    return out.x0 < out.x1 && out.y0 < out.y1;
}

}  // namespace

bool CScaleImage::calcSrcRect(uint8_t* dst, const sRect* r)
{
    FixRect c;
    if (!ClipToSource(r, srcSize, c))
        return false;
    SlotOps ops{*this, false};
    AverageRect(ops, dst, c, srcSize);
    return true;
}

bool CScaleImage::calcSrcRect2(uint8_t* dst, const sRect* r)
{
    FixRect c;
    if (!ClipToSource(r, srcSize, c))
        return false;
    SlotOps ops{*this, true};
    AverageRect(ops, dst, c, srcSize);
    return true;
}

void CScaleImage::calcSrcRectNC(uint8_t* dst, const sRect* r)
{
    SlotOps ops{*this, false};
    AverageRect(ops, dst, {r->x0, r->y0, r->x1, r->y1}, srcSize);
}

void CScaleImage::calcSrcRectNC2(uint8_t* dst, const sRect* r)
{
    SlotOps ops{*this, true};
    AverageRect(ops, dst, {r->x0, r->y0, r->x1, r->y1}, srcSize);
}

void CScaleImage::addPixel(sfRGBA& acc, const uint8_t* src)
{
    acc.r += float(src[2]);
    acc.g += float(src[1]);
    acc.b += float(src[0]);
    acc.a += float(src[3]);
}

void CScaleImage::addPixelRate(sfRGBA& acc, const uint8_t* src, float rate)
{
    acc.r += float(src[2]) * rate;
    acc.g += float(src[1]) * rate;
    acc.b += float(src[0]) * rate;
    acc.a += float(src[3]) * rate;
}

void CScaleImage::putPixel(uint8_t* dst, const sfRGBA& acc, float area)
{
    PutPlain32(dst, acc.b, acc.g, acc.r, acc.a, area);
}

void CScaleImage::addPixelA(sfRGBA& acc, const uint8_t* src)
{
    const int32_t a = src[3];
    acc.r += float(src[2] * a);
    acc.g += float(src[1] * a);
    acc.b += float(src[0] * a);
    acc.a += float(a);
}

void CScaleImage::addPixelRateA(sfRGBA& acc, const uint8_t* src, float rate)
{
    const int32_t a = src[3];
    acc.r += float(src[2] * a) * rate;
    acc.g += float(src[1] * a) * rate;
    acc.b += float(src[0] * a) * rate;
    acc.a += float(a) * rate;
}

void CScaleImage::putPixelA(uint8_t* dst, const sfRGBA& acc, float area)
{
    PutAlpha32(dst, acc.b, acc.g, acc.r, acc.a, area);
}

// ---- 8-bit ----

void CScaleImage8::addPixel(sfRGBA& acc, const uint8_t* src) { acc.r += float(*src); }

void CScaleImage8::addPixelRate(sfRGBA& acc, const uint8_t* src, float rate) { acc.r += float(*src) * rate; }

void CScaleImage8::putPixel(uint8_t* dst, const sfRGBA& acc, float area) { *dst = TruncToByte(acc.r / area); }

CScaleImageCH::CScaleImageCH(const TChannel* src, TChannel* dst) { reset(src, dst); }

void CScaleImageCH::reset(const TChannel* src, TChannel* dst)
{
    srcImg = src;
    dstImg = dst;
    srcSize = src ? *src->PSZ() : sSize{0, 0};
    if (dst)
        dstSize = *dst->PSZ();
}

uint8_t* CScaleImageCH::seekSrc(int32_t x, int32_t y) { return TCSeek8(srcImg->TCDS(), x, y); }

uint8_t* CScaleImageCH::seekDst(int32_t x, int32_t y) { return TCSeek8(dstImg->TCDS(), x, y); }

bool CScaleImageCH::walkFast(bool)
{
    if (!DibIsEnable(srcImg) || !DibIsEnable(dstImg))
        return false;
    const TCDataStruct* s = srcImg->TCDS();
    const TCDataStruct* d = dstImg->TCDS();
    auto ops = MakeByteOps([s](int32_t y) -> const uint8_t* { return TCSeek8(s, 0, y); },
                           [d](int32_t x, int32_t y) { return TCSeek8(d, x, y); });
    Walk(ops, m_planX, m_planY, srcSize);
    return true;
}

void CScaleImageCH_fixp::putPixel(uint8_t* dst, const sfRGBA& acc, float area)
{
    const float q = acc.r / (area * 255.0f);
    const float v = std::nearbyint(q * 65536.0f);
    const int32_t out = !(v > 0.0f) ? 0 : v >= 65536.0f ? kFixOne : int32_t(v);
    std::memcpy(dst, &out, sizeof out);
}

CScaleImageBYTE::CScaleImageBYTE(const uint8_t* src, uint8_t* dst, const sSize& sSize_, const sSize& dSize)
    : srcImg(src), dstImg(dst)
{
    srcSize = sSize_;
    if (dst)
        dstSize = dSize;
}

uint8_t* CScaleImageBYTE::seekSrc(int32_t x, int32_t y)
{
    return const_cast<uint8_t*>(srcImg) + x + ptrdiff_t(y) * srcSize.x;
}

uint8_t* CScaleImageBYTE::seekDst(int32_t x, int32_t y) { return dstImg + x + ptrdiff_t(y) * dstSize.x; }

bool CScaleImageBYTE::walkFast(bool)
{
    if (!srcImg || !dstImg)
        return false;
    const uint8_t* s = srcImg;
    uint8_t* d = dstImg;
    const ptrdiff_t sw = srcSize.x, dw = dstSize.x;
    auto ops = MakeByteOps([s, sw](int32_t y) { return s + ptrdiff_t(y) * sw; },
                           [d, dw](int32_t x, int32_t y) { return d + x + ptrdiff_t(y) * dw; });
    Walk(ops, m_planX, m_planY, srcSize);
    return true;
}
