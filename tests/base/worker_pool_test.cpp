/*
 * Checks that parallel loops give the same result however many threads run them. ParallelFor hands
 * out task numbers and ParallelBands hands out row ranges; both return to the caller only when the
 * work is done, which lets the tests read plain results right after the call. The thread count is
 * shared by the whole process, so tests that change it hold a guard that resets it.
 */
#include "base/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Restores the default thread count when a test ends, pass or fail.
struct ThreadCountGuard {
    ~ThreadCountGuard() { worker_pool::SetThreadCount(0); }
};

// Bands recorded by ParallelBands, sorted.
std::vector<std::pair<int32_t, int32_t>> BandsOf(int32_t begin, int32_t end, int32_t band) {
    // The callback may run on several threads at once, and std::set is not made for that.
    std::mutex m;
    std::set<std::pair<int32_t, int32_t>> seen;
    worker_pool::ParallelBands(begin, end, band, [&](int32_t a, int32_t b) {
        std::lock_guard<std::mutex> l(m);
        seen.insert({a, b});
    });
    return {seen.begin(), seen.end()};
}

}  // namespace

TEST(WorkerPool, BandsCutAtFixedRowsWhateverTheThreadCount)
{
    ThreadCountGuard guard;
    struct Case { int32_t begin, end, band; std::vector<std::pair<int32_t, int32_t>> bands; };
    // Cuts fall on multiples of the band height, not at steps from the start: rows 5 to 13 by 4
    // are cut at 8 and 12, so the first band has only 3 rows.
    const Case cases[] = {
        {0, 10, 4, {{0, 4}, {4, 8}, {8, 10}}},
        {5, 13, 4, {{5, 8}, {8, 12}, {12, 13}}},
        {-5, 3, 4, {{-5, -4}, {-4, 0}, {0, 3}}},   // negative rows floor to the band below
        {8, 12, 4, {{8, 12}}},
        {3, 3, 4, {}},
        {0, 3, 0, {{0, 1}, {1, 2}, {2, 3}}},        // a band of 0 rows counts as 1
    };
    for (int32_t threads : {1, 2, 8}) {
        worker_pool::SetThreadCount(threads);
        EXPECT_EQ(worker_pool::ThreadCount(), threads);
        for (const Case& c : cases)
            EXPECT_EQ(BandsOf(c.begin, c.end, c.band), c.bands)
                << threads << " threads, " << c.begin << ".." << c.end << " by " << c.band;
    }
}

TEST(WorkerPool, OneTwoAndEightThreadsWriteTheSameBytes)
{
    ThreadCountGuard guard;
    const int32_t w = 97, h = 301;
    auto render = [&](int32_t threads) {
        worker_pool::SetThreadCount(threads);
        std::vector<uint8_t> img(static_cast<size_t>(w) * h);
        // Bands do not overlap, so the threads write to separate rows and need no lock.
        worker_pool::ParallelBands(0, h, 7, [&](int32_t a, int32_t b) {
            for (int32_t y = a; y < b; ++y)
                for (int32_t x = 0; x < w; ++x)
                    img[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(x * 31 + y * 17 + (x ^ y));
        });
        return img;
    };
    const std::vector<uint8_t> one = render(1);
    EXPECT_EQ(render(2), one);
    EXPECT_EQ(render(8), one);
}

TEST(WorkerPool, EveryTaskRunsOnceAndNestedLoopsRunInline)
{
    ThreadCountGuard guard;
    worker_pool::SetThreadCount(8);
    std::vector<std::atomic<int32_t>> hits(64 * 16);
    // An inner loop that waited for other pool threads could wait forever once they are all busy
    // with outer tasks.
    worker_pool::ParallelFor(64, [&](int32_t i) {
        worker_pool::ParallelFor(16, [&](int32_t j) { hits[i * 16 + j].fetch_add(1); });
    });
    for (size_t k = 0; k < hits.size(); ++k)
        ASSERT_EQ(hits[k].load(), 1) << k;
}

TEST(WorkerPool, LoopsFromSeveralThreadsEachFinishTheirOwnTasks)
{
    ThreadCountGuard guard;
    worker_pool::SetThreadCount(4);
    std::vector<int64_t> sums(4, 0);
    {
        std::vector<std::jthread> callers;
        for (int32_t c = 0; c < 4; ++c)
            callers.emplace_back([&sums, c] {
                for (int32_t round = 0; round < 50; ++round) {
                    // Plain numbers suffice: tasks write to different elements, and the sum below
                    // starts only after the loop has returned.
                    std::vector<int64_t> part(100, 0);
                    worker_pool::ParallelFor(100, [&](int32_t i) { part[i] = i + c; });
                    for (int64_t v : part)
                        sums[c] += v;
                }
            });
    }
    // The jthreads joined at the end of the block above, so the sums are final. A round adds 0 to
    // 99, which is 4950, plus c for each of 100 tasks; for c = 1 that is 50 * 5050 = 252500.
    for (int32_t c = 0; c < 4; ++c)
        EXPECT_EQ(sums[c], 50 * (4950 + 100 * c)) << c;
}

TEST(WorkerPool, ATaskThrowingReachesTheCallerAfterTheOthersFinish)
{
    ThreadCountGuard guard;
    worker_pool::SetThreadCount(8);
    std::atomic<int32_t> ran{0};
    EXPECT_THROW(worker_pool::ParallelFor(40, [&](int32_t i) {
        ran.fetch_add(1);
        if (i == 13)
            throw std::bad_alloc();
    }), std::bad_alloc);
    // A throwing task does not cancel the rest, and it counted itself before throwing, so the
    // total is the full 40.
    EXPECT_EQ(ran.load(), 40);
    // The pool still works afterwards.
    std::atomic<int32_t> after{0};
    worker_pool::ParallelFor(10, [&](int32_t) { after.fetch_add(1); });
    EXPECT_EQ(after.load(), 10);
}

TEST(WorkerPool, BandRowsGiveAboutTheAskedBytesAndAtLeastOneRow)
{
    // 262144 bytes / 16000 per row is 16.4, cut to 16. With rows of 1 MiB the division gives 0,
    // which is raised to 1.
    EXPECT_EQ(worker_pool::BandRows(4000 * 4, 256 * 1024), 16);
    EXPECT_EQ(worker_pool::BandRows(1 << 20, 256 * 1024), 1);
    EXPECT_GE(worker_pool::BandRows(0), 1);
}
