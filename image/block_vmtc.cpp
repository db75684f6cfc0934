/*
 * Implements the 32-bit tiled image on top of CBlockImage: pixel access, masked fills, folding,
 * searches for visible areas, turns, reductions, alpha planes and dumps. A block is either
 * committed, with unit x unit words of memory, or solid, with one colour standing for all its
 * pixels, so code that goes block by block asks isCommitted before it touches block memory.
 * Row-wise edits read a stretch with readRow, change it in a vector and put it back with writeRow,
 * which can commit solid blocks. Such edits may leave blocks of one colour in memory, and several
 * of them therefore end with shrinkMemory to make those solid again.
 */
#include "image/block_vmtc.h"

#include "image/block_smallen.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "image/bmp_file.h"
#include "image/color_space.h"
#include "image/reduce_2x2.h"
#include "image/scale_helpers.h"

namespace {

constexpr uint32_t kAlphaMask = 0xFF000000;
constexpr uint32_t kColorMask = 0x00FFFFFF;

// The stride counts pixels, not bytes, because it is added after the cast: row 2 at stride 32
// starts 64 words, or 256 bytes, after cellStart.
inline uint32_t* Row32(uint8_t* cellStart, int32_t stride, int32_t row)
{
    return reinterpret_cast<uint32_t*>(cellStart) + size_t(row) * size_t(stride);
}

// Runs fn(word) over every pixel of a block's memory; stops early when fn returns false.
template <class Fn>
bool AllWords(const uint8_t* mem, uint32_t bytes, Fn&& fn)
{
    const uint32_t* p = reinterpret_cast<const uint32_t*>(mem);
    for (uint32_t i = 0, n = bytes / 4; i < n; ++i)
        if (!fn(p[i])) return false;
    return true;
}

// The same over the w x h pixels of a block's box (row stride = unit).
template <class Fn>
bool AllInBox(const uint8_t* mem, int32_t unit, const sBox& box, Fn&& fn)
{
    for (int32_t j = 0; j < box.h; ++j) {
        const uint32_t* p = reinterpret_cast<const uint32_t*>(mem) + size_t(j) * size_t(unit);
        for (int32_t i = 0; i < box.w; ++i)
            if (!fn(p[i])) return false;
    }
    return true;
}

}  // namespace

TVMTC::TVMTC(const CBlockVMTC& img, int32_t blockIndex) : TBlockView(img, blockIndex) {}

CBlockVMTC::CBlockVMTC(int32_t w, int32_t h, int32_t blockSize)
    : CBlockImage(w, h, 4, blockSize, kBlockVMTCInitColor) {}

// Both steps can fail, the allocation of the new image and the copying of the blocks; in either
// case the half-made image is freed on return and the caller gets nullptr.
std::unique_ptr<CBlockVMTC> CBlockVMTC::CreateCopy(const CBlockVMTC& src)
{
    auto img = std::make_unique<CBlockVMTC>(src.Width(), src.Height(), src.BlockUnitSize());
    if (!img->isEnable() || !img->simpleCopy(src)) return nullptr;
    return img;
}

// ---------------------------------------------------------------- pixel access

uint32_t CBlockVMTC::getColor2(int32_t x, int32_t y) const
{
    // Tested against the image size, not the block grid: an edge block has memory beyond the
    // image, and getColor alone would return what lies there.
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return initValue_;
    return getColor(x, y);
}

uint32_t CBlockVMTC::PixelGet(int32_t x, int32_t y) const
{
    // Has to come before the clamps, whose upper bounds Width() - 1 and Height() - 1 must not fall
    // below 0.
    if (!isEnable()) return 0;
    return getColor(std::clamp(x, 0, Width() - 1), std::clamp(y, 0, Height() - 1));
}

uint8_t CBlockVMTC::PixelGetY(int32_t x, int32_t y) const
{
    sBGRA c;
    c.all = getColor(x, y);
    return uint8_t(PixelLuminance(c));
}

sBGRA* CBlockVMTC::seekPixel(int32_t x, int32_t y)
{
    if (!isEnable()) return nullptr;
    return seekPixelNC(std::clamp(x, 0, Width() - 1), std::clamp(y, 0, Height() - 1));
}

// ---------------------------------------------------------------- area operations

bool CBlockVMTC::maskImage(const sBox& box, uint32_t mask, uint32_t data)
{
    // Bits of data outside mask are dropped here, so callers may pass a full word. With mask
    // 0x00FFFFFF and data 0x80112233, put is 0x00112233 and a pixel 0xFF445566 becomes 0xFF112233.
    const uint32_t keep = ~mask, put = data & mask;
    // The first function recolours a solid block that the box covers whole, the second edits the
    // pixels of a cell in memory. Both must compute the same result, or the outcome would depend
    // on whether a block happens to be committed.
    return foldingFilter(
        box, [&](uint32_t bg) { return (bg & keep) | put; },
        [&](uint8_t* mem, int32_t stride, const sBox& cell) {
            for (int32_t j = 0; j < cell.h; ++j) {
                uint32_t* p = Row32(mem, stride, j);
                for (int32_t i = 0; i < cell.w; ++i) p[i] = (p[i] & keep) | put;
            }
        });
}

bool CBlockVMTC::fillImage(const sBox& box, uint32_t color)
{
    return maskImage(box, kColorMask, color);
}

bool CBlockVMTC::fillImageAll(uint32_t color)
{
    return fillImage(SizeToBox(*PSZ()), color);
}

