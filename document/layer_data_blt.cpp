// Blits and compositing of a layer with its blend mode, opacity and dither, in the current
// arithmetic and in the older per-pixel arithmetic that recordings of older program versions
// replay, and the rebuild of the reduced levels.
#include <algorithm>

#include "document/layer_blend_table.h"
#include "document/layer_data.h"
#include "image/blend_kernels.h"
#include "image/pixel_put.h"
#include "image/pixel_tables.h"
#include "image/scale_helpers.h"
#include "platform/clock.h"
#include "base/warning.h"
#include "base/worker_pool.h"

namespace {

// Finds pixel (x, y) inside block idx by keeping the low bits of each coordinate. With a block
// edge of 64 and a mask of 63, pixel (70, 130) is column 6 of row 2, which is offset 134. Stepping
// right from the result is valid only up to the block's edge, and the block must be committed, as
// a solid one is known by its colour alone.
inline const sBGRA* BlockRow(const CBlockVMTC& img, int32_t idx, int32_t x, int32_t y)
{
    const int32_t m = img.BlockMask();
    return reinterpret_cast<const sBGRA*>(img.blockMemory(idx)) + size_t(y & m) * size_t(img.BlockUnitSize()) +
           size_t(x & m);
}

inline sBGRA* BlockRowW(CBlockVMTC& img, int32_t idx, int32_t x, int32_t y)
{
    return const_cast<sBGRA*>(BlockRow(img, idx, x, y));
}

// The older two-step mix of one source pixel at opacity t. Unlike MixPixelEx, an opaque
// destination takes the mode's routine directly, which the older compositing relied on.
void MixPixelBefore55(sBGRA* d, uint32_t s, uint32_t t, const sTCMixParam& mix)
{
    const uint32_t sa = ColA(s);
    // With this flag a fully transparent source leaves the pixel alone. Without it the mode's
    // routines still run, with a weight of 0.
    if ((mix.flags & mtfNopSrcTP) && sa == 0) return;
    const uint32_t da = d->A;
    // i is the source alpha scaled by the opacity, and j the alpha of both layers together. For sa
    // = 128, t = 128 and da = 128, i is 64 and j is 128 + 64 - 32 = 160.
    const uint32_t i = (sa * t * kDiv255Mul) >> kDiv255Shift;
    const uint32_t j = da + i - ((da * i * kDiv255Mul) >> kDiv255Shift);
    if (da == 255) {
        mix.fnPut2(d, s, i);
        d->A = uint8_t(j);
        return;
    }
    // Both alphas are 0 here, and j divides below.
    if (j == 0) return;
    sBGRA w;
    // The accumulator starts from the source colour or from the mode's constant. The destination
    // goes in first at its own alpha and the source second at i; the order matters because the
    // second routine works on what the first one left.
    w.all = (mix.flags & mtfInitSrc) ? s : mix.c0.all;
    mix.fnPut1(&w, d->all, da);
    mix.fnPut2(&w, s, i);
    // The sums in w are weighted by coverage, so they are scaled back by 255 / j to plain colour:
    // 80 at j = 160 becomes 127. The clamp keeps a sum larger than j from wrapping in the byte.
    d->B = uint8_t(std::min<uint32_t>(255, w.B * 255u / j));
    d->G = uint8_t(std::min<uint32_t>(255, w.G * 255u / j));
    d->R = uint8_t(std::min<uint32_t>(255, w.R * 255u / j));
    d->A = uint8_t(j);
}

// fn(dstPixel, srcColour) over every pixel of a tiled source box landing in a flat image; solid
// source blocks with alpha 0 are skipped. False when nothing is left after clipping.
template <class Fn>
bool WalkTiledToFlat(const CBlockVMTC& src, CDibCore& dst, sPos dpos, sBox box, Fn&& fn)
{
    // The rows are written as four-byte pixels, so a flat image of another depth is refused.
    if (!dst.isEnable() || dst.getPixelBytes() != 4) return false;
    return src.forCellsTo(*dst.PSZ(), dpos, box, [&](const sPos& p, const sBox& c) {
        // One block is looked up for the whole cell from its top left pixel, which relies on no
        // cell crossing a block edge of the source.
        const int32_t idx = src.blockIndexOfPixel(c.x, c.y);
        if (!src.isCommitted(idx)) {
            const uint32_t s = src.blockColor(idx);
            if (ColA(s) == 0) return;
            for (int32_t y = 0; y < c.h; ++y) {
                sBGRA* d = reinterpret_cast<sBGRA*>(dst.seek(p.x, p.y + y));
                for (int32_t x = 0; x < c.w; ++x) fn(d + x, s);
            }
            return;
        }
        // Pixels with alpha 0 inside a committed block do reach fn, unlike those of a solid block,
        // so fn has to cope with them itself.
        for (int32_t y = 0; y < c.h; ++y) {
            const sBGRA* s = BlockRow(src, idx, c.x, c.y + y);
            sBGRA* d = reinterpret_cast<sBGRA*>(dst.seek(p.x, p.y + y));
            for (int32_t x = 0; x < c.w; ++x) fn(d + x, s[x].all);
        }
    });
}

// The same between two tiled images; every destination block met is committed. False when a
// block could not be committed.
template <class Fn>
bool WalkTiledToTiled(const CBlockVMTC& src, CBlockVMTC& dst, sPos dpos, sBox box, Fn&& fn)
{
    bool ok = true;
    const bool any = dst.forCellsBetween(src, dpos, box, [&](const sPos& p, const sBox& c) {
        const int32_t sidx = src.blockIndexOfPixel(c.x, c.y);
        const bool solid = !src.isCommitted(sidx);
        const uint32_t sc = solid ? src.blockColor(sidx) : 0;
        // sc is also 0 for a committed block, so the test needs solid as well.
        if (solid && ColA(sc) == 0) return;
        const int32_t didx = dst.blockIndexOfPixel(p.x, p.y);
        // The commit comes after the skip above, so an empty source block costs the destination no
        // memory. A failed commit loses this cell only: the walk goes on and the failure is
        // reported at the end.
        if (!dst.commitBlock(didx)) {
            ok = false;
            return;
        }
        for (int32_t y = 0; y < c.h; ++y) {
            sBGRA* d = BlockRowW(dst, didx, p.x, p.y + y);
            if (solid) {
                for (int32_t x = 0; x < c.w; ++x) fn(d + x, sc);
            } else {
                const sBGRA* s = BlockRow(src, sidx, c.x, c.y + y);
                for (int32_t x = 0; x < c.w; ++x) fn(d + x, s[x].all);
            }
        }
    });
    (void)any;  // nothing left to draw is no failure
    return ok;
}

}  // namespace

