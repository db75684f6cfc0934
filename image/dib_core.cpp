#include "image/dib_core.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "base/build_kind.h"

namespace {

// Pixel rows are walked with packed loads; a cache-line start keeps the first row aligned.
constexpr size_t kDibAlign = 64;

int32_t headerCommon(BitmapInfoHeader& info, int32_t w, int32_t h, uint16_t bits, int32_t rowBytes,
                     uint32_t colours, int32_t dpi)
{
    const int32_t ppm = DpiToPelsPerMeter(dpi);
    info.biSize = kBitmapInfoHeaderSize;
    info.biWidth = w;
    info.biHeight = h;
    info.biPlanes = 1;
    info.biBitCount = bits;
    info.biCompression = kBiRgb;
    info.biSizeImage = uint32_t(rowBytes) * uint32_t(h);
    info.biXPelsPerMeter = ppm;
    info.biYPelsPerMeter = ppm;
    info.biClrUsed = colours;
    info.biClrImportant = 0;
    return rowBytes;
}

}  // namespace

bool DibImageBytes(int32_t w, int32_t h, uint32_t pixelBytes, size_t& bytes)
{
    bytes = 0;
    if (w < 0 || h < 0)
        return false;
    // Each factor is below 2^32, so the products stay exact in 64 bits before the limit test.
    const uint64_t row = uint64_t(w) * pixelBytes;
    if (row > kDibMaxImageBytes)
        return false;
    const uint64_t total = row * uint64_t(h);
    if (total > kDibMaxImageBytes)
        return false;
    bytes = size_t(total);
    return true;
}

namespace {

// Every block starts with one aligned header that tells DibFree how it was obtained: mapped
// blocks record the length of their mapping and whether they may be handed out again, heap
// blocks 0.
struct SDibHeader {
    size_t mappedBytes;
    bool reusable;
};
static_assert(sizeof(SDibHeader) <= kDibAlign);

// Large images whose every pixel is written before it is read (working copies, resampled or
// loaded images) keep their memory in the process when freed, for the next image of the same
// size: memory the process has not touched before costs a fault per page, and on a virtual
// machine far more, while a document closed and another opened, or one image made after another
// of a command, ask for the same sizes again. The memory kept is bounded; it stays resident (memory
// offered back to the system comes back as fresh pages, which is the cost avoided).
// The address sanitizer keeps freed memory out of use to catch late readers: no reuse there.
constexpr bool kReuseBlocks = !kAddressSanitizer;
constexpr size_t kReuseFromBytes = size_t(4) << 20;
constexpr size_t kReuseKeptBytes = size_t(768) << 20;
constexpr size_t kReuseKeptBlocks = 8;

struct SKeptBlocks {
    std::mutex lock;
    std::vector<std::pair<uint8_t*, size_t>> blocks;  // base and mapped length, oldest first
    size_t bytes = 0;
};
SKeptBlocks& Kept()
{
    static SKeptBlocks* kept = new SKeptBlocks;  // lives as long as any image may be freed
    return *kept;
}

uint8_t* TakeKept(size_t mapped)
{
    SKeptBlocks& k = Kept();
    std::lock_guard<std::mutex> l(k.lock);
    for (size_t i = k.blocks.size(); i-- > 0;) {
        if (k.blocks[i].second != mapped)
            continue;
        uint8_t* base = k.blocks[i].first;
        k.blocks.erase(k.blocks.begin() + std::ptrdiff_t(i));
        k.bytes -= mapped;
        return base;
    }
    return nullptr;
}

void KeepOrUnmap(uint8_t* base, size_t mapped)
{
    SKeptBlocks& k = Kept();
    std::vector<std::pair<uint8_t*, size_t>> drop;
    {
        std::lock_guard<std::mutex> l(k.lock);
        if (mapped <= kReuseKeptBytes) {
            k.blocks.emplace_back(base, mapped);
            k.bytes += mapped;
        } else {
            drop.emplace_back(base, mapped);
        }
        while (k.bytes > kReuseKeptBytes || k.blocks.size() > kReuseKeptBlocks) {
            drop.push_back(k.blocks.front());
            k.bytes -= k.blocks.front().second;
            k.blocks.erase(k.blocks.begin());
        }
    }
    for (const auto& [b, n] : drop)
        munmap(b, n);
}

uint8_t* AllocBlock(size_t bytes, bool zero, bool keep = false)
{
    if (bytes == 0 || bytes > kDibMaxImageBytes)
        return nullptr;
    const size_t total = (bytes + kDibAlign - 1) / kDibAlign * kDibAlign + kDibAlign;
    uint8_t* base = nullptr;
    size_t mapped = 0;  // 0: from the heap
    bool reusable = false;
    if (kReuseBlocks && (!zero || keep) && bytes >= kReuseFromBytes) {
        // Whole pages, so that a kept block fits the next image of the same size exactly.
        const size_t page = 4096;
        mapped = (total + page - 1) / page * page;
        reusable = true;
        base = TakeKept(mapped);
        // Only a kept block needs clearing: fresh pages read as zero and stay out of memory until
        // written.
        if (base != nullptr && zero)
            std::memset(base + kDibAlign, 0, bytes);
    } else if (zero && bytes >= kDibZeroPageBytes) {
        mapped = total;
    }
    if (mapped != 0 && base == nullptr) {
        void* m = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            return nullptr;
        base = static_cast<uint8_t*>(m);
#ifdef MADV_HUGEPAGE
        // An image written whole is read all over (a brush's dabs land anywhere in the working
        // copy): large pages spare a page-table walk at nearly every row a dab or a blit reaches.
        // Memory nobody writes is left on small pages, so that it stays untouched.
        if (reusable)
            ::madvise(base, mapped, MADV_HUGEPAGE);
#endif
    } else if (mapped == 0) {
        base = static_cast<uint8_t*>(std::aligned_alloc(kDibAlign, total));
        if (base == nullptr)
            return nullptr;
        if (zero)
            std::memset(base + kDibAlign, 0, total - kDibAlign);
    }
    reinterpret_cast<SDibHeader*>(base)->mappedBytes = mapped;
    reinterpret_cast<SDibHeader*>(base)->reusable = reusable;
    return base + kDibAlign;
}

}  // namespace

