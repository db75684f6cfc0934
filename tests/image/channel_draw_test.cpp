/*
 * Draws spans, discs, polygons, thick lines and dot patterns into small channels and checks the
 * bytes that result. A test fills a channel with a known background, makes one or more draw calls
 * and reads the pixels back, against either literal grids or a second way of getting the same
 * picture: a sample-counting reference, a reference polygon scan, or the same shape built from
 * simpler calls. The pixel put routine is state shared by the whole process, so the tests that
 * replace it hold a guard for their whole body. Bad input such as NaN, zero sizes and huge
 * coordinates is expected to leave the channel as it was.
 */
#include "image/channel_draw.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "image/channel.h"
#include "tests/image/channel_fixture.h"

namespace {

using kestrova_test::ByteRows;
using kestrova_test::Rows;

// The background value matters to the tests: a non-zero v such as 9 tells a pixel that was left
// alone from one that was overwritten with zero coverage.
std::unique_ptr<TChannel> Filled(int32_t w, int32_t h, uint8_t v)
{
    auto ch = std::make_unique<TChannel>(w, h);
    ch->PixelFill(v);
    return ch;
}

// Restores the default put routine whatever a test installs.
struct PutRoutineGuard {
    // Runs on every exit from the test's scope, including the early return of a failed ASSERT, so
    // a counting routine cannot stay installed for the tests that follow.
    ~PutRoutineGuard() { SetChannelPixelPut(nullptr); }
};

TEST(ChannelSpan, SixtyFourSamplesPerPixel)
{
    // In 1/64 pixel units the span 2 .. 6 has centre 256 and half length 128. Pixel 2 holds
    // samples 128 to 191, and sample 128 lies at distance 128, which is not below the half length,
    // so 63 samples count and 255 * 63 / 64 gives 251. Pixels 1, 6 and 7 have no covered sample
    // but are still overwritten with 0, while 0 and 8 keep the 9.
    auto ch = Filled(9, 3, 9);
    ch->kv61DrawAntiXLine(2.0f, 6.0f, 1, 255, 1.0f, false);
    EXPECT_EQ(Rows(*ch)[1], (std::vector<uint8_t>{9, 0, 251, 255, 255, 255, 0, 0, 9}));
    EXPECT_EQ(Rows(*ch)[0], std::vector<uint8_t>(9, 9));

    // With the last argument true a pixel is only ever raised, so the zero coverage at pixels 1, 6
    // and 7 leaves the background of 9 in place.
    auto above = Filled(9, 1, 9);
    above->kv61DrawAntiXLine(2.0f, 6.0f, 0, 255, 1.0f, true);
    EXPECT_EQ(Rows(*above)[0], (std::vector<uint8_t>{9, 9, 251, 255, 255, 255, 9, 9, 9}));

    // Half opacity turns 255 into 127 and the 63-sample pixel into 125. Both exact results end in
    // .5, so the expected values pin truncation rather than rounding.
    auto half = Filled(9, 1, 0);
    half->kv61DrawAntiXLine(2.0f, 6.0f, 0, 255, 0.5f, false);
    EXPECT_EQ(Rows(*half)[0], (std::vector<uint8_t>{0, 0, 125, 127, 127, 127, 0, 0, 0}));

    // The vertical span is the same along a column; outside rows and columns are ignored.
    auto col = Filled(3, 9, 9);
    col->kv61DrawAntiYLine(2.0f, 6.0f, 1, 255, 1.0f, false);
    // Column 3 is one past the right edge of this channel and row -1 is above it. Columns 0 and 2
    // are checked below to show that neither call spills into a neighbour.
    col->kv61DrawAntiYLine(2.0f, 6.0f, 3, 255, 1.0f, false);
    col->kv61DrawAntiXLine(2.0f, 6.0f, -1, 255, 1.0f, false);
    const ByteRows rows = Rows(*col);
    const uint8_t want[9] = {9, 0, 251, 255, 255, 255, 0, 0, 9};
    for (int y = 0; y < 9; ++y) {
        EXPECT_EQ(rows[y][1], want[y]) << y;
        EXPECT_EQ(rows[y][0], 9);
        EXPECT_EQ(rows[y][2], 9);
    }
}

// The span value counted sample by sample, as a plain reference for the closed form.
uint8_t ReferenceSpanValue(float x1, float x2, int32_t p, int v)
{
    // Centre and half length are truncated to whole 1/64 pixel steps before any counting. The
    // closed form has to truncate at the same point, or spans ending between two steps would
    // differ by a sample.
    const int64_t c = int64_t((x1 + x2) / 2 * 64);
    const int64_t h = int64_t((x2 - x1) / 2 * 64);
    // No sample of pixel p is further than |c - 64p| + 63 from the centre, so here all 64 would
    // count and v * 64 / 64 is v again. The early return saves time without changing the result.
    if (h > std::abs(c - 64 * p) + 64)
        return uint8_t(v);
    int n = 0;
    // The comparison is strict, so a sample exactly h away is not covered. A reversed span has h
    // of zero or less and covers nothing.
    for (int i = 0; i < 64; ++i)
        n += std::abs(64 * p + i - c) < h;
    return uint8_t(v * n / 64);
}

TEST(ChannelSpan, MatchesSampleBySampleCountingOnRandomSpans)
{
    // A fixed seed repeats the same spans on each run with a given standard library, so a reported
    // failure can be reproduced.
    std::mt19937 rng(1234);
    // Positions reach past both ends of the 12-pixel row, which exercises clipping, and the two
    // ends are drawn independently, so x2 is often less than x1.
    std::uniform_real_distribution<float> pos(-3.0f, 14.0f);
    for (int trial = 0; trial < 2000; ++trial) {
        float x1 = pos(rng), x2 = pos(rng);
        // Every seventh trial uses a very short span of 0 to 0.04 pixel. A length of 0.04 gives h
        // = 1 and can cover one sample, while 0.03 truncates to h = 0 and covers none.
        if (trial % 7 == 0)
            x2 = x1 + 0.01f * float(trial % 5);
        auto ch = Filled(12, 1, 77);
        ch->kv61DrawAntiXLine(x1, x2, 0, 200, 1.0f, false);
        const ByteRows r = Rows(*ch);
        // The pixels written run one beyond each end, with casts that truncate toward zero: a span
        // 2.5 .. 5.2 writes pixels 1 to 6. Inside that range a pixel without coverage becomes 0,
        // outside it keeps 77. When lo exceeds hi nothing is written.
        const int lo = int(x1 - 1), hi = int(x2 + 1);
        for (int x = 0; x < 12; ++x) {
            const uint8_t want = x >= lo && x <= hi ? ReferenceSpanValue(x1, x2, x, 200) : 77;
            ASSERT_EQ(r[0][x], want) << x1 << " .. " << x2 << " at " << x;
        }
    }
}

TEST(ChannelSpan, CentredSpansRaiseThroughTheInstalledRoutine)
{
    PutRoutineGuard guard;
    // The installed lambda captures nothing, so it reaches the list through static storage. That
    // storage outlives the test, hence the clear before each use when tests are repeated in one
    // process.
    static std::vector<std::array<int, 4>> calls;
    calls.clear();
    SetChannelPixelPut([](TChannel& t, int32_t x, int32_t y, uint8_t v, uint8_t a) {
        calls.push_back({x, y, v, a});
        // Forwards to the channel's own put, so the pixels really change and the row can be
        // checked along with the calls.
        t.kv11_PixelPut(x, y, v, a);
    });
    auto ch = Filled(8, 2, 0);
    *ch->seek(4, 1) = 255;  // already above: no call
    ch->exDrawAntiXLine(4.0f, 1.5f, 2.0f, 0, 1.0f, false);
    // c = 256, h = 128: pixels 2 .. 6 of row 1.
    EXPECT_EQ(Rows(*ch)[1], (std::vector<uint8_t>{0, 0, 251, 255, 255, 255, 0, 0}));
    // Pixel 4 already holds 255 and pixel 6 has zero coverage over a zero background. Neither
    // would be raised, so the routine is not called for them.
    EXPECT_EQ(calls.size(), 3u);  // pixels 2, 3 and 5
    for (const auto& c : calls)
        EXPECT_EQ(c[3], 255);

    auto col = Filled(2, 8, 0);
    // The column 1.9 selects column 1 by truncation; rounding would give 2, which is outside this
    // two-column channel. The opacity of 0.5 yields the same 125 and 127 as the half-opacity span
    // above.
    col->exDrawAntiYLine(1.9f, 4.0f, 2.0f, 0, 0.5f, false);
    const ByteRows rows = Rows(*col);
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(rows[y][1], y == 2 ? 125 : y >= 3 && y <= 5 ? 127 : 0) << y;
}

TEST(ChannelDisc, AntiAliasedDiscRaisesToExactCoverage)
{
    // The centre 4.5 is the middle of pixel 4, so the expected grid is symmetric in both
    // directions. The rim values are fractions of 255 with the remainder dropped: 255 * 0.2 = 51,
    // 255 * 0.72 = 183.6 and 255 * 0.8 = 204.
    auto ch = Filled(9, 9, 0);
    ch->exDrawCircle8(4.5f, 4.5f, 3.5f, 255, 1.0f, true, true);
    EXPECT_EQ(Rows(*ch), (ByteRows{
                             {0, 0, 0, 0, 0, 0, 0, 0, 0},
                             {0, 0, 51, 183, 204, 183, 51, 0, 0},
                             {0, 51, 255, 255, 255, 255, 255, 51, 0},
                             {0, 183, 255, 255, 255, 255, 255, 183, 0},
                             {0, 204, 255, 255, 255, 255, 255, 204, 0},
                             {0, 183, 255, 255, 255, 255, 255, 183, 0},
                             {0, 51, 255, 255, 255, 255, 255, 51, 0},
                             {0, 0, 51, 183, 204, 183, 51, 0, 0},
                             {0, 0, 0, 0, 0, 0, 0, 0, 0},
                         }));
}

TEST(ChannelDisc, BlendedDiscThroughTheDefaultRoutine)
{
    // Fully covered pixels mix value and background by the opacity: 200 * 0.8 + 40 * 0.2 = 168.
    // The off-centre position gives opposite rims different coverage.
    auto ch = Filled(9, 9, 40);
    ch->exDrawCircle8(4.2f, 3.7f, 3.3f, 200, 0.8f, true, false);
    EXPECT_EQ(Rows(*ch), (ByteRows{
                             {40, 40, 45, 85, 90, 70, 40, 40, 40},
                             {40, 55, 152, 168, 168, 168, 116, 40, 40},
                             {40, 121, 168, 168, 168, 168, 168, 70, 40},
                             {40, 142, 168, 168, 168, 168, 168, 90, 40},
                             {40, 137, 168, 168, 168, 168, 168, 85, 40},
                             {40, 80, 168, 168, 168, 168, 152, 45, 40},
                             {40, 40, 80, 137, 142, 121, 55, 40, 40},
                             {40, 40, 40, 40, 40, 40, 40, 40, 40},
                             {40, 40, 40, 40, 40, 40, 40, 40, 40},
                         }));
}

TEST(ChannelDisc, SmallDiscsSampleEveryPixelOfTheirRange)
{
    auto one = Filled(4, 4, 0);
    one->exDrawCircle8(1.5f, 1.5f, 0.4f, 255, 1.0f, true, false);
    EXPECT_EQ(Rows(*one), (ByteRows{{0, 0, 0, 0}, {0, 90, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}));

    // Moving the same disc toward a pixel corner splits it over four pixels, and 40 + 20 + 20 + 10
    // adds up to the 90 that the centred disc puts into one.
    auto four = Filled(4, 4, 0);
    four->exDrawCircle8(1.9f, 1.9f, 0.4f, 255, 1.0f, true, true);
    EXPECT_EQ(Rows(*four), (ByteRows{{0, 0, 0, 0}, {0, 40, 20, 0}, {0, 20, 10, 0}, {0, 0, 0, 0}}));

    // Without anti-aliasing a small disc stamps its whole range.
    auto square = Filled(4, 4, 0);
    // The range 1.5 .. 2.3 touches pixels 1 and 2 on both axes, so all four are stamped at full
    // value.
    square->exDrawCircle8(1.9f, 1.9f, 0.4f, 255, 1.0f, false, false);
    EXPECT_EQ(Rows(*square), (ByteRows{{0, 0, 0, 0}, {0, 255, 255, 0}, {0, 255, 255, 0}, {0, 0, 0, 0}}));

    // Below a fifth of a pixel no sample is covered, yet a disc without anti-aliasing stamps.
    auto tiny = Filled(4, 4, 0);
    tiny->exDrawCircle8(2.5f, 2.5f, 0.1f, 255, 1.0f, true, false);
    EXPECT_EQ(Rows(*tiny), (ByteRows(4, std::vector<uint8_t>(4, 0))));
    tiny->exDrawCircle8(2.5f, 2.5f, 0.1f, 255, 1.0f, false, false);
    EXPECT_EQ(Rows(*tiny), (ByteRows{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 255, 0}, {0, 0, 0, 0}}));

    // All five calls share one channel, so a single stray byte fails the test. Converting NaN,
    // -1e30 or 1e12 to a 32-bit integer is undefined in C++, so such input has to be turned away
    // before any such conversion. A radius of 1e12 would cover the whole channel geometrically,
    // yet the expected result is still blank.
    auto none = Filled(4, 4, 0);
    none->exDrawCircle8(1.5f, 1.5f, 0.0f, 255, 1.0f, true, false);
    none->exDrawCircle8(1.5f, 1.5f, NAN, 255, 1.0f, true, false);
    none->exDrawCircle8(-1e30f, 1.5f, 3.0f, 255, 1.0f, true, false);
    none->exDrawCircle8(1.5f, 1.5f, 1e12f, 255, 1.0f, true, false);
    none->kv11_DrawCircle(1.5f, 1.5f, 1e12f, 255, 1.0f, false, true);
    EXPECT_EQ(Rows(*none), (ByteRows(4, std::vector<uint8_t>(4, 0))));
}

TEST(ChannelDisc, DiscGoesThroughTheInstalledRoutineAndNullRestoresTheDefault)
{
    PutRoutineGuard guard;
    static int calls;
    calls = 0;
    // This routine counts and writes nothing, so the channel staying zero shows that the blended
    // disc has no other way of writing pixels.
    SetChannelPixelPut([](TChannel&, int32_t, int32_t, uint8_t, uint8_t) { ++calls; });
    auto ch = Filled(9, 9, 0);
    // The same disc in the coverage test has 45 non-zero pixels, so one of the 46 calls carries
    // zero coverage.
    ch->exDrawCircle8(4.5f, 4.5f, 3.5f, 255, 1.0f, true, false);
    EXPECT_EQ(calls, 46);  // every pixel not wholly outside, edge pixels of zero coverage included
    EXPECT_EQ(Rows(*ch), (ByteRows(9, std::vector<uint8_t>(9, 0))));

    SetChannelPixelPut(nullptr);
    EXPECT_NE(GetChannelPixelPut(), nullptr);
    ch->exDrawCircle8(1.5f, 1.5f, 0.4f, 255, 1.0f, true, false);
    EXPECT_EQ(ch->getColor(1, 1), 90u);
}

TEST(ChannelDisc, Kv11SmoothDiscFallsOffFromTheCentre)
{
    // The last two flags differ between the disc methods: kv11_DrawCircle takes raise-only and
    // then smooth, while exDrawCircle8 takes anti-aliasing and then raise-only. Swapping them
    // still compiles.
    auto ch = Filled(9, 9, 0);
    ch->kv11_DrawCircle(4.5f, 4.5f, 3.8f, 255, 1.0f, true, true);
    EXPECT_EQ(Rows(*ch), (ByteRows{
                             {0, 0, 0, 0, 0, 0, 0, 0, 0},
                             {0, 0, 0, 16, 48, 44, 4, 0, 0},
                             {0, 0, 51, 118, 150, 146, 108, 24, 0},
                             {0, 16, 118, 185, 217, 214, 175, 101, 0},
                             {0, 48, 150, 217, 249, 245, 206, 132, 4},
                             {0, 44, 146, 214, 245, 242, 203, 129, 3},
                             {0, 4, 108, 175, 206, 203, 164, 65, 0},
                             {0, 0, 24, 101, 132, 129, 65, 0, 0},
                             {0, 0, 0, 0, 4, 3, 0, 0, 0},
                         }));
}

TEST(ChannelDisc, Kv11DiscWritesItsInteriorAndBlendsItsRim)
{
    auto ch = Filled(7, 7, 100);
    ch->kv11_DrawCircle(3.2f, 3.4f, 2.6f, 200, 0.9f, false, false);
    EXPECT_EQ(Rows(*ch), (ByteRows{
                             {100, 100, 100, 100, 100, 100, 100},
                             {100, 125, 164, 170, 153, 108, 100},
                             {105, 167, 170, 170, 170, 145, 100},
                             {114, 170, 170, 170, 170, 156, 100},
                             {105, 167, 170, 170, 170, 145, 100},
                             {100, 125, 164, 170, 153, 108, 100},
                             {100, 100, 100, 100, 100, 100, 100},
                         }));
    // Inside pixels are written, not blended: a brighter channel is lowered unless raise-only.
    auto bright = Filled(9, 9, 250);
    bright->kv11_DrawCircle(4.5f, 4.5f, 4.0f, 100, 1.0f, false, false);
    EXPECT_EQ(bright->getColor(4, 4), 100u);
    // The call above left 100 at the centre, so the refill is needed before 250 can show that the
    // raise-only call kept the brighter value.
    bright->PixelFill(250);
    bright->kv11_DrawCircle(4.5f, 4.5f, 4.0f, 100, 1.0f, true, false);
    EXPECT_EQ(bright->getColor(4, 4), 250u);
}

TEST(ChannelDisc, Kv11TinySmoothDiscsDrawNothingAndNeverDivideByZero)
{
    // These radii stay below 0.2, the size tried separately below as the first to take a sample.
    // Both raise-only settings are drawn on the same channel, so either one leaving a byte fails.
    for (float r : {1e-6f, 0.05f, 0.1f, 0.19f}) {
        auto ch = Filled(4, 4, 0);
        ch->kv11_DrawCircle(1.5f, 1.5f, r, 255, 1.0f, false, true);
        ch->kv11_DrawCircle(1.5f, 1.5f, r, 255, 1.0f, true, true);
        EXPECT_EQ(Rows(*ch), (ByteRows(4, std::vector<uint8_t>(4, 0)))) << r;
    }
    auto ch = Filled(4, 4, 0);
    ch->kv11_DrawCircle(1.5f, 1.5f, 0.2f, 255, 1.0f, true, true);  // one sample: the centre
    EXPECT_EQ(ch->getColor(1, 1), 0u);
}

TEST(ChannelPolygon, FilledShapesAreAntiAliasedAtTheirEdges)
{
    auto tri = Filled(8, 8, 0);
    // DrawPolyRect is given a closed outline, with the first vertex repeated at the end and
    // included in the count. DrawPolygon below gets the list without that closing vertex.
    const sPos triangle[] = {{1, 1}, {7, 2}, {3, 7}, {1, 1}};
    tri->DrawPolyRect(triangle, 4);
    const ByteRows wantTriangle{
        {0, 0, 0, 0, 0, 0, 0, 0},       {0, 0, 195, 151, 107, 63, 19, 0}, {0, 131, 255, 255, 255, 255, 175, 0},
        {0, 47, 255, 255, 255, 227, 0, 0}, {0, 0, 219, 255, 255, 23, 0, 0},  {0, 0, 131, 255, 71, 0, 0, 0},
        {0, 0, 47, 123, 0, 0, 0, 0},    {0, 0, 0, 0, 0, 0, 0, 0},
    };
    EXPECT_EQ(Rows(*tri), wantTriangle);

    // The open form closes itself; repeated vertices change nothing.
    auto open = Filled(8, 8, 0);
    const sPos repeated[] = {{1, 1}, {1, 1}, {7, 2}, {3, 7}, {3, 7}, {3, 7}};
    open->DrawPolygon(repeated, 6);
    EXPECT_EQ(Rows(*open), wantTriangle);

    auto rect = Filled(6, 6, 0);
    // Right and bottom edges are exclusive: corners 1 .. 5 by 1 .. 4 fill columns 1 to 4 and rows
    // 1 to 3. The first corner pixel is expected at 251, not 255.
    const sPos corners[] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
    rect->DrawPolygon(corners, 4);
    EXPECT_EQ(Rows(*rect), (ByteRows{
                               {0, 0, 0, 0, 0, 0},
                               {0, 251, 255, 255, 255, 0},
                               {0, 255, 255, 255, 255, 0},
                               {0, 255, 255, 255, 255, 0},
                               {0, 0, 0, 0, 0, 0},
                               {0, 0, 0, 0, 0, 0},
                           }));
}

TEST(ChannelPolygon, DegenerateShapesDrawNothing)
{
    const std::vector<std::vector<sPos>> shapes = {
        {{1, 1}, {3, 3}, {5, 5}},  // collinear
        {{2, 2}, {2, 2}, {2, 2}},  // coincident
        {{1, 1}, {5, 1}},          // a line
        {},
    };
    for (const auto& s : shapes) {
        auto ch = Filled(8, 8, 0);
        // For the empty shape data() may be a null pointer, passed with a count of zero.
        ch->DrawPolygon(s.data(), int32_t(s.size()));
        EXPECT_EQ(Rows(*ch), (ByteRows(8, std::vector<uint8_t>(8, 0)))) << s.size();
    }
}

TEST(ChannelPolygon, LassoWithThousandsOfCrossingsPerRowFillsEveryTooth)
{
    // A comb: 700 teeth of width 2 pulled up from a base strip, so that each row above the
    // base crosses 1400 edges.
    constexpr int kTeeth = 700;
    std::vector<sPos> pts;
    for (int t = 0; t < kTeeth; ++t) {
        // Tooth t covers columns x and x + 1, and the two columns after it are the gap. For t = 1
        // that is columns 5 and 6, then 7 and 8.
        const int x = 4 * t + 1;
        pts.push_back({x, 14});
        pts.push_back({x, 2});
        pts.push_back({x + 2, 2});
        pts.push_back({x + 2, 14});
    }
    // The last tooth starts at 2797 and ends at 2799, which is 4 * kTeeth - 1, so the base ends
    // flush with it. The outline then runs left to x = 1, and DrawPolygon closes it up to the
    // first tooth.
    pts.push_back({4 * kTeeth - 1, 17});
    pts.push_back({1, 17});
    // The width leaves room for the gap after the last tooth, whose checked column is 2800.
    auto ch = Filled(4 * kTeeth + 2, 20, 0);
    ch->DrawPolygon(pts.data(), int32_t(pts.size()));
    for (int t = 0; t < kTeeth; ++t) {
        const int x = 4 * t + 1;
        ASSERT_EQ(ch->getColor(x + 1, 8), 255u) << t;      // inside a tooth
        ASSERT_EQ(ch->getColor(x + 3, 8), 0u) << t;        // the gap after it
        ASSERT_EQ(ch->getColor(x + 1, 15), 255u) << t;     // the base
    }
}

TEST(ChannelPolygon, ActiveEdgeScanMatchesTheReferenceOnRandomOutlines)
{
    std::mt19937 rng(77);
    // Coordinates extend beyond the 33 by 33 channel on all sides, and up to 60 random vertices
    // give outlines that cross themselves and share coordinates often.
    std::uniform_int_distribution<int> coord(-6, 40), count(3, 60);
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<sPos> pts(size_t(count(rng)));
        for (sPos& q : pts)
            q = {coord(rng), coord(rng)};
        if (trial % 5 == 0)
            pts.push_back(pts[1]);  // a repeated vertex
        // Closes the outline for both scans, which receive the same points and count.
        pts.push_back(pts[0]);
        auto fast = Filled(33, 33, 0);
        auto ref = Filled(33, 33, 0);
        fast->DrawPolyRect(pts.data(), int32_t(pts.size()));
        DrawPolyRectReference(*ref, pts.data(), int32_t(pts.size()));
        ASSERT_EQ(Rows(*fast), Rows(*ref)) << "trial " << trial;
    }
}

