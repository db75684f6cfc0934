/*
 * Turns falloff parameters into a table of 8-bit strengths over the distance from the dab centre.
 * buildMap takes a curve for the map type, scales it to the part of the radius outside the flat
 * core and fills the table level by level. A second table, indexed by two pixel offsets, is
 * derived from the first, row by row on demand. Whatever rewrites the first table must also mark
 * those rows as not built, or look-ups would return strengths of the former parameters.
 */
#include "brush/grade_map5.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLevels = 254;  // strength levels between full (255) and the rim

// Where each strength level begins along the radius, as an increasing curve c[0..253].
void BuildLevelCurve(uint8_t type, float c[kLevels]) {
    // Only ratios to the last value count, since buildMap divides by it, so the curves need no
    // common scale: the circle ends near 254, the linear one at 253.
    switch (type) {
        case GMAP_CIRCLE:
            for (int i = 0; i < kLevels; ++i) {
                int d = 254 - i;
                c[i] = std::sqrt(static_cast<float>(254 * 254 - d * d));
            }
            break;
        case GMAP_SQUARE:
        case GMAP_ROUNDTOP: {
            const int k = type == GMAP_SQUARE ? 506 : 253;
            float s = 1.0f;
            c[0] = 1.0f;
            for (int i = 1; i < kLevels; ++i) {
                // The numerator is 0 at the lowest, for k 253 and i 253, so q stays at 1 or more
                // and a step in s is at most 100.
                float q = static_cast<float>((k - i) * 99) / static_cast<float>(k);
                q = q + 1.0f;
                s = s + 100.0f / q;
                c[i] = std::sqrt(s);
            }
            break;
        }
        case GMAP_LINEAR:
            for (int i = 0; i < kLevels; ++i) c[i] = static_cast<float>(i);
            break;
        case GMAP_PINTOP:
            for (int i = 0; i < kLevels; ++i) c[i] = static_cast<float>(std::pow(static_cast<double>(i + 1), 2.5));
            break;
        default:  // GMAP_GAMMA and unknown types
            for (int i = 0; i < kLevels; ++i) {
                double a = -static_cast<double>(253 - i) * M_PI / 508.0;
                float sn = static_cast<float>(std::sin(a));
                c[i] = 2.0f * (sn + 1.0f);
            }
            break;
    }
}

}  // namespace

CGradeMapObj5::CGradeMapObj5(int entries) {
    InitGradeMapParam(param_);
    entries = std::max(entries, 2);
    table_.assign(static_cast<size_t>(entries), 0);
    maxIndex_ = entries - 1;
    buildMap();
}

// The mutex and the atomics cannot be copied; the new object starts without rows and makes its
// own.
CGradeMapObj5::CGradeMapObj5(const CGradeMapObj5& other)
    : table_(other.table_), param_(other.param_), maxIndex_(other.maxIndex_) {}

CGradeMapObj5& CGradeMapObj5::operator=(const CGradeMapObj5& other) {
    if (this == &other) return *this;
    table_ = other.table_;
    param_ = other.param_;
    maxIndex_ = other.maxIndex_;
    forgetAlphaByDistance();
    return *this;
}

bool CGradeMapObj5::setParam(const SGradeMapParam& param) {
    if (GradeMapParamEqual(param, param_)) return false;
    param_ = param;
    buildMap();
    return true;
}

void CGradeMapObj5::buildMap() {
    forgetAlphaByDistance();
    float c[kLevels];
    BuildLevelCurve(param_.mapType, c);
    const int m = maxIndex_;
    // Rates outside 0..1000 come only from damaged records; clamping keeps every index in the table.
    const int flatRate = std::clamp(param_.flatRate, 0, 1000);
    const int add = std::clamp(param_.addRate, 0, 1000) * 254 / 1000;
    const int flatEnd = m * flatRate / 1000;
    for (int i = 0; i <= flatEnd; ++i) table_[i] = 255;
    const float span = static_cast<float>(m - flatEnd);
    const float last = c[kLevels - 1];
    int s = flatEnd + 1;
    for (int f = 0; f < kLevels; ++f) {
        float q = c[f] / last;
        q = q * span;
        q = q + static_cast<float>(flatEnd);
        int e = std::min(static_cast<int>(q), m);
        // With add 0 the levels run from 255 down to 2, with add 127 from 254 down to 128.
        const uint8_t v = static_cast<uint8_t>(add + (255 - f) * (254 - add) / 254);
        for (int i = s; i <= e; ++i) table_[i] = v;
        // The next level starts on the entry this one ended on, so an entry shared by several
        // levels keeps the last and lowest strength.
        s = e;
    }
}

void CGradeMapObj5::forgetAlphaByDistance() {
    // Before the first row is made there are no flags to clear. No lock is taken here, so other
    // threads must not look up strengths while the table changes.
    if (!alphaRowsReady_.load(std::memory_order_acquire)) return;
    for (int j = 0; j < kDistanceTableSide; ++j) alphaRowBuilt_[j].store(false, std::memory_order_relaxed);
}

const uint8_t* CGradeMapObj5::buildAlphaByDistanceRow(int j) const {
    std::lock_guard<std::mutex> hold(alphaRowsLock_);
    // Checked again under the lock, because another thread may have done the work while this one
    // waited.
    if (!alphaRowsReady_.load(std::memory_order_relaxed)) {
        alphaRows_ = std::make_unique<uint8_t[]>(static_cast<size_t>(kDistanceTableSide) * kDistanceTableSide);
        alphaRowBuilt_ = std::make_unique<std::atomic<bool>[]>(kDistanceTableSide);
        for (int k = 0; k < kDistanceTableSide; ++k) alphaRowBuilt_[k].store(false, std::memory_order_relaxed);
        alphaRowsReady_.store(true, std::memory_order_release);
    }
    uint8_t* row = alphaRows_.get() + static_cast<size_t>(j) * kDistanceTableSide;
    if (!alphaRowBuilt_[j].load(std::memory_order_relaxed)) {
        const float* distance = DistanceTable() + static_cast<ptrdiff_t>(j) * kDistanceTableSide;
        for (int i = 0; i < kDistanceTableSide; ++i) row[i] = getAlpha(std::min(distance[i], 1.0f));
        // Stored after the row is filled; the release pairs with the acquire in
        // alphaByDistanceRow, so a reader that sees true also sees the strengths.
        alphaRowBuilt_[j].store(true, std::memory_order_release);
    }
    return row;
}

const float* DistanceTable() {
    // Offsets 3 and 4 give 5 / 512. The static local is initialised once, even when several
    // threads arrive together.
    static const std::vector<float> table = [] {
        std::vector<float> t(kDistanceTableSide * kDistanceTableSide);
        for (int i = 0; i < kDistanceTableSide; ++i)
            for (int j = 0; j < kDistanceTableSide; ++j)
                t[i * kDistanceTableSide + j] = std::sqrt(static_cast<float>(i * i + j * j)) / kDistanceTableScale;
        return t;
    }();
    return table.data();
}