uint8_t* DibAllocBytes(size_t bytes) { return AllocBlock(bytes, false); }

uint8_t* DibAllocZeroBytes(size_t bytes) { return AllocBlock(bytes, true); }

uint8_t* DibAllocKeptZeroBytes(size_t bytes) { return AllocBlock(bytes, true, true); }

int32_t* DibAllocTable(int32_t rows)
{
    if (rows <= 0)
        return nullptr;
    return reinterpret_cast<int32_t*>(DibAllocBytes(size_t(rows) * sizeof(int32_t)));
}

void DibFree(void* p)
{
    if (p == nullptr)
        return;
    uint8_t* base = static_cast<uint8_t*>(p) - kDibAlign;
    const SDibHeader header = *reinterpret_cast<const SDibHeader*>(base);
    if (header.reusable)
        KeepOrUnmap(base, header.mappedBytes);
    else if (header.mappedBytes != 0)
        munmap(base, header.mappedBytes);
    else
        std::free(base);
}

int32_t DpiToPelsPerMeter(int32_t dpi)
{
    // In extended precision, as the headers of stored files were computed. No resolution is
    // negative, and the field holds no more than a signed 32-bit count.
    const long double ppm = static_cast<long double>(dpi) * 100 / 2.54L;
    if (!(ppm > 0)) return 0;
    if (ppm >= static_cast<long double>(INT32_MAX)) return INT32_MAX;
    return int32_t(ppm);
}

// ---- CDibCore ----

CDibCore::CDibCore() { CDibCore::initMembers(); }

CDibCore::~CDibCore() { CDibCore::freeMembers(); }

void CDibCore::initMembers()
{
    m_core.m_dwWidth = 0;
    m_core.m_dwHeight = 0;
    m_core.m_pBuffer = nullptr;
    m_core.m_pTable = nullptr;
}

void CDibCore::freeMembers()
{
    DibFree(m_core.m_pBuffer);
    DibFree(m_core.m_pTable);
    m_core.m_pBuffer = nullptr;
    m_core.m_pTable = nullptr;
    m_core.m_dwWidth = 0;
    m_core.m_dwHeight = 0;
}

void CDibCore::freeImage() { freeMembers(); }

