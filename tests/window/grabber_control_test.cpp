// The grabber control: its values, buttons, knob drags, hit test and its composition over a view.
#include "window/grabber_control.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "controls/ui/qt_graphic.h"
#include "image/tmtc.h"
#include "tests/qt_app.h"
#include "window/view_geometry.h"

namespace {

class GrabberControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        EnsureControlLibrary();
    }
    static sPos Centre(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }
    static sPos KnobCentre(sPos k) { return {k.x + 6, k.y + 6}; }
};

TEST_F(GrabberControl, RotationIsKeptInTheHalfOpenTurn)
{
    TGrabberControl c;
    struct Case {
        float in, out;
    };
    for (const Case k : {Case{180, -180}, Case{540, -180}, Case{-190, 170}, Case{-180, -180}, Case{179.5f, 179.5f},
                         Case{725, 5}}) {
        c.setRotation(k.in);
        EXPECT_FLOAT_EQ(c.Rotation(), k.out) << k.in;
    }
}

TEST_F(GrabberControl, LayoutOfTheMiddleSize)
{
    TGrabberControl c;
    EXPECT_EQ(c.SizeType(), gsMiddle);
    EXPECT_EQ(c.CircleRect(), (TRect{16, 16, 137, 137}));
    EXPECT_EQ(c.BarRect(), (TRect{16, 161, 137, 174}));
    EXPECT_EQ(c.ButtonRect(gcButton000), (TRect{70, 0, 83, 13}));
    EXPECT_EQ(c.ButtonRect(gcButtonZoomIn), (TRect{140, 161, 153, 174}));
    EXPECT_EQ(c.Size().x, 153);
    EXPECT_FALSE(c.changeSize(gsMiddle));
    EXPECT_TRUE(c.changeSize(gsSmall));
    EXPECT_EQ(c.CircleRect(), (TRect{14, 14, 115, 115}));
    EXPECT_EQ(c.Image().Width(), c.Size().x);
}

TEST_F(GrabberControl, ButtonsTurnAndZoomTheView)
{
    TGrabberControl c;
    int changes = 0;
    c.OnChange = [&] { ++changes; };
    struct Case {
        TGrabberControlPart button;
        bool reverse;
        float rotation;
    };
    for (const Case k : {Case{gcButton090, false, 90}, Case{gcButton000, false, 0}, Case{gcButton180, false, -180},
                         Case{gcButton270, false, -90}, Case{gcButton090, true, -90}, Case{gcButton270, true, 90}}) {
        c.setReverse(k.reverse);
        c.setRotation(45);
        ASSERT_TRUE(c.MouseDown(Centre(c.ButtonRect(k.button)), false, false));
        c.MouseUp(Centre(c.ButtonRect(k.button)));
        EXPECT_FLOAT_EQ(c.Rotation(), k.rotation) << int(k.button) << k.reverse;
    }
    changes = 0;
    c.MouseDown(Centre(c.ButtonRect(gcButtonZoomIn)), false, false);
    EXPECT_FLOAT_EQ(c.Scale() * kViewScale100, 48000.0f);
    EXPECT_EQ(changes, 1);
    // The picture buttons only report; the owner tells them apart by the part pressed.
    c.MouseUp({0, 0});
    c.MouseDown(Centre(c.PictureRect(gcActualPixel)), false, false);
    EXPECT_EQ(c.DragPart(), gcActualPixel);
    EXPECT_EQ(changes, 2);
}

TEST_F(GrabberControl, ZoomStepsStopAtTheEndsOfTheTable)
{
    struct Case {
        float from;
        bool in;
        int32_t to;
    };
    for (const Case k : {Case{1.0f, true, 48000}, Case{1.0f, false, 27000}, Case{32.0f, true, 1152000},
                         Case{1.0f / 32.0f, false, 1125}, Case{0.9f, true, 36000}, Case{31.0f, true, 1152000}}) {
        float s = k.from;
        for (int i = 0; i < (k.to == 1152000 || k.to == 1125 ? 3 : 1); ++i) s = GrabberZoomStep(s, k.in);
        EXPECT_FLOAT_EQ(s * kViewScale100, float(k.to)) << k.from << k.in;
    }
}

TEST_F(GrabberControl, ZoomKnobDragSpansTheTable)
{
    TGrabberControl c;
    int enters = 0, exits = 0;
    c.OnGrabberEnter = [&] { ++enters; };
    c.OnGrabberExit = [&] { ++exits; };
    const TRect bar = c.BarRect();
    const sPos knob = KnobCentre(c.ZoomKnobPos());
    EXPECT_EQ(c.GetAreaType(knob.x, knob.y), gcRoundScale);
    ASSERT_TRUE(c.MouseDown(knob, false, false));
    EXPECT_EQ(enters, 1);
    // The press itself puts the knob under the pointer; the middle of the bar is 100 %.
    EXPECT_NEAR(c.Scale(), 1.0f, 0.05f);
    c.MouseMove({bar.Right + 40, knob.y}, false);
    EXPECT_FLOAT_EQ(c.Scale(), 32.0f);
    c.MouseMove({bar.Left - 40, knob.y}, false);
    EXPECT_FLOAT_EQ(c.Scale(), 1.0f / 32.0f);
    c.MouseMove({bar.Left + 6 + (bar.Right - bar.Left - 11) / 2, knob.y}, false);
    EXPECT_NEAR(c.Scale(), 1.0f, 0.01f);
    // With the adjust key only steps of the zoom table come out.
    for (int x = bar.Left; x < bar.Right; x += 7) {
        c.MouseMove({x, knob.y}, true);
        const int32_t v = int32_t(std::lround(c.Scale() * kViewScale100));
        EXPECT_TRUE(std::find(kZoomTable.begin(), kZoomTable.end(), v) != kZoomTable.end()) << x << " " << v;
    }
    c.MouseUp({0, 0});
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(c.DragPart(), gcNone);
    // The knob sits at the ends of the bar at the ends of the range.
    c.syncView(1.0f / 32.0f, 0, false);
    EXPECT_EQ(c.ZoomKnobPos().x, bar.Left);
    c.syncView(32.0f, 0, false);
    EXPECT_EQ(c.ZoomKnobPos().x, bar.Right - 13);
    c.syncView(1.0f, 0, false);
    EXPECT_EQ(c.ZoomKnobPos().x, bar.Left + 54);
}

