// What the filter algorithms share: integer and bilinear sampling with skipping or wrap-around,
// 3 x 3 matrix weighting, the pixel loops that apply a lookup table, a kernel, a clearing or a
// copy under the selection, area sampling with a fade at the edge of the source, and the
// area-averaging resampler of the rotate and scale filters.
//
// Every loop visits the pixels of dstRect row by row from the top, each row from the left, asks
// the selection for the pixel's coverage and writes the new colour with that coverage; a
// coverage of 0 leaves the pixel alone. Rows of the layer are read into a buffer, changed and
// written back, so the tiled image is walked once per row instead of once per pixel.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "document/paper_pixel_put.h"
#include "filters/core/filter_core.h"
#include "image/pixel_put.h"
#include "image/scale_image.h"
#include "base/pixel.h"

class CBlockVMTC;
class TMTC;

// ---- integers ----
// a mod b in 0 .. b - 1, negative a included.
constexpr int32_t ModPositive(int32_t a, int32_t b)
{
    const int32_t r = a % b;
    return r < 0 ? r + b : r;
}
constexpr bool InImageRect(int32_t w, int32_t h, int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < w && y < h; }
bool InBlockImage(const CBlockVMTC& img, int32_t x, int32_t y);
bool InFlatImage(const TMTC& img, int32_t x, int32_t y);
// Adds weight x each channel of the pixel to the sums; false (nothing added) outside the image.
bool AccumBlockPixel(const CBlockVMTC& img, int32_t x, int32_t y, int32_t weight, int32_t& b, int32_t& g, int32_t& r,
                     int32_t& a);
bool AccumFlatPixel(const TMTC& img, int32_t x, int32_t y, int32_t weight, int32_t& b, int32_t& g, int32_t& r,
                    int32_t& a);

// ---- a flat image seen through a size ----
// Rows of a 32-bit image limited to w x h (the working image is at least as large as the layer,
// and what lies beyond the layer is no part of it).
struct SPixView {
    const sBGRA* base = nullptr;
    ptrdiff_t stride = 0;  // pixels from one row to the next
    int32_t w = 0, h = 0;

    const sBGRA* row(int32_t y) const { return base + ptrdiff_t(y) * stride; }
    uint32_t at(int32_t x, int32_t y) const { return row(y)[x].all; }
    // Clamped to the nearest edge pixel.
    uint32_t clamped(int32_t x, int32_t y) const;
    bool inside(int32_t x, int32_t y) const { return InImageRect(w, h, x, y); }
};
struct SPixViewMut : SPixView {
    sBGRA* rowMut(int32_t y) const { return const_cast<sBGRA*>(row(y)); }
};
SPixViewMut MakeView(const TMTC& img, int32_t w, int32_t h);
// The working image limited to the layer image's size.
SPixViewMut FlowView(const sFlt4Params& p);

// ---- bilinear sampling with 8-bit weights (16.16 positions) ----
uint32_t SampleFlatBilinear(const SPixView& img, int32_t x, int32_t y, bool wrap);
uint32_t SampleBlockBilinear(const CBlockVMTC& img, int32_t x, int32_t y, bool wrap);
void CopyBlockBilinearWrap(const CBlockVMTC& src, CBlockVMTC& dst, int32_t dx, int32_t dy, int32_t sx, int32_t sy);

// ---- 3 x 3 matrices, row by row ----
using TMatrix3 = double[3][3];
void ClearMatrix3(TMatrix3 m);
void NormalizeMatrix3(TMatrix3 out, const TMatrix3 in);
// pixels: the 3 x 3 block row by row.
uint32_t ApplyMatrix3(const TMatrix3 m, const uint32_t pixels[9]);

// ---- rows of dstRect ----
// The coverage of the pixels x0 .. x0 + n - 1 of row y.
void MaskRow(const sFlt4Params& p, int32_t y, int32_t x0, int32_t n, uint8_t* cover);
// dstRect clipped to the layer image; false when nothing is left.
bool DstRectOf(const sFlt4Params& p, sRect& r);
// The block with dstRect limited to the selection box, for patterns laid out inside that box;
// false when nothing of dstRect lies in it.
bool WithinMaskRect(const sFlt4Params& p, sFlt4Params& q);
// Walks the rows of dstRect: the layer pixels of the row are read into px, fn(y, x0, n, px, cover)
// changes them and the row is written back when any coverage was not 0.
template <class Fn>
bool ForDstRows(const sFlt4Params& p, Fn&& fn);

