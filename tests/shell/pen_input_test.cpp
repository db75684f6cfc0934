// The pen on the canvas as an X11 desktop delivers it: every pen event enters through the window
// system's entry on the main window, and the toolkit makes mouse input of each one the program
// leaves. A brush's stroke is the pen's own (its pressure, its status hold, its recording); every
// other tool, the pen's hover and a tool that held keys call up get the pen as the mouse.
#include <gtest/gtest.h>

#include <QMessageBox>

#include <cmath>
#include <functional>

#include "aids/select_transform.h"
#include "controls/ui/item_picker.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "palette/ui/tool_form.h"
#include "tests/shell/canvas_session.h"
#include "tests/shell/replay_check.h"
#include "tests/shell/system_input.h"
#include "window/ui/canvas_cursors.h"

namespace {

QTimer& StatusTimer(SToolSession& t) { return *t.s.form->statusTimer(); }

// How many pixels of rows y0..y1 differ from white.
int PaintedInRows(TDrawWindow* w, int y0, int y1)
{
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = 0; x < w->document()->PaperSize().x; ++x) n += PixelAt(w, x, y) != 0xFFFFFFu;
    return n;
}

// A filled rectangle, the layer moved, a selection with the pen hovering over and beside it, the
// eyedropper by a tap: each as the mouse does it, the status timer held through every drag.
TEST(PenInput, EveryOtherToolTakesThePenAsTheMouse)
{
    SToolSession t;
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    TPen pen;
    // The status timer stands still from the press to the release.
    auto dragHeld = [&](QPoint a, QPoint b) {
        pen.up(w, a);
        pen.down(w, a, 0.6);
        pen.down(w, (a + b) / 2, 0.6);
        EXPECT_FALSE(StatusTimer(t).isActive());
        pen.down(w, b, 0.6);
        pen.up(w, b);
        EXPECT_TRUE(StatusTimer(t).isActive());
    };

    t.p->setForegroundColor(0xC00000u);
    t.p->SetToolMode(tdFillRectangle);
    dragHeld(V(w, 10, 10), V(w, 50, 40));
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(PixelAt(w, 10, 10), 0xC00000u);
    EXPECT_EQ(PixelAt(w, 49, 39), 0xC00000u);
    EXPECT_EQ(PixelAt(w, 51, 41), 0xFFFFFFu);

    t.p->SetToolMode(tdLayerMove);
    dragHeld(V(w, 20, 20), V(w, 70, 30));
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(PixelAt(w, 95, 45), 0xC00000u);
    EXPECT_EQ(PixelAt(w, 15, 15), 0xFFFFFFu);

    t.p->SetToolMode(tdSelectRectangle);
    dragHeld(V(w, 100, 80), V(w, 150, 120));
    EXPECT_EQ(MaskAt(w, 100, 80), 255);
    EXPECT_EQ(MaskAt(w, 149, 119), 255);
    EXPECT_EQ(MaskAt(w, 150, 120), 0);
    // The hovering pen moves the pointer: over the selection it offers the selection's move.
    pen.up(w, V(w, 120, 100));
    EXPECT_EQ(w->cursorNumber(), kCursorDrag);
    pen.up(w, V(w, 180, 20));
    EXPECT_EQ(w->cursorNumber(), kCursorSelect);

    t.p->setForegroundColor(0x000000u);
    t.p->SetToolMode(tdSpuit);
    pen.tap(w, V(w, 90, 40));
    EXPECT_EQ(t.p->ForegroundColor(), 0xC00000u);
    EXPECT_TRUE(ReplaysAsLive(t.s, w, "pen_tools"));
}

