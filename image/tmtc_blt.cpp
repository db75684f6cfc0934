// Blits and mixes of one 32-bit image onto another. Each walks the clipped source box row by row
// through both images' row tables, so top-down and bottom-up images mix freely.
#include <algorithm>

#include "image/blend_kernels.h"
#include "image/pixel_tables.h"
#include "image/tmtc.h"

namespace {

// Calls op(dst row, src row) for every row of the clipped blit of box of src to dpos of dst;
// false when nothing is left.
template <class RowOp>
bool ForEachRow(const TMTC& dst, const TMTC& src, sPos dpos, sBox box, RowOp op)
{
    // Both dpos and box are this function's own copies, so clipping shifts them together and
    // leaves the caller's values alone.
    if (!ClipBltBox(dst.PSZ(), src.PSZ(), &dpos, &box)) return false;
    for (int32_t i = 0; i < box.h; ++i) op(dst.pixelAt(dpos.x, dpos.y + i), src.pixelAt(box.x, box.y + i), box.w);
    return true;
}

// The same for the rows of a box of one image, clipped on a copy.
template <class RowOp>
bool ForEachBoxRow(const TMTC& img, sBox box, RowOp op)
{
    if (!img.clipping(&box)) return false;
    for (int32_t i = 0; i < box.h; ++i) op(img.pixelAt(box.x, box.y + i), box.w);
    return true;
}

// The row kernel that gives exactly what a blend mode's per-pixel blit routine gives at the
// coverage of bltToEx; nullptr for any other routine.
fptrBlendRow RowKernelOf(fptrPixelPut4core put)
{
    for (uint32_t mode = 0;; ++mode) {
        const SBlendKernels* k = GetBlendKernels(mode);
        // A null entry is the only way out without a match, so the modes must be numbered from 0
        // without gaps. When two modes share a routine, the lower one wins.
        if (k == nullptr) return nullptr;
        if (k->fnBlt == put) return k->bltRow;
    }
}

}  // namespace

void TMTC::bltPartEx2(TMTC& target, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                      uint32_t alpha, fptrPixelPut4core fnPut) const
{
    const sPos dpos{x, y};
    const sBox box{sx, sy, w, h};
    bltPartEx2(target, &dpos, &box, alpha, fnPut);
}

void TMTC::bltPartEx2(TMTC& target, const sPos* dpos, const sBox* box, uint32_t alpha, fptrPixelPut4core fnPut) const
{
    if (alpha == 0) return;
    sPos p = *dpos;
    sBox b = *box;
    if (ClipBltBox(target.PSZ(), PSZ(), &p, &b)) bltPartEx2NC(target, &p, &b, alpha, fnPut);
}

// Does no clipping of its own: the box must already lie inside this image and, moved to dpos,
// inside the target. A width or height of 0 or less draws nothing.
void TMTC::bltPartEx2NC(TMTC& target, const sPos* dpos, const sBox* box, uint32_t alpha,
                        fptrPixelPut4core fnPut) const
{
    for (int32_t i = 0; i < box->h; ++i) {
        sBGRA* d = target.pixelAt(dpos->x, dpos->y + i);
        const sBGRA* s = pixelAt(box->x, box->y + i);
        // fnPut gets the whole source word, alpha byte included, and the unscaled alpha. Any use
        // of the pixel's own alpha is up to fnPut, whereas bltToEx folds it into the coverage.
        for (int32_t j = 0; j < box->w; ++j) fnPut(d + j, s[j].all, alpha);
    }
}

void TMTC::kv11_BltPart(TMTC& dst, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                        uint8_t alpha) const
{
    const sPos dpos{x, y};
    const sBox box{sx, sy, w, h};
    kv11_BltPart(dst, &dpos, &box, alpha);
}

void TMTC::kv11_BltPart(TMTC& dst, const sPos* dpos, const sBox* box, uint8_t alpha) const
{
    // Full coverage goes to copyArea and 1 to 254 blend through PutNormalTable, so a change to one
    // route does not reach the other.
    if (alpha == 255)
        dst.copyArea(*this, dpos, box);
    else if (alpha != 0)
        bltPartEx2(dst, dpos, box, alpha, PutNormalTable);
}

