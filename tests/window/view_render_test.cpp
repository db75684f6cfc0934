#include "window/view_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "base/worker_pool.h"
#include "platform/simd_paths.h"
#include "image/ttc.h"

namespace {

constexpr uint32_t kRGB = 0x00FFFFFFu;

// A level image of pseudo-random opaque (or, with alpha, partly transparent) colours.
void FillLevel(TMTC& img, int32_t w, int32_t h, uint32_t seed, bool alpha = false)
{
    ASSERT_TRUE(img.Resize(w, h));
    uint32_t v = seed;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            v = v * 1664525u + 1013904223u;
            const uint32_t a = alpha ? (v >> 24) : 0xFFu;
            img.pixelAt(x, y)->all = (v & kRGB) | a << 24;
        }
}

TViewGeometry Centred(sSize paper, sSize viewport, int32_t scale, float degree, bool mirror)
{
    TViewGeometry g;
    g.FPaperSize = paper;
    g.FViewportSize = viewport;
    g.ChangeZoom(scale);
    g.SetViewDegree(degree);
    g.FViewFlipHorizontal = mirror;
    g.MoveToCenter();
    return g;
}

std::unique_ptr<TMTC> Render(const TMTC& level, const SViewRenderParams& p)
{
    auto view = std::make_unique<TMTC>(p.viewport.x, p.viewport.y);
    RenderViewBox(*view, {0, 0, p.viewport.x, p.viewport.y}, level, p);
    return view;
}

// The stepped renderer equals the per-pixel definition at every scale, angle and mirroring.
TEST(ViewRender, SteppedRowsEqualThePerPixelDefinition)
{
    TMTC l0, l1, l2;
    FillLevel(l0, 33, 21, 7, true);
    struct Case { int32_t scale; float degree; bool mirror; bool smooth; bool canvas; };
    const Case cases[] = {
        {36000, 0, false, true, true},   {54000, 0, false, true, true},  {54000, 30, true, true, false},
        {27000, 0, false, true, true},   {27000, -60, true, true, true}, {72000, 90, false, true, true},
        {72000, 0, true, false, false},  {108000, 17, false, true, true}, {1152000, 45, true, true, true},
        {18000, 10, false, true, false}, {4500, 200, true, true, true},
    };
    for (const Case& c : cases) {
        TViewGeometry g = Centred({33, 21}, {47, 39}, c.scale, c.degree, c.mirror);
        g.ShiftCenter(3, -2);
        const SViewRenderParams p = MakeViewRenderParams(g, c.smooth, c.canvas);
        TMTC level;
        const sSize ls = g.levelSize(g.GetImageIndex());
        FillLevel(level, ls.x, ls.y, 11, true);
        const auto viewOwner = Render(level, p);
        const TMTC& view = *viewOwner;
        int differ = 0;
        for (int32_t y = 0; y < 39; ++y)
            for (int32_t x = 0; x < 47; ++x)
                if (view.pixelAt(x, y)->all != RenderViewPixelReference(x, y, level, p)) ++differ;
        EXPECT_EQ(differ, 0) << c.scale << " " << c.degree << " " << c.mirror;
    }
}

// A level whose rows lie in memory in another order than in the picture: two of them swapped.
class TSwappedRows : public TMTC {
public:
    void swapRows(int32_t a, int32_t b) { std::swap(m_core.m_pTable[a], m_core.m_pTable[b]); }
};