// A drag of the free transform's corner by the pen scales the frame of a layer the pen filled.
TEST(PenInput, ATransformHandleFollowsThePen)
{
    SToolSession t(300, 240);
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    TPen pen;
    ASSERT_TRUE(w->createLayer(LM_STD));
    t.p->SetToolMode(tdFillRectangle);
    pen.drag(w, V(w, 100, 80), V(w, 180, 140));
    ASSERT_TRUE(GuiSession::settle(w));
    t.s.form->execute(FindAction("ActLyrTrans")->id);
    const TSelectTransform* tr = w->document()->getSelectTransform();
    ASSERT_NE(tr, nullptr);
    const sFPos tl0 = tr->getViewMarkerPoint(kMarkerTopLeft), br0 = tr->getViewMarkerPoint(kMarkerBottomRight);
    pen.drag(w, V(w, br0), V(w, br0) + QPoint(20, 10));
    const sFPos tl1 = tr->getViewMarkerPoint(kMarkerTopLeft), br1 = tr->getViewMarkerPoint(kMarkerBottomRight);
    EXPECT_NEAR(br1.x - br0.x, 20.0f, 1.0f);
    EXPECT_NEAR(br1.y - br0.y, 10.0f, 1.0f);
    EXPECT_NEAR(tl1.x, tl0.x, 0.5f);
    EXPECT_NEAR(tl1.y, tl0.y, 0.5f);
    QTest::keyClick(w->canvas(), Qt::Key_Return);
    EXPECT_FALSE(w->isFreeTransform());
    EXPECT_TRUE(SavedPictureIsRendered(t.s, w, "pen_transform"));
}

// The pencil's stroke is taken from the pen alone: its width follows the pressure (a mouse stroke
// made of the same events would paint at full pressure), the status timer stands still through
// it, and its recording renders to the picture shown. With Space held the pen pans the view
// instead, and the eraser end erases with the eraser's tool until the tip comes back.
TEST(PenInput, ABrushStrokeIsThePensOwn)
{
    SToolSession t(400, 300);
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    TPen pen;
    t.p->SetToolMode(tdPencil5);
    t.p->SetPenRadius(8.0f);
    t.p->setForegroundColor(0x000000u);

    pen.up(w, V(w, 20, 60));
    pen.down(w, V(w, 20, 60), 0.1);
    for (int x = 30; x <= 180; x += 10) pen.down(w, V(w, float(x), 60), 0.1);
    EXPECT_FALSE(StatusTimer(t).isActive());
    EXPECT_TRUE(w->isStrokingNow());
    pen.up(w, V(w, 180, 60));
    EXPECT_TRUE(StatusTimer(t).isActive());
    EXPECT_FALSE(w->isStrokingNow());
    pen.drag(w, V(w, 20, 200), V(w, 180, 200), 1.0);
    ASSERT_TRUE(GuiSession::settle(w));
    const int light = PaintedInRows(w, 40, 80), heavy = PaintedInRows(w, 180, 220);
    EXPECT_GT(light, 0);
    EXPECT_GT(heavy, light * 2);
    EXPECT_TRUE(ReplaysAsLive(t.s, w, "pen_pencil"));

    // The eraser end switches the palette to its own tool and erases with it.
    pen.eraser = true;
    pen.drag(w, V(w, 100, 170), V(w, 100, 230), 1.0);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(t.p->StylusSwitch(), ssTail);
    EXPECT_EQ(PixelAt(w, 100, 200), 0xFFFFFFu);
    pen.eraser = false;
    pen.tap(w, V(w, 300, 280));
    EXPECT_EQ(t.p->StylusSwitch(), ssNib);
    EXPECT_EQ(t.p->ToolMode(), tdPencil5);

    // Space calls up the hand: the pen's drag scrolls the view and paints nothing.
    w->ChangeZoom(4 * 36000, false);
    ASSERT_TRUE(GuiSession::settle(w));
    const std::vector<uint32_t> before = MergedRGB(w);
    const sPos c0 = w->view().GetViewCenterPaperPos();
    QTest::keyPress(w->canvas(), Qt::Key_Space);
    pen.drag(w, QPoint(150, 150), QPoint(100, 120));
    QTest::keyRelease(w->canvas(), Qt::Key_Space);
    const sPos c1 = w->view().GetViewCenterPaperPos();
    EXPECT_NE(c0.x, c1.x);
    EXPECT_NE(c0.y, c1.y);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(MergedRGB(w), before);
}

