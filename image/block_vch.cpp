/*
 * Keeps a mask as a grid of blocks, each either committed memory with one byte per pixel or a
 * single stored value. Reads ask isCommitted first and fall back on blockColor, so looking at a
 * mask allocates nothing. Copies between masks work on cells that lie inside one block, and leave
 * a block solid when one value covers all of it. Dilation, erosion and the masks made from colour
 * images compute a row into a buffer and hand it to writeRow. Since writing can leave committed
 * blocks that hold one value throughout, shrinkMemory turns those back into solid ones.
 */
#include "image/block_vch.h"

#include "image/block_smallen.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "image/block_vmtc.h"
#include "image/bmp_file.h"
#include "image/pixel_tables.h"

#include "image/color_space.h"

TVChannel::TVChannel(const CBlockVCH& img, int32_t blockIndex) : TBlockView(img, blockIndex) {}

CBlockVCH::CBlockVCH(int32_t w, int32_t h, int32_t blockSize) : CBlockImage(w, h, 1, blockSize, 0) {}

// The copy gets the source's size and block size, so both have the same block grid. The caller
// owns the result, and nullptr covers both a failed creation and a failed copy.
std::unique_ptr<CBlockVCH> CBlockVCH::CreateCopy(const CBlockVCH& src)
{
    auto img = std::make_unique<CBlockVCH>(src.Width(), src.Height(), src.BlockUnitSize());
    if (!img->isEnable() || !img->simpleCopy(src)) return nullptr;
    return img;
}

// ---------------------------------------------------------------- value access

uint32_t CBlockVCH::PixelGet(int32_t x, int32_t y) const
{
    // Tested before the clamp: a width or height of 0 would give std::clamp an upper bound of -1,
    // below its lower bound, which is undefined.
    if (!isEnable()) return 0;
    return getColor(std::clamp(x, 0, Width() - 1), std::clamp(y, 0, Height() - 1));
}

uint32_t CBlockVCH::pixelGet2(int32_t x, int32_t y) const
{
    // The test is against the image size because getColor returns 0 only off the block grid, which
    // can reach further: with 64-pixel blocks an image 100 wide has a grid 128 wide, and columns
    // 100 to 127 must read as 0 here.
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
    return getColor(x, y);
}

// Coordinates outside the image give the address of the nearest edge pixel, so a write through the
// pointer changes that pixel instead of being dropped.
uint8_t* CBlockVCH::seekPixel(int32_t x, int32_t y)
{
    if (!isEnable()) return nullptr;
    return seekPixelNC(std::clamp(x, 0, Width() - 1), std::clamp(y, 0, Height() - 1));
}

// ---------------------------------------------------------------- fills

bool CBlockVCH::fillArea(const sBox& box, uint32_t color)
{
    // Only the low byte of the colour counts: 0x1FF fills with 255.
    const uint8_t v = uint8_t(color);
    // The first function maps the value of a solid block, the second writes the bytes of a cell in
    // block memory. Both must give the same result for a pixel, or the outcome would depend on how
    // its block happens to be stored.
    return foldingFilter(
        box, [v](uint32_t) { return uint32_t(v); },
        [v](uint8_t* mem, int32_t stride, const sBox& cell) {
            for (int32_t j = 0; j < cell.h; ++j) std::memset(mem + size_t(j) * size_t(stride), v, size_t(cell.w));
        });
}

bool CBlockVCH::fillArea(sRect* r, uint32_t color)
{
    if (!clipping(r)) return false;
    return fillArea(RectToBox(*r), color);
}

bool CBlockVCH::effectXor(const sBox& box, uint32_t mask)
{
    const uint8_t m = uint8_t(mask);
    // The stored value arrives as 32 bits, so the mask to 8 bits keeps it equal to what the byte
    // version below would write.
    return foldingFilter(
        box, [m](uint32_t bg) { return (bg ^ m) & 0xFF; },
        [m](uint8_t* mem, int32_t stride, const sBox& cell) {
            for (int32_t j = 0; j < cell.h; ++j) {
                uint8_t* p = mem + size_t(j) * size_t(stride);
                for (int32_t i = 0; i < cell.w; ++i) p[i] ^= m;
            }
        });
}

