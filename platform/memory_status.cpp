/*
 * Fills the memory figures from /proc and the process's address-space limit; a missing MemTotal or
 * VmSize makes the result false, but the figures that were found stay in place.
 */
#include "platform/memory_status.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// The user address space of a 64-bit process when no limit is set.
constexpr uint64_t kAddressSpace = uint64_t(1) << 47;

// "Name:   1234 kB" lines of a /proc file, in bytes.
bool ReadKb(const char* file, const char* name, uint64_t& out)
{
    FILE* f = std::fopen(file, "r");
    if (!f) return false;
    char line[256];
    const size_t n = std::strlen(name);
    bool found = false;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long kb = 0;
        // The colon must follow at once, so a name that only begins a longer one does not match.
        if (std::strncmp(line, name, n) == 0 && line[n] == ':' && std::sscanf(line + n + 1, "%llu", &kb) == 1) {
            out = uint64_t(kb) * 1024;
            found = true;
            break;
        }
    }
    std::fclose(f);
    return found;
}

}  // namespace

bool ReadMemoryStatus(SMemoryStatus& out)
{
    out = SMemoryStatus();
    bool ok = ReadKb("/proc/meminfo", "MemTotal", out.physicalTotal);
    // Kernels without MemAvailable still give MemFree, a lower figure that leaves out reclaimable
    // cache.
    if (!ReadKb("/proc/meminfo", "MemAvailable", out.physicalAvailable)) ReadKb("/proc/meminfo", "MemFree", out.physicalAvailable);
    ReadKb("/proc/meminfo", "SwapTotal", out.pageFileTotal);
    ReadKb("/proc/meminfo", "SwapFree", out.pageFileAvailable);
    rlimit lim{};
    out.virtualTotal = getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY ? uint64_t(lim.rlim_cur) : kAddressSpace;
    uint64_t used = 0;
    // The figures are unsigned: with more mapped than the limit allows, the difference would wrap
    // to a huge number.
    if (ReadKb("/proc/self/status", "VmSize", used)) out.virtualAvailable = used < out.virtualTotal ? out.virtualTotal - used : 0;
    else ok = false;
    return ok;
}

}  // namespace platform