TEST(ChannelLine, ThickLineIsAQuadrilateral)
{
    auto ch = Filled(10, 8, 0);
    // A thickness of 4 puts two rows on each side of y = 4, giving the rectangle 2 .. 6 with row 6
    // excluded. The last argument is 0 here and the line is still painted at 255, so it does not
    // set the painted value.
    ch->DrawNLine(1.0f, 4.0f, 8.0f, 4.0f, 4.0f, 0);
    auto rect = Filled(10, 8, 0);
    const sPos corners[] = {{1, 6}, {8, 6}, {8, 2}, {1, 2}};
    rect->DrawPolygon(corners, 4);
    EXPECT_EQ(Rows(*ch), Rows(*rect));
    EXPECT_EQ(ch->getColor(4, 3), 255u);
    EXPECT_EQ(ch->getColor(4, 6), 0u);

    // A line whose ends coincide has no direction from which to offset its sides, so nothing is
    // drawn however thick it is.
    auto none = Filled(10, 8, 0);
    none->DrawNLine(3.0f, 3.0f, 3.0f, 3.0f, 5.0f, 255);
    none->DrawNLine(3.0f, 3.0f, 3.0f, 3.0f, NAN, 255);
    none->DrawNLine(NAN, 3.0f, 3.0f, NAN, 5.0f, 255);
    EXPECT_EQ(Rows(*none), (ByteRows(8, std::vector<uint8_t>(10, 0))));
}