// A box that opens under a pen stroke leaves its lift to the stroke: the stroke ends there, the
// status timer runs, and the pen then serves the next tool as the mouse.
TEST(PenInput, AStrokeUnderABoxEndsAtItsLift)
{
    SToolSession t;
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    TPen pen;
    t.p->SetToolMode(tdPencil5);
    pen.up(w, V(w, 20, 20));
    pen.down(w, V(w, 20, 20), 0.5);
    pen.down(w, V(w, 60, 40), 0.5);
    ASSERT_TRUE(w->isStrokingNow());
    WhenModalShows([&](QWidget* d) {
        pen.up(w, V(w, 60, 40));
        d->close();
    });
    QMessageBox box(QMessageBox::Warning, "Kestrova", "A box over the stroke", QMessageBox::Ok, t.s.form.get());
    box.exec();
    EXPECT_FALSE(w->isStrokingNow());
    EXPECT_TRUE(StatusTimer(t).isActive());
    t.p->SetToolMode(tdSelectRectangle);
    pen.drag(w, V(w, 100, 80), V(w, 150, 120));
    EXPECT_EQ(MaskAt(w, 120, 100), 255);
}

// Two pen taps at one place seconds apart are two presses, as two clicks of the mouse are: the
// toolkit would make the second a double click however long after the first it came. Taps within
// the double-click time still make one, which resets the zoom as the mouse's double click does,
// whatever taps came before it; the tap after it begins a new pair.
TEST(PenInput, TapsSecondsApartAreTwoPresses)
{
    SToolSession t;
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    TPen pen;
    // The events of one tap follow each other as a hand makes them.
    pen.gap = 20;
    t.p->setForegroundColor(0xFF0000u);
    t.p->SetToolMode(tdFillRectangle);
    pen.drag(w, V(w, 10, 10), V(w, 60, 50));
    t.p->SetToolMode(tdSeedFill);
    t.p->setForegroundColor(0x00FF00u);
    pen.tap(w, V(w, 30, 25));
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(PixelAt(w, 40, 40), 0x00FF00u);
    pen.wait(3000);
    t.p->setForegroundColor(0x0000FFu);
    pen.tap(w, V(w, 31, 26));
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(PixelAt(w, 40, 40), 0x0000FFu);

    // The barrel button picks the background colour; the second pick counts as much as the first.
    t.p->SetToolMode(tdSpuit);
    auto barrelTap = [&](QPoint p) {
        pen.up(w, p);
        pen.send(w, p, Qt::RightButton, 0.0);
        pen.up(w, p);
    };
    pen.wait(3000);
    barrelTap(V(w, 40, 40));
    EXPECT_EQ(t.p->BackgroundColor() & 0xFFFFFFu, 0x0000FFu);
    t.p->setBackgroundColor(0xFFFFFFu);
    pen.wait(3000);
    barrelTap(V(w, 40, 41));
    EXPECT_EQ(t.p->BackgroundColor() & 0xFFFFFFu, 0x0000FFu);
    EXPECT_TRUE(ReplaysAsLive(t.s, w, "pen_taps"));

    // With the hand's control shown, a double tap sets the view back to 100 %; taps seconds
    // apart leave the zoom.
    AppProfile().UseGrabCtrl = true;
    t.p->SetToolMode(tdGrabberPosition);
    w->ChangeZoom(2 * 36000, false);
    ASSERT_TRUE(w->grabberVisible());
    const QPoint away = w->grabberRect().bottomRight() + QPoint(20, 20);
    ASSERT_TRUE(w->canvas()->rect().contains(away));
    pen.tap(w, away);
    pen.wait(3000);
    pen.tap(w, away);
    EXPECT_FLOAT_EQ(w->view().GetZoomLevel(), 2.0f);
    pen.wait(3000);
    pen.tap(w, away);
    pen.wait(100);
    pen.tap(w, away + QPoint(1, 1));
    EXPECT_FLOAT_EQ(w->view().GetZoomLevel(), 1.0f);
    // The tap after a double tap begins a new pair; a single tap more, and a double tap two
    // seconds after it still resets the zoom.
    w->ChangeZoom(2 * 36000, false);
    pen.wait(100);
    pen.tap(w, away);
    EXPECT_FLOAT_EQ(w->view().GetZoomLevel(), 2.0f);
    pen.wait(100);
    pen.tap(w, away);
    EXPECT_FLOAT_EQ(w->view().GetZoomLevel(), 1.0f);
    w->ChangeZoom(2 * 36000, false);
    pen.wait(2000);
    pen.tap(w, away);
    pen.wait(2000);
    pen.tap(w, away);
    pen.wait(100);
    pen.tap(w, away);
    EXPECT_FLOAT_EQ(w->view().GetZoomLevel(), 1.0f);
}

