#include "image/simd_paths.h"

#include <atomic>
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

std::atomic<bool>& WideFlag()
{
    static std::atomic<bool> flag{ProcessorHasWideVectors() && !AskedForBaseline()};
    return flag;
}

}  // namespace

bool WideVectorsEnabled() { return WideFlag().load(std::memory_order_relaxed); }

void SetWideVectorsEnabled(bool on) { WideFlag().store(on && ProcessorHasWideVectors(), std::memory_order_relaxed); }