// Covers the whole image; a mask of 0xFF inverts the selection, turning 255 into 0 and 64 into
// 191.
bool CBlockVCH::FilterXor(uint32_t mask)
{
    return effectXor(SizeToBox(*PSZ()), mask);
}

bool CBlockVCH::fillOutside(const sRect& rect, uint32_t val)
{
    if (!isEnable()) return false;
    const int32_t w = Width(), h = Height();
    // Clamping first keeps the band sizes below from going negative. A rectangle entirely off the
    // image ends up with no width or height at an edge, and the bands then cover the whole image.
    const sRect r{std::clamp(rect.x0, 0, w), std::clamp(rect.y0, 0, h), std::clamp(rect.x1, 0, w),
                  std::clamp(rect.y1, 0, h)};
    // For an image of 100 x 80 and a rectangle from (10, 20) to (60, 50), the bands are rows 0 to
    // 19 and 50 to 79 at full width, then columns 0 to 9 and 60 to 99 at full height. The corners
    // are filled twice, which does no harm as the value is the same. Each fill stands left of the
    // || so that it runs even when any is already true.
    bool any = false;
    if (r.y0 > 0) any = fillArea(sBox{0, 0, w, r.y0}, val) || any;
    if (r.y1 < h) any = fillArea(sBox{0, r.y1, w, h - r.y1}, val) || any;
    if (r.x0 > 0) any = fillArea(sBox{0, 0, r.x0, h}, val) || any;
    if (r.x1 < w) any = fillArea(sBox{r.x1, 0, w - r.x1, h}, val) || any;
    return any;
}

// ---------------------------------------------------------------- copies

bool CBlockVCH::copyArea(const CBlockVCH& src, sPos dpos, sBox box, fptrMixPixel1 fnPut)
{
    if (!fnPut) return false;
    CWarningBatch oneWarning;
    const int32_t sstride = src.BlockUnitSize(), dstride = BlockUnitSize();
    // A cell must lie within one source block and one destination block: both indices are taken
    // from its first pixel and then used for all of it. A return inside the function ends only the
    // current cell.
    return forCellsBetween(src, dpos, box, [&](const sPos& p, const sBox& cell) {
        const int32_t si = src.blockIndexOfPixel(cell.x, cell.y);
        const int32_t di = blockIndexOfPixel(p.x, p.y);
        if (!src.isCommitted(si)) {
            const uint8_t v = uint8_t(src.blockColor(si));
            // Folding needs the cell to cover the whole destination block. Then every pixel has
            // the same two inputs, so one call of fnPut on the stored value stands for all of them
            // and no memory is taken.
            if (!isCommitted(di) && coversBlock(di, {p.x, p.y, cell.w, cell.h})) {
                uint8_t b = uint8_t(blockColor(di));
                fnPut(&b, v);
                setBlockColor(di, b);
                return;
            }
            // The combined value may differ from the rest of the block, so the block needs real
            // bytes. If they cannot be had, this cell is skipped and the walk goes on.
            if (!commitBlock(di)) return;
            uint8_t* d = pixelAddress(di, p.x, p.y);
            for (int32_t j = 0; j < cell.h; ++j, d += dstride)
                for (int32_t i = 0; i < cell.w; ++i) fnPut(d + i, v);
            return;
        }
        if (!commitBlock(di)) return;
        const uint8_t* s = src.pixelAddress(si, cell.x, cell.y);
        uint8_t* d = pixelAddress(di, p.x, p.y);
        // Copying within one image may overlap; rows are walked away from the shift.
        const bool back = &src == this && (p.y > cell.y || (p.y == cell.y && p.x > cell.x));
        for (int32_t jj = 0; jj < cell.h; ++jj) {
            // With back set the last row goes first: moving four rows down by one writes row 3 to
            // row 4 before row 2 lands on row 3.
            const int32_t j = back ? cell.h - 1 - jj : jj;
            const uint8_t* sr = s + size_t(j) * size_t(sstride);
            uint8_t* dr = d + size_t(j) * size_t(dstride);
            // A plain overwrite can move whole rows. It has to be memmove, because a sideways
            // shift within one image makes the two runs overlap.
            if (fnPut == MixCopy1) {
                std::memmove(dr, sr, size_t(cell.w));
            } else {
                for (int32_t i = 0; i < cell.w; ++i) fnPut(dr + i, sr[i]);
            }
        }
    });
}