// The write rule of the filters: PutNormal on a protected layer, else PixelPutLerpAlpha.
fptrPixelPut4core PutFor(bool protect);
// put(dst, col, m), with the full coverage of the two rule puts done in place: PutNormal replaces
// the colour and keeps alpha; PixelPutLerpAlpha takes the colour's alpha and, unless that is 0,
// its colour.
inline void PutByRule(fptrPixelPut4core put, sBGRA* dst, uint32_t col, uint32_t m)
{
    if (m != 255) {
        put(dst, col, m);
    } else if (put == &PutNormal) {
        dst->all = (dst->all & 0xFF000000u) | (col & 0x00FFFFFFu);
    } else if (put == &PixelPutLerpAlpha) {
        if (col >> 24) dst->all = col;
        else dst->A = 0;
    } else {
        put(dst, col, m);
    }
}

// ---- table loops (each false when the block is incomplete) ----
// 256 entries laid out like pixels.
using TColorTable = sBGRA[256];
bool ApplyChannelTable(const sFlt4Params* p, const TColorTable table, bool protect);
bool ApplyLumaColorTable(const sFlt4Params* p, const TColorTable table, bool protect);
bool ApplyLumaColorAlphaTable(const sFlt4Params* p, const TColorTable table, bool protect);

// ---- random numbers of the noise filters ----
// The program-wide generator of the run-time library: state x 134775813 + 1, the value the high
// half of state x n.
void RandomSetSeed(uint32_t seed);
uint32_t RandomSeed();
int32_t RandomInt(int32_t n);
// Values 0 .. range - 1 for red, green and blue (drawn in that order), or one for all three.
void NoiseRandomColor(int32_t& r, int32_t& g, int32_t& b, int32_t range);
void NoiseRandomGray(int32_t& r, int32_t& g, int32_t& b, int32_t range);

// ---- areas ----
// The mean colour of rect of img: per row alpha-weighted, over the rows of the rectangle.
uint32_t AverageRectColor(const SPixView& img, const sRect& rect);

// ---- kernels ----
struct SKernelBox {
    int32_t x, y, w, h;  // offset of the kernel's left and top from the pixel, size
};
// Colour only (PutNormal), per channel clamp(offset + sum / divisor), edge pixels repeated.
bool ConvolveRect(const sFlt4Params* p, const int32_t* weights, const SKernelBox& box, int32_t offset,
                  int32_t divisor);
uint32_t ConvolvePixelClamp(const SPixView& img, int32_t x, int32_t y, const int32_t* weights, const SKernelBox& box,
                            int32_t offset, int32_t divisor);
// Alpha-weighted taps; written by the protect rule of the layer.
bool ConvolveRectAlpha(const sFlt4Params* p, const int32_t* weights, const SKernelBox& box, int32_t offset);
uint32_t ConvolvePixelAlpha(const SPixView& img, int32_t x, int32_t y, const int32_t* weights, const SKernelBox& box,
                            int32_t offset);
// The bounding box of the non-zero weights (moved by the kernel's own offset) and its weights;
// false when every weight is 0.
bool TrimKernel(std::vector<int32_t>& outWeights, SKernelBox& outBox, const int32_t* weights, const SKernelBox& box);

// ---- fades ----
// A fade blends a sampled colour with another by the covered fraction t.
using fptrFadeColor = void (*)(uint32_t& colour, uint32_t other, float t);
// B, G, R := t colour + (1 - t) other, rounded and clamped; alpha kept.
void BlendColorRGB(uint32_t& colour, uint32_t other, float t);
// alpha := alpha x t, clamped.
void ScaleColorAlpha(uint32_t& colour, uint32_t other, float t);

// Area sampling of a source through a resampler (16.16 rectangles and bounds).
void SampleAreaFadeTo(uint32_t& colour, uint32_t fallback, CScaleImage& scaler, fptrFadeColor fade,
                      const sRect& bounds, const sRect& rect);
void SamplePointFadeTo(uint32_t& colour, uint32_t fallback, CScaleImage& scaler, fptrFadeColor fade,
                       const sRect& bounds, const sFXPos& pos);
