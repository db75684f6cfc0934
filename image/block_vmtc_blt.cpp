// Blits and compositing of the 32-bit tiled image. Every operation walks cells that lie inside
// one block of each tiled image involved and treats a solid block as a block filled with its
// colour: the same per-pixel arithmetic runs on the colour, so a solid block and a committed one
// of the same colour give the same pixels.
#include <algorithm>
#include <vector>

#include "image/block_vmtc.h"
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

// Coverage of a source pixel with its own alpha at an opacity: (alpha x srcA x 32897) >> 23.
inline uint32_t SrcCoverage(uint32_t alpha, uint32_t col)
{
    return (alpha * ColA(col) * kDiv255Mul) >> kDiv255Shift;
}

// Put every pixel of a row: the per-pixel loop with the routine chosen once per row.
inline void PutRow(sBGRA* d, const uint32_t* s, int32_t w, uint32_t a, const SBlockPut& put, int32_t x, int32_t y)
{
    if (put.dither) {
        for (int32_t i = 0; i < w; ++i) PutRandomAt(*put.dither, d + i, x + i, y, s[i], a);
    } else {
        for (int32_t i = 0; i < w; ++i) put.put(d + i, s[i], a);
    }
}

inline void PutRowSolid(sBGRA* d, uint32_t s, int32_t w, uint32_t a, const SBlockPut& put, int32_t x, int32_t y)
{
    if (put.dither) {
        for (int32_t i = 0; i < w; ++i) PutRandomAt(*put.dither, d + i, x + i, y, s, a);
    } else {
        for (int32_t i = 0; i < w; ++i) put.put(d + i, s, a);
    }
}

// The coverage of bltEx: 255 copies the colour bytes and alpha (a plain copy), 0 nothing, anything
// else PutNormal with that constant coverage.
inline void BltExRow(sBGRA* d, const uint32_t* s, int32_t w, uint32_t alpha)
{
    if (alpha == 255) {
        std::copy(s, s + w, reinterpret_cast<uint32_t*>(d));
    } else {
        for (int32_t i = 0; i < w; ++i) PutNormal(d + i, s[i], alpha);
    }
}

inline void BltExRowSolid(sBGRA* d, uint32_t s, int32_t w, uint32_t alpha)
{
    if (alpha == 255) {
        std::fill(reinterpret_cast<uint32_t*>(d), reinterpret_cast<uint32_t*>(d) + w, s);
    } else {
        for (int32_t i = 0; i < w; ++i) PutNormal(d + i, s, alpha);
    }
}

inline void MixRow(sBGRA* d, const uint32_t* s, int32_t w, uint32_t dA, uint32_t sA, fptrPixelPut4core fnPut)
{
    for (int32_t i = 0; i < w; ++i) {
        d[i].A = uint8_t((dA * d[i].A * kDiv255Mul) >> kDiv255Shift);
        fnPut(d + i, s[i], sA);
    }
}

inline void MixRowSolid(sBGRA* d, uint32_t s, int32_t w, uint32_t dA, uint32_t sA, fptrPixelPut4core fnPut)
{
    for (int32_t i = 0; i < w; ++i) {
        d[i].A = uint8_t((dA * d[i].A * kDiv255Mul) >> kDiv255Shift);
        fnPut(d + i, s, sA);
    }
}

inline void BlendExRow(sBGRA* d, const uint32_t* s, int32_t w, uint32_t alpha, fptrPixelPut4core blend)
{
    for (int32_t i = 0; i < w; ++i) blend(d + i, s[i], SrcCoverage(alpha, s[i]));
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

}  // namespace