bool CDibCore::isEnable() const { return m_core.m_pBuffer != nullptr && m_core.m_pTable != nullptr; }

uint8_t* CDibCore::seekInside(int32_t x, int32_t y) const
{
    if (!isEnable() || m_core.m_dwWidth <= 0 || m_core.m_dwHeight <= 0)
        return nullptr;
    return seek(std::clamp(x, 0, m_core.m_dwWidth - 1), std::clamp(y, 0, m_core.m_dwHeight - 1));
}

bool CDibCore::clipping(sRect* r) const
{
    r->x0 = std::max(r->x0, 0);
    r->y0 = std::max(r->y0, 0);
    r->x1 = std::min(r->x1, m_core.m_dwWidth);
    r->y1 = std::min(r->y1, m_core.m_dwHeight);
    return r->x0 < r->x1 && r->y0 < r->y1;
}

bool CDibCore::clipping(sBox* box) const
{
    // In 64 bits: a box near the integer limits must not wrap into the image.
    const int64_t x0 = std::max<int64_t>(box->x, 0);
    const int64_t y0 = std::max<int64_t>(box->y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(box->x) + box->w, m_core.m_dwWidth);
    const int64_t y1 = std::min<int64_t>(int64_t(box->y) + box->h, m_core.m_dwHeight);
    if (x0 >= x1 || y0 >= y1) {
        box->w = 0;
        box->h = 0;
        return false;
    }
    *box = {int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
    return true;
}

bool CDibCore::getBox(sBox* box) const
{
    *box = {0, 0, m_core.m_dwWidth, m_core.m_dwHeight};
    return isEnable();
}

int32_t CDibCore::setupInfoHeader8(BitmapInfoHeader& info, uint32_t col, int32_t dpi) const
{
    const int32_t w = m_core.m_dwWidth;
    return headerCommon(info, w, m_core.m_dwHeight, 8, (w + 3) & ~3, col, dpi);
}

int32_t CDibCore::setupInfoHeader24(BitmapInfoHeader& info, int32_t dpi) const
{
    const int32_t w = m_core.m_dwWidth;
    return headerCommon(info, w, m_core.m_dwHeight, 24, (3 * w + 3) & ~3, 0, dpi);
}

int32_t CDibCore::setupInfoHeader32(BitmapInfoHeader& info, int32_t dpi) const
{
    const int32_t w = m_core.m_dwWidth;
    return headerCommon(info, w, m_core.m_dwHeight, 32, 4 * w, 0, dpi);
}

// ---- clipping of blits ----

namespace {

// One axis of ClipBltBox: first against the source extent, then against the destination.
// Returns false when the axis is empty; all values stay in 64 bits until the caller stores them.
bool clipAxisToSource(int64_t& pos, int64_t& len, int64_t& dpos, int64_t srcLen)
{
    if (pos >= srcLen || pos + len <= 0)
        return false;
    if (pos < 0) {
        len += pos;
        dpos -= pos;
        pos = 0;
    }
    if (pos + len > srcLen)
        len = srcLen - pos;
    return true;
}

bool clipAxisToDest(int64_t& pos, int64_t& len, int64_t& dpos, int64_t dstLen)
{
    if (dpos >= dstLen || dpos + len <= 0)
        return false;
    if (dpos < 0) {
        len += dpos;
        pos -= dpos;
        dpos = 0;
    }
    if (dpos + len > dstLen)
        len = dstLen - dpos;
    return true;
}

}  // namespace

bool ClipBltBox(const sSize* dstSize, const sSize* srcSize, sPos* dpos, sBox* box)
{
    int64_t bx = box->x, by = box->y, bw = box->w, bh = box->h;
    int64_t dx = dpos->x, dy = dpos->y;
    if (!clipAxisToSource(bx, bw, dx, srcSize->x) || !clipAxisToSource(by, bh, dy, srcSize->y))
        return false;
    if (!clipAxisToDest(bx, bw, dx, dstSize->x) || !clipAxisToDest(by, bh, dy, dstSize->y))
        return false;
    if (bw <= 0 || bh <= 0)
        return false;
    // Everything now lies inside both images, so it fits 32 bits again.
    *box = {int32_t(bx), int32_t(by), int32_t(bw), int32_t(bh)};
    *dpos = {int32_t(dx), int32_t(dy)};
    return true;
}
