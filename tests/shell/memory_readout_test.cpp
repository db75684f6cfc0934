// The size panel's memory figures: the unit is the largest one the amount exceeds, so that an
// amount of exactly one unit still shows in the unit below.
#include <gtest/gtest.h>

#include "shell/memory_readout.h"

namespace {

TEST(MemoryReadout, EachAmountInTheLargestUnitItExceeds)
{
    const struct {
        uint64_t bytes;
        const char* shown;
    } cases[] = {
        {0, "使用メモリ : 0 Bytes"},
        {1023, "使用メモリ : 1023 Bytes"},
        {1024, "使用メモリ : 1024 Bytes"},
        {1025, "使用メモリ : 1.00 KB"},
        {1536, "使用メモリ : 1.50 KB"},
        {1152, "使用メモリ : 1.13 KB"},  // halfway: rounded away from zero, as every number shown is
        {uint64_t(1) << 20, "使用メモリ : 1024.00 KB"},
        {(uint64_t(1) << 20) + 1, "使用メモリ : 1.00 MB"},
        {uint64_t(1) << 30, "使用メモリ : 1024.00 MB"},
        {(uint64_t(1) << 30) + (uint64_t(1) << 29), "使用メモリ : 1.50 GB"},
        // Past what 32 bits count: the amount itself, not its rest.
        {uint64_t(5) << 30, "使用メモリ : 5.00 GB"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatMemoryReadout("使用メモリ", c.bytes), c.shown) << c.bytes;
}

}  // namespace
