/*
 * Decides which vector form a kernel may run, from the processor's features and KESTROVA_SIMD, and
 * keeps each answer in an atomic flag. A flag starts at -1; the first question settles it and
 * later ones only load it. The 512-bit paths have a flag each, yet also need the shared wide flag.
 * The setters write over the flags without reading the environment, but still ask the processor.
 */
#include "platform/simd_paths.h"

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

ESimdLimit AskedLimit() { return SimdLimitFromName(std::getenv("KESTROVA_SIMD")); }

}  // namespace

ESimdLimit SimdLimitFromName(const char* name)
{
    if (name == nullptr) return ESimdLimit::none;
    // The match is exact, so "SSE2" in capitals sets no limit.
    if (std::strcmp(name, "sse2") == 0) return ESimdLimit::sse2;
    if (std::strcmp(name, "avx2") == 0) return ESimdLimit::avx2;
    return ESimdLimit::none;
}

namespace simd_paths_detail {

std::atomic<int8_t> wide{-1};

bool Decide()
{
    // Threads deciding at once reach the same answer; a choice a test already made stays.
    int8_t expected = -1;
    const int8_t v = ProcessorHasWideVectors() && AskedLimit() != ESimdLimit::sse2 ? 1 : 0;
    wide.compare_exchange_strong(expected, v, std::memory_order_relaxed);
    // Loaded again rather than returning v: when the exchange fails, the flag holds the value that
    // was stored first.
    return wide.load(std::memory_order_relaxed) != 0;
}

}  // namespace simd_paths_detail

void SetWideVectorsEnabled(bool on)
{
    simd_paths_detail::wide.store(on && ProcessorHasWideVectors() ? 1 : 0, std::memory_order_relaxed);
}

namespace {

bool ProcessorHas(EWidePath path)
{
#if defined(__x86_64__)
    switch (path) {
    case EWidePath::laneScan: return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    case EWidePath::bytePermutes:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
    case EWidePath::glyphReading:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("avx512vl");
    }
#endif
    (void)path;
    return false;
}

// 1 on, 0 off, -1 not decided yet, a path each.
std::atomic<int8_t> g_widePaths[3] = {-1, -1, -1};

}  // namespace

bool WidePathEnabled(EWidePath path)
{
    // The enumerator's value is the index, so a path added to EWidePath needs its own place in
    // g_widePaths.
    std::atomic<int8_t>& flag = g_widePaths[size_t(path)];
    int8_t v = flag.load(std::memory_order_relaxed);
    if (v < 0) {
        int8_t expected = -1;
        // Every path here is a 512-bit one.
        const bool on = ProcessorHas(path) && AskedLimit() == ESimdLimit::none;
        flag.compare_exchange_strong(expected, on ? 1 : 0, std::memory_order_relaxed);
        v = flag.load(std::memory_order_relaxed);
    }
    // The wide flag is asked on each call and not folded into the path's flag, so
    // SetWideVectorsEnabled(false) also stops a path already decided.
    return v != 0 && WideVectorsEnabled();
}

void SetWidePathEnabled(EWidePath path, bool on)
{
    g_widePaths[size_t(path)].store(on && ProcessorHas(path) ? 1 : 0, std::memory_order_relaxed);
}

void ResetVectorChoices()
{
    simd_paths_detail::wide.store(-1, std::memory_order_relaxed);
    for (std::atomic<int8_t>& flag : g_widePaths) flag.store(-1, std::memory_order_relaxed);
}
