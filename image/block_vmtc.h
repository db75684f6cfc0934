// The 32-bit tiled image: the pixels of every layer, of its reduced copies, of undo snapshots and
// filter backups. Pixels are sBGRA words; a new block reads as the initial colour, white with
// alpha 0, unless the owner sets another.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/blend_kernels.h"
#include "image/block_image.h"
#include "image/block_vmtc_blt.h"
#include "image/channel.h"
#include "image/dyn_array.h"
#include "base/pixel.h"
#include "image/tmtc.h"

inline constexpr uint32_t kBlockVMTCInitColor = 0x00FFFFFF;
inline constexpr int32_t kBlockVMTCUnit = 32;

class CBlockVMTC;

// The view of one block of a 32-bit tiled image (see TBlockView).
class TVMTC : public TBlockView<TMTC> {
public:
    TVMTC(const CBlockVMTC& img, int32_t blockIndex);
};

class CBlockVMTC : public CBlockImage {
public:
    explicit CBlockVMTC(int32_t w, int32_t h, int32_t blockSize = kBlockVMTCUnit);
    // A new image of src's size and unit holding the same blocks; nullptr when it cannot be made.
    static std::unique_ptr<CBlockVMTC> CreateCopy(const CBlockVMTC& src);

    // Colour of the blocks of the next Resize.
    uint32_t BgCol() const { return initValue_; }
    void setBgCol(uint32_t c) { initValue_ = c; }

    // ---- pixel access; reads never commit ----
    // Pixel (x, y); 0 off the block grid.
    uint32_t getColor(int32_t x, int32_t y) const { return valueAt(x, y); }
    // getColor inside the image, the initial colour outside it.
    uint32_t getColor2(int32_t x, int32_t y) const;
    // Clamped into the image.
    uint32_t PixelGet(int32_t x, int32_t y) const;
    // Luminance of the pixel; the position must lie inside the image.
    uint8_t PixelGetY(int32_t x, int32_t y) const;
    // Commits the block unless it is solid with that very colour; false when the position is
    // outside the image or the block cannot be committed.
    bool setPixel(int32_t x, int32_t y, uint32_t col) { return setValue(x, y, col); }
    // Address of a pixel for writing, its block committed first; nullptr outside the block grid or
    // when the block cannot be committed.
    sBGRA* seekPixelNC(int32_t x, int32_t y) { return reinterpret_cast<sBGRA*>(valueAddress(x, y)); }
    sBGRA* seekPixel(int32_t x, int32_t y);

    // Reads n pixels of row y from x into out (the part inside the image; returns the count).
    int32_t readRow(int32_t x, int32_t y, uint32_t* out, int32_t n) const { return readPixels(x, y, out, n); }
    // Writes n pixels into row y from x, committing; false when pixels were lost.
    bool writeRow(int32_t x, int32_t y, const uint32_t* px, int32_t n) { return writePixels(x, y, px, n); }

    // ---- in-place area operations ----
    // Each returns false when the area misses the image or a block it had to commit could not be;
    // a cell that covers a whole solid block only changes that block's value.
    bool maskImage(const sBox& box, uint32_t mask, uint32_t data);
    bool fillImage(const sBox& box, uint32_t color);  // colour bytes replaced, alpha kept
    bool fillImageAll(uint32_t color);
    bool setAlpha(const sBox& box, uint32_t val);  // alpha replaced, colour kept
    bool setAlphaAll(uint32_t val);
    bool effectXor(const sBox& box, uint32_t mask);
    bool FilterXor(uint32_t mask);
    // Every pixel := val without committing anything.
    void PixelFill(uint32_t val);

    // ---- housekeeping and queries ----
    // Releases committed blocks whose unit x unit pixels are all equal; with shrinkTransparent
    // also those whose pixels all have alpha 0 (they read as $00FFFFFF afterwards). Returns the
    // number released. The second form visits only the blocks that rect touches (nullptr: all).
    int32_t shrinkMemory(bool shrinkTransparent);
    int32_t shrinkMemory(const sRect* rect, bool shrinkTransparent);
    // Union of the full squares of committed blocks and of solid blocks with alpha; not clipped.
    bool findBlockRect(sRect* r) const;
    // The same, a committed block counting only when some pixel of its memory has alpha.
    bool findVisibleRect(sRect* r) const;
    // Tight bounding rectangle of the pixels with alpha; false (r unchanged) when there is none.
    bool findRect(sRect* r) const;
    // The same inside searchRect, written to found.
    bool findRect(const sRect* searchRect, sRect* found) const;