bool CBlockVMTC::setAlpha(const sBox& box, uint32_t val)
{
    // The shift pushes everything above the low byte of val out of the word: 0x180 sets alpha
    // 0x80.
    return maskImage(box, kAlphaMask, val << 24);
}

bool CBlockVMTC::setAlphaAll(uint32_t val)
{
    return setAlpha(SizeToBox(*PSZ()), val);
}

// Works on whole words, so alpha bits set in mask flip as well; a second call with the same box
// and mask restores the pixels.
bool CBlockVMTC::effectXor(const sBox& box, uint32_t mask)
{
    return foldingFilter(
        box, [&](uint32_t bg) { return bg ^ mask; },
        [&](uint8_t* mem, int32_t stride, const sBox& cell) {
            for (int32_t j = 0; j < cell.h; ++j) {
                uint32_t* p = Row32(mem, stride, j);
                for (int32_t i = 0; i < cell.w; ++i) p[i] ^= mask;
            }
        });
}

bool CBlockVMTC::FilterXor(uint32_t mask)
{
    return effectXor(SizeToBox(*PSZ()), mask);
}

// Committed blocks are overwritten to the end of their memory, the part beyond the image edge
// included, and stay committed although they now hold one colour; a later shrinkMemory can fold
// them.
void CBlockVMTC::PixelFill(uint32_t val)
{
    for (int32_t idx = 0; idx < blockCount(); ++idx) {
        if (isCommitted(idx)) {
            uint32_t* p = reinterpret_cast<uint32_t*>(blockMemory(idx));
            std::fill(p, p + BlockBytes() / 4, val);
        } else {
            setBlockColor(idx, val);
        }
    }
}

// Walks the destination block by block. A whole, solid, transparent block is settled here from the
// one source block that lies over it; the cells between such blocks are gathered into runs and
// handed to bltWithEx, so every pixel of the area goes through exactly one of the two ways.
bool CBlockVMTC::bltOntoClearEx(const CBlockVMTC& src, sPos dpos, sBox box, uint32_t alpha, fptrPixelPut4core blend)
{
    alpha &= 0xFF;
    const int32_t unit = BlockUnitSize(), shift = BlockShift();
    const sPos off{box.x - dpos.x, box.y - dpos.y};  // source pixel of each destination pixel
    sRect r{dpos.x, dpos.y, dpos.x + box.w, dpos.y + box.h};
    // The direct way needs both grids to coincide, hence equal units and offsets that are
    // multiples of the unit: at unit 32 an offset of 64 pairs whole blocks, while 5 would spread a
    // destination block over two source blocks. clipping stands last and changes only r, so the
    // fallback still gets the caller's own dpos and box.
    if (alpha == 0 || !IsModeMix(blend) || src.BlockUnitSize() != unit || off.x % unit != 0 || off.y % unit != 0 ||
        !clipping(&r))
        return bltWithEx(src, dpos, box, alpha, blend);
    for (int32_t by = r.y0 >> shift; by <= (r.y1 - 1) >> shift; ++by) {
        const int32_t y0 = std::max(by << shift, r.y0), y1 = std::min((by + 1) << shift, r.y1);
        // The cells left to the general path, a run of neighbours in one call.
        int32_t runX0 = r.x0;
        // Blends the pending cells from runX0 up to runX1 in the current strip of rows; an empty
        // run counts as success. With unit 32, r from 10 to 100 and only block 1 eligible,
        // flush(32) handles 10 to 31, block 1 is settled directly, and the last flush(100) handles
        // 64 to 99.
        auto flush = [&](int32_t runX1) {
            return runX1 <= runX0 ||
                   bltWithEx(src, {runX0, y0}, {runX0 + off.x, y0 + off.y, runX1 - runX0, y1 - y0}, alpha, blend);
        };
        for (int32_t bx = r.x0 >> shift; bx <= (r.x1 - 1) >> shift; ++bx) {
            const int32_t x0 = std::max(bx << shift, r.x0), x1 = std::min((bx + 1) << shift, r.x1);
            // Blocks cut by an edge of either image (r lies inside this one; a source block left
            // or above the source is off its grid) keep the path that writes only the pixels
            // inside both.
            const bool whole = x0 == bx << shift && x1 == (bx + 1) << shift && y0 == by << shift &&
                               y1 == (by + 1) << shift && x1 + off.x <= src.Width() && y1 + off.y <= src.Height();
            const int32_t di = blockIndex(bx, by), si = whole ? src.blockIndexOfPixel(x0 + off.x, y0 + off.y) : -1;
            // Skipping without moving runX0 is what adds this cell to the pending run. A committed
            // destination stays with the general path, even if all its pixels are transparent, as
            // does a solid one with alpha.
            if (si < 0 || isCommitted(di) || (blockColor(di) & kAlphaMask) != 0) continue;
            // The run ends where this block begins and the next one starts behind it. A failure
            // returns at once, with the blocks and strips done before it already changed.
            if (!flush(x0)) return false;
            runX0 = x1;
            // Handed to the mix as the background, since the new memory is not filled with it.
            const uint32_t clear = blockColor(di);
            if (!src.isCommitted(si)) {
                // A solid source leaves a solid block, which reads as the filled one would.
                const sBGRA s{.all = src.blockColor(si)};
                sBGRA v;
                MixRowOntoClear(&v, &s, 1, alpha, clear);
                setBlockColor(di, v.all);
                continue;
            }
            // This memory comes without defined contents, so the mix below has to write all unit x
            // unit pixels. It can do so in one run because both blocks have the same unit and thus
            // the same row stride.
            uint8_t* mem = commitBlockForOverwrite(di);
            if (!mem) return false;
            MixRowOntoClear(reinterpret_cast<sBGRA*>(mem), reinterpret_cast<const sBGRA*>(src.blockMemory(si)),
                            unit * unit, alpha, clear);
        }
        // Cells after the last directly settled block are still pending here; for a strip without
        // any such block this is the whole strip.
        if (!flush(r.x1)) return false;
    }
    return true;
}

