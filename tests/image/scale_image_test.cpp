#include "image/scale_image.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "image/channel.h"
#include "image/tmtc.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Scales a byte map of sw x sh onto one of dw x dh (both boxes whole) and returns the result;
// bytes the scaler does not write stay 0xEE.
Bytes ScaleBytes(const Bytes& src, sSize ss, sSize ds, sBox sb, sBox db, bool* ok = nullptr)
{
    Bytes dst(size_t(ds.x) * ds.y, 0xEE);
    CScaleImageBYTE s(src.data(), dst.data(), ss, ds);
    const bool r = s.scale(&sb, &db);
    if (ok)
        *ok = r;
    return dst;
}

Bytes ScaleWhole(const Bytes& src, sSize ss, sSize ds)
{
    return ScaleBytes(src, ss, ds, {0, 0, ss.x, ss.y}, {0, 0, ds.x, ds.y});
}

TEST(ScaleImage, AveragesTheCoveredArea)
{
    // 4 x 4 onto 2 x 2: each destination byte is the plain mean of a 2 x 2 square.
    const Bytes sq = {10, 20, 0, 0, 30, 40, 0, 0, 0, 0, 255, 255, 0, 0, 255, 254};
    EXPECT_EQ(ScaleWhole(sq, {4, 4}, {2, 2}), (Bytes{25, 0, 0, 254}));

    // 3 x 1 onto 2 x 1 at rate 1.5: (p0 + p1 / 2) / 1.5 and (p1 / 2 + p2) / 1.5.
    EXPECT_EQ(ScaleWhole({30, 60, 90}, {3, 1}, {2, 1}), (Bytes{40, 80}));

    // Up: every destination byte lies inside the one source byte.
    EXPECT_EQ(ScaleWhole({77}, {1, 1}, {4, 4}), Bytes(16, 77));

    // Up by 4 / 3 in x: pixels straddling a source edge mix the two sides by area.
    // Rate 0.75: spans [0, .75) [.75, 1.5) [1.5, 2.25) [2.25, 3): 0, (.25*0 + .5*120)/.75 = 80,
    // (.5 * 120 + .25 * 240) / .75 = 160, 240.
    EXPECT_EQ(ScaleWhole({0, 120, 240}, {3, 1}, {4, 1}), (Bytes{0, 80, 160, 240}));
}

