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

// Kernels that run further still on 512-bit vectors, each where the processor has its
// instructions and the wide vectors are on; both give the same bytes as the other forms.
enum class EWidePath : uint8_t {
    laneScan,      // AVX-512 F and VL: the glyph scan keeps its edges in 32 vector registers
    bytePermutes,  // AVX-512 F, BW and VBMI: dab interiors looked up 64 bytes at a time
    glyphReading,  // AVX-512 F, BW, DQ and VL: a TrueType glyph's points decoded sixteen at a time
};
bool WidePathEnabled(EWidePath path);
// On (the default) or off, for tests that run the other forms; on stays off where the processor
// lacks the instructions.
void SetWidePathEnabled(EWidePath path, bool on);