bool CBlockVCH::copyArea(const CBlockVCH& src, sPos dpos, sBox box)
{
    return copyArea(src, dpos, box, MixCopy1);
}

bool CBlockVCH::copyArea(const CBlockVCH& src, int32_t dx, int32_t dy)
{
    return copyArea(src, {dx, dy}, SizeToBox(*src.PSZ()), MixCopy1);
}

// ---------------------------------------------------------------- flat channels

bool CBlockVCH::copy(const TChannel& src, sPos dpos, sBox box)
{
    if (!src.isEnable()) return false;
    CWarningBatch oneWarning;
    bool ok = true;
    const bool any = forCellsFrom(*src.PSZ(), dpos, box, [&](const sPos& p, const sBox& cell) {
        // Each row is located with its own seek, since a flat channel does not store its rows
        // top-down as the blocks do. writeRow stands left of the && so the remaining rows are
        // still written after one has failed.
        for (int32_t j = 0; j < cell.h; ++j)
            ok = writeRow(p.x, p.y + j, src.seek(cell.x, cell.y + j), cell.w) && ok;
    });
    return any && ok;
}

bool CBlockVCH::copy(const TChannel& src, int32_t dx, int32_t dy)
{
    return copy(src, {dx, dy}, SizeToBox(*src.PSZ()));
}

bool CBlockVCH::copyTo(TChannel& dst, sPos dpos, sBox box, bool fast) const
{
    if (!dst.isEnable()) return false;
    return forCellsTo(*dst.PSZ(), dpos, box, [&](const sPos& p, const sBox& cell) {
        const int32_t idx = blockIndexOfPixel(cell.x, cell.y);
        if (!isCommitted(idx)) {
            const uint8_t v = uint8_t(blockColor(idx));
            // In fast mode these pixels of dst keep what they held, so the result equals a full
            // copy only where dst was already 0.
            if (fast && v == 0) return;
            for (int32_t j = 0; j < cell.h; ++j) std::memset(dst.seek(p.x, p.y + j), v, size_t(cell.w));
            return;
        }
        for (int32_t j = 0; j < cell.h; ++j)
            std::memcpy(dst.seek(p.x, p.y + j), pixelAddress(idx, cell.x, cell.y + j), size_t(cell.w));
    });
}

bool CBlockVCH::copyTo(TChannel& dst, int32_t dx, int32_t dy, bool fast) const
{
    return copyTo(dst, {dx, dy}, SizeToBox(*PSZ()), fast);
}

// ---------------------------------------------------------------- queries

bool CBlockVCH::findBlockRect(sRect* r) const
{
    bool any = false;
    const int32_t unit = BlockUnitSize();
    for (int32_t idx = 0; idx < blockCount(); ++idx) {
        // A committed block counts even if all its bytes are 0, so the result can be larger than
        // the selection; findRect gives the exact bounds at the cost of reading the pixels.
        if (!isCommitted(idx) && (blockColor(idx) & 0xFF) == 0) continue;
        const sBox b = blockBox(idx);
        // The full block size is used, so the rectangle may pass the right and bottom edges: in an
        // image 100 wide with 64-pixel blocks, the second block gives 64 to 128. Callers must clip
        // it before using it for pixel access.
        const sRect q{b.x, b.y, b.x + unit, b.y + unit};
        if (!any) {
            *r = q;
            any = true;
        } else {
            RectUnion(*r, q);
        }
    }
    return any;
}

