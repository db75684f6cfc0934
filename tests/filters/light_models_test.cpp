// The lamps of the lighting filter at sample points of a 400 x 300 area: the point light's reach
// and falloff, a spot's cone, and cones of no spread that light nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "filters/algorithms/light_models.h"

namespace {

SFltLight Lamp(int32_t kind, int32_t wide = 0)
{
    SFltLight l;
    l.kind = kind;
    l.power = 300;
    l.color = 0x00FF8040u;  // red 255, green 128, blue 64
    l.range = 100;
    l.posx = 0.5f;
    l.posy = 0.5f;
    l.posz = 50;
    l.wide = wide;
    return l;
}

struct SLit {
    bool lit;
    int32_t r, g, b;
};

SLit At(const TLight4& m, int32_t x, int32_t y)
{
    SLit s{};
    s.lit = m.CalcPixel(s.r, s.g, s.b, x, y);
    return s;
}

TEST(LightModels, APointLightReachesItsRangeWithASquaredCosineFalloff)
{
    // The lamp hangs at (200, 150, 200) and reaches 400 pixels of distance.
    const auto m = CreateLightModel(Lamp(flkPoint), 400, 300);
    ASSERT_NE(m, nullptr);
    // Straight under it: half the way, cos²(45°) = 0.5 of 765, 384, 192 (in single floats).
    const SLit under = At(*m, 200, 150);
    EXPECT_TRUE(under.lit);
    EXPECT_NEAR(under.r, 382, 1);
    EXPECT_NEAR(under.g, 192, 1);
    EXPECT_NEAR(under.b, 96, 1);
    // 346 to the side is just inside the reach, 347 just outside.
    EXPECT_TRUE(At(*m, 546, 150).lit);
    const SLit out = At(*m, 547, 150);
    EXPECT_FALSE(out.lit);
    EXPECT_EQ(out.r + out.g + out.b, 0);
}

TEST(LightModels, ASpotLightsItsConeOnly)
{
    // Straight down with a cone of 10°: lit within 5° of the axis, 200 pixels below the lamp.
    const auto m = CreateLightModel(Lamp(flkSpot, 10), 400, 300);
    ASSERT_NE(m, nullptr);
    const double edge = 200.0 * std::tan(5.0 * 3.14159265358979 / 180.0);  // 17.5 pixels
    EXPECT_TRUE(At(*m, 200 + int32_t(edge), 150).lit);
    EXPECT_FALSE(At(*m, 200 + int32_t(edge) + 1, 150).lit);
    // On the axis the spot gives its whole share: cos(90° x 0.5) of the colour.
    const SLit axis = At(*m, 200, 150);
    EXPECT_EQ(axis.r, int32_t(765.0f * std::cos(0.5f * 3.14159265f / 2.0f)));
    // From the axis to the rim the light only weakens; the last lit pixel, in the steep part of
    // the rim (0.9..0.95 of the cone), keeps less than a third.
    int32_t last = axis.r;
    for (int32_t x = 201; x <= 200 + int32_t(edge); ++x) {
        const SLit s = At(*m, x, 150);
        EXPECT_LE(s.r, last) << x;
        last = s.r;
    }
    EXPECT_LT(last, axis.r * 3 / 10);
}

TEST(LightModels, ConesWithoutSpreadLightNothing)
{
    for (int32_t kind : {flkWarm, flkSpot}) {
        const auto m = CreateLightModel(Lamp(kind, 0), 400, 300);
        ASSERT_NE(m, nullptr);
        for (const auto& [x, y] : {std::pair{200, 150}, std::pair{0, 0}, std::pair{399, 299}})
            EXPECT_FALSE(At(*m, x, y).lit) << kind;
    }
    // A light of no range or on an empty area lights nothing either.
    SFltLight l = Lamp(flkPoint);
    l.range = 0;
    EXPECT_FALSE(At(*CreateLightModel(l, 400, 300), 200, 150).lit);
    EXPECT_FALSE(At(*CreateLightModel(Lamp(flkPoint), 0, 0), 0, 0).lit);
    EXPECT_EQ(CreateLightModel(Lamp(7), 400, 300), nullptr);
}

}  // namespace
