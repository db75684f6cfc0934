#pragma once
// Falloff table of the float dab renderer: an 8-bit strength per normalised distance from the dab
// centre (0 = centre, last entry = rim).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "brush/engine_records.h"
#include "brush/float_convert.h"

// sqrt(i^2 + j^2) / 512 for i, j in 0..512: the normalised distance of an interior pixel without a
// square root. Shared and immutable, built on first use.
constexpr int kDistanceTableSide = 513;
constexpr float kDistanceTableScale = 512.0f;
const float* DistanceTable();

class CGradeMapObj5 {
public:
    explicit CGradeMapObj5(int entries);
    // A copy takes the table; the strengths by distance indices are looked up anew.
    CGradeMapObj5(const CGradeMapObj5& other);
    CGradeMapObj5& operator=(const CGradeMapObj5& other);

    bool setParam(const SGradeMapParam& param);
    void buildMap();

    // Strength at a normalised distance; callers clamp the ratio to 0..1.
    uint8_t getAlpha(float ratio) const { return table_[static_cast<size_t>(indexOf(ratio))]; }
    // The table entry getAlpha reads for that ratio.
    int indexOf(float ratio) const {
        float q = static_cast<float>(maxIndex_) * ratio;
        if (!(q > 0.0f)) q = 0.0f;
        if (q > static_cast<float>(maxIndex_)) q = static_cast<float>(maxIndex_);
        return RoundHalfEven(q);
    }
    // The same for a ratio that is already an index into the table.
    uint8_t at(int index) const { return table_[static_cast<size_t>(index)]; }

    int32_t getFlatRate() const { return param_.flatRate / 10; }
    int32_t getAddRate() const { return param_.addRate / 10; }
    const SGradeMapParam& Param() const { return param_; }
    int MaxIndex() const { return maxIndex_; }
    const uint8_t* MapTable() const { return table_.data(); }

    // Row j of getAlpha(min(DistanceTable()[j][i], 1)) for i in 0..kDistanceTableSide - 1: the
    // strength of an interior pixel by its two distance indices, in one look-up instead of a
    // distance and a falloff look-up. Rows are made on first use after the table changes; several
    // threads may ask at once.
    const uint8_t* alphaByDistanceRow(int j) const {
        if (alphaRowsReady_.load(std::memory_order_acquire) && alphaRowBuilt_[j].load(std::memory_order_acquire))
            return alphaRows_.get() + static_cast<size_t>(j) * kDistanceTableSide;
        return buildAlphaByDistanceRow(j);
    }

private:
    const uint8_t* buildAlphaByDistanceRow(int j) const;
    void forgetAlphaByDistance();

    std::vector<uint8_t> table_;
    SGradeMapParam param_;
    int maxIndex_ = 0;
    // 513 rows of 513 strengths, allocated with the first row asked for.
    mutable std::unique_ptr<uint8_t[]> alphaRows_;
    mutable std::unique_ptr<std::atomic<bool>[]> alphaRowBuilt_;
    mutable std::atomic<bool> alphaRowsReady_{false};
    mutable std::mutex alphaRowsLock_;
};