bool CBlockVCH::findRect(sRect* r) const
{
    if (!isEnable()) return false;
    // Collected locally so that r is left alone when nothing is selected.
    sRect result{};
    bool any = false;
    auto add = [&](const sRect& q) {
        if (!any) {
            result = q;
            any = true;
        } else {
            RectUnion(result, q);
        }
    };
    forCells(SizeToBox(*PSZ()), [&](const sBox& cell) {
        const int32_t idx = blockIndexOfPixel(cell.x, cell.y);
        if (!isCommitted(idx)) {
            if ((blockColor(idx) & 0xFF) != 0) add(BoxToRect(cell));
            return;
        }
        const uint8_t* mem = pixelAddress(idx, cell.x, cell.y);
        // x0 and x1 start in an impossible order, and x1 still at -1 after the loop means the cell
        // holds only zeros.
        int32_t x0 = cell.w, x1 = -1, y0 = -1, y1 = -1;
        for (int32_t j = 0; j < cell.h; ++j) {
            const uint8_t* p = mem + size_t(j) * size_t(BlockUnitSize());
            int32_t first = -1, last = -1;
            for (int32_t i = 0; i < cell.w; ++i)
                if (p[i]) {
                    if (first < 0) first = i;
                    last = i;
                }
            if (first < 0) continue;
            x0 = std::min(x0, first);
            x1 = std::max(x1, last);
            if (y0 < 0) y0 = j;
            y1 = j;
        }
        // The bounds found are inclusive and relative to the cell, and the + 1 makes the right and
        // bottom edges exclusive. In a cell at (64, 0), values in columns 3 to 5 of row 2 give
        // (67, 2) to (70, 3).
        if (x1 >= 0) add({cell.x + x0, cell.y + y0, cell.x + x1 + 1, cell.y + y1 + 1});
    });
    if (any) *r = result;
    return any;
}

// Returns the number of blocks released. No pixel of the image changes its value, but addresses
// obtained earlier from seekPixel or seekPixelNC no longer hold for a released block.
int32_t CBlockVCH::shrinkMemory()
{
    int32_t released = 0;
    for (int32_t idx = 0; idx < blockCount(); ++idx) {
        if (!isCommitted(idx)) continue;
        // Only the bytes inside the image count (see the 32-bit image).
        const sBox b = blockBox(idx);
        const uint8_t* mem = blockMemory(idx);
        // Copied out now because the memory is gone once the block is decommitted, and the value
        // is needed after that as the block's colour.
        const uint8_t v = mem[0];
        bool uniform = true;
        for (int32_t j = 0; j < b.h && uniform; ++j) {
            const uint8_t* p = mem + size_t(j) * size_t(BlockUnitSize());
            uniform = std::all_of(p, p + b.w, [v](uint8_t q) { return q == v; });
        }
        if (!uniform) continue;
        decommitBlock(idx);
        setBlockColor(idx, v);
        ++released;
    }
    return released;
}

sRect CBlockVCH::getValidateRect() const
{
    sRect r = getValidateBlock();
    const int32_t s = BlockShift();
    r.x0 <<= s;
    r.y0 <<= s;
    r.x1 = std::min((r.x1 << s) - 1, Width());
    r.y1 = std::min((r.y1 << s) - 1, Height());
    return r;
}

// ---------------------------------------------------------------- rows

int32_t CBlockVCH::copyLine(int32_t x, int32_t y, const uint8_t* src, int32_t len)
{
    // A start outside the image is refused, not clipped; only the right end is shortened. A result
    // of 0 after a failed write does not mean that nothing was written.
    if (!src || y < 0 || y >= Height() || x < 0 || x >= Width() || len <= 0) return 0;
    len = std::min(len, Width() - x);
    CWarningBatch oneWarning;
    return writeRow(x, y, src, len) ? len : 0;
}

int32_t CBlockVCH::getLine(int32_t x, int32_t y, uint8_t* dst, int32_t len) const
{
    if (!dst) return 0;
    return readRow(x, y, dst, len);
}

// ---------------------------------------------------------------- dilation and erosion