void TMTC::kv11_Blt(TMTC& dst, int32_t x, int32_t y, uint8_t alpha) const
{
    kv11_BltPart(dst, 0, 0, Width(), Height(), x, y, alpha);
}

void TMTC::bltEx(TMTC& dst, const sPos* dp, const sBox* sbx, uint32_t a) const
{
    if (a == 255)
        dst.copyArea(*this, dp, sbx);
    else if (a != 0)
        bltPartEx2(dst, dp, sbx, a, PutNormal);
}

void TMTC::bltEx(TMTC& dst, int32_t x, int32_t y, uint32_t a) const
{
    const sPos dp{x, y};
    const sBox sbx{0, 0, Width(), Height()};
    bltEx(dst, &dp, &sbx, a);
}

void TMTC::BltMulPart(TMTC& target, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                      uint32_t alpha) const
{
    bltPartEx2(target, sx, sy, w, h, x, y, alpha, PutMul);
}

void TMTC::BltAddPart(TMTC& target, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                      uint32_t alpha) const
{
    bltPartEx2(target, sx, sy, w, h, x, y, alpha, PutAdd);
}

void TMTC::BltSubPart(TMTC& target, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                      uint32_t alpha) const
{
    bltPartEx2(target, sx, sy, w, h, x, y, alpha, PutSub);
}

void TMTC::BltMul(TMTC& target, int32_t x, int32_t y, uint32_t alpha) const
{
    BltMulPart(target, 0, 0, Width(), Height(), x, y, alpha);
}

void TMTC::BltAdd(TMTC& target, int32_t x, int32_t y, uint32_t alpha) const
{
    BltAddPart(target, 0, 0, Width(), Height(), x, y, alpha);
}

void TMTC::BltSub(TMTC& target, int32_t x, int32_t y, uint32_t alpha) const
{
    BltSubPart(target, 0, 0, Width(), Height(), x, y, alpha);
}

void TMTC::bltPartEx(TMTC& target, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                     uint32_t alpha, fptrBltLine fnLine) const
{
    if (alpha == 0) return;
    ForEachRow(target, *this, sPos{x, y}, sBox{sx, sy, w, h},
               [&](sBGRA* d, const sBGRA* s, int32_t n) { fnLine(d, s, n, alpha); });
}

// The coverage of each pixel is AAlpha weighted by that source pixel's own alpha. A routine found
// in the kernel table runs a whole row at a time; others take the per-pixel loop below.
void TMTC::bltToEx(TMTC& ADstImage, const sPos* ADstPos, const sBox* ASrcBox, uint32_t AAlpha,
                   fptrPixelPut4core ABlendFunc) const
{
    if (AAlpha == 0) return;
    // The result is also null when a matching table entry has no row kernel, and the per-pixel
    // loop then covers that case too.
    if (const fptrBlendRow row = RowKernelOf(ABlendFunc)) {
        ForEachRow(ADstImage, *this, *ADstPos, *ASrcBox, [&](sBGRA* d, const sBGRA* s, int32_t n) { row(d, s, n, AAlpha); });
        return;
    }
    // The factor common to all pixels is worked out once; a multiply and a shift per pixel then
    // stand in for the division by 255. The arithmetic is 32-bit, so an AAlpha far above 255 would
    // wrap.
    const uint32_t scale = AAlpha * kDiv255Mul;
    ForEachRow(ADstImage, *this, *ADstPos, *ASrcBox, [&](sBGRA* d, const sBGRA* s, int32_t n) {
        for (int32_t j = 0; j < n; ++j) ABlendFunc(d + j, s[j].all, (scale * s[j].A) >> kDiv255Shift);
    });
}

void TMTC::bltWithKey(const TMTC& src, int32_t x, int32_t y, uint32_t key, uint32_t alpha)
{
    // The top byte takes no part in the match. A key of 0xFF00FF00 becomes 0x0000FF00, so a source
    // pixel 0x8000FF00 is skipped just like 0xFF00FF00.
    const uint32_t keyColour = key & 0x00FFFFFFu;
    ForEachRow(*this, src, sPos{x, y}, sBox{0, 0, src.Width(), src.Height()},
               [&](sBGRA* d, const sBGRA* s, int32_t n) {
                   for (int32_t j = 0; j < n; ++j)
                       if ((s[j].all & 0x00FFFFFFu) != keyColour) PutNormal(d + j, s[j].all, alpha);
               });
}