void SampleAreaFadeEdge(uint32_t& colour, CScaleImage& scaler, fptrFadeColor fade, const sRect& bounds,
                        const sRect& rect);
void SampleAreaFadeEdgeAlpha(uint32_t& colour, CScaleImage& scaler, fptrFadeColor fade, const sRect& bounds,
                             const sRect& rect);
void SamplePointFadeEdge(uint32_t& colour, CScaleImage& scaler, fptrFadeColor fade, const sRect& bounds,
                         const sFXPos& pos);
void SamplePointFadeEdgeAlpha(uint32_t& colour, CScaleImage& scaler, fptrFadeColor fade, const sRect& bounds,
                              const sFXPos& pos);

// ---- algorithms without a record (args must be 0) ----
bool ClearRectUnderMask(const sFlt4Params* p, const void* obj, int32_t len);
bool CopyFlowUnderMask(const sFlt4Params* p, const void* obj, int32_t len);

// ---- the resampler of rotate and scale ----
enum eEdgeType : uint8_t { NoOutside, UndefOutside, RepeatOutside, WrapOutside };

// Reads the working image as the filter sees it: inside the layer image the source pixel put
// over the undefined colour with its selection coverage, outside it the undefined colour.
class CScaleImageFilter : public CScaleImage {
public:
    CScaleImageFilter(const sFlt4Params* param, eEdgeType edge, bool useOutMask);

    uint32_t UndefCol() const { return FUndefCol; }
    void setUndefCol(uint32_t c)
    {
        FUndefCol = c;
        std::fill(m_rowReady.begin(), m_rowReady.end(), uint8_t(0));
    }
    bool UseOutMask() const { return FUseOutMask; }
    void setUseOutMask(bool v) { FUseOutMask = v; }
    eEdgeType EdgeType() const { return FEdgeType; }
    void setEdgeType(eEdgeType e) { FEdgeType = e; }

    // Straight area average of a 16.16 rectangle, or of the one-pixel box around a point.
    uint32_t GetColorAA(const sRect& rect);
    uint32_t GetColorAA(const sFXPos& pos);
    // The same weighted by alpha (a fully transparent area gives white with alpha 0).
    uint32_t GetColorAA2(const sRect& rect);
    uint32_t GetColorAA2(const sFXPos& pos);
    // GetColorAA2 through the slots, pixel by pixel: the definition it must equal.
    uint32_t GetColorAA2BySlots(const sRect& rect);

    uint8_t* seekSrc(int32_t x, int32_t y) override;
    uint8_t* seekDst(int32_t x, int32_t y) override;

private:
    static constexpr int32_t kMargin = 16384;
    static sRect shifted(const sRect& r);
    // The source as seekSrc gives it, composed a row at a time when first read (rows of the
    // working image, source row y at layer row y - kMargin).
    static const sBGRA* ComposedRow(void* self, int32_t y);
    // The working image's own row, where it reads as the composed one.
    static const sBGRA* FlowRow(void* self, int32_t y);

    sFlt4Params Param;
    SPixView flow;
    bool FUseOutMask = false;
    eEdgeType FEdgeType = NoOutside;
    uint32_t FUndefCol = 0;
    fptrPixelPut4core fnPut = nullptr;
    sBGRA srcCol{};
    sBGRA dstScratch{};
    SFlatRows m_flat;
    std::vector<uint32_t> m_rows;
    std::vector<uint8_t> m_rowReady;
    std::vector<uint8_t> m_cover;
};

// ---- template definitions ----

template <class Fn>
bool ForDstRows(const sFlt4Params& p, Fn&& fn)
{
    sRect r;
    if (!DstRectOf(p, r)) return false;
    const int32_t n = r.x1 - r.x0;
    std::vector<uint32_t> px(size_t(n), 0);
    std::vector<uint8_t> cover(size_t(n), 0);
    for (int32_t y = r.y0; y < r.y1; ++y) {
        MaskRow(p, y, r.x0, n, cover.data());
        bool any = false;
        for (int32_t i = 0; i < n && !any; ++i) any = cover[size_t(i)] != 0;
        if (!any) continue;
        p.layerTC->readRow(r.x0, y, px.data(), n);
        fn(y, r.x0, n, reinterpret_cast<sBGRA*>(px.data()), cover.data());
        p.layerTC->writeRow(r.x0, y, px.data(), n);
    }
    return true;
}
