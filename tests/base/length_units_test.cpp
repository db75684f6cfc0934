/*
 * Checks conversion between length units through a resolution, the limits derived from the pixel
 * range, and the unit names. The expected limits follow from 8 to 10000 pixels, converted to a
 * unit or divided by a length in inches.
 */
#include "base/length_units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

TEST(LengthUnits, ConvertsEveryPair)
{
    struct Case { TUnitType from, to; float value, dpi, expected; };
    // Pairs without pixels carry a dpi of 0 or 1, since their result must not depend on the
    // resolution.
    const Case cases[] = {
        {utpixel, utinch, 300, 300, 1.0f},   {utpixel, utcm, 300, 300, 2.54f},  {utpixel, utmm, 300, 300, 25.4f},
        {utinch, utpixel, 1, 72, 72.0f},     {utinch, utcm, 2, 0, 5.08f},       {utinch, utmm, 1, 0, 25.4f},
        {utcm, utpixel, 2.54f, 150, 150.0f}, {utcm, utinch, 2.54f, 1, 1.0f},    {utcm, utmm, 1.5f, 1, 15.0f},
        {utmm, utpixel, 297, 150, 1754.0f},  {utmm, utinch, 25.4f, 1, 1.0f},    {utmm, utcm, 15, 1, 1.5f},
        {utmm, utmm, 3, 1, 3.0f},            {utpercent, utpixel, 50, 72, 50.0f},
    };
    // The tolerance grows with the expected value: 297 mm at 150 dpi is 1753.94 pixels, which
    // passes against the rounded 1754.
    for (const Case& c : cases)
        EXPECT_NEAR(ConvertUnitValue(c.from, c.to, c.value, c.dpi), c.expected, 0.5e-3f * std::max(1.0f, c.expected))
            << int(c.from) << "->" << int(c.to);
    // The result is the single-precision rounding of the exact product, not a float chain.
    EXPECT_EQ(ConvertUnitValue(utmm, utpixel, 297, 150), float(297.0 * 150.0 / 25.4));
    EXPECT_EQ(ConvertUnitValue(utpixel, utmm, 1754, 150), float(1754.0 * 25.4 / 150.0));
}

TEST(LengthUnits, MissingResolutionCountsAs72)
{
    // NaN fails every ordered comparison, so a plain "d <= 0" test would let it through.
    for (const float d : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_EQ(ConvertUnitValue(utpixel, utinch, 144, d), 2.0f);
        EXPECT_EQ(ConvertUnitValue(utinch, utpixel, 1, d), 72.0f);
    }
}

TEST(LengthUnits, Ranges)
{
    float lo, hi;
    GetPixelRangeInUnit(lo, hi, utmm, 72);
    EXPECT_NEAR(lo, 2.822f, 1e-3f);
    EXPECT_NEAR(hi, 3527.78f, 1e-2f);
    GetPixelRangeInUnit(lo, hi, utpixel, 300);
    EXPECT_EQ(lo, 8.0f);
    EXPECT_EQ(hi, 10000.0f);

    struct Case { bool constrained; float inches, lo, hi; };
    // When constrained, the pixel limits narrow 72 to 600: 20 inches caps at 10000 / 20 = 500, and
    // 0.05 inches needs at least 8 / 0.05 = 160. The last case lands exactly on 600.
    for (const Case c : {Case{false, 20, 72, 600}, Case{true, 20, 72, 500}, Case{true, 0.05f, 160, 600},
                         Case{true, 10000.0f / 600.0f, 72, 600}}) {
        GetResolutionRange(lo, hi, c.constrained, c.inches);
        EXPECT_NEAR(lo, c.lo, 1e-3f) << c.inches;
        EXPECT_NEAR(hi, c.hi, 1e-3f) << c.inches;
    }
    EXPECT_STREQ(UnitShortName(utinch), "in");
    EXPECT_STREQ(UnitLongName(utpixel), "pixel");
    // A value outside the enumeration yields an empty string, not a null pointer.
    EXPECT_STREQ(UnitShortName(TUnitType(9)), "");
}

}  // namespace
