// The anchor of drawing one frame of the view: copying the view's pixels, what no frame can go
// below. Shared by the benchmarks that time view frames.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

inline void CopyViewPixels(benchmark::State& state, int w, int h)
{
    std::vector<uint32_t> a(size_t(w) * size_t(h), 0x00FFFFFFu), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(b.data());
    }
}