SLayerBlendAttr CLayerData::blendAttr(fptrPixelPut4core putA, bool withDither) const
{
    return blendAttr(putA, withDither, FTransparent);
}

// The opacity is a parameter so that a caller can draw the layer at another strength without
// changing FTransparent.
SLayerBlendAttr CLayerData::blendAttr(fptrPixelPut4core putA, bool withDither, uint8_t opacity) const
{
    SLayerBlendAttr a = MakeLayerBlendAttr(FLayerMode, opacity);
    a.fnPutA = putA;
    // Dither needs both the caller's consent and the layer's own switch. The generator's state is
    // only read here, so drawing twice with an unchanged layer starts from the same key.
    if (withDither && ditherEnable) {
        a.ditherEnable = true;
        a.dither = dither;
        a.ditherKey = dizRand.val;
        a.ditherRangeMin = uint32_t(dizRand.range.min);
        a.ditherRangeMax = uint32_t(dizRand.range.max);
    }
    return a;
}

SLayerBlendAttr CLayerData::modeAttr(bool withDither) const
{
    return blendAttr(LayerParamOf(FLayerMode).fnPutA, withDither);
}

// The fill value comes from the layer's mode, and all levels get the same one, so they agree with
// level 0 without a reduction.
void CLayerData::clearImage()
{
    // Every level is filled: none is left to rebuild.
    dropStaleLevels();
    const uint32_t bg = GetLayerModeBgColor(FLayerMode);
    for (auto& img : FImages)
        if (img) img->fillImageAll(bg);
}

bool CLayerData::bltTo(TMTC& dst, int32_t x, int32_t y) const
{
    if (!imageTC) return false;
    return imageTC->layerBltTo(dst, modeAttr(true), {x, y},
                               SizeToBox(*imageTC->PSZ()));
}

// x and y serve both as the place in dst and as the corner in the layer, so the part lands at the
// coordinates it has in the layer.
bool CLayerData::bltPartTo(TMTC& dst, int32_t x, int32_t y, int32_t w, int32_t h) const
{
    if (!imageTC) return false;
    return imageTC->layerBltTo(dst, modeAttr(true), {x, y}, sBox{x, y, w, h},
                               true);
}