TEST(ScaleImage, BoxesAreClippedTogether)
{
    Bytes src(20);
    std::iota(src.begin(), src.end(), uint8_t(100));
    bool ok = false;
    // Destination box (-10, 0, 20, 1) on a 10-wide image at rate 1: only its visible half is
    // drawn, from the matching right half of the source.
    Bytes got = ScaleBytes(src, {20, 1}, {10, 1}, {0, 0, 20, 1}, {-10, 0, 20, 1}, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(got, Bytes(src.begin() + 10, src.end()));

    // Source box hanging off the left: destination pixels that map outside the source stay.
    got = ScaleBytes(src, {20, 1}, {10, 1}, {-5, 0, 10, 1}, {0, 0, 10, 1}, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(got, (Bytes{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 100, 101, 102, 103, 104}));

    CScaleImageBYTE s(src.data(), got.data(), {20, 1}, {10, 1});
    const sBox srcBox{0, 0, 20, 1}, dstBox{-10, 0, 20, 1};
    ASSERT_TRUE(s.scale(&srcBox, &dstBox));
    EXPECT_EQ(s.dstBox, (sBox{0, 0, 10, 1}));
    EXPECT_EQ(s.rate, (sFXPos{kFixOne, kFixOne}));
}

TEST(ScaleImage, EmptyBoxesDoNothing)
{
    const Bytes src(16, 9);
    const sBox cases[][2] = {
        {{0, 0, 0, 4}, {0, 0, 2, 2}},    // no source width
        {{0, 0, 4, 4}, {0, 0, 2, 0}},    // no destination height
        {{4, 0, 4, 4}, {0, 0, 2, 2}},    // source box beside the image
        {{0, 0, 4, 4}, {-5, 0, 5, 2}},   // destination box beside the image
        {{0, 0, -4, 4}, {0, 0, 2, 2}},   // negative size
    };
    for (const auto& c : cases) {
        bool ok = true;
        EXPECT_EQ(ScaleBytes(src, {4, 4}, {2, 2}, c[0], c[1], &ok), Bytes(4, 0xEE));
        EXPECT_FALSE(ok);
    }
    // A box whose end lies beyond the 32-bit range: nothing overflows, and the source is only read
    // inside (the rate is too coarse for such a ratio; the pixels take the source's last strip).
    bool ok = false;
    EXPECT_EQ(ScaleBytes(src, {4, 4}, {2, 2}, {0, 0, 4, 4}, {INT32_MIN + 10, 0, INT32_MAX, 2}, &ok), Bytes(4, 9));
    EXPECT_TRUE(ok);

    // A scaler without a destination has nothing to draw on.
    CScaleImageBYTE s(src.data(), nullptr, {4, 4}, {2, 2});
    const sBox b{0, 0, 4, 4}, d{0, 0, 2, 2};
    EXPECT_FALSE(s.scale(&b, &d));
}

// 3 -> 1000 at rate round(3 / 1000 * 65536) = 197, which overshoots the source by 392 / 65536
// pixels over the row: the last spans are pulled back onto the last source column instead of
// reading past it (the source vector is exactly 3 bytes, so a sanitizer build sees any stray read).
TEST(ScaleImage, RoundingPastTheEdgeStaysInside)
{
    const Bytes src = {10, 20, 30};
    const Bytes got = ScaleWhole(src, {3, 1}, {1000, 1});
    EXPECT_EQ(got.front(), 10);
    EXPECT_EQ(got.back(), 30);
    EXPECT_EQ(got[998], 30);
    for (uint8_t v : got)
        EXPECT_TRUE(v >= 10 && v <= 30);
}

// Area averaging keeps the mean: each destination byte loses less than one step to truncation.
TEST(ScaleImage, KeepsTotalCoverage)
{
    std::mt19937 rng(7);
    const sSize ss{37, 29};
    Bytes src(size_t(ss.x) * ss.y);
    for (uint8_t& v : src)
        v = uint8_t(rng());
    const double srcMean = std::accumulate(src.begin(), src.end(), 0.0) / double(src.size());
    for (const sSize ds : {sSize{12, 10}, sSize{37 * 3, 29 * 2}, sSize{50, 7}, sSize{5, 80}}) {
        const Bytes dst = ScaleWhole(src, ss, ds);
        const double mean = std::accumulate(dst.begin(), dst.end(), 0.0) / double(dst.size());
        EXPECT_LE(mean, srcMean + 0.01) << ds.x << 'x' << ds.y;
        EXPECT_GE(mean, srcMean - 1.0) << ds.x << 'x' << ds.y;
    }
}

TEST(ScaleImage, ChannelScalerAndCoverageFraction)
{
    TChannel a(4, 2), b(2, 1);
    // Rows of a: 255 255 0 0 / 255 255 0 0.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            *a.seek(x, y) = x < 2 ? 255 : 0;
    CScaleImageCH s(&a, &b);
    const sBox sb{0, 0, 4, 2}, db{0, 0, 2, 1};
    ASSERT_TRUE(s.scale(&sb, &db));
    EXPECT_EQ(*b.seek(0, 0), 255);
    EXPECT_EQ(*b.seek(1, 0), 0);

    CScaleImageCH_fixp f(&a, nullptr);
    int32_t out = -1;
    const sRect full{0, 0, 2 << 16, 2 << 16}, half{1 << 16, 0, 3 << 16, 2 << 16}, outside{5 << 16, 0, 6 << 16, 1 << 16};
    ASSERT_TRUE(f.calcSrcRect(reinterpret_cast<uint8_t*>(&out), &full));
    EXPECT_EQ(out, 0x10000);
    ASSERT_TRUE(f.calcSrcRect(reinterpret_cast<uint8_t*>(&out), &half));
    EXPECT_EQ(out, 0x8000);
    out = -1;
    EXPECT_FALSE(f.calcSrcRect(reinterpret_cast<uint8_t*>(&out), &outside));
    EXPECT_EQ(out, -1);
}

// The flat-store walks against the slot-by-slot reference on random boxes and ratios.
TEST(ScaleImage, FastWalksMatchSlots)
{
    std::mt19937 rng(99);
    auto rnd = [&](int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); };
    for (int round = 0; round < 300; ++round) {
        const sSize ss{rnd(1, 40), rnd(1, 40)}, ds{rnd(1, 40), rnd(1, 40)};
        Bytes src(size_t(ss.x) * ss.y);
        for (uint8_t& v : src)
            v = uint8_t(rng());
        const sBox sb{rnd(-5, ss.x - 1), rnd(-5, ss.y - 1), rnd(1, 45), rnd(1, 45)};
        const sBox db{rnd(-5, ds.x - 1), rnd(-5, ds.y - 1), rnd(1, 45), rnd(1, 45)};

        Bytes fast(size_t(ds.x) * ds.y, 0xEE), slow = fast;
        CScaleImageBYTE f(src.data(), fast.data(), ss, ds), s(src.data(), slow.data(), ss, ds);
        ASSERT_EQ(f.scale(&sb, &db), s.scaleBySlots(&sb, &db, false));
        ASSERT_EQ(fast, slow) << round;

        TChannel cs(ss.x, ss.y), cf(ds.x, ds.y), cr(ds.x, ds.y);
        for (int y = 0; y < ss.y; ++y)
            std::memcpy(cs.seek(0, y), &src[size_t(y) * ss.x], size_t(ss.x));
        cf.PixelFill(0xEE);
        cr.PixelFill(0xEE);
        CScaleImageCH fc(&cs, &cf), rc(&cs, &cr);
        fc.scale(&sb, &db);
        rc.scaleBySlots(&sb, &db, false);
        ASSERT_EQ(0, std::memcmp(cf.Buffer(), cr.Buffer(), size_t(ds.x) * ds.y)) << round;
    }
}

}  // namespace

