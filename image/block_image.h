// The sparse tiled image behind every layer and selection mask. The image is cut into square
// blocks whose edge (the unit) is a power of two. A block owns memory only once something has
// written into it (it is then committed); until then it has no memory and reads everywhere as one
// solid value. Whole-block writes of one value change that value instead of allocating, and
// uniform blocks can be given back with shrinkMemory.
//
// A block costs one 64-bit word while it is solid: either the solid value, tagged, or the address
// of its memory. That keeps a 10000 x 10000 layer (97969 blocks of 32 x 32) under 800 KB until it
// is painted. The block record SBlockPack is therefore a snapshot made on request, not a stored
// record; changes go through the image (setBlockColor, commitBlock, decommitBlock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/dib_core.h"
#include "image/geometry.h"
#include "base/warning.h"

// A snapshot of one block. vAddr is the block's memory (unit x unit pixels, row stride = unit
// pixels, also for the narrower blocks of the right and bottom edge) or nullptr while solid.
struct SBlockPack {
    sPos bpos{};      // block column and row
    sSize size{};     // (unit, unit): the extent of the memory
    sBox box{};       // the block's pixels in image coordinates, cut at the image edge
    bool commit = false;
    uint32_t bgCol = 0;  // the solid value while not committed (8-bit images use the low byte)
    uint8_t* vAddr = nullptr;
    uint32_t vLength = 0;
    int32_t index = -1;  // row-major index into the block table; -1 for a position off the grid

    bool valid() const { return index >= 0; }
};
using psBlockPack = SBlockPack*;

class CBlockImage;

// Per-cell callbacks of the area iterators. A cell never crosses a block boundary of the image
// that is cut; dpos and box must not be changed. Results are ignored by the iterators.
using fptrBlkFlt = bool (*)(CBlockImage* dst, const sBox* box, uint32_t v0, uint32_t v1);
using fptrBlkEfctTo = bool (*)(CDibCore* dst, CBlockImage* src, const sPos* dpos, const sBox* box,
                               uint32_t v0, uint32_t v1);
using fptrBlkEfctFrom = bool (*)(CBlockImage* dst, CDibCore* src, const sPos* dpos, const sBox* box,
                                 uint32_t v0, uint32_t v1);
using fptrBlkEfct = bool (*)(CBlockImage* dst, CBlockImage* src, const sPos* dpos, const sBox* box,
                             uint32_t v0, uint32_t v1);

// Widens box outward to whole 32-pixel blocks (the alignment of undo records).
void AlignBoxToBlock(sBox* box);

// Block memory is taken from here. Tests limit the number of further allocations that succeed
// (-1: no limit) to exercise the failure paths.
void SetBlockAllocLimitForTest(long allocations);

class CBlockImage {
public:
    virtual ~CBlockImage();
    CBlockImage(const CBlockImage&) = delete;
    CBlockImage& operator=(const CBlockImage&) = delete;

    bool isEnable() const { return enable_; }
    int32_t Width() const { return imageSize_.x; }
    int32_t Height() const { return imageSize_.y; }
    const sSize* PSZ() const { return &imageSize_; }
    uint32_t BlockBytes() const { return unitBytes_; }
    sSize BlockSize() const { return {unit_, unit_}; }
    sSize RepeatSize() const { return repSize_; }
    int32_t BlockUnitSize() const { return unit_; }
    int32_t BlockMask() const { return unit_ - 1; }
    int32_t BlockShift() const { return shift_; }
    uint32_t PixelBytes() const { return pixelBytes_; }
    // Row offsets of one block's memory (row i at byte i x unit x pixel bytes), shared by the
    // block views.
    const int32_t* rowTable() const { return rowTable_.data(); }

    // Discards every block and sets a new geometry with the same unit and pixel size; every block
    // is new and solid with the initial value. The result is also what isEnable reports.
    bool Resize(int32_t w, int32_t h);

    uint32_t getImageDataBytes() const;
    int32_t getCommitBlockCount() const;

