// In-place sort of an array of fixed-width elements with a comparison callback. Not stable: the
// order it leaves equal elements in is part of what stored results depend on, so the algorithm
// is fixed (the classic library quicksort; see utils_sort.cpp) and must not be swapped for
// std::sort.
#pragma once

#include <cstddef>

// compare(a, b) < 0 when a sorts before b, 0 when equal, > 0 when after.
using TSortCompareCtx = int (*)(const void* a, const void* b, void* context);

void SortArrayWith(void* base, size_t count, size_t width, TSortCompareCtx compare, void* context);

// Takes any callable int(const void*, const void*): a function or a lambda.
template <class Compare>
void SortArray(void* base, size_t count, size_t width, Compare compare)
{
    SortArrayWith(
        base, count, width,
        [](const void* a, const void* b, void* context) -> int { return (*static_cast<Compare*>(context))(a, b); },
        &compare);
}