// The row kernels equal the per-pixel definition on random levels (bottom-up ones and ones with
// rows out of order included), random turns, zooms, mirrors and centres, whatever the number of
// threads and the vector width.
TEST(ViewRender, RowKernelsEqualTheDefinitionOnRandomViews)
{
    const bool wideBefore = WideVectorsEnabled();
    uint32_t v = 12345;
    auto next = [&](uint32_t n) {
        v = v * 1664525u + 1013904223u;
        return (v >> 8) % n;
    };
    for (int round = 0; round < 60; ++round) {
        int differ = 0;
        const sSize paper{int32_t(20 + next(140)), int32_t(20 + next(140))};
        const int32_t scale = kZoomTable[size_t(4 + next(14))];
        const float degree = next(3) == 0 ? 0.0f : float(next(7200)) / 20.0f;
        TViewGeometry g = Centred(paper, {int32_t(30 + next(50)), int32_t(20 + next(40))}, scale, degree, next(2) == 1);
        g.ShiftCenter(int32_t(next(41)) - 20, int32_t(next(41)) - 20);
        const sSize ls = g.levelSize(g.GetImageIndex());
        TTC bottomUp(ls.x, ls.y, false);
        TSwappedRows topDown;
        FillLevel(topDown, ls.x, ls.y, v, round % 4 == 0);
        for (int32_t y = 0; y < ls.y; ++y)
            for (int32_t x = 0; x < ls.x; ++x) bottomUp.pixelAt(x, y)->all = topDown.pixelAt(x, y)->all;
        if (round % 3 == 2 && ls.y > 2) topDown.swapRows(1, ls.y - 1);
        const TMTC& level = round % 2 ? static_cast<const TMTC&>(bottomUp) : topDown;
        const SViewRenderParams p = MakeViewRenderParams(g, true, round % 5 != 0);
        for (bool wide : {false, true})
            for (int32_t threads : {1, 3}) {
                SetWideVectorsEnabled(wide);
                worker_pool::SetThreadCount(threads);
                const auto view = Render(level, p);
                for (int32_t y = 0; y < p.viewport.y; ++y)
                    for (int32_t x = 0; x < p.viewport.x; ++x)
                        if (view->pixelAt(x, y)->all != RenderViewPixelReference(x, y, level, p)) ++differ;
            }
        SetWideVectorsEnabled(wideBefore);
        // A part of the view, as a window repaints it, leaves the rest alone.
        const sBox part{int32_t(next(uint32_t(p.viewport.x))), int32_t(next(uint32_t(p.viewport.y))),
                        int32_t(1 + next(uint32_t(p.viewport.x))), int32_t(1 + next(uint32_t(p.viewport.y)))};
        TMTC view(p.viewport.x, p.viewport.y);
        view.fillAll(0x12345678u);
        RenderViewBox(view, part, level, p);
        for (int32_t y = 0; y < p.viewport.y; ++y)
            for (int32_t x = 0; x < p.viewport.x; ++x) {
                const bool in = x >= part.x && x < part.x + part.w && y >= part.y && y < part.y + part.h;
                if (view.pixelAt(x, y)->all != (in ? RenderViewPixelReference(x, y, level, p) : 0x12345678u)) ++differ;
            }
        EXPECT_EQ(differ, 0) << "scale " << scale << " degree " << degree << " paper " << paper.x << "x" << paper.y;
    }
    worker_pool::SetThreadCount(0);
}

TEST(ViewRender, SamplingFollowsScaleAndRotation)
{
    struct Case { int32_t scale; float degree; bool smooth; eViewSampling sampling; };
    const Case cases[] = {
        {36000, 0, true, eViewSampling::nearest},  {18000, 0, true, eViewSampling::nearest},
        {27000, 0, true, eViewSampling::bilinear}, {54000, 0, true, eViewSampling::area},
        {72000, 0, true, eViewSampling::nearest},  {72000, 90, true, eViewSampling::area},
        {54000, 0, false, eViewSampling::nearest}, {72000, 30, false, eViewSampling::nearest},
    };
    for (const Case& c : cases) {
        const TViewGeometry g = Centred({10, 10}, {10, 10}, c.scale, c.degree, false);
        EXPECT_EQ(MakeViewRenderParams(g, c.smooth, true).sampling, c.sampling) << c.scale << " " << c.degree;
    }
}