namespace {

void FillRandom(TMTC& img, std::mt19937& rng)
{
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) {
            sBGRA& p = *TCSeek32(img.TCDS(), x, y);
            p.all = rng();
            const uint32_t k = rng() % 4;  // plenty of fully transparent and opaque pixels
            p.A = k == 0 ? 0 : k == 1 ? 255 : p.A;
        }
}

uint32_t At(const TMTC& img, int x, int y) { return TCSeek32(img.TCDS(), x, y)->all; }

bool Scale(const TMTC& src, TMTC& dst, bool alpha)
{
    CScaleImageTMTC s(&src, &dst);
    const sBox sb = SizeToBox(*src.PSZ()), db = SizeToBox(*dst.PSZ());
    return alpha ? s.scale2(&sb, &db) : s.scale(&sb, &db);
}

TEST(ScaleImageTMTC, Examples)
{
    // 10, 20, 30, 40 in one channel: Trunc((100 + 0.01) / 4) = 25.
    TMTC src(2, 2), dst(1, 1);
    TCSeek32(src.TCDS(), 0, 0)->all = 0xFF00000A;
    TCSeek32(src.TCDS(), 1, 0)->all = 0xFF000014;
    TCSeek32(src.TCDS(), 0, 1)->all = 0xFF00001E;
    TCSeek32(src.TCDS(), 1, 1)->all = 0xFF000028;
    ASSERT_TRUE(Scale(src, dst, false));
    EXPECT_EQ(At(dst, 0, 0), 0xFF000019u);

    // Alpha-weighted: opaque red and transparent blue give red at alpha Trunc(255 / 2 + 0.01).
    TMTC pair(2, 1);
    TCSeek32(pair.TCDS(), 0, 0)->all = 0xFFFF0000;
    TCSeek32(pair.TCDS(), 1, 0)->all = 0x000000FF;
    ASSERT_TRUE(Scale(pair, dst, true));
    EXPECT_EQ(At(dst, 0, 0), 0x7FFF0000u);
    // The plain average mixes the transparent colour in.
    ASSERT_TRUE(Scale(pair, dst, false));
    EXPECT_EQ(At(dst, 0, 0), 0x7F7F007Fu);

    // No alpha at all: transparent white.
    TCSeek32(pair.TCDS(), 0, 0)->all = 0x00FF0000;
    ASSERT_TRUE(Scale(pair, dst, true));
    EXPECT_EQ(At(dst, 0, 0), 0x00FFFFFFu);

    // A channel drawn as opaque grey.
    TChannel ch(2, 1);
    *ch.seek(0, 0) = 100;
    *ch.seek(1, 0) = 51;
    CScaleImageCH2TMTC g(&ch, &dst);
    const sBox sb{0, 0, 2, 1}, db{0, 0, 1, 1};
    ASSERT_TRUE(g.scale(&sb, &db));
    EXPECT_EQ(At(dst, 0, 0), 0xFF4B4B4Bu);  // Trunc(151 / 2) = 75
}

