// Time sources of the program: a millisecond tick (event timestamps, playback pace), a
// high-resolution counter for measuring, and an estimate of the processor clock.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Milliseconds since an arbitrary start, wrapping at 2^32 like the system tick it replaces.
uint32_t TimeGetTime();

// Monotonic counter and its frequency in counts per second.
int64_t PerformanceCounter();
double PerformanceFrequency();

// Estimated processor clock in MHz. Only informational: nothing derives results from it.
double ProcessorClockMHz();
// The clock of the first core the kernel's processor listing names, 0 when it names none.
double ClockMHzOfCpuInfo(const std::string& cpuinfo);

}  // namespace platform
