/*
 * Checks FloorSat, CeilSat and the four-value FloorCeilSat4 against one shared oracle, fed with
 * hand-picked values, a fine grid and random bit patterns.
 */
#include "brush/float_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

// The saturating floor and ceiling against the library's, clamped the same way: values at and
// next to integers of every size, both signs, the limits, infinities and NaN.
TEST(FloatConvert, FloorAndCeilingSaturateLikeTheLibrary) {
    auto expectAt = [](float v) {
        // NaN is replaced and the range clamped before the casts, because converting a NaN or
        // out-of-range float to int32_t is undefined.
        const float c = std::isnan(v) ? 0.0f : std::clamp(v, -kSatLimit, kSatLimit);
        const int32_t floor = static_cast<int32_t>(std::floor(c)), ceil = static_cast<int32_t>(std::ceil(c));
        ASSERT_EQ(FloorSat(v), floor) << v;
        ASSERT_EQ(CeilSat(v), ceil) << v;
        int32_t four[4];
        FloorCeilSat4(v, -v, v, -v, four);
        // The first two results are floors, the last two ceilings, and floor(-v) equals -ceil(v):
        // 1.5 gives 1, -2, 2, -1.
        ASSERT_TRUE(four[0] == floor && four[2] == ceil && four[1] == -ceil && four[3] == -floor) << v;
    };
    const float specials[] = {0.0f, -0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 8388607.5f, -8388607.5f, 16777217.0f, kSatLimit,
                              -kSatLimit, 3e9f, -3e9f, std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min()};
    for (float v : specials) expectAt(v);
    // Steps of 1/64 cover -1093.75 to 1093.75; the neighbours on both sides catch results that
    // change just off an integer.
    for (int k = -70000; k <= 70000; ++k) {
        const float v = static_cast<float>(k) / 64.0f;
        expectAt(v);
        expectAt(std::nextafter(v, 1e30f));
        expectAt(std::nextafter(v, -1e30f));
    }
    std::mt19937 rng(7);
    for (int n = 0; n < 200000; ++n) {
        uint32_t bits = rng();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        expectAt(v);
    }
}

}  // namespace
