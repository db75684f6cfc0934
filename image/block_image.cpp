/*
 * Keeps an image as a grid of square blocks, where each entry of cells_ holds either one solid
 * value for the whole block or the address of its pixel memory, so that uniform areas take up no
 * pixel memory. The constructor and Resize set the geometry and then build a table of solid
 * entries. Reads take the solid value or the memory, whichever the entry holds; writes commit a
 * block first, which turns its value into filled memory. Copies between images carry solid entries
 * over as values and copy the bytes of committed ones. Memory goes back to the pool through
 * decommitBlock and release, and entries must not be dropped in any other way while they hold an
 * address.
 */
#include "image/block_image.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "image/block_memory.h"
#include "image/dib_core.h"
#include "base/resource_strings.h"

namespace {

// Keeps the byte arithmetic of a block within 32 bits: 4096 * 4096 pixels of 4 bytes are
// 67,108,864 bytes.
constexpr int32_t kMaxUnit = 4096;

// Allocations still allowed; a negative value means no limit, and 0 makes further ones fail.
std::atomic<long> gAllocLimit{-1};

// Takes one from the allowance before it allocates. A failed exchange reloads limit and the loop
// tests it again, so two threads cannot both take the last one. With a limit of 2, two calls go
// through and the third returns null.
uint8_t* AllocBlockMemory(size_t bytes)
{
    long limit = gAllocLimit.load(std::memory_order_relaxed);
    while (limit >= 0) {
        if (limit == 0) return nullptr;
        if (gAllocLimit.compare_exchange_weak(limit, limit - 1)) break;
    }
    return block_memory::Allocate(bytes);
}

// Gives 5 for 32 and 0 for 1. The shift is done in 64 bits because 1 << 31 would not fit the
// signed 32-bit type for a large u.
int32_t FloorLog2(int32_t u)
{
    int32_t s = 0;
    while ((int64_t(1) << (s + 1)) <= u) ++s;
    return s;
}

}  // namespace

void SetBlockAllocLimitForTest(long allocations)
{
    gAllocLimit.store(allocations);
}

namespace {

// Widens box outward to multiples of unit; the far edge is computed in 64 bits.
void WidenToUnit(sBox* box, int32_t unit)
{
    // Works only for a power of two. Clearing the low bits rounds down for negative positions too:
    // -5 at unit 32 becomes -32.
    const int64_t mask = unit - 1;
    const int64_t x = int64_t(box->x) & ~mask, y = int64_t(box->y) & ~mask;
    // The size is measured from the rounded-down position, so the part gained on the near side
    // counts: x 30 and w 10 at unit 32 span 40 pixels from 0, which round up to 64. The old
    // position is needed here, so box->x and box->y are stored last.
    box->w = int32_t(((int64_t(box->x) + box->w - x) + mask) & ~mask);
    box->h = int32_t(((int64_t(box->y) + box->h - y) + mask) & ~mask);
    box->x = int32_t(x);
    box->y = int32_t(y);
}

}  // namespace

// The unit is a fixed 32 whatever image the box is for; convToBlockBound uses the unit of its
// image.
void AlignBoxToBlock(sBox* box)
{
    WidenToUnit(box, 32);
}

bool ClipBlockBlt(const sSize& dstSize, const sSize& srcSize, sPos& dpos, sBox& box)
{
    return ClipBltBox(&dstSize, &srcSize, &dpos, &box);
}

// The unit must be a power of two, because pixel positions are split into block and offset by
// shift and mask. Any other unit leaves before geometry and table are set up.
CBlockImage::CBlockImage(int32_t w, int32_t h, uint32_t pixelBytes, int32_t unit, uint32_t initValue)
    : initValue_(initValue), pixelBytes_(pixelBytes)
{
    if (unit < 1 || unit > kMaxUnit || (unit & (unit - 1)) != 0) return;
    unit_ = unit;
    shift_ = FloorLog2(unit);
    rowTable_.resize(size_t(unit));
    // Byte offset of each pixel row inside a block: row 3 at unit 32 with 4-byte pixels starts at
    // 3 * 32 * 4 = 384.
    for (int32_t i = 0; i < unit; ++i) rowTable_[size_t(i)] = i * unit * int32_t(pixelBytes);
    if (setGeometry(w, h)) enable_ = buildTable();
}