// 100 % and 50 % show the level pixels unchanged, smoothed or not; 200 % unturned repeats each
// level pixel in a 2 x 2 block.
TEST(ViewRender, WholeLevelScalesCopyPixels)
{
    struct Case { int32_t scale; int32_t k; int32_t repeat; };
    for (const Case& c : {Case{36000, 0, 1}, Case{18000, 1, 1}, Case{72000, 0, 2}})
        for (bool smooth : {false, true}) {
            const TViewGeometry g = Centred({40, 32}, {40 * c.repeat >> c.k, 32 * c.repeat >> c.k}, c.scale, 0, false);
            TMTC level;
            const sSize ls = g.levelSize(c.k);
            FillLevel(level, ls.x, ls.y, 3);
            const auto viewOwner = Render(level, MakeViewRenderParams(g, smooth, true));
        const TMTC& view = *viewOwner;
            for (int32_t y = 0; y < view.Height(); ++y)
                for (int32_t x = 0; x < view.Width(); ++x)
                    ASSERT_EQ(view.pixelAt(x, y)->all & kRGB, level.pixelAt(x / c.repeat, y / c.repeat)->all & kRGB)
                        << c.scale << " " << x << "," << y;
        }
}

// Hand-computed footprint averages and interpolations, written out from the arithmetic.
TEST(ViewRender, SmoothedPixelsByHand)
{
    TMTC level;
    ASSERT_TRUE(level.Resize(4, 4));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) level.pixelAt(x, y)->all = 0xFF000000u | uint32_t(x * 60 + y * 3);
    SViewRenderParams p;
    p.viewport = {8, 8};
    p.center = {0, 0};
    p.shiftCos = 2730;  // 150 %: trunc(4096 / 1.5)
    p.step = 2730;
    p.sampling = eViewSampling::area;
    // View (4, 4) has its corner at the level origin; (5, 4) at x = 2730: 1366 units of column 0
    // and 1364 of column 1. r = 9 (2730 >> 9 = 5), side 5, area 25: weights 2 and 3 across,
    // 5 down; (2 * 0 + 3 * 60) / 25 by the reciprocal 2^20 / 25.
    const uint32_t got = RenderViewPixelReference(5, 4, level, p) & 0xFF;
    const uint64_t m = 41943, sum = 2 * 5 * 0 + 3 * 5 * 60;  // nearest(2^20 / 25) = 41943.04
    EXPECT_EQ(got, uint32_t(((sum + 1) * m) >> 20));
    EXPECT_EQ(RenderViewPixelReference(4, 4, level, p) & 0xFF, 0u);  // inside one level pixel: copied
    // Half outside the paper at 300 %: the level pixel and the background share the area.
    SViewRenderParams q = p;
    q.shiftCos = q.step = 1365;  // trunc(4096 / 3)
    q.center = {-682, 0};        // view (4, 4) starts 682 units left of the paper
    const uint32_t half = RenderViewPixelReference(4, 4, level, q);
    // r = 8 (1365 >> 8 = 5), side 5, area 25: 683 >> 8 = 2 columns of paper, 5 rows: 10 of 25.
    const uint32_t bg = kViewBackgroundColor & 0xFF;
    const uint64_t s = 10 * 0 + 15 * bg;
    EXPECT_EQ(half & 0xFF, uint32_t(((s + 1) * 41943) >> 20));
    // 75 %: bilinear between the four pixel centres around the sample point.
    SViewRenderParams b = p;
    b.shiftCos = b.step = 5461;  // trunc(4096 / 0.75)
    b.sampling = eViewSampling::bilinear;
    b.center = {4096 + 2048 - 5461 / 2 + 1024, 2048 - 5461 / 2};
    // Sample point (4096 + 3072, 2048): f = 3072 across, so a = (6144 - 3072) >> 7 = 24 on column
    // 1 and 8 on column 2; b = (6144 - 2048) >> 7 = 32 on row 0.
    const int32_t TL = 60, TR = 120, BL = 63, BR = 123, wa = 24, wb = 32;
    const int32_t expect = BR + (((TL + BR - TR - BL) * wa * wb - 32 * wb * (BR - TR) - 32 * wa * (BR - BL)) >> 10);
    EXPECT_EQ(int32_t(RenderViewPixelReference(4, 4, level, b) & 0xFF), expect);
    EXPECT_EQ(expect, 75);
}