SLayerBlendAttr MakeLayerBlendAttr(uint32_t mode, uint32_t opacity)
{
    SLayerBlendAttr a;
    a.opacity = opacity & 0xFF;
    const SBlendKernels* k = GetBlendKernels(mode);
    if (!k) k = GetBlendKernels(3);
    a.fnPutA = k->fnPutA;
    switch (mode) {
    case 0: a.fnOldPut = PutMulBySrcAlpha; break;
    case 1: a.fnOldPut = PutAddBySrcAlpha; break;
    case 2: a.fnOldPut = PutSubBySrcAlpha; break;
    default: a.fnOldPut = PixelPutBySrcAlpha; break;
    }
    return a;
}

// ---------------------------------------------------------------- into a flat image

bool CBlockVMTC::bltTo(CDibCore& dst, sPos dpos, sBox box, uint32_t alpha, bool fast) const
{
    if (!Flat32(dst)) return false;
    alpha &= 0xFF;
    return forCellsTo(*dst.PSZ(), dpos, box, [&](const sPos& p, const sBox& c) {
        if (alpha == 0) return;
        const int32_t idx = blockIndexOfPixel(c.x, c.y);
        if (!isCommitted(idx)) {
            const uint32_t s = blockColor(idx);
            if (fast && (s & kAlphaMask) == 0) return;
            for (int32_t j = 0; j < c.h; ++j) BltExRowSolid(FlatRow(dst, p.x, p.y + j), s, c.w, alpha);
            return;
        }
        for (int32_t j = 0; j < c.h; ++j)
            BltExRow(FlatRow(dst, p.x, p.y + j), reinterpret_cast<const uint32_t*>(pixelAddress(idx, c.x, c.y + j)),
                     c.w, alpha);
    });
}

bool CBlockVMTC::bltTo(CDibCore& dst, int32_t dx, int32_t dy, uint32_t alpha, bool fast) const
{
    return bltTo(dst, {dx, dy}, SizeToBox(*PSZ()), alpha, fast);
}

void CBlockVMTC::CopyToEx(CDibCore& dst, sPos dpos, sBox box) const
{
    if (!Flat32(dst)) return;
    forCellsTo(*dst.PSZ(), dpos, box, [&](const sPos& p, const sBox& c) {
        const int32_t idx = blockIndexOfPixel(c.x, c.y);
        if (!isCommitted(idx)) {
            for (int32_t j = 0; j < c.h; ++j) BltExRowSolid(FlatRow(dst, p.x, p.y + j), blockColor(idx), c.w, 255);
            return;
        }
        for (int32_t j = 0; j < c.h; ++j)
            BltExRow(FlatRow(dst, p.x, p.y + j), reinterpret_cast<const uint32_t*>(pixelAddress(idx, c.x, c.y + j)),
                     c.w, 255);
    });
}

void CBlockVMTC::bltToEx(CDibCore& dst, sPos dpos, sBox box, uint32_t alpha, fptrPixelPut4core blend) const
{
    alpha &= 0xFF;
    if (!Flat32(dst) || alpha == 0 || !blend) return;
    forCellsTo(*dst.PSZ(), dpos, box, [&](const sPos& p, const sBox& c) {
        const int32_t idx = blockIndexOfPixel(c.x, c.y);
        if (!isCommitted(idx)) {
            const uint32_t s = blockColor(idx);
            if ((s & kAlphaMask) == 0) return;
            const uint32_t cov = SrcCoverage(alpha, s);
            for (int32_t j = 0; j < c.h; ++j) {
                sBGRA* d = FlatRow(dst, p.x, p.y + j);
                for (int32_t i = 0; i < c.w; ++i) blend(d + i, s, cov);
            }
            return;
        }
        for (int32_t j = 0; j < c.h; ++j)
            BlendExRow(FlatRow(dst, p.x, p.y + j), reinterpret_cast<const uint32_t*>(pixelAddress(idx, c.x, c.y + j)),
                       c.w, alpha, blend);
    });
}

