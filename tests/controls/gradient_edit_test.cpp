// The stop bar under the mouse: its geometry, a press that adds a stop and a drag that moves it,
// a release outside that deletes it, and the strip's hard step at a united pair.
#include "controls/ui/gradient_edit.h"

#include <gtest/gtest.h>

#include <QTest>

#include "tests/qt_app.h"

namespace {

struct GradientEditTest : ::testing::Test {
    QApplication& app = TestApp();
};

TEST_F(GradientEditTest, SmallBoundsKeepTheSmallestBar)
{
    TGradientEdit e;
    e.resize(20, 10);
    e.show();
    EXPECT_EQ(e.Image().Width(), 32);
    EXPECT_EQ(e.Image().Height(), 17);
    EXPECT_EQ(e.Work().Width(), 19);
    EXPECT_EQ(e.InnerRect(), (TRect{6, 0, 25, 17}));
    EXPECT_EQ(e.TrackLength(), 17);
    EXPECT_EQ(e.MarkerTop(), 2);
}

TEST_F(GradientEditTest, PressAddsDragMovesReleaseOutsideDeletes)
{
    TGradientEdit e;
    e.resize(207, 24);
    e.show();
    int changes = 0;
    e.OnChange = [&] { ++changes; };
    const int l = e.TrackLength();
    // Halfway: no marker centre within 7 columns, so a stop is added and selected.
    const int x = 7 + l / 2;
    ASSERT_EQ(e.GetCommandType(x), gecAdd);
    QTest::mousePress(&e, Qt::LeftButton, {}, QPoint(x, 12));
    ASSERT_EQ(e.Count(), 3);
    EXPECT_EQ(e.SelectIndex(), 1);
    EXPECT_FLOAT_EQ(e.Stops().GetPosition(1), float(x - 7) / float(l));
    EXPECT_GT(changes, 0);
    QTest::mouseMove(&e, QPoint(7 + l / 4, 12));
    EXPECT_FLOAT_EQ(e.Stops().GetPosition(1), float(l / 4) / float(l));
    QTest::mouseRelease(&e, Qt::LeftButton, {}, QPoint(7 + l / 4, 12));
    EXPECT_EQ(e.Count(), 3);
    // A press on its marker selects it; dragged below the bar and let go there, it goes.
    const int m = e.MarkerLeft(e.Stops().GetPosition(1)) + 7;
    EXPECT_EQ(e.GetNearestIndex(m), 1);
    QTest::mousePress(&e, Qt::LeftButton, {}, QPoint(m, 12));
    QTest::mouseMove(&e, QPoint(m + 1, 60));
    EXPECT_TRUE(e.Invalid());
    QTest::mouseRelease(&e, Qt::LeftButton, {}, QPoint(m, 60));
    EXPECT_EQ(e.Count(), 2);
    EXPECT_EQ(e.SelectIndex(), 0);
    EXPECT_FALSE(e.Invalid());
    // The end stops neither move nor go.
    QTest::mousePress(&e, Qt::LeftButton, {}, QPoint(7, 12));
    QTest::mouseMove(&e, QPoint(60, 60));
    QTest::mouseRelease(&e, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(e.Count(), 2);
    EXPECT_EQ(e.Stops().GetPosition(0), 0.0f);
}

TEST_F(GradientEditTest, AUnitedPairDrawsAHardStep)
{
    TGradientEdit e;
    e.resize(113, 20);
    e.show();
    TGradientStops& s = e.Stops();
    s.InsertPos(false, 0.3f);
    s.InsertPos(false, 0.6f);
    TColorPickerValue red, blue;
    Color32ToPickerValue(MakeColor32(0, 0, 255, 255), red);
    Color32ToPickerValue(MakeColor32(255, 0, 0, 255), blue);
    s.SetColor(red, 1);
    s.SetColor(blue, 2);
    ASSERT_TRUE(s.UnionRight(1));
    // Columns either side of the step at 0.6 of the strip: solid red before, blue after.
    const int w = e.Work().Width();
    const int step = int((w - 2) * 0.6f + 1.5f);
    const int y = e.Work().Height() / 2;
    EXPECT_EQ(e.Work().GetPixel(step - 1, y).bgra, MakeColor32(0, 0, 255, 255).bgra);
    EXPECT_EQ(e.Work().GetPixel(step, y).bgra, MakeColor32(255, 0, 0, 255).bgra);
}

}  // namespace
