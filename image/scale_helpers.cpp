/*
 * Draws images and channels scaled into others, resamples a byte map under rotation, and halves
 * images by averaging 2 x 2 blocks. The image functions choose a destination box, fill the target
 * with a colour and leave the resampling to a scaler object; the byte map asks such an object for
 * one footprint per output byte. HalveTC does its own averaging, sending columns with a complete
 * source pair through the row functions and the others through the single-pixel ones.
 */
#include "image/scale_helpers.h"

#include <cmath>
#include <cstring>
#include <new>

#include "image/channel.h"
#include "image/reduce_2x2.h"
#include "image/scale_image.h"
#include "image/tmtc.h"
#include "image/ttc.h"

namespace {

inline void Mean4(sBGRA& d, const sBGRA& p0, const sBGRA& p1, const sBGRA& p2, const sBGRA& p3)
{
    d.B = uint8_t((uint32_t(p0.B) + p1.B + p2.B + p3.B) >> 2);
    d.G = uint8_t((uint32_t(p0.G) + p1.G + p2.G + p3.G) >> 2);
    d.R = uint8_t((uint32_t(p0.R) + p1.R + p2.R + p3.R) >> 2);
}

// The plain form, with three divisions per pixel; the reference of the fast form below.
inline void MeanAlpha4Divide(sBGRA& d, const sBGRA& p0, const sBGRA& p1, const sBGRA& p2, const sBGRA& p3)
{
    const uint32_t a0 = p0.A, a1 = p1.A, a2 = p2.A, a3 = p3.A;
    const uint32_t sum = a0 + a1 + a2 + a3;
    // Rounding up keeps a non-zero sum from becoming alpha 0: a sum of 1 gives 1, and the largest
    // sum, 1020, gives 1023 >> 2 = 255.
    d.A = uint8_t((sum + 3) >> 2);
    if (sum == 0)
        return;
    d.B = uint8_t((p0.B * a0 + p1.B * a1 + p2.B * a2 + p3.B * a3) / sum);
    d.G = uint8_t((p0.G * a0 + p1.G * a1 + p2.G * a2 + p3.G * a3) / sum);
    d.R = uint8_t((p0.R * a0 + p1.R * a1 + p2.R * a2 + p3.R * a3) / sum);
}

// ceil(2^32 / d) for every alpha sum d = 1..1020. With it, (n * r) >> 32 equals n div d for
// every colour sum n <= 255 d: the product overshoots n / d by less than n / 2^32 < 2^-14, and
// the fraction of n / d is never above 1 - 1/d with 1/d > 2^-10.
struct AlphaSumReciprocals {
    // The entries are 64-bit because d = 1 gives exactly 2^32. Index 0 stays 0; MeanAlpha4 returns
    // before it would look there.
    uint64_t r[4 * 255 + 1] = {};
    constexpr AlphaSumReciprocals()
    {
        for (uint64_t d = 1; d <= 4 * 255; ++d)
            r[d] = ((uint64_t(1) << 32) + d - 1) / d;
    }
};
constexpr AlphaSumReciprocals kAlphaSumReciprocals;

// For sum 3 the entry is 1431655766, and n = 765 gives 255 * 2^32 + 510, which shifts down to 255.
// With n at most 1020 * 255 = 260100 the 64-bit product cannot overflow.
inline uint8_t DivideBySum(uint32_t n, uint64_t reciprocal) { return uint8_t((n * reciprocal) >> 32); }

inline void MeanAlpha4(sBGRA& d, const sBGRA& p0, const sBGRA& p1, const sBGRA& p2, const sBGRA& p3)
{
    const uint32_t a0 = p0.A, a1 = p1.A, a2 = p2.A, a3 = p3.A;
    const uint32_t sum = a0 + a1 + a2 + a3;
    d.A = uint8_t((sum + 3) >> 2);
    if (sum == 0)
        return;
    const uint64_t r = kAlphaSumReciprocals.r[sum];
    // Pixels of alpha 0 add nothing to the colours: one pixel with blue 200 and alpha 255 beside
    // three of alpha 0 gives blue 51000 / 255 = 200 and alpha 64.
    d.B = DivideBySum(p0.B * a0 + p1.B * a1 + p2.B * a2 + p3.B * a3, r);
    d.G = DivideBySum(p0.G * a0 + p1.G * a1 + p2.G * a2 + p3.G * a3, r);
    d.R = DivideBySum(p0.R * a0 + p1.R * a1 + p2.R * a2 + p3.R * a3, r);
}

// Wrapping 32-bit arithmetic of the fixed-point positions, as the original's Integer math.
inline int32_t Add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t Sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t Mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

}  // namespace

void Average2x2(sBGRA* dst, const sBGRA* p0, const sBGRA* p1, const sBGRA* p2, const sBGRA* p3)
{
    Mean4(*dst, *p0, *p1, *p2, *p3);
}

void Average2x2Alpha(sBGRA* dst, const sBGRA* p0, const sBGRA* p1, const sBGRA* p2, const sBGRA* p3)
{
    MeanAlpha4(*dst, *p0, *p1, *p2, *p3);
}