CBlockImage::~CBlockImage()
{
    release();
}

// Clears the table without freeing any block, so no entry may hold memory at this point; Resize
// calls release first for that reason. The image stays disabled until the caller has built the
// table as well.
bool CBlockImage::setGeometry(int32_t w, int32_t h)
{
    enable_ = false;
    unitBytes_ = uint32_t(unit_) * uint32_t(unit_) * pixelBytes_;
    cells_.clear();
    if (w <= 0 || h <= 0 || unit_ == 0) {
        imageSize_ = {0, 0};
        repSize_ = {0, 0};
        return false;
    }
    imageSize_ = {w, h};
    // Rounds up, so a partly used block at the right or bottom edge gets its own entry: width 100
    // at unit 32 gives 131 / 32 = 4 columns. The sum is in 64 bits, as a width near the 32-bit
    // limit would overflow.
    repSize_ = {int32_t((int64_t(w) + unit_ - 1) / unit_), int32_t((int64_t(h) + unit_ - 1) / unit_)};
    return true;
}

// Every block starts out solid with the initial value and without pixel memory. If the table
// itself cannot be allocated, false keeps the image disabled.
bool CBlockImage::buildTable()
{
    const size_t n = size_t(repSize_.x) * size_t(repSize_.y);
    try {
        cells_.assign(n, SolidWord(initValue_));
    } catch (const std::bad_alloc&) {
        cells_.clear();
        cells_.shrink_to_fit();
        return false;
    }
    return true;
}

// Leaves an empty, disabled image but keeps the unit, so that Resize can build a new table
// afterwards.
void CBlockImage::release()
{
    // The blocks go back to the pool a large batch at a time, so that the pool sees whole slabs
    // of them come back together.
    constexpr size_t kBatch = 4096;
    uint8_t* stack[64];
    std::vector<uint8_t*> heap;
    uint8_t** batch = stack;
    size_t room = 64, n = 0;
    // More than 64 entries are worth a larger batch. If that cannot be allocated, batch and room
    // still describe the stack array, and the release goes on in batches of 64.
    if (cells_.size() > room) {
        try {
            heap.resize(std::min(cells_.size(), kBatch));
            batch = heap.data();
            room = heap.size();
        } catch (const std::bad_alloc&) {
        }
    }
    for (uint64_t& w : cells_) {
        if (IsMemoryWord(w)) {
            batch[n++] = reinterpret_cast<uint8_t*>(w);
            // The entry turns solid as soon as its address is in the batch, so no entry still
            // points to memory that has been given back.
            w = SolidWord(0);
            if (n == room) block_memory::FreeMany(batch, std::exchange(n, 0), unitBytes_);
        }
    }
    // Hands back what the last full batch left over.
    block_memory::FreeMany(batch, n, unitBytes_);
    cells_.clear();
    cells_.shrink_to_fit();
    imageSize_ = {0, 0};
    repSize_ = {0, 0};
    enable_ = false;
}

// The old pixels are not carried over: after a successful call the whole image reads as the
// initial value. A width or height of 0 or less leaves the image empty and returns false.
bool CBlockImage::Resize(int32_t w, int32_t h)
{
    release();
    if (unit_ == 0) return false;
    if (setGeometry(w, h)) enable_ = buildTable();
    return enable_;
}

// Counts pixel memory only; solid blocks add nothing. Ten committed blocks of 32 by 32 with 4-byte
// pixels give 40,960.
uint32_t CBlockImage::getImageDataBytes() const
{
    return uint32_t(getCommitBlockCount()) * unitBytes_;
}

