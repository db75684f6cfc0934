// The processor probe run at start-up. The shell stores the level and warns when it is below
// SSE2; no code path is chosen by it.
#pragma once

#include <cstdint>

enum TSupportSIMDType : uint8_t {
    stNoCPUID,
    stNoSIMD,
    stMMX,
    stSSE,
    stSSE2,
    stSSE3,
    stSSSE3,
    stSSE41,
    stSSE42,
    stAVX,   // never reported
    stAVX2,  // never reported
};

// The level reached by climbing the features of identification leaf 1 in order, stopping at the
// first one missing.
TSupportSIMDType SIMDLevelFromFeatures(uint32_t edx, uint32_t ecx);

// stNoCPUID on a processor without the identification instruction (every non-x86 processor).
TSupportSIMDType GetSIMDSupport();
