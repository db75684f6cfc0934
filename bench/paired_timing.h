// Ours beside its anchor in one benchmark: each iteration times our operation, then the anchor's,
// so that both see the same load of a shared machine. The iteration time reported is ours; the
// counters give the medians of both, the anchor's time over ours (above 1: we are faster) and
// our 99th percentile.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace paired_timing {

template <class Fn>
double TimeMs(Fn&& fn)
{
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

inline double Quantile(std::vector<double> v, double q)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(double(v.size()) * q))];
}

// setup runs untimed before each iteration (a reset of the document, say).
template <class Setup, class Ours, class Anchor>
void RunPaired(benchmark::State& state, Setup&& setup, Ours&& ours, Anchor&& anchor)
{
    std::vector<double> a, b;
    for (auto _ : state) {
        setup();
        const double t = TimeMs(ours);
        setup();
        b.push_back(TimeMs(anchor));
        a.push_back(t);
        state.SetIterationTime(t / 1000.0);
    }
    const double oursMs = Quantile(a, 0.5), anchorMs = Quantile(b, 0.5);
    state.counters["ours_ms"] = oursMs;
    state.counters["ours_p99_ms"] = Quantile(a, 0.99);
    state.counters["anchor_ms"] = anchorMs;
    state.counters["speed_vs_anchor"] = oursMs > 0.0 ? anchorMs / oursMs : 0.0;
}

template <class Ours, class Anchor>
void RunPaired(benchmark::State& state, Ours&& ours, Anchor&& anchor)
{
    RunPaired(state, [] {}, ours, anchor);
}

}  // namespace paired_timing
