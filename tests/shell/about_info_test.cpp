/*
 * Checks the memory size text around the unit changes, the version text, and that the machine's
 * own memory figures agree.
 */
#include "shell/about_info.h"

#include <gtest/gtest.h>

#include "platform/memory_status.h"

namespace {

TEST(AboutInfo, MemoryFigures)
{
    struct Case { uint64_t bytes; const char* text; };
    // The unit follows the byte count, not the rounded figure: 1048575 bytes is 1023.999 KB and
    // shows as 1024.00 KB.
    for (const Case c : {Case{1023, "1023 B"}, Case{1024, "1.00 KB"}, Case{1048575, "1024.00 KB"},
                         Case{1048576, "1.00 MB"}, Case{uint64_t(4) << 30, "4.00 GB"},
                         Case{uint64_t(64) << 30, "64.00 GB"}, Case{0, "   0 B"}})
        EXPECT_EQ(FormatMemorySize(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(MakeVersionText(), "5.5.00");
    platform::SMemoryStatus m;
    ASSERT_TRUE(platform::ReadMemoryStatus(m));
    EXPECT_GT(m.physicalTotal, uint64_t(1) << 20);
    EXPECT_LE(m.physicalAvailable, m.physicalTotal);
    EXPECT_LT(m.virtualAvailable, m.virtualTotal);
}

}  // namespace
