// KESTROVA_SIMD holds the program to the baseline vectors, to AVX2 without the 512-bit paths, or
// lets it run the widest the processor has.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/simd_paths.h"

namespace {

constexpr EWidePath kPaths[] = {EWidePath::laneScan, EWidePath::bytePermutes, EWidePath::glyphReading};

bool Has(const char* feature)
{
#if defined(__x86_64__)
    const std::string f = feature;
    if (f == "avx2") return __builtin_cpu_supports("avx2");
    if (f == "avx512f") return __builtin_cpu_supports("avx512f");
#endif
    (void)feature;
    return false;
}

TEST(SimdPaths, TheSwitchLimitsTheVectorWidths)
{
    const char* before = std::getenv("KESTROVA_SIMD");
    const std::string saved = before ? before : "";
    const struct {
        const char* value;  // nullptr: unset
        bool wide, widest;  // allowed: AVX2, the 512-bit paths
    } cases[] = {{"sse2", false, false}, {"avx2", true, false}, {nullptr, true, true}, {"avx512", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        if (c.value) setenv("KESTROVA_SIMD", c.value, 1);
        else unsetenv("KESTROVA_SIMD");
        ResetVectorChoices();
        EXPECT_EQ(WideVectorsEnabled(), c.wide && Has("avx2"));
        // Asked in the other order too: a 512-bit path first decides the wide vectors as well.
        ResetVectorChoices();
        for (EWidePath p : kPaths) {
            if (!c.widest || !Has("avx512f")) {
                EXPECT_FALSE(WidePathEnabled(p)) << int(p);
            }
        }
        EXPECT_EQ(WideVectorsEnabled(), c.wide && Has("avx2"));
    }
    // A processor with every instruction runs every path unless held back.
    if (Has("avx512f")) {
        unsetenv("KESTROVA_SIMD");
        ResetVectorChoices();
        EXPECT_TRUE(WidePathEnabled(EWidePath::laneScan));
    }
    if (before) setenv("KESTROVA_SIMD", saved.c_str(), 1);
    else unsetenv("KESTROVA_SIMD");
    ResetVectorChoices();
}

}  // namespace
