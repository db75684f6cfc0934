// The arrow keys move the layer, the selection and the free transform's frame one paper pixel a
// press along the paper's axes, whatever the view's turn and mirroring; the session's recording
// renders to the picture the window saves.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QPushButton>

#include "aids/select_transform.h"
#include "controls/ui/drop_button.h"
#include "controls/ui/item_picker.h"
#include "palette/ui/layer_pane.h"
#include "palette/ui/option_view.h"
#include "palette/ui/palette_panes.h"
#include "palette/ui/ruler_pane.h"
#include "palette/ui/tool_form.h"
#include "tests/shell/canvas_session.h"
#include "tests/shell/replay_check.h"

namespace {

constexpr uint32_t kRed = 0xC00000u;

// The paper box (x0, y0, x1, y1) of the pixels of one colour; x0 > x1 when there is none.
sRect ColourBounds(TDrawWindow* w, uint32_t rgb)
{
    const sSize ps = w->document()->PaperSize();
    const std::vector<uint32_t> px = MergedRGB(w);
    sRect r{ps.x, ps.y, -1, -1};
    for (int32_t y = 0; y < ps.y; ++y)
        for (int32_t x = 0; x < ps.x; ++x)
            if (px[size_t(y) * size_t(ps.x) + size_t(x)] == rgb) {
                r.x0 = std::min(r.x0, x);
                r.y0 = std::min(r.y0, y);
                r.x1 = std::max(r.x1, x);
                r.y1 = std::max(r.y1, y);
            }
    return r;
}

sRect SelectionBounds(TDrawWindow* w)
{
    sRect r{0, 0, 0, 0};
    const CMaskData* m = w->document()->__getMaskMngr()->getActiveMask();
    if (m && m->hasMask()) m->getMaskEnbRect(r);
    return r;
}

void ExpectShifted(const sRect& was, const sRect& now, sPos by, const char* what, float degree, bool mirror)
{
    EXPECT_EQ(now.x0 - was.x0, by.x) << what << " " << degree << " " << mirror;
    EXPECT_EQ(now.y0 - was.y0, by.y) << what << " " << degree << " " << mirror;
    EXPECT_EQ(now.x1 - was.x1, by.x) << what << " " << degree << " " << mirror;
    EXPECT_EQ(now.y1 - was.y1, by.y) << what << " " << degree << " " << mirror;
}

void Key(TDrawWindow* w, Qt::Key k)
{
    w->canvas()->setFocus();
    QTest::keyClick(w->canvas(), k);
}

TEST(CanvasKeyMoves, OnePressIsOnePaperPixelAlongThePaperAxes)
{
    struct SView {
        float degree;
        bool mirror;
    };
    const SView views[] = {{30.0f, true}, {30.0f, false}, {-125.0f, true}, {0.0f, false}};
    SToolSession t(160, 120);
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    TMainForm& form = *t.s.form;
    // A red box on a layer of its own, drawn on the upright view.
    ASSERT_TRUE(w->createLayer(LM_STD));
    t.p->setForegroundColor(kRed);
    t.p->SetToolMode(tdFillRectangle);
    GuiSession::drag(w, {V(w, 40, 30), V(w, 70, 50)});
    ASSERT_TRUE(GuiSession::settle(w));

    for (const SView& v : views) {
        // A selection box made on the upright view, then the view turned.
        if (w->view().FViewFlipHorizontal) w->dispatchReverse(true);
        w->dispatchRotate(true, 0.0f);
        t.p->SetToolMode(tdSelectRectangle);
        GuiSession::drag(w, {V(w, 20, 20), V(w, 90, 60)});
        if (w->view().FViewFlipHorizontal != v.mirror) w->dispatchReverse(true);
        w->dispatchRotate(true, v.degree);

        // The selection: Left and Enter, then Up and Enter.
        sRect was = SelectionBounds(w);
        ASSERT_LT(was.x0, was.x1);
        Key(w, Qt::Key_Left);
        ASSERT_TRUE(w->isInKeyOnly());
        Key(w, Qt::Key_Return);
        ASSERT_FALSE(w->isInKeyOnly());
        ExpectShifted(was, SelectionBounds(w), {-1, 0}, "selection left", v.degree, v.mirror);
        was = SelectionBounds(w);
        Key(w, Qt::Key_Up);
        Key(w, Qt::Key_Return);
        ExpectShifted(was, SelectionBounds(w), {0, -1}, "selection up", v.degree, v.mirror);
        form.execute(FindAction("ActSelCancel")->id);

        // The layer: Right and Enter, then Down and Enter.
        t.p->SetToolMode(tdLayerMove);
        was = ColourBounds(w, kRed);
        ASSERT_LE(was.x0, was.x1);
        Key(w, Qt::Key_Right);
        ASSERT_TRUE(w->isInKeyOnly());
        Key(w, Qt::Key_Return);
        ASSERT_FALSE(w->isInKeyOnly());
        ASSERT_TRUE(GuiSession::settle(w));
        ExpectShifted(was, ColourBounds(w, kRed), {1, 0}, "layer right", v.degree, v.mirror);
        was = ColourBounds(w, kRed);
        Key(w, Qt::Key_Down);
        Key(w, Qt::Key_Return);
        ASSERT_TRUE(GuiSession::settle(w));
        ExpectShifted(was, ColourBounds(w, kRed), {0, 1}, "layer down", v.degree, v.mirror);

        // The transform's frame, and the layer it applies to.
        was = ColourBounds(w, kRed);
        form.execute(FindAction("ActLyrTrans")->id);
        TSelectTransform* tr = w->document()->getSelectTransform();
        ASSERT_NE(tr, nullptr);
        const sFPos c0 = tr->getViewMarkerPoint(kMarkerTopLeft);
        Key(w, Qt::Key_Right);
        const sFPos c1 = tr->getViewMarkerPoint(kMarkerTopLeft);
        EXPECT_FLOAT_EQ(c1.x - c0.x, 1.0f) << v.degree << " " << v.mirror;
        EXPECT_FLOAT_EQ(c1.y - c0.y, 0.0f) << v.degree << " " << v.mirror;
        Key(w, Qt::Key_Down);
        const sFPos c2 = tr->getViewMarkerPoint(kMarkerTopLeft);
        EXPECT_FLOAT_EQ(c2.x - c1.x, 0.0f) << v.degree << " " << v.mirror;
        EXPECT_FLOAT_EQ(c2.y - c1.y, 1.0f) << v.degree << " " << v.mirror;
        Key(w, Qt::Key_Return);
        ASSERT_FALSE(w->isFreeTransform());
        ASSERT_TRUE(GuiSession::settle(w));
        ExpectShifted(was, ColourBounds(w, kRed), {1, 1}, "transform", v.degree, v.mirror);
    }
    EXPECT_TRUE(SavedPictureIsRendered(t.s, w, "key_moves"));
}

// A red box on a layer of its own, and a selection around it, in the session's document.
void RedBoxSelected(SToolSession& t)
{
    TDrawWindow* w = t.w;
    ASSERT_TRUE(w->createLayer(LM_STD));
    t.p->setForegroundColor(kRed);
    t.p->SetToolMode(tdFillRectangle);
    GuiSession::drag(w, {V(w, 40, 30), V(w, 70, 50)});
    ASSERT_TRUE(GuiSession::settle(w));
    t.p->SetToolMode(tdSelectRectangle);
    GuiSession::drag(w, {V(w, 20, 20), V(w, 90, 60)});
}

// The option pane's button that ends the cursor-key move ends it as Return does: the move is kept,
// the button is offered no more, the document can be saved again, and the panes take edits again;
// the selection's frame and the layer move's frame each have one.
TEST(CanvasKeyMoves, TheOptionPanesEndButtonKeepsTheMove)
{
    SToolSession t(160, 120);
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    TMainForm& form = *t.s.form;
    TOptionView* view = t.p->OptionView();
    TPalettePanes* panes = WaitForPanes(form);
    ASSERT_TRUE(panes);
    ASSERT_NO_FATAL_FAILURE(RedBoxSelected(t));
    QAction* save = form.action(cmdFileSave);
    // Ended by a click on the button, or by Return (button nullptr).
    const auto moveAndEnd = [&](QPushButton* button, Qt::Key k) {
        Key(w, k);
        ASSERT_TRUE(w->isInKeyOnly());
        QPushButton* shown = button ? button : view->selectFrame()->btnCursorMoveMode;
        ASSERT_TRUE(shown->isEnabled());
        form.updateActions();
        EXPECT_FALSE(save->isEnabled());
        if (button)
            QTest::mouseClick(button, Qt::LeftButton);
        else
            Key(w, Qt::Key_Return);
        EXPECT_FALSE(w->isInKeyOnly());
        EXPECT_FALSE(shown->isEnabled());
        EXPECT_TRUE(save->isEnabled());
        EXPECT_TRUE(panes->layerPane()->NewButton()->isEnabled());
        EXPECT_TRUE(panes->rulerPane()->SnapButton()->isEnabled());
    };

    sRect was = SelectionBounds(w);
    moveAndEnd(view->selectFrame()->btnCursorMoveMode, Qt::Key_Left);
    ExpectShifted(was, SelectionBounds(w), {-1, 0}, "selection", 0.0f, false);
    was = SelectionBounds(w);
    moveAndEnd(nullptr, Qt::Key_Down);
    ExpectShifted(was, SelectionBounds(w), {0, 1}, "selection, Return", 0.0f, false);
    form.execute(FindAction("ActSelCancel")->id);

    t.p->SetToolMode(tdLayerMove);
    was = ColourBounds(w, kRed);
    moveAndEnd(view->layerMoveFrame()->btnCursorMoveMode, Qt::Key_Right);
    ASSERT_TRUE(GuiSession::settle(w));
    ExpectShifted(was, ColourBounds(w, kRed), {1, 0}, "layer", 0.0f, false);
    EXPECT_TRUE(SavedPictureIsRendered(t.s, w, "key_move_button"));
}

// The end button follows the active document: another document taking over during a key move, of
// the selection or of the layer, ends the move, keeping it, and offers no button (a click on it
// would end nothing); the moving one, active again, has nothing left to end.
TEST(CanvasKeyMoves, TheEndButtonFollowsTheActiveDocument)
{
    SToolSession t(160, 120);
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* a = t.w;
    TMainForm& form = *t.s.form;
    TOptionView* view = t.p->OptionView();
    ASSERT_NO_FATAL_FAILURE(RedBoxSelected(t));
    TDrawWindow* b = t.s.newDocument(100, 80);
    ASSERT_TRUE(b);
    const struct {
        TToolDetail tool;
        QPushButton* button;
        std::function<sRect()> moved;
    } moves[] = {{tdSelectRectangle, view->selectFrame()->btnCursorMoveMode, [&] { return SelectionBounds(a); }},
                 {tdLayerMove, view->layerMoveFrame()->btnCursorMoveMode, [&] { return ColourBounds(a, kRed); }}};
    for (const auto& m : moves) {
        SCOPED_TRACE(int(m.tool));
        form.mdiArea()->setActiveSubWindow(a);
        t.p->SetToolMode(m.tool);
        const sRect was = m.moved();
        Key(a, Qt::Key_Left);
        ASSERT_TRUE(a->isInKeyOnly());
        EXPECT_TRUE(m.button->isEnabled());
        form.mdiArea()->setActiveSubWindow(b);
        ASSERT_EQ(form.AC(), b);
        EXPECT_FALSE(a->isInKeyOnly());
        EXPECT_FALSE(m.button->isEnabled());
        form.mdiArea()->setActiveSubWindow(a);
        EXPECT_FALSE(a->isInKeyOnly());
        EXPECT_FALSE(m.button->isEnabled());
        ASSERT_TRUE(GuiSession::settle(a));
        ExpectShifted(was, m.moved(), {-1, 0}, "moved", 0.0f, false);
    }
}

}  // namespace