// ---------------------------------------------------------------- housekeeping

int32_t CBlockVMTC::shrinkMemory(bool shrinkTransparent)
{
    return shrinkMemory(nullptr, shrinkTransparent);
}

// Examines each committed block that the rectangle touches, always over the block's whole part of
// the image and not just the part inside rect, since folding replaces all its pixels at once.
int32_t CBlockVMTC::shrinkMemory(const sRect* rect, bool shrinkTransparent)
{
    if (!isEnable()) return 0;
    sRect r = SizeToRect(*PSZ());
    if (rect) {
        r = *rect;
        if (!clipping(&r)) return 0;
    }
    const int32_t s = BlockShift();
    // x1 and y1 are exclusive, hence the - 1: with blocks of 32 and x1 = 64 the last column is 1,
    // not 2.
    const int32_t bx0 = r.x0 >> s, by0 = r.y0 >> s, bx1 = (r.x1 - 1) >> s, by1 = (r.y1 - 1) >> s;
    int32_t released = 0;
    for (int32_t by = by0; by <= by1; ++by) {
        for (int32_t bx = bx0; bx <= bx1; ++bx) {
            const int32_t idx = blockIndex(bx, by);
            if (!isCommitted(idx)) continue;
            // Only the pixels inside the image count: the memory of an edge block beyond the
            // image edge is never read as pixels and must not keep the block committed.
            const sBox b = blockBox(idx);
            const uint8_t* mem = blockMemory(idx);
            // The first pixel picks the test. If it has alpha, the block cannot be wholly
            // transparent and only equality can fold it; if it has none and shrinkTransparent is
            // set, the alpha test also covers the case of equal pixels.
            const uint32_t p0 = *reinterpret_cast<const uint32_t*>(mem);
            uint32_t folded;
            if (shrinkTransparent && (p0 & kAlphaMask) == 0) {
                if (!AllInBox(mem, BlockUnitSize(), b, [](uint32_t v) { return (v & kAlphaMask) == 0; })) continue;
                // The transparent pixels may differ in their colour bytes; those are given up
                // here, and the block reads as this constant whatever initValue_ is.
                folded = kBlockVMTCInitColor;
            } else {
                if (!AllInBox(mem, BlockUnitSize(), b, [p0](uint32_t v) { return v == p0; })) continue;
                folded = p0;
            }
            // The block's memory must not be read after this, which is why folded was taken as a
            // value beforehand.
            decommitBlock(idx);
            setBlockColor(idx, folded);
            ++released;
        }
    }
    return released;
}

namespace {

// The first square replaces *r instead of being joined to it, so *r needs no initial value and
// keeps its old contents as long as nothing is found.
void AddSquare(sRect* r, bool& any, const sBox& square)
{
    const sRect q = BoxToRect(square);
    if (!any) {
        *r = q;
        any = true;
    } else {
        RectUnion(*r, q);
    }
}

}  // namespace

// Judges by block state alone and reads no pixels: a committed block counts even if everything in
// it is transparent.
bool CBlockVMTC::findBlockRect(sRect* r) const
{
    bool any = false;
    const int32_t unit = BlockUnitSize();
    for (int32_t idx = 0; idx < blockCount(); ++idx) {
        if (isCommitted(idx) || (blockColor(idx) & kAlphaMask) != 0) {
            const sBox b = blockBox(idx);
            // The full unit is used instead of b.w and b.h, which stop at the image edge: in an
            // image 40 wide with unit 32, block column 1 reaches to 64.
            AddSquare(r, any, {b.x, b.y, unit, unit});
        }
    }
    return any;
}

bool CBlockVMTC::findVisibleRect(sRect* r) const
{
    bool any = false;
    const int32_t unit = BlockUnitSize();
    for (int32_t idx = 0; idx < blockCount(); ++idx) {
        bool visible;
        // The whole memory is scanned, so alpha stored beyond the image edge makes an edge block
        // count too; findRect looks only at pixels inside the image.
        if (isCommitted(idx))
            visible = !AllWords(blockMemory(idx), BlockBytes(), [](uint32_t v) { return (v & kAlphaMask) == 0; });
        else
            visible = (blockColor(idx) & kAlphaMask) != 0;
        if (visible) {
            const sBox b = blockBox(idx);
            AddSquare(r, any, {b.x, b.y, unit, unit});
        }
    }
    return any;
}

bool CBlockVMTC::findRect(sRect* r) const
{
    if (!isEnable()) return false;
    const sRect all = SizeToRect(*PSZ());
    return findRect(&all, r);
}

