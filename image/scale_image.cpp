/*
 * Resamples one image into another by area averaging: each destination pixel becomes the mean of
 * the source area it covers, in 16.16 fixed point. scale and scale2 go through run, where prepare
 * plans both axes with PlanAxis; then walkFast works on flat rows with typed pixel traits, or, if
 * it declines, Walk goes through the virtual seek, add and put slots by way of SlotOps. The
 * calcSrcRect family averages a single rectangle given by the caller and needs no plan. Subclasses
 * supply the pixel formats, and their images and sizes must be set before either route is used.
 */
#include "image/scale_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "image/area_average_kernel.h"
#include "image/channel.h"
#include "image/tmtc.h"
#include "image/scale_image_kernel.h"

using namespace scale_image_detail;

namespace {

// Plans one axis, mapping source span s, sw onto destination span d, dw. False means there is
// nothing to draw: an extent is not positive, a box misses its image, or no destination pixel has
// a source span.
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
    // start and end keep the unclipped box, while lo and hi hold its part inside the source. With
    // s = -10, sw = 110, srcExt = 100 and dw = 55, step is 131072, start is -655360 and lo is 0.
    p.start = int64_t(s) * kFixOne;
    p.end = sEnd * kFixOne;
    p.lo = lo * kFixOne;
    p.hi = hi * kFixOne;
    p.origin = d;
    // Worked out in 64 bits, since d + dw can exceed 32; after the check both ends lie in
    // 0..dstExt - 1 and narrow without loss.
    const int64_t first = std::max<int64_t>(d, 0), last = std::min<int64_t>(int64_t(d) + dw, dstExt) - 1;
    if (first > last)
        return false;
    p.first = int32_t(first);
    p.last = int32_t(last);
    int64_t a0, a1;
    // Pixels at either end for which span finds no source are cut off, so the plan begins and ends
    // on a pixel that has one.
    while (p.first <= p.last && !p.span(p.first, a0, a1))
        ++p.first;
    while (p.last >= p.first && !p.span(p.last, a0, a1))
        --p.last;
    return p.first <= p.last;
}

// Shrinking 40000 pixels to one needs a step of 2621440000, above INT32_MAX; rate then holds the
// limit while the plan keeps the 64-bit step.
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
    // Sums a stretch of row y: a left pixel of weight wL, nX whole ones, and a right one of weight
    // wR. From 1.25 to 4.5 that is column 1 at 0.75, columns 2 and 3 whole, and column 4 at 0.5.
    // An end of weight 0 is not read, so a stretch stopping at the source edge leaves the column
    // beyond it alone.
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

inline void PutByte(uint8_t* dst, float acc, float area) { *dst = TruncToByte(acc / area); }

inline void PutGrey(uint8_t* dst, float acc, float area)
{
    dst[0] = dst[1] = dst[2] = TruncToByte(acc / area);
    dst[3] = 255;
}

// One float per 8-bit pixel; Put stores it.
template <void (*Put)(uint8_t*, float, float)>
struct ByteTraits {
    using Pixel = uint8_t;
    using Acc = float;
    static Acc load(const Pixel* p) { return float(*p); }
    static void put(uint8_t* dst, Acc a, float area) { Put(dst, a, area); }
};

// Four floats per 32-bit pixel in one vector, in B, G, R, A order; each lane does exactly what
// the slot of its channel does.
template <bool kAlpha>
struct Bgra32Traits {
    using Pixel = sBGRA;
    using Acc = area_average_detail::Vec4f;