// The older blits ask modeAttr for no dither, so a layer with dither switched on is still drawn
// plain by them.
bool CLayerData::oldBltTo(TMTC& dst, int32_t x, int32_t y) const
{
    if (!imageTC) return false;
    return imageTC->layerOldBltTo(dst, modeAttr(false), {x, y},
                                  SizeToBox(*imageTC->PSZ()));
}

bool CLayerData::oldBltTo(CBlockVMTC& dst, int32_t x, int32_t y) const
{
    if (!imageTC) return false;
    return imageTC->oldBltTo(dst, modeAttr(false), {x, y},
                             SizeToBox(*imageTC->PSZ()));
}

bool CLayerData::oldBltPartTo(TMTC& dst, int32_t x, int32_t y, int32_t w, int32_t h) const
{
    if (!imageTC) return false;
    return imageTC->layerOldBltTo(dst, modeAttr(false), {x, y},
                                  sBox{x, y, w, h});
}

void CLayerData::bltToEx(CDibCore& ADstImage, int32_t AMipmapIndex, sPos ADstPos, sBox ASrcBox,
                         uint32_t AVersion, int32_t AOpacity) const
{
    const CBlockVMTC* img = mipImage(AMipmapIndex);
    // A negative opacity stands for the layer's own; anything else is capped at 255. So -1 gives
    // FTransparent, and 300 gives 255 instead of wrapping to 44.
    const uint8_t op = AOpacity < 0 ? FTransparent : uint8_t(std::min(AOpacity, 255));
    if (!img || op == 0) return;
    const SLayerParam& row = LayerParamOf(FLayerMode);
    // Older versions draw through the mode's fnPutA with the dither carried in the attributes.
    // Newer ones use fnBlt, wrapped by the dither, or the row kernel when there is no dither.
    if (IsMixVersionBefore55(AVersion)) {
        img->layerBltTo(ADstImage, blendAttr(row.fnPutA, true, op), ADstPos, ASrcBox);
        return;
    }
    if (ditherEnable) {
        SRandomPut rnd;
        SetupRandomPut(rnd, row.fnBlt, dizRand, dither);
        img->bltToEx(ADstImage, ADstPos, ASrcBox, op, rnd);
    } else {
        img->bltToEx(ADstImage, ADstPos, ASrcBox, op, GetBlendKernels(FLayerMode)->bltRow);
    }
}

bool CLayerData::mixToEx(CDibCore& ADstImage, int32_t AMipmapIndex, sPos ADstPos, sBox ASrcBox,
                         uint32_t AVersion, int32_t AOpacity) const
{
    const CBlockVMTC* img = mipImage(AMipmapIndex);
    const uint8_t op = AOpacity < 0 ? FTransparent : uint8_t(std::min(AOpacity, 255));
    if (!img || op == 0) return false;
    sPos p = ADstPos;
    sBox b = ASrcBox;
    // p and b are clipped only to learn whether anything lands in the destination, which decides
    // the return value. The calls below get the positions as they came in.
    if (!ADstImage.isEnable() || !ClipBlockBlt(*ADstImage.PSZ(), *img->PSZ(), p, b)) return false;
    const SLayerParam& row = LayerParamOf(FLayerMode);
    if (IsMixVersionBefore55(AVersion)) {
        // A routine made for this pair of modes takes precedence; null means that the general
        // two-step mix has to do the work. Neither way dithers, even when the layer's dither is
        // on.
        if (fptrPixelPut4core pair = FindLegacyMixPair(LM_STD, FLayerMode, AVersion))
            return img->layerBltTo(ADstImage, blendAttr(pair, false, op), ADstPos, ASrcBox);
        // The last argument is true here, while the overload without a level index and
        // mixWithBefore55 pass false, so the mix parameters of these paths must not be assumed to
        // be equal.
        const sTCMixParam mix = MakeLegacyMixParam(LM_STD, FLayerMode, AVersion, true);
        const uint32_t t = op;
        return WalkTiledToFlat(*img, ADstImage, ADstPos, ASrcBox,
                               [&](sBGRA* d, uint32_t s) { MixPixelBefore55(d, s, t, mix); });
    }
    if (ditherEnable) {
        SRandomPut rnd;
        SetupRandomPut(rnd, row.fnMix, dizRand, dither);
        img->bltToEx(ADstImage, ADstPos, ASrcBox, op, rnd);
    } else {
        img->bltToEx(ADstImage, ADstPos, ASrcBox, op, GetBlendKernels(FLayerMode)->mixRow);
    }
    return true;
}

