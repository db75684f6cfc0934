/*
 * Checks the halftone lattices that CToneMaker builds from a shape, pitch, angle, inked percentage
 * and edge band. buildTone either refuses its input or fills one repeating tile, and getTone then
 * looks up any pixel, negative coordinates included, by folding it into that tile. The tests
 * compare getTone with itself shifted by the repeat vectors, and count pixels in the tile to
 * measure the inked share. One maker may be built again and again; a refused build leaves its last
 * tone usable.
 */
#include "brush/tone_maker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "image/channel.h"

namespace {

TEST(ToneMaker, PitchesSnapToWholePixelsWithinRange)
{
    struct Case {
        float pitch;
        float deg;
        bool ok;
        float snapped;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The snap goes down, not to the nearest: 128.84 becomes 128, while 128.9 is already refused.
    // At the low end 3 is accepted and 2.5 is refused rather than raised.
    for (const Case& c : {Case{2.5f, 0, false, 0}, Case{128.84f, 0, true, 128}, Case{128.9f, 0, false, 0},
                          Case{8, 0, true, 8}, Case{3, 0, true, 3}, Case{0, 0, false, 0}, Case{-8, 0, false, 0},
                          Case{inf, 0, false, 0}, Case{std::nanf(""), 0, false, 0}, Case{8, 120, false, 0},
                          Case{8, 200, false, 0}}) {
        CToneMaker m;
        EXPECT_EQ(m.buildTone(tptRound, c.pitch, c.deg, 50, 0), c.ok) << c.pitch << " at " << c.deg;
        if (c.ok) EXPECT_EQ(m.pitch(), c.snapped) << c.pitch;
        else EXPECT_FALSE(m.isBuilt()) << c.pitch;
    }
    // A refused pitch leaves the previous tone in place.
    CToneMaker m;
    ASSERT_TRUE(m.buildTone(tptRound, 8, 0, 50, 0));
    const uint32_t before = m.getTone(3, 5);
    EXPECT_FALSE(m.buildTone(tptRound, 2.5f, 0, 50, 0));
    EXPECT_EQ(m.pitch(), 8.0f);
    EXPECT_EQ(m.getTone(3, 5), before);
}

TEST(ToneMaker, AngleZeroGivesASquareTileRepeatingEveryPitch)
{
    CToneMaker m;
    ASSERT_TRUE(m.buildTone(tptRound, 12, 0, 40, 0));
    // With superA 0 and superB 12 the repeat vectors are (12, 0) and (0, 12), so the tile's edge
    // is the pitch itself.
    EXPECT_EQ(m.superA(), 0);
    EXPECT_EQ(m.superB(), 12);
    EXPECT_EQ(m.tile()->Width(), 12);
    EXPECT_EQ(m.tile()->Height(), 12);
    for (int y = -30; y < 30; ++y)
        for (int x = -30; x < 30; ++x) {
            ASSERT_EQ(m.getTone(x, y), m.getTone(x + 12, y)) << x << "," << y;
            ASSERT_EQ(m.getTone(x, y), m.getTone(x, y + 12)) << x << "," << y;
        }
}

TEST(ToneMaker, RotatedLatticesRepeatAlongTheirSuperCellAcrossTheOrigin)
{
    for (float deg : {15.0f, 30.0f, 45.0f, 75.0f}) {
        for (int32_t shape : {int32_t(tptRound), int32_t(tptLine), int32_t(tptDiamond)}) {
            CToneMaker m;
            ASSERT_TRUE(m.buildTone(shape, 7.3f, deg, 35, 0)) << deg;
            const int a = m.superA(), b = m.superB();
            // If both components were 0, the shifts below would compare pixels with themselves and
            // prove nothing.
            ASSERT_GT(b, 0);
            // Both super-cell vectors, (b, -a) and (a, b), map the plane onto itself; negative
            // coordinates fold the same way, so no seam runs along the axes.
            for (int y = -40; y < 40; y += 3)
                for (int x = -40; x < 40; x += 3) {
                    ASSERT_EQ(m.getTone(x, y), m.getTone(x + b, y - a)) << deg << " " << x << "," << y;
                    ASSERT_EQ(m.getTone(x, y), m.getTone(x + a, y + b)) << deg << " " << x << "," << y;
                }
        }
    }
}

TEST(ToneMaker, PercentIsTheInkedShareOfTheArea)
{
    for (float deg : {0.0f, 30.0f}) {
        CToneMaker m;
        for (float per : {0.0f, 10.0f, 50.0f, 90.0f, 100.0f}) {
            ASSERT_TRUE(m.buildTone(tptSimpleDot, 40, deg, per, 0));
            // One tile holds every value of the tone once.
            const TChannel& tile = *m.tile();
            // The tile holds 0 where ink falls, while getTone reports such pixels as 255; the 100
            // percent case shows both sides.
            int inked = 0;
            for (int y = 0; y < tile.Height(); ++y)
                for (int x = 0; x < tile.Width(); ++x) inked += *tile.seek(x, y) == 0;
            const int all = tile.Width() * tile.Height();
            const float share = 100.0f * float(inked) / float(all);
            if (per == 100.0f) {
                EXPECT_EQ(inked, all);
                for (int x = -20; x < 20; ++x) EXPECT_EQ(m.getTone(x, 3 * x), 255u);
            } else if (per == 0.0f) {
                // Zero percent still inks at least one pixel. At angle 0 the tile has 40 x 40 =
                // 1600 pixels, so under 2 percent means fewer than 32.
                EXPECT_LT(share, 2.0f);  // the dots' centres alone
                EXPECT_GT(inked, 0);
            } else {
                // At angle 0, 10 percent of 1600 pixels is 160, and the tolerance of one
                // percentage point allows 144 to 176.
                EXPECT_NEAR(share, per, 1.0f) << per << " at " << deg;
            }
        }
    }
}

TEST(ToneMaker, BandSoftensTheEdgeAndShapesHaveNames)
{
    CToneMaker m;
    ASSERT_TRUE(m.buildTone(tptRound, 16, 0, 50, 0));
    // The lambda holds m by reference, so the second call counts the rebuilt tone. Even the hard
    // edge may have some in-between values, hence a comparison instead of a check for none.
    auto between = [&] {
        int n = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) n += m.getTone(x, y) != 0 && m.getTone(x, y) != 255;
        return n;
    };
    const int hard = between();
    ASSERT_TRUE(m.buildTone(tptRound, 16, 0, 50, 10));
    EXPECT_GT(between(), hard);

    std::string name;
    GetTonePatTypeName(tptRhomboid, name);
    EXPECT_EQ(name, "菱形");
    GetTonePatTypeName(tptMaxNum, name);
    EXPECT_EQ(name, "???");
    // Shapes beyond the table are drawn as the nearest one.
    CToneMaker beyond, last;
    // Drawing holds shape 42 to the last one, tptRhomboid, whereas the name lookup above answers
    // an out-of-range shape with question marks.
    ASSERT_TRUE(beyond.buildTone(42, 9, 0, 30, 0));
    ASSERT_TRUE(last.buildTone(tptRhomboid, 9, 0, 30, 0));
    for (int x = 0; x < 9; ++x) EXPECT_EQ(beyond.getTone(x, 4), last.getTone(x, 4));
}

}  // namespace