    static Acc load(const Pixel* p)
    {
        using area_average_detail::Vec4i;
        if constexpr (kAlpha) {
#if defined(__SSE2__)
            // In 16-bit lanes: each colour times alpha (at most 255 x 255), alpha times 1.
            const __m128i zero = _mm_setzero_si128();
            const __m128i v = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(p->all)), zero);
            // The shuffle copies alpha into the four low lanes, the mask keeps it in lanes 0 to 2,
            // and a 1 goes into lane 3, so one multiply weights the colours and passes alpha
            // through.
            const __m128i a = _mm_or_si128(_mm_and_si128(_mm_shufflelo_epi16(v, 0xFF), _mm_set_epi16(0, 0, 0, 0, 0, -1, -1, -1)),
                                           _mm_set_epi16(0, 0, 0, 0, 1, 0, 0, 0));
            // Unpacking with zero reads the products as unsigned, which 255 * 255 = 65025 needs:
            // as a signed 16-bit value it would be negative.
            return Acc(_mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_mullo_epi16(v, a), zero)));
#else
            const int32_t a = p->A;
            const Vec4i v = {p->B * a, p->G * a, p->R * a, a};
            return __builtin_convertvector(v, Acc);
#endif
        } else {
            const Vec4i v = {p->B, p->G, p->R, p->A};
            return __builtin_convertvector(v, Acc);
        }
    }
    // PutPlain32 and PutAlpha32 with the four divisions as one; each lane is the same IEEE
    // division, so the bytes are the same.
    static void put(uint8_t* d, Acc a, float area)
    {
        Acc q;
        if constexpr (kAlpha) {
            // Without alpha the colour lanes would divide zero by zero, so this case goes to the
            // scalar function.
            if (a[3] == 0.0f) {
                PutAlpha32(d, 0.0f, 0.0f, 0.0f, 0.0f, area);
                return;
            }
            const Acc div = {a[3], a[3], a[3], area};
            // Colours are divided by the alpha sum, alpha by the area. Blue 200 at alpha 255
            // beside a pixel of alpha 0, over an area of 2, gives 51000 / 255 = 200 and 255 / 2 =
            // 127.5, stored as 127. The 0.01 lifts quotients that float rounding left just under a
            // whole number.
            q = a / div + 0.01f;
        } else {
            q = (a + 0.01f) / area;
        }
#if defined(__SSE2__)
        // TruncToByte in lanes: a NaN or anything not above 0 gives 0 (the maximum takes its
        // second operand then), anything from 255 up 255, the rest truncated.
        const __m128 c = _mm_min_ps(_mm_max_ps(q, _mm_setzero_ps()), _mm_set1_ps(255.0f));
        const __m128i w = _mm_packs_epi32(_mm_cvttps_epi32(c), _mm_setzero_si128());
        const uint32_t bytes = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
        std::memcpy(d, &bytes, 4);
#else
        for (int i = 0; i < 4; ++i)
            d[i] = TruncToByte(q[i]);
#endif
    }
};

}  // namespace

// ---- CScaleImage ----

bool CScaleImage::prepare(const sBox* src, const sBox* dst)
{
    srcBox = *src;
    dstBox = *dst;
    if (!PlanAxis(m_planX, src->x, src->w, dst->x, dst->w, srcSize.x, dstSize.x) ||
        !PlanAxis(m_planY, src->y, src->h, dst->y, dst->h, srcSize.y, dstSize.y)) {
        // A failed plan is made empty on both axes, last below first, so no range left from an
        // earlier call can be walked.
        m_planX.last = m_planX.first - 1;
        m_planY.last = m_planY.first - 1;
        return false;
    }
    // From here the boxes hold what is really covered, after clipping and trimming. lo and hi are
    // whole pixels, so the shifts lose nothing; last is inclusive, so first 3 and last 7 give a
    // width of 5.
    srcBox = {int32_t(m_planX.lo >> 16), int32_t(m_planY.lo >> 16), int32_t((m_planX.hi - m_planX.lo) >> 16),
              int32_t((m_planY.hi - m_planY.lo) >> 16)};
    dstBox = {m_planX.first, m_planY.first, m_planX.last - m_planX.first + 1, m_planY.last - m_planY.first + 1};
    rate = {ClampToInt32(m_planX.step), ClampToInt32(m_planY.step)};
    return true;
}