bool CBlockVMTC::findRect(const sRect* searchRect, sRect* found) const
{
    if (!searchRect || !found || !isEnable()) return false;
    // Clipped as a copy, and the result is also built in a local, so searchRect stays as it was
    // and found is written only on success.
    sRect area = *searchRect;
    if (!clipping(&area)) return false;
    // Block by block instead of pixel by pixel: a solid block contributes its whole part of the
    // area or nothing, a committed one the tight rectangle of its pixels with alpha.
    sRect result{};
    bool any = false;
    forCells(RectToBox(area), [&](const sBox& cell) {
        const int32_t idx = blockIndexOfPixel(cell.x, cell.y);
        if (!isCommitted(idx)) {
            if ((blockColor(idx) & kAlphaMask) != 0) AddSquare(&result, any, cell);
            return;
        }
        // Points at the first pixel of the cell, which need not be the first of its block when the
        // area cuts it; rows of the cell are still a full unit apart.
        const uint8_t* mem = pixelAddress(idx, cell.x, cell.y);
        auto row = [&](int32_t j) { return reinterpret_cast<const uint32_t*>(mem) + size_t(j) * BlockUnitSize(); };
        // A cell that can widen the rectangle found so far only downwards (the walk goes down the
        // rows) adds no more than its lowest row with alpha; a cell inside it adds nothing.
        if (any && cell.x >= result.x0 && cell.x + cell.w <= result.x1 && cell.y >= result.y0) {
            // Goes upwards from the bottom and stops at the first row the rectangle already holds.
            // With result.y1 = 40 and a cell of 32 rows at y = 32, only j = 31 down to 8 are
            // looked at.
            for (int32_t j = cell.h - 1; j >= 0 && cell.y + j >= result.y1; --j) {
                const uint32_t* p = row(j);
                if (std::any_of(p, p + cell.w, [](uint32_t c) { return (c & kAlphaMask) != 0; })) {
                    // One pixel at the cell's left edge is enough, whether or not that pixel has
                    // alpha: the rectangle already spans the cell's width, so only the row
                    // matters.
                    AddSquare(&result, any, {cell.x, cell.y + j, 1, 1});
                    break;
                }
            }
            return;
        }
        // Starts inverted, so that the first row with alpha sets all four bounds; x1 still at -1
        // after the loop means the cell has none. The bounds are inclusive, hence the + 1 when
        // they become a width and height.
        int32_t x0 = cell.w, x1 = -1, y0 = cell.h, y1 = -1;
        for (int32_t j = 0; j < cell.h; ++j) {
            const uint32_t* p = row(j);
            int32_t first = -1, last = -1;
            for (int32_t i = 0; i < cell.w; ++i) {
                if ((p[i] & kAlphaMask) != 0) {
                    if (first < 0) first = i;
                    last = i;
                }
            }
            if (first < 0) continue;
            x0 = std::min(x0, first);
            x1 = std::max(x1, last);
            y0 = std::min(y0, j);
            // Rows come in ascending order, so the latest one with alpha is the lowest and no
            // maximum is needed.
            y1 = j;
        }
        if (x1 >= 0) AddSquare(&result, any, {cell.x + x0, cell.y + y0, x1 - x0 + 1, y1 - y0 + 1});
    });
    if (any) *found = result;
    return any;
}

// ---------------------------------------------------------------- row access

int32_t CBlockVMTC::copyLine(int32_t x, int32_t y, int32_t ch, const uint8_t* src, int32_t len)
{
    if (ch < 0 || ch > 3 || !src || y < 0 || y >= Height() || x < 0 || x >= Width() || len <= 0) return 0;
    // Cut at the right edge, and the cut length is what a successful call returns. src needs to
    // hold only that many bytes.
    len = std::min(len, Width() - x);
    std::vector<uint32_t> row(static_cast<size_t>(len));
    readRow(x, y, row.data(), len);
    const int32_t shift = ch * 8;
    // For ch = 1 the shift is 8 and keep is 0xFFFF00FF, so a source byte 0x7A goes in as
    // 0x00007A00 and the other three bytes stay.
    const uint32_t keep = ~(uint32_t(0xFF) << shift);
    for (int32_t i = 0; i < len; ++i) row[size_t(i)] = (row[size_t(i)] & keep) | (uint32_t(src[i]) << shift);
    // A 0 here means that pixels were lost, not that the row is untouched: part of it may have
    // been written.
    return writeRow(x, y, row.data(), len) ? len : 0;
}

int32_t CBlockVMTC::copyLine1(int32_t x, int32_t y, const uint8_t* src, int32_t blen)
{
    if (!src || y < 0 || y >= Height() || x < 0 || x >= Width() || blen <= 0) return 0;
    // Source bytes stand for eight pixels each, so the start is moved down to a multiple of 8: x =
    // 13 writes from pixel 8, and the top bit of src[0] belongs there.
    x &= ~7;
    // Limits the bytes, then the pixels. At width 20 and x = 8, two of the row's three bytes
    // remain, so blen = 5 becomes 2, and n is 12 rather than 16 because the last four bits lie
    // outside the image.
    blen = std::min(blen, (Width() + 7) / 8 - x / 8);
    const int32_t n = std::min(blen * 8, Width() - x);
    std::vector<uint32_t> row(static_cast<size_t>(n));
    readRow(x, y, row.data(), n);
    for (int32_t i = 0; i < n; ++i) {
        const bool set = (src[i >> 3] >> (7 - (i & 7))) & 1;
        row[size_t(i)] = (row[size_t(i)] & kAlphaMask) | (set ? 0 : kColorMask);
    }
    return writeRow(x, y, row.data(), n) ? blen : 0;
}