// Mixes level 0 at the layer's own opacity and uses the older arithmetic whatever ver is: there is
// no version test here, so the choice lies with the caller.
bool CLayerData::mixToEx(CDibCore& dst, sPos pos, sBox box, uint32_t ver) const
{
    if (!imageTC || FTransparent == 0) return false;
    if (fptrPixelPut4core pair = FindLegacyMixPair(LM_STD, FLayerMode, ver))
        return imageTC->layerBltTo(dst, blendAttr(pair, false), pos, box);
    const sTCMixParam mix = MakeLegacyMixParam(LM_STD, FLayerMode, ver, false);
    const uint32_t t = FTransparent;
    return WalkTiledToFlat(*imageTC, dst, pos, box, [&](sBGRA* d, uint32_t s) { MixPixelBefore55(d, s, t, mix); });
}

// Expects this layer's imageTC to exist; bltWithExAt and mixWithExAt test it before they call. The
// reduced levels are not rebuilt here, so they lag behind level 0 until updateMipmapCaches runs.
bool CLayerData::mixWithBefore55(const CLayerData& src, sPos dpos, sBox box, uint32_t version, uint32_t opacity)
{
    // Only the low byte counts, so 256 means 0 and not full strength. An opacity of 0 counts as
    // success with nothing drawn.
    const uint32_t t = opacity & 0xFF;
    if (!src.imageTC) return false;
    if (t == 0) return true;
    if (fptrPixelPut4core pair = FindLegacyMixPair(FLayerMode, src.FLayerMode, version))
        return WalkTiledToTiled(*src.imageTC, *imageTC, dpos, box, [&](sBGRA* d, uint32_t s) { pair(d, s, t); });
    const sTCMixParam mix = MakeLegacyMixParam(FLayerMode, src.FLayerMode, version, false);
    return WalkTiledToTiled(*src.imageTC, *imageTC, dpos, box,
                            [&](sBGRA* d, uint32_t s) { MixPixelBefore55(d, s, t, mix); });
}

// The blend routine is that of the source layer's mode, as it is the source that is laid over this
// one. Versions before the limit leave for mixWithBefore55, which looks at both modes.
bool CLayerData::bltWithExAt(const CLayerData& src, sPos dpos, sBox box, uint32_t version, uint32_t opacity)
{
    if (!imageTC || !src.imageTC) return false;
    if (IsMixVersionBefore55(version)) return mixWithBefore55(src, dpos, box, version, opacity);
    return imageTC->bltWithEx(*src.imageTC, dpos, box, opacity & 0xFF, LayerParamOf(src.FLayerMode).fnBlt);
}

bool CLayerData::mixWithExAt(const CLayerData& src, sPos dpos, sBox box, uint32_t version, uint32_t opacity)
{
    if (!imageTC || !src.imageTC) return false;
    if (IsMixVersionBefore55(version)) {
        // On this path the layer itself changes after the mix: its opacity becomes 255 and a mode
        // with mtfNega has its colours inverted. Both happen even when the mix failed or the
        // opacity was 0.
        const bool r = mixWithBefore55(src, dpos, box, version, opacity);
        FTransparent = 255;
        // The flag is read from this layer's mode, not the source's. The mask flips the low three
        // bytes and keeps the top one: 0x80102030 becomes 0x80EFDFCF.
        if (LayerParamOf(FLayerMode).flags & mtfNega) imageTC->FilterXor(0x00FFFFFF);
        return r;
    }
    return imageTC->bltWithEx(*src.imageTC, dpos, box, opacity & 0xFF, LayerParamOf(src.FLayerMode).fnMix);
}

// Passes the source layer's stored opacity; bltWithExAt is the way in for a caller that wants
// another one.
bool CLayerData::bltWithEx(const CLayerData& ASrcLayer, sPos ADstPos, sBox ASrcBox, uint32_t AVersion)
{
    return bltWithExAt(ASrcLayer, ADstPos, ASrcBox, AVersion, ASrcLayer.FTransparent);
}

bool CLayerData::mixWithEx(const CLayerData& ASrcLayer, sPos ADstPos, sBox ASrcBox, uint32_t AVersion)
{
    return mixWithExAt(ASrcLayer, ADstPos, ASrcBox, AVersion, ASrcLayer.FTransparent);
}

bool CLayerData::mixWith(const CLayerData& ld)
{
    // Tested here because the box is taken from ld's image; this layer's own image is tested by
    // the overload called next.
    if (!ld.imageTC) return false;
    return mixWith(ld, {0, 0}, SizeToBox(*ld.imageTC->PSZ()));
}