TEST(ViewRender, CheckerboardOfTransparentLevel)
{
    const TViewGeometry g = Centred({32, 32}, {64, 64}, 72000, 0, false);
    TMTC level;
    ASSERT_TRUE(level.Resize(32, 32));
    level.fillAll(0x00000000u);
    const auto viewOwner = Render(level, MakeViewRenderParams(g, true, false));
        const TMTC& view = *viewOwner;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            ASSERT_EQ(view.pixelAt(x, y)->all & kRGB, kViewCheckerColors[((x / 16) + (y / 16)) % 2]) << x << "," << y;
    // Shown over the canvas colour instead, the same level shows its own (black) pixels.
    const auto plainOwner = Render(level, MakeViewRenderParams(g, true, true));
        const TMTC& plain = *plainOwner;
    EXPECT_EQ(plain.pixelAt(5, 5)->all & kRGB, 0u);
}

TEST(ViewRender, OutsideThePaperIsBackground)
{
    const TViewGeometry g = Centred({10, 10}, {40, 40}, 36000, 0, false);
    TMTC level;
    FillLevel(level, 10, 10, 5);
    const auto viewOwner = Render(level, MakeViewRenderParams(g, true, true));
        const TMTC& view = *viewOwner;
    EXPECT_EQ(view.pixelAt(0, 0)->all & kRGB, kViewBackgroundColor);
    EXPECT_EQ(view.pixelAt(15, 15)->all & kRGB, level.pixelAt(0, 0)->all & kRGB);
    EXPECT_EQ(view.pixelAt(24, 24)->all & kRGB, level.pixelAt(9, 9)->all & kRGB);
    EXPECT_EQ(view.pixelAt(25, 24)->all & kRGB, kViewBackgroundColor);
}

// A mask with one selected pixel and a 3 x 2 rectangle at 100 %.
bool CopyTestMask(TChannel& ch, int32_t, const sBox& box)
{
    for (int32_t y = box.y; y < box.y + box.h; ++y)
        for (int32_t x = box.x; x < box.x + box.w; ++x) {
            const bool sel = (x == 2 && y == 2) || (x >= 10 && x < 13 && y >= 5 && y < 7);
            *ch.seek(x, y) = sel ? 255 : 0;
        }
    return true;
}

TEST(ViewAnts, OutlineIsTheInnerEdge)
{
    TViewGeometry g = Centred({20, 10}, {20, 10}, 36000, 0, false);
    TViewAnts ants;
    TChannel work;
    ants.update(nullptr, g, true, work, CopyTestMask);
    int count = 0;
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 20; ++x) count += ants.at(x, y);
    EXPECT_EQ(ants.at(2, 2), 1);
    for (int32_t x = 10; x < 13; ++x) EXPECT_EQ(ants.at(x, 5) + ants.at(x, 6), 2);
    EXPECT_EQ(count, 7);
    // The work channel is left clear.
    EXPECT_EQ(*work.seek(2, 2), 0);
    // Scrolled by a whole viewport or more, everything is recomputed; by less, the stripes are.
    g.ShiftCenter(1, 0);
    TViewAnts shifted = ants;
    shifted.shift(1, 0, g, true, work, CopyTestMask);
    TViewAnts fresh;
    fresh.update(nullptr, g, true, work, CopyTestMask);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 20; ++x) ASSERT_EQ(shifted.at(x, y), fresh.at(x, y)) << x << "," << y;
    ants.update(nullptr, g, false, work, CopyTestMask);
    EXPECT_EQ(ants.at(1, 2), 0);
    // The stripes: four white, four black along the diagonals, moved by the phase.
    TMTC img(20, 10);
    img.fillAll(0);
    fresh.draw(img, {0, 0, 20, 10}, {20, 10}, 0);
    EXPECT_EQ(img.pixelAt(1, 2)->all, 0xFFFFFFFFu);  // (1 + 2 + 0) & 4 is 0: white
    fresh.draw(img, {0, 0, 20, 10}, {20, 10}, 1);
    EXPECT_EQ(img.pixelAt(1, 2)->all, 0xFF000000u);
    // A moving selection's outline is computed where the move takes it (the window displaces the
    // mask it copies), so the stripes are drawn where the outline is, within the box only.
    img.fillAll(0);
    fresh.draw(img, {3, 0, 17, 10}, {20, 10}, 0);
    EXPECT_EQ(img.pixelAt(1, 2)->all, 0u);
    EXPECT_EQ(img.pixelAt(11, 5)->all, 0xFFFFFFFFu);  // (11 + 5 + 0) & 4 is 0: white
    EXPECT_EQ(img.pixelAt(10, 5)->all, 0xFF000000u);  // (10 + 5 + 0) & 4 is 4: black
}

