// The canvas tools of the real main window on the offscreen platform, driven by mouse and keys as
// a person drives them: selections with their combine keys, figures, fills, the colour picker,
// zoom, hand and rotation, layer and selection moves by drag and by keys, the gradient and the
// trim box; the session's recording replays to the picture shown.
#include <gtest/gtest.h>

#include <QScrollBar>

#include "document/layer_data.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "palette/tool_form_model.h"
#include "palette/ui/tool_form.h"
#include "tests/shell/canvas_session.h"
#include "tests/shell/replay_check.h"
#include "window/ui/canvas_tools.h"

namespace {

void Drag(TDrawWindow* w, QPoint a, QPoint b, Qt::KeyboardModifiers mods = {})
{
    GuiSession::drag(w, {a, QPoint((a.x() + b.x()) / 2, (a.y() + b.y()) / 2), b}, mods);
}

// The four selections, and the combine keys: Shift adds, Alt takes away, both intersect; a
// click outside the selection clears it, with Shift it does not.
TEST(CanvasTools, SelectionsWithCombineKeys)
{
    SToolSession t;
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    t.p->SetToolMode(tdSelectRectangle);
    Drag(w, V(w, 20, 20), V(w, 60, 50));
    EXPECT_EQ(MaskAt(w, 20, 20), 255);
    EXPECT_EQ(MaskAt(w, 59, 49), 255);
    EXPECT_EQ(MaskAt(w, 60, 50), 0);
    EXPECT_EQ(MaskAt(w, 19, 20), 0);
    // Shift adds a second rectangle.
    Drag(w, V(w, 100, 100), V(w, 120, 120), Qt::ShiftModifier);
    EXPECT_EQ(MaskAt(w, 110, 110), 255);
    EXPECT_EQ(MaskAt(w, 30, 30), 255);
    // Alt takes a part away.
    Drag(w, V(w, 20, 20), V(w, 40, 50), Qt::AltModifier);
    EXPECT_EQ(MaskAt(w, 30, 30), 0);
    EXPECT_EQ(MaskAt(w, 50, 30), 255);
    // Shift and Alt keep what both have.
    Drag(w, V(w, 45, 20), V(w, 115, 115), Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(MaskAt(w, 50, 30), 255);
    EXPECT_EQ(MaskAt(w, 58, 30), 255);
    EXPECT_EQ(MaskAt(w, 118, 118), 0);
    // A click with Shift outside keeps it, a plain one clears it.
    QTest::mouseClick(w->canvas(), Qt::LeftButton, Qt::ShiftModifier, V(w, 180, 10));
    EXPECT_TRUE(w->document()->hasActiveMaskImage());
    QTest::mouseClick(w->canvas(), Qt::LeftButton, {}, V(w, 180, 10));
    EXPECT_FALSE(w->document()->hasActiveMaskImage());
    EXPECT_TRUE(w->isModified());

    t.p->SetToolMode(tdSelectEllipse);
    Drag(w, V(w, 20, 20), V(w, 80, 80));
    EXPECT_EQ(MaskAt(w, 50, 50), 255);
    EXPECT_EQ(MaskAt(w, 21, 21), 0);

    // A polygon by clicks, ended by a double click; two points select nothing.
    t.p->SetToolMode(tdSelectPolygon);
    QWidget* c = w->canvas();
    QTest::mouseClick(c, Qt::LeftButton, {}, V(w, 100, 10));
    QTest::mouseMove(c, V(w, 190, 10));
    QTest::mouseClick(c, Qt::LeftButton, {}, V(w, 190, 10));
    QTest::mouseMove(c, V(w, 190, 100));
    QTest::mouseClick(c, Qt::LeftButton, {}, V(w, 190, 100));
    QTest::mouseDClick(c, Qt::LeftButton, {}, V(w, 190, 100));
    EXPECT_EQ(MaskAt(w, 180, 20), 255);
    EXPECT_EQ(MaskAt(w, 110, 90), 0);

    // A lasso through its points; a one-point lasso selects nothing and ends cleanly.
    t.p->SetToolMode(tdSelectLasso);
    QTest::mouseClick(c, Qt::LeftButton, {}, V(w, 150, 140));
    GuiSession::drag(w, {V(w, 10, 100), V(w, 60, 100), V(w, 60, 140), V(w, 10, 140)});
    EXPECT_EQ(MaskAt(w, 30, 120), 255);
    EXPECT_TRUE(ReplaysAsLive(t.s, w, "selections"));
}

// Filled figures in the foreground colour, a click fill and the magic wand.
TEST(CanvasTools, FillFiguresClickFillAndWand)
{
    SToolSession t;
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    t.p->setForegroundColor(0xC00000u);
    t.p->SetToolMode(tdFillRectangle);
    Drag(w, V(w, 10, 10), V(w, 50, 40));
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(PixelAt(w, 10, 10), 0xC00000u);
    EXPECT_EQ(PixelAt(w, 49, 39), 0xC00000u);
    EXPECT_EQ(PixelAt(w, 51, 41), 0xFFFFFFu);
    t.p->setForegroundColor(0x0000C0u);
    t.p->SetToolMode(tdFillEllipse);
    Drag(w, V(w, 100, 10), V(w, 160, 70));
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(PixelAt(w, 130, 40), 0x0000C0u);
    // A click fill inside the red box turns it green; the wand then selects it.
    t.p->setForegroundColor(0x00A000u);
    t.p->SetToolMode(tdSeedFill);
    QTest::mouseClick(w->canvas(), Qt::LeftButton, {}, V(w, 30, 25));
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(PixelAt(w, 12, 12), 0x00A000u);
    EXPECT_EQ(PixelAt(w, 130, 40), 0x0000C0u);
    // A click outside the paper fills nothing.
    const bool modified = w->isModified();
    w->setModified(false);
    QTest::mouseClick(w->canvas(), Qt::LeftButton, {}, V(w, -20, -20));
    EXPECT_FALSE(w->isModified());
    w->setModified(modified);
    t.p->SetToolMode(tdMagicWand);
    QTest::mouseClick(w->canvas(), Qt::LeftButton, {}, V(w, 130, 40));
    EXPECT_GT(MaskAt(w, 130, 40), 0);
    EXPECT_EQ(MaskAt(w, 30, 25), 0);
    EXPECT_TRUE(ReplaysAsLive(t.s, w, "fills"));
}

// The picker takes the merged colour (Ctrl: the layer's), the right button the background; outside
// the paper it picks nothing.
TEST(CanvasTools, ColourPicker)
{
    SToolSession t;
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    t.p->setForegroundColor(0x336699u);
    t.p->SetToolMode(tdFillRectangle);
    Drag(w, V(w, 10, 10), V(w, 50, 40));
    ASSERT_TRUE(GuiSession::settle(w));
    t.p->setForegroundColor(0x000000u);
    t.p->SetToolMode(tdSpuit);
    QTest::mouseClick(w->canvas(), Qt::LeftButton, {}, V(w, 20, 20));
    EXPECT_EQ(t.p->ForegroundColor(), 0x336699u);
    QTest::mouseClick(w->canvas(), Qt::RightButton, {}, V(w, 20, 20));
    EXPECT_EQ(t.p->BackgroundColor(), 0x336699u);
    t.p->setForegroundColor(0x000000u);
    // Ctrl reads the active layer (with the mouse Ctrl chooses the layer move, so it is asked here).
    uint32_t rgb = 0;
    const QPoint at = V(w, 20, 20);
    ASSERT_TRUE(w->canvasTools().pickUpColor({at.x(), at.y()}, true, rgb));
    EXPECT_EQ(rgb, 0x336699u);
    EXPECT_FALSE(w->canvasTools().pickUpColor({-5, -5}, true, rgb));
    t.p->setForegroundColor(0x000000u);
    QTest::mouseClick(w->canvas(), Qt::LeftButton, {}, V(w, -30, -30));
    EXPECT_EQ(t.p->ForegroundColor(), 0x000000u);
}

// The zoom tool steps in, Alt turns it round; the hand scrolls the view; the right button turns
// the view and Esc puts the angle back.
TEST(CanvasTools, ZoomHandAndRotation)
{
    SToolSession t(800, 600);
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    t.p->SetToolMode(tdZoom);
    const float z0 = w->view().GetZoomLevel();
    QTest::mouseClick(w->canvas(), Qt::LeftButton, {}, QPoint(50, 50));
    const float z1 = w->view().GetZoomLevel();
    EXPECT_GT(z1, z0);
    QTest::mouseClick(w->canvas(), Qt::LeftButton, Qt::AltModifier, QPoint(50, 50));
    EXPECT_EQ(w->view().GetZoomLevel(), z0);
    QTest::mouseClick(w->canvas(), Qt::RightButton, {}, QPoint(50, 50));
    EXPECT_LT(w->view().GetZoomLevel(), z0);

    t.p->SetToolMode(tdGrabberPosition);
    QTest::mouseClick(w->canvas(), Qt::LeftButton, {}, QPoint(50, 50));
    t.p->SetToolMode(tdZoom);
    QTest::mouseClick(w->canvas(), Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseClick(w->canvas(), Qt::LeftButton, {}, QPoint(50, 50));
    t.p->SetToolMode(tdGrabberPosition);
    const sPos c0 = w->view().GetViewCenterPaperPos();
    GuiSession::drag(w, {QPoint(100, 100), QPoint(80, 90), QPoint(60, 80)});
    const sPos c1 = w->view().GetViewCenterPaperPos();
    EXPECT_NE(c0.x, c1.x);
    EXPECT_NE(c0.y, c1.y);

    // A right-button drag turns the view; Esc during the drag restores the angle of the press.
    QWidget* c = w->canvas();
    const float rad0 = w->view().FViewRad;
    QTest::mousePress(c, Qt::RightButton, {}, QPoint(200, 60));
    QTest::mouseMove(c, QPoint(240, 200));
    EXPECT_NE(w->view().FViewRad, rad0);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    w->dispatch().currentProcs()->onKeyDown(Qt::Key_Escape);
    EXPECT_EQ(w->view().FViewRad, rad0);
    EXPECT_FALSE(w->dispatch().drawState.has(stRotate));
    QTest::mouseRelease(c, Qt::RightButton, {}, QPoint(240, 200));
    // A drag that ends normally keeps its angle and ends the rotation.
    QTest::mousePress(c, Qt::RightButton, {}, QPoint(200, 60));
    QTest::mouseMove(c, QPoint(240, 200));
    QTest::mouseRelease(c, Qt::RightButton, {}, QPoint(240, 200));
    EXPECT_NE(w->view().FViewRad, rad0);
    EXPECT_FALSE(w->dispatch().drawState.has(stRotate));
}

// The layer moves with the drag, locked to an axis with Shift; released where it began it stays;
// arrow keys move it one pixel (ten with Shift), Esc puts it back and Enter commits.
TEST(CanvasTools, LayerMoveByDragAndKeys)
{
    SToolSession t;
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    t.p->setForegroundColor(0xC00000u);
    t.p->SetToolMode(tdFillRectangle);
    Drag(w, V(w, 10, 10), V(w, 30, 30));
    t.p->SetToolMode(tdLayerMove);
    Drag(w, V(w, 20, 20), V(w, 60, 25), Qt::ShiftModifier);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(PixelAt(w, 55, 15), 0xC00000u);
    EXPECT_EQ(PixelAt(w, 15, 15), 0xFFFFFFu);
    // Released at its start: nothing moves.
    const std::vector<uint32_t> before = MergedRGB(w);
    GuiSession::drag(w, {V(w, 60, 20), V(w, 90, 50), V(w, 60, 20)});
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(MergedRGB(w), before);
    // Keys: Shift+Right moves ten, Esc puts it back.
    QWidget* c = w->canvas();
    c->setFocus();
    QTest::keyClick(c, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(w->isInKeyOnly());
    QTest::keyClick(c, Qt::Key_Escape);
    EXPECT_FALSE(w->isInKeyOnly());
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(MergedRGB(w), before);
    QTest::keyClick(c, Qt::Key_Down);
    QTest::keyClick(c, Qt::Key_Down);
    QTest::keyClick(c, Qt::Key_Return);
    EXPECT_FALSE(w->isInKeyOnly());
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(PixelAt(w, 55, 31), 0xC00000u);
    EXPECT_EQ(PixelAt(w, 55, 11), 0xFFFFFFu);
    EXPECT_TRUE(ReplaysAsLive(t.s, w, "moves"));
}

// At 300 % a drag moves the layer, or the selection, by the whole paper pixels it covers: 30 view
// pixels are 10 paper pixels, not 9. The move is recorded as the window made it.
TEST(CanvasTools, MovesAtAZoomThatDividesTheDrag)
{
    SToolSession t(100, 80);
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    w->ChangeZoom(108000, false);
    // The selection moved by 10 and 11 paper pixels up and to the left.
    t.p->SetToolMode(tdSelectRectangle);
    Drag(w, V(w, 40, 40), V(w, 50, 50));
    auto corner = [w] {
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x)
                if (MaskAt(w, x, y) == 255) return QPoint(x, y);
        return QPoint(-1, -1);
    };
    const QPoint c0 = corner();
    ASSERT_GE(c0.x(), 30);
    const QPoint a = V(w, 45, 45);
    GuiSession::drag(w, {a, a + QPoint(-15, -15), a + QPoint(-30, -33)});
    EXPECT_EQ(corner(), c0 - QPoint(10, 11));
    t.s.form->execute(129);
    t.p->setForegroundColor(0xC00000u);
    t.p->SetToolMode(tdFillRectangle);
    Drag(w, V(w, 10, 10), V(w, 30, 30));
    struct Step {
        int view;  // view pixels dragged to the right
        int left;  // the box's left edge afterwards
    };
    const Step steps[] = {{30, 20}, {3, 21}, {33, 32}, {-33, 21}, {2, 21}};
    t.p->SetToolMode(tdLayerMove);
    for (const Step& st : steps) {
        const QPoint b = V(w, 25, 20);
        GuiSession::drag(w, {b, b + QPoint(st.view / 2, 0), b + QPoint(st.view, 0)});
        ASSERT_TRUE(GuiSession::settle(w));
        EXPECT_EQ(PixelAt(w, st.left, 20), 0xC00000u) << st.view;
        EXPECT_EQ(PixelAt(w, st.left - 1, 20), 0xFFFFFFu) << st.view;
    }
    EXPECT_TRUE(ReplaysAsLive(t.s, w, "moves_at_300"));
}

// A gradient over the layer and a trim box clipped to the paper; a trim without a drag does nothing.
TEST(CanvasTools, GradientAndTrim)
{
    SToolSession t;
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    t.p->setForegroundColor(0x000000u);
    t.p->setBackgroundColor(0xFFFFFFu);
    t.p->SetToolMode(tdGradient);
    Drag(w, V(w, 0, 50), V(w, 200, 50));
    ASSERT_TRUE(GuiSession::settle(w));
    const uint32_t left = PixelAt(w, 10, 60), right = PixelAt(w, 190, 60);
    EXPECT_NE(left, right);
    t.p->SetToolMode(tdTrim);
    QTest::mouseClick(w->canvas(), Qt::LeftButton, {}, V(w, 40, 40));
    EXPECT_EQ(w->document()->PaperSize().x, 200);
    Drag(w, V(w, 150, 100), V(w, 260, 190));
    EXPECT_EQ(w->document()->PaperSize().x, 50);
    EXPECT_EQ(w->document()->PaperSize().y, 50);
    EXPECT_TRUE(ReplaysAsLive(t.s, w, "trim"));
}

// The pencil's line method draws a straight stroke; Shift holds it to 15-degree steps.
TEST(CanvasTools, DrawnLine)
{
    SToolSession t;
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    t.p->setForegroundColor(0x000000u);
    t.p->Model().SetPenRadius(2.0f);
    t.p->SetToolMode(tdPencil5);
    t.s.form->toolSelection().onSubKindChange(tskDrawLine);
    ASSERT_EQ(t.p->ToolSubMode(), tskDrawLine);
    Drag(w, V(w, 20, 100), V(w, 180, 104), Qt::ShiftModifier);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_LT(PixelAt(w, 100, 100) & 0xFF, 0x40u);
    EXPECT_EQ(PixelAt(w, 100, 106), 0xFFFFFFu);
    EXPECT_TRUE(ReplaysAsLive(t.s, w, "line"));
}

}  // namespace

namespace {

// Every middle-button function runs its tool for the length of the drag and gives the palette's
// tool back; the layer move is committed at the release. A left press in the middle of it drops
// it, the layer back where it stood, and the left drag moves the layer from there.
TEST(CanvasTools, MiddleButtonFunctions)
{
    SToolSession t;
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    t.p->setForegroundColor(0xC00000u);
    t.p->SetToolMode(tdFillRectangle);
    Drag(w, V(w, 10, 10), V(w, 30, 30));
    t.p->SetToolMode(tdPencil5);
    QWidget* c = w->canvas();
    for (int func = 0; func <= 10; ++func) {
        AppProfile().mouseMBtnFunc = func;
        QTest::mousePress(c, Qt::MiddleButton, {}, V(w, 100, 100));
        QTest::mouseMove(c, V(w, 120, 110));
        QTest::mouseMove(c, V(w, 130, 115));
        QTest::mouseRelease(c, Qt::MiddleButton, {}, V(w, 130, 115));
        EXPECT_EQ(t.p->ToolSubMode(), tskDrawLocus) << func;
        EXPECT_FALSE(w->dispatch().isHookSysMode()) << func;
    }
    ASSERT_TRUE(GuiSession::settle(w));
    // The layer move (function 3) by the middle button, ended by a left press.
    AppProfile().mouseMBtnFunc = 3;
    const uint32_t before = PixelAt(w, 15, 15);
    QTest::mousePress(c, Qt::MiddleButton, {}, V(w, 20, 20));
    QTest::mouseMove(c, V(w, 50, 20));
    QTest::mouseMove(c, V(w, 80, 20));
    QTest::mousePress(c, Qt::LeftButton, {}, V(w, 80, 20));
    EXPECT_EQ(PixelAt(w, 15, 15), before);
    QTest::mouseMove(c, V(w, 80, 40));
    QTest::mouseMove(c, V(w, 80, 60));
    QTest::mouseRelease(c, Qt::LeftButton, {}, V(w, 80, 60));
    EXPECT_EQ(t.p->ToolSubMode(), tskDrawLocus);
    QTest::mouseRelease(c, Qt::MiddleButton, {}, V(w, 80, 60));
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(PixelAt(w, 15, 55), before);
    EXPECT_EQ(PixelAt(w, 15, 15), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(w, 75, 15), 0xFFFFFFu);
    EXPECT_TRUE(ReplaysAsLive(t.s, w, "middle"));
}

// With the pencil and the hand as the middle button's function, a left drag begun during a middle
// drag goes on scrolling: it paints nothing, beeps once, and the pencil is back after its release.
TEST(CanvasTools, ALeftDragDuringAMiddleHandScrolls)
{
    SToolSession t(800, 600);
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    t.s.form->execute(cmdViewZoomI);
    t.s.form->execute(cmdViewZoomI);
    t.p->SetToolMode(tdPencil5);
    AppProfile().mouseMBtnFunc = 0;
    QWidget* c = w->canvas();
    const std::vector<uint32_t> before = MergedRGB(w);
    QTest::mousePress(c, Qt::MiddleButton, {}, QPoint(100, 100));
    QTest::mouseMove(c, QPoint(90, 95));
    const sPos c0 = w->view().GetViewCenterPaperPos();
    QTest::mousePress(c, Qt::LeftButton, {}, QPoint(90, 95));
    EXPECT_EQ(t.p->ToolSubMode(), tskGrabberPosition);
    QTest::mouseMove(c, QPoint(70, 85));
    QTest::mouseMove(c, QPoint(50, 75));
    QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(50, 75));
    const sPos c1 = w->view().GetViewCenterPaperPos();
    EXPECT_NE(c0.x, c1.x);
    EXPECT_NE(c0.y, c1.y);
    EXPECT_EQ(t.p->ToolSubMode(), tskDrawLocus);
    QTest::mouseRelease(c, Qt::MiddleButton, {}, QPoint(50, 75));
    EXPECT_TRUE(w->dispatch().drawState.empty());
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(MergedRGB(w), before);
    EXPECT_FALSE(w->isModified());
}

// Space held turns any tool into the hand for the drag; Esc through the keyboard drops a polygon
// under way.
TEST(CanvasTools, SpaceHandAndEscCancelsAFigure)
{
    SToolSession t(800, 600);
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    t.s.form->execute(cmdViewZoomI);
    t.s.form->execute(cmdViewZoomI);
    t.p->SetToolMode(tdPencil5);
    QWidget* c = w->canvas();
    c->setFocus();
    const sPos c0 = w->view().GetViewCenterPaperPos();
    QTest::keyPress(c, Qt::Key_Space);
    GuiSession::drag(w, {QPoint(100, 100), QPoint(80, 90), QPoint(60, 80)});
    QTest::keyRelease(c, Qt::Key_Space);
    const sPos c1 = w->view().GetViewCenterPaperPos();
    EXPECT_NE(c0.x, c1.x);
    EXPECT_FALSE(w->isModified());
    EXPECT_EQ(t.p->ToolSubMode(), tskDrawLocus);

    t.p->SetToolMode(tdSelectPolygon);
    QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(c, QPoint(200, 100));
    QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(200, 100));
    EXPECT_TRUE(w->dispatch().drawState.has(stMultiSelect));
    QTest::keyClick(c, Qt::Key_Escape);
    EXPECT_FALSE(w->dispatch().drawState.has(stMultiSelect));
    EXPECT_TRUE(w->canvasTools().figurePoints().empty());
    EXPECT_FALSE(w->document()->hasActiveMaskImage());
}

}  // namespace