void CBlockVMTC::bltToEx(CDibCore& dst, sPos dpos, sBox box, uint32_t alpha, fptrBlendRow blendRow) const
{
    alpha &= 0xFF;
    if (!Flat32(dst) || alpha == 0 || !blendRow) return;
    // A solid block goes through the same row routine as a row of its colour.
    std::vector<sBGRA> solidRow(static_cast<size_t>(BlockUnitSize()));
    forCellsTo(*dst.PSZ(), dpos, box, [&](const sPos& p, const sBox& c) {
        const int32_t idx = blockIndexOfPixel(c.x, c.y);
        if (!isCommitted(idx)) {
            const uint32_t s = blockColor(idx);
            if ((s & kAlphaMask) == 0) return;
            for (int32_t i = 0; i < c.w; ++i) solidRow[size_t(i)].all = s;
            for (int32_t j = 0; j < c.h; ++j) blendRow(FlatRow(dst, p.x, p.y + j), solidRow.data(), c.w, alpha);
            return;
        }
        for (int32_t j = 0; j < c.h; ++j)
            blendRow(FlatRow(dst, p.x, p.y + j), reinterpret_cast<const sBGRA*>(pixelAddress(idx, c.x, c.y + j)), c.w,
                     alpha);
    });
}

void CBlockVMTC::bltToEx(CDibCore& dst, sPos dpos, sBox box, uint32_t alpha, const SRandomPut& dither) const
{
    alpha &= 0xFF;
    if (!Flat32(dst) || alpha == 0 || !dither.put) return;
    forCellsTo(*dst.PSZ(), dpos, box, [&](const sPos& p, const sBox& c) {
        const int32_t idx = blockIndexOfPixel(c.x, c.y);
        const bool solid = !isCommitted(idx);
        const uint32_t s = solid ? blockColor(idx) : 0;
        if (solid && (s & kAlphaMask) == 0) return;
        for (int32_t j = 0; j < c.h; ++j) {
            sBGRA* d = FlatRow(dst, p.x, p.y + j);
            const uint32_t* src = solid ? nullptr : reinterpret_cast<const uint32_t*>(pixelAddress(idx, c.x, c.y + j));
            for (int32_t i = 0; i < c.w; ++i) {
                const uint32_t col = solid ? s : src[i];
                PutRandomAt(dither, d + i, p.x + i, p.y + j, col, SrcCoverage(alpha, col));
            }
        }
    });
}

bool CBlockVMTC::mixTo(CDibCore& dst, sPos dpos, sBox box, uint32_t dA, uint32_t sA, fptrPixelPut4core fnPut) const
{
    sA &= 0xFF;
    if (!Flat32(dst) || sA == 0 || !fnPut) return false;
    return forCellsTo(*dst.PSZ(), dpos, box, [&](const sPos& p, const sBox& c) {
        const int32_t idx = blockIndexOfPixel(c.x, c.y);
        if (!isCommitted(idx)) {
            for (int32_t j = 0; j < c.h; ++j) MixRowSolid(FlatRow(dst, p.x, p.y + j), blockColor(idx), c.w, dA, sA, fnPut);
            return;
        }
        for (int32_t j = 0; j < c.h; ++j)
            MixRow(FlatRow(dst, p.x, p.y + j), reinterpret_cast<const uint32_t*>(pixelAddress(idx, c.x, c.y + j)), c.w,
                   dA, sA, fnPut);
    });
}

bool CBlockVMTC::layerBltTo(CDibCore& dst, const SLayerBlendAttr& layer, sPos dpos, sBox box, bool) const
{
    const uint32_t op = layer.opacity & 0xFF;
    if (!Flat32(dst) || op == 0 || !layer.fnPutA) return false;
    SRandomPut rnd;
    const SBlockPut put = LayerPut(layer, layer.fnPutA, rnd);
    return forCellsTo(*dst.PSZ(), dpos, box, [&](const sPos& p, const sBox& c) {
        const int32_t idx = blockIndexOfPixel(c.x, c.y);
        if (!isCommitted(idx)) {
            const uint32_t s = blockColor(idx);
            if ((s & kAlphaMask) == 0) return;
            for (int32_t j = 0; j < c.h; ++j) PutRowSolid(FlatRow(dst, p.x, p.y + j), s, c.w, op, put, p.x, p.y + j);
            return;
        }
        for (int32_t j = 0; j < c.h; ++j)
            PutRow(FlatRow(dst, p.x, p.y + j), reinterpret_cast<const uint32_t*>(pixelAddress(idx, c.x, c.y + j)), c.w,
                   op, put, p.x, p.y + j);
    });
}

