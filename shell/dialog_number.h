// One number of a dialog as its arithmetic sees it: a value kept inside a range. Setting the range
// pulls the value into it, as the number edits do, so a dialog's recomputation reads the value
// the user would see.
#pragma once

#include <algorithm>

struct SDialogNumber {
    double value = 0.0;
    double min = 0.0;
    double max = 0.0;

    void set(double v) { value = std::clamp(v, min, std::max(min, max)); }
    void setRange(double lo, double hi)
    {
        min = lo;
        max = hi;
        set(value);
    }
};