// The counterpart of copyLine with the same limits: entries of dst past the returned count are
// left alone, and a refused call returns 0 without touching dst.
int32_t CBlockVMTC::getLine(int32_t x, int32_t y, int32_t ch, uint8_t* dst, int32_t len) const
{
    if (ch < 0 || ch > 3 || !dst || y < 0 || y >= Height() || x < 0 || x >= Width() || len <= 0) return 0;
    len = std::min(len, Width() - x);
    std::vector<uint32_t> row(static_cast<size_t>(len));
    readRow(x, y, row.data(), len);
    for (int32_t i = 0; i < len; ++i) dst[i] = uint8_t(row[size_t(i)] >> (ch * 8));
    return len;
}

// ---------------------------------------------------------------- geometry

template <class Fn>
bool CBlockVMTC::rewriteBox(sBox box, Fn&& fn)
{
    // From here on box is the clipped one, so callers turn the part inside the image around its
    // own centre: a box from -10 to 40 swaps column 0 with column 39.
    if (!isEnable() || !clipping(&box)) return false;
    CWarningBatch oneWarning;
    std::vector<uint32_t> a(static_cast<size_t>(box.w)), b(static_cast<size_t>(box.w));
    // fn is called once for the whole box and loops over the rows itself; a and b are scratch rows
    // of the clipped width.
    bool ok = fn(box, a, b);
    const sRect r = BoxToRect(box);
    // Runs even after a failed write and only folds blocks of one colour; transparent pixels keep
    // their differing colours.
    shrinkMemory(&r, false);
    return ok;
}

bool CBlockVMTC::flipLR(const sBox& box)
{
    return rewriteBox(box, [this](const sBox& c, std::vector<uint32_t>& a, std::vector<uint32_t>&) {
        bool ok = true;
        for (int32_t y = c.y; y < c.y + c.h; ++y) {
            readRow(c.x, y, a.data(), c.w);
            std::reverse(a.begin(), a.end());
            // writeRow stands before ok on purpose: the other way round, the first failure would
            // keep all later rows from being written.
            ok = writeRow(c.x, y, a.data(), c.w) && ok;
        }
        return ok;
    });
}

bool CBlockVMTC::flipTB(const sBox& box)
{
    return rewriteBox(box, [this](const sBox& c, std::vector<uint32_t>& a, std::vector<uint32_t>& b) {
        bool ok = true;
        // Rows are swapped in pairs from the outside in. With 5 rows the pairs are 0 and 4, 1 and
        // 3, and the middle row stays as it is.
        for (int32_t i = 0; i < c.h / 2; ++i) {
            const int32_t y0 = c.y + i, y1 = c.y + c.h - 1 - i;
            // Both rows have to be in the buffers before either is written, since each write
            // destroys the other's source.
            readRow(c.x, y0, a.data(), c.w);
            readRow(c.x, y1, b.data(), c.w);
            ok = writeRow(c.x, y0, b.data(), c.w) && ok;
            ok = writeRow(c.x, y1, a.data(), c.w) && ok;
        }
        return ok;
    });
}

bool CBlockVMTC::rot180(const sBox& box)
{
    return rewriteBox(box, [this](const sBox& c, std::vector<uint32_t>& a, std::vector<uint32_t>& b) {
        bool ok = true;
        // Rounded up, unlike in flipTB, because the middle row of an odd height must still be
        // reversed: with 5 rows the last step has y0 = y1 = 2, and the test below then writes it
        // once.
        for (int32_t i = 0; i < (c.h + 1) / 2; ++i) {
            const int32_t y0 = c.y + i, y1 = c.y + c.h - 1 - i;
            readRow(c.x, y0, a.data(), c.w);
            readRow(c.x, y1, b.data(), c.w);
            std::reverse(a.begin(), a.end());
            std::reverse(b.begin(), b.end());
            ok = writeRow(c.x, y0, b.data(), c.w) && ok;
            if (y1 != y0) ok = writeRow(c.x, y1, a.data(), c.w) && ok;
        }
        return ok;
    });
}

