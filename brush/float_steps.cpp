#include "brush/float_steps.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kMantissaBits = 23;
constexpr int kMinNormalExp = -126;
// Values below 2^-125 share the unit of the subnormals, 2^-149, on both sides of zero.
constexpr double kTinyLimit = 0x1p-125;
constexpr double kTinyUnit = 0x1p-149;
// delta / unit carries at most 24 significant bits, the lowest at or above 2^-24 once the unit is
// at most twice delta: scaled by 2^24 it is an integer.
constexpr double kFracScale = 0x1p24;

// The stretch of values whose float neighbours are all multiples of one unit: a sum that lands in
// it rounds to that unit's grid. lo and hi tell whether each end belongs to it.
struct SGrid {
    double unit;
    double lo, hi;
    bool loClosed, hiClosed;
};

// 2^k as a double, for k well inside the double's normal range, from its exponent bits alone.
double Pow2(int k) { return std::bit_cast<double>(static_cast<uint64_t>(k + 1023) << 52); }

SGrid GridOf(float a) {
    const double v = a;
    if (std::fabs(v) < kTinyLimit) return {kTinyUnit, -kTinyLimit, kTinyLimit, false, false};
    // A float this large is normal: |v| in [2^exp, 2^(exp + 1)) with exp from its exponent bits.
    const int exp = static_cast<int>((std::bit_cast<uint32_t>(a) >> kMantissaBits) & 0xFF) - 127;
    const double unit = Pow2(std::max(exp, kMinNormalExp) - kMantissaBits);
    const double low = Pow2(exp), high = Pow2(exp + 1);
    if (v > 0) return {unit, low, high, true, false};
    return {unit, -high, -low, false, true};
}

bool Inside(const SGrid& g, double v) {
    const bool aboveLo = g.loClosed ? v >= g.lo : v > g.lo;
    const bool belowHi = g.hiClosed ? v <= g.hi : v < g.hi;
    return aboveLo && belowHi;
}

// How many more steps of inc (in units, not 0) from A keep A + k I + delta inside the grid's
// stretch, for k = 0, 1, ...; all in units of the grid.
uint64_t RunLength(const SGrid& g, double A, double I, double deltaUnits) {
    // Distance to the end the walk heads for, minus delta, scaled to an integer (exact in 64 bits:
    // at most 2^26 units times 2^24).
    double room;
    bool closed;
    if (I > 0) {
        room = g.hi / g.unit - A - deltaUnits;
        closed = g.hiClosed;
    } else {
        room = A + deltaUnits - g.lo / g.unit;
        closed = g.loClosed;
    }
    const double step = std::fabs(I);
    if (room < 0 || (room == 0 && !closed)) return 0;
    const int64_t r = static_cast<int64_t>(room * kFracScale);
    const int64_t s = static_cast<int64_t>(step * kFracScale);
    // Closed end: k I <= room; open end: k I < room.
    const int64_t kMax = closed ? r / s : (r - 1) / s;
    return static_cast<uint64_t>(kMax) + 1;
}

}  // namespace

float AccumulateFloatReference(float a, float delta, uint64_t n) {
    for (uint64_t i = 0; i < n; ++i) {
        const float next = a + delta;
        if (next == a) break;  // it never moves again
        a = next;
    }
    return a;
}

float AccumulateFloat(float a, float delta, uint64_t n) {
    while (n > 0) {
        if (delta == 0.0f) return a;
        // Infinities and NaN settle after one step: inf + finite, x + inf and anything + NaN
        // give the same again.
        if (!std::isfinite(a) || !std::isfinite(delta)) return a + delta;
        // Two real steps: in the tie case the first one may round the other way, after it every
        // step in the grid adds the same even multiple of the unit.
        const float a1 = a + delta;
        if (a1 == a) return a;
        --n;
        if (n == 0) return a1;
        const float a2 = a1 + delta;
        --n;
        if (n == 0) return a2;
        const SGrid g = GridOf(a);
        const double inc1 = double(a1) - double(a), inc2 = double(a2) - double(a1);
        if (!Inside(g, a1) || !Inside(g, a2) || inc1 != inc2 || std::fabs(double(delta)) < g.unit / 2) {
            a = a2;
            continue;
        }
        const double A = double(a2) / g.unit, I = inc2 / g.unit;
        uint64_t run = RunLength(g, A, I, double(delta) / g.unit);
        if (run > n) run = n;
        a = static_cast<float>((A + static_cast<double>(run) * I) * g.unit);
        n -= run;
    }
    return a;
}
