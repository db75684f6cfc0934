#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "image/opaque_run.h"

// Rows of every length up to 40 with their first pixel that is not opaque at every place (or
// none), and that pixel's alpha anything from 0 to 254: the fast copy stops where the plain one
// does, copies the same pixels and leaves the rest of the destination untouched.
TEST(OpaqueRun, StopsAtTheFirstPixelThatIsNotOpaqueAsThePlainCopyDoes)
{
    std::mt19937 rng(58);
    for (int32_t w = 0; w <= 40; ++w)
        for (int32_t at = 0; at <= w; ++at) {
            std::vector<sBGRA> src(size_t(w) + 1), fast(src.size()), plain(src.size());
            for (size_t i = 0; i < src.size(); ++i) {
                src[i].all = rng() | 0xFF000000u;
                fast[i].all = plain[i].all = 0x12345678u;
            }
            if (at < w) src[size_t(at)].A = uint8_t(rng() % 255);
            // Past the row: a pixel the copy must not read as part of it.
            src[size_t(w)].all = 0xFFFFFFFFu;
            const int32_t n = CopyOpaqueRun(fast.data(), src.data(), w);
            ASSERT_EQ(n, CopyOpaqueRunRef(plain.data(), src.data(), w)) << w << " " << at;
            ASSERT_EQ(n, at) << w;
            for (size_t i = 0; i < src.size(); ++i)
                ASSERT_EQ(fast[i].all, plain[i].all) << w << " " << at << " " << i;
        }
}