bool CLayerData::mixWith(const CLayerData& ld, sPos pos, sBox box)
{
    if (!imageTC || !ld.imageTC) return false;
    // The merge is given this layer's opacity as well as the source's, so FTransparent has to be
    // read before it is reset below. Keeping the old value afterwards would apply it a second time
    // when the layer is drawn.
    const bool r =
        imageTC->mixWith(*ld.imageTC, pos, box, FTransparent, ld.FTransparent, GetLayerMergeKernel(ld.FLayerMode));
    FTransparent = 255;
    return r;
}

// ---------------------------------------------------------------- reduced levels

namespace {

// The blocks rebuildMipBlocks walks for the whole image.
sSize LevelBlockGrid(const CBlockVMTC& img)
{
    // Rounds up, so a part block at the edge counts: with a shift of 6, a width of 128 gives 2
    // columns and 129 gives 3. The sizes must be at least 1.
    const int32_t shift = img.BlockShift();
    return {((img.Width() - 1) >> shift) + 1, ((img.Height() - 1) >> shift) + 1};
}

}  // namespace

void CLayerData::updateMipmapCaches()
{
    if (imageTC) updateMipmapCaches(SizeToRect(*imageTC->PSZ()));
}

void CLayerData::updateMipmapCaches(int32_t l, int32_t t, int32_t r, int32_t b)
{
    updateMipmapCaches(sRect{l, t, r, b});
}

void CLayerData::updateMipmapCaches(const sBox& box)
{
    updateMipmapCaches(BoxToRect(box));
}

void CLayerData::updateMipmapCaches(const sRect& rect)
{
    // The revision moves even when the rectangle turns out to lie outside the image.
    // rebuildMipBlocks does not touch it, which is what lets rebuildStaleLevels work unnoticed by
    // those comparing revisions.
    FContentRevision.fetch_add(1, std::memory_order_relaxed);
    rebuildMipBlocks(rect, nullptr);
}

// want holds one byte per block, row by row, over the blocks met by the clipped rectangle, so a
// caller has to build it from the same clipping. Null means all those blocks.
void CLayerData::rebuildMipBlocks(const sRect& rect, const uint8_t* want)
{
    if (!imageTC) return;
    sRect r = rect;
    if (!imageTC->clipping(&r)) return;
    // Every level has the block grid of level 0 with half the block edge, so block (c, r) of
    // level k reduces into block (c, r) of level k + 1, and a block's whole column of levels
    // depends on nothing else.
    const int32_t shift = imageTC->BlockShift();
    // The far edges are exclusive, hence the - 1. With a shift of 6, x from 60 to 129 covers
    // columns 0 to 2, while x from 60 to 128 stops at column 1.
    const int32_t c0 = r.x0 >> shift, c1 = (r.x1 - 1) >> shift;
    const int32_t r0 = r.y0 >> shift, r1 = (r.y1 - 1) >> shift;
    const int32_t cols = c1 - c0 + 1;
    std::vector<sPos> blocks;
    for (int32_t by = r0; by <= r1; ++by)
        for (int32_t bx = c0; bx <= c1; ++bx)
            if (want == nullptr || want[size_t(by - r0) * size_t(cols) + size_t(bx - c0)] != 0) blocks.push_back({bx, by});
    // A level-k+1 block that was solid gets its memory unfilled: the reduction writes every
    // pixel of it as if it had been filled with its solid value first.
    struct SReduce {
        int32_t up, dn;
        bool fresh;
        uint32_t blank;
    };
    std::vector<SReduce> reduce;
    // Levels go from fine to coarse because each one is reduced from the one just finished. The
    // first missing level ends the rebuild.
    for (int32_t k = 0; k < kMaxLayerMip; ++k) {
        CBlockVMTC* up = FImages[size_t(k)].get();
        CBlockVMTC* dn = FImages[size_t(k + 1)].get();
        if (!up || !dn) return;
        const int32_t half = dn->BlockUnitSize();
        const int32_t su = up->BlockUnitSize();
        // Memory is taken and given back on this thread; the reductions, each writing its own
        // block only, run on the pool.
        reduce.clear();
        for (const sPos& b : blocks) {
            const int32_t ui = up->blockIndex(b.x, b.y), di = dn->blockIndex(b.x, b.y);
            if (ui < 0 || di < 0) continue;
            // A solid block reduces to the same solid colour, so the colour is handed down and any
            // memory below is given back.
            if (!up->isCommitted(ui)) {
                dn->decommitBlock(di);
                dn->setBlockColor(di, up->blockColor(ui));
                continue;
            }
            const bool fresh = !dn->isCommitted(di);
            // The old colour has to be read before the commit, after which the block no longer
            // counts as solid. Its new memory is not filled, so the colour travels with the job as
            // the blank value.
            const uint32_t blank = fresh ? dn->blockColor(di) : 0;
            // Without memory there is nothing to write into, so the block is left out of the
            // reductions.
            if (fresh && !dn->commitBlockForOverwrite(di)) continue;
            reduce.push_back({ui, di, fresh, blank});
        }
        // All reductions must have finished when this returns, since the shrinking below and the
        // next level read what they wrote. Inside the lambda r is the job and hides the clipped
        // rectangle.
        worker_pool::ParallelFor(int32_t(reduce.size()), [&](int32_t i) {
            const SReduce& r = reduce[size_t(i)];
            ReduceBlockMemoryAlpha2x2(reinterpret_cast<sBGRA*>(dn->blockMemory(r.dn)),
                                      reinterpret_cast<const sBGRA*>(up->blockMemory(r.up)), half, half, su,
                                      r.fresh ? &r.blank : nullptr);
        });
        if (want == nullptr) {
            // Block numbers are the same in all levels, so only the edge length changes: with half
            // = 32, columns 1 to 2 cover x from 32 to 96 in this level.
            const sRect lr{c0 * half, r0 * half, (c1 + 1) * half, (r1 + 1) * half};
            dn->shrinkMemory(&lr, false);
        } else {
            for (const sPos& b : blocks) {
                const sRect lr{b.x * half, b.y * half, (b.x + 1) * half, (b.y + 1) * half};
                dn->shrinkMemory(&lr, false);
            }
        }
    }
}