// dst has to be a different image: its blocks are written while later blocks still read their
// pixels from this one.
bool CBlockVMTC::rot90(const sPos& ofs, CBlockVMTC& dst, bool right) const
{
    if (!isEnable() || !dst.isEnable()) return false;
    CWarningBatch oneWarning;
    const int32_t w = Width(), h = Height();
    // Right: dst (x, y) := src (y, h - 1 - x), so source row sy becomes column h - 1 - sy, top
    // down. Left: dst (x, y) := src (w - 1 - y, x), so source row sy becomes column sy, bottom up.
    // What falls outside dst is dropped. The destination is filled a block at a time, each of its
    // columns from one run of a source row, so that writes stay within one block's memory.
    const sBox covered{ofs.x, ofs.y, h, w};
    const int32_t unit = dst.BlockUnitSize();
    std::vector<uint32_t> tile(size_t(unit) * size_t(unit));
    std::vector<uint32_t> run(static_cast<size_t>(unit));
    bool ok = true;
    for (int32_t idx = 0; idx < dst.blockCount(); ++idx) {
        const sBox cell = dst.blockBox(idx);
        const int32_t x0 = std::max(cell.x, covered.x), y0 = std::max(cell.y, covered.y);
        // The sum is formed in 64 bits so that a large offset cannot overflow; the minimum with
        // the cell's edge brings it back into range.
        const int32_t x1 = int32_t(std::min<int64_t>(int64_t(cell.x) + cell.w, int64_t(covered.x) + covered.w));
        const int32_t y1 = int32_t(std::min<int64_t>(int64_t(cell.y) + cell.h, int64_t(covered.y) + covered.h));
        if (x1 <= x0 || y1 <= y0) continue;
        const int32_t bw = x1 - x0, bh = y1 - y0;
        // tile holds the box row by row, bw wide.
        bool uniform = true;
        for (int32_t x = x0; x < x1; ++x) {
            const int32_t sy = right ? h - 1 - (x - ofs.x) : x - ofs.x;
            // sx is the left end of the source run. Turning left, that end belongs to the lowest
            // row of the box: for w = 100, no offset and rows 32 to 63 it is 99 - 63 = 36, so the
            // copy below takes the run backwards and row 32 gets source pixel 67.
            const int32_t sx = right ? y0 - ofs.y : w - 1 - (y1 - 1 - ofs.y);
            readRow(sx, sy, run.data(), bh);
            uint32_t* col = tile.data() + (x - x0);
            for (int32_t k = 0; k < bh; ++k) col[size_t(k) * size_t(bw)] = run[size_t(right ? k : bh - 1 - k)];
        }
        for (size_t i = 1, n = size_t(bw) * size_t(bh); i < n && uniform; ++i) uniform = tile[i] == tile[0];
        // A block of one colour that already has it stays as it is, as one pixel at a time would leave it.
        if (uniform && !dst.isCommitted(idx) && dst.blockColor(idx) == tile[0]) continue;
        // Only a block overwritten in full may take memory without defined contents. One that is
        // partly covered, or cut by the image edge, goes through commitBlock so that the pixels
        // around the box survive.
        const bool whole = x0 == cell.x && y0 == cell.y && bw == unit && bh == unit;
        uint8_t* mem = whole ? dst.commitBlockForOverwrite(idx) : (dst.commitBlock(idx) ? dst.blockMemory(idx) : nullptr);
        if (!mem) {
            ok = false;
            continue;
        }
        // The masks give the position inside the block and need a unit that is a power of two: at
        // unit 32, y = 70 and x0 = 65 become row 6, column 1, which is byte offset (6 * 32 + 1) *
        // 4 = 772.
        for (int32_t y = y0; y < y1; ++y)
            std::memcpy(mem + (size_t(y & (unit - 1)) * size_t(unit) + size_t(x0 & (unit - 1))) * 4,
                        tile.data() + size_t(y - y0) * size_t(bw), size_t(bw) * 4);
    }
    return ok;
}

void CBlockVMTC::FilterSmallenHQ(CBlockVMTC& dst) const
{
    if (!isEnable() || !dst.isEnable()) return;
    CWarningBatch oneWarning;
    const int32_t sw = Width(), sh = Height(), dw = dst.Width(), dh = dst.Height();
    // 22.10 fixed-point steps: one destination pixel spans stepX source pixels, sampled at four
    // quarter positions.
    const int64_t stepX = (int64_t(sw) << 10) / dw, stepY = (int64_t(sh) << 10) / dh;
    // For 100 source columns onto 40, stepX is 2560 (2.5 pixels) and quarterX 640; destination
    // pixel 1 samples at 2560, 3200, 3840 and 4480, which are columns 2, 3, 3 and 4.
    const int64_t quarterX = ((int64_t(sw) << 10) / 4) / dw, quarterY = ((int64_t(sh) << 10) / 4) / dh;
    for (int32_t l = 0; l < dh; ++l) {
        for (int32_t m = 0; m < dw; ++m) {
            uint32_t sum[4] = {0, 0, 0, 0};
            for (int32_t i = 0; i < 4; ++i) {
                const int32_t sy = int32_t((stepY * l + quarterY * i) >> 10);
                for (int32_t j = 0; j < 4; ++j) {
                    const uint32_t c = PixelGet(int32_t((stepX * m + quarterX * j) >> 10), sy);
                    for (int32_t k = 0; k < 4; ++k) sum[k] += (c >> (8 * k)) & 0xFF;
                }
            }
            // Each byte is a plain mean of the 16 samples, rounded down. Alpha is averaged like
            // the colours and does not weight them, so colours of transparent pixels count in
            // full.
            const uint32_t c = (sum[0] / 16) | (sum[1] / 16) << 8 | (sum[2] / 16) << 16 | (sum[3] / 16) << 24;
            dst.setPixel(m, l, c);
        }
    }
    dst.shrinkMemory(false);
}

void CBlockVMTC::makeRotateRight(TMTC& dst) const
{
    if (!isEnable() || !dst.isEnable()) return;
    const int32_t w = Width(), h = Height();
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int32_t sy = 0; sy < h; ++sy) {
        const int32_t dx = h - 1 - sy;
        // Skips instead of stopping, because dx falls as sy grows: with h = 100 and a dst 60 wide,
        // rows 0 to 39 miss it and the later ones fit.
        if (dx >= dst.Width()) continue;
        readRow(0, sy, row.data(), w);
        for (int32_t sx = 0; sx < std::min(w, dst.Height()); ++sx) dst.pixelAt(dx, sx)->all = row[size_t(sx)];
    }
}