bool CScaleImage::run(const sBox* src, const sBox* dst, bool alphaWeighted, bool allowFast)
{
    if (!prepare(src, dst))
        return false;
    // walkFast returns false before writing anything when it cannot handle this object, so the
    // slot walk can do the whole job.
    if (!allowFast || !walkFast(alphaWeighted)) {
        SlotOps ops{*this, alphaWeighted};
        Walk(ops, m_planX, m_planY, srcSize);
    }
    return true;
}

bool CScaleImage::scale(const sBox* src, const sBox* dst) { return run(src, dst, false, true); }

bool CScaleImage::scale2(const sBox* src, const sBox* dst) { return run(src, dst, true, true); }

bool CScaleImage::scaleBySlots(const sBox* src, const sBox* dst, bool alphaWeighted)
{
    return run(src, dst, alphaWeighted, false);
}

bool CScaleImage::walkFast(bool) { return false; }

namespace {

bool ClipToSource(const sRect* r, const sSize& size, FixRect& out)
{
    // The limits are 64-bit because a side of 32768 pixels already gives 2^31 in 16.16. Right and
    // bottom edges are exclusive, so equal edges mean an empty rectangle.
    out = {std::max<int64_t>(r->x0, 0), std::max<int64_t>(r->y0, 0),
           std::min<int64_t>(r->x1, int64_t(size.x) * kFixOne), std::min<int64_t>(r->y1, int64_t(size.y) * kFixOne)};
    return out.x0 < out.x1 && out.y0 < out.y1;
}

}  // namespace

// dst is the address of one pixel, so neither a plan nor seekDst is involved. On false it stays
// unwritten, which RotateScaleByteMap relies on to put its fill value.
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
    // r goes in without ClipToSource, so there is neither a cut at the source edges nor a miss to
    // report.
    SlotOps ops{*this, false};
    AverageRect(ops, dst, {r->x0, r->y0, r->x1, r->y1}, srcSize);
}

void CScaleImage::calcSrcRectNC2(uint8_t* dst, const sRect* r)
{
    SlotOps ops{*this, true};
    AverageRect(ops, dst, {r->x0, r->y0, r->x1, r->y1}, srcSize);
}

namespace {

// The alpha-weighted slots of the base class over a source handed over row by row, in lanes of
// B, G, R, A as the flat walks have them; each lane does what the slot does to its channel.
struct FlatRowsOps {
    using Acc = area_average_detail::Vec4f;
    using Traits = Bgra32Traits<true>;

    const CScaleImage::SFlatRows& src;

    const sBGRA* pixel(int32_t x, int32_t y, sBGRA& outside) const
    {
        const sBox& b = src.inside;
        // The cast turns a coordinate before the box into a huge number, so one compare tests both
        // ends: with b.x = 10 and b.w = 5, x = 9 gives 4294967295 and fails, while x = 14 gives 4
        // and passes. The row pointer starts at column b.x.
        if (uint32_t(x - b.x) < uint32_t(b.w) && uint32_t(y - b.y) < uint32_t(b.h))
            return src.row(src.ctx, y) + (x - b.x);
        outside.all = src.outside;
        return &outside;
    }
    void add(Acc& a, int32_t x, int32_t y) const
    {
        sBGRA o;
        a += Traits::load(pixel(x, y, o));
    }
    void addRate(Acc& a, int32_t x, int32_t y, float w) const
    {
        sBGRA o;
        a += Traits::load(pixel(x, y, o)) * w;
    }
    // A line asks for its row once; each of its pixels is inside the row's run or outside.
    __attribute__((always_inline)) void line(Acc& a, int32_t y, int32_t c0, float wL, int64_t nX, float wR) const
    {
        const sBox& b = src.inside;
        // src.row is asked only for rows within inside; a null row makes each pixel of the line
        // take the outside colour.
        const sBGRA* row = uint32_t(y - b.y) < uint32_t(b.h) ? src.row(src.ctx, y) : nullptr;
        sBGRA outside;
        outside.all = src.outside;
        auto at = [&](int32_t x) { return row && uint32_t(x - b.x) < uint32_t(b.w) ? row + (x - b.x) : &outside; };
        int32_t x = c0;
        if (wL > 0.0f)
            a += Traits::load(at(x++)) * wL;
        for (int64_t n = 0; n < nX; ++n)
            a += Traits::load(at(x++));
        if (wR > 0.0f)
            a += Traits::load(at(x)) * wR;
    }
    static void mulAdd(Acc& a, const Acc& t, float w) { a += t * w; }
    static void put(uint8_t* dst, const Acc& a, float area) { Traits::put(dst, a, area); }
};

}  // namespace