// After a tap on the hand tool's button, a double tap there two seconds later fits the view, as
// the mouse's double click does. With the zoom tool every tap and every double tap zooms one step:
// a double click lost or doubled shows against the mouse's.
TEST(PenInput, ADoubleTapAfterATapActsOnce)
{
    SToolSession t(1600, 1200);
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    TPen pen;
    pen.gap = 20;
    TkVGlyphButton* hand = t.p->KindButton(tkGrabber);
    const QPoint mid = hand->rect().center();
    w->ChangeZoom(2 * kViewScale100, false);
    pen.tap(hand, mid);
    pen.wait(2000);
    pen.tap(hand, mid);
    EXPECT_EQ(w->view().FViewScale, 2 * kViewScale100);
    pen.wait(100);
    pen.tap(hand, mid);
    const int32_t fitted = w->view().FViewScale;
    EXPECT_LT(fitted, kViewScale100);
    w->ZoomAuto(false, true, true);
    EXPECT_EQ(w->view().FViewScale, fitted);

    // Whichever taps the toolkit pairs, the pen's two double taps here meet it once in step and
    // once out of step.
    const auto zoomTaps = [&](TDrawWindow* on, const std::function<void(QPoint)>& tap,
                              const std::function<void(ulong)>& wait) {
        t.p->SetToolMode(tdZoom);
        const QPoint at = V(on, 800, 600);
        tap(at);
        wait(100);
        tap(at);
        wait(2000);
        tap(at);
        wait(2000);
        tap(at);
        wait(100);
        tap(at);
        return std::make_pair(on->view().FViewScale, on->view().GetViewCenterPaperPos());
    };
    TDrawWindow* byPen = t.s.newDocument(1600, 1200);
    ASSERT_NE(byPen, nullptr);
    pen.wait(2000);
    const auto penZoom = zoomTaps(
        byPen, [&](QPoint p) { pen.tap(byPen, p); }, [&](ulong ms) { pen.wait(ms); });
    byPen->setModified(false);
    byPen->close();
    QApplication::processEvents();
    TDrawWindow* byMouse = t.s.newDocument(1600, 1200);
    ASSERT_NE(byMouse, nullptr);
    TSystemMouse mouse;
    const auto mouseZoom = zoomTaps(
        byMouse,
        [&](QPoint p) {
            mouse.move(byMouse, p);
            mouse.press(byMouse, p, Qt::LeftButton);
            mouse.release(byMouse, p, Qt::LeftButton);
        },
        [&](ulong ms) { mouse.wait(ms); });
    EXPECT_GT(mouseZoom.first, kViewScale100);
    EXPECT_EQ(penZoom.first, mouseZoom.first);
    EXPECT_EQ(penZoom.second.x, mouseZoom.second.x);
    EXPECT_EQ(penZoom.second.y, mouseZoom.second.y);
}

