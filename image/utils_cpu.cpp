#include "image/utils_cpu.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

struct FeatureStep {
    bool inEdx;
    uint32_t bit;
};

// One step of the level per feature, in the order the levels are declared from stMMX up.
constexpr FeatureStep kFeatureSteps[] = {
    {true, 23},   // MMX
    {true, 25},   // SSE
    {true, 26},   // SSE2
    {false, 0},   // SSE3
    {false, 9},   // SSSE3
    {false, 19},  // SSE4.1
    {false, 20},  // SSE4.2
};

}  // namespace

TSupportSIMDType SIMDLevelFromFeatures(uint32_t edx, uint32_t ecx)
{
    int level = stNoSIMD;
    for (const FeatureStep& step : kFeatureSteps) {
        const uint32_t reg = step.inEdx ? edx : ecx;
        if (((reg >> step.bit) & 1u) == 0)
            break;
        ++level;
    }
    return TSupportSIMDType(level);
}

TSupportSIMDType GetSIMDSupport()
{
#if defined(__i386__) || defined(__x86_64__)
    const unsigned maxLeaf = __get_cpuid_max(0, nullptr);
#if defined(__i386__)
    // Here the helper first tries to toggle the identification flag of EFLAGS and answers 0 when
    // it cannot. A processor with the instruction but no leaf 1 answers 0 as well; none that can
    // run the program is that old.
    if (maxLeaf == 0)
        return stNoCPUID;
#endif
    if (maxLeaf < 1)
        return stNoSIMD;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(1, eax, ebx, ecx, edx);
    return SIMDLevelFromFeatures(edx, ecx);
#else
    return stNoCPUID;
#endif
}