void CScaleImage::calcSrcRectNC2(uint8_t* dst, const sRect* r, const SFlatRows& rows)
{
    FlatRowsOps ops{rows};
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
    // The whole-number product comes first and rate last, the same order as load(...) * w in the
    // vector form; another order could round differently and change a byte.
    acc.g += float(src[1] * a) * rate;
    acc.b += float(src[0] * a) * rate;
    acc.a += float(a) * rate;
}

void CScaleImage::putPixelA(uint8_t* dst, const sfRGBA& acc, float area)
{
    PutAlpha32(dst, acc.b, acc.g, acc.r, acc.a, area);
}

// ---- 32-bit ----

CScaleImageTMTC::CScaleImageTMTC(const TMTC* src, TMTC* dst) { reset(src, dst); }

void CScaleImageTMTC::reset(const TMTC* src, TMTC* dst)
{
    srcImg = src;
    dstImg = dst;
    // A null src gets size 0 x 0, which PlanAxis and ClipToSource turn down before any seek. Sizes
    // are copied here, so after an image is resized reset must run again before scaling.
    srcSize = src ? *src->PSZ() : sSize{0, 0};
    if (dst)
        dstSize = *dst->PSZ();
}

uint8_t* CScaleImageTMTC::seekSrc(int32_t x, int32_t y)
{
    return reinterpret_cast<uint8_t*>(TCSeek32(srcImg->TCDS(), x, y));
}

uint8_t* CScaleImageTMTC::seekDst(int32_t x, int32_t y)
{
    return reinterpret_cast<uint8_t*>(TCSeek32(dstImg->TCDS(), x, y));
}

bool CScaleImageTMTC::walkFast(bool alphaWeighted)
{
    // The exact type is compared because WalkRows is handed no scaler object and would pass over a
    // putPixel or seekSrc that a subclass overrides.
    if (typeid(*this) != typeid(CScaleImageTMTC))  // a subclass may store pixels its own way
        return false;
    if (!DibIsEnable(srcImg) || !DibIsEnable(dstImg))
        return false;
    const TCDataStruct* s = srcImg->TCDS();
    const TCDataStruct* d = dstImg->TCDS();
    auto srcRow = [s](int32_t y) -> const sBGRA* { return TCSeek32(s, 0, y); };
    auto dstAt = [d](int32_t x, int32_t y) { return reinterpret_cast<uint8_t*>(TCSeek32(d, x, y)); };
    if (alphaWeighted)
        WalkRows<Bgra32Traits<true>>(m_planX, m_planY, srcSize, srcRow, dstAt);
    else
        WalkRows<Bgra32Traits<false>>(m_planX, m_planY, srcSize, srcRow, dstAt);
    return true;
}

CScaleImageCH2TMTC::CScaleImageCH2TMTC(const TChannel* src, TMTC* dst) { reset(src, dst); }

void CScaleImageCH2TMTC::reset(const TChannel* src, TMTC* dst)
{
    srcImg = src;
    dstImg = dst;
    srcSize = src ? *src->PSZ() : sSize{0, 0};
    if (dst)
        dstSize = *dst->PSZ();
}

