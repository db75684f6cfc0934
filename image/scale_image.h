// Area-averaging resamplers: a box of one image onto a box of another, every destination pixel
// the average of the source area it covers, partly covered source pixels weighted by the covered
// fraction. Positions and sizes are 16.16 fixed point, the sums single-precision floats.
//
// The base class holds the geometry and the averaging kernel; a subclass binds it to a pixel
// store through seekSrc/seekDst and to a pixel format through the accumulate-and-store slots
// (plain and alpha-weighted). Subclasses over flat images also walk whole boxes without the
// slots; scaleBySlots keeps the slot-by-slot walk as the reference they are held against.
#pragma once

#include <cstdint>

#include "image/geometry.h"
#include "base/pixel.h"

class TMTC;
class TChannel;

class CScaleImage {
public:
    CScaleImage() = default;
    virtual ~CScaleImage() = default;
    CScaleImage(const CScaleImage&) = delete;
    CScaleImage& operator=(const CScaleImage&) = delete;

    // Resamples the box src of the source onto the box dst of the destination. The two boxes are
    // clipped together: a destination box partly outside its image takes the matching part of the
    // source box, and destination pixels whose source area lies outside the source image are left
    // alone, so what is drawn is the part of the unclipped picture that can be seen. A last pixel
    // that rounding of the rate pushes past the source box's end takes the box's last strip.
    // False when nothing is left of either box.
    bool scale(const sBox* src, const sBox* dst);
    // The same with the alpha-weighted slots.
    bool scale2(const sBox* src, const sBox* dst);
    // The same walk through the virtual slots only, pixel by pixel.
    bool scaleBySlots(const sBox* src, const sBox* dst, bool alphaWeighted);

    // Averages the source area r (16.16; x0, y0 inclusive, x1, y1 exclusive) into the pixel at
    // dst, which must have room for the destination format. r is clipped to the source first;
    // false and nothing written when nothing is left.
    bool calcSrcRect(uint8_t* dst, const sRect* r);
    bool calcSrcRect2(uint8_t* dst, const sRect* r);
    // Without clipping; r should lie inside the source. Nothing is read outside it all the same.
    void calcSrcRectNC(uint8_t* dst, const sRect* r);
    void calcSrcRectNC2(uint8_t* dst, const sRect* r);

    // A 32-bit source that a subclass can hand over row by row: inside the box `inside` (source
    // coordinates) pixel (x, y) is row(ctx, y)[x - inside.x], every other pixel of the source is
    // `outside`. What seekSrc gives must be the same pixels.
    struct SFlatRows {
        const sBGRA* (*row)(void* ctx, int32_t y) = nullptr;
        void* ctx = nullptr;
        sBox inside{0, 0, 0, 0};
        uint32_t outside = 0;
    };
    // calcSrcRectNC2 reading such a source directly: the same float operations in the same order
    // as through the slots of this class (which the subclass must not have overridden), so the
    // same bytes.
    void calcSrcRectNC2(uint8_t* dst, const sRect* r, const SFlatRows& rows);

    // The accumulator is red, green, blue, alpha; the 8-bit classes use only r.
    virtual void addPixel(sfRGBA& acc, const uint8_t* src);
    virtual void addPixelRate(sfRGBA& acc, const uint8_t* src, float rate);
    virtual void putPixel(uint8_t* dst, const sfRGBA& acc, float area);
    virtual void addPixelA(sfRGBA& acc, const uint8_t* src);
    virtual void addPixelRateA(sfRGBA& acc, const uint8_t* src, float rate);
    virtual void putPixelA(uint8_t* dst, const sfRGBA& acc, float area);
    virtual uint8_t* seekSrc(int32_t x, int32_t y) = 0;
    virtual uint8_t* seekDst(int32_t x, int32_t y) = 0;

    sSize srcSize{0, 0};
    sSize dstSize{0, 0};  // 0 x 0 when no destination is bound
    sBox srcBox{0, 0, 0, 0};  // the boxes of the last scale call, after clipping
    sBox dstBox{0, 0, 0, 0};
    sFXPos rate{kFixOne, kFixOne};  // source pixels per destination pixel

    // How one axis of the destination box maps onto the source. Positions are 16.16 in 64 bits,
    // so that sources wider than 32767 pixels and extreme ratios cannot overflow.
    struct AxisPlan {
        int64_t start = 0;  // source position of the unclipped destination box's first pixel
        int64_t step = 0;   // the rounded rate; position k is start + k * step
        int64_t end = 0;    // end of the unclipped source box: a rounding step past it is pulled back
        int64_t lo = 0;     // the visible source: the source box clipped to the image
        int64_t hi = 0;
        int32_t origin = 0;             // first pixel of the unclipped destination box
        int32_t first = 0, last = -1;   // destination pixels written, inclusive