TEST(ChannelPattern, DotsOnTheGridAndNothingForAPitchThatDoesNotAdvance)
{
    auto ch = Filled(12, 12, 0);
    // The limit of 100 lies far beyond the 12 columns, so dots from x = 14 on fall outside the
    // channel. The limit of 7 stops before a third row at y = 10, which would otherwise reach row
    // 9, checked below.
    ch->drawPattern(2.0f, 2.0f, 100.0f, 7.0f, 4.0f, 4.0f, 1.0f);
    // Centres (2, 2), (6, 2), (10, 2), (2, 6), (6, 6), (10, 6).
    auto want = Filled(12, 12, 0);
    for (float y : {2.0f, 6.0f})
        for (float x : {2.0f, 6.0f, 10.0f})
            want->exDrawCircle8(x, y, 1.0f, 255, 1.0f, true, false);
    EXPECT_EQ(Rows(*ch), Rows(*want));
    EXPECT_NE(ch->getColor(1, 1), 0u);
    EXPECT_EQ(ch->getColor(6, 9), 0u);

    // Adding 1e-30 to 2 leaves a float unchanged, so a loop stepping by that pitch would never
    // end. For this value the test only requires both calls to return.
    for (float pit : {0.0f, -3.0f, NAN, 1e-30f}) {
        auto blank = Filled(12, 12, 0);
        blank->drawPattern(2.0f, 2.0f, 12.0f, 12.0f, pit, 4.0f, 1.0f);
        blank->drawPattern(2.0f, 2.0f, 12.0f, 12.0f, 4.0f, pit, 1.0f);
        // Written as a negation so that NaN, for which every comparison is false, is checked
        // together with 0 and -3. The positive 1e-30 is left out, and its pixels are not asserted.
        if (!(pit > 0)) {
            EXPECT_EQ(Rows(*blank), (ByteRows(12, std::vector<uint8_t>(12, 0)))) << pit;
        }
    }
}

}  // namespace