// ---------------------------------------------------------------- flat images in and out

bool CLayerData::bltFrom(const TMTC& ASrcImage, sPos ADstPos, sBox ASrcBox, uint32_t AAlpha)
{
    if (!imageTC) return false;
    const bool r = imageTC->bltFrom(ASrcImage, ADstPos, ASrcBox, AAlpha);
    if (r) updateMipmapCaches(sBox{ADstPos.x, ADstPos.y, ASrcBox.w, ASrcBox.h});
    return r;
}

// Works like bltFrom for a caller that knows which rectangles, in this image's coordinates, differ
// from what the image holds. At full opacity only their blocks are copied, so a change missing
// from touched would be lost.
bool CLayerData::bltFromTouched(const TMTC& ASrcImage, sPos ADstPos, sBox ASrcBox, uint32_t AAlpha,
                                const std::vector<sRect>& touched, bool deferLevels)
{
    if (!imageTC) return false;
    FContentRevision.fetch_add(1, std::memory_order_relaxed);
    const sRect whole = BoxToRect(sBox{ADstPos.x, ADstPos.y, ASrcBox.w, ASrcBox.h});
    sRect r = whole;
    std::vector<uint8_t> want;
    const int32_t shift = imageTC->BlockShift();
    int32_t c0 = 0, r0 = 0, cols = 0;
    // want stays empty when the box misses the image, and the steps below take that as the sign
    // that there is no block to handle.
    if (imageTC->clipping(&r)) {
        c0 = r.x0 >> shift;
        r0 = r.y0 >> shift;
        cols = ((r.x1 - 1) >> shift) - c0 + 1;
        const int32_t rows = ((r.y1 - 1) >> shift) - r0 + 1;
        want.assign(size_t(cols) * size_t(rows), 0);
        for (const sRect& t : touched) {
            // Each rectangle is cut to the clipped box first, which keeps the indexes into want
            // within its bounds. Overlapping rectangles just set the same flag again.
            const int32_t x0 = std::max(t.x0, r.x0), y0 = std::max(t.y0, r.y0);
            const int32_t x1 = std::min(t.x1, r.x1), y1 = std::min(t.y1, r.y1);
            if (x0 >= x1 || y0 >= y1) continue;
            for (int32_t by = y0 >> shift; by <= (y1 - 1) >> shift; ++by)
                for (int32_t bx = x0 >> shift; bx <= (x1 - 1) >> shift; ++bx)
                    want[size_t(by - r0) * size_t(cols) + size_t(bx - c0)] = 1;
        }
    }
    bool ok;
    if ((AAlpha & 0xFF) != 255 || want.empty()) {
        ok = imageTC->bltFrom(ASrcImage, ADstPos, ASrcBox, AAlpha);
    } else {
        // A copy of what the image holds already changes nothing: outside the touched blocks
        // only the blocks still solid are committed, as the whole box's copy would, and the
        // touched ones are copied, a run of neighbouring blocks at a time.
        ok = true;
        const int32_t rows = int32_t(want.size()) / cols, unit = imageTC->BlockUnitSize();
        // Turns a place in this image into one in the source. For a target at 100 and a source
        // corner at 10 it is -90, so a run starting at 128 is read from 38.
        const sPos toSrc{ASrcBox.x - ADstPos.x, ASrcBox.y - ADstPos.y};
        CWarningBatch oneWarning;
        for (int32_t i = 0; i < rows; ++i) {
            const int32_t by = r0 + i;
            // The box may begin or end inside a block, so the outer rows are trimmed to it.
            const int32_t y0 = std::max(by * unit, r.y0), y1 = std::min((by + 1) * unit, r.y1);
            for (int32_t j = 0; j < cols;) {
                if (!want[size_t(i) * size_t(cols) + size_t(j)]) {
                    const int32_t idx = imageTC->blockIndex(c0 + j, by);
                    // The call stands before && ok so that it still runs after an earlier failure;
                    // the same holds for the copy of a run below.
                    if (idx >= 0 && !imageTC->isCommitted(idx)) ok = imageTC->commitBlock(idx) && ok;
                    ++j;
                    continue;
                }
                int32_t k = j + 1;
                while (k < cols && want[size_t(i) * size_t(cols) + size_t(k)]) ++k;
                // With a unit of 64 and flags 0 1 1 0 from column 0, j is 1 and k is 3, so a
                // single copy covers x from 64 to 192.
                const int32_t x0 = std::max((c0 + j) * unit, r.x0), x1 = std::min((c0 + k) * unit, r.x1);
                ok = imageTC->bltFrom(ASrcImage, sPos{x0, y0}, sBox{x0 + toSrc.x, y0 + toSrc.y, x1 - x0, y1 - y0}, 255) && ok;
                j = k;
            }
        }
    }
    // A blit that failed part way may have written anywhere in the box.
    if (!ok) {
        updateMipmapCaches(whole);
    } else if (!want.empty() && deferLevels) {
        // A level block depends on its own column of blocks only, so rebuilding it once from the
        // last level 0 gives the bytes that rebuilding it after every write-back would.
        const sSize grid = LevelBlockGrid(*imageTC);
        const int32_t gridCols = grid.x;
        // resize keeps the flags of earlier deferred calls and sets only new entries to 0, so the
        // marks add up until the next rebuild.
        staleLevelBlocks.resize(size_t(grid.x) * size_t(grid.y), 0);
        const int32_t rows = int32_t(want.size()) / cols;
        for (int32_t i = 0; i < rows; ++i)
            for (int32_t j = 0; j < cols; ++j)
                if (want[size_t(i) * size_t(cols) + size_t(j)])
                    staleLevelBlocks[size_t(r0 + i) * size_t(gridCols) + size_t(c0 + j)] = 1;
        // Set after the marks are written: the release store pairs with the acquire load in
        // rebuildStaleLevels.
        levelsStale.store(true, std::memory_order_release);
    } else if (!want.empty()) {
        // r is clipped already, so rebuildMipBlocks arrives at the same block range and the
        // indexes into want agree.
        rebuildMipBlocks(r, want.data());
    }
    return ok;
}

