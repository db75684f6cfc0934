// The 8-bit tiled image: selection masks (0 not selected, 255 selected, soft edges between) and
// their reduced levels. New blocks read as 0; an empty or a full selection costs no block memory.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/block_image.h"
#include "image/channel.h"
#include "image/pixel_put.h"
#include "image/tmtc.h"

class CBlockVMTC;
class CBlockVCH;

inline constexpr int32_t kBlockVCHUnit = 64;

// The view of one block of an 8-bit tiled image (see TBlockView). Unlike a plain TChannel its
// rows run top-down.
class TVChannel : public TBlockView<TChannel> {
public:
    TVChannel(const CBlockVCH& img, int32_t blockIndex);
};

class CBlockVCH : public CBlockImage {
public:
    explicit CBlockVCH(int32_t w, int32_t h, int32_t blockSize = kBlockVCHUnit);
    static std::unique_ptr<CBlockVCH> CreateCopy(const CBlockVCH& src);

    uint32_t BgAlpha() const { return initValue_; }

    // ---- value access; reads never commit ----
    // Value at (x, y); 0 off the block grid.
    uint32_t getColor(int32_t x, int32_t y) const { return valueAt(x, y); }
    uint32_t PixelGet(int32_t x, int32_t y) const;   // clamped into the image
    uint32_t pixelGet2(int32_t x, int32_t y) const;  // 0 outside the image
    // Commits the block unless it is solid with that value; false outside or when lost.
    bool setPixel(int32_t x, int32_t y, uint32_t col) { return setValue(x, y, col); }
    // Address for writing, block committed first; nullptr off the grid or when lost.
    uint8_t* seekPixelNC(int32_t x, int32_t y) { return valueAddress(x, y); }
    uint8_t* seekPixel(int32_t x, int32_t y);

    int32_t readRow(int32_t x, int32_t y, uint8_t* out, int32_t n) const { return readPixels(x, y, out, n); }
    bool writeRow(int32_t x, int32_t y, const uint8_t* px, int32_t n) { return writePixels(x, y, px, n); }

    // ---- fills and XOR; false when the area misses the image or pixels were lost ----
    bool fillArea(const sBox& box, uint32_t color);
    // r is replaced by the clipped area.
    bool fillArea(sRect* r, uint32_t color);
    bool effectXor(const sBox& box, uint32_t mask);
    bool FilterXor(uint32_t mask);
    // Fills the bands of the image around r; true when any band was filled.
    bool fillOutside(const sRect& r, uint32_t val);
    bool fillOutside(const sBox& box, uint32_t val) { return fillOutside(BoxToRect(box), val); }

    // ---- copies between masks ----
    // Combines the values of src's box into this image at dpos through fnPut; a solid source
    // block over a whole solid destination block folds.
    bool copyArea(const CBlockVCH& src, sPos dpos, sBox box, fptrMixPixel1 fnPut);
    bool copyArea(const CBlockVCH& src, sPos dpos, sBox box);
    bool copyArea(const CBlockVCH& src, int32_t dx, int32_t dy);

    // ---- copies to and from flat channels ----
    // Writes box of src at dpos, committing the blocks met (a run equal to a solid block's value
    // leaves it solid). False when nothing is left after clipping or pixels were lost.
    bool copy(const TChannel& src, sPos dpos, sBox box);
    bool copy(const TChannel& src, int32_t dx, int32_t dy);
    // Draws box of this image into dst at dpos; solid blocks are filled with their value, or
    // skipped when fast and the value is 0. Never commits.
    bool copyTo(TChannel& dst, sPos dpos, sBox box, bool fast) const;
    bool copyTo(TChannel& dst, int32_t dx, int32_t dy, bool fast) const;

    // Diagnostic dump: the values as an 8-bit grey BMP.
    bool saveBmp(const std::filesystem::path& path) const;

    // The view of one block (see TVChannel).
    TVChannel view(int32_t blockIndex) const { return TVChannel(*this, blockIndex); }

    // ---- queries and housekeeping ----
    bool findBlockRect(sRect* r) const;
    bool findRect(sRect* r) const;
    int32_t shrinkMemory();
    sRect getValidateRect() const;

    int32_t copyLine(int32_t x, int32_t y, const uint8_t* src, int32_t len);
    int32_t getLine(int32_t x, int32_t y, uint8_t* dst, int32_t len) const;

    // ---- mask building: one-pixel dilation (3 x 3 maximum) and erosion (3 x 3 minimum) ----
    // The dilations reach one pixel beyond src's blocks, so a selection touching a block edge
    // grows into the empty neighbour. makeInflateFast_Old keeps the older rectangle (src's
    // blocks only) for the playback of recordings made with it.
    bool makeInflate(const CBlockVCH& src);
    bool makeDeflate(const CBlockVCH& src);
    bool makeInflateFast(const CBlockVCH& src);
    bool makeInflateFast_Old(const CBlockVCH& src);
    bool makeDeflateFast(const CBlockVCH& src);

    // value := (Y x A) div 255 of tc's pixel (Y its luminance, 255 - Y with inv, A its alpha),
    // over tc's size clipped to this image. Reads tc without committing it.
    bool makeFromValue(const CBlockVMTC& tc, bool inv);
    // value := alpha of tc's pixel, over tc's size clipped to this image.
    bool makeFromMask(const CBlockVMTC& tc);
    // The whole image cleared to 0, then the same values of a flat tc placed at dpos; false
    // (nothing cleared) when tc misses the image.
    bool makeFromValue(const TMTC& tc, sPos dpos, bool inv);
    bool makeFromMask(const TMTC& tc, sPos dpos);

    // Box-filter reduction as for the 32-bit image, values read with pixelGet2; each written
    // pixel is grey (blue = green = red = the mean) with alpha 0.
    void FilterSmallenPart(TMTC& dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy,
                           int32_t simgW, int32_t simgH) const;

    // 4 x 4 point sampling into a smaller mask, then dst.shrinkMemory().
    void FilterSmallenHQ(CBlockVCH& dst) const;

private:
    bool makeMorph(const CBlockVCH& src, const sRect& area, bool dilate);
    bool makeMorphFast(const CBlockVCH& src, const sRect& area, bool dilate);
    template <class Fn>
    bool makeFromFlat(const TMTC& tc, sPos dpos, Fn&& value);
    template <class Fn>
    bool makeFromTiled(const CBlockVMTC& tc, Fn&& value);
};

// Half-size reduction of a committed block into the same-index block of the next reduced level:
// each byte is the bitwise OR of its 2 x 2 source bytes, so no selected pixel is lost.
void ReduceBlockOr8(const SBlockPack* dst, const SBlockPack* src);
