#include "brush/float_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// The jump must land exactly where the steps do: random starts, steps and counts across binades,
// both signs, crossings of zero, ties and steps too small to move.
TEST(FloatSteps, AccumulateMatchesTakingEveryStep) {
    std::mt19937 rng(7);
    auto any = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    int cases = 0;
    for (int i = 0; i < 6000; ++i) {
        float a, delta;
        switch (i % 6) {
            case 0: a = any(-2000.0f, 2000.0f), delta = any(-0.5f, 0.5f); break;
            case 1: a = any(0.0f, 1.0f), delta = any(-1e-6f, 1e-6f); break;
            case 2: a = any(-1e6f, 1e6f), delta = any(-0.07f, 0.07f); break;
            case 3: a = std::ldexp(1.0f, int(rng() % 40) - 20), delta = std::ldexp(float(rng() % 7 + 1), int(rng() % 30) - 40); break;
            case 4: a = any(-1.0f, 1.0f) * 1e-3f, delta = any(-1e-4f, 1e-4f); break;
            default: a = float(rng() % 1000) / 64.0f, delta = float(int(rng() % 9) - 4) / 128.0f; break;
        }
        const uint64_t n = rng() % 200000;
        const float want = AccumulateFloatReference(a, delta, n);
        const float got = AccumulateFloat(a, delta, n);
        ASSERT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(want))
            << "a=" << a << " delta=" << delta << " n=" << n << " got " << got << " want " << want;
        ++cases;
    }
    // Stuck: half a unit at 131072 rounds back to even.
    EXPECT_TRUE(FloatStepIsStuck(131072.0f, 1.0f / 128.0f));
    EXPECT_EQ(AccumulateFloat(131072.0f, 1.0f / 128.0f, 1u << 30), 131072.0f);
    EXPECT_EQ(AccumulateFloat(0.0f, 0.05f, 0), 0.0f);
    EXPECT_TRUE(std::isinf(AccumulateFloat(1.0f, INFINITY, 5)));
    EXPECT_TRUE(std::isnan(AccumulateFloat(NAN, 1.0f, 5)));
    // A long run is quick and still exact where the steps can be checked.
    EXPECT_EQ(AccumulateFloat(0.0f, 0.05f, 20000000), AccumulateFloatReference(0.0f, 0.05f, 20000000));
}

}  // namespace
