#include "brush/flood_fill.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <random>
#include <vector>

#include "image/block_vch.h"
#include "image/tmtc.h"

namespace {

struct Image : TMTC {
    Image(int32_t w, int32_t h, uint32_t fill)
    {
        EXPECT_TRUE(Resize(w, h));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) pixelAt(x, y)->all = fill;
    }
};

// The plain definition: premultiplied channels and alpha within the tolerance of the seed's,
// reached through pixels that match, left, right, up and down.
std::vector<uint8_t> Reference(const TMTC& img, sPos seed, int tol)
{
    const int32_t w = img.Width(), h = img.Height();
    auto pm = [&](int32_t x, int32_t y, int c) {
        const sBGRA p = *img.pixelAt(x, y);
        const int v[4] = {p.B, p.G, p.R, p.A};
        return c == 3 ? int(p.A) : v[c] * p.A / 255;
    };
    std::vector<uint8_t> out(size_t(w) * h, 0);
    std::deque<sPos> q{seed};
    out[size_t(seed.y) * w + seed.x] = 255;
    while (!q.empty()) {
        const sPos p = q.front();
        q.pop_front();
        for (const sPos d : {sPos{1, 0}, sPos{-1, 0}, sPos{0, 1}, sPos{0, -1}}) {
            const sPos n{p.x + d.x, p.y + d.y};
            if (n.x < 0 || n.y < 0 || n.x >= w || n.y >= h || out[size_t(n.y) * w + n.x]) continue;
            bool ok = true;
            for (int c = 0; c < 4; ++c) ok = ok && std::abs(pm(n.x, n.y, c) - pm(seed.x, seed.y, c)) <= tol;
            if (!ok) continue;
            out[size_t(n.y) * w + n.x] = 255;
            q.push_back(n);
        }
    }
    return out;
}

std::vector<uint8_t> Plane(const TChannel& ch)
{
    std::vector<uint8_t> v;
    for (int32_t y = 0; y < ch.Height(); ++y)
        for (int32_t x = 0; x < ch.Width(); ++x) v.push_back(*ch.seek(x, y));
    return v;
}

TEST(FloodFill, EqualsFourConnectedReferenceOnRandomImages)
{
    std::mt19937 rng(7);
    const uint32_t palette[] = {0xFF204060u, 0xFF214162u, 0xFF80A0C0u, 0x00FFFFFFu, 0x00000000u, 0x80102030u};
    for (int round = 0; round < 24; ++round) {
        const int32_t w = 5 + int32_t(rng() % 60), h = 5 + int32_t(rng() % 40);
        Image img(w, h, 0);
        const int kind = round % 3;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint32_t c = palette[rng() % 6];
                // A comb: teeth one pixel apart hanging from the top row queue many ranges at once.
                if (kind == 2) c = (y == 0 || x % 2 == 0) ? palette[0] : palette[2];
                img.pixelAt(x, y)->all = c;
            }
        const sPos seed{int32_t(rng() % w), int32_t(rng() % h)};
        const int tol = int(rng() % 4) * 2;
        TChannel ch(w, h);
        CQLFloodFiller f(img, ch, {0, 0}, {0, 0, w, h}, uint8_t(tol));
        ASSERT_TRUE(f.FloodFill(seed));
        EXPECT_EQ(Plane(ch), Reference(img, seed, tol)) << "round " << round;
    }
}

TEST(FloodFill, SeedIsComparedAsItsOwnPixelsAre)
{
    // 85 x 147 / 255 divides to 49, but 85 x (147 / 255) in floating point truncates to 48: a
    // seed premultiplied that way would not even match itself at tolerance 0.
    Image img(6, 4, 0x93000055u);
    TChannel ch(6, 4);
    CQLFloodFiller f(img, ch, {0, 0}, {0, 0, 6, 4}, 0);
    ASSERT_TRUE(f.FloodFill({2, 2}));
    EXPECT_EQ(Plane(ch), std::vector<uint8_t>(24, 255));
    // Fully transparent pixels match whatever their colour.
    Image glass(4, 1, 0x00FF0000u);
    glass.pixelAt(3, 0)->all = 0x0000FF00u;
    TChannel gch(4, 1);
    CQLFloodFiller g(glass, gch, {0, 0}, {0, 0, 4, 1}, 0);
    ASSERT_TRUE(g.FloodFill({0, 0}));
    EXPECT_EQ(Plane(gch), std::vector<uint8_t>(4, 255));
}

