#include "image/channel.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "image/pixel_tables.h"
#include "image/utils_debug.h"

namespace {

constexpr SSignedProducts BuildSignedProductTable()
{
    SSignedProducts s{};
    for (int a = 0; a < 256; ++a) {
        for (int d = -128; d < 128; ++d)
            s.t[a][d & 255] = int8_t((a * d * 2) / 255);  // wraps beyond a signed byte
    }
    return s;
}

void reportResizeFailure()
{
    // Written as it stands, the backslash and the n included.
    DebugOut("TChannel::Resize: caught an exception!\\n");
}

// Clips box to the channel and hands each of its rows to rowFn(first pixel, width); false when
// nothing is left.
template <class RowFn>
bool forRowsOfBox(TChannel& ch, const sBox* box, RowFn rowFn)
{
    sBox b = *box;
    if (!ch.isEnable() || !ch.clipping(&b))
        return false;
    for (int32_t y = b.y; y < b.y + b.h; ++y)
        rowFn(ch.seek(b.x, y), b.w);
    return true;
}

}  // namespace

const SSignedProducts g_signedProducts = BuildSignedProductTable();

void PutNormalTable8(uint8_t* dst, uint8_t v, uint32_t a)
{
    const uint32_t k = a & 255;
    if (k == 0)
        return;
    if (k == 255) {
        *dst = v;
        return;
    }
    const int d = int(v >> 1) - int(*dst >> 1);
    *dst = uint8_t(*dst + SignedProductTable[k][d & 255]);
}

void PutNormalTable(sBGRA* dst, uint32_t col, uint32_t a)
{
    const uint32_t k = a & 255;
    if (k == 0)
        return;
    sBGRA c;
    c.all = col;
    if (k == 255) {
        dst->B = c.B;
        dst->G = c.G;
        dst->R = c.R;
        return;
    }
    const int8_t* row = SignedProductTable[k];
    dst->B = uint8_t(dst->B + row[(int(c.B >> 1) - int(dst->B >> 1)) & 255]);
    dst->G = uint8_t(dst->G + row[(int(c.G >> 1) - int(dst->G >> 1)) & 255]);
    dst->R = uint8_t(dst->R + row[(int(c.R >> 1) - int(dst->R >> 1)) & 255]);
}

// ---- construction and storage ----

TChannel::TChannel(int32_t x, int32_t y) { Resize(x, y); }

TChannel::TChannel(const sSize* sz) { Resize(sz); }

TChannel::TChannel(const TChannel& src) : CDibCore()
{
    if (Resize(src.Width(), src.Height()))
        src.Blt(*this, 0, 0);
}

bool TChannel::Resize(int32_t x, int32_t y)
{
    freeMembers();
    size_t bytes = 0;
    if (!DibImageBytes(x, y, 1, bytes)) {
        reportResizeFailure();
        return false;
    }
    if (bytes == 0)
        return true;
    // Cleared, so that what a caller forgets to write replays the same on every run.
    uint8_t* buffer = DibAllocZeroBytes(bytes);
    int32_t* table = DibAllocTable(y);
    if (buffer == nullptr || table == nullptr) {
        // Never a size without memory: the channel stays empty.
        DibFree(buffer);
        DibFree(table);
        reportResizeFailure();
        return false;
    }
    m_core.m_dwWidth = x;
    m_core.m_dwHeight = y;
    m_core.m_pBuffer = buffer;
    m_core.m_pTable = table;
    for (int32_t i = 0; i < y; ++i)
        table[i] = x * (y - 1 - i);
    return true;
}

uint32_t TChannel::getImageDataBytes() const
{
    return uint32_t(m_core.m_dwWidth) * uint32_t(m_core.m_dwHeight);
}

// ---- pixel access and whole-channel operations ----

uint8_t TChannel::PixelGet(int32_t x, int32_t y) const
{
    const uint8_t* p = seekInside(x, y);
    return p != nullptr ? *p : 0;
}

