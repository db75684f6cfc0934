/*
 * Formats the about box's version from constants and its memory figures from a byte count.
 */
#include "shell/about_info.h"

#include "base/resource_strings.h"
#include "controls/num_mngr.h"

namespace {

constexpr int kMajor = 5, kMinor = 5, kRelease = 0;
constexpr uint64_t kKB = uint64_t(1) << 10, kMB = uint64_t(1) << 20, kGB = uint64_t(1) << 30;

}  // namespace

std::string MakeVersionText() { return FormatText("%d.%d.%2.2d", kMajor, kMinor, kRelease); }

std::string FormatMemorySize(uint64_t bytes)
{
    const auto amount = [&](uint64_t unit, const char* name) {
        return FormatNumber("%4.2f", float(double(bytes) / double(unit))) + " " + name;
    };
    // Once the larger and smaller sizes are handled, the last return covers 1 MB up to 1 GB; 1023
    // stays in bytes, 1536 becomes 1.5 KB.
    if (bytes >= kGB) return amount(kGB, "GB");
    if (bytes < kKB) return FormatText("%4d B", int(bytes));
    if (bytes < kMB) return amount(kKB, "KB");
    return amount(kMB, "MB");
}