// A figure entered by taps a hand's pace apart closes on the double tap on its last point, after
// an odd or an even number of taps, as it does under the mouse; what it painted renders from its
// recording as it shows.
TEST(PenInput, AFigureOfTapsClosesOnItsDoubleTap)
{
    struct SCase {
        const char* name;
        TToolDetail tool;
        int sub;  // a drawn figure's sub-kind, or -1 for the tool's own
    };
    const SCase cases[] = {
        {"select polygon", tdSelectPolygon, -1},
        {"fill polygon", tdFillPolygon, -1},
        {"pencil polygon", tdPencil5, tskDrawPolygon},
        {"pencil polyline", tdPencil5, tskDrawMultiLine},
        {"watercolour polygon", tdWaterColor5, tskDrawPolygon},
    };
    SToolSession t(200, 150);
    ASSERT_TRUE(t.p);
    TPen pen;
    pen.gap = 20;
    TSystemMouse mouse;
    for (const SCase& k : cases) {
        for (const int n : {9, 10}) {
            std::vector<uint32_t> results[2];
            for (const bool byPen : {false, true}) {
                TDrawWindow* w = t.s.newDocument(200, 150);
                ASSERT_NE(w, nullptr);
                t.p->setForegroundColor(0x000000u);
                t.p->SetToolMode(k.tool);
                if (k.sub >= 0) t.s.form->toolSelection().onSubKindChange(uint8_t(k.sub));
                // About 12 view pixels from one point to the next, round a circle.
                const float r = 12.0f * float(n) / 6.2831853f;
                std::vector<QPoint> pts;
                for (int i = 0; i < n; ++i) {
                    const float a = 6.2831853f * float(i) / float(n);
                    pts.push_back(V(w, 100.0f + r * std::cos(a), 75.0f + r * std::sin(a)));
                }
                pts.push_back(pts.back());
                for (size_t i = 0; i < pts.size(); ++i) {
                    const ulong pause = i + 1 == pts.size() - 1 ? 100 : 300 + 100 * (i % 6);
                    if (byPen) {
                        pen.tap(w, pts[i]);
                        pen.wait(pause);
                    } else {
                        mouse.move(w, pts[i]);
                        mouse.press(w, pts[i], Qt::LeftButton);
                        mouse.release(w, pts[i], Qt::LeftButton);
                        mouse.wait(pause);
                    }
                }
                ASSERT_TRUE(GuiSession::settle(w));
                std::vector<uint32_t>& got = results[byPen];
                if (k.tool == tdSelectPolygon) {
                    for (int y = 0; y < 150; ++y)
                        for (int x = 0; x < 200; ++x) got.push_back(uint32_t(MaskAt(w, x, y)));
                } else {
                    got = MergedRGB(w);
                }
                if (byPen && k.tool != tdSelectPolygon) {
                    EXPECT_TRUE(ReplaysAsLive(t.s, w, "pen_figure")) << k.name << " " << n;
                }
                w->setModified(false);
                w->close();
                QApplication::processEvents();
            }
            size_t differing = 0;
            for (size_t i = 0; i < results[0].size() && i < results[1].size(); ++i)
                differing += results[0][i] != results[1][i];
            EXPECT_TRUE(results[0] == results[1]) << k.name << " " << n << ": " << differing << " pixels differ";
            EXPECT_NE(std::count(results[0].begin(), results[0].end(), results[0].front()), long(results[0].size()))
                << k.name << " " << n;
        }
    }
}

// The palette's sample stroke of a brush just chosen is drawn a moment later, by the brush's own
// engine in a document of its own, and here in the middle of a stroke of the oldest engine: the
// rest of the stroke went through the sample's put routines, and the dodge, which leaves white
// paper as it is, laid dark dabs that its recording does not have.
TEST(PenInput, TheSampleStrokeDrawnMidStrokeLeavesItAlone)
{
    SToolSession t(320, 200);
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    TPen pen;
    pen.gap = 20;
    t.p->setForegroundColor(0x2B2A41u);
    t.p->SetToolMode(tdDodge3);
    pen.proximity(w, true);
    pen.up(w, V(w, 40, 100));
    pen.down(w, V(w, 40, 100), 0.6);
    pen.down(w, V(w, 80, 100), 0.6);
    QTest::qWait(300);
    pen.down(w, V(w, 160, 100), 0.6);
    pen.down(w, V(w, 240, 100), 0.6);
    pen.up(w, V(w, 240, 100));
    pen.proximity(w, false);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(PaintedInRows(w, 80, 120), 0);
    EXPECT_TRUE(ReplaysAsLive(t.s, w, "sample_mid_stroke"));
}

}  // namespace

