#include "image/utils_memory.h"

#include <cstdlib>
#include <cstring>

bool TryGetMem(void*& p, size_t size)
{
    p = size == 0 ? nullptr : std::malloc(size);
    return p != nullptr;
}

void FreeMem(void* p)
{
    std::free(p);
}

int MemCompare(const void* a, const void* b, size_t count)
{
    const int r = count == 0 ? 0 : std::memcmp(a, b, count);  // memcmp compares unsigned bytes
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void ReverseBytes(void* buf, size_t count)
{
    auto* p = static_cast<uint8_t*>(buf);
    for (size_t i = 0, j = count; i + 1 < j; ++i) {
        --j;
        const uint8_t t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
}

void* FillBytes(void* buf, uint8_t value, size_t count)
{
    if (count != 0)
        std::memset(buf, value, count);
    return buf;
}

// The word-wise fill of the original stores the same bytes as a byte fill.
void* FillBytesFast(void* buf, uint8_t value, size_t count)
{
    return FillBytes(buf, value, count);
}

void* FillDWords(void* buf, uint32_t pattern, size_t count)
{
    auto* p = static_cast<uint8_t*>(buf);
    const uint8_t bytes[4] = {uint8_t(pattern), uint8_t(pattern >> 8), uint8_t(pattern >> 16), uint8_t(pattern >> 24)};
    const size_t words = count / 4;
    for (size_t i = 0; i < words; ++i)
        std::memcpy(p + 4 * i, bytes, 4);
    for (size_t i = words * 4; i < count; ++i)
        p[i] = bytes[0];
    return buf;
}

void* FillMem32(void* buf, uint32_t pattern, size_t count)
{
    return FillDWords(buf, pattern, count);
}

void CopyBytes(void* dst, const void* src, size_t count)
{
    auto* d = static_cast<uint8_t*>(dst);
    const auto* s = static_cast<const uint8_t*>(src);
    if (count == 0 || d == s)
        return;
    // Only a destination that starts inside the source sees the forward loop differ from a move.
    if (d > s && d < s + count) {
        for (size_t i = 0; i < count; ++i)
            d[i] = s[i];
        return;
    }
    std::memmove(d, s, count);
}

void* CopyDWords(void* dst, const void* src, size_t count)
{
    auto* d = static_cast<uint8_t*>(dst);
    const auto* s = static_cast<const uint8_t*>(src);
    if (count == 0 || d == s)
        return dst;
    if (d > s && d < s + count) {
        // Dword by dword as the forward loop runs: each group is read whole before it is stored,
        // which is what a move would not reproduce here.
        const size_t words = count / 4;
        for (size_t i = 0; i < words; ++i) {
            uint8_t w[4];
            std::memcpy(w, s + 4 * i, 4);
            std::memcpy(d + 4 * i, w, 4);
        }
        for (size_t i = words * 4; i < count; ++i)
            d[i] = s[i];
        return dst;
    }
    std::memmove(d, s, count);
    return dst;
}

void* CopyMemFast(void* dst, const void* src, size_t count)
{
    return CopyDWords(dst, src, count);
}
