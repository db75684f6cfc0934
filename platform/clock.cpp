#include "platform/clock.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/number_text.h"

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

double ClockMHzOfCpuInfo(const std::string& cpuinfo)
{
    // The kernel reports the current clock of each core; the first one is as good an estimate
    // as any.
    std::istringstream info(cpuinfo);
    std::string line;
    while (std::getline(info, line)) {
        if (line.rfind("cpu MHz", 0) == 0) {
            const auto colon = line.find(':');
            double mhz = 0;
            if (colon != std::string::npos && ReadCNumber(std::string_view(line).substr(colon + 1), mhz) && mhz > 0)
                return mhz;
        }
    }
    return 0;
}

double ProcessorClockMHz()
{
    std::ifstream file("/proc/cpuinfo");
    std::ostringstream text;
    text << file.rdbuf();
    if (const double mhz = ClockMHzOfCpuInfo(text.str()); mhz > 0) return mhz;
    // Without it, time a short busy loop against the monotonic clock.
    const auto start = Clock::now();
    volatile uint64_t spin = 0;
    for (uint64_t i = 0; i < 10'000'000; ++i)
        spin = spin + 1;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return seconds > 0 ? 10.0 / seconds : 0.0;  // about one increment per cycle
}

}  // namespace platform
