// Making a new empty document, as File > New does, at 4000 x 4000 and 10000 x 10000: the time
// per document and the memory it holds afterwards (resident bytes gained, read from the
// process's own status). Nothing is drawn, so what a document holds here is its overhead. Beside
// it the same document shown as a window first shows it, fitted: the merged level that fits a
// 1280-pixel view is read, and only that is composed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "document/paper.h"

namespace {

constexpr int32_t kViewEdge = 1280;

// Resident set size of this process in bytes, from /proc/self/statm.
int64_t ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return int64_t(resident) * 4096;
}

void NewDocument(benchmark::State& st, bool shown)
{
    const int32_t side = int32_t(st.range(0));
    int64_t held = 0;
    for (auto _ : st) {
        const int64_t before = ResidentBytes();
        auto paper = TPaper::Create(nullptr);
        if (!paper->eventEditCreate("new", paper->getActiveFlow(), side, side, side, side, 350, false, false))
            st.SkipWithError("create failed");
        if (shown) {
            int32_t k = 0;
            while (k + 1 < kMergedLevels && (side >> k) > kViewEdge) ++k;
            benchmark::DoNotOptimize(paper->getMergedImage(k)->Buffer());
        }
        benchmark::DoNotOptimize(paper.get());
        st.PauseTiming();
        held = ResidentBytes() - before;
        paper.reset();
        st.ResumeTiming();
    }
    st.counters["held_MB"] = double(held) / 1e6;
}

void BM_NewDocument(benchmark::State& st) { NewDocument(st, false); }
BENCHMARK(BM_NewDocument)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_NewDocumentShown(benchmark::State& st) { NewDocument(st, true); }
BENCHMARK(BM_NewDocumentShown)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