bool CBlockVCH::makeMorph(const CBlockVCH& src, const sRect& area, bool dilate)
{
    // Only the area clipped to this image is written, and pixels around it keep their values. src
    // must be a different image: row y reads row y - 1 of src, which would already hold results.
    sRect r = area;
    if (!clipping(&r)) return false;
    CWarningBatch oneWarning;
    std::vector<uint8_t> row(size_t(r.x1 - r.x0));
    bool ok = true;
    for (int32_t y = r.y0; y < r.y1; ++y) {
        for (int32_t x = r.x0; x < r.x1; ++x) {
            // Starts from the value that cannot win, 0 for a maximum and 255 for a minimum.
            uint32_t v = dilate ? 0 : 255;
            for (int32_t j = -1; j <= 1; ++j)
                for (int32_t i = -1; i <= 1; ++i) {
                    // Reads beyond the edge of src repeat its edge pixels, so an erosion does not
                    // eat into a selection merely because it touches the image border.
                    const uint32_t s = src.PixelGet(x + i, y + j);
                    v = dilate ? std::max(v, s) : std::min(v, s);
                }
            row[size_t(x - r.x0)] = uint8_t(v);
        }
        ok = writeRow(r.x0, y, row.data(), r.x1 - r.x0) && ok;
    }
    return ok;
}

// Gives the values of makeMorph with far fewer reads. A 3 x 3 extreme is the extreme of three row
// extremes, so each source row is first reduced horizontally, and then three neighbouring rows are
// combined.
bool CBlockVCH::makeMorphFast(const CBlockVCH& src, const sRect& area, bool dilate)
{
    sRect r = area;
    if (!clipping(&r) || !src.isEnable()) return false;
    const int32_t w = r.x1 - r.x0;
    std::vector<uint8_t> a, b, c, line, out;
    // All buffers are taken before the first write, so running out of memory here leaves the image
    // as it was.
    try {
        a.resize(size_t(w));
        b.resize(size_t(w));
        c.resize(size_t(w));
        out.resize(size_t(w));
        line.resize(size_t(w) + 2);
    } catch (const std::bad_alloc&) {
        return false;
    }
    CWarningBatch oneWarning;
    const int32_t sw = src.Width(), sh = src.Height();
    // Horizontal 3-wide extreme of source row sy over the columns of r, reads clamped to src.
    auto fill = [&](std::vector<uint8_t>& buf, int32_t sy) {
        sy = std::clamp(sy, 0, sh - 1);
        // line[k] holds source column r.x0 - 1 + k; the part inside src is read in one go.
        const int32_t lo = std::max(r.x0 - 1, 0), hi = std::min(r.x1 + 1, sw);
        if (hi > lo) src.readRow(lo, sy, line.data() + (lo - (r.x0 - 1)), hi - lo);
        // Fills the columns that lie outside src with its edge pixels. For r.x0 = 0 and w = 4 on a
        // source 4 wide, readRow supplies entries 1 to 4, and entries 0 and 5 repeat columns 0 and
        // 3.
        for (int32_t k = 0; k < w + 2; ++k) {
            const int32_t sx = r.x0 - 1 + k;
            if (sx < lo || sx >= hi) line[size_t(k)] = uint8_t(src.PixelGet(sx, sy));
        }
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t p = line[size_t(x)], q = line[size_t(x) + 1], s = line[size_t(x) + 2];
            buf[size_t(x)] = dilate ? std::max({p, q, s}) : std::min({p, q, s});
        }
    };
    bool ok = true;
    fill(a, r.y0 - 1);
    fill(b, r.y0);
    fill(c, r.y0 + 1);
    for (int32_t y = r.y0; y < r.y1; ++y) {
        if (y > r.y0) {
            // Rows move up one place without copying: a takes row y - 1, b takes row y, and the
            // buffer of the row no longer needed ends in c, to be refilled with row y + 1.
            std::swap(a, b);
            std::swap(b, c);
            fill(c, y + 1);
        }
        for (int32_t x = 0; x < w; ++x)
            out[size_t(x)] = dilate ? std::max({a[size_t(x)], b[size_t(x)], c[size_t(x)]})
                                    : std::min({a[size_t(x)], b[size_t(x)], c[size_t(x)]});
        ok = writeRow(r.x0, y, out.data(), w) && ok;
    }
    return ok;
}

bool CBlockVCH::makeInflate(const CBlockVCH& src)
{
    sRect r;
    if (!src.findBlockRect(&r)) return false;
    // A selected pixel on the edge of a block spreads into the next one, which findBlockRect may
    // have left out. Parts pushed off the image are clipped in makeMorph.
    RectInflate(r, 1);
    return makeMorph(src, r, true);
}