bool CBlockVMTC::layerOldBltTo(CDibCore& dst, const SLayerBlendAttr& layer, sPos dpos, sBox box) const
{
    const uint32_t op = layer.opacity & 0xFF;
    if (!Flat32(dst) || !layer.fnOldPut) return false;
    const SBlockPut put{layer.fnOldPut, nullptr};
    return forCellsTo(*dst.PSZ(), dpos, box, [&](const sPos& p, const sBox& c) {
        if (op == 0) return;
        const int32_t idx = blockIndexOfPixel(c.x, c.y);
        if (!isCommitted(idx)) {
            const uint32_t s = blockColor(idx);
            if ((s & kAlphaMask) == 0) return;
            for (int32_t j = 0; j < c.h; ++j) PutRowSolid(FlatRow(dst, p.x, p.y + j), s, c.w, op, put, p.x, p.y + j);
            return;
        }
        for (int32_t j = 0; j < c.h; ++j)
            PutRow(FlatRow(dst, p.x, p.y + j), reinterpret_cast<const uint32_t*>(pixelAddress(idx, c.x, c.y + j)), c.w,
                   op, put, p.x, p.y + j);
    });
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
    if (!Flat32(src)) return false;
    CWarningBatch oneWarning;
    bool lost = false;
    const bool any = forCellsFrom(*src.PSZ(), dpos, box, [&](const sPos& p, const sBox& c) {
        if (alpha == 0) return;
        const int32_t idx = blockIndexOfPixel(p.x, p.y);
        if (!commitBlock(idx)) {
            lost = true;
            return;
        }
        for (int32_t j = 0; j < c.h; ++j)
            BltExRow(reinterpret_cast<sBGRA*>(pixelAddress(idx, p.x, p.y + j)),
                     reinterpret_cast<const uint32_t*>(src.seek(c.x, c.y + j)), c.w, alpha);
    });
    return any && !lost;
}

bool CBlockVMTC::bltFrom(const CDibCore& src, int32_t dx, int32_t dy, uint32_t alpha)
{
    return bltFrom(src, {dx, dy}, SizeToBox(*src.PSZ()), alpha);
}

bool CBlockVMTC::mixFrom(const CDibCore& src, sPos dpos, sBox box, uint32_t)
{
    if (!Flat32(src)) return false;
    CWarningBatch oneWarning;
    bool lost = false;
    const SBlockPut put{PixelPutBySrcAlpha, nullptr};
    const bool any = forCellsFrom(*src.PSZ(), dpos, box, [&](const sPos& p, const sBox& c) {
        const int32_t idx = blockIndexOfPixel(p.x, p.y);
        if (!commitBlock(idx)) {
            lost = true;
            return;
        }
        for (int32_t j = 0; j < c.h; ++j)
            PutRow(reinterpret_cast<sBGRA*>(pixelAddress(idx, p.x, p.y + j)),
                   reinterpret_cast<const uint32_t*>(src.seek(c.x, c.y + j)), c.w, 255, put, p.x, p.y + j);
    });
    return any && !lost;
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
    CWarningBatch oneWarning;
    bool lost = false;
    forCellsFrom(*src.PSZ(), dpos, box, [&](const sPos& p, const sBox& c) {
        if (lost) return;
        const int32_t idx = blockIndexOfPixel(p.x, p.y);
        if (!commitBlock(idx)) {
            lost = true;
            return;
        }
        for (int32_t j = 0; j < c.h; ++j)
            BlendExRow(reinterpret_cast<sBGRA*>(pixelAddress(idx, p.x, p.y + j)),
                       reinterpret_cast<const uint32_t*>(src.seek(c.x, c.y + j)), c.w, alpha, blend);
    });
    return !lost;
}

