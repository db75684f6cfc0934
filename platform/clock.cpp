#include "platform/clock.h"

#include <chrono>
#include <fstream>
#include <string>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

uint32_t TimeGetTime()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    return uint32_t(uint64_t(ms));
}

int64_t PerformanceCounter()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

double PerformanceFrequency() { return 1e9; }

double ProcessorClockMHz()
{
    // The kernel reports the current clock of each core; the first one is as good an estimate
    // as any. Without it, time a short busy loop against the monotonic clock.
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    while (std::getline(info, line)) {
        if (line.rfind("cpu MHz", 0) == 0) {
            const auto colon = line.find(':');
            if (colon != std::string::npos) {
                try {
                    const double mhz = std::stod(line.substr(colon + 1));
                    if (mhz > 0)
                        return mhz;
                } catch (...) {
                }
            }
        }
    }
    const auto start = Clock::now();
    volatile uint64_t spin = 0;
    for (uint64_t i = 0; i < 10'000'000; ++i)
        spin = spin + 1;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return seconds > 0 ? 10.0 / seconds : 0.0;  // about one increment per cycle
}

}  // namespace platform