bool CBlockVCH::makeDeflate(const CBlockVCH& src)
{
    sRect r;
    if (!src.findBlockRect(&r)) return false;
    // Erosion needs no margin: a pixel outside the rectangle is 0 itself, and the minimum includes
    // the pixel, so its result would be 0 anyway.
    return makeMorph(src, r, false);
}

bool CBlockVCH::makeInflateFast(const CBlockVCH& src)
{
    sRect r;
    if (!src.findBlockRect(&r)) return false;
    RectInflate(r, 1);
    return makeMorphFast(src, r, true);
}

bool CBlockVCH::makeInflateFast_Old(const CBlockVCH& src)
{
    sRect r;
    if (!src.findBlockRect(&r)) return false;
    // Without the margin, a source whose only non-empty block spans columns 0 to 63 never grows
    // into column 64, even if column 63 is selected.
    return makeMorphFast(src, r, true);
}

bool CBlockVCH::makeDeflateFast(const CBlockVCH& src)
{
    sRect r;
    if (!src.findBlockRect(&r)) return false;
    return makeMorphFast(src, r, false);
}

namespace {

// The mask value of a layer pixel: luminance (or its inverse) weighted by alpha.
uint8_t ValueOfPixel(const sBGRA& c, bool inv)
{
    uint32_t lum = PixelLuminance(c);
    // Inverted before the alpha is applied, so a fully transparent pixel gives 0 either way.
    // Luminance 200 with alpha 128 gives 100, and inverted, 55 with 128 gives 27.
    if (inv) lum = 255 - lum;
    return MulTable[lum][c.A];
}

}  // namespace

// value turns one pixel into one mask byte. Pixels of this image beyond the common size keep their
// values, unlike in makeFromFlat, which clears the image first.
template <class Fn>
bool CBlockVCH::makeFromTiled(const CBlockVMTC& tc, Fn&& value)
{
    if (!isEnable() || !tc.isEnable()) return false;
    const int32_t w = std::min(Width(), tc.Width()), h = std::min(Height(), tc.Height());
    CWarningBatch oneWarning;
    std::vector<uint32_t> in(static_cast<size_t>(w));
    std::vector<uint8_t> out(static_cast<size_t>(w));
    bool ok = true;
    for (int32_t y = 0; y < h; ++y) {
        tc.readRow(0, y, in.data(), w);
        for (int32_t x = 0; x < w; ++x) {
            sBGRA c;
            c.all = in[size_t(x)];
            out[size_t(x)] = value(c);
        }
        ok = writeRow(0, y, out.data(), w) && ok;
    }
    return ok;
}

bool CBlockVCH::makeFromValue(const CBlockVMTC& tc, bool inv)
{
    return makeFromTiled(tc, [inv](const sBGRA& c) { return ValueOfPixel(c, inv); });
}

bool CBlockVCH::makeFromMask(const CBlockVMTC& tc)
{
    return makeFromTiled(tc, [](const sBGRA& c) { return c.A; });
}

void CBlockVCH::FilterSmallenHQ(CBlockVCH& dst) const
{
    if (!isEnable() || !dst.isEnable()) return;
    CWarningBatch oneWarning;
    const int32_t sw = Width(), sh = Height(), dw = dst.Width(), dh = dst.Height();
    // Positions carry 10 fractional bits, in 64 bits because a size shifted by 10 can exceed 32.
    // From 100 to 50 pixels the step is 2048 and the quarter 512, so destination pixel 1 samples
    // columns 2, 2, 3 and 3.
    const int64_t stepX = (int64_t(sw) << 10) / dw, stepY = (int64_t(sh) << 10) / dh;
    const int64_t quarterX = ((int64_t(sw) << 10) / 4) / dw, quarterY = ((int64_t(sh) << 10) / 4) / dh;
    for (int32_t l = 0; l < dh; ++l)
        for (int32_t m = 0; m < dw; ++m) {
            uint32_t sum = 0;
            for (int32_t i = 0; i < 4; ++i)
                for (int32_t j = 0; j < 4; ++j)
                    sum += pixelGet2(int32_t((stepX * m + quarterX * j) >> 10), int32_t((stepY * l + quarterY * i) >> 10));
            // The mean of the 16 samples is rounded down; sixteen times 255 still gives exactly
            // 255, so a full selection stays full.
            dst.setPixel(m, l, sum / 16);
        }
    dst.shrinkMemory();
}