void Average2x2Row(sBGRA* dst, const sBGRA* top, const sBGRA* bottom, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        Mean4(dst[i], top[2 * i], top[2 * i + 1], bottom[2 * i], bottom[2 * i + 1]);
}

// Eight outputs at a time through the shared kernel; an output without alpha keeps its colour
// bytes, as one at a time.
KV_WIDTH_FORMS(void, Average2x2AlphaRow, (sBGRA * dst, const sBGRA* top, const sBGRA* bottom, int32_t count),
               (dst, top, bottom, count))
{
    using namespace reduce_2x2;
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        // Eight outputs take sixteen pixels from each row, hence the second loads at 2i + 8. A
        // count of 19 makes two such rounds and leaves three pixels to the loop below.
        const Squares sq = Split(Load8(top + 2 * i), Load8(top + 2 * i + 8), Load8(bottom + 2 * i), Load8(bottom + 2 * i + 8));
        Store8(dst + i, MeanAlpha8(sq, Load8(dst + i)));
    }
    for (; i < count; ++i)
        MeanAlpha4(dst[i], top[2 * i], top[2 * i + 1], bottom[2 * i], bottom[2 * i + 1]);
}

void scale_helpers_detail::Average2x2AlphaRowReference(sBGRA* dst, const sBGRA* top, const sBGRA* bottom,
                                                       int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        MeanAlpha4Divide(dst[i], top[2 * i], top[2 * i + 1], bottom[2 * i], bottom[2 * i + 1]);
}

uint32_t scale_helpers_detail::DivideByAlphaSum(uint32_t n, uint32_t sum)
{
    return DivideBySum(n, kAlphaSumReciprocals.r[sum]);
}

bool RotateScaleByteMap(uint8_t* dst, const uint8_t* src, const sSize& dstSize, const sSize& srcSize,
                        const sPos& centre, float angle, float zoomX, float zoomY, uint8_t fill)
{
    if (!dst || dstSize.x <= 0 || dstSize.y <= 0)
        return true;
    const size_t dstBytes = size_t(dstSize.x) * size_t(dstSize.y);
    // Written as !(zoom > 0) so that a NaN is caught too; an infinite zoom would make 1 / zoom
    // zero and the footprint empty.
    if (!src || !(zoomX > 0.0f) || !(zoomY > 0.0f) || !std::isfinite(zoomX) || !std::isfinite(zoomY)) {
        for (size_t i = 0; i < dstBytes; ++i)
            dst[i] = fill;
        return true;
    }
    CScaleImageBYTE scaler(src, dst, srcSize, dstSize);
    const int32_t s = FloatToFix(std::sin(angle)), c = FloatToFix(std::cos(angle));
    // kx and ky are the size of one output byte's footprint in source pixels, in 16.16 fixed
    // point: zoom 2 gives 32768, half a pixel. The footprint stays parallel to the source axes;
    // only its position turns with the angle.
    const int32_t kx = FloatToFix(1.0f / zoomX), ky = FloatToFix(1.0f / zoomY);
    // Half a footprint is taken off the centre so that sx and sy below are its corner, with the
    // mapped point in its middle.
    const int32_t ox = Sub(Mul(centre.x, kFixOne), kx / 2), oy = Sub(Mul(centre.y, kFixOne), ky / 2);
    const int32_t halfW = Mul(dstSize.x, kFixOne / 2), halfH = Mul(dstSize.y, kFixOne / 2);
    for (int32_t j = 0; j < dstSize.y; ++j) {
        // Distance of the pixel's centre from the middle of dst: with four rows, row 0 gives 0.5 -
        // 2 = -1.5 and row 3 gives 1.5.
        const int32_t dy = Sub(Add(Mul(j, kFixOne), kFixOne / 2), halfH);
        uint8_t* row = dst + size_t(j) * size_t(dstSize.x);
        for (int32_t i = 0; i < dstSize.x; ++i) {
            const int32_t dx = Sub(Add(Mul(i, kFixOne), kFixOne / 2), halfW);
            const int32_t sx = Add(FixMul(Sub(FixMul(dx, c), FixMul(dy, s)), kx), ox);
            const int32_t sy = Add(FixMul(Add(FixMul(dx, s), FixMul(dy, c)), ky), oy);
            const sRect r{sx, sy, Add(sx, kx), Add(sy, ky)};
            // calcSrcRect writes nothing when the footprint misses the source, so the byte must be
            // filled here.
            if (!scaler.calcSrcRect(row + i, &r))
                row[i] = fill;
        }
    }
    return true;
}

namespace {

// Fills dst with color and draws all of src into it through Scaler (src, dst).
template <class Scaler, class Src>
bool DrawScaled(TMTC& dst, const Src& src, bool fit, uint32_t color)
{
    if (!dst.isEnable() || !src.isEnable())
        return false;
    const sBox whole = SizeToBox(*src.PSZ());
    sBox box = SizeToBox(*dst.PSZ());
    if (fit)
        CenterOrFitBox(box, SizeToBox(*dst.PSZ()), *src.PSZ());
    // Filling comes after the checks but before drawing: disabled images leave dst as it was,
    // while a failed scale leaves it filled with color.
    dst.PixelFill(color);
    Scaler scaler(&src, &dst);
    return scaler.scale(&whole, &box);
}

}  // namespace