namespace {

// A tool the pen's other end takes while a free transform runs is still that tool once the
// transform ends, by Esc or by Return: the end gives the palette back the transform's sub-kind only
// while the palette still holds it, and the eraser end's stroke erases, the tip's eyedropper picks.
TEST(PenInput, TheOtherEndsToolOutlivesATransformsEnd)
{
    struct SCase {
        const char* name;
        int key;
        uint32_t code, sym;
        const char* text;
    };
    for (const SCase& c : {SCase{"Esc", Qt::Key_Escape, 9, 0xff1b, "\x1b"}, SCase{"Return", Qt::Key_Return, 36, 0xff0d, "\r"}}) {
        SCOPED_TRACE(c.name);
        SToolSession t(200, 150);
        ASSERT_TRUE(t.p && t.w);
        TDrawWindow* w = t.w;
        QWindow* top = t.s.form->windowHandle();
        TPen pen;
        TSystemMouse mouse;
        t.p->SetToolMode(tdFillRectangle);
        mouse.drag(w, V(w, 40, 40), V(w, 160, 110));
        ASSERT_TRUE(GuiSession::settle(w));
        ASSERT_EQ(PixelAt(w, 100, 75), 0x000000u);
        t.p->SetToolMode(tdSpuit);
        CtrlKeyClick(top, Qt::Key_T, 28, 't', "\x14");
        ASSERT_TRUE(w->isFreeTransform());
        // The eraser end comes down beside the paper: the palette takes the end's own tool.
        pen.eraser = true;
        pen.tap(w, V(w, -12, 75));
        ASSERT_EQ(t.p->StylusSwitch(), ssTail);
        ASSERT_TRUE(w->isFreeTransform());
        KeyClick(top, c.key, c.code, c.sym, c.text);
        ASSERT_FALSE(w->isFreeTransform());
        EXPECT_EQ(t.p->ToolSubMode(), ToolDetailToSubKind(t.p->ToolMode()));
        pen.drag(w, V(w, 100, 60), V(w, 100, 90), 1.0);
        ASSERT_TRUE(GuiSession::settle(w));
        EXPECT_EQ(PixelAt(w, 100, 75), 0xFFFFFFu);
        // Back at the tip, the eyedropper picks the box's colour.
        t.p->setForegroundColor(0x3060C0u);
        pen.eraser = false;
        pen.tap(w, V(w, 60, 50));
        EXPECT_EQ(t.p->ToolMode(), tdSpuit);
        EXPECT_EQ(t.p->ForegroundColor(), 0x000000u);
        EXPECT_TRUE(ReplaysAsLive(t.s, w, std::string("other_end_") + c.name));
    }
}

// While a free transform waits, the canvas takes no edit from a tool that came in beside it: the
// pen's other end with a tool of its own, or the middle button's temporary tool. The transform
// replays from the layers and the selection as they are when it is applied, so an edit of them in
// between would be laid out one way on screen and another in the recording. The press is refused,
// the picture and the selection stay, the transform still waits, and Return applies it as its
// recording renders.
TEST(PenInput, TheCanvasTakesNoEditWhileATransformWaits)
{
    struct SCase {
        const char* name;
        bool selection;        // the transform takes the selection with the layer
        bool middle;           // the middle button's layer move, else the pen's other end
        TToolDetail otherEnd;  // the tool of the pen's other end
    };
    for (const SCase& c : {SCase{"the other end's pencil beyond the layer", false, false, tdPencil5},
                           SCase{"the other end's selection under a transform with it", true, false, tdSelectRectangle},
                           SCase{"the middle button's layer move", false, true, tdEraser5}}) {
        SCOPED_TRACE(c.name);
        struct SRestore {
            int32_t was = AppProfile().mouseMBtnFunc;
            ~SRestore() { AppProfile().mouseMBtnFunc = was; }
        } restore;
        AppProfile().mouseMBtnFunc = 3;  // the layer move
        SToolSession t(240, 180);
        ASSERT_TRUE(t.p && t.w);
        TDrawWindow* w = t.w;
        TPen pen;
        TSystemMouse mouse;
        if (!c.middle) {
            t.p->setStylusSwitch(ssTail);
            t.p->SetToolMode(c.otherEnd);
            t.p->setStylusSwitch(ssNib);
        }
        ASSERT_TRUE(w->createLayer(LM_STD));
        t.p->setForegroundColor(0x2040C0u);
        t.p->SetToolMode(tdFillRectangle);
        mouse.drag(w, V(w, 80, 60), V(w, 150, 120));
        if (c.selection) {
            t.p->SetToolMode(tdSelectRectangle);
            mouse.drag(w, V(w, 70, 50), V(w, 130, 100));
        }
        // The tip's tool is neither end's editing tool.
        t.p->SetToolMode(tdSpuit);
        ASSERT_TRUE(GuiSession::settle(w));
        t.s.form->execute(FindAction("ActLyrTrans")->id);
        ASSERT_TRUE(w->isFreeTransform());
        ASSERT_EQ(w->document()->isTransformSelection(), c.selection);
        const TSelectTransform* tr = w->document()->getSelectTransform();
        mouse.drag(w, V(w, tr->getViewMarkerPoint(kMarkerBottomRight)),
                   V(w, tr->getViewMarkerPoint(kMarkerBottomRight)) + QPoint(24, 12));
        ASSERT_TRUE(GuiSession::settle(w));
        const std::vector<uint32_t> shown = MergedRGB(w);
        // Where the layer's content lies: the frame was laid on it.
        const auto content = [w] {
            sRect r{0, 0, 0, 0};
            w->document()->calcTransformLayerRect(w->document()->ActiveLayer(), r);
            return r;
        };
        const sRect laid = content();
        std::vector<int> mask;
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 240; ++x) mask.push_back(MaskAt(w, x, y));

        // Beyond the layer's content, and across the selection's edge.
        if (c.middle) {
            mouse.drag(w, V(w, 100, 80), V(w, 40, 150), Qt::MiddleButton);
        } else {
            pen.eraser = true;
            pen.drag(w, V(w, 20, 140), V(w, 200, 160), 1.0);
            EXPECT_EQ(t.p->ToolMode(), c.otherEnd);
        }
        ASSERT_TRUE(GuiSession::settle(w));
        EXPECT_TRUE(w->isFreeTransform());
        EXPECT_EQ(MergedRGB(w), shown);
        const sRect now = content();
        EXPECT_TRUE(now.x0 == laid.x0 && now.y0 == laid.y0 && now.x1 == laid.x1 && now.y1 == laid.y1);
        int maskChanged = 0;
        for (int y = 0, i = 0; y < 180; ++y)
            for (int x = 0; x < 240; ++x, ++i) maskChanged += MaskAt(w, x, y) != mask[size_t(i)];
        EXPECT_EQ(maskChanged, 0);

        QTest::keyClick(w->canvas(), Qt::Key_Return);
        EXPECT_FALSE(w->isFreeTransform());
        EXPECT_TRUE(ReplaysAsLive(t.s, w, "no_edit_under_transform"));
    }
}

