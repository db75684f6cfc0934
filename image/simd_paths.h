// Which vector width the pixel kernels run at. Every kernel has a baseline form (SSE2 on x86-64)
// and some a wider one (AVX2) that computes the same operations lane by lane, so both give the
// same bytes; the wider one runs only where the processor has it. KESTROVA_SIMD=sse2 in the
// environment, or a test, keeps to the baseline.
#pragma once

#include <atomic>
#include <cstdint>

namespace simd_paths_detail {
// 1 wide, 0 baseline, -1 not decided yet. Constant-initialised, so it is valid before any static
// constructor runs; read inline because kernels ask once per row.
extern std::atomic<int8_t> wide;
bool Decide();
}  // namespace simd_paths_detail

inline bool WideVectorsEnabled()
{
    const int8_t v = simd_paths_detail::wide.load(std::memory_order_relaxed);
    return v >= 0 ? v != 0 : simd_paths_detail::Decide();
}
// Tests and benchmarks run both forms; turning the wide form on where the processor lacks it
// leaves it off.
void SetWideVectorsEnabled(bool on);