int32_t CBlockImage::getCommitBlockCount() const
{
    int32_t n = 0;
    for (uint64_t w : cells_) n += IsMemoryWord(w) ? 1 : 0;
    return n;
}

// Blocks are numbered row by row: column 1 of row 2 in a grid 4 wide is 9. Outside the grid the
// result is -1.
int32_t CBlockImage::blockIndex(int32_t bx, int32_t by) const
{
    if (bx < 0 || by < 0 || bx >= repSize_.x || by >= repSize_.y) return -1;
    return bx + by * repSize_.x;
}

// The limit is the block grid, not the image: at width 100 and unit 32, x 110 still finds column
// 3. Callers that must stay inside the image test its size themselves, as setValue does.
int32_t CBlockImage::blockIndexOfPixel(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0) return -1;
    return blockIndex(x >> shift_, y >> shift_);
}

// The box is cut at the image edge: the last column of a 100 pixel wide image at unit 32 starts at
// x 96 and is 4 wide. The index must be valid, since an empty grid would mean a division by zero.
sBox CBlockImage::blockBox(int32_t index) const
{
    const int32_t bx = index % repSize_.x, by = index / repSize_.x;
    const int32_t x = bx * unit_, y = by * unit_;
    return {x, y, std::min(unit_, imageSize_.x - x), std::min(unit_, imageSize_.y - y)};
}

// An index out of range gives a default pack. size is the full block while box is cut at the image
// edge; for a solid block vAddr is null although vLength is still set.
SBlockPack CBlockImage::blockPack(int32_t index) const
{
    SBlockPack p;
    if (index < 0 || index >= blockCount()) return p;
    p.index = index;
    p.bpos = {index % repSize_.x, index / repSize_.x};
    p.size = {unit_, unit_};
    p.box = blockBox(index);
    p.commit = isCommitted(index);
    p.bgCol = p.commit ? 0 : blockColor(index);
    p.vAddr = blockMemory(index);
    p.vLength = unitBytes_;
    return p;
}

// Does nothing on a committed block, so a caller that wants it solid must call decommitBlock
// first. The index is not checked.
void CBlockImage::setBlockColor(int32_t index, uint32_t value)
{
    uint64_t& w = cells_[size_t(index)];
    if (!IsMemoryWord(w)) w = SolidWord(value);
}

uint8_t* CBlockImage::blockMemory(int32_t index) const
{
    const uint64_t w = cells_[size_t(index)];
    return IsMemoryWord(w) ? reinterpret_cast<uint8_t*>(w) : nullptr;
}

// A commit that fails is not reported here: the pack then comes back with commit false and a null
// vAddr, which a caller with need set has to test.
SBlockPack CBlockImage::seekBlockBP(int32_t bx, int32_t by, bool need)
{
    const int32_t idx = blockIndex(bx, by);
    if (idx < 0) return {};
    if (need) commitBlock(idx);
    return blockPack(idx);
}

SBlockPack CBlockImage::seekBlock(int32_t x, int32_t y, bool need)
{
    if (x < 0 || y < 0) return {};
    return seekBlockBP(x >> shift_, y >> shift_, need);
}

// Fills the whole block, including the part of an edge block that lies past the image. Any pixel
// size other than 1 is written as 32-bit words.
void CBlockImage::fillBlockMemory(uint8_t* mem, uint32_t value) const
{
    const size_t pixels = size_t(unit_) * size_t(unit_);
    if (pixelBytes_ == 1) {
        std::memset(mem, int(value & 0xFF), pixels);
    } else {
        uint32_t* p = reinterpret_cast<uint32_t*>(mem);
        for (size_t i = 0; i < pixels; ++i) p[i] = value;
    }
}

