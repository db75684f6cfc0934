// A painter's machine is rarely idle: a browser or a video call streams memory beside the program,
// and what takes fresh memory or leans on the caches loses most there. Each benchmark registered
// through QuietAndBusy runs twice: "quiet", and "busy" with a second process streaming memory (a
// copy loop over 256 MB) on the same core pair, started before the row and killed at its end.
//
// The benchmark process is pinned to one core pair when it starts, so that the two variants see
// the same cores: the first two of the cores it may run on (`taskset -c 6,7 ...` chooses them;
// with one core given, the streaming process shares that core). KESTROVA_BENCH_CORES picks them
// otherwise: a,b for a pair, or more (0-7 for eight cores) where a benchmark measures what every
// core of a machine does.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace paired_timing {

// The cores the benchmark and its streaming neighbour share.
inline cpu_set_t& CorePair()
{
    static cpu_set_t pair = [] {
        cpu_set_t allowed, chosen;
        CPU_ZERO(&chosen);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return chosen;
        if (const char* e = std::getenv("KESTROVA_BENCH_CORES")) {
            // Cores and ranges of cores, comma-separated: "6,7", "0-7".
            for (const char* p = e; *p;) {
                int a = -1, b = -1, used = 0;
                if (std::sscanf(p, "%d-%d%n", &a, &b, &used) == 2 || std::sscanf(p, "%d%n", &a, &used) == 1) {
                    if (b < a) b = a;
                    for (int c = std::max(a, 0); c <= b && c < CPU_SETSIZE; ++c)
                        if (CPU_ISSET(c, &allowed)) CPU_SET(c, &chosen);
                    p += used;
                }
                if (*p != ',') break;
                ++p;
            }
            if (CPU_COUNT(&chosen) > 0) return chosen;
        }
        for (int c = 0; c < CPU_SETSIZE && CPU_COUNT(&chosen) < 2; ++c)
            if (CPU_ISSET(c, &allowed)) CPU_SET(c, &chosen);
        return chosen;
    }();
    return pair;
}

// Pinned before main, so that every thread the program starts later inherits the pair.
inline const bool kPinnedToCorePair = [] {
    const bool pinned = CPU_COUNT(&CorePair()) > 0 && sched_setaffinity(0, sizeof(cpu_set_t), &CorePair()) == 0;
    std::string cores;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &CorePair())) cores += (cores.empty() ? "" : ",") + std::to_string(c);
    benchmark::AddCustomContext("cores", pinned ? cores : "not pinned");
    return pinned;
}();

inline bool& MachineIsBusy()
{
    static bool busy = false;
    return busy;
}

// The neighbour's loop: memory of its own, copied half onto half until it is killed (or its
// parent dies). ready gets one byte once the memory is in place.
[[noreturn]] inline void StreamMemoryForever(int ready, pid_t parent, size_t bytes)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(0);
    void* m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) _exit(1);
    char* a = static_cast<char*>(m);
    char* b = a + bytes / 2;
    std::memset(a, 0x5A, bytes);
    const char go = 1;
    if (write(ready, &go, 1) != 1) _exit(1);
    close(ready);
    for (;;) {
        std::memcpy(b, a, bytes / 2);
        asm volatile("" : : "r"(b) : "memory");
        std::memcpy(a, b, bytes / 2);
        asm volatile("" : : "r"(a) : "memory");
    }
}

inline constexpr const char* kStreamReadyVar = "KESTROVA_BUSY_STREAM_FD";
inline constexpr const char* kStreamParentVar = "KESTROVA_BUSY_STREAM_PARENT";

// The neighbour is this program started again with the two variables set: it streams from here,
// before main, and never reaches the benchmarks. A forked copy would share every page of the
// benchmark's memory copy-on-write, and each first write of the benchmark after the fork would
// then pay a copy and a fault that no real neighbour causes.
inline const bool kStreamerHook = [] {
    const char* ready = std::getenv(kStreamReadyVar);
    const char* parent = std::getenv(kStreamParentVar);
    if (ready && parent) StreamMemoryForever(std::atoi(ready), pid_t(std::atol(parent)), size_t{256} << 20);
    return false;
}();

// The streaming neighbour, alive as long as this object.
class CBusyMachine {
public:
    static constexpr size_t kStreamBytes = size_t{256} << 20;