// ---------------------------------------------------------------- between tiled images

bool CBlockVMTC::copyArea(const CBlockVMTC& src, sPos dpos, sBox box)
{
    CWarningBatch oneWarning;
    bool lost = false;
    // Within one image the cells are copied through a buffer, so overlap does no harm.
    std::vector<uint32_t> buf;
    const bool any = forCellsBetween(src, dpos, box, [&](const sPos& p, const sBox& c) {
        const int32_t si = src.blockIndexOfPixel(c.x, c.y), di = blockIndexOfPixel(p.x, p.y);
        if (!src.isCommitted(si)) {
            const uint32_t s = src.blockColor(si);
            if (!isCommitted(di) && coversBlock(di, {p.x, p.y, c.w, c.h})) {
                setBlockColor(di, s);
                return;
            }
            if (!isCommitted(di) && blockColor(di) == s) return;
            if (!commitBlock(di)) {
                lost = true;
                return;
            }
            for (int32_t j = 0; j < c.h; ++j) BltExRowSolid(reinterpret_cast<sBGRA*>(pixelAddress(di, p.x, p.y + j)), s, c.w, 255);
            return;
        }
        if (!commitBlock(di)) {
            lost = true;
            return;
        }
        buf.resize(size_t(c.w) * size_t(c.h));
        for (int32_t j = 0; j < c.h; ++j) {
            const uint32_t* s = reinterpret_cast<const uint32_t*>(src.pixelAddress(si, c.x, c.y + j));
            std::copy(s, s + c.w, buf.data() + size_t(j) * size_t(c.w));
        }
        for (int32_t j = 0; j < c.h; ++j) {
            const uint32_t* s = buf.data() + size_t(j) * size_t(c.w);
            std::copy(s, s + c.w, reinterpret_cast<uint32_t*>(pixelAddress(di, p.x, p.y + j)));
        }
    });
    return any && !lost;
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
    if (!layer.fnPutA) return false;
    CWarningBatch oneWarning;
    bool lost = false;
    const fptrPixelPut4core put = layer.fnPutA;
    const bool any = forCellsBetween(src, dpos, box, [&](const sPos& p, const sBox& c) {
        if (op == 0) return;
        const int32_t si = src.blockIndexOfPixel(c.x, c.y), di = blockIndexOfPixel(p.x, p.y);
        if (!src.isCommitted(si)) {
            const uint32_t s = src.blockColor(si);
            if ((s & kAlphaMask) == 0) return;
            if (!isCommitted(di) && coversBlock(di, {p.x, p.y, c.w, c.h})) {
                sBGRA bg;
                bg.all = blockColor(di);
                put(&bg, s, op);
                setBlockColor(di, bg.all);
                return;
            }
            if (!commitBlock(di)) {
                lost = true;
                return;
            }
            for (int32_t j = 0; j < c.h; ++j) {
                sBGRA* d = reinterpret_cast<sBGRA*>(pixelAddress(di, p.x, p.y + j));
                for (int32_t i = 0; i < c.w; ++i) put(d + i, s, op);
            }
            return;
        }
        if (!commitBlock(di)) {
            lost = true;
            return;
        }
        for (int32_t j = 0; j < c.h; ++j) {
            sBGRA* d = reinterpret_cast<sBGRA*>(pixelAddress(di, p.x, p.y + j));
            const uint32_t* s = reinterpret_cast<const uint32_t*>(src.pixelAddress(si, c.x, c.y + j));
            for (int32_t i = 0; i < c.w; ++i) put(d + i, s[i], op);
        }
    });
    return any && !lost;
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
    CWarningBatch oneWarning;
    bool lost = false;
    const bool any = forCellsBetween(src, dpos, box, [&](const sPos& p, const sBox& c) {
        const int32_t si = src.blockIndexOfPixel(c.x, c.y), di = blockIndexOfPixel(p.x, p.y);
        if (!src.isCommitted(si)) {
            const uint32_t s = src.blockColor(si);
            if (!isCommitted(di) && coversBlock(di, {p.x, p.y, c.w, c.h})) {
                sBGRA bg;
                bg.all = blockColor(di);
                bg.A = MulTable[bg.A][dA];
                fnPut(&bg, s, sA);
                setBlockColor(di, bg.all);
                return;
            }
            if (!commitBlock(di)) {
                lost = true;
                return;
            }
            for (int32_t j = 0; j < c.h; ++j)
                MixRowSolid(reinterpret_cast<sBGRA*>(pixelAddress(di, p.x, p.y + j)), s, c.w, dA, sA, fnPut);
            return;
        }
        if (!commitBlock(di)) {
            lost = true;
            return;
        }
        for (int32_t j = 0; j < c.h; ++j)
            MixRow(reinterpret_cast<sBGRA*>(pixelAddress(di, p.x, p.y + j)),
                   reinterpret_cast<const uint32_t*>(src.pixelAddress(si, c.x, c.y + j)), c.w, dA, sA, fnPut);
    });
    return any && !lost;
}