    // Block table. Index = column + row x columns; -1 off the grid.
    int32_t blockCount() const { return int32_t(cells_.size()); }
    int32_t blockIndex(int32_t bx, int32_t by) const;
    int32_t blockIndexOfPixel(int32_t x, int32_t y) const;
    SBlockPack blockPack(int32_t index) const;
    sBox blockBox(int32_t index) const;
    bool isCommitted(int32_t index) const { return IsMemoryWord(cells_[size_t(index)]); }
    // The solid value of a block that is not committed (meaningless while committed).
    uint32_t blockColor(int32_t index) const { return uint32_t(cells_[size_t(index)] >> 32); }
    // Sets the solid value of a block that is not committed; ignored for a committed one.
    void setBlockColor(int32_t index, uint32_t value);
    uint8_t* blockMemory(int32_t index) const;

    // Block record of block column bx, row by (invalid pack off the grid). With need the block
    // is committed first; check pack.commit, a failed commit leaves the block solid.
    SBlockPack seekBlockBP(int32_t bx, int32_t by, bool need);
    // Block record of pixel (x, y).
    SBlockPack seekBlock(int32_t x, int32_t y, bool need);

    // Gives the block memory filled with its solid value, so it keeps reading as before. On
    // failure the block stays solid, the warning is shown and false returned.
    bool commitBlock(int32_t index);
    // The same without the fill, for a caller that writes every byte of the block next (a file
    // reader): the block's memory is returned, its bytes undefined until then. The memory is
    // first touched by that caller, on whatever thread it writes from.
    uint8_t* commitBlockForOverwrite(int32_t index);
    // The same for the count blocks from index first, all of them solid: they get one piece of
    // memory, block first + i at the result + i x BlockBytes(), for a reader that fills them in
    // one go. nullptr, and nothing changed, when a block is committed already or no such piece is
    // to be had; the caller then commits them one by one. No warning is raised.
    uint8_t* commitRunForOverwrite(int32_t first, int32_t count);
    // Frees the block's memory; it then reads as its solid value, which the caller sets first.
    bool decommitBlock(int32_t index);

    // Intersect in place with (0, 0, width, height); false when nothing is left.
    bool clipping(sRect* r) const;
    bool clipping(sBox* box) const;
    // True when box (a cell inside the block) covers the whole block, edge blocks included.
    bool blkpkCheckAll(const SBlockPack* pack, const sBox* box) const;
    bool coversBlock(int32_t index, const sBox& cell) const;
    void convToBlockOffset(sPos* pos) const;
    void convToBlockBound(sBox* box) const;

    // Area iteration. Each returns the result of its clipping step: true when anything was visited.
    bool filterArea(sBox* box, uint32_t v0, uint32_t v1, fptrBlkFlt fnFlt);
    bool effectAreaTo(CDibCore* dst, sPos* dstPos, sBox* srcBox, uint32_t v0, uint32_t v1,
                      fptrBlkEfctTo fnEffectTo);
    bool effectAreaFrom(CDibCore* src, sPos* dstPos, sBox* srcBox, uint32_t v0, uint32_t v1,
                        fptrBlkEfctFrom fnEffectFrom);
    bool effectArea(CBlockImage* src, sPos* dstPos, sBox* srcBox, uint32_t v0, uint32_t v1,
                    fptrBlkEfct fnEffect);

    // The same walks with an inline callback: fn(cell) for forCells (cell in image coordinates),
    // fn(dpos, cell) for the others (cell in source coordinates, dpos where the cell lands).
    template <class Fn>
    bool forCells(sBox box, Fn&& fn) const;
    template <class Fn>
    bool forCellsTo(const sSize& dstSize, sPos dpos, sBox srcBox, Fn&& fn) const;
    template <class Fn>
    bool forCellsFrom(const sSize& srcSize, sPos dpos, sBox srcBox, Fn&& fn) const;
    template <class Fn>
    bool forCellsBetween(const CBlockImage& src, sPos dpos, sBox srcBox, Fn&& fn) const;

    // Block-for-block copy of an image of the same unit and pixel size. False when either image
    // is disabled, the kinds differ, or a block cannot be committed.
    bool simpleCopy(const CBlockImage& src);
    // The same for the blocks of a box widened to whole blocks. The offset dpos - box must be a
    // whole number of blocks, else nothing is copied and the result is false.
    bool simpleCopy(const CBlockImage& src, sPos dpos, sBox box);
    // Block di takes what block si of src holds: its memory's bytes, or its solid value. False for
    // an index off either grid, other kinds, or a block that cannot be committed.
    bool copyBlock(int32_t di, const CBlockImage& src, int32_t si);

