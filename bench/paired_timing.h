// Ours beside its anchor in one benchmark: each iteration times our operation, then the anchor's,
// so that both see the same load of a shared machine. The iteration time reported is ours; the
// counters give the medians of both, the anchor's time over ours (above 1: we are faster) and
// our 99th percentile; the same from the processor time of the whole process (every thread's),
// which a loaded machine disturbs less where both sides run on one thread. Register a paired row
// with BENCHMARK_QUIET_AND_BUSY (busy_machine.h) to have it measured on a busy machine as well.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include "bench/busy_machine.h"

namespace paired_timing {

inline double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Wall time, and in cpu the process's processor time, of one call.
template <class Fn>
double TimeMs(Fn&& fn, double& cpu)
{
    const double c0 = ProcessCpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    cpu = ProcessCpuMs() - c0;
    return wall;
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
    std::vector<double> a, b, ac, bc;
    for (auto _ : state) {
        double oc = 0.0, xc = 0.0;
        setup();
        const double t = TimeMs(ours, oc);
        setup();
        b.push_back(TimeMs(anchor, xc));
        a.push_back(t);
        ac.push_back(oc);
        bc.push_back(xc);
        state.SetIterationTime(t / 1000.0);
    }
    const double oursMs = Quantile(a, 0.5), anchorMs = Quantile(b, 0.5);
    const double oursCpu = Quantile(ac, 0.5), anchorCpu = Quantile(bc, 0.5);
    state.counters["ours_ms"] = oursMs;
    state.counters["ours_p99_ms"] = Quantile(a, 0.99);
    state.counters["anchor_ms"] = anchorMs;
    state.counters["speed_vs_anchor"] = oursMs > 0.0 ? anchorMs / oursMs : 0.0;
    state.counters["ours_cpu_ms"] = oursCpu;
    state.counters["anchor_cpu_ms"] = anchorCpu;
    state.counters["cpu_speed_vs_anchor"] = oursCpu > 0.0 ? anchorCpu / oursCpu : 0.0;
}

template <class Ours, class Anchor>
void RunPaired(benchmark::State& state, Ours&& ours, Anchor&& anchor)
{
    RunPaired(state, [] {}, ours, anchor);
}

}  // namespace paired_timing