TEST(FloodFill, SelectionBoundsTheFillAndItsSeed)
{
    // An 8 x 6 image of one colour; the selection (offset by (2, 1) from the image) covers
    // image columns 1..4 of rows 1..3.
    Image img(8, 6, 0xFF112233u);
    CBlockVCH sel(12, 9);
    ASSERT_TRUE(sel.fillArea(sBox{3, 2, 4, 3}, 255));
    const sPos mpos{2, 1};
    struct Case {
        sPos seed;
        bool filled;
    };
    for (const Case& c : {Case{{2, 2}, true}, Case{{6, 2}, false}, Case{{0, 0}, false}}) {
        TChannel ch(8, 6);
        CQLFloodFillerWithMask f(img, ch, {0, 0}, mpos, {0, 0, 8, 6}, 0, sel);
        EXPECT_EQ(f.FloodFill(c.seed), c.filled);
        int n = 0;
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                const bool inside = x >= 1 && x <= 4 && y >= 1 && y <= 3;
                n += *ch.seek(x, y) != 0;
                if (!inside) {
                    EXPECT_EQ(*ch.seek(x, y), 0) << x << "," << y;
                }
            }
        EXPECT_EQ(n, c.filled ? 12 : 0);
    }
    CBlockVCH empty(12, 9);
    TChannel ch(8, 6);
    CQLFloodFillerWithMask f(img, ch, {0, 0}, mpos, {0, 0, 8, 6}, 0, empty);
    EXPECT_FALSE(f.FloodFill({2, 2}));
}

TEST(FloodFill, OutputMaskSmallerOrOffsetTakesOnlyWhatFits)
{
    Image img(10, 10, 0xFF000000u);
    for (const sPos lv : {sPos{-4, -3}, sPos{3, 5}, sPos{0, 0}}) {
        TChannel ch(6, 4);
        CQLFloodFiller f(img, ch, lv, {0, 0, 10, 10}, 0);
        f.setAntiAlias(true);
        ASSERT_TRUE(f.FloodFill({5, 5}));
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 6; ++x) {
                const sPos p{x - lv.x, y - lv.y};
                const bool covered = p.x >= 0 && p.y >= 0 && p.x < 10 && p.y < 10;
                EXPECT_EQ(*ch.seek(x, y), covered ? 255 : 0);
            }
    }
    TChannel ch(4, 4);
    CQLFloodFiller f(img, ch, {0, 0}, {0, 0, 10, 10}, 0);
    EXPECT_FALSE(f.FloodFill({10, 3}));
    EXPECT_FALSE(f.FloodFill({-1, 3}));
}

TEST(FloodFill, AntiAliasingGradesTheEdge)
{
    // Rows 0..4 of one colour with a notch at (5, 4); rows 5..7 of another.
    Image img(10, 8, 0xFF0000FFu);
    for (int32_t y = 5; y < 8; ++y)
        for (int32_t x = 0; x < 10; ++x) img.pixelAt(x, y)->all = 0xFFFFFFFFu;
    img.pixelAt(5, 4)->all = 0xFFFFFFFFu;
    for (const bool aa : {false, true}) {
        TChannel ch(10, 8);
        CQLFloodFiller f(img, ch, {0, 0}, {0, 0, 10, 8}, 0);
        f.setAntiAlias(aa);
        ASSERT_TRUE(f.FloodFill({0, 0}));
        if (!aa) {
            for (uint8_t v : Plane(ch)) EXPECT_TRUE(v == 0 || v == 255);
            continue;
        }
        // The notch gets 64 for each filled neighbour.
        EXPECT_EQ(*ch.seek(5, 4), 192);
        // Below the edge: an open run of five rising then falling, the pixel under the notch, and
        // a run closed at the scan's end rising toward it.
        const int row5[10] = {63, 191, 191, 63, 0, 0, 31, 95, 159, 223};
        for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(*ch.seek(x, 5), row5[x]) << x;
        for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(*ch.seek(x, 6), 0) << x;
    }
    // A rectangle (columns 0..4, rows 2..5) away from the bottom: every side open at both ends
    // rises and falls, along rows above and below it and down the column beside it.
    Image rect(10, 8, 0xFFFFFFFFu);
    for (int32_t y = 2; y <= 5; ++y)
        for (int32_t x = 0; x <= 4; ++x) rect.pixelAt(x, y)->all = 0xFF0000FFu;
    TChannel ch(10, 8);
    CQLFloodFiller f(rect, ch, {0, 0}, {0, 0, 10, 8}, 0);
    f.setAntiAlias(true);
    ASSERT_TRUE(f.FloodFill({2, 3}));
    const int side[5] = {63, 191, 191, 63, 0};
    for (int32_t k = 0; k < 5; ++k) {
        EXPECT_EQ(*ch.seek(k, 1), side[k]) << k;
        EXPECT_EQ(*ch.seek(k, 6), side[k]) << k;
    }
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(*ch.seek(5, 2 + k), side[k]) << k;
    EXPECT_EQ(*ch.seek(5, 1), 0);
}

TEST(FloodFillRangeQueue, FirstInFirstOutAndEmptyGivesZero)
{
    CFloodFillRangeQueue q;
    EXPECT_EQ(q.Dequeue().endX, 0);
    for (int32_t i = 0; i < 1000; ++i) {
        q.Enqueue({i, i + 1, i, 0});
        if (i % 3 == 0) {
            EXPECT_EQ(q.Dequeue().startX, i / 3);
        }
    }
    EXPECT_EQ(q.first().startX, 334);
    EXPECT_EQ(q.size(), 666u);
}

}  // namespace
