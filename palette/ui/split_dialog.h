// "分割": how many parts a gradient segment is split into (2 to 16, at most the count the caller
// allows), a number field and a slider kept in step.
#pragma once

#include <cstdint>
#include <utility>

class QWidget;

// The counts offered for a caller's maximum: 2 .. min(maxCount, 16).
std::pair<int32_t, int32_t> SplitCountRange(int32_t maxCount);
// Starts at 2; on OK count takes the value and the result is true; Cancel leaves count as it was.
bool ExecuteSplitDialog(int32_t& count, int32_t maxCount, QWidget* parent = nullptr);
