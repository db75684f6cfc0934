// The pressure curve's picture: a framed box, the area under the curve averaged down from four
// times the box's resolution, and dotted centre lines that step in alike from both ends.
#include "controls/ui/pressure_gamma.h"

#include <gtest/gtest.h>

#include <QTest>

#include "controls/appearance.h"
#include "controls/memory_graphic.h"
#include "tests/qt_app.h"

namespace {

constexpr int32_t kW = 40, kH = 30;  // inner box 36 x 26 at (2, 2)

void SetColors()
{
    SysColor32GrayText = MakeColor32(0x80, 0x80, 0x80, 255);
    SysColor32Window = MakeColor32(0xFF, 0xFF, 0xFF, 255);
    SysColor32BtnFace = MakeColor32(0xD0, 0xD0, 0xD0, 255);
    SysColor32Highlight = MakeColor32(0xD7, 0x78, 0x00, 255);
    SysColor32WindowText = MakeColor32(0x00, 0x00, 0x00, 255);
    SetSysColor32Derived();
}

uint8_t Mix(uint8_t under, uint8_t ink, int alpha) { return BlendNormal(under, ink, float(alpha) / 255.0f); }
// The red byte of the box and of the area under the curve.
uint8_t Face() { return SysColor32BtnFace.r; }
uint8_t Under() { return Mix(Face(), SysColor32Highlight.r, 128); }

// The picture of a curve, in the colours above.
struct SCurve {
    explicit SCurve(float gamma) : img(kW, kH)
    {
        SetColors();
        img.Clear();
        DrawPressureCurve(img, gamma);
    }
    TMemoryGraphic img;
};

TEST(PressureGamma, CurveAreaIsAveragedFromFourTimesTheBoxAndFramed)
{
    const SCurve curve(1.0f);
    const TMemoryGraphic& img = curve.img;
    const uint8_t face = Face(), under = Under();
    for (int32_t y = 1; y + 1 < kH; ++y) {
        EXPECT_EQ(img.GetPixel(0, y).r, SysColor32GrayText.r) << y;
        EXPECT_EQ(img.GetPixel(1, y).r, SysColor32Window.r) << y;
    }
    EXPECT_EQ(img.GetPixel(32, 26).r, under);
    EXPECT_EQ(img.GetPixel(7, 5).r, face);
    // Every column away from the dotted column holds a pixel that the edge of the area only
    // partly covers.
    const int32_t dotRow = 2 + (26 - 1) / 2, dotColumn = 2 + (36 - 1) / 2;
    for (int32_t x = 3; x < kW - 3; ++x) {
        if (x == dotColumn) continue;
        int partly = 0;
        for (int32_t y = 2; y < kH - 2; ++y) {
            const uint8_t r = img.GetPixel(x, y).r;
            // The row's dots step in by twos from each end: even places left of the middle, odd right.
            const bool dotted = y == dotRow && (x % 2 == (x < dotColumn ? 0 : 1));
            if (!dotted && r > under && r < face) ++partly;
        }
        EXPECT_GE(partly, 1) << x;
    }
    // A steeper curve covers less of the box.
    EXPECT_EQ(SCurve(3.0f).img.GetPixel(20, 20).r, face);
    EXPECT_EQ(img.GetPixel(24, 20).r, under);
}

TEST(PressureGamma, CentreDotsStepInFromBothEnds)
{
    const SCurve curve(1.0f);
    const TMemoryGraphic& img = curve.img;
    const uint8_t face = Face(), under = Under();
    const uint8_t ink = SysColor32WindowText.r;
    const int32_t row = 2 + (26 - 1) / 2, column = 2 + (36 - 1) / 2;
    const struct {
        const char* what;
        bool alongRow;
        int32_t from, to;
        int dotParity;  // the parity of the dotted places
        uint8_t base;
    } cases[] = {
        {"row, above the curve: from the left edge", true, 2, 16, 0, face},
        {"row, under the curve: from the right edge", true, 24, 37, 1, under},
        {"column, above the curve: from the top", false, 2, 12, 0, face},
        {"column, under the curve: from the bottom", false, 17, 27, 1, under},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        for (int32_t i = k.from; i <= k.to; ++i) {
            const uint8_t got = k.alongRow ? img.GetPixel(i, row).r : img.GetPixel(column, i).r;
            EXPECT_EQ(got, (i & 1) == k.dotParity ? Mix(k.base, ink, 51) : k.base) << i;
        }
    }
}

TEST(PressureGamma, ThePictureFollowsTheSizeAndTheValue)
{
    TestApp();
    SetColors();
    QWidget parent;
    auto* g = new TPressureGamma(&parent);
    int changes = 0;
    g->OnChange = [&changes] { ++changes; };
    g->setGeometry(4, 4, kW, kH);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    ASSERT_EQ(g->Image().Width(), kW);
    ASSERT_EQ(g->Image().Height(), kH);
    const uint8_t face = Face(), under = Under();
    EXPECT_EQ(g->Image().GetPixel(24, 20).r, under);
    g->setGamma(3.0f);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(g->Image().GetPixel(20, 20).r, face);
    g->setGamma(-1.0f);
    EXPECT_EQ(g->Gamma(), 0.0f);
    EXPECT_EQ(changes, 2);
    g->resize(60, 50);
    EXPECT_EQ(g->Image().Width(), 60);
    EXPECT_EQ(g->Image().Height(), 50);
}

}  // namespace