    // Bounding rectangle, in block columns and rows, of the committed blocks; right < left when
    // there is none.
    sRect getValidateBlock() const;

    // ---- pixel values of either width (the low byte for 8-bit images) ----
    // Value at (x, y); 0 off the block grid. Never commits.
    uint32_t valueAt(int32_t x, int32_t y) const;
    // Commits the block unless it is solid with that very value; false outside the image or when
    // the block cannot be committed.
    bool setValue(int32_t x, int32_t y, uint32_t v);
    // Address of a value for writing, its block committed first; nullptr off the grid or when the
    // block cannot be committed.
    uint8_t* valueAddress(int32_t x, int32_t y);
    // n values of row y from x into out (the part inside the image; returns the count). Never
    // commits.
    int32_t readPixels(int32_t x, int32_t y, void* out, int32_t n) const;
    // n values into row y from x; a run equal to a solid block's value leaves it solid. False when
    // values were lost or the row lies outside.
    bool writePixels(int32_t x, int32_t y, const void* px, int32_t n);

protected:
    // unit must be a power of two from 1 to 4096; anything else leaves the image disabled.
    CBlockImage(int32_t w, int32_t h, uint32_t pixelBytes, int32_t unit, uint32_t initValue);

    // Value of new blocks; changing it affects the blocks of the next Resize.
    uint32_t initValue_ = 0;

    // Address of byte offset (x and mask, y and mask) inside a committed block's memory.
    uint8_t* pixelAddress(int32_t index, int32_t x, int32_t y) const
    {
        return blockMemory(index) +
               (size_t(y & (unit_ - 1)) * size_t(unit_) + size_t(x & (unit_ - 1))) * pixelBytes_;
    }

    // Release every block and the table; the image ends disabled and 0 x 0.
    void release();

    // Runs a writing operation over box with the folding rule: a cell that covers a whole solid
    // block gets solid(value) as its new value; any other cell commits its block and gets
    // pixels(mem, rowStride, cell) with mem at the cell's first pixel. A cell whose block cannot
    // be committed is skipped and makes the result false. The warning is raised once per call.
    template <class Solid, class Pixels>
    bool foldingFilter(sBox box, Solid&& solid, Pixels&& pixels);

    // The word of a block: a solid value is tagged in bit 0, memory addresses are aligned.
    static bool IsMemoryWord(uint64_t w) { return (w & 1) == 0; }
    static uint64_t SolidWord(uint32_t value) { return (uint64_t(value) << 32) | 1; }

    std::vector<uint64_t> cells_;

private:
    bool setGeometry(int32_t w, int32_t h);
    bool buildTable();
    void fillBlockMemory(uint8_t* mem, uint32_t value) const;

    std::vector<int32_t> rowTable_;
    bool enable_ = false;
    uint32_t unitBytes_ = 0;
    uint32_t pixelBytes_ = 0;
    int32_t unit_ = 0;
    int32_t shift_ = 0;
    sSize imageSize_{0, 0};
    sSize repSize_{0, 0};
};

// A flat image (TMTC, TChannel) over the memory of one block, so that flat-image operations work
// inside it. Rows run top-down with a stride of unit pixels, also for edge blocks. It owns
// nothing: the buffer is the block's memory (nullptr, and the view disabled, while the block is
// solid) and the row table is the image's. Made on request; valid until the block is committed,
// released or the image resized.
template <class Flat>
class TBlockView : public Flat {
public:
    TBlockView(const CBlockImage& img, int32_t blockIndex)
        : m_index(blockIndex), m_length(img.BlockBytes())
    {
        this->m_core.m_dwWidth = img.BlockUnitSize();
        this->m_core.m_dwHeight = img.BlockUnitSize();
        this->m_core.m_pBuffer = img.blockMemory(blockIndex);
        this->m_core.m_pTable = const_cast<int32_t*>(img.rowTable());
    }
    ~TBlockView() override { TBlockView::freeMembers(); }

    using Flat::Resize;
    bool Resize(int32_t, int32_t) override { return false; }
    uint32_t getImageDataBytes() const override { return m_length; }
    int32_t getSkipLineSize() const override { return this->m_core.m_dwWidth; }

