#include "base/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sched.h>

namespace worker_pool {
namespace {

std::atomic<int32_t> gForced{0};

// True on the pool's workers and while a thread runs tasks of a loop: a loop started there runs
// inline instead of queueing behind the loop that is running it.
thread_local bool tInsideTask = false;

int32_t DefaultThreadCount() {
    static const int32_t n = [] {
        if (const char* v = std::getenv("KESTROVA_THREADS"); v && *v) {
            char* end = nullptr;
            const long k = std::strtol(v, &end, 10);
            if (end && *end == '\0' && k > 0)
                return static_cast<int32_t>(std::min<long>(k, 256));
        }
        // The cores this process may run on (taskset narrows them), else all the machine's.
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
            return static_cast<int32_t>(std::min(CPU_COUNT(&set), 256));
        const unsigned hw = std::thread::hardware_concurrency();
        return static_cast<int32_t>(hw ? std::min<unsigned>(hw, 256) : 1);
    }();
    return n;
}

// How long a thread with nothing to do keeps looking for work before it sleeps.
constexpr auto kSpin = std::chrono::microseconds(50);

template <class Ready>
void SpinUntil(Ready ready) {
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (ready())
                return;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        if (std::chrono::steady_clock::now() >= until)
            return;
    }
}

struct Job {
    TaskFn body = nullptr;
    void* ctx = nullptr;
    int32_t count = 0;
    int32_t maxHelpers = 0;              // workers that may join besides the caller
    std::atomic<int32_t> next{0};        // the next unclaimed task
    std::atomic<int32_t> helpers{0};     // workers that joined
    std::atomic<int32_t> finished{0};    // tasks done
    std::mutex errorLock;
    std::exception_ptr error;

    // Claims and runs tasks until none is left; returns after the last one it ran.
    void work() {
        const bool outer = tInsideTask;
        tInsideTask = true;
        for (;;) {
            const int32_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count)
                break;
            try {
                body(ctx, i, i + 1);
            } catch (...) {
                std::lock_guard<std::mutex> l(errorLock);
                if (!error)
                    error = std::current_exception();
            }
            finished.fetch_add(1, std::memory_order_acq_rel);
        }
        tInsideTask = outer;
    }
};

class Pool {
public:
    ~Pool() {
        {
            std::lock_guard<std::mutex> l(lock_);
            stopping_.store(true, std::memory_order_relaxed);
        }
        wake_.notify_all();
        workers_.clear();  // joins
    }

    void run(int32_t count, TaskFn body, void* ctx, int32_t threads) {
        auto job = std::make_shared<Job>();
        job->body = body;
        job->ctx = ctx;
        job->count = count;
        job->maxHelpers = std::min(threads, count) - 1;
        int32_t wake = 0;
        {
            std::lock_guard<std::mutex> l(lock_);
            grow(job->maxHelpers);
            queue_.push_back(job);
            pending_.store(true, std::memory_order_release);
            // Workers still spinning take the job without a wake; sleeping ones are woken, no more
            // of them than the job can use.
            wake = std::min(sleepers_, job->maxHelpers);
        }
        for (int32_t i = 0; i < wake; ++i)
            wake_.notify_one();
        job->work();
        // The helpers' last tasks are usually a moment away: wait for them awake first.
        SpinUntil([&] { return job->finished.load(std::memory_order_acquire) == count; });
        {
            std::unique_lock<std::mutex> l(lock_);
            drop(job);
            // Wait for the tasks that helpers still run; they signal under the same lock.
            done_.wait(l, [&] { return job->finished.load(std::memory_order_acquire) == count; });
        }
        if (job->error)
            std::rethrow_exception(job->error);
    }

private:
    void grow(int32_t helpers) {
        while (static_cast<int32_t>(workers_.size()) < helpers)
            workers_.emplace_back([this] { loop(); });
    }

    void drop(const std::shared_ptr<Job>& job) {
        auto it = std::find(queue_.begin(), queue_.end(), job);
        if (it != queue_.end())
            queue_.erase(it);
        pending_.store(!queue_.empty(), std::memory_order_release);
    }

    void loop() {
        tInsideTask = true;
        std::unique_lock<std::mutex> l(lock_);
        for (;;) {
            if (queue_.empty() && !stopping_) {
                // Loops come in bursts (a stroke lays its dabs band by band after every pen
                // sample): a worker stays awake a little for the next one, as a sleep and a wake
                // cost more than the wait.
                l.unlock();
                SpinUntil([&] { return pending_.load(std::memory_order_acquire) || stopping_.load(std::memory_order_relaxed); });
                l.lock();
                while (queue_.empty() && !stopping_) {
                    ++sleepers_;
                    wake_.wait(l);
                    --sleepers_;
                }
            }
            if (stopping_)
                return;
            std::shared_ptr<Job> job = queue_.front();
            // A job with all its helpers or all its tasks taken leaves the queue, so the next
            // one is offered.
            if (job->helpers.fetch_add(1) >= job->maxHelpers ||
                job->next.load(std::memory_order_relaxed) >= job->count) {
                drop(job);
                continue;
            }
            l.unlock();
            job->work();
            l.lock();
            drop(job);
            if (job->finished.load(std::memory_order_acquire) == job->count)
                done_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<std::shared_ptr<Job>> queue_;
    std::atomic<bool> pending_{false};  // queue_ holds a job; read without the lock by spinners
    std::atomic<bool> stopping_{false};
    int32_t sleepers_ = 0;  // workers waiting on wake_
    std::vector<std::jthread> workers_;  // last: destroyed (joined) first
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

}  // namespace

int32_t ThreadCount() {
    const int32_t f = gForced.load(std::memory_order_relaxed);
    return f > 0 ? f : DefaultThreadCount();
}

void SetThreadCount(int32_t n) {
    gForced.store(std::clamp<int32_t>(n, 0, 256), std::memory_order_relaxed);
}

void RunTasks(int32_t count, TaskFn body, void* ctx) {
    if (count <= 0)
        return;
    const int32_t threads = ThreadCount();
    if (count == 1 || threads <= 1 || tInsideTask) {
        body(ctx, 0, count);
        return;
    }
    ThePool().run(count, body, ctx, threads);
}

int32_t BandRows(int64_t rowBytes, int64_t bytesPerBand) {
    if (rowBytes <= 0)
        return 1 << 30;
    const int64_t rows = bytesPerBand / rowBytes;
    return static_cast<int32_t>(std::clamp<int64_t>(rows, 1, int64_t{1} << 30));
}

}  // namespace worker_pool