    CBusyMachine()
    {
        int ready[2];
        if (pipe(ready) != 0) return;
        fcntl(ready[0], F_SETFD, FD_CLOEXEC);
        std::vector<std::string> vars;
        for (char** e = environ; *e; ++e) vars.emplace_back(*e);
        vars.push_back(std::string(kStreamReadyVar) + "=" + std::to_string(ready[1]));
        vars.push_back(std::string(kStreamParentVar) + "=" + std::to_string(getpid()));
        std::vector<char*> envp;
        for (std::string& v : vars) envp.push_back(v.data());
        envp.push_back(nullptr);
        char self[] = "/proc/self/exe";
        char name[] = "busy-neighbour";
        char* argv[] = {name, nullptr};
        // Started with the cores the benchmark is pinned to.
        pid_t pid = -1;
        if (posix_spawn(&pid, self, nullptr, nullptr, argv, envp.data()) != 0) pid = -1;
        close(ready[1]);
        char go = 0;
        // Timing starts once the neighbour's memory is in place and the copying has begun.
        if (pid > 0 && read(ready[0], &go, 1) == 1 && go == 1) pid_ = pid;
        else if (pid > 0) reap(pid);
        close(ready[0]);
    }
    ~CBusyMachine()
    {
        if (pid_ > 0) reap(pid_);
    }
    CBusyMachine(const CBusyMachine&) = delete;
    CBusyMachine& operator=(const CBusyMachine&) = delete;

    bool running() const { return pid_ > 0; }

private:
    static void reap(pid_t pid)
    {
        kill(pid, SIGKILL);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    pid_t pid_ = -1;
};

// The two registrations of one benchmark function; the settings chained on it apply to both.
class CQuietAndBusy {
public:
    CQuietAndBusy(benchmark::internal::Benchmark* quiet, benchmark::internal::Benchmark* busy) : q_(quiet), b_(busy) {}

#define PAIRED_TIMING_FORWARD(Name)                  \
    template <class... A>                            \
    CQuietAndBusy* Name(A&&... a)                    \
    {                                                \
        q_->Name(a...);                              \
        b_->Name(a...);                              \
        return this;                                 \
    }
    PAIRED_TIMING_FORWARD(Arg)
    PAIRED_TIMING_FORWARD(Args)
    PAIRED_TIMING_FORWARD(ArgName)
    PAIRED_TIMING_FORWARD(ArgNames)
    PAIRED_TIMING_FORWARD(ArgsProduct)
    PAIRED_TIMING_FORWARD(Range)
    PAIRED_TIMING_FORWARD(DenseRange)
    PAIRED_TIMING_FORWARD(Iterations)
    PAIRED_TIMING_FORWARD(Repetitions)
    PAIRED_TIMING_FORWARD(MinTime)
    PAIRED_TIMING_FORWARD(Unit)
    PAIRED_TIMING_FORWARD(UseRealTime)
    PAIRED_TIMING_FORWARD(UseManualTime)
    PAIRED_TIMING_FORWARD(MeasureProcessCPUTime)
#undef PAIRED_TIMING_FORWARD

private:
    benchmark::internal::Benchmark* q_;
    benchmark::internal::Benchmark* b_;
};

// NAME/quiet and NAME/busy, each running fn. The pair lives as long as the program, as the
// benchmark library's own registrations do.
inline CQuietAndBusy* RegisterQuietAndBusy(const std::string& name, std::function<void(benchmark::State&)> fn)
{
    auto variant = [fn](bool busy) {
        return [fn, busy](benchmark::State& state) {
            if (!busy) {
                fn(state);
                return;
            }
            CBusyMachine neighbour;
            if (!neighbour.running()) {
                state.SkipWithError("the streaming process did not start");
                return;
            }
            MachineIsBusy() = true;
            fn(state);
            MachineIsBusy() = false;
        };
    };
    return new CQuietAndBusy(benchmark::RegisterBenchmark((name + "/quiet").c_str(), variant(false)),
                         benchmark::RegisterBenchmark((name + "/busy").c_str(), variant(true)));
}

}  // namespace paired_timing

#define PAIRED_TIMING_CONCAT2(a, b) a##b
#define PAIRED_TIMING_CONCAT(a, b) PAIRED_TIMING_CONCAT2(a, b)
// In place of BENCHMARK(fn): the row runs quiet and busy, with the same settings chained after it.
#define BENCHMARK_QUIET_AND_BUSY(fn)                                                                     \
    [[maybe_unused]] static const ::paired_timing::CQuietAndBusy* PAIRED_TIMING_CONCAT(kQuietAndBusy_, __LINE__) = \
        ::paired_timing::RegisterQuietAndBusy(#fn, fn)