        // The source span of destination pixel i; false when nothing of it is visible.
        bool span(int32_t i, int64_t& a0, int64_t& a1) const
        {
            a0 = start + (int64_t(i) - origin) * step;
            a1 = a0 + step;
            if (a1 > end) {
                a0 -= a1 - end;
                a1 = end;
            }
            if (a0 < lo)
                a0 = lo;
            if (a1 > hi)
                a1 = hi;
            return a0 < a1;
        }
    };

protected:
    // A class over flat images walks the planned boxes without the slots and returns true; the
    // default has no such walk. Each fast walk serves only its own class, not further subclasses,
    // whose slots may differ.
    virtual bool walkFast(bool alphaWeighted);

    AxisPlan m_planX, m_planY;

private:
    // Clips the boxes and plans both axes; false when there is nothing to do.
    bool prepare(const sBox* src, const sBox* dst);
    bool run(const sBox* src, const sBox* dst, bool alphaWeighted, bool allowFast);
};

// Two 32-bit images.
class CScaleImageTMTC : public CScaleImage {
public:
    // dst may be null (single-pixel use); its size is then not taken.
    CScaleImageTMTC(const TMTC* src, TMTC* dst);
    void reset(const TMTC* src, TMTC* dst);

    uint8_t* seekSrc(int32_t x, int32_t y) override;
    uint8_t* seekDst(int32_t x, int32_t y) override;

protected:
    bool walkFast(bool alphaWeighted) override;

    const TMTC* srcImg = nullptr;
    TMTC* dstImg = nullptr;
};

// The 8-bit forms: one float of accumulator. The alpha-weighted calls fall back to the plain
// ones, since an 8-bit source has no alpha.
class CScaleImage8 : public CScaleImage {
public:
    void addPixel(sfRGBA& acc, const uint8_t* src) override;
    void addPixelRate(sfRGBA& acc, const uint8_t* src, float rate) override;
    void putPixel(uint8_t* dst, const sfRGBA& acc, float area) override;
    void addPixelA(sfRGBA& acc, const uint8_t* src) override { addPixel(acc, src); }
    void addPixelRateA(sfRGBA& acc, const uint8_t* src, float rate) override { addPixelRate(acc, src, rate); }
    void putPixelA(uint8_t* dst, const sfRGBA& acc, float area) override { putPixel(dst, acc, area); }
};

class CScaleImageCH : public CScaleImage8 {
public:
    // dst may be null (single-pixel use through calcSrcRect).
    CScaleImageCH(const TChannel* src, TChannel* dst);
    void reset(const TChannel* src, TChannel* dst);

    uint8_t* seekSrc(int32_t x, int32_t y) override;
    uint8_t* seekDst(int32_t x, int32_t y) override;

protected:
    bool walkFast(bool alphaWeighted) override;

    const TChannel* srcImg = nullptr;
    TChannel* dstImg = nullptr;
};

// A channel drawn as opaque grey into a 32-bit image.
class CScaleImageCH2TMTC : public CScaleImage8 {
public:
    CScaleImageCH2TMTC(const TChannel* src, TMTC* dst);
    void reset(const TChannel* src, TMTC* dst);

    void putPixel(uint8_t* dst, const sfRGBA& acc, float area) override;
    uint8_t* seekSrc(int32_t x, int32_t y) override;
    uint8_t* seekDst(int32_t x, int32_t y) override;

protected:
    bool walkFast(bool alphaWeighted) override;

    const TChannel* srcImg = nullptr;
    TMTC* dstImg = nullptr;
};

// Writes a 32-bit integer per pixel: the covered fraction of 255 in 16.16, 0 .. $10000.
class CScaleImageCH_fixp : public CScaleImageCH {
public:
    using CScaleImageCH::CScaleImageCH;
    void putPixel(uint8_t* dst, const sfRGBA& acc, float area) override;
};

// Two byte maps, rows top-down and exactly their width long.
class CScaleImageBYTE : public CScaleImage8 {
public:
    // dst may be null; its size is then not taken.
    CScaleImageBYTE(const uint8_t* src, uint8_t* dst, const sSize& sSize_, const sSize& dSize);

    uint8_t* seekSrc(int32_t x, int32_t y) override;
    uint8_t* seekDst(int32_t x, int32_t y) override;

protected:
    bool walkFast(bool alphaWeighted) override;

    const uint8_t* srcImg = nullptr;
    uint8_t* dstImg = nullptr;
};
