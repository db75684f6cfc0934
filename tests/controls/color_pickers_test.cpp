// The colour pickers without a display: what a press at a point of each picture gives, and how the
// colour, the space and the notifications travel between pickers.
#include "controls/color_pickers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "controls/appearance.h"

namespace {

constexpr float kPi = 3.14159265358979f;

void Colours()
{
    SysColor32BtnFace = TColor32{.bgra = 0xFFD4D0C8u};
    SysColor32WindowFrame = TColor32{.bgra = 0xFF000000u};
    SysColor32BtnShadow = TColor32{.bgra = 0xFF808080u};
    SysColor32BtnHighlight = TColor32{.bgra = 0xFFFFFFFFu};
    SetSysColor32Derived();
}

TColorPickerValue RGB(float r, float g, float b)
{
    TColorPickerValue v;
    RGBToPickerValue({r, g, b}, v);
    return v;
}

TEST(ColorPickers, TriangleRingAndArea)
{
    Colours();
    TTriangleColorPicker p;
    p.SetBounds(200, 200);
    int changes = 0;
    p.OnChange = [&] { ++changes; };
    // Straight above the centre on the ring: a quarter turn.
    ASSERT_TRUE(p.MouseDown(100, 4));
    p.MouseUp();
    EXPECT_NEAR(p.Manager().HSL().h, kPi / 2, 1e-5f);
    EXPECT_EQ(changes, 1);
    // The same again changes nothing and says nothing.
    p.MouseDown(100, 4);
    p.MouseUp();
    EXPECT_EQ(changes, 1);

    const TRect a = p.AreaRect();
    // Left of the triangle: no saturation, the lightness of the height.
    p.MouseDown(a.Left - 3, (a.Top + a.Bottom) / 2);
    p.MouseUp();
    EXPECT_EQ(p.Manager().HSL().s, 0.0f);
    EXPECT_NEAR(p.Manager().HSL().l, 0.5f, 0.03f);
    // Right of the tip: the pure hue.
    p.MouseDown(a.Right + 4, (a.Top + a.Bottom) / 2);
    p.MouseUp();
    EXPECT_EQ(p.Manager().HSL().s, 1.0f);
    EXPECT_EQ(p.Manager().HSL().l, 0.5f);
    EXPECT_NEAR(p.Manager().HSL().h, kPi / 2, 1e-5f);  // the hue stays
}

TEST(ColorPickers, AreaAndBarMapsEachAxisOfItsSpace)
{
    Colours();
    TColorPicker p;
    p.SetBounds(218, 200);
    p.setColorSpace(cpRGB);  // x green, y blue upward, bar red
    const TRect sq = p.SquareRect();
    const sPos m = p.Margin();
    p.MouseDown(m.x + sq.Right - 1, m.y + sq.Top);
    p.MouseUp();
    EXPECT_EQ(p.Manager().RGB().g, 1.0f);
    EXPECT_EQ(p.Manager().RGB().b, 1.0f);
    const TRect bar = p.BarRect();
    p.MouseDown(m.x + bar.Left + 2, m.y + bar.Bottom - 1);
    p.MouseUp();
    EXPECT_EQ(p.Manager().RGB().r, 0.0f);
    // The area picker writes even when nothing changes.
    int changes = 0;
    p.OnChange = [&] { ++changes; };
    p.MouseDown(m.x + bar.Left + 2, m.y + bar.Bottom - 1);
    EXPECT_EQ(changes, 1);
    p.MouseMove(m.x + bar.Left + 2, m.y + bar.Top);  // dragged to the top: full red
    p.MouseUp();
    EXPECT_EQ(p.Manager().RGB().r, 1.0f);
    // A press outside both parts starts nothing.
    EXPECT_FALSE(p.MouseDown(0, 0));
}

TEST(ColorPickers, SliderFieldGivesRGBInAnySpace)
{
    Colours();
    TSliderColorPicker p;
    p.SetBounds(180, 120);
    p.setColorSpace(cpHSV);
    const TRect f = p.AreaRect();
    const sPos m = p.Margin();
    const int32_t x = (f.Left + f.Right) / 2, y = f.Top + 4;
    const TColor32 pix = p.Work().GetPixel(x, y);
    ASSERT_TRUE(p.MouseDown(m.x + x, m.y + y));
    p.MouseUp();
    EXPECT_EQ(p.Manager().RGB().r, float(pix.r) / 255.0f);
    EXPECT_EQ(p.Manager().RGB().g, float(pix.g) / 255.0f);
    EXPECT_EQ(p.ColorSpace(), cpHSV);
    // Sliders: the second is saturation in HSV; its right end is 1.
    const TRect s1 = p.SliderRect(1);
    p.MouseDown(m.x + s1.Right + 5, m.y + s1.Top);
    p.MouseUp();
    EXPECT_EQ(p.Manager().HSV().s, 1.0f);
}

TEST(ColorPickers, WheelRadiusAndBar)
{
    Colours();
    TCircleColorPicker p;  // lightness on the bar, saturation by the radius
    p.SetBounds(150, 132);
    const sPos m = p.Margin();
    // The centre of the wheel: no saturation.
    const int32_t d0 = 132;
    p.MouseDown(m.x + d0 / 2, m.y + d0 / 2);
    p.MouseUp();
    EXPECT_NEAR(p.Manager().HSL().s, 0.0f, 0.02f);
}

TEST(ColorPickers, ColoursWriteRaisesOnceAndKindChangeKeepsTheColour)
{
    Colours();
    std::unique_ptr<TCustomColorPicker> p = MakeColorPicker(0);
    p->SetBounds(136, 96);
    ASSERT_EQ(p->ColorSpace(), cpHSV);
    p->setColorSpace(cpGRB);
    int changes = 0, repaints = 0;
    p->OnChange = [&] { ++changes; };
    p->OnRepaint = [&] { ++repaints; };
    const TColorPickerValue v = RGB(0.2f, 0.6f, 0.4f);
    p->setColors(v);
    EXPECT_EQ(changes, 1);  // one write, one notification
    EXPECT_GE(repaints, 1);
    p->setColors(v);
    EXPECT_EQ(changes, 1);
    // To the ring kind asking for cpGRB: the ring keeps its own space, the colour travels.
    ASSERT_TRUE(ChangeColorPickerKind(p, 2, cpGRB));
    EXPECT_EQ(GetColorPickerKind(p.get()), 2);
    EXPECT_EQ(p->ColorSpace(), cpHSL);
    EXPECT_EQ(IsEqualPickerColor(p->Colors(), v) != 2, true);
    EXPECT_EQ(p->ControlWidth(), 136);
    p->setColors(RGB(1, 0, 0));
    EXPECT_EQ(changes, 2);  // the handler moved with the colour
    // Back to the area kind with a space it offers.
    ASSERT_TRUE(ChangeColorPickerKind(p, 0, cpSHL));
    EXPECT_EQ(p->ColorSpace(), cpSHL);
    EXPECT_EQ(PickerValueToColor32(p->Colors(), 0).bgra, 0x00FF0000u);
    // Unsupported spaces are not taken.
    p = MakeColorPicker(3);
    p->setColorSpace(cpRGB);
    EXPECT_EQ(p->ColorSpace(), cpLHS);
}

TEST(ColorPickers, MarkersFollowTheColour)
{
    Colours();
    TColorPicker p;
    p.SetBounds(136, 96);
    p.setColors(RGB(1, 0, 0));
    TMemoryGraphic before(1, 1);
    before.SetSize(p.Image().Width(), p.Image().Height());
    before.BlendImage(0, 0, before.Width(), before.Height(), p.Image(), 0, 0, BlendReplace, BlendReplace);
    p.setColors(RGB(0, 0, 1));
    int differ = 0;
    for (int32_t y = 0; y < before.Height(); ++y)
        for (int32_t x = 0; x < before.Width(); ++x) differ += before.GetPixel(x, y).bgra != p.Image().GetPixel(x, y).bgra;
    EXPECT_GT(differ, 50);
}

// A drag redraws only what its colour changes; every picture on the way equals the one a fresh
// picker draws whole for the same colour, whichever part is dragged and whatever the system
// colours became in between.
TEST(ColorPickers, DragPicturesEqualWholeDrawings)
{
    Colours();
    const struct {
        int kind;
        TColorPickerSpace space;
    } cases[] = {{0, cpHSV}, {0, cpSHV}, {0, cpVHS}, {0, cpLHS}, {0, cpRGB}, {1, cpHSL}, {1, cpRGB}, {2, cpHSV},
                 {2, cpHSL}, {3, cpSHV}, {3, cpVHS}, {3, cpLHS}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(int(c.space)));
        std::unique_ptr<TCustomColorPicker> p = MakeColorPicker(c.kind);
        p->SetBounds(180, 150);
        p->setColorSpace(c.space);
        p->setColors(RGB(0.7f, 0.3f, 0.2f));
        int32_t moves = 0, wrong = 0;
        for (int32_t y0 : {20, 75, 130})
            for (int32_t x0 : {30, 90, 170}) {
                if (!p->MouseDown(x0, y0)) continue;
                for (int i = 1; i <= 6; ++i) {
                    if (i == 4) {
                        SysColor32BtnFace = TColor32{.bgra = 0xFFC0C8D4u};
                        SetSysColor32Derived();
                        p->UpdateImage();
                    }
                    p->MouseMove(x0 + 3 * i - 9, y0 + 2 * i - 6);
                    std::unique_ptr<TCustomColorPicker> q = MakeColorPicker(c.kind);
                    q->SetBounds(180, 150);
                    q->setColorSpace(c.space);
                    q->setColors(p->Colors());
                    q->UpdateImage();
                    ASSERT_EQ(q->Image().Width(), p->Image().Width());
                    ASSERT_EQ(q->Image().Height(), p->Image().Height());
                    const size_t n = size_t(p->Image().Width()) * size_t(p->Image().Height());
                    for (size_t k = 0; k < n; ++k) wrong += p->Image().Bits()[k].bgra != q->Image().Bits()[k].bgra;
                    ++moves;
                }
                p->MouseUp();
                Colours();
                p->UpdateImage();
            }
        EXPECT_GT(moves, 6);
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
