// How much memory the machine has and uses, as the about box shows it: physical memory, the
// process's address space, and the swap space that stands where a page file stood.
#pragma once

#include <cstdint>

namespace platform {

struct SMemoryStatus {
    uint64_t physicalTotal = 0, physicalAvailable = 0;
    uint64_t virtualTotal = 0, virtualAvailable = 0;
    uint64_t pageFileTotal = 0, pageFileAvailable = 0;
};

// False when the system tells nothing (the figures stay 0).
bool ReadMemoryStatus(SMemoryStatus& out);

}  // namespace platform
