// One colour in three models: what each write keeps of the others.
#include "controls/color_model.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ColorManager, GreyKeepsItsHueAndWritesReportOnce)
{
    TColorManager m;
    int changes = 0;
    m.setOnChange([&] { ++changes; });
    m.setRGB({0.5f, 0.5f, 0.5f});
    EXPECT_EQ(m.HSV().h, 0.0f);  // a grey from RGB has hue 0
    EXPECT_EQ(changes, 1);
    m.setHSV({2.0f, 0.8f, 0.6f});
    EXPECT_EQ(changes, 2);
    m.setHSV({2.0f, 0.0f, 0.6f});  // saturation lowered to a grey: the hue stays in both models
    EXPECT_EQ(m.HSV().h, 2.0f);
    EXPECT_EQ(m.HSL().h, 2.0f);
    EXPECT_FLOAT_EQ(m.RGB().r, m.RGB().b);
    m.setHSV({2.0f, 0.0f, 0.6f});  // the same again: nothing
    EXPECT_EQ(changes, 3);
    m.SetValues(0.5f, 1, 1, cpSHV);  // components in the model's order whatever the space
    EXPECT_EQ(m.HSV().h, 0.5f);
    EXPECT_EQ(m.HSV().s, 1.0f);
    EXPECT_EQ(m.ColorSpace(), cpRGB);  // the space is not changed by it
}

TEST(ColorManager, ColorsWriteCopiesOrOnlyTakesTheSpace)
{
    TColorManager m;
    TColorPickerValue v;
    Color32ToPickerValue(MakeColor32(10, 40, 200, 0), v);
    TColorPickerValue other = v;
    other.space = cpLHS;
    EXPECT_EQ(IsEqualPickerColor(v, other), 1);
    EXPECT_EQ(IsEqualPickerColor(v, v), 0);
    other.hsl.l += 0.01f;
    EXPECT_EQ(IsEqualPickerColor(v, other), 2);
    int changes = 0;
    m.setOnChange([&] { ++changes; });
    m.setColors(v);
    EXPECT_EQ(m.Color32().bgra & 0xFFFFFF, 0xC8280Au);
    TColorPickerValue spaceOnly = v;
    spaceOnly.space = cpHSL;
    m.setColors(spaceOnly);
    EXPECT_EQ(m.ColorSpace(), cpHSL);
    EXPECT_EQ(changes, 0);  // no event for either
    // Not-a-number lightness on both sides counts as equal.
    TColorPickerValue a = v, b = v;
    a.hsl.l = NAN;
    b.hsl.l = NAN;
    EXPECT_EQ(IsEqualPickerColor(a, b), 0);
}

TEST(ColorManager, BytesRoundTrip)
{
    for (uint32_t c : {0x000000u, 0xFFFFFFu, 0xC8280Au, 0x0080FFu, 0x7F7F80u}) {
        TColorManager m;
        m.setColor32(TColor32{.bgra = c});
        EXPECT_EQ(m.Color32().bgra & 0xFFFFFF, c);
        EXPECT_EQ(PickerValueToColor32(m.Colors(), 255).bgra, 0xFF000000u | c);
    }
}

}  // namespace