void TMTC::bltWithKey(const TMTC& src, const sPos* pos, uint32_t key, uint32_t alpha)
{
    bltWithKey(src, pos->x, pos->y, key, alpha);
}

bool TMTC::mixWith(const TMTC& srcTC, const sPos* dpos, const sBox* box, uint32_t dA, uint32_t sA,
                   fptrPixelPut4core fnPut)
{
    // A zero sA leaves the target wholly untouched: its alpha is not scaled by dA either. The
    // caller gets the same false as for a box that is clipped away.
    if (sA == 0) return false;
    const uint32_t scale = dA * kDiv255Mul;
    return ForEachRow(*this, srcTC, *dpos, *box, [&](sBGRA* d, const sBGRA* s, int32_t n) {
        for (int32_t j = 0; j < n; ++j) {
            // The target's alpha is scaled before fnPut runs, so fnPut blends against the reduced
            // value. In the other order dA would scale the alpha the blend had just produced.
            d[j].A = uint8_t((scale * d[j].A) >> kDiv255Shift);
            fnPut(d + j, s[j].all, sA);
        }
    });
}

bool TMTC::mixFill(const sBox* box, uint32_t col, uint32_t dA, uint32_t sA, fptrPixelPut4core fnPut)
{
    if (sA == 0) return false;
    const uint32_t scale = dA * kDiv255Mul;
    return ForEachBoxRow(*this, *box, [&](sBGRA* d, int32_t n) {
        for (int32_t j = 0; j < n; ++j) {
            d[j].A = uint8_t((scale * d[j].A) >> kDiv255Shift);
            fnPut(d + j, col, sA);
        }
    });
}

bool TMTC::mixWithEx(const TMTC& srcTC, const sPos* dpos, const sBox* box, uint32_t dA, uint32_t sA,
                     const sTCMixParam* mix)
{
    if (sA == 0) return false;
    // One table row replaces the multiply and shift of mixWith, indexed by each pixel's old alpha.
    // The cap keeps the row index within 8-bit coverage, so a dA of 300 acts as 255.
    const uint8_t* scaleRow = MulTable[std::min<uint32_t>(dA, 255)];
    return ForEachRow(*this, srcTC, *dpos, *box, [&](sBGRA* d, const sBGRA* s, int32_t n) {
        for (int32_t j = 0; j < n; ++j) {
            d[j].A = scaleRow[d[j].A];
            MixPixelEx(d + j, s[j].all, sA, mix);
        }
    });
}

bool TMTC::mixFillEx(const sBox* box, uint32_t col, uint32_t dA, uint32_t sA, const sTCMixParam* mix)
{
    if (sA == 0) return false;
    const uint8_t* scaleRow = MulTable[std::min<uint32_t>(dA, 255)];
    return ForEachBoxRow(*this, *box, [&](sBGRA* d, int32_t n) {
        for (int32_t j = 0; j < n; ++j) {
            d[j].A = scaleRow[d[j].A];
            MixPixelEx(d + j, col, sA, mix);
        }
    });
}

void LayerBltNormal(TMTC& target, const TMTC& src, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x,
                    int32_t y, uint32_t alpha)
{
    // The layer functions name the target first, but the methods they call run on the source.
    // Clipping and the early exit for alpha 0 come from bltPartEx2.
    src.bltPartEx2(target, sx, sy, w, h, x, y, alpha, PixelPutBySrcAlpha);
}

void LayerBltMul(TMTC& target, const TMTC& src, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x,
                 int32_t y, uint32_t alpha)
{
    src.BltMulPart(target, sx, sy, w, h, x, y, alpha);
}

void LayerBltAdd(TMTC& target, const TMTC& src, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x,
                 int32_t y, uint32_t alpha)
{
    src.BltAddPart(target, sx, sy, w, h, x, y, alpha);
}

void LayerBltSub(TMTC& target, const TMTC& src, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x,
                 int32_t y, uint32_t alpha)
{
    // The four layer functions share one parameter list, so a single function pointer type fits
    // them all; a change to one list has to be made in each.
    src.BltSubPart(target, sx, sy, w, h, x, y, alpha);
}