    // ---- row access: byte ch (0 blue .. 3 alpha) of len pixels of row y ----
    int32_t copyLine(int32_t x, int32_t y, int32_t ch, const uint8_t* src, int32_t len);
    // 1-bit row, most significant bit first: set bit black, clear bit white; alpha kept.
    int32_t copyLine1(int32_t x, int32_t y, const uint8_t* src, int32_t blen);
    int32_t getLine(int32_t x, int32_t y, int32_t ch, uint8_t* dst, int32_t len) const;

    // ---- geometry ----
    bool flipLR(const sBox& box);
    bool flipTB(const sBox& box);
    bool rot180(const sBox& box);
    // Writes this image turned by 90 degrees (right = clockwise) into dst at ofs; what falls
    // outside dst is dropped. False when dst blocks could not be committed.
    bool rot90(const sPos& ofs, CBlockVMTC& dst, bool right) const;
    bool makeRotateRight(const sPos& ofs, CBlockVMTC& dst) const { return rot90(ofs, dst, true); }
    bool makeRotateLeft(const sPos& ofs, CBlockVMTC& dst) const { return rot90(ofs, dst, false); }

    // The same into a flat image of height x width.
    void makeRotateRight(TMTC& dst) const;
    void makeRotateLeft(TMTC& dst) const;
    void rot90(TMTC& dst, bool right) const { right ? makeRotateRight(dst) : makeRotateLeft(dst); }

    // Reduction of the whole image into dst by 4 x 4 point sampling, then dst.shrinkMemory(false).
    void FilterSmallenHQ(CBlockVMTC& dst) const;
    // Box-filter reduction of the source area (sx, sy, simgW, simgH) mapped onto all of dst; only
    // the pixels of the rectangle (dx, dy, dw, dh) are written.
    void FilterSmallenPart(TMTC& dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy,
                           int32_t simgW, int32_t simgH) const;
    // Nearest-neighbour preview of a docw x doch area into the rectangle of dst.
    void makePreview(TMTC& dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy,
                     int32_t docw, int32_t doch) const;

    // Diagnostic dumps: the image as a 24-bit BMP, its alpha bytes as an 8-bit grey BMP.
    bool saveBmp(const std::filesystem::path& path) const;
    bool saveBmpAlpha(const std::filesystem::path& path) const;

    // The view of one block (see TVMTC).
    TVMTC view(int32_t blockIndex) const { return TVMTC(*this, blockIndex); }

    // ---- blits and compositing (block_vmtc_blt.cpp) ----
    // Flat destinations and sources are 32-bit images (TMTC, TTC); rows are walked with each
    // image's own row step. Reads of this image never commit a block; a solid block behaves
    // exactly as a block filled with its colour. Each returns false when nothing is left after
    // clipping; writers into this image also when a block could not be committed.