bool TChannel::setColor(int32_t x, int32_t y, uint32_t col, uint32_t a)
{
    if (!isEnable() || !IsInsideSize(x, y, Width(), Height()))
        return false;
    PutBlend1(seek(x, y), col & 255, a & 255);
    return true;
}

void TChannel::kv11_PixelPut(int32_t x, int32_t y, uint8_t color, uint8_t alpha)
{
    if (isEnable() && IsInsideSize(x, y, Width(), Height()))
        PutNormalTable8(seek(x, y), color, alpha);
}

void TChannel::PixelFill(uint8_t color)
{
    if (isEnable())
        std::memset(Buffer(), color, getImageDataBytes());
}

bool TChannel::fillBox(const sBox* box, uint32_t alpha)
{
    return forRowsOfBox(*this, box, [alpha](uint8_t* p, int32_t w) { std::memset(p, uint8_t(alpha), size_t(w)); });
}

bool TChannel::fillBox(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t alpha)
{
    const sBox b{x, y, w, h};
    return fillBox(&b, alpha);
}

bool TChannel::effectXor(const sBox* box, uint8_t mask)
{
    return forRowsOfBox(*this, box, [mask](uint8_t* p, int32_t w) {
        for (int32_t x = 0; x < w; ++x)
            p[x] ^= mask;
    });
}

bool TChannel::effectXorAll(uint8_t mask)
{
    const sBox b{0, 0, Width(), Height()};
    return effectXor(&b, mask);
}

bool TChannel::Blt(TChannel& target, int32_t dx, int32_t dy) const
{
    const sPos d{dx, dy};
    const sBox b{0, 0, Width(), Height()};
    return BltPart(target, &d, &b);
}

bool TChannel::BltPart(TChannel& target, const sPos* dpos, const sBox* box) const
{
    sPos d = *dpos;
    sBox b = *box;
    if (!isEnable() || !target.isEnable() || !ClipBltBox(target.PSZ(), PSZ(), &d, &b))
        return false;
    for (int32_t j = 0; j < b.h; ++j)
        std::memmove(target.seek(d.x, d.y + j), seek(b.x, b.y + j), size_t(b.w));
    return true;
}

bool TChannel::bltEx(const TChannel& src, const sPos* dpos, const sBox* box, fptrMixPixel1 fnPut)
{
    sPos d = *dpos;
    sBox b = *box;
    if (!isEnable() || !src.isEnable() || !ClipBltBox(PSZ(), src.PSZ(), &d, &b))
        return false;
    for (int32_t j = 0; j < b.h; ++j) {
        uint8_t* dp = seek(d.x, d.y + j);
        const uint8_t* sp = src.seek(b.x, b.y + j);
        for (int32_t i = 0; i < b.w; ++i)
            fnPut(dp + i, sp[i]);
    }
    return true;
}

bool TChannel::fillEx(const sBox* box, uint32_t a, fptrMixPixel1 fnPut)
{
    return forRowsOfBox(*this, box, [a, fnPut](uint8_t* p, int32_t w) {
        for (int32_t x = 0; x < w; ++x)
            fnPut(p + x, uint8_t(a));
    });
}

bool TChannel::findRect(sRect* r) const
{
    if (!isEnable())
        return false;
    const int32_t w = Width(), h = Height();
    // The bounding box of the non-zero pixels, gathered row by row along memory.
    int32_t x0 = w, x1 = -1, y0 = h, y1 = -1;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* p = seek(0, y);
        int32_t first = 0;
        while (first < w && p[first] == 0)
            ++first;
        if (first == w)
            continue;
        int32_t last = w - 1;
        while (p[last] == 0)
            --last;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last);
        y0 = std::min(y0, y);
        y1 = y;
    }
    if (y1 < 0)
        return false;
    *r = {x0, y0, x1 + 1, y1 + 1};
    return true;
}