TEST_F(GrabberControl, RotationKnobFollowsTheAngleAroundTheDial)
{
    TGrabberControl c;
    const TRect d = c.CircleRect();
    const sPos centre = Centre(d);
    const sPos top = c.RotationKnobPos();
    EXPECT_EQ(top.x + 6, centre.x);
    EXPECT_LT(top.y, d.Top + 3);
    ASSERT_TRUE(c.MouseDown(KnobCentre(top), false, false));
    // The dial's centre lies between pixels: a pointer right of it or above it reads within a
    // degree of 90 or 0, exactly with the adjust key.
    c.MouseMove({centre.x + 50, centre.y}, false);
    EXPECT_NEAR(c.Rotation(), 90.0f, 1.0f);
    c.MouseMove({centre.x, centre.y - 50}, false);
    EXPECT_NEAR(c.Rotation(), 0.0f, 1.0f);
    c.MouseMove({centre.x, centre.y - 50}, true);
    EXPECT_FLOAT_EQ(c.Rotation(), 0.0f);
    for (const sPos p : {sPos{centre.x + 37, centre.y + 11}, sPos{centre.x - 20, centre.y + 45}, sPos{centre.x - 9, centre.y - 40}}) {
        c.MouseMove(p, true);
        EXPECT_FLOAT_EQ(std::fmod(c.Rotation(), 15.0f), 0.0f) << c.Rotation();
    }
    c.MouseUp({0, 0});
    c.syncView(1.0f, 90.0f, false);
    EXPECT_GT(c.RotationKnobPos().x, centre.x);
    // Mirrored, the knob shows the angle the other way round.
    c.syncView(1.0f, 90.0f, true);
    EXPECT_LT(c.RotationKnobPos().x + 6, centre.x);
}

TEST_F(GrabberControl, HoverHighlightsAndHints)
{
    TGrabberControl c;
    int invalidated = 0;
    c.OnInvalidate = [&] { ++invalidated; };
    const sPos zin = Centre(c.ButtonRect(gcButtonZoomIn));
    c.MouseMove(zin, false);
    EXPECT_EQ(c.ActivePart(), gcButtonZoomIn);
    EXPECT_EQ(c.Hint(), "拡大表示|クリック: 一段階拡大表示");
    EXPECT_GT(invalidated, 0);
    c.MouseMove({1, c.Size().y - 1}, false);
    EXPECT_EQ(c.ActivePart(), gcNone);
    EXPECT_TRUE(c.Hint().empty());
    c.setReverse(true);
    c.MouseMove(Centre(c.ButtonRect(gcButton090)), false);
    EXPECT_EQ(c.Hint(), "-90° 回転|クリック: 反時計回りに 90° 回転");
    // The dial's ring and the bar take no press of their own.
    const TRect d = c.CircleRect();
    EXPECT_EQ(c.GetAreaType(d.Left + 3, (d.Top + d.Bottom) / 2), gcNone);
    EXPECT_FALSE(c.MouseDown({d.Left + 3, (d.Top + d.Bottom) / 2}, false, false));
}

TEST_F(GrabberControl, ComposedOverTheViewWithItsAlpha)
{
    TGrabberControl c;
    TMTC view(400, 300);
    for (int32_t y = 0; y < 300; ++y)
        for (int32_t x = 0; x < 400; ++x) view.pixelAt(x, y)->all = 0xFF204080u;
    const sPos at{100, 50};
    c.PaintTo(view, at.x, at.y, {0, 0, 400, 300});
    // Where the control is transparent the view stays; the ring is half-transparent grey over it;
    // the knobs are drawn.
    EXPECT_EQ(view.pixelAt(at.x + 1, at.y + 1)->all, 0xFF204080u);
    const TRect d = c.CircleRect();
    const sBGRA ring = *view.pixelAt(at.x + d.Left + 7, at.y + (d.Top + d.Bottom) / 2);
    EXPECT_NE(ring.all, 0xFF204080u);
    EXPECT_GT(ring.B, 0x40);  // half the grey over the dark blue: brighter blue byte, not grey alone
    EXPECT_LT(ring.B, 0xA0);
    EXPECT_EQ(view.pixelAt(5, 5)->all, 0xFF204080u);
    // Only the clip is touched.
    TMTC clipped(400, 300);
    for (int32_t y = 0; y < 300; ++y)
        for (int32_t x = 0; x < 400; ++x) clipped.pixelAt(x, y)->all = 0xFF204080u;
    c.PaintTo(clipped, at.x, at.y, {0, 0, 400, at.y + 40});
    EXPECT_EQ(clipped.pixelAt(at.x + d.Left + 7, at.y + (d.Top + d.Bottom) / 2)->all, 0xFF204080u);
    EXPECT_EQ(clipped.pixelAt(at.x + (d.Left + d.Right) / 2, at.y + 5)->all,
              view.pixelAt(at.x + (d.Left + d.Right) / 2, at.y + 5)->all);
    // Off the edges of the view nothing breaks.
    c.PaintTo(view, -100, 250, {0, 0, 400, 300});
    c.PaintTo(view, 390, -190, {0, 0, 400, 300});
}

}  // namespace