    // Into a flat image. alpha 255 copies, 0 does nothing, else the colour is blended with that
    // coverage and the destination alpha kept; fast skips solid blocks with alpha 0.
    bool bltTo(CDibCore& dst, sPos dpos, sBox box, uint32_t alpha, bool fast) const;
    bool bltTo(CDibCore& dst, int32_t dx, int32_t dy, uint32_t alpha, bool fast) const;
    // Raw copy, alpha included.
    void CopyToEx(CDibCore& dst, sPos dpos, sBox box) const;
    // blend(dst pixel, src pixel, (alpha x src alpha x 32897) >> 23); nothing when alpha is 0.
    void bltToEx(CDibCore& dst, sPos dpos, sBox box, uint32_t alpha, fptrPixelPut4core blend) const;
    // The same with a row routine of that arithmetic (the blend-mode kernels' rows).
    void bltToEx(CDibCore& dst, sPos dpos, sBox box, uint32_t alpha, fptrBlendRow blendRow) const;
    // The same through a dithered put.
    void bltToEx(CDibCore& dst, sPos dpos, sBox box, uint32_t alpha, const SRandomPut& dither) const;
    // Destination alpha := (dA x alpha x 32897) >> 23, then fnPut(dst, src pixel, sA); false when
    // sA is 0.
    bool mixTo(CDibCore& dst, sPos dpos, sBox box, uint32_t dA, uint32_t sA, fptrPixelPut4core fnPut) const;
    // fnPutA(dst, src pixel, opacity) of the layer (dithered when the layer says so); false when
    // the opacity is 0. Solid blocks with alpha 0 are skipped.
    bool layerBltTo(CDibCore& dst, const SLayerBlendAttr& layer, sPos dpos, sBox box, bool part = false) const;
    // fnOldPut(dst, src pixel, opacity).
    bool layerOldBltTo(CDibCore& dst, const SLayerBlendAttr& layer, sPos dpos, sBox box) const;
    // Whether every pixel of box (clipped to the image) lies in a solid block of alpha 255: such
    // an area composes as a plain copy of its colours.
    bool isSolidOpaque(sBox box) const;
    // Destination alpha := MulTable[dA][alpha], then MixPixelEx(dst, src pixel, sA, mix); false
    // when sA is 0.
    bool mixToEx(CDibCore& dst, sPos dpos, sBox box, uint32_t dA, uint32_t sA, const sTCMixParam* mix) const;
    // Channel byte d := d + s - (s x d) div 255 with s = byte type of the pixel.
    bool bltToChannel(TChannel& dst, sPos dpos, sBox box, TChannelType type) const;

    // From a flat image into this one; every block met is committed.
    bool bltFrom(const CDibCore& src, sPos dpos, sBox box, uint32_t alpha);
    bool bltFrom(const CDibCore& src, int32_t dx, int32_t dy, uint32_t alpha);
    // The source put by its own alpha (PixelPutBySrcAlpha at 255); alpha is not used.
    bool mixFrom(const CDibCore& src, sPos dpos, sBox box, uint32_t alpha);
    // fnPut(dst, col, channel value).
    bool bltFromCH(const TChannel& src, sPos dpos, sBox box, uint32_t col, fptrPixelPut4core fnPut);
    // blend(dst, src pixel, (alpha x src alpha x 32897) >> 23); true when nothing is left or
    // alpha is 0; false as soon as a block cannot be committed.
    bool bltFromEx(const CDibCore& src, sPos dpos, sBox box, uint32_t alpha, fptrPixelPut4core blend);

    // From another tiled image into this one; solid results over whole solid blocks fold.
    bool copyArea(const CBlockVMTC& src, sPos dpos, sBox box);
    bool copyArea(const CBlockVMTC& src);
    // bltWithEx with MixPixelStd.
    bool copyArea(const CBlockVMTC& src, sPos dpos, sBox box, uint32_t srcAlpha);
    // fnPutA(dst, src pixel, opacity) of the layer; no dither.
    bool layerBlt(const CBlockVMTC& src, const SLayerBlendAttr& layer, sPos dpos, sBox box);
    bool layerBlt(const CBlockVMTC& src, const SLayerBlendAttr& layer, int32_t dx, int32_t dy);
    // Destination alpha scaled by dA, then fnPut(dst, src pixel, sA); false when sA is 0.
    bool mixWith(const CBlockVMTC& src, sPos dpos, sBox box, uint32_t dA, uint32_t sA, fptrPixelPut4core fnPut);
    bool mixWithEx(const CBlockVMTC& src, sPos dpos, sBox box, uint32_t dA, uint32_t sA, const sTCMixParam* mix);
    // This image is the source: fnOldPut(dst, src pixel, opacity) into dst, then the cells'
    // alpha := 255.
    bool oldBltTo(CBlockVMTC& dst, const SLayerBlendAttr& layer, sPos dpos, sBox box) const;
    // blend(dst, src pixel, (alpha x src alpha x 32897) >> 23); nothing folds. True when nothing
    // is left or alpha is 0; false as soon as a block cannot be committed.
    bool bltWithEx(const CBlockVMTC& src, sPos dpos, sBox box, uint32_t alpha, fptrPixelPut4core blend);
    // bltWithEx where blend is a mode's mix, for a destination that may still be blank: a whole
    // block that reads as one transparent colour takes the committed source block straight into
    // new memory, with no fill first; every other cell goes through bltWithEx.
    bool bltOntoClearEx(const CBlockVMTC& src, sPos dpos, sBox box, uint32_t alpha, fptrPixelPut4core blend);
    // Clipping-group composite: the layer's image src painted with fnPutA at the layer's
    // opacity only where this image is not transparent. False when the opacity is 0.
    bool clipBltBlkTCToLyr(const CBlockVMTC& src, const SLayerBlendAttr& layer, sPos dpos, sBox box,
                           bool part = false);
    bool clipBltBlkTCFrom(const CBlockVMTC& src, sPos dpos, sBox box, uint32_t alpha, const SBlockPut& put);

private:
    // Rewrites the pixels of box through fn(rowIn, rowOut, y) row by row and folds the result.
    template <class Fn>
    bool rewriteBox(sBox box, Fn&& fn);

