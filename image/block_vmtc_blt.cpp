// Blits and compositing of the 32-bit tiled image. Every operation walks cells that lie inside
// one block of each tiled image involved and treats a solid block as a block filled with its
// colour: its colour goes through the very row loop that committed pixels take, so a solid block
// and a committed one of the same colour give the same pixels.
#include <algorithm>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "image/block_vmtc.h"
#include "image/pixel_fill.h"
#include "image/pixel_tables.h"

namespace {

constexpr uint32_t kAlphaMask = 0xFF000000;

inline bool Flat32(const CDibCore& img)
{
    return img.isEnable() && img.getPixelBytes() == 4;
}

inline sBGRA* FlatRow(const CDibCore& img, int32_t x, int32_t y)
{
    return reinterpret_cast<sBGRA*>(img.seek(x, y));
}

inline bool Transparent(uint32_t col)
{
    return (col & kAlphaMask) == 0;
}

// Coverage of a source pixel with its own alpha at an opacity: (alpha x srcA x 32897) >> 23.
inline uint32_t SrcCoverage(uint32_t alpha, uint32_t col)
{
    return (alpha * ColA(col) * kDiv255Mul) >> kDiv255Shift;
}

// A put through a row: the routine is chosen once per row, the dithered form draws per
// destination position.
inline void PutRow(sBGRA* d, const uint32_t* s, int32_t w, uint32_t a, const SBlockPut& put, int32_t x, int32_t y)
{
    if (put.dither) {
        for (int32_t i = 0; i < w; ++i) PutRandomAt(*put.dither, d + i, x + i, y, s[i], a);
    } else {
        for (int32_t i = 0; i < w; ++i) put.put(d + i, s[i], a);
    }
}

// bltEx: 255 copies all four bytes, anything else blends the colour with PutNormal at that
// constant coverage (the source alpha plays no part).
inline void BltExRow(sBGRA* d, const uint32_t* s, int32_t w, uint32_t alpha)
{
    if (alpha == 255) {
        std::copy(s, s + w, reinterpret_cast<uint32_t*>(d));
    } else {
        for (int32_t i = 0; i < w; ++i) PutNormal(d + i, s[i], alpha);
    }
}

// Copies larger than the caches go past them.
constexpr int64_t kStreamCopyPixels = int64_t{1} << 20;

inline void StreamCopyRow(sBGRA* d, const uint32_t* s, int32_t w)
{
#if defined(__SSE2__)
    uint32_t* out = reinterpret_cast<uint32_t*>(d);
    int32_t i = 0;
    // Up to the first 16-byte boundary of the destination one by one, then four pixels a store.
    while (i < w && (reinterpret_cast<uintptr_t>(out + i) & 15) != 0) {
        out[i] = s[i];
        ++i;
    }
    for (; i + 4 <= w; i += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
    for (; i < w; ++i) out[i] = s[i];
#else
    BltExRow(d, s, w, 255);
#endif
}

// Streamed stores are ordered before anything that follows.
inline void StreamCopyDone()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// Destination alpha scaled by dA first, then the put with coverage sA.
inline void MixRow(sBGRA* d, const uint32_t* s, int32_t w, uint32_t dA, uint32_t sA, fptrPixelPut4core fnPut)
{
    for (int32_t i = 0; i < w; ++i) {
        d[i].A = MulTable[dA][d[i].A];
        fnPut(d + i, s[i], sA);
    }
}

inline void MixExRow(sBGRA* d, const uint32_t* s, int32_t w, uint32_t dA, uint32_t sA, const sTCMixParam* mix)
{
    for (int32_t i = 0; i < w; ++i) {
        d[i].A = MulTable[dA][d[i].A];
        MixPixelEx(d + i, s[i], sA, mix);
    }
}

inline void BlendExRow(sBGRA* d, const uint32_t* s, int32_t w, uint32_t alpha, fptrPixelPut4core blend)
{
    for (int32_t i = 0; i < w; ++i) blend(d + i, s[i], SrcCoverage(alpha, s[i]));
}

// The row kernel that does what a mode's own pixel kernel does along a row at a blit's coverage
// (the blend modes' fast rows equal their pixel loops); nullptr for any other kernel.
fptrBlendRow RowKernelOf(fptrPixelPut4core blend)
{
    for (uint32_t m = 0; m < LM_MAX_NUM; ++m) {
        const SBlendKernels* k = GetBlendKernels(m);
        if (k->fnMix == blend) return k->mixRow;
        if (k->fnBlt == blend) return k->bltRow;
    }
    return nullptr;
}

SBlockPut LayerPut(const SLayerBlendAttr& layer, fptrPixelPut4core put, SRandomPut& rnd)
{
    SBlockPut p;
    p.put = put;
    if (layer.ditherEnable) {
        SetupRandomPut(rnd, put, layer.ditherKey, layer.ditherRangeMin, layer.ditherRangeMax, layer.dither);
        p.dither = &rnd;
    }
    return p;
}

// Runs fn on a pixel word as an sBGRA (the solid value of a block).
template <class Fn>
inline void OnPixel(uint32_t& word, Fn&& fn)
{
    sBGRA p;
    p.all = word;
    fn(&p);
    word = p.all;
}

constexpr auto kNoSkip = [](bool, uint32_t) { return false; };
constexpr auto kSkipTransparentSolid = [](bool solid, uint32_t s) { return solid && Transparent(s); };
constexpr auto kNoFold = [](uint32_t&, uint32_t) { return false; };
constexpr auto kNoFill = [](uint32_t, uint32_t&, uint32_t&) { return false; };

}  // namespace

SLayerBlendAttr MakeLayerBlendAttr(uint32_t mode, uint32_t opacity)
{
    SLayerBlendAttr a;
    a.opacity = opacity & 0xFF;
    const SBlendKernels* k = GetBlendKernels(mode);
    if (!k) k = GetBlendKernels(LM_STD);
    a.fnPutA = k->fnPutA;
    switch (mode) {
    case LM_MUL: a.fnOldPut = PutMulBySrcAlpha; break;
    case LM_ADD: a.fnOldPut = PutAddBySrcAlpha; break;
    case LM_SUB: a.fnOldPut = PutSubBySrcAlpha; break;
    default: a.fnOldPut = PixelPutBySrcAlpha; break;
    }
    return a;
}

// ---------------------------------------------------------------- the walks

template <class Skip, class Row>
bool CBlockVMTC::walkToFlat(CDibCore& dst, sPos dpos, sBox box, Skip&& skip, Row&& row) const
{
    return walkToFlat(dst, dpos, box, skip, row, kNoFill);
}

template <class Skip, class Row, class Fill>
bool CBlockVMTC::walkToFlat(CDibCore& dst, sPos dpos, sBox box, Skip&& skip, Row&& row, Fill&& fill) const
{
    if (!Flat32(dst) || !isEnable() || !ClipBlockBlt(*dst.PSZ(), *PSZ(), dpos, box)) return false;
    // Destination rows are written top to bottom, each in runs staged from consecutive blocks:
    // one call of the row routine per run instead of one per block row, and the destination
    // streams through the cache once instead of a block column at a time. A solid block enters
    // its run as its colour, so it takes exactly the committed path. Compositing runs on the
    // merge thread and allocates nothing: the stage lives on the stack.
    constexpr int32_t kStageRun = 256;
    alignas(16) uint32_t stage[kStageRun];
    const int32_t unit = BlockUnitSize(), mask = unit - 1, shift = BlockShift();
    const int32_t columns = RepeatSize().x;
    const int32_t xEnd = box.x + box.w, ox = dpos.x - box.x, oy = dpos.y - box.y;
    const int32_t bx0 = box.x >> shift, bx1 = (xEnd - 1) >> shift;
    for (int32_t y = box.y, yEnd = box.y + box.h; y < yEnd; ++y) {
        const uint64_t* cellRow = cells_.data() + size_t(y >> shift) * size_t(columns);
        if (y == box.y || (y & mask) == 0) {
            // A row of blocks that are all skipped (an empty layer's) is passed over whole.
            bool any = false;
            for (int32_t bx = bx0; bx <= bx1 && !any; ++bx) {
                const uint64_t word = cellRow[bx];
                any = IsMemoryWord(word) ? !skip(false, 0) : !skip(true, uint32_t(word >> 32));
            }
            if (!any) {
                y = std::min(yEnd, (y | mask) + 1) - 1;
                continue;
            }
        }
        const size_t rowOffset = size_t(y & mask) * size_t(unit);
        int32_t runX = box.x, n = 0;
        auto flush = [&] {
            if (n > 0) row(FlatRow(dst, runX + ox, y + oy), stage, n, runX + ox, y + oy);
            n = 0;
        };
        for (int32_t x = box.x; x < xEnd;) {
            const int32_t w = std::min(unit - (x & mask), xEnd - x);
            const uint64_t word = cellRow[x >> shift];
            const bool solid = !IsMemoryWord(word);
            const uint32_t s = solid ? uint32_t(word >> 32) : 0;
            if (skip(solid, s)) {
                flush();
                x += w;
                continue;
            }
            uint32_t keep = 0, value = 0;
            if (solid && fill(s, keep, value)) {
                flush();
                uint32_t* d = reinterpret_cast<uint32_t*>(FlatRow(dst, x + ox, y + oy));
                if (keep == 0) FillPixels(reinterpret_cast<sBGRA*>(d), w, value);
                else for (int32_t i = 0; i < w; ++i) d[i] = (d[i] & keep) | value;
                x += w;
                continue;
            }
            const uint32_t* src =
                solid ? nullptr : reinterpret_cast<const uint32_t*>(word) + rowOffset + size_t(x & mask);
            for (int32_t done = 0; done < w;) {
                if (n == kStageRun) flush();
                if (n == 0) runX = x + done;
                const int32_t k = std::min(w - done, kStageRun - n);
                if (solid) std::fill(stage + n, stage + n + k, s);
                else std::copy(src + done, src + done + k, stage + n);
                n += k;
                done += k;
            }
            x += w;
        }
        flush();
    }
    return true;
}

template <class Row>
CBlockVMTC::SWalkResult CBlockVMTC::walkFromFlat(const CDibCore& src, sPos dpos, sBox box, bool stopAtLoss, Row&& row)
{
    SWalkResult res;
    if (!Flat32(src)) return res;
    CWarningBatch oneWarning;
    res.any = forCellsFrom(*src.PSZ(), dpos, box, [&](const sPos& p, const sBox& c) {
        if (res.lost && stopAtLoss) return;
        const int32_t idx = blockIndexOfPixel(p.x, p.y);
        if (!commitBlock(idx)) {
            res.lost = true;
            return;
        }
        for (int32_t j = 0; j < c.h; ++j)
            row(reinterpret_cast<sBGRA*>(pixelAddress(idx, p.x, p.y + j)),
                reinterpret_cast<const uint32_t*>(src.seek(c.x, c.y + j)), c.w, p.x, p.y + j);
    });
    return res;
}

template <class Skip, class Fold, class Row>
CBlockVMTC::SWalkResult CBlockVMTC::walkFromTiled(const CBlockVMTC& src, sPos dpos, sBox box, bool stopAtLoss,
                                                  Skip&& skip, Fold&& fold, Row&& row, bool joinRows)
{
    SWalkResult res;
    CWarningBatch oneWarning;
    // The source cell is staged before it is written where the source is this very image;
    // another image's rows are read where they lie.
    const bool self = &src == this;
    const int32_t srcMask = src.BlockUnitSize() - 1;
    std::vector<uint32_t> stage;
    res.any = forCellsBetween(src, dpos, box, [&](const sPos& p, const sBox& c) {
        if (res.lost && stopAtLoss) return;
        const int32_t si = src.blockIndexOfPixel(c.x, c.y), di = blockIndexOfPixel(p.x, p.y);
        const bool solid = !src.isCommitted(si);
        const uint32_t s = solid ? src.blockColor(si) : 0;
        if (skip(solid, s, di)) return;
        if (!isCommitted(di)) {
            if (solid && coversBlock(di, {p.x, p.y, c.w, c.h})) {
                uint32_t bg = blockColor(di);
                if (fold(bg, s)) {
                    setBlockColor(di, bg);
                    return;
                }
            }
            if (!commitBlock(di)) {
                res.lost = true;
                return;
            }
        }
        const size_t w = size_t(c.w);
        if (solid) {
            stage.assign(w, s);
            for (int32_t j = 0; j < c.h; ++j)
                row(reinterpret_cast<sBGRA*>(pixelAddress(di, p.x, p.y + j)), stage.data(), c.w, p.x, p.y + j);
            return;
        }
        if (self) {
            stage.resize(w * size_t(c.h));
            for (int32_t j = 0; j < c.h; ++j) {
                const uint32_t* r = reinterpret_cast<const uint32_t*>(src.pixelAddress(si, c.x, c.y + j));
                std::copy(r, r + c.w, stage.data() + size_t(j) * w);
            }
            for (int32_t j = 0; j < c.h; ++j)
                row(reinterpret_cast<sBGRA*>(pixelAddress(di, p.x, p.y + j)), stage.data() + size_t(j) * w, c.w, p.x,
                    p.y + j);
            return;
        }
        // A cell as wide as the blocks of both images lies in one piece in each: a row routine
        // that does not look at the position takes it in one call.
        if (joinRows && c.w == BlockUnitSize() && c.w == srcMask + 1 && (c.x & srcMask) == 0) {
            row(reinterpret_cast<sBGRA*>(pixelAddress(di, p.x, p.y)),
                reinterpret_cast<const uint32_t*>(src.pixelAddress(si, c.x, c.y)), c.w * c.h, p.x, p.y);
            return;
        }
        for (int32_t j = 0; j < c.h; ++j)
            row(reinterpret_cast<sBGRA*>(pixelAddress(di, p.x, p.y + j)),
                reinterpret_cast<const uint32_t*>(src.pixelAddress(si, c.x, c.y + j)), c.w, p.x, p.y + j);
    });
    return res;
}

// ---------------------------------------------------------------- into a flat image

bool CBlockVMTC::bltTo(CDibCore& dst, sPos dpos, sBox box, uint32_t alpha, bool fast) const
{
    alpha &= 0xFF;
    return walkToFlat(
        dst, dpos, box, [&](bool solid, uint32_t s) { return alpha == 0 || (fast && solid && Transparent(s)); },
        [&](sBGRA* d, const uint32_t* s, int32_t w, int32_t, int32_t) { BltExRow(d, s, w, alpha); },
        [&](uint32_t s, uint32_t& keep, uint32_t& value) { return alpha == 255 && (keep = 0, value = s, true); });
}

bool CBlockVMTC::bltTo(CDibCore& dst, int32_t dx, int32_t dy, uint32_t alpha, bool fast) const
{
    return bltTo(dst, {dx, dy}, SizeToBox(*PSZ()), alpha, fast);
}

void CBlockVMTC::CopyToEx(CDibCore& dst, sPos dpos, sBox box) const
{
    // A whole layer copied into a working image is written once and read much later: past the
    // caches, the copy neither reads the destination in nor pushes the source out.
    const bool stream = int64_t(box.w) * box.h >= kStreamCopyPixels;
    walkToFlat(
        dst, dpos, box, kNoSkip,
        [stream](sBGRA* d, const uint32_t* s, int32_t w, int32_t, int32_t) {
            if (stream)
                StreamCopyRow(d, s, w);
            else
                BltExRow(d, s, w, 255);
        },
        [](uint32_t s, uint32_t& keep, uint32_t& value) { return keep = 0, value = s, true; });
    if (stream)
        StreamCopyDone();
}

void CBlockVMTC::bltToEx(CDibCore& dst, sPos dpos, sBox box, uint32_t alpha, fptrPixelPut4core blend) const
{
    alpha &= 0xFF;
    if (alpha == 0 || !blend) return;
    walkToFlat(dst, dpos, box, kSkipTransparentSolid,
               [&](sBGRA* d, const uint32_t* s, int32_t w, int32_t, int32_t) { BlendExRow(d, s, w, alpha, blend); });
}

void CBlockVMTC::bltToEx(CDibCore& dst, sPos dpos, sBox box, uint32_t alpha, fptrBlendRow blendRow) const
{
    alpha &= 0xFF;
    if (alpha == 0 || !blendRow) return;
    // A solid block that the normal blend covers fully settles as a fill: the blit lays its colour
    // keeping the destination alpha, the mix lays it opaque.
    const SBlendKernels* normal = GetBlendKernels(LM_STD);
    const bool over = blendRow == normal->bltRow || blendRow == normal->bltRowRef;
    const bool mix = blendRow == normal->mixRow || blendRow == normal->mixRowRef;
    walkToFlat(
        dst, dpos, box, kSkipTransparentSolid,
        [&](sBGRA* d, const uint32_t* s, int32_t w, int32_t, int32_t) {
            blendRow(d, reinterpret_cast<const sBGRA*>(s), w, alpha);
        },
        [&](uint32_t s, uint32_t& keep, uint32_t& value) {
            if (!(over || mix) || SrcCoverage(alpha, s) != 255) return false;
            keep = over ? kAlphaMask : 0;
            value = over ? s & ~kAlphaMask : s | kAlphaMask;
            return true;
        });
}

void CBlockVMTC::bltToEx(CDibCore& dst, sPos dpos, sBox box, uint32_t alpha, const SRandomPut& dither) const
{
    alpha &= 0xFF;
    if (alpha == 0 || !dither.put) return;
    walkToFlat(dst, dpos, box, kSkipTransparentSolid, [&](sBGRA* d, const uint32_t* s, int32_t w, int32_t x, int32_t y) {
        for (int32_t i = 0; i < w; ++i) PutRandomAt(dither, d + i, x + i, y, s[i], SrcCoverage(alpha, s[i]));
    });
}

bool CBlockVMTC::mixTo(CDibCore& dst, sPos dpos, sBox box, uint32_t dA, uint32_t sA, fptrPixelPut4core fnPut) const
{
    sA &= 0xFF;
    dA &= 0xFF;
    if (sA == 0 || !fnPut) return false;
    return walkToFlat(dst, dpos, box, kNoSkip, [&](sBGRA* d, const uint32_t* s, int32_t w, int32_t, int32_t) {
        MixRow(d, s, w, dA, sA, fnPut);
    });
}

bool CBlockVMTC::mixToEx(CDibCore& dst, sPos dpos, sBox box, uint32_t dA, uint32_t sA, const sTCMixParam* mix) const
{
    sA &= 0xFF;
    dA &= 0xFF;
    if (sA == 0 || !mix) return false;
    return walkToFlat(dst, dpos, box, kNoSkip, [&](sBGRA* d, const uint32_t* s, int32_t w, int32_t, int32_t) {
        MixExRow(d, s, w, dA, sA, mix);
    });
}

bool CBlockVMTC::layerBltTo(CDibCore& dst, const SLayerBlendAttr& layer, sPos dpos, sBox box, bool) const
{
    const uint32_t op = layer.opacity & 0xFF;
    if (op == 0 || !layer.fnPutA) return false;
    SRandomPut rnd;
    const SBlockPut put = LayerPut(layer, layer.fnPutA, rnd);
    return walkToFlat(dst, dpos, box, kSkipTransparentSolid,
                      [&](sBGRA* d, const uint32_t* s, int32_t w, int32_t x, int32_t y) { PutRow(d, s, w, op, put, x, y); });
}

bool CBlockVMTC::layerOldBltTo(CDibCore& dst, const SLayerBlendAttr& layer, sPos dpos, sBox box) const
{
    const uint32_t op = layer.opacity & 0xFF;
    if (!layer.fnOldPut) return false;
    const SBlockPut put{layer.fnOldPut, nullptr};
    return walkToFlat(
        dst, dpos, box, [&](bool solid, uint32_t s) { return op == 0 || (solid && Transparent(s)); },
        [&](sBGRA* d, const uint32_t* s, int32_t w, int32_t x, int32_t y) { PutRow(d, s, w, op, put, x, y); });
}

bool CBlockVMTC::bltToChannel(TChannel& dst, sPos dpos, sBox box, TChannelType type) const
{
    if (!dst.isEnable()) return false;
    const uint32_t shift = uint32_t(type) * 8;
    return forCellsTo(*dst.PSZ(), dpos, box, [&](const sPos& p, const sBox& c) {
        const int32_t idx = blockIndexOfPixel(c.x, c.y);
        const bool solid = !isCommitted(idx);
        const uint32_t sv = solid ? (blockColor(idx) >> shift) & 0xFF : 0;
        for (int32_t j = 0; j < c.h; ++j) {
            uint8_t* d = dst.seek(p.x, p.y + j);
            const uint32_t* src = solid ? nullptr : reinterpret_cast<const uint32_t*>(pixelAddress(idx, c.x, c.y + j));
            for (int32_t i = 0; i < c.w; ++i) {
                const uint32_t s = solid ? sv : (src[i] >> shift) & 0xFF;
                d[i] = uint8_t(d[i] + s - (s * d[i]) / 255);
            }
        }
    });
}

// ---------------------------------------------------------------- from a flat image

bool CBlockVMTC::bltFrom(const CDibCore& src, sPos dpos, sBox box, uint32_t alpha)
{
    alpha &= 0xFF;
    if (alpha == 0) {
        // Nothing is written; only the clipping result counts.
        return Flat32(src) && ClipBlockBlt(*PSZ(), *src.PSZ(), dpos, box);
    }
    const SWalkResult r = walkFromFlat(src, dpos, box, false, [&](sBGRA* d, const uint32_t* s, int32_t w, int32_t, int32_t) {
        BltExRow(d, s, w, alpha);
    });
    return r.any && !r.lost;
}

bool CBlockVMTC::bltFrom(const CDibCore& src, int32_t dx, int32_t dy, uint32_t alpha)
{
    return bltFrom(src, {dx, dy}, SizeToBox(*src.PSZ()), alpha);
}

bool CBlockVMTC::mixFrom(const CDibCore& src, sPos dpos, sBox box, uint32_t)
{
    const SBlockPut put{PixelPutBySrcAlpha, nullptr};
    const SWalkResult r = walkFromFlat(src, dpos, box, false, [&](sBGRA* d, const uint32_t* s, int32_t w, int32_t x, int32_t y) {
        PutRow(d, s, w, 255, put, x, y);
    });
    return r.any && !r.lost;
}

bool CBlockVMTC::bltFromCH(const TChannel& src, sPos dpos, sBox box, uint32_t col, fptrPixelPut4core fnPut)
{
    if (!src.isEnable() || !fnPut) return false;
    CWarningBatch oneWarning;
    bool lost = false;
    const bool any = forCellsFrom(*src.PSZ(), dpos, box, [&](const sPos& p, const sBox& c) {
        const int32_t idx = blockIndexOfPixel(p.x, p.y);
        if (!commitBlock(idx)) {
            lost = true;
            return;
        }
        for (int32_t j = 0; j < c.h; ++j) {
            sBGRA* d = reinterpret_cast<sBGRA*>(pixelAddress(idx, p.x, p.y + j));
            const uint8_t* s = src.seek(c.x, c.y + j);
            for (int32_t i = 0; i < c.w; ++i) fnPut(d + i, col, s[i]);
        }
    });
    return any && !lost;
}

bool CBlockVMTC::bltFromEx(const CDibCore& src, sPos dpos, sBox box, uint32_t alpha, fptrPixelPut4core blend)
{
    alpha &= 0xFF;
    if (!Flat32(src) || !blend) return false;
    if (alpha == 0) return true;
    const SWalkResult r = walkFromFlat(src, dpos, box, true, [&](sBGRA* d, const uint32_t* s, int32_t w, int32_t, int32_t) {
        BlendExRow(d, s, w, alpha, blend);
    });
    return !r.lost;
}

// ---------------------------------------------------------------- between tiled images

bool CBlockVMTC::copyArea(const CBlockVMTC& src, sPos dpos, sBox box)
{
    const SWalkResult r = walkFromTiled(
        src, dpos, box, false,
        // A solid cell onto part of a solid block of the same colour changes nothing.
        [&](bool solid, uint32_t s, int32_t di) { return solid && !isCommitted(di) && blockColor(di) == s; },
        [](uint32_t& bg, uint32_t s) {
            bg = s;
            return true;
        },
        [](sBGRA* d, const uint32_t* s, int32_t w, int32_t, int32_t) { BltExRow(d, s, w, 255); });
    return r.any && !r.lost;
}

bool CBlockVMTC::copyArea(const CBlockVMTC& src)
{
    return copyArea(src, {0, 0}, SizeToBox(*src.PSZ()));
}

bool CBlockVMTC::copyArea(const CBlockVMTC& src, sPos dpos, sBox box, uint32_t srcAlpha)
{
    return bltWithEx(src, dpos, box, srcAlpha, MixPixelStd);
}

bool CBlockVMTC::layerBlt(const CBlockVMTC& src, const SLayerBlendAttr& layer, sPos dpos, sBox box)
{
    const uint32_t op = layer.opacity & 0xFF;
    const fptrPixelPut4core put = layer.fnPutA;
    if (!put) return false;
    const SWalkResult r = walkFromTiled(
        src, dpos, box, false, [&](bool solid, uint32_t s, int32_t) { return op == 0 || (solid && Transparent(s)); },
        [&](uint32_t& bg, uint32_t s) {
            OnPixel(bg, [&](sBGRA* p) { put(p, s, op); });
            return true;
        },
        [&](sBGRA* d, const uint32_t* s, int32_t w, int32_t, int32_t) {
            for (int32_t i = 0; i < w; ++i) put(d + i, s[i], op);
        });
    return r.any && !r.lost;
}

bool CBlockVMTC::layerBlt(const CBlockVMTC& src, const SLayerBlendAttr& layer, int32_t dx, int32_t dy)
{
    return layerBlt(src, layer, {dx, dy}, SizeToBox(*src.PSZ()));
}

bool CBlockVMTC::mixWith(const CBlockVMTC& src, sPos dpos, sBox box, uint32_t dA, uint32_t sA, fptrPixelPut4core fnPut)
{
    sA &= 0xFF;
    dA &= 0xFF;
    // Like the flat mix: a zero source opacity changes nothing, solid blocks included.
    if (sA == 0 || !fnPut) return false;
    const SWalkResult r = walkFromTiled(
        src, dpos, box, false, [](bool, uint32_t, int32_t) { return false; },
        [&](uint32_t& bg, uint32_t s) {
            OnPixel(bg, [&](sBGRA* p) { MixRow(p, &s, 1, dA, sA, fnPut); });
            return true;
        },
        [&](sBGRA* d, const uint32_t* s, int32_t w, int32_t, int32_t) { MixRow(d, s, w, dA, sA, fnPut); });
    return r.any && !r.lost;
}

bool CBlockVMTC::mixWithEx(const CBlockVMTC& src, sPos dpos, sBox box, uint32_t dA, uint32_t sA,
                           const sTCMixParam* mix)
{
    sA &= 0xFF;
    dA &= 0xFF;
    if (sA == 0 || !mix) return false;
    const SWalkResult r = walkFromTiled(
        src, dpos, box, false, [](bool, uint32_t, int32_t) { return false; },
        [&](uint32_t& bg, uint32_t s) {
            OnPixel(bg, [&](sBGRA* p) { MixExRow(p, &s, 1, dA, sA, mix); });
            return true;
        },
        [&](sBGRA* d, const uint32_t* s, int32_t w, int32_t, int32_t) { MixExRow(d, s, w, dA, sA, mix); });
    return r.any && !r.lost;
}

bool CBlockVMTC::oldBltTo(CBlockVMTC& dst, const SLayerBlendAttr& layer, sPos dpos, sBox box) const
{
    const uint32_t op = layer.opacity & 0xFF;
    const fptrPixelPut4core put = layer.fnOldPut;
    if (!put) return false;
    // Every cell ends opaque, also under a transparent solid source: a committed block with
    // transparent pixels would end so too. Only a solid destination that is opaque already and
    // receives nothing stays untouched without a commit.
    auto paints = [op](uint32_t s) { return op != 0 && !Transparent(s); };
    const SWalkResult r = dst.walkFromTiled(
        *this, dpos, box, false,
        [&](bool solid, uint32_t s, int32_t di) {
            return solid && !paints(s) && !dst.isCommitted(di) && (dst.blockColor(di) >> 24) == 255;
        },
        [&](uint32_t& bg, uint32_t s) {
            if (paints(s)) OnPixel(bg, [&](sBGRA* p) { put(p, s, op); });
            bg |= kAlphaMask;
            return true;
        },
        [&](sBGRA* d, const uint32_t* s, int32_t w, int32_t, int32_t) {
            for (int32_t i = 0; i < w; ++i) {
                if (op != 0) put(d + i, s[i], op);
                d[i].A = 255;
            }
        });
    return r.any && !r.lost;
}

bool CBlockVMTC::bltWithEx(const CBlockVMTC& src, sPos dpos, sBox box, uint32_t alpha, fptrPixelPut4core blend)
{
    alpha &= 0xFF;
    if (!blend) return false;
    if (alpha == 0) return true;
    const fptrBlendRow row = RowKernelOf(blend);
    const SWalkResult r = walkFromTiled(
        src, dpos, box, true, [&](bool solid, uint32_t s, int32_t) { return solid && SrcCoverage(alpha, s) == 0; },
        kNoFold,
        [&](sBGRA* d, const uint32_t* s, int32_t w, int32_t, int32_t) {
            if (row)
                row(d, reinterpret_cast<const sBGRA*>(s), w, alpha);
            else
                BlendExRow(d, s, w, alpha, blend);
        },
        true);
    return !r.lost;
}

bool CBlockVMTC::clipBltBlkTCToLyr(const CBlockVMTC& src, const SLayerBlendAttr& layer, sPos dpos, sBox box, bool)
{
    const uint32_t op = layer.opacity & 0xFF;
    if (op == 0 || !layer.fnPutA) return false;
    SRandomPut rnd;
    clipBltBlkTCFrom(src, dpos, box, op, LayerPut(layer, layer.fnPutA, rnd));
    return true;
}

bool CBlockVMTC::clipBltBlkTCFrom(const CBlockVMTC& src, sPos dpos, sBox box, uint32_t alpha, const SBlockPut& put)
{
    if (!put.put) return false;
    // Clipped against both images, so the source is read only where it has pixels. A solid
    // destination block without alpha is the part of the group's base that shows nothing.
    const SWalkResult r = walkFromTiled(
        src, dpos, box, false,
        [&](bool, uint32_t, int32_t di) { return !isCommitted(di) && Transparent(blockColor(di)); },
        [&](uint32_t& bg, uint32_t s) {
            if (put.dither) return false;
            OnPixel(bg, [&](sBGRA* p) { put.put(p, s, alpha); });
            return true;
        },
        [&](sBGRA* d, const uint32_t* s, int32_t w, int32_t x, int32_t y) {
            for (int32_t i = 0; i < w; ++i) {
                if (d[i].A == 0) continue;
                if (put.dither)
                    PutRandomAt(*put.dither, d + i, x + i, y, s[i], alpha);
                else
                    put.put(d + i, s[i], alpha);
            }
        });
    return r.any && !r.lost;
}

bool CBlockVMTC::isSolidOpaque(sBox box) const
{
    if (!isEnable() || !clipping(&box)) return false;
    const int32_t shift = BlockShift(), columns = RepeatSize().x;
    for (int32_t by = box.y >> shift, byEnd = (box.y + box.h - 1) >> shift; by <= byEnd; ++by)
        for (int32_t bx = box.x >> shift, bxEnd = (box.x + box.w - 1) >> shift; bx <= bxEnd; ++bx) {
            const uint64_t word = cells_[size_t(by) * size_t(columns) + size_t(bx)];
            if (IsMemoryWord(word) || (uint32_t(word >> 32) & kAlphaMask) != kAlphaMask) return false;
        }
    return true;
}
