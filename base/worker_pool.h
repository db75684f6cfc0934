// The program's one pool of worker threads, sized to the cores, and the parallel loops that
// run on it.
//
// Work is cut into tasks whose boundaries depend only on the range and the band size the caller
// gives, never on the number of threads; every task writes its own pixels or bytes and nothing
// another task writes. So a picture or a file comes out the same bits whether one thread or
// eight did the work, and the thread count is only a matter of speed.
//
// The calling thread works on its own loop too, and a loop started from inside a task runs
// inline on that thread, so loops nest without waiting on each other. Several threads may start
// loops at the same time (the painting thread and the merge thread do); each waits only for its
// own tasks. An exception thrown by a task (out of memory) is passed to the caller once all the
// tasks of its loop have finished.
#pragma once

#include <cstdint>
#include <utility>

namespace worker_pool {

// The number of threads a loop may use: the forced count if one is set, else the environment
// variable KESTROVA_THREADS if it holds a positive number, else the cores this process may run
// on.
int32_t ThreadCount();

// Forces the number of threads loops use from now on (tests and benchmarks compare counts);
// 0 goes back to the default. Counts above the cores are honoured: the pool grows to them.
void SetThreadCount(int32_t n);

// The type-erased body of a loop: fn(ctx, first, last) handles tasks [first, last).
using TaskFn = void (*)(void* ctx, int32_t first, int32_t last);

// Runs body over tasks 0 .. count-1, one task at a time, on up to ThreadCount() threads.
void RunTasks(int32_t count, TaskFn body, void* ctx);

// Runs fn(i) for every task i in [0, count).
template <class Fn>
void ParallelFor(int32_t count, Fn&& fn) {
    if (count <= 0)
        return;
    if (count == 1) {
        fn(int32_t{0});
        return;
    }
    RunTasks(count, [](void* c, int32_t first, int32_t last) {
        Fn& f = *static_cast<std::remove_reference_t<Fn>*>(c);
        for (int32_t i = first; i < last; ++i)
            f(i);
    }, const_cast<void*>(static_cast<const void*>(&fn)));
}

// Runs fn(a, b) over the row bands that cut [begin, end) at the multiples of band (band >= 1).
// The cuts sit at fixed positions of the image, so a band's rows are the same whatever the
// range's first row or the thread count.
template <class Fn>
void ParallelBands(int32_t begin, int32_t end, int32_t band, Fn&& fn) {
    if (end <= begin)
        return;
    if (band < 1)
        band = 1;
    auto floorDiv = [](int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    const int32_t first = floorDiv(begin, band);
    const int32_t last = floorDiv(end - 1, band);
    if (first == last) {
        fn(begin, end);
        return;
    }
    ParallelFor(last - first + 1, [&](int32_t i) {
        const int32_t k = first + i;
        const int32_t a = k == first ? begin : k * band;
        const int32_t b = k == last ? end : (k + 1) * band;
        fn(a, b);
    });
}

// The band height that gives each band about `bytesPerBand` of work on rows of `rowBytes`,
// at least one row; work smaller than one band runs on the calling thread alone.
int32_t BandRows(int64_t rowBytes, int64_t bytesPerBand = int64_t{256} * 1024);

}  // namespace worker_pool