    // The three walks of the blits (block_vmtc_blt.cpp). Each hands row(d, s, w, x, y) a
    // destination row and a source row of w pixels, x, y being the destination position; a
    // solid source block comes as a row of its colour, so it takes exactly the committed path.
    // skip(solid, colour, ...) drops a cell before anything is done to it.
    struct SWalkResult {
        bool any = false;   // something was left after clipping
        bool lost = false;  // a destination block could not be committed
    };
    // fill(colour, keep, value) may settle a run of a solid block as d := (d and keep) or value
    // (true) when that is exactly what row would give.
    template <class Skip, class Row, class Fill>
    bool walkToFlat(CDibCore& dst, sPos dpos, sBox box, Skip&& skip, Row&& row, Fill&& fill) const;
    template <class Skip, class Row>
    bool walkToFlat(CDibCore& dst, sPos dpos, sBox box, Skip&& skip, Row&& row) const;
    template <class Row>
    SWalkResult walkFromFlat(const CDibCore& src, sPos dpos, sBox box, bool stopAtLoss, Row&& row);
    // fold(bg, colour) may settle a solid source over a whole solid destination block by changing
    // bg (true) instead of committing the block (false).
    // joinRows: row ignores x and y, so a cell that lies in one piece in both images may come
    // as one run of all its rows.
    template <class Skip, class Fold, class Row>
    SWalkResult walkFromTiled(const CBlockVMTC& src, sPos dpos, sBox box, bool stopAtLoss, Skip&& skip, Fold&& fold,
                              Row&& row, bool joinRows = false);
};

// Alpha planes of undo records. GetAlphaPlane clips box to img (the caller sees the clipped box)
// and copies the alphas into a plane of its size; SetAlphaPlane puts the plane's alphas back
// with its top-left corner at the box's origin, clipped to img; SwapAlphaPlane exchanges the
// alphas of a plane of img's size with the image's. Colours stay; false for an empty plane, a
// size mismatch, an area outside the image or pixels that could not be written.
bool GetAlphaPlane(SBytePlane& plane, const CBlockVMTC& img, sBox* box);
bool SetAlphaPlane(const SBytePlane& plane, CBlockVMTC& img, const sBox* box);
bool SwapAlphaPlane(SBytePlane& plane, CBlockVMTC& img);

// Half-size reduction of a committed block into the same-index block of the next reduced level:
// each pixel is the alpha-weighted mean of its 2 x 2 source pixels, alpha rounded up.
void ReduceBlockAlpha2x2(const SBlockPack* dst, const SBlockPack* src);
// The same over block memory: width x rows pixels into dst (row stride width) from the
// 2 width x 2 rows pixels of src (row stride srcStride). A destination pixel whose four alphas are
// all 0 keeps its colour bytes; with blank, dst is memory just taken for a block that read as
// *blank, and every pixel comes out as filling it with *blank and then reducing would make it.
void ReduceBlockMemoryAlpha2x2(sBGRA* dst, const sBGRA* src, int32_t width, int32_t rows, int32_t srcStride,
                               const uint32_t* blank);
