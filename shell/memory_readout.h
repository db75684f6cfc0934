// The memory figure of the status bar's size panel: a label and an amount of bytes in the largest
// unit the amount exceeds.
#pragma once

#include <cstdint>
#include <string>

// "%s : %.2f GB" above 2^30 bytes, "%s : %.2f MB" above 2^20, "%s : %d Bytes" up to 1024, else
// "%s : %.2f KB". The amount is 64-bit: a document above 4 GB shows what it holds, not the rest
// of a 32-bit count.
std::string FormatMemoryReadout(const std::string& label, uint64_t bytes);