// The block reads the same before and after, because its new memory is filled with the solid
// value. On failure the entry is left as it was and the block stays solid.
bool CBlockImage::commitBlock(int32_t index)
{
    if (index < 0 || index >= blockCount()) return false;
    uint64_t& w = cells_[size_t(index)];
    if (IsMemoryWord(w)) return true;
    uint8_t* mem = AllocBlockMemory(unitBytes_);
    if (!mem) {
        ShowWarningMessage(LoadResString(rsBlockAllocFailed));
        return false;
    }
    // The upper half of a solid entry is its value; it has to be read before the address replaces
    // the entry.
    fillBlockMemory(mem, uint32_t(w >> 32));
    w = reinterpret_cast<uint64_t>(mem);
    return true;
}

// Unlike commitBlock it does not fill new memory with the solid value, so the caller must write
// every byte of the block.
uint8_t* CBlockImage::commitBlockForOverwrite(int32_t index)
{
    if (index < 0 || index >= blockCount()) return nullptr;
    uint64_t& w = cells_[size_t(index)];
    if (IsMemoryWord(w)) return reinterpret_cast<uint8_t*>(w);
    uint8_t* mem = AllocBlockMemory(unitBytes_);
    if (!mem) {
        ShowWarningMessage(LoadResString(rsBlockAllocFailed));
        return nullptr;
    }
    w = reinterpret_cast<uint64_t>(mem);
    return mem;
}

// All or nothing: if one block of the run is already committed or the memory is not to be had, it
// returns null with no entry changed and no warning shown. The caller then falls back to single
// blocks.
uint8_t* CBlockImage::commitRunForOverwrite(int32_t first, int32_t count)
{
    if (first < 0 || count < 1 || count > blockCount() - first) return nullptr;
    // The allocation limit of the tests counts single blocks: they go one by one.
    if (gAllocLimit.load(std::memory_order_relaxed) >= 0) return nullptr;
    for (int32_t i = 0; i < count; ++i)
        if (IsMemoryWord(cells_[size_t(first + i)])) return nullptr;
    uint8_t* mem = block_memory::AllocateRun(unitBytes_, size_t(count));
    if (!mem) return nullptr;
    // Each entry gets its own address within the run, so the blocks are later freed one by one
    // like any other.
    for (int32_t i = 0; i < count; ++i)
        cells_[size_t(first + i)] = reinterpret_cast<uint64_t>(mem + size_t(i) * unitBytes_);
    return mem;
}

bool CBlockImage::decommitBlock(int32_t index)
{
    if (index < 0 || index >= blockCount()) return false;
    uint64_t& w = cells_[size_t(index)];
    if (!IsMemoryWord(w)) return true;
    // A committed block keeps no solid value; it reads as the initial value until the caller,
    // who knows what the block shall read as, sets it.
    block_memory::Free(reinterpret_cast<uint8_t*>(w), unitBytes_);
    w = SolidWord(initValue_);
    return true;
}

// Returns 0 outside the block grid, which cannot be told from a stored 0.
uint32_t CBlockImage::valueAt(int32_t x, int32_t y) const
{
    const int32_t idx = blockIndexOfPixel(x, y);
    if (idx < 0) return 0;
    if (!isCommitted(idx)) return blockColor(idx);
    const uint8_t* p = pixelAddress(idx, x, y);
    return pixelBytes_ == 1 ? *p : *reinterpret_cast<const uint32_t*>(p);
}

bool CBlockImage::setValue(int32_t x, int32_t y, uint32_t v)
{
    if (x < 0 || y < 0 || x >= imageSize_.x || y >= imageSize_.y) return false;
    // Without the mask 0x1FF would not match a solid 0xFF below, and the block would be committed
    // for nothing.
    if (pixelBytes_ == 1) v &= 0xFF;
    const int32_t idx = blockIndexOfPixel(x, y);
    if (!isCommitted(idx)) {
        // Writing the value a solid block already has keeps it solid.
        if (blockColor(idx) == v) return true;
        if (!commitBlock(idx)) return false;
    }
    uint8_t* p = pixelAddress(idx, x, y);
    if (pixelBytes_ == 1)
        *p = uint8_t(v);
    else
        *reinterpret_cast<uint32_t*>(p) = v;
    return true;
}

