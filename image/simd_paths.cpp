#include "image/simd_paths.h"

#include <cstdlib>
#include <cstring>

namespace {

bool ProcessorHasWideVectors()
{
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

bool AskedForBaseline()
{
    const char* v = std::getenv("KESTROVA_SIMD");
    return v != nullptr && std::strcmp(v, "sse2") == 0;
}

}  // namespace

namespace simd_paths_detail {

std::atomic<int8_t> wide{-1};

bool Decide()
{
    // Threads deciding at once reach the same answer; a choice a test already made stays.
    int8_t expected = -1;
    const int8_t v = ProcessorHasWideVectors() && !AskedForBaseline() ? 1 : 0;
    wide.compare_exchange_strong(expected, v, std::memory_order_relaxed);
    return wide.load(std::memory_order_relaxed) != 0;
}

}  // namespace simd_paths_detail

void SetWideVectorsEnabled(bool on)
{
    simd_paths_detail::wide.store(on && ProcessorHasWideVectors() ? 1 : 0, std::memory_order_relaxed);
}