void CBlockVMTC::makeRotateLeft(TMTC& dst) const
{
    if (!isEnable() || !dst.isEnable()) return;
    const int32_t w = Width(), h = Height();
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int32_t sy = 0; sy < std::min(h, dst.Width()); ++sy) {
        readRow(0, sy, row.data(), w);
        for (int32_t sx = 0; sx < w; ++sx) {
            // The start of a source row lands at the bottom of the column, so when dst is too low
            // the first pixels drop out and the test has to be made for each one.
            const int32_t dy = w - 1 - sx;
            if (dy < dst.Height()) dst.pixelAt(sy, dy)->all = row[size_t(sx)];
        }
    }
}

void CBlockVMTC::FilterSmallenPart(TMTC& dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy,
                                   int32_t simgW, int32_t simgH) const
{
    if (!isEnable() || !dst.isEnable() || simgW <= 0 || simgH <= 0) return;
    SmallenPartWalk(dst, sBox{dx, dy, dw, dh}, sx, sy, simgW, simgH,
                    [this](int32_t x0, int32_t y0, int32_t nX, int32_t nY, uint32_t count) {
                        // 64 bits, because a 32-bit sum of bytes can overflow once more than
                        // 16843009 pixels are added.
                        uint64_t sum[4] = {0, 0, 0, 0};
                        // nX and nY are the last offsets, not counts, so (nX + 1) x (nY + 1)
                        // pixels are summed. count must not be smaller than that, or a quotient
                        // above 255 would spill into the next byte. PixelGet repeats the edge
                        // pixels where the area leaves the image.
                        for (int32_t j = 0; j <= nY; ++j)
                            for (int32_t i = 0; i <= nX; ++i) {
                                const uint32_t c = PixelGet(x0 + i, y0 + j);
                                for (int k = 0; k < 4; ++k) sum[k] += (c >> (8 * k)) & 0xFF;
                            }
                        return uint32_t(sum[0] / count) | uint32_t(sum[1] / count) << 8 |
                               uint32_t(sum[2] / count) << 16 | uint32_t(sum[3] / count) << 24;
                    });
}

void CBlockVMTC::makePreview(TMTC& dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t, int32_t, int32_t docw,
                             int32_t doch) const
{
    if (!isEnable() || !dst.isEnable()) return;
    sBox r{dx, dy, dw, dh};
    if (!dst.clipping(&r)) return;
    for (int32_t y = r.y; y < r.y + r.h; ++y) {
        // Scaled by the full height of dst, not by dh, so a preview drawn in parts matches one
        // drawn at once: for doch = 3000 and a dst 200 high, row 10 reads source row 150 in either
        // case.
        const int32_t py = int32_t(int64_t(doch) * y / dst.Height());
        for (int32_t x = r.x; x < r.x + r.w; ++x)
            dst.pixelAt(x, y)->all = PixelGet(int32_t(int64_t(docw) * x / dst.Width()), py);
    }
}

// ---------------------------------------------------------------- alpha planes

bool GetAlphaPlane(SBytePlane& plane, const CBlockVMTC& img, sBox* box)
{
    // The clip is written back to *box and stays there even if the plane cannot be allocated.
    if (!box || !img.clipping(box)) return false;
    if (!BytePlaneAlloc(plane, box->w, box->h)) return false;
    std::vector<uint32_t> row(static_cast<size_t>(box->w));
    for (int32_t y = 0; y < box->h; ++y) {
        img.readRow(box->x, box->y + y, row.data(), box->w);
        uint8_t* d = BytePlanePixel(plane, 0, y);
        for (int32_t x = 0; x < box->w; ++x) d[x] = uint8_t(row[size_t(x)] >> 24);
    }
    return true;
}

bool SetAlphaPlane(const SBytePlane& plane, CBlockVMTC& img, const sBox* box)
{
    if (!BytePlaneIsValid(plane) || !box) return false;
    // The size comes from the plane; only the corner of box is used.
    sBox area{box->x, box->y, plane.width, plane.height};
    if (!img.clipping(&area)) return false;
    CWarningBatch oneWarning;
    std::vector<uint32_t> row(static_cast<size_t>(area.w));
    bool ok = true;
    for (int32_t y = area.y; y < area.y + area.h; ++y) {
        img.readRow(area.x, y, row.data(), area.w);
        // Skips the plane's columns and rows that were clipped away: with box->x = -5, area.x is 0
        // and reading starts at plane column 5.
        const uint8_t* s = BytePlanePixel(plane, area.x - box->x, y - box->y);
        for (int32_t x = 0; x < area.w; ++x) row[size_t(x)] = (row[size_t(x)] & 0x00FFFFFF) | uint32_t(s[x]) << 24;
        ok = img.writeRow(area.x, y, row.data(), area.w) && ok;
    }
    const sRect r = BoxToRect(area);
    img.shrinkMemory(&r, false);
    return ok;
}

bool SwapAlphaPlane(SBytePlane& plane, CBlockVMTC& img)
{
    // The sizes must agree exactly, since rows are exchanged one to one without an offset or
    // clipping.
    if (!BytePlaneIsValid(plane) || !img.isEnable() || plane.width != img.Width() || plane.height != img.Height())
        return false;
    CWarningBatch oneWarning;
    const int32_t w = img.Width();
    std::vector<uint32_t> row(static_cast<size_t>(w));
    bool ok = true;
    for (int32_t y = 0; y < img.Height(); ++y) {
        img.readRow(0, y, row.data(), w);
        uint8_t* p = BytePlanePixel(plane, 0, y);
        for (int32_t x = 0; x < w; ++x) {
            // Saved before the pixel is changed, so both sides trade values in a single pass; a
            // second call puts the first state back.
            const uint8_t a = uint8_t(row[size_t(x)] >> 24);
            row[size_t(x)] = (row[size_t(x)] & 0x00FFFFFF) | uint32_t(p[x]) << 24;
            p[x] = a;
        }
        ok = img.writeRow(0, y, row.data(), w) && ok;
    }
    img.shrinkMemory(false);
    return ok;
}

