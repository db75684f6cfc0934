#include "shell/memory_readout.h"

#include "base/resource_strings.h"

namespace {

constexpr uint64_t kKilo = 1024, kMega = kKilo * 1024, kGiga = kMega * 1024;

}  // namespace

std::string FormatMemoryReadout(const std::string& label, uint64_t bytes)
{
    // An amount of exactly one unit still shows in the unit below it (1024 Bytes, 1024.00 KB).
    if (bytes > kGiga) return FormatText("%s : %.2f GB", label.c_str(), double(bytes) / double(kGiga));
    if (bytes > kMega) return FormatText("%s : %.2f MB", label.c_str(), double(bytes) / double(kMega));
    if (bytes <= kKilo) return FormatText("%s : %d Bytes", label.c_str(), int(bytes));
    return FormatText("%s : %.2f KB", label.c_str(), double(bytes) / double(kKilo));
}