// Forgets pending marks once all levels are filled by other means. The list is emptied too, so
// that the next deferred blit starts from zeros.
void CLayerData::dropStaleLevels()
{
    staleLevelBlocks.clear();
    levelsStale.store(false, std::memory_order_relaxed);
}

void CLayerData::rebuildStaleLevels() const
{
    if (!levelsStale.load(std::memory_order_acquire)) return;
    const std::lock_guard<std::mutex> hold(staleLevelsLock);
    // Another thread may have done the rebuild while this one waited for the lock. A relaxed load
    // is enough here because the mutex already orders the two.
    if (!levelsStale.load(std::memory_order_relaxed)) return;
    const std::vector<uint8_t> want = std::move(staleLevelBlocks);
    // A vector that was moved from is valid but its content is not specified, so it is emptied
    // explicitly.
    staleLevelBlocks.clear();
    // The levels are a cache of level 0: filling it in is no change a reader could see.
    CLayerData& self = const_cast<CLayerData&>(*this);
    if (imageTC) {
        const sSize grid = LevelBlockGrid(*imageTC);
        // No change of content: the revision stays, as readers compare it meanwhile.
        if (want.size() == size_t(grid.x) * size_t(grid.y))
            self.rebuildMipBlocks(SizeToRect(*imageTC->PSZ()), want.data());
        else
            self.rebuildMipBlocks(SizeToRect(*imageTC->PSZ()), nullptr);
    }
    // Cleared last, because a reader that sees false skips the lock and goes straight to the
    // levels.
    levelsStale.store(false, std::memory_order_release);
}