// A 2:1 reduction is the truncated mean of each 2 x 2 block, checked across 32-pixel edges.
TEST(ScaleImageTMTC, HalfIsTheBoxAverage)
{
    std::mt19937 rng(3);
    TMTC src(66, 66), dst(33, 33);
    FillRandom(src, rng);
    ASSERT_TRUE(Scale(src, dst, false));
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 33; ++x) {
            const uint8_t* p[4] = {src.seek(2 * x, 2 * y), src.seek(2 * x + 1, 2 * y), src.seek(2 * x, 2 * y + 1),
                                   src.seek(2 * x + 1, 2 * y + 1)};
            const uint8_t* d = dst.seek(x, y);
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(d[c], (p[0][c] + p[1][c] + p[2][c] + p[3][c]) / 4) << x << ',' << y << ' ' << c;
        }
}

// Each destination channel loses less than one step to truncation, so the means of source and
// destination agree within that, up and down.
TEST(ScaleImageTMTC, KeepsTotalCoverage)
{
    std::mt19937 rng(11);
    TMTC src(33, 33);
    FillRandom(src, rng);
    auto means = [](const TMTC& img) {
        std::array<double, 4> m{};
        for (int y = 0; y < img.Height(); ++y)
            for (int x = 0; x < img.Width(); ++x)
                for (int c = 0; c < 4; ++c)
                    m[c] += img.seek(x, y)[c];
        for (double& v : m)
            v /= double(img.Width()) * img.Height();
        return m;
    };
    const auto want = means(src);
    for (const sSize ds : {sSize{50, 47}, sSize{20, 13}, sSize{33, 99}}) {
        TMTC dst(ds.x, ds.y);
        ASSERT_TRUE(Scale(src, dst, false));
        const auto got = means(dst);
        for (int c = 0; c < 4; ++c) {
            EXPECT_LE(got[c], want[c] + 0.02) << ds.x << 'x' << ds.y << ' ' << c;
            EXPECT_GE(got[c], want[c] - 1.0) << ds.x << 'x' << ds.y << ' ' << c;
        }
        // The alpha-weighted form keeps the alpha coverage the same way.
        ASSERT_TRUE(Scale(src, dst, true));
        const double alpha = means(dst)[3];
        EXPECT_LE(alpha, want[3] + 0.02) << ds.x << 'x' << ds.y;
        EXPECT_GE(alpha, want[3] - 1.0) << ds.x << 'x' << ds.y;
    }
}

TEST(ScaleImageTMTC, FastWalkMatchesSlots)
{
    std::mt19937 rng(2024);
    auto rnd = [&](int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); };
    for (int round = 0; round < 150; ++round) {
        const sSize ss{rnd(1, 40), rnd(1, 40)}, ds{rnd(1, 40), rnd(1, 40)};
        TMTC src(ss.x, ss.y), fast(ds.x, ds.y), slow(ds.x, ds.y);
        FillRandom(src, rng);
        const sBox sb{rnd(-5, ss.x - 1), rnd(-5, ss.y - 1), rnd(1, 45), rnd(1, 45)};
        const sBox db{rnd(-5, ds.x - 1), rnd(-5, ds.y - 1), rnd(1, 45), rnd(1, 45)};
        for (const bool alpha : {false, true}) {
            fast.PixelFill(0x12345678);
            slow.PixelFill(0x12345678);
            CScaleImageTMTC f(&src, &fast), s(&src, &slow);
            ASSERT_EQ(alpha ? f.scale2(&sb, &db) : f.scale(&sb, &db), s.scaleBySlots(&sb, &db, alpha));
            ASSERT_EQ(0, std::memcmp(fast.Buffer(), slow.Buffer(), size_t(ds.x) * ds.y * 4)) << round << ' ' << alpha;
        }
        TChannel ch(ss.x, ss.y);
        for (int y = 0; y < ss.y; ++y)
            for (int x = 0; x < ss.x; ++x)
                *ch.seek(x, y) = uint8_t(rng());
        fast.PixelFill(0x12345678);
        slow.PixelFill(0x12345678);
        CScaleImageCH2TMTC f(&ch, &fast), s(&ch, &slow);
        ASSERT_EQ(f.scale(&sb, &db), s.scaleBySlots(&sb, &db, false));
        ASSERT_EQ(0, std::memcmp(fast.Buffer(), slow.Buffer(), size_t(ds.x) * ds.y * 4)) << round;
    }
}

}  // namespace