    int32_t blockIndex() const { return m_index; }

protected:
    void freeMembers() override { this->m_core = {}; }

private:
    int32_t m_index;
    uint32_t m_length;
};

// ---- template walks ----

namespace blockwalk {

// Calls fn(cell) for the cells of box cut at multiples of unit (in box coordinates + origin
// offset: the cut positions are where (v + offset) is a multiple of unit).
template <class Fn>
inline void CutBox(const sBox& box, int32_t unit, int32_t offX, int32_t offY, Fn&& fn)
{
    const int32_t mask = unit - 1;
    for (int32_t y = box.y, yEnd = box.y + box.h; y < yEnd;) {
        int32_t bh = unit - ((y + offY) & mask);
        if (bh > yEnd - y) bh = yEnd - y;
        for (int32_t x = box.x, xEnd = box.x + box.w; x < xEnd;) {
            int32_t bw = unit - ((x + offX) & mask);
            if (bw > xEnd - x) bw = xEnd - x;
            fn(sBox{x, y, bw, bh});
            x += bw;
        }
        y += bh;
    }
}

}  // namespace blockwalk

bool ClipBlockBlt(const sSize& dstSize, const sSize& srcSize, sPos& dpos, sBox& box);

template <class Fn>
bool CBlockImage::forCells(sBox box, Fn&& fn) const
{
    if (!enable_ || !clipping(&box)) return false;
    blockwalk::CutBox(box, unit_, 0, 0, fn);
    return true;
}

template <class Fn>
bool CBlockImage::forCellsTo(const sSize& dstSize, sPos dpos, sBox srcBox, Fn&& fn) const
{
    if (!enable_ || !ClipBlockBlt(dstSize, imageSize_, dpos, srcBox)) return false;
    blockwalk::CutBox(srcBox, unit_, 0, 0, [&](const sBox& cell) {
        const sPos p{dpos.x + (cell.x - srcBox.x), dpos.y + (cell.y - srcBox.y)};
        fn(p, cell);
    });
    return true;
}

template <class Fn>
bool CBlockImage::forCellsFrom(const sSize& srcSize, sPos dpos, sBox srcBox, Fn&& fn) const
{
    if (!enable_ || !ClipBlockBlt(imageSize_, srcSize, dpos, srcBox)) return false;
    // Cut in source coordinates at the destination's block boundaries.
    const int32_t offX = dpos.x - srcBox.x, offY = dpos.y - srcBox.y;
    blockwalk::CutBox(srcBox, unit_, offX, offY, [&](const sBox& cell) {
        fn(sPos{cell.x + offX, cell.y + offY}, cell);
    });
    return true;
}

template <class Fn>
bool CBlockImage::forCellsBetween(const CBlockImage& src, sPos dpos, sBox srcBox, Fn&& fn) const
{
    if (!enable_ || !src.enable_ || !ClipBlockBlt(imageSize_, src.imageSize_, dpos, srcBox))
        return false;
    const int32_t offX = dpos.x - srcBox.x, offY = dpos.y - srcBox.y;
    // First at the source's blocks, then at the destination's: every cell lies in one block of
    // each image, whatever their units.
    blockwalk::CutBox(srcBox, src.unit_, 0, 0, [&](const sBox& outer) {
        blockwalk::CutBox(outer, unit_, offX, offY, [&](const sBox& cell) {
            fn(sPos{cell.x + offX, cell.y + offY}, cell);
        });
    });
    return true;
}

template <class Solid, class Pixels>
bool CBlockImage::foldingFilter(sBox box, Solid&& solid, Pixels&& pixels)
{
    CWarningBatch oneWarning;
    bool lost = false;
    const bool any = forCells(box, [&](const sBox& cell) {
        const int32_t idx = blockIndexOfPixel(cell.x, cell.y);
        if (!isCommitted(idx) && coversBlock(idx, cell)) {
            setBlockColor(idx, solid(blockColor(idx)));
            return;
        }
        if (!commitBlock(idx)) {
            lost = true;
            return;
        }
        pixels(pixelAddress(idx, cell.x, cell.y), unit_, cell);
    });
    return any && !lost;
}
