/*
 * Checks how opacity and colour bytes convert to and from the numbers an options dialog shows, and
 * how ruler settings travel through the option structures. An Init call fills a plain value
 * structure from the ruler, the test may edit it, and the matching Get call writes changes into
 * the ruler's working copy and reports through modify whether there were any. The committed values
 * stay as the reference throughout, so ResetRulerWorkingCopy can restore the working copy from
 * them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "aids/ruler_lines.h"
#include "aids/ruler_options.h"
#include "aids/ruler_pers.h"

namespace {

// 50 x 2.55 = 127.5 gives 127 and 0.39 x 2.55 = 0.9945 gives 0. Values outside 0 to 100 are held
// at the ends, and NaN gives 0.
TEST(RulerOptions, OpacityPercentTruncatesAndRoundTripsEveryByte)
{
    // A percentage stores trunc(p x 2.55); the multiples of 20 land on whole bytes exactly.
    const std::pair<float, int> cases[] = {{0, 0},     {1, 2},     {50, 127},  {99, 252},  {100, 255},
                                           {60, 153},  {80, 204},  {20, 51},   {40, 102},  {0.39f, 0},
                                           {-5, 0},    {1e9f, 255}, {NAN, 0}};
    for (const auto& [percent, dens] : cases) EXPECT_EQ(PercentToDens(percent), dens) << percent;
    // A byte shown and kept writes back the same byte, and is shown as b / 255 x 100.
    for (int b = 0; b <= 255; ++b) {
        // Truncation makes this delicate: a percentage even slightly too low would come back as b
        // - 1, so opening and confirming a dialog would fade the ruler.
        EXPECT_EQ(PercentToDens(DensToPercent(uint8_t(b))), b) << b;
        EXPECT_NEAR(DensToPercent(uint8_t(b)), b / 2.55, 1e-4) << b;
    }
    EXPECT_EQ(DensToPercent(153), 60.0f);
}

TEST(RulerOptions, PickedColourComponentTruncatesAndRoundTripsEveryByte)
{
    // 0.999 x 255 = 254.745 gives 254. 1.5 is held at 255 but INFINITY gives 0, so a non-finite
    // value does not count as merely too large.
    const std::pair<float, int> cases[] = {{0, 0},          {0.5f, 127},        {1.0f / 255.0f, 1},
                                           {254.5f / 255.0f, 254}, {1, 255},   {0.999f, 254},
                                           {0.0039f, 0},    {-0.5f, 0},         {1.5f, 255},
                                           {NAN, 0},        {INFINITY, 0}};
    for (const auto& [unit, byte] : cases) EXPECT_EQ(UnitToByte(unit), byte) << unit;
    // A colour shown as b / 255 and kept writes back the same byte.
    for (int b = 0; b <= 255; ++b) EXPECT_EQ(UnitToByte(float(b) / 255.0f), b) << b;
}

TEST(RulerOptions, LineRulerOkWithoutChangesChangesNothing)
{
    for (TRulerType kind : {typeRulerParallel, typeRulerRadiation}) {
        std::unique_ptr<TRulerData> r;
        if (kind == typeRulerParallel) {
            auto p = std::make_unique<TParallelData>(false);
            p->setColor(0xFFFF8080u, false);
            p->setColor(0x11223344u, true);  // a working record from an earlier edit
            r = std::move(p);
        } else {
            auto p = std::make_unique<TRadiantData>(sRect{0, 0, 100, 100}, false);
            p->setColor(0xFFFF8080u, false);
            p->setColor(0x11223344u, true);
            r = std::move(p);
        }
        // 153 is exactly 60 percent; the other bytes have no whole percentage (15 is about 5.88),
        // so they would expose any rounding on the way through.
        for (uint8_t dens : {uint8_t(153), uint8_t(15), uint8_t(1), uint8_t(254)}) {
            r->setDens(dens);
            // The working opacity differs from the committed one on purpose: modify must still
            // come out false, which shows that the comparison is made with the committed value.
            r->setTmpDens(7);
            SLineRulerOptions v;
            ASSERT_TRUE(InitLineRulerOptions(*r, v));
            // Starts as true so that the false expected below has to be written by the call.
            bool modify = true;
            ASSERT_TRUE(GetLineRulerOption(v, *r, modify));
            EXPECT_FALSE(modify) << int(dens);
            EXPECT_EQ(r->tmpDens(), 7);  // untouched
        }
        // Full opacity and pure blue: the working opacity 255, the colour's own alpha kept.
        SLineRulerOptions v;
        InitLineRulerOptions(*r, v);
        v.opacity = 100;
        v.r = v.g = 0;
        v.b = 255;
        bool modify = false;
        GetLineRulerOption(v, *r, modify);
        EXPECT_TRUE(modify);
        EXPECT_EQ(r->tmpDens(), 255);
        const uint32_t col = kind == typeRulerParallel ? static_cast<TParallelData&>(*r).tmpRulerData().color
                                                       : static_cast<TRadiantData&>(*r).tmpRulerData().color;
        // The alpha 0xFF comes from the committed 0xFFFF8080; taking it from the stale working
        // colour would give 0x11.
        EXPECT_EQ(col, 0xFF0000FFu);
        // A closed dialog leaves the working copy as the committed one.
        ResetRulerWorkingCopy(*r);
        EXPECT_EQ(r->tmpDens(), r->dens());
        if (kind == typeRulerParallel)
            EXPECT_EQ(static_cast<TParallelData&>(*r).tmpRulerData(), static_cast<TParallelData&>(*r).rulerData());
        else
            EXPECT_EQ(static_cast<TRadiantData&>(*r).tmpRulerData(), static_cast<TRadiantData&>(*r).rulerData());
    }
}

TEST(RulerOptions, PerspectiveRowsFollowTheKind)
{
    TPerspectiveData one(false);
    one.initOnePointParam({0, 0, 400, 300});
    SPersRulerOptions v;
    InitPersRulerOptions(one, v);
    EXPECT_FALSE(v.rowUsed(prVanish2));
    EXPECT_FALSE(v.rowUsed(prVanish3));
    EXPECT_FALSE(v.rowUsed(prWall2));
    EXPECT_TRUE(v.rowUsed(prWall1));
    bool modify = true;
    ASSERT_TRUE(GetPersRulerOption(v, one, modify));
    EXPECT_FALSE(modify);
    EXPECT_EQ(one.FTmpGridPoint, one.FGridPoint);

    TPerspectiveData three(false);
    three.initThreePointParam({0, 0, 400, 300});
    // The same structure is filled again, so the rows left unused by the one-point ruler have to
    // be switched back on here.
    InitPersRulerOptions(three, v);
    EXPECT_TRUE(v.rowUsed(prVanish3));
    EXPECT_TRUE(v.rowUsed(prWall2));
    v.rows[prWall1].visible = !v.rows[prWall1].visible;
    // Flipping one bit guarantees a different byte whatever the row held before.
    v.rows[prVanish2].r = uint8_t(v.rows[prVanish2].r ^ 0x40);
    ASSERT_TRUE(GetPersRulerOption(v, three, modify));
    EXPECT_TRUE(modify);
    EXPECT_NE(three.FTmpGridPoint.wall1Visible, three.FGridPoint.wall1Visible);
    // Both lines of the vanishing point take the row's colour.
    EXPECT_EQ(three.FTmpVanishings[1].persLine1.color, three.FTmpVanishings[1].persLine2.color);
    EXPECT_NE(three.FTmpVanishings[1].persLine1.color, three.FVanishingPoints[1].persLine1.color);
    ResetRulerWorkingCopy(three);
    EXPECT_EQ(three.FTmpGridPoint, three.FGridPoint);
    EXPECT_EQ(three.FTmpVanishings, three.FVanishingPoints);
}

}  // namespace