void ReduceBlockAlpha2x2(const SBlockPack* dst, const SBlockPack* src)
{
    if (!dst || !src || !dst->vAddr || !src->vAddr) return;
    const int32_t n = dst->size.x, rows = dst->size.y, stride = src->size.x;
    // Every destination pixel reads a 2 x 2 group, so a source smaller than twice the destination
    // in either direction would be read past its rows; such a pair is left undone.
    if (2 * n > src->size.x || 2 * rows > src->size.y) return;
    ReduceBlockMemoryAlpha2x2(reinterpret_cast<sBGRA*>(dst->vAddr), reinterpret_cast<const sBGRA*>(src->vAddr), n, rows,
                              stride, nullptr);
}

// Destinations are taken in quarters (four neighbours of one row, the eight pixels of each of
// their two source rows), two quarters at a time: a 16 or 8 wide level block two of one row, a 4
// wide one the quarters of two rows, so that the small levels run eight at a time as well.
// Painted layers are mostly opaque or empty: where all 32 source pixels are opaque the alpha-
// weighted mean is the plain one, and where all are empty only the alpha changes.
KV_WIDTH_FORMS(void, ReduceBlockMemoryAlpha2x2,
               (sBGRA * dst, const sBGRA* src, int32_t width, int32_t rows, int32_t srcStride, const uint32_t* blank),
               (dst, src, width, rows, srcStride, blank))
{
    using namespace reduce_2x2;
    const int32_t count = width * rows;
    int32_t done = 0;
    // Quarters are four pixels wide, so only at a multiple of 4 does x meet width exactly in
    // next() and no quarter runs over a row's end.
    if (width % 4 == 0) {
        const u32x8 blank8 = u32x8{} + (blank ? *blank : 0);
        const size_t stride = size_t(srcStride);
        int32_t y = 0, x = 0;
        // Returns the top-left source pixel of the next quarter and moves on. At width 8 two calls
        // give src and src + 8; at width 4 the second is already in the next destination row, at
        // src + 2 * stride.
        auto next = [&]() {
            const sBGRA* at = src + size_t(2 * y) * stride + size_t(2 * x);
            x += 4;
            if (x == width) x = 0, ++y;
            return at;
        };
        for (; done + 8 <= count; done += 8) {
            const sBGRA* q0 = next();
            const sBGRA* q1 = next();
            const u32x8 t0 = Load8(q0), t1 = Load8(q1), b0 = Load8(q0 + stride), b1 = Load8(q1 + stride);
            // With blank, dst is new memory whose contents mean nothing, so the colours to keep
            // come from *blank and dst is not read.
            const u32x8 held = blank ? blank8 : Load8(dst + done);
            const u32x8 alpha = u32x8{} + kAlphaMask;
            u32x8 out;
            // ANDing the four vectors leaves alpha 255 only where all of them have it, so a zero
            // complement proves every source pixel opaque; in the next test a zero OR proves every
            // one empty.
            if (IsZero(~(t0 & t1 & b0 & b1) & alpha))
                out = MeanOpaque8(Split(t0, t1, b0, b1));
            else if (IsZero((t0 | t1 | b0 | b1) & alpha))
                out = held & kColorMask;
            else
                out = MeanAlpha8(Split(t0, t1, b0, b1), held);
            Store8(dst + done, out);
        }
    }
    // The rest (an odd quarter, a width that is no multiple of 4) one pixel at a time.
    for (int32_t i = done; i < count; ++i) {
        const int32_t y = i / width, x = i % width;
        const sBGRA* top = src + size_t(2 * y) * size_t(srcStride) + size_t(2 * x);
        const sBGRA* bottom = top + srcStride;
        // Average2x2Alpha keeps the colour bytes already in the pixel when all four alphas are 0,
        // so the pixel must hold *blank first.
        if (blank) dst[i].all = *blank;
        Average2x2Alpha(dst + i, top, top + 1, bottom, bottom + 1);
    }
}

// ---------------------------------------------------------------- dumps

bool CBlockVMTC::saveBmp(const std::filesystem::path& path) const
{
    if (!isEnable()) return false;
    // The tiles are first laid out in a flat image of the same size, because the BMP writer used
    // here belongs to TMTC; the copy is raw, with no blending.
    TMTC flat(Width(), Height());
    if (!flat.isEnable()) return false;
    CopyToEx(flat, {0, 0}, SizeToBox(*PSZ()));
    return flat.saveBitmap(path, 0);
}

bool CBlockVMTC::saveBmpAlpha(const std::filesystem::path& path) const
{
    if (!isEnable()) return false;
    TChannel ch(Width(), Height());
    if (!ch.isEnable()) return false;
    // getLine writes the alpha bytes (channel 3) straight into the rows of the grey image, so no
    // 32-bit flat copy is needed.
    for (int32_t y = 0; y < Height(); ++y) getLine(0, y, 3, ch.seek(0, y), Width());
    return SaveGray8Bmp(ch, path, 0);
}
