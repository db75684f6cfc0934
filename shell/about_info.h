// The texts of the about box: the version and the memory figures.
#pragma once

#include <cstdint>
#include <string>

// "5.5.00"
std::string MakeVersionText();
// Bytes as the about box shows them: "%4d B" below a kilobyte, then "%4.2f" KB, MB and GB. The
// amounts are 64-bit, so that memories above 4 GB show as they are.
std::string FormatMemorySize(uint64_t bytes);