// Commits the block even if the caller only wants to read. Null means either a position outside
// the grid or a failed allocation.
uint8_t* CBlockImage::valueAddress(int32_t x, int32_t y)
{
    const int32_t idx = blockIndexOfPixel(x, y);
    if (idx < 0 || !commitBlock(idx)) return nullptr;
    return pixelAddress(idx, x, y);
}

namespace {

// Row runs of one pixel type: each run lies in one block.
template <class T>
void ReadRuns(const CBlockImage& img, int32_t x, int32_t y, T* out, int32_t n)
{
    const int32_t unit = img.BlockUnitSize();
    for (int32_t i = 0; i < n;) {
        const int32_t px = x + i;
        // Ends at the block edge or at the end of the request: at unit 32, x 30 and n 10 give a
        // run of 2 and then one of 8.
        const int32_t run = std::min(unit - (px & (unit - 1)), n - i);
        const int32_t idx = img.blockIndexOfPixel(px, y);
        if (img.isCommitted(idx)) {
            const T* s = reinterpret_cast<const T*>(img.blockMemory(idx)) +
                         size_t(y & (unit - 1)) * size_t(unit) + size_t(px & (unit - 1));
            std::copy(s, s + run, out + i);
        } else {
            std::fill(out + i, out + i + run, T(img.blockColor(idx)));
        }
        i += run;
    }
}

template <class T>
bool WriteRuns(CBlockImage& img, int32_t x, int32_t y, const T* px, int32_t n)
{
    const int32_t unit = img.BlockUnitSize();
    bool ok = true;
    for (int32_t i = 0; i < n;) {
        const int32_t cx = x + i;
        const int32_t run = std::min(unit - (cx & (unit - 1)), n - i);
        const int32_t idx = img.blockIndexOfPixel(cx, y);
        const T* s = px + i;
        // Advanced before the two continue statements below, which would otherwise repeat the same
        // run forever.
        i += run;
        if (!img.isCommitted(idx)) {
            const T bg = T(img.blockColor(idx));
            // A run that matches the solid value changes nothing, so the block needs no memory.
            if (std::all_of(s, s + run, [bg](T v) { return v == bg; })) continue;
        }
        // The filling commit is needed, since the run covers at most one row of the block and the
        // rest must keep its value. A block that fails is skipped, and the later runs are still
        // written.
        if (!img.commitBlock(idx)) {
            ok = false;
            continue;
        }
        T* d = reinterpret_cast<T*>(img.blockMemory(idx)) + size_t(y & (unit - 1)) * size_t(unit) +
               size_t(cx & (unit - 1));
        std::copy(s, s + run, d);
    }
    return ok;
}

}  // namespace

// The start must lie inside the image, while the count is cut at the right edge: x 90 and n 20 at
// width 100 read 10 pixels and return 10. The rest of out is not touched.
int32_t CBlockImage::readPixels(int32_t x, int32_t y, void* out, int32_t n) const
{
    if (!enable_ || !out || y < 0 || y >= imageSize_.y || x < 0 || x >= imageSize_.x || n <= 0) return 0;
    n = std::min(n, imageSize_.x - x);
    if (pixelBytes_ == 1)
        ReadRuns(*this, x, y, static_cast<uint8_t*>(out), n);
    else
        ReadRuns(*this, x, y, static_cast<uint32_t*>(out), n);
    return n;
}

// Pixels past the right edge are dropped without turning the result false.
bool CBlockImage::writePixels(int32_t x, int32_t y, const void* px, int32_t n)
{
    if (!enable_ || !px || y < 0 || y >= imageSize_.y || x < 0 || x >= imageSize_.x || n <= 0) return false;
    n = std::min(n, imageSize_.x - x);
    if (pixelBytes_ == 1) return WriteRuns(*this, x, y, static_cast<const uint8_t*>(px), n);
    return WriteRuns(*this, x, y, static_cast<const uint32_t*>(px), n);
}