bool CLayerData::bltFromEx(const TMTC& ASrcImage, sPos ADstPos, sBox ASrcBox, uint32_t AAlpha,
                           fptrPixelPut4core ABlendFunc)
{
    if (!imageTC) return false;
    const bool r = imageTC->bltFromEx(ASrcImage, ADstPos, ASrcBox, AAlpha, ABlendFunc);
    if (r) updateMipmapCaches(sBox{ADstPos.x, ADstPos.y, ASrcBox.w, ASrcBox.h});
    return r;
}

void CLayerData::copyTo(TMTC& dst) const
{
    if (imageTC) imageTC->CopyToEx(dst, {0, 0}, SizeToBox(*imageTC->PSZ()));
}

void CLayerData::copyTo(TMTC& dst, const sBox& box) const
{
    // The box's corner is also the target, so the pixels keep their coordinates in dst.
    if (imageTC) imageTC->CopyToEx(dst, {box.x, box.y}, box);
}

// ---------------------------------------------------------------- flat images with a layer's settings

namespace {

// Puts through put, dithered when the layer says so; the dither's positions are those of dst.
template <class Blit>
void WithLayerPut(TMTC& dst, const CLayerData& layer, fptrPixelPut4core put, bool freshDither, Blit&& blit)
{
    if (!layer.ditherEnable) {
        blit(put);
        return;
    }
    SRandomPut rnd;
    // A fresh dither is seeded from the clock, so its pattern can differ from call to call;
    // otherwise the layer's stored state is used and the pattern can be repeated.
    if (freshDither) {
        SRand fresh;
        RandInit(fresh, platform::TimeGetTime(), kDitherRangeMin, kDitherRangeMax);
        SetupRandomPut(rnd, put, fresh, layer.dither);
    } else {
        SetupRandomPut(rnd, put, layer.DitherState(), layer.dither);
    }
    // A put routine receives a pixel's address and not its position, so the target's first pixel
    // and line step are bound for working it out.
    BindRandomPutTarget(rnd, dst.pixelAt(0, 0), dst.getSkipLineSize(), 0, 0);
    // PutRandom has the plain put signature with no room for rnd, so the scope has to be alive
    // while blit runs.
    CRandomPutScope scope(rnd);
    blit(&PutRandom);
}

}  // namespace

void BltImageByLayerParam(TMTC& dst, const TMTC& src, sPos dpos, bool freshDither, uint32_t version,
                          const CLayerData& layer, sBox box)
{
    // An opacity of 0 would draw nothing, so the dither is not even set up.
    const uint32_t t = layer.Trans();
    if (t == 0 || !dst.isEnable() || !src.isEnable()) return;
    const SLayerParam& row = LayerParamOf(layer.Mode());
    if (IsMixVersionBefore55(version)) {
        WithLayerPut(dst, layer, row.fnPutA, freshDither,
                     [&](fptrPixelPut4core put) { src.bltPartEx2(dst, &dpos, &box, t, put); });
        return;
    }
    WithLayerPut(dst, layer, row.fnBlt, freshDither,
                 [&](fptrPixelPut4core put) { src.bltToEx(dst, &dpos, &box, t, put); });
}

// Returns true when there is nothing to draw; only the two-step mix at the end of the older path
// can report a failure. The layer's dither is not used on any path.
bool MixImageByLayerParam(TMTC& dst, const TMTC& src, const CLayerData& layer, uint32_t version, sBox box,
                          sPos dpos)
{
    const uint32_t t = layer.Trans();
    if (!dst.isEnable() || !src.isEnable()) return true;
    sPos p = dpos;
    sBox b = box;
    if (t == 0 || !ClipBltBox(dst.PSZ(), src.PSZ(), &p, &b)) return true;
    if (IsMixVersionBefore55(version)) {
        if (fptrPixelPut4core pair = FindLegacyMixPair(LM_STD, layer.Mode(), version)) {
            src.bltPartEx2NC(dst, &p, &b, t, pair);
            return true;
        }
        const sTCMixParam mix = MakeLegacyMixParam(LM_STD, layer.Mode(), version, false);
        return dst.mixWithEx(src, &p, &b, 255, t, &mix);
    }
    src.bltToEx(dst, &p, &b, t, LayerParamOf(layer.Mode()).fnMix);
    return true;
}
