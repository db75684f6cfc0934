#include "shell/about_info.h"

#include "base/resource_strings.h"

namespace {

constexpr int kMajor = 5, kMinor = 5, kRelease = 0;
constexpr uint64_t kKB = uint64_t(1) << 10, kMB = uint64_t(1) << 20, kGB = uint64_t(1) << 30;

}  // namespace

std::string MakeVersionText() { return FormatText("%d.%d.%2.2d", kMajor, kMinor, kRelease); }

std::string FormatMemorySize(uint64_t bytes)
{
    if (bytes >= kGB) return FormatText("%4.2f GB", double(bytes) / double(kGB));
    if (bytes < kKB) return FormatText("%4d B", int(bytes));
    if (bytes < kMB) return FormatText("%4.2f KB", double(bytes) / double(kKB));
    return FormatText("%4.2f MB", double(bytes) / double(kMB));
}
