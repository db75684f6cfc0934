/*
 * Allocates, reshapes, hands over and releases raw blocks described by small records, with a size
 * check ahead of each allocation. Items are copied as plain bytes, so no constructors or
 * destructors run. The records share one ownership rule: Init only clears the fields, Free
 * releases the block and then clears, and Take or Detach moves the pointer out and leaves the
 * source empty. The plane functions copy a channel rectangle out and back row by row, and the
 * stack lives in one array block that never grows.
 */
#include "image/dyn_array.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "image/channel.h"

namespace {

// elemSize * count in bytes; false for a negative factor or a total beyond kDynMaxBytes.
bool checkedBytes(int64_t elemSize, int64_t count, size_t& bytes)
{
    // Negative values are refused before the casts, since -1 would become a huge unsigned factor.
    if (elemSize < 0 || count < 0)
        return false;
    const uint64_t total = uint64_t(elemSize) * uint64_t(count);  // both below 2^32
    if (total > kDynMaxBytes)
        return false;
    bytes = size_t(total);
    return true;
}

}  // namespace

void DynMemFree(void* p) { std::free(p); }

// ---- SDynArray ----

void DynArrayInit(SDynArray& a) { a = {0, nullptr, 0}; }

bool DynArrayFill(SDynArray& a, uint8_t value)
{
    if (a.ptr == nullptr)
        return false;
    // The value goes into each byte, not each element: 1 over 4-byte integers makes them
    // 0x01010101.
    std::memset(a.ptr, value, DynArrayBytes(a));
    return true;
}

void DynArrayFree(SDynArray& a)
{
    std::free(a.ptr);
    DynArrayInit(a);
}

void* DynArrayDetach(SDynArray& a)
{
    void* p = a.ptr;
    DynArrayInit(a);
    return p;
}

bool DynArrayAlloc(SDynArray& a, int32_t elemSize, int32_t count)
{
    if (elemSize != a.size)
        DynArrayFree(a);
    if (a.ptr != nullptr && count == a.num)
        return true;
    size_t bytes = 0;
    if (!checkedBytes(elemSize, count, bytes))
        return false;
    // Zero is handled before realloc, whose result for 0 bytes differs between C libraries.
    if (bytes == 0) {
        DynArrayFree(a);
        return false;
    }
    void* p = std::realloc(a.ptr, bytes);
    if (p == nullptr)
        return false;  // the old block is still there and still described
    a = {count, p, elemSize};
    return true;
}

bool DynArrayResize(SDynArray& a, int32_t elemSize, int32_t count)
{
    if (a.ptr == nullptr)
        return DynArrayAlloc(a, elemSize, count);
    if (elemSize == a.size && count == a.num)
        return true;
    size_t bytes = 0;
    if (!checkedBytes(elemSize, count, bytes) || bytes == 0)
        return false;
    // The new block is obtained before the old one is given up, so a failure changes nothing.
    // Bytes carry over, not elements: 10 elements of 4 bytes resized to 3 of 8 keep the first 24
    // bytes.
    void* p = std::malloc(bytes);
    if (p == nullptr)
        return false;
    std::memcpy(p, a.ptr, std::min(bytes, DynArrayBytes(a)));
    std::free(a.ptr);
    a = {count, p, elemSize};
    return true;
}

bool DynArrayTake(SDynArray& dst, SDynArray& src)
{
    // Refusing a filled dst keeps its block from being lost. An empty src is accepted, so true
    // does not prove that dst now has memory.
    if (dst.ptr != nullptr || &dst == &src)
        return false;
    dst = src;
    DynArrayInit(src);
    return true;
}

bool DynArrayCopy(SDynArray& dst, SDynArray& src)
{
    if (src.ptr == nullptr)
        return DynArrayTake(dst, src);
    if (&dst == &src)
        return true;
    if (!DynArrayAlloc(dst, src.size, src.num))
        return false;
    std::memcpy(dst.ptr, src.ptr, DynArrayBytes(src));
    return true;
}

// ---- SDynArray2D ----

void DynArray2DInit(SDynArray2D& a) { a = {{0, 0}, 0, 0, nullptr}; }

bool DynArray2DFill(SDynArray2D& a, uint8_t value)
{
    if (a.ptr == nullptr)
        return false;
    std::memset(a.ptr, value, DynArray2DBytes(a));
    return true;
}

bool DynArray2DFillElem(SDynArray2D& a, const void* elem)
{
    if (a.ptr == nullptr)
        return false;
    auto* p = static_cast<uint8_t*>(a.ptr);
    for (int32_t i = 0; i < a.num; ++i, p += a.elmsz)
        std::memcpy(p, elem, size_t(a.elmsz));
    return true;
}

void DynArray2DFree(SDynArray2D& a)
{
    std::free(a.ptr);
    DynArray2DInit(a);
}

bool DynArray2DAlloc(SDynArray2D& a, int32_t elmsz, int32_t w, int32_t h)
{
    if (elmsz != a.elmsz)
        DynArray2DFree(a);
    if (a.ptr != nullptr && w == a.size.x && h == a.size.y)
        return true;
    size_t count = 0, bytes = 0;
    if (!checkedBytes(w, h, count) || !checkedBytes(elmsz, int64_t(count), bytes))
        return false;
    if (bytes == 0) {
        DynArray2DFree(a);
        return false;
    }
    // Leading bytes survive in storage order, not by position: after a width change the old rows
    // no longer line up.
    void* p = std::realloc(a.ptr, bytes);
    if (p == nullptr)
        return false;
    // bytes is above 0 here, so elmsz is at least 1 and count, being no larger than bytes, fits
    // int32_t.
    a = {{w, h}, int32_t(count), elmsz, p};
    return true;
}