bool TChannel::modifyEdge(const sBox* box, fptrModifyPixel1 fnModify)
{
    sBox b = *box;
    if (!isEnable() || !clipping(&b))
        return false;
    const int32_t w = Width(), h = Height();
    const ptrdiff_t down = getSkipLineSize();  // bytes from a row to the row below
    for (int32_t y = b.y; y < b.y + b.h; ++y) {
        uint8_t* p = seek(b.x, y);
        for (int32_t x = b.x; x < b.x + b.w; ++x, ++p) {
            if (*p == 0)
                continue;
            const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1 || p[-1] == 0 || p[1] == 0 ||
                              p[-down] == 0 || p[down] == 0;
            fnModify(p, edge);
        }
    }
    return true;
}

namespace {

// The two passes of the ring marking. A pixel for which `isMarkable` holds gets `mark` applied
// once for each neighbour along the pass (left and right, or above and below) for which
// `isSource` holds, judged on the values before the pass.
template <class Markable, class Source, class Mark>
void markAlongRows(TChannel& ch, Markable isMarkable, Source isSource, Mark mark)
{
    const int32_t w = ch.Width();
    for (int32_t y = 0; y < ch.Height(); ++y) {
        uint8_t* p = ch.seek(0, y);
        uint8_t prev = 0;  // the left neighbour as it was before this pass
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t cur = p[x];
            if (isMarkable(cur)) {
                uint8_t v = cur;
                if (x > 0 && isSource(prev))
                    v = mark(v);
                if (x + 1 < w && isSource(p[x + 1]))
                    v = mark(v);
                p[x] = v;
            }
            prev = cur;
        }
    }
}

// Walks rows in memory order rather than columns; the row above is kept as it was.
template <class Markable, class Source, class Mark>
void markAlongColumns(TChannel& ch, Markable isMarkable, Source isSource, Mark mark)
{
    const int32_t w = ch.Width(), h = ch.Height();
    std::vector<uint8_t> above(size_t(w), 0);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* p = ch.seek(0, y);
        const uint8_t* below = y + 1 < h ? ch.seek(0, y + 1) : nullptr;
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t cur = p[x];
            if (isMarkable(cur)) {
                uint8_t v = cur;
                if (y > 0 && isSource(above[size_t(x)]))
                    v = mark(v);
                if (below != nullptr && isSource(below[x]))
                    v = mark(v);
                p[x] = v;
            }
            above[size_t(x)] = cur;
        }
    }
}

}  // namespace

void TChannel::makeInflateNA(uint8_t vIn)
{
    if (!isEnable())
        return;
    uint8_t* p = Buffer();
    const size_t n = getImageDataBytes();
    for (size_t i = 0; i < n; ++i)
        p[i] = p[i] != 0 ? vIn : 0;
}

void TChannel::makeInflate(uint8_t vIn, uint8_t vEdge)
{
    if (!isEnable())
        return;
    makeInflateNA(vIn);
    auto isZero = [](uint8_t v) { return v == 0; };
    auto isSet = [](uint8_t v) { return v != 0; };
    // A zero pixel next to a set one becomes vEdge; marking it once is enough.
    auto mark = [vEdge](uint8_t v) { return v == 0 ? vEdge : v; };
    markAlongRows(*this, isZero, isSet, mark);
    markAlongColumns(*this, isZero, isSet, mark);
}

void TChannel::makeInflateAA(uint8_t vIn)
{
    if (!isEnable())
        return;
    constexpr uint8_t kRingStep = 42;  // a third of the way to the shape per touching axis side
    makeInflate(vIn, kRingStep);
    auto notIn = [vIn](uint8_t v) { return v != vIn; };
    auto isIn = [vIn](uint8_t v) { return v == vIn; };
    auto raise = [](uint8_t v) { return v > 255 - kRingStep ? uint8_t(255) : uint8_t(v + kRingStep); };
    markAlongRows(*this, notIn, isIn, raise);
    markAlongColumns(*this, notIn, isIn, raise);
}
