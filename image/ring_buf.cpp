/*
 * Keeps fixed-size entries in one block of backMax + foreMax slots and moves a cursor over them
 * for undo and redo. The index top names the cursor slot, backCnt counts the entries up to and
 * including it, and foreCnt those ahead that next can return to. Adding and deleting forget the
 * entries ahead, while last and next only shift one entry between the two counts. Memory has to
 * come from alloc or realloc before an entry can be stored.
 */
#include "image/ring_buf.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "image/dyn_array.h"

CRingBuf::CRingBuf(int32_t elm) : elmLen(elm) {}

CRingBuf::CRingBuf(int32_t elm, int32_t bk, int32_t fr) { alloc(elm, bk, fr); }

void CRingBuf::clearFields()
{
    bufLen = 0;
    bufPtr.reset();
    backMax = foreMax = backCnt = foreCnt = top = 0;
}

void CRingBuf::freeBuf()
{
    clearFields();
    elmLen = 0;
}

bool CRingBuf::alloc(int32_t elm, int32_t bk, int32_t fr)
{
    // Bad arguments are refused before freeBuf, so the present ring survives them; a failure
    // further down leaves an empty ring with elmLen 0, which realloc refuses.
    if (bk < 1 || elm < 1 || fr < 0)
        return false;
    freeBuf();
    const uint64_t bytes = uint64_t(elm) * (uint64_t(bk) + uint64_t(fr));
    if (bytes > kDynMaxBytes)
        return false;
    bufPtr.reset(new (std::nothrow) uint8_t[bytes]);
    if (!bufPtr)
        return false;
    elmLen = elm;
    backMax = bk;
    foreMax = fr;
    bufLen = int32_t(bytes);
    return true;
}

bool CRingBuf::isValid() const { return bufPtr != nullptr && backMax > 0; }

bool CRingBuf::restart()
{
    if (!isValid())
        return false;
    top = 0;
    backCnt = foreCnt = 0;
    return true;
}

bool CRingBuf::addValue(const void* src)
{
    if (!isValid())
        return false;
    // The step comes first, so after restart the first entry lands in slot 1. With backMax 3 and
    // foreMax 0, the fourth entry returns to slot 1, replacing the oldest, and backCnt stays 3.
    top = stepForward(top);
    std::memcpy(slot(top), src, size_t(elmLen));
    backCnt = std::min(backCnt + 1, backMax);
    foreCnt = 0;
    return true;
}

bool CRingBuf::setValue(const void* src)
{
    if (!isValid())
        return false;
    std::memcpy(slot(top), src, size_t(elmLen));
    if (backCnt == 0)
        backCnt = 1;
    return true;
}

bool CRingBuf::delValue()
{
    if (!isValid() || backCnt <= 0)
        return false;
    top = stepBack(top);
    --backCnt;
    foreCnt = 0;
    return true;
}

bool CRingBuf::last()
{
    if (!isValid() || backCnt <= 0)
        return false;
    // backCnt may drop to 0 here; the cursor then stands before the oldest entry and has no value
    // to return.
    top = stepBack(top);
    --backCnt;
    ++foreCnt;
    return true;
}

bool CRingBuf::next()
{
    if (!isValid() || foreCnt <= 0)
        return false;
    top = stepForward(top);
    ++backCnt;
    --foreCnt;
    return true;
}

int32_t CRingBuf::clearForeCnt()
{
    const int32_t old = foreCnt;
    foreCnt = 0;
    return old;
}

bool CRingBuf::getTopValue(void* dst) const
{
    if (!isValid() || backCnt <= 0)
        return false;
    std::memcpy(dst, slot(top), size_t(elmLen));
    return true;
}

bool CRingBuf::getValue(int32_t idx, void* dst) const
{
    if (idx == 0)
        return getTopValue(dst);
    if (!isValid())
        return false;
    int32_t at = top;
    if (idx < 0) {
        // backCnt includes the cursor entry, so a count of 3 allows idx -1 and -2. Widening to 64
        // bits keeps the negation of INT32_MIN from overflowing.
        if (-int64_t(idx) > backCnt - 1)
            return false;
        for (int32_t i = 0; i < -idx; ++i)
            at = stepBack(at);
    } else {
        if (idx > foreCnt)
            return false;
        for (int32_t i = 0; i < idx; ++i)
            at = stepForward(at);
    }
    std::memcpy(dst, slot(at), size_t(elmLen));
    return true;
}

bool CRingBuf::realloc(int32_t bk, int32_t fr)
{
    if (bk == backMax && fr == foreMax)
        return true;
    if (bk <= 0 || fr < 0 || elmLen == 0)
        return false;
    const int32_t a = std::min(backCnt, bk);
    const int32_t b = std::min(foreCnt, fr);
    if (b > 0 && a == 0)
        return false;
    const uint64_t bytes = uint64_t(elmLen) * (uint64_t(bk) + uint64_t(fr));
    if (bytes > kDynMaxBytes)
        return false;
    std::unique_ptr<uint8_t[]> ring(new (std::nothrow) uint8_t[bytes]);
    if (!ring)
        return false;
    // Oldest kept entry first: a entries up to and including the cursor, then b ahead of it.
    // With nothing counted the cursor entry is carried over all the same.
    const size_t len = size_t(elmLen);
    if (bufPtr != nullptr) {
        // The steps wrap at the old slotCount, so backMax and foreMax must not change until the
        // copy is done.
        int32_t from = top;
        for (int32_t i = 1; i < a; ++i)
            from = stepBack(from);
        const int32_t kept = std::max(a, 1) + b;
        for (int32_t i = 0; i < kept; ++i, from = stepForward(from))
            std::memcpy(ring.get() + size_t(i) * len, slot(from), len);
    }
    bufPtr = std::move(ring);
    bufLen = int32_t(bytes);
    backMax = bk;
    foreMax = fr;
    backCnt = a;
    foreCnt = b;
    // The copy starts at slot 0, so with a = 2 and b = 1 the cursor entry is in slot 1 and the
    // redo entry in slot 2.
    top = std::max(a - 1, 0);
    return true;
}

uint32_t CRingBufDWORD::getTopValue() const
{
    if (bufPtr == nullptr)
        return 0;
    uint32_t v;
    std::memcpy(&v, slot(top), sizeof v);
    return v;
}
