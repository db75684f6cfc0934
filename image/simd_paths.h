// Which vector width the pixel kernels run at. Every kernel has a baseline form (SSE2 on x86-64)
// and some a wider one (AVX2) that computes the same operations lane by lane, so both give the
// same bytes; the wider one runs only where the processor has it. KESTROVA_SIMD=sse2 in the
// environment, or a test, keeps to the baseline.
#pragma once

bool WideVectorsEnabled();
// Tests and benchmarks run both forms; turning the wide form on where the processor lacks it
// leaves it off.
void SetWideVectorsEnabled(bool on);