bool CBlockVMTC::oldBltTo(CBlockVMTC& dst, const SLayerBlendAttr& layer, sPos dpos, sBox box) const
{
    const uint32_t op = layer.opacity & 0xFF;
    const fptrPixelPut4core put = layer.fnOldPut;
    if (!put) return false;
    CWarningBatch oneWarning;
    bool lost = false;
    auto opaqueRow = [](sBGRA* d, int32_t w) {
        for (int32_t i = 0; i < w; ++i) d[i].A = 255;
    };
    const bool any = dst.forCellsBetween(*this, dpos, box, [&](const sPos& p, const sBox& c) {
        const int32_t si = blockIndexOfPixel(c.x, c.y), di = dst.blockIndexOfPixel(p.x, p.y);
        if (!isCommitted(si)) {
            const uint32_t s = blockColor(si);
            // A transparent solid source puts nothing, but its cells end opaque like those of a
            // committed block with transparent pixels.
            const bool paints = (s & kAlphaMask) != 0 && op != 0;
            if (!dst.isCommitted(di)) {
                sBGRA bg;
                bg.all = dst.blockColor(di);
                if (dst.coversBlock(di, {p.x, p.y, c.w, c.h})) {
                    if (paints) put(&bg, s, op);
                    bg.A = 255;
                    dst.setBlockColor(di, bg.all);
                    return;
                }
                if (!paints && bg.A == 255) return;
            }
            if (!dst.commitBlock(di)) {
                lost = true;
                return;
            }
            for (int32_t j = 0; j < c.h; ++j) {
                sBGRA* d = reinterpret_cast<sBGRA*>(dst.pixelAddress(di, p.x, p.y + j));
                if (paints)
                    for (int32_t i = 0; i < c.w; ++i) put(d + i, s, op);
                opaqueRow(d, c.w);
            }
            return;
        }
        if (!dst.commitBlock(di)) {
            lost = true;
            return;
        }
        for (int32_t j = 0; j < c.h; ++j) {
            sBGRA* d = reinterpret_cast<sBGRA*>(dst.pixelAddress(di, p.x, p.y + j));
            const uint32_t* s = reinterpret_cast<const uint32_t*>(pixelAddress(si, c.x, c.y + j));
            if (op != 0)
                for (int32_t i = 0; i < c.w; ++i) put(d + i, s[i], op);
            opaqueRow(d, c.w);
        }
    });
    return any && !lost;
}

