// The 8-bit tiled image: selection masks (0 not selected, 255 selected, soft edges between) and
// their reduced levels. New blocks read as 0; an empty or a full selection costs no block memory.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/block_image.h"
#include "image/channel.h"
#include "image/pixel_put.h"

class CBlockVMTC;
class CBlockVCH;

inline constexpr int32_t kBlockVCHUnit = 64;

// A TChannel over the memory of one block, so that channel operations work inside it. Unlike a
// plain TChannel its rows run top-down (row stride = unit). It owns nothing: the buffer is the
// block's memory (nullptr, and the view disabled, while the block is solid) and the row table is
// the image's. Made on request; valid until the block is committed, released or the image resized.
class TVChannel : public TChannel {
public:
    TVChannel(const CBlockVCH& img, int32_t blockIndex);
    ~TVChannel() override;

    using TChannel::Resize;
    bool Resize(int32_t, int32_t) override { return false; }
    uint32_t getImageDataBytes() const override { return m_length; }
    int32_t getSkipLineSize() const override { return m_core.m_dwWidth; }

    int32_t blockIndex() const { return m_index; }

protected:
    void freeMembers() override;

private:
    int32_t m_index;
    uint32_t m_length;
};

class CBlockVCH : public CBlockImage {
public:
    explicit CBlockVCH(int32_t w, int32_t h, int32_t blockSize = kBlockVCHUnit);
    static std::unique_ptr<CBlockVCH> CreateCopy(const CBlockVCH& src);

    uint32_t BgAlpha() const { return initValue_; }

    // ---- value access; reads never commit ----
    // Value at (x, y); 0 off the block grid.
    uint32_t getColor(int32_t x, int32_t y) const;
    uint32_t PixelGet(int32_t x, int32_t y) const;   // clamped into the image
    uint32_t pixelGet2(int32_t x, int32_t y) const;  // 0 outside the image
    // Commits the block unless it is solid with that value; false outside or when lost.
    bool setPixel(int32_t x, int32_t y, uint32_t col);
    // Address for writing, block committed first; nullptr off the grid or when lost.
    uint8_t* seekPixelNC(int32_t x, int32_t y);
    uint8_t* seekPixel(int32_t x, int32_t y);

    int32_t readRow(int32_t x, int32_t y, uint8_t* out, int32_t n) const;
    bool writeRow(int32_t x, int32_t y, const uint8_t* px, int32_t n);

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

    // The view of one block (see TVChannel).
    TVChannel view(int32_t blockIndex) const { return TVChannel(*this, blockIndex); }
    const int32_t* rowTable() const { return ytblArray_.data(); }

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

    // 4 x 4 point sampling into a smaller mask, then dst.shrinkMemory().
    void FilterSmallenHQ(CBlockVCH& dst) const;

private:
    std::vector<int32_t> ytblArray_;  // row i of a block at byte i x unit, shared by the views

    bool makeMorph(const CBlockVCH& src, const sRect& area, bool dilate);
    bool makeMorphFast(const CBlockVCH& src, const sRect& area, bool dilate);
};

// Half-size reduction of a committed block into the same-index block of the next reduced level:
// each byte is the bitwise OR of its 2 x 2 source bytes, so no selected pixel is lost.
void ReduceBlockOr8(const SBlockPack* dst, const SBlockPack* src);