void ReduceBlockOr8(const SBlockPack* dst, const SBlockPack* src)
{
    if (!dst || !src || !dst->vAddr || !src->vAddr) return;
    const int32_t n = dst->size.x, rows = dst->size.y, stride = src->size.x;
    // Ensures that every destination pixel has its complete 2 x 2 source pixels, so the loops need
    // no edge case.
    if (2 * n > src->size.x || 2 * rows > src->size.y) return;
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* s0 = src->vAddr + size_t(2 * y) * size_t(stride);
        const uint8_t* s1 = s0 + stride;
        uint8_t* d = dst->vAddr + size_t(y) * size_t(n);
        // The OR is nonzero exactly when one of the four bytes is, but it can exceed their
        // maximum: 0x80 and 0x01 give 0x81.
        for (int32_t x = 0; x < n; ++x) d[x] = s0[2 * x] | s0[2 * x + 1] | s1[2 * x] | s1[2 * x + 1];
    }
}

template <class Fn>
bool CBlockVCH::makeFromFlat(const TMTC& tc, sPos dpos, Fn&& value)
{
    if (!isEnable() || !tc.isEnable()) return false;
    sBox box = SizeToBox(*tc.PSZ());
    sPos d = dpos;
    // Must come before the clearing below, so that a source that misses the image leaves it
    // untouched. It trims position and box together, which keeps the rows read and the rows
    // written aligned.
    if (!ClipBltBox(PSZ(), tc.PSZ(), &d, &box)) return false;
    CWarningBatch oneWarning;
    bool ok = fillArea(SizeToBox(*PSZ()), 0);
    std::vector<uint8_t> out(static_cast<size_t>(box.w));
    for (int32_t j = 0; j < box.h; ++j) {
        const sBGRA* s = tc.pixelAt(box.x, box.y + j);
        for (int32_t i = 0; i < box.w; ++i) out[size_t(i)] = value(s[i]);
        ok = writeRow(d.x, d.y + j, out.data(), box.w) && ok;
    }
    return ok;
}

bool CBlockVCH::makeFromValue(const TMTC& tc, sPos dpos, bool inv)
{
    return makeFromFlat(tc, dpos, [inv](const sBGRA& c) { return ValueOfPixel(c, inv); });
}

bool CBlockVCH::makeFromMask(const TMTC& tc, sPos dpos)
{
    return makeFromFlat(tc, dpos, [](const sBGRA& c) { return c.A; });
}

void CBlockVCH::FilterSmallenPart(TMTC& dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy,
                                  int32_t simgW, int32_t simgH) const
{
    if (!isEnable() || !dst.isEnable() || simgW <= 0 || simgH <= 0) return;
    SmallenPartWalk(dst, sBox{dx, dy, dw, dh}, sx, sy, simgW, simgH,
                    [this](int32_t x0, int32_t y0, int32_t nX, int32_t nY, uint32_t count) {
                        // Both loops include their upper bound, matching count = (nX + 1) x (nY +
                        // 1). Samples outside the image add 0 but still count: reducing a full
                        // mask from 100 x 100 to 25 x 25 takes 5 x 5 samples per pixel, and in the
                        // last column one of the five sample columns is outside, giving 20 x 255 /
                        // 25 = 204.
                        uint64_t sum = 0;
                        for (int32_t j = 0; j <= nY; ++j)
                            for (int32_t i = 0; i <= nX; ++i) sum += pixelGet2(x0 + i, y0 + j);
                        // The multiplication repeats the mean in the three low bytes and leaves
                        // the top one 0: 0x40 becomes 0x00404040.
                        return uint32_t(sum / count) * 0x010101u;
                    });
}

bool CBlockVCH::saveBmp(const std::filesystem::path& path) const
{
    if (!isEnable()) return false;
    TChannel ch(Width(), Height());
    // The copy is not fast, so empty blocks are written as 0 instead of relying on what the new
    // channel holds. No file is written if the channel or the copy fails.
    return ch.isEnable() && copyTo(ch, 0, 0, false) && SaveGray8Bmp(ch, path, 0);
}
