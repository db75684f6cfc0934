#include "image/utils_sort.h"

#include <cstdint>
#include <cstring>

namespace {

// Ranges of at most this many elements are finished by selection.
constexpr size_t kShortRange = 8;
// Pending ranges: the larger side of each split is pushed and the smaller one sorted first, so
// the depth stays below log2(count) < 64.
constexpr int kStackDepth = 64;

void SwapElements(uint8_t* a, uint8_t* b, size_t width)
{
    if (a == b)
        return;
    uint8_t tmp[64];
    while (width > 0) {
        const size_t n = width < sizeof tmp ? width : sizeof tmp;
        std::memcpy(tmp, a, n);
        std::memcpy(a, b, n);
        std::memcpy(b, tmp, n);
        a += n;
        b += n;
        width -= n;
    }
}

// Moves the largest element to the end, again and again; among equals the first one found is
// the one that moves.
void SelectionSort(uint8_t* lo, uint8_t* hi, size_t width, TSortCompareCtx compare, void* context)
{
    while (hi > lo) {
        uint8_t* max = lo;
        for (uint8_t* p = lo + width; p <= hi; p += width) {
            if (compare(p, max, context) > 0)
                max = p;
        }
        SwapElements(max, hi, width);
        hi -= width;
    }
}

}  // namespace

void SortArrayWith(void* base, size_t count, size_t width, TSortCompareCtx compare, void* context)
{
    if (count < 2 || width == 0)
        return;

    uint8_t* loStack[kStackDepth];
    uint8_t* hiStack[kStackDepth];
    int depth = 0;

    // lo and hi address the first and the last element of the range being sorted.
    uint8_t* lo = static_cast<uint8_t*>(base);
    uint8_t* hi = lo + width * (count - 1);

    for (;;) {
        const size_t size = size_t(hi - lo) / width + 1;
        if (size <= kShortRange) {
            SelectionSort(lo, hi, width, compare, context);
        } else {
            // The middle element, moved to the front, is the pivot.
            SwapElements(lo + (size / 2) * width, lo, width);

            uint8_t* loGuy = lo;
            uint8_t* hiGuy = hi + width;
            for (;;) {
                do {
                    loGuy += width;
                } while (loGuy <= hi && compare(loGuy, lo, context) <= 0);
                do {
                    hiGuy -= width;
                } while (hiGuy > lo && compare(hiGuy, lo, context) >= 0);
                if (hiGuy < loGuy)
                    break;
                SwapElements(loGuy, hiGuy, width);
            }
            SwapElements(lo, hiGuy, width);

            // Now lo .. hiGuy - 1 sort at or before the pivot at hiGuy, and loGuy .. hi after it.
            // Push the larger side, go on with the smaller.
            // Spans in bytes; the - 1 settles a tie by pushing the upper side.
            const ptrdiff_t lowerSpan = (hiGuy - lo) - 1;
            const ptrdiff_t upperSpan = hi - loGuy;
            if (lowerSpan >= upperSpan) {
                if (lo + width < hiGuy) {
                    loStack[depth] = lo;
                    hiStack[depth] = hiGuy - width;
                    ++depth;
                }
                if (loGuy < hi) {
                    lo = loGuy;
                    continue;
                }
            } else {
                if (loGuy < hi) {
                    loStack[depth] = loGuy;
                    hiStack[depth] = hi;
                    ++depth;
                }
                if (lo + width < hiGuy) {
                    hi = hiGuy - width;
                    continue;
                }
            }
        }

        if (depth == 0)
            return;
        --depth;
        lo = loStack[depth];
        hi = hiStack[depth];
    }
}