// ---- SDynPos ----

void DynPosInit(SDynPos& p) { p = {0, nullptr}; }

void DynPosFree(SDynPos& p)
{
    std::free(p.ptr);
    DynPosInit(p);
}

bool DynPosAlloc(SDynPos& p, int32_t count)
{
    if (p.ptr != nullptr && count == p.num)
        return true;
    size_t bytes = 0;
    if (!checkedBytes(sizeof(sPos), count, bytes))
        return false;
    if (bytes == 0) {
        DynPosFree(p);
        return false;
    }
    void* q = std::realloc(p.ptr, bytes);
    if (q == nullptr)
        return false;
    p = {count, static_cast<sPos*>(q)};
    return true;
}

bool DynPosTake(SDynPos& dst, SDynPos& src)
{
    if (dst.ptr != nullptr || &dst == &src)
        return false;
    dst = src;
    DynPosInit(src);
    return true;
}

// ---- SBytePlane ----

void BytePlaneInit(SBytePlane& p) { p = {0, 0, nullptr}; }

void BytePlaneFree(SBytePlane& p)
{
    std::free(p.data);
    BytePlaneInit(p);
}

size_t BytePlaneBytes(const SBytePlane& p)
{
    return p.data != nullptr ? size_t(p.width) * size_t(p.height) : 0;
}

bool BytePlaneAlloc(SBytePlane& p, int32_t w, int32_t h)
{
    if (p.data != nullptr && w == p.width && h == p.height)
        return true;
    // Freeing first means that no content survives a size change and that a failure leaves the
    // plane 0 x 0.
    BytePlaneFree(p);
    size_t bytes = 0;
    if (!checkedBytes(w, h, bytes) || bytes == 0)
        return false;
    p.data = static_cast<uint8_t*>(std::malloc(bytes));
    if (p.data == nullptr)
        return false;
    p.width = w;
    p.height = h;
    return true;
}

void BytePlaneAttach(SBytePlane& p, const sSize& size, uint8_t* data)
{
    BytePlaneFree(p);
    p = {size.x, size.y, data};
}

uint8_t* BytePlaneDetach(SBytePlane& p)
{
    uint8_t* d = p.data;
    BytePlaneInit(p);
    return d;
}

bool BytePlaneFromChannel(SBytePlane& p, const TChannel& channel, sBox* box)
{
    // Clipping runs before sizing, so the plane holds only the part on the channel: x = -3, w = 10
    // becomes x = 0, w = 7.
    if (!channel.isEnable() || !channel.clipping(box) || !BytePlaneAlloc(p, box->w, box->h))
        return false;
    for (int32_t j = 0; j < box->h; ++j)
        std::memcpy(BytePlanePixel(p, 0, j), channel.seek(box->x, box->y + j), size_t(box->w));
    return true;
}

bool BytePlaneToChannel(const SBytePlane& p, TChannel& channel, const sBox* box)
{
    if (p.data == nullptr || !channel.isEnable())
        return false;
    const sSize planeSize{p.width, p.height};
    sPos d{box->x, box->y};
    sBox src{0, 0, p.width, p.height};
    // Both origins move together: a plane 10 wide put at x = -3 gives d.x = 0, src.x = 3, src.w =
    // 7. The box clipped by BytePlaneFromChannel puts the pixels back where they came from.
    if (!ClipBltBox(channel.PSZ(), &planeSize, &d, &src))
        return false;
    for (int32_t j = 0; j < src.h; ++j)
        std::memcpy(channel.seek(d.x, d.y + j), BytePlanePixel(p, src.x, src.y + j), size_t(src.w));
    return true;
}

// ---- CDynStack ----

CDynStack::CDynStack(int32_t sz, int32_t len)
{
    DynArrayInit(dataAry);
    DynArrayAlloc(dataAry, sz, len);
    dataTop = static_cast<uint8_t*>(dataAry.ptr);
}

CDynStack::~CDynStack() { DynArrayFree(dataAry); }

// Keeps the block and rewinds to its start; pop and unshift leave the overflow flag set, this
// clears it.
bool CDynStack::resetStack()
{
    overflow = false;
    count = 0;
    dataTop = static_cast<uint8_t*>(dataAry.ptr);
    return isOk();
}

bool CDynStack::push(const void* item)
{
    if (!isOk() || count >= dataAry.num) {
        overflow = true;
        return false;
    }
    std::memcpy(dataTop, item, size_t(dataAry.size));
    dataTop += dataAry.size;
    ++count;
    return true;
}

bool CDynStack::pop(void* item)
{
    if (count <= 0)
        return false;
    dataTop -= dataAry.size;
    std::memcpy(item, dataTop, size_t(dataAry.size));
    --count;
    return true;
}

bool CDynStack::unshift(void* item)
{
    if (count <= 0)
        return false;
    auto* base = static_cast<uint8_t*>(dataAry.ptr);
    const size_t sz = size_t(dataAry.size);
    std::memcpy(item, base, sz);
    // The remaining items slide down one slot over themselves, hence memmove. With A, B, C stored,
    // A goes out, B and C land in slots 0 and 1, and dataTop ends at slot 2.
    std::memmove(base, base + sz, sz * size_t(count - 1));
    dataTop -= sz;
    --count;
    return true;
}
