// Which vector width the pixel kernels run at. Every kernel has a baseline form (SSE2 on x86-64)
// and some a wider one (AVX2) that computes the same operations lane by lane, a few a widest one
// (AVX-512); all give the same bytes, and each runs only where the processor has it. The
// environment can hold the program below what the processor offers, so that the forms can be
// compared from outside: KESTROVA_SIMD=sse2 keeps to the baseline, KESTROVA_SIMD=avx2 runs the
// wide forms without the 512-bit paths; unset (or any other value) runs the widest the processor
// has. Tests set the forms themselves.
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

// A kernel written once in generic vectors and compiled twice, for the baseline and for AVX2; each
// call runs the form WideVectorsEnabled() allows, so KESTROVA_SIMD holds these kernels back too.
// Written as KV_WIDTH_FORMS(void, Name, (int* p, size_t n), (p, n)) { body }. The baseline form
// names its instruction set too, as the wide one does: the body's 32-byte vectors, always inlined,
// then draw no note on how such vectors would be passed between functions.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define KV_WIDTH_FORMS(ret, name, params, args)                                                    \
    [[gnu::always_inline]] static inline ret name##_Body params;                                   \
    [[gnu::target("avx2")]] static ret name##_Wide params { return name##_Body args; }            \
    [[gnu::target("sse2")]] static ret name##_Base params { return name##_Body args; }            \
    ret name params { return WideVectorsEnabled() ? name##_Wide args : name##_Base args; }         \
    [[gnu::always_inline]] static inline ret name##_Body params
#else
#define KV_WIDTH_FORMS(ret, name, params, args) ret name params
#endif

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

// The widest vectors KESTROVA_SIMD allows.
enum class ESimdLimit : uint8_t { sse2, avx2, none };
ESimdLimit SimdLimitFromName(const char* name);
// Every choice forgotten: the next question reads KESTROVA_SIMD and the processor again (tests).
void ResetVectorChoices();