bool ScaleImageTo(TMTC& dst, const TMTC& src, bool fit, uint32_t color)
{
    return DrawScaled<CScaleImageTMTC>(dst, src, fit, color);
}

bool ScaleChannelTo(TTC& dst, const TChannel& src, bool fit, uint32_t color)
{
    return DrawScaled<CScaleImageCH2TMTC>(dst, src, fit, color);
}

std::unique_ptr<TMTC> MakeScaledImage(const sSize& size, const TMTC& src, bool crop, bool fitAlways, uint32_t color)
{
    if (!src.isEnable() || size.x <= 0 || size.y <= 0)
        return nullptr;
    sBox box = SizeToBox(size);
    if (fitAlways)
        FitBox(box, SizeToBox(size), *src.PSZ());
    else
        CenterOrFitBox(box, SizeToBox(size), *src.PSZ());
    sSize imageSize = size;
    if (crop) {
        imageSize = box.size();
        box.x = box.y = 0;
    }
    std::unique_ptr<TMTC> image(new (std::nothrow) TMTC());
    if (!image || !image->Resize(imageSize.x, imageSize.y) || !image->isEnable())
        return nullptr;
    image->PixelFill(color);
    CScaleImageTMTC scaler(&src, image.get());
    const sBox whole = SizeToBox(*src.PSZ());
    if (!scaler.scale(&whole, &box))
        return nullptr;
    return image;
}

void HalveTC(TTC& dst, const TTC& src, const sBox& box, bool alphaMode, bool oddX, bool oddY)
{
    sBox b = box;
    if (!dst.isEnable() || !dst.clipping(&b))
        return;
    const int32_t sw = src.isEnable() ? src.Width() : 0, sh = src.isEnable() ? src.Height() : 0;
    const TCDataStruct* s = src.TCDS();
    const TCDataStruct* d = dst.TCDS();
    const int32_t shiftX = oddX ? 1 : 0, shiftY = oddY ? 1 : 0;
    // Destination columns whose two source columns both exist take the row kernel.
    int32_t innerFirst = (shiftX + 1) / 2, innerEnd = (sw - 2 + shiftX) / 2 + 1;  // [first, end)
    // For sw = 5 the range is [0, 2) unshifted and [1, 3) with oddX. For sw = 1 unshifted, -1 / 2
    // truncates to 0 and the range would be [0, 1), reading a column that does not exist, so
    // narrow sources get an empty range.
    if (sw < 2)
        innerFirst = innerEnd = 0;
    innerFirst = std::max(innerFirst, b.x);
    innerEnd = std::min(innerEnd, b.x + b.w);
    const sBGRA zero = {};

    for (int32_t y = b.y; y < b.y + b.h; ++y) {
        const int32_t sy0 = 2 * y - shiftY, sy1 = sy0 + 1;
        const bool in0 = sy0 >= 0 && sy0 < sh, in1 = sy1 >= 0 && sy1 < sh;
        // A lone existing row serves as both top and bottom, so it counts twice and the divisor
        // still fits; top is null when neither row exists.
        const sBGRA* top = in0 ? TCSeek32(s, 0, sy0) : in1 ? TCSeek32(s, 0, sy1) : nullptr;
        const sBGRA* bottom = in1 ? TCSeek32(s, 0, sy1) : top;
        sBGRA* out = TCSeek32(d, 0, y);

        auto edgePixel = [&](int32_t x) {
            const int32_t sx0 = 2 * x - shiftX, sx1 = sx0 + 1;
            const bool c0 = sx0 >= 0 && sx0 < sw, c1 = sx1 >= 0 && sx1 < sw;
            // Four zero pixels give black with alpha untouched in plain mode, and alpha 0 with the
            // colours untouched in alphaMode.
            const sBGRA *p0 = &zero, *p1 = &zero, *p2 = &zero, *p3 = &zero;
            if (top && (c0 || c1)) {
                const int32_t a = c0 ? sx0 : sx1, z = c1 ? sx1 : sx0;
                p0 = &top[a];
                p1 = &top[z];
                p2 = &bottom[a];
                p3 = &bottom[z];
            }
            if (alphaMode)
                Average2x2Alpha(&out[x], p0, p1, p2, p3);
            else
                Average2x2(&out[x], p0, p1, p2, p3);
        };

        if (!top || innerFirst >= innerEnd) {
            for (int32_t x = b.x; x < b.x + b.w; ++x)
                edgePixel(x);
            continue;
        }
        for (int32_t x = b.x; x < innerFirst; ++x)
            edgePixel(x);
        const int32_t sx = 2 * innerFirst - shiftX;
        if (alphaMode)
            Average2x2AlphaRow(out + innerFirst, top + sx, bottom + sx, innerEnd - innerFirst);
        else
            Average2x2Row(out + innerFirst, top + sx, bottom + sx, innerEnd - innerFirst);
        for (int32_t x = innerEnd; x < b.x + b.w; ++x)
            edgePixel(x);
    }
}
