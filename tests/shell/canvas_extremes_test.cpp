// Extremes of the canvas tools that must end cleanly (and run under the sanitizer build): a pick
// outside the paper, a selection of no area, a trim box of no size, a one-point lasso, figures
// reaching far outside the view, a zero-area gradient and a zoom click at the ends of the range.
#include <algorithm>

#include <gtest/gtest.h>

#include "document/mask_mngr.h"
#include "palette/tool_form_model.h"
#include "palette/ui/tool_form.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/replay_check.h"
#include "tests/shell/system_input.h"

namespace {

uint32_t PixelAt(TDrawWindow* w, int x, int y)
{
    std::lock_guard lk(w->documentLock());
    return w->document()->GetVRAM()->pixelAt(x, y)->all & 0xFFFFFFu;
}

TEST(CanvasExtremes, ToolsAtTheEdgesEndCleanly)
{
    GuiSession s;
    TToolForm* p = s.palette();
    TDrawWindow* w = s.newDocument(120, 90);
    ASSERT_TRUE(p && w);
    QWidget* c = w->canvas();
    const auto V = [w](float x, float y) {
        const sFPos v = w->view().PaperPos2ViewPos({x, y}, 0);
        return QPoint(int(std::lround(v.x)), int(std::lround(v.y)));
    };
    // A pick outside the paper reads nothing.
    p->setForegroundColor(0x123456u);
    p->SetToolMode(tdSpuit);
    QTest::mouseClick(c, Qt::LeftButton, {}, V(-40, -40));
    QTest::mouseClick(c, Qt::LeftButton, {}, V(500, 500));
    EXPECT_EQ(p->ForegroundColor(), 0x123456u);
    // Selections of no area select nothing, for every shape.
    for (TToolDetail tool : {tdSelectRectangle, tdSelectEllipse}) {
        p->SetToolMode(tool);
        GuiSession::drag(w, {V(30, 30), V(30, 30)});
        EXPECT_FALSE(w->document()->hasActiveMaskImage()) << int(tool);
        GuiSession::drag(w, {V(30, 30), V(30.2f, 60)});
        EXPECT_FALSE(w->document()->hasActiveMaskImage()) << int(tool);
    }
    // A one-point lasso and a polygon of one click ended by Esc.
    p->SetToolMode(tdSelectLasso);
    QTest::mouseClick(c, Qt::LeftButton, {}, V(60, 60));
    EXPECT_FALSE(w->document()->hasActiveMaskImage());
    p->SetToolMode(tdFillPolygon);
    QTest::mouseClick(c, Qt::LeftButton, {}, V(60, 60));
    QTest::keyClick(c, Qt::Key_Escape);
    // A trim box of no size leaves the paper as it is.
    p->SetToolMode(tdTrim);
    GuiSession::drag(w, {V(50, 50), V(50, 50)});
    EXPECT_EQ(w->document()->PaperSize().x, 120);
    EXPECT_EQ(w->document()->PaperSize().y, 90);
    // Figures and a gradient from far outside the view to far beyond it.
    p->setForegroundColor(0xC00000u);
    p->SetToolMode(tdFillRectangle);
    GuiSession::drag(w, {QPoint(-20000, -20000), QPoint(0, 0), QPoint(30000, 30000)});
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(PixelAt(w, 60, 45), 0xC00000u);
    p->SetToolMode(tdFillEllipse);
    GuiSession::drag(w, {QPoint(-30000, 10), QPoint(40000, 70)});
    p->SetToolMode(tdSelectRectangle);
    GuiSession::drag(w, {QPoint(-30000, -30000), QPoint(30000, 30000)});
    EXPECT_TRUE(w->document()->hasActiveMaskImage());
    p->SetToolMode(tdGradient);
    GuiSession::drag(w, {V(40, 40), V(40, 40)});
    GuiSession::drag(w, {QPoint(-50000, 5), QPoint(50000, 5)});
    // Zoom clicks past both ends of the range stay inside it.
    p->SetToolMode(tdZoom);
    for (int i = 0; i < 30; ++i) QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(w->view().FViewScale, 1152000);
    for (int i = 0; i < 30; ++i) QTest::mouseClick(c, Qt::RightButton, {}, QPoint(20, 20));
    EXPECT_EQ(w->view().FViewScale, 1125);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_TRUE(ReplaysAsLive(s, w, "extremes"));
}

// A pen stroke off the paper lays nothing but the oldest engine records it: it is one undo step,
// so that undo takes back that stroke and not the one before it, live as in the recording, for
// every engine.
TEST(CanvasExtremes, AStrokeOffThePaperIsItsOwnUndoStep)
{
    for (TToolDetail tool : {tdPencil5, tdPencil4, tdPencil3}) {
        SCOPED_TRACE(int(tool));
        GuiSession s;
        TToolForm* p = s.palette();
        TDrawWindow* w = s.newDocument(120, 90);
        ASSERT_TRUE(p && w);
        const auto V = [w](float x, float y) {
            const sFPos v = w->view().PaperPos2ViewPos({x, y}, 0);
            return QPoint(int(std::lround(v.x)), int(std::lround(v.y)));
        };
        const auto painted = [w] {
            const std::vector<uint32_t> px = MergedRGB(w);
            return std::count_if(px.begin(), px.end(), [](uint32_t v) { return v != 0xFFFFFFu; });
        };
        p->SetToolMode(tool);
        p->SetPenRadius(3.0f);
        GuiSession::drag(w, {V(20, 40), V(60, 45), V(100, 40)});
        ASSERT_TRUE(GuiSession::settle(w));
        const auto first = painted();
        ASSERT_GT(first, 0);
        TPen pen;
        pen.proximity(w, true);
        pen.up(w, V(-30, 20));
        pen.down(w, V(-30, 20), 0.38);
        pen.up(w, V(-25, 70));
        pen.proximity(w, false);
        ASSERT_TRUE(GuiSession::settle(w));
        ASSERT_TRUE(w->canUndo());
        QTest::keyClick(w->canvas(), Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(GuiSession::settle(w));
        EXPECT_EQ(painted(), first);
        EXPECT_TRUE(ReplaysAsLive(s, w, "lays_nothing"));
        QTest::keyClick(w->canvas(), Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(GuiSession::settle(w));
        EXPECT_EQ(painted(), 0);
        EXPECT_TRUE(ReplaysAsLive(s, w, "lays_nothing"));
    }
}

}  // namespace
