#include "shell/memory_readout.h"

#include "base/resource_strings.h"
#include "controls/num_mngr.h"

namespace {

constexpr uint64_t kKilo = 1024, kMega = kKilo * 1024, kGiga = kMega * 1024;

}  // namespace

std::string FormatMemoryReadout(const std::string& label, uint64_t bytes)
{
    // An amount of exactly one unit still shows in the unit below it (1024 Bytes, 1024.00 KB).
    const auto amount = [&](uint64_t unit, const char* name) {
        return label + " : " + FormatNumber("%.2f", float(double(bytes) / double(unit))) + " " + name;
    };
    if (bytes > kGiga) return amount(kGiga, "GB");
    if (bytes > kMega) return amount(kMega, "MB");
    if (bytes <= kKilo) return FormatText("%s : %d Bytes", label.c_str(), int(bytes));
    return amount(kKilo, "KB");
}