// The grey sum travels in acc.r, the field that the CScaleImage8 slots add to.
void CScaleImageCH2TMTC::putPixel(uint8_t* dst, const sfRGBA& acc, float area) { PutGrey(dst, acc.r, area); }

uint8_t* CScaleImageCH2TMTC::seekSrc(int32_t x, int32_t y) { return TCSeek8(srcImg->TCDS(), x, y); }

uint8_t* CScaleImageCH2TMTC::seekDst(int32_t x, int32_t y)
{
    return reinterpret_cast<uint8_t*>(TCSeek32(dstImg->TCDS(), x, y));
}

bool CScaleImageCH2TMTC::walkFast(bool)
{
    if (typeid(*this) != typeid(CScaleImageCH2TMTC))  // a subclass may store pixels its own way
        return false;
    if (!DibIsEnable(srcImg) || !DibIsEnable(dstImg))
        return false;
    const TCDataStruct* s = srcImg->TCDS();
    const TCDataStruct* d = dstImg->TCDS();
    WalkRows<ByteTraits<PutGrey>>(
        m_planX, m_planY, srcSize, [s](int32_t y) -> const uint8_t* { return TCSeek8(s, 0, y); },
        [d](int32_t x, int32_t y) { return reinterpret_cast<uint8_t*>(TCSeek32(d, x, y)); });
    return true;
}

// ---- 8-bit ----

void CScaleImage8::addPixel(sfRGBA& acc, const uint8_t* src) { acc.r += float(*src); }

void CScaleImage8::addPixelRate(sfRGBA& acc, const uint8_t* src, float rate) { acc.r += float(*src) * rate; }

// The same division and truncation as PutByte, which the flat walk uses; change both together to
// keep the two walks equal.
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
    if (typeid(*this) != typeid(CScaleImageCH))  // a subclass may store pixels its own way
        return false;
    if (!DibIsEnable(srcImg) || !DibIsEnable(dstImg))
        return false;
    const TCDataStruct* s = srcImg->TCDS();
    const TCDataStruct* d = dstImg->TCDS();
    WalkRows<ByteTraits<PutByte>>(
        m_planX, m_planY, srcSize, [s](int32_t y) -> const uint8_t* { return TCSeek8(s, 0, y); },
        [d](int32_t x, int32_t y) { return TCSeek8(d, x, y); });
    return true;
}

void CScaleImageCH_fixp::putPixel(uint8_t* dst, const sfRGBA& acc, float area)
{
    // Stores the mean as a 16.16 fraction of 255: 255 gives 65536, and 51 gives 0.2 * 65536 =
    // 13107.2, rounded to 13107. The output is a four-byte integer, so dst needs that much room;
    // memcpy asks no alignment of it.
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
    // Rows follow each other without padding, so the width is the stride. The slot returns a
    // non-const pointer, hence the cast; the add slots take it as const again.
    return const_cast<uint8_t*>(srcImg) + x + ptrdiff_t(y) * srcSize.x;
}

uint8_t* CScaleImageBYTE::seekDst(int32_t x, int32_t y) { return dstImg + x + ptrdiff_t(y) * dstSize.x; }

bool CScaleImageBYTE::walkFast(bool)
{
    if (typeid(*this) != typeid(CScaleImageBYTE))  // a subclass may store pixels its own way
        return false;
    if (!srcImg || !dstImg)
        return false;
    const uint8_t* s = srcImg;
    uint8_t* d = dstImg;
    const ptrdiff_t sw = srcSize.x, dw = dstSize.x;
    // Both lambdas compute the same addresses as seekSrc and seekDst, so a change of stride must
    // be made in both places.
    WalkRows<ByteTraits<PutByte>>(
        m_planX, m_planY, srcSize, [s, sw](int32_t y) { return s + ptrdiff_t(y) * sw; },
        [d, dw](int32_t x, int32_t y) { return d + x + ptrdiff_t(y) * dw; });
    return true;
}