// The pencil at density 10 %, typed as its digit key, on a layer made transparent. The density
// counts twice: in each dab's strength (0.1 x pressure, so at most Round(255 x 0.08) = 20 in the
// coverage plane at pressure 0.8) and in the blit of the stroke colour through that plane
// (20 x 25 div 255 = 1). A put of 1/255 lifts a transparent pixel to alpha 1, but no pixel that
// already holds some alpha (1 x (255 - a) div 255 = 0): it only recolours it, and a pixel of
// alpha 2 over white shows 255 - 2 whatever colour below 128 it holds. So over the faint paint
// of a stroke at full pressure a stroke at 0.80 changes the layer and no pixel of the picture;
// from 0.81 (Round(255 x 0.081) = 21, 21 x 25 div 255 = 2) it lifts the alpha and shows.
TEST(PenInput, APencilAtATenthDensityShowsOverItsOwnFaintPaintFromItsCutOff)
{
    SToolSession t(200, 210);
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    TPen pen;
    TSystemMouse mouse;
    t.p->SetToolMode(tdPencil5);
    t.p->SetPenRadius(3.0f);
    t.s.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(t.s.form.get()));
    w->canvas()->setFocus();
    KeyClick(t.s.form->windowHandle(), Qt::Key_1, 10, '1', "1");
    ASSERT_EQ(t.s.form->toolSelection().toolDensity(tkPencil), 10);
    t.s.form->execute(55);  // clear the layer
    ASSERT_TRUE(GuiSession::settle(w));
    auto layer = [w] {
        std::vector<uint32_t> v;
        const CBlockVMTC* im = w->document()->getActiveLayerData()->Image();
        for (int y = 0; y < w->document()->PaperSize().y; ++y)
            for (int x = 0; x < w->document()->PaperSize().x; ++x) v.push_back(im->getColor(x, y));
        return v;
    };
    ASSERT_EQ(layer()[105 * 200 + 100], 0x00FFFFFFu);
    const QPoint a = V(w, 60, 105), b = V(w, 140, 105);

    // On the bare layer the faint stroke shows.
    t.p->setForegroundColor(0x404040u);
    std::vector<uint32_t> before = MergedRGB(w);
    pen.drag(w, a, b, 0.8);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_NE(MergedRGB(w), before);
    EXPECT_EQ(layer()[105 * 200 + 100], 0x01404040u);
    CtrlKeyClick(t.s.form->windowHandle(), Qt::Key_Z, 52, 'z', "z");
    ASSERT_TRUE(GuiSession::settle(w));
    ASSERT_EQ(MergedRGB(w), before);

    // The mouse's stroke paints at full pressure: coverage 2, alpha 2.
    t.p->setForegroundColor(0x203050u);
    mouse.drag(w, a, b);
    ASSERT_TRUE(GuiSession::settle(w));
    ASSERT_EQ(layer()[105 * 200 + 100], 0x02203050u);
    ASSERT_EQ(PixelAt(w, 100, 105), 0xFDFDFDu);

    const struct {
        uint32_t colour;
        double pressure;
        uint32_t layerMid;  // alpha and colour at the path's middle
        bool shows;
    } kStrokes[] = {
        {0x602010u, 0.80, 0x023F2830u, false},
        {0x405010u, 0.80, 0x023F3B20u, false},
        {0x203050u, 0.81, 0x032A3340u, true},
    };
    for (const auto& c : kStrokes) {
        SCOPED_TRACE(testing::Message() << "pressure " << c.pressure << " colour " << std::hex << c.colour);
        t.p->setForegroundColor(c.colour);
        before = MergedRGB(w);
        const std::vector<uint32_t> layerBefore = layer();
        pen.drag(w, a, b, c.pressure);
        ASSERT_TRUE(GuiSession::settle(w));
        EXPECT_NE(layer(), layerBefore);
        EXPECT_EQ(layer()[105 * 200 + 100], c.layerMid);
        EXPECT_EQ(MergedRGB(w) != before, c.shows);
    }
    EXPECT_TRUE(ReplaysAsLive(t.s, w, "pen_faint_pencil"));
}

}  // namespace