bool CBlockImage::clipping(sRect* r) const
{
    return RectClipToSize(*r, imageSize_);
}

bool CBlockImage::clipping(sBox* box) const
{
    // In 64 bits: a box from a caller may reach beyond the 32-bit range at its far edge.
    const int64_t x0 = std::max<int64_t>(box->x, 0), y0 = std::max<int64_t>(box->y, 0);
    // The far edge uses the original position, so a box at x -5 with w 20 becomes x 0 with w 15.
    // If nothing is left, the box stays unchanged.
    const int64_t x1 = std::min<int64_t>(int64_t(box->x) + box->w, imageSize_.x);
    const int64_t y1 = std::min<int64_t>(int64_t(box->y) + box->h, imageSize_.y);
    if (box->w <= 0 || box->h <= 0 || x1 <= x0 || y1 <= y0) return false;
    *box = {int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
    return true;
}

// Tests alignment and size only, not which block the box lies in; the caller must pass the pack of
// the same block.
bool CBlockImage::blkpkCheckAll(const SBlockPack* pack, const sBox* box) const
{
    const int32_t mask = unit_ - 1;
    return (box->x & mask) == 0 && (box->y & mask) == 0 && box->w == pack->box.w &&
           box->h == pack->box.h;
}

// Compares with the box cut at the image edge, so a cell 4 wide can cover an edge block in full.
bool CBlockImage::coversBlock(int32_t index, const sBox& cell) const
{
    const sBox b = blockBox(index);
    return cell.x == b.x && cell.y == b.y && cell.w == b.w && cell.h == b.h;
}

void CBlockImage::convToBlockOffset(sPos* pos) const
{
    pos->x &= unit_ - 1;
    pos->y &= unit_ - 1;
}

void CBlockImage::convToBlockBound(sBox* box) const
{
    WidenToUnit(box, unit_);
}

bool CBlockImage::filterArea(sBox* box, uint32_t v0, uint32_t v1, fptrBlkFlt fnFlt)
{
    return forCells(*box, [&](const sBox& cell) { fnFlt(this, &cell, v0, v1); });
}

// In the callback p is the position in dst and cell the area in this image. dst is checked before
// its size is read.
bool CBlockImage::effectAreaTo(CDibCore* dst, sPos* dstPos, sBox* srcBox, uint32_t v0, uint32_t v1,
                               fptrBlkEfctTo fnEffectTo)
{
    if (!DibIsEnable(dst)) return false;
    return forCellsTo(*dst->PSZ(), *dstPos, *srcBox,
                      [&](const sPos& p, const sBox& cell) { fnEffectTo(dst, this, &p, &cell, v0, v1); });
}

bool CBlockImage::effectAreaFrom(CDibCore* src, sPos* dstPos, sBox* srcBox, uint32_t v0, uint32_t v1,
                                 fptrBlkEfctFrom fnEffectFrom)
{
    if (!DibIsEnable(src)) return false;
    return forCellsFrom(*src->PSZ(), *dstPos, *srcBox,
                        [&](const sPos& p, const sBox& cell) { fnEffectFrom(this, src, &p, &cell, v0, v1); });
}

bool CBlockImage::effectArea(CBlockImage* src, sPos* dstPos, sBox* srcBox, uint32_t v0, uint32_t v1,
                             fptrBlkEfct fnEffect)
{
    if (!src) return false;
    return forCellsBetween(*src, *dstPos, *srcBox,
                           [&](const sPos& p, const sBox& cell) { fnEffect(this, src, &p, &cell, v0, v1); });
}

namespace {

// A whole image of more bytes than this is copied past the caches: its copy will not be read
// before it would have left them, and storing past them spares reading each line first.
constexpr int64_t kStreamCopyBytes = int64_t{4} << 20;
// Blocks a copy takes in one piece at most: a run stays within one slab of the pool.
constexpr int32_t kRunBlocks = 128;

// n bytes from s to d past the caches; both 16-byte aligned and n a multiple of 64 (blocks of 64
// bytes or more are), else copied as usual.
void StreamCopy(uint8_t* d, const uint8_t* s, size_t n)
{
#if defined(__SSE2__)
    if ((n & 63) == 0 && ((reinterpret_cast<uintptr_t>(d) | reinterpret_cast<uintptr_t>(s)) & 15) == 0) {
        for (size_t i = 0; i < n; i += 64) {
            const __m128i* p = reinterpret_cast<const __m128i*>(s + i);
            __m128i* q = reinterpret_cast<__m128i*>(d + i);
            const __m128i a = _mm_load_si128(p), b = _mm_load_si128(p + 1), c = _mm_load_si128(p + 2), e = _mm_load_si128(p + 3);
            // These stores are weakly ordered, so the caller must issue a fence after its last
            // block, as simpleCopy does.
            _mm_stream_si128(q, a);
            _mm_stream_si128(q + 1, b);
            _mm_stream_si128(q + 2, c);
            _mm_stream_si128(q + 3, e);
        }
        return;
    }
#endif
    std::memcpy(d, s, n);
}

// One block of src onto one block of dst, memory or solid value alike.
bool CopyBlock(CBlockImage& dst, int32_t di, const CBlockImage& src, int32_t si)
{
    // Both images must have the same unit and pixel size, which the callers check; the byte count
    // comes from src alone.
    if (src.isCommitted(si)) {
        uint8_t* mem = dst.commitBlockForOverwrite(di);
        if (!mem) return false;
        std::memcpy(mem, src.blockMemory(si), src.BlockBytes());
        return true;
    }
    // The order matters: setBlockColor ignores a block that is still committed.
    dst.decommitBlock(di);
    dst.setBlockColor(di, src.blockColor(si));
    return true;
}

}  // namespace

bool CBlockImage::copyBlock(int32_t di, const CBlockImage& src, int32_t si)
{
    if (di < 0 || di >= blockCount() || si < 0 || si >= src.blockCount() || src.unit_ != unit_ ||
        src.pixelBytes_ != pixelBytes_)
        return false;
    // A block copied onto itself would hand memcpy overlapping ranges.
    if (&src == this && si == di) return true;
    return CopyBlock(*this, di, src, si);
}

// Copies the blocks both grids share, from the top left corner on; the other blocks of this image
// keep their content.
bool CBlockImage::simpleCopy(const CBlockImage& src)
{
    if (!enable_ || !src.enable_ || src.unit_ != unit_ || src.pixelBytes_ != pixelBytes_) return false;
    if (&src == this) return true;
    CWarningBatch oneWarning;
    const int32_t rows = std::min(repSize_.y, src.repSize_.y);
    const int32_t cols = std::min(repSize_.x, src.repSize_.x);
    // Solid blocks count as well, so this is an upper bound of the bytes copied. With blocks of
    // 4096 bytes the limit is reached at 1024 blocks.
    const bool stream = int64_t(rows) * cols * unitBytes_ >= kStreamCopyBytes;
    bool ok = true;
    for (int32_t i = 0; i < rows && ok; ++i)
        for (int32_t j = 0; j < cols && ok;) {
            if (!src.isCommitted(src.blockIndex(j, i))) {
                CopyBlock(*this, blockIndex(j, i), src, src.blockIndex(j, i));
                ++j;
                continue;
            }
            // A stretch of committed blocks of a row takes its memory in one piece where it can.
            const int32_t first = j;
            int32_t k = j + 1;
            while (k < cols && k - first < kRunBlocks && src.isCommitted(src.blockIndex(k, i))) ++k;
            // Null if a target block of the stretch already has memory; each block then reuses its
            // own or gets new memory in the loop below.
            uint8_t* run = commitRunForOverwrite(blockIndex(j, i), k - j);
            for (; j < k; ++j) {
                uint8_t* to = run ? run + size_t(j - first) * unitBytes_ : commitBlockForOverwrite(blockIndex(j, i));
                if (!to) {
                    // Ends both outer loops too; the blocks copied so far stay.
                    ok = false;
                    break;
                }
                const uint8_t* from = src.blockMemory(src.blockIndex(j, i));
                if (stream) StreamCopy(to, from, unitBytes_);
                else std::memcpy(to, from, unitBytes_);
            }
        }
#if defined(__SSE2__)
    if (stream) _mm_sfence();  // the streamed blocks are seen before anything reads them
#endif
    return ok;
}

bool CBlockImage::simpleCopy(const CBlockImage& src, sPos dpos, sBox box)
{
    if (!enable_ || !src.enable_ || src.unit_ != unit_ || src.pixelBytes_ != pixelBytes_) return false;
    const int32_t mask = unit_ - 1;
    // Whole blocks land on whole blocks only when the shift between the areas is block aligned.
    if (((uint32_t(dpos.x) - uint32_t(box.x)) & uint32_t(mask)) != 0 ||
        ((uint32_t(dpos.y) - uint32_t(box.y)) & uint32_t(mask)) != 0)
        return false;
    if (!ClipBlockBlt(imageSize_, src.imageSize_, dpos, box)) return false;
    CWarningBatch oneWarning;
    // The shift in whole blocks: x 5 copied to x 69 at unit 32 gives 2 - 0 = 2.
    const int32_t dbx = (dpos.x >> shift_) - (box.x >> shift_);
    const int32_t dby = (dpos.y >> shift_) - (box.y >> shift_);
    // From here on whole blocks are copied, so pixels around the box that share a block with it
    // are overwritten as well.
    convToBlockBound(&box);
    bool ok = true;
    const int32_t rows = box.h >> shift_, cols = box.w >> shift_;
    // Within one image, walk against the shift so that no block is read after it was written.
    const bool backY = &src == this && dby > 0, backX = &src == this && dbx > 0;
    // With a shift of 1 and 3 columns j runs 2, 1, 0: block 2 reaches its target before block 1 is
    // written over it.
    for (int32_t ii = 0; ii < rows; ++ii) {
        const int32_t i = backY ? rows - 1 - ii : ii;
        for (int32_t jj = 0; jj < cols; ++jj) {
            const int32_t j = backX ? cols - 1 - jj : jj;
            const int32_t sbx = (box.x >> shift_) + j, sby = (box.y >> shift_) + i;
            const int32_t si = src.blockIndex(sbx, sby), di = blockIndex(sbx + dbx, sby + dby);
            if (si < 0 || di < 0) continue;
            if (&src == this && si == di) continue;
            // CopyBlock stands first, so the remaining blocks are still copied after one has
            // failed.
            ok = CopyBlock(*this, di, src, si) && ok;
        }
    }
    return ok;
}

sRect CBlockImage::getValidateBlock() const
{
    // Counted in blocks, with x1 and y1 exclusive: committed blocks at (1, 2) and (3, 2) give 1,
    // 2, 4, 3. The inverted start lets the first hit set all four sides; with no committed block
    // it is returned as it is, with x1 and y1 at 0.
    sRect r{repSize_.x, repSize_.y, 0, 0};
    for (int32_t i = 0; i < repSize_.y; ++i)
        for (int32_t j = 0; j < repSize_.x; ++j)
            if (isCommitted(blockIndex(j, i))) {
                r.x0 = std::min(r.x0, j);
                r.y0 = std::min(r.y0, i);
                r.x1 = std::max(r.x1, j + 1);
                r.y1 = std::max(r.y1, i + 1);
            }
    return r;
}