bool CBlockVMTC::bltWithEx(const CBlockVMTC& src, sPos dpos, sBox box, uint32_t alpha, fptrPixelPut4core blend)
{
    alpha &= 0xFF;
    if (!blend) return false;
    if (alpha == 0) return true;
    CWarningBatch oneWarning;
    bool lost = false;
    std::vector<uint32_t> buf;
    forCellsBetween(src, dpos, box, [&](const sPos& p, const sBox& c) {
        if (lost) return;
        const int32_t si = src.blockIndexOfPixel(c.x, c.y), di = blockIndexOfPixel(p.x, p.y);
        if (!src.isCommitted(si)) {
            const uint32_t s = src.blockColor(si);
            const uint32_t cov = SrcCoverage(alpha, s);
            if (cov == 0) return;
            if (!commitBlock(di)) {
                lost = true;
                return;
            }
            for (int32_t j = 0; j < c.h; ++j) {
                sBGRA* d = reinterpret_cast<sBGRA*>(pixelAddress(di, p.x, p.y + j));
                for (int32_t i = 0; i < c.w; ++i) blend(d + i, s, cov);
            }
            return;
        }
        if (!commitBlock(di)) {
            lost = true;
            return;
        }
        // Through a buffer: the source may be this very image.
        buf.resize(size_t(c.w) * size_t(c.h));
        for (int32_t j = 0; j < c.h; ++j) {
            const uint32_t* s = reinterpret_cast<const uint32_t*>(src.pixelAddress(si, c.x, c.y + j));
            std::copy(s, s + c.w, buf.data() + size_t(j) * size_t(c.w));
        }
        for (int32_t j = 0; j < c.h; ++j)
            BlendExRow(reinterpret_cast<sBGRA*>(pixelAddress(di, p.x, p.y + j)), buf.data() + size_t(j) * size_t(c.w),
                       c.w, alpha, blend);
    });
    return !lost;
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
    CWarningBatch oneWarning;
    bool lost = false;
    std::vector<uint32_t> buf;
    // Clipped against both images: the source is read only where it has pixels.
    const bool any = forCellsBetween(src, dpos, box, [&](const sPos& p, const sBox& c) {
        const int32_t si = src.blockIndexOfPixel(c.x, c.y), di = blockIndexOfPixel(p.x, p.y);
        const bool solidSrc = !src.isCommitted(si);
        const uint32_t s = solidSrc ? src.blockColor(si) : 0;
        if (!isCommitted(di)) {
            sBGRA bg;
            bg.all = blockColor(di);
            if (bg.A == 0) return;  // fully transparent: the group's base shows nothing here
            if (solidSrc && !put.dither && coversBlock(di, {p.x, p.y, c.w, c.h})) {
                put.put(&bg, s, alpha);
                setBlockColor(di, bg.all);
                return;
            }
            if (!commitBlock(di)) {
                lost = true;
                return;
            }
        }
        if (!solidSrc) {
            buf.resize(size_t(c.w) * size_t(c.h));
            for (int32_t j = 0; j < c.h; ++j) {
                const uint32_t* r = reinterpret_cast<const uint32_t*>(src.pixelAddress(si, c.x, c.y + j));
                std::copy(r, r + c.w, buf.data() + size_t(j) * size_t(c.w));
            }
        }
        for (int32_t j = 0; j < c.h; ++j) {
            sBGRA* d = reinterpret_cast<sBGRA*>(pixelAddress(di, p.x, p.y + j));
            const uint32_t* r = solidSrc ? nullptr : buf.data() + size_t(j) * size_t(c.w);
            for (int32_t i = 0; i < c.w; ++i) {
                if (d[i].A == 0) continue;
                const uint32_t col = solidSrc ? s : r[i];
                if (put.dither)
                    PutRandomAt(*put.dither, d + i, p.x + i, p.y + j, col, alpha);
                else
                    put.put(d + i, col, alpha);
            }
        }
    });
    return any && !lost;
}