// A selection of a large document: a rectangle and a disc, written only inside the box asked for,
// as the document's own copy writes.
bool LargeMaskAt(int32_t k, int32_t x, int32_t y)
{
    const int32_t px = x << k, py = y << k;
    const bool rect = px >= 60 && px < 140 && py >= 50 && py < 120;
    const bool disc = (px - 200) * (px - 200) + (py - 90) * (py - 90) < 40 * 40;
    return rect || disc;
}

bool CopyLargeMask(TChannel& ch, int32_t k, const sBox& box)
{
    for (int32_t y = box.y; y < box.y + box.h; ++y)
        for (int32_t x = box.x; x < box.x + box.w; ++x) *ch.seek(x, y) = LargeMaskAt(k, x, y) ? 255 : 0;
    return true;
}

// The outline by its definition, pixel by pixel: inside where the level pixel under the view
// pixel's corner is selected, on the edge where a four-neighbour is not.
uint8_t ReferenceOutline(const TViewGeometry& g, int32_t x, int32_t y)
{
    const int32_t k = g.GetImageIndex();
    const sSize lv = g.levelSize(k);
    auto inside = [&](int32_t vx, int32_t vy) {
        const sPos p = g.ViewPos2PaperPosFloor({vx, vy}, k);
        return p.x >= 0 && p.y >= 0 && p.x < lv.x && p.y < lv.y && LargeMaskAt(k, p.x, p.y);
    };
    if (!inside(x, y)) return 0;
    return !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1) ? 1 : 0;
}

bool AllClear(const TChannel& ch)
{
    for (int32_t y = 0; y < ch.Height(); ++y)
        for (int32_t x = 0; x < ch.Width(); ++x)
            if (*ch.seek(x, y) != 0) return false;
    return true;
}

// Scroll steps over a document larger than the view, turned, zoomed and mirrored: the scrolled
// outline is the one computed afresh and the one of the definition, and the work channel is clear
// after every step.
TEST(ViewAnts, ScrolledOutlineEqualsAFreshOneAndTheChannelStaysClear)
{
    struct Case {
        int32_t scale;
        float degree;
        bool mirror;
    };
    for (const Case& c : {Case{36000, 0.0f, false}, Case{72000, 30.0f, false}, Case{18000, -75.0f, true}}) {
        TViewGeometry g = Centred({300, 200}, {48, 36}, c.scale, c.degree, c.mirror);
        TViewAnts ants;
        TChannel work;
        ants.update(nullptr, g, true, work, CopyLargeMask);
        ASSERT_TRUE(AllClear(work));
        const sPos steps[] = {{7, 0}, {0, -5}, {-12, 9}, {3, 3}, {-20, -15}, {60, 0}};
        int32_t edges = 0;
        for (int round = 0; round < 6; ++round)
            for (const sPos& d : steps) {
                g.ShiftCenter(d.x, d.y);
                ants.shift(d.x, d.y, g, true, work, CopyLargeMask);
                ASSERT_TRUE(AllClear(work)) << c.scale << " " << d.x << "," << d.y;
                TViewAnts fresh;
                TChannel freshWork;
                fresh.update(nullptr, g, true, freshWork, CopyLargeMask);
                for (int32_t y = 0; y < 36; ++y)
                    for (int32_t x = 0; x < 48; ++x) {
                        ASSERT_EQ(ants.at(x, y), fresh.at(x, y)) << c.scale << " " << x << "," << y;
                        ASSERT_EQ(fresh.at(x, y), ReferenceOutline(g, x, y)) << c.scale << " " << x << "," << y;
                        edges += fresh.at(x, y);
                    }
            }
        EXPECT_GT(edges, 100) << c.scale;
    }
}

}  // namespace
