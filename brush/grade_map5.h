#pragma once
// Falloff table of the float dab renderer: an 8-bit strength per normalised distance from the dab
// centre (0 = centre, last entry = rim).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "brush/engine_records.h"
#include "brush/float_convert.h"

class CGradeMapObj5 {
public:
    explicit CGradeMapObj5(int entries);

    bool setParam(const SGradeMapParam& param);
    void buildMap();

    // Strength at a normalised distance; callers clamp the ratio to 0..1.
    uint8_t getAlpha(float ratio) const {
        float q = static_cast<float>(maxIndex_) * ratio;
        if (!(q > 0.0f)) q = 0.0f;
        if (q > static_cast<float>(maxIndex_)) q = static_cast<float>(maxIndex_);
        return table_[static_cast<size_t>(RoundHalfEven(q))];
    }
    // The same for a ratio that is already an index into the table.
    uint8_t at(int index) const { return table_[static_cast<size_t>(index)]; }

    int32_t getFlatRate() const { return param_.flatRate / 10; }
    int32_t getAddRate() const { return param_.addRate / 10; }
    const SGradeMapParam& Param() const { return param_; }
    int MaxIndex() const { return maxIndex_; }
    const uint8_t* MapTable() const { return table_.data(); }

private:
    std::vector<uint8_t> table_;
    SGradeMapParam param_;
    int maxIndex_ = 0;
};

// sqrt(i^2 + j^2) / 512 for i, j in 0..512: the normalised distance of an interior pixel without a
// square root. Shared and immutable, built on first use.
constexpr int kDistanceTableSide = 513;
constexpr float kDistanceTableScale = 512.0f;
const float* DistanceTable();
