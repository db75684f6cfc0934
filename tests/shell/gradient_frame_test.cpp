// The gradient tool's option frame in the real main window on the offscreen platform: the
// gradient set's list at its top picks the gradient the tool lays (the palette's switch follows),
// the previous and next preset keys step that list, and a gradient's own attributes stay with it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>

#include "base/profile.h"
#include "brush/grad_mngr.h"
#include "brush/gradation.h"
#include "palette/tool_form_model.h"
#include "palette/ui/option_view.h"
#include "palette/ui/preset_list_views.h"
#include "palette/ui/tool_form.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/replay_check.h"

namespace {

// A click where the list draws row `row`, found from the list's own layout.
bool ClickRow(TkVListView* list, int32_t row)
{
    const int y = list->height() / 2;
    for (int x = 0; x < list->width(); ++x)
        if (list->geometry().pointToIndexDropMulti(x, y, list->SelectIndex()) == row) {
            QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(x + 2, y));
            return true;
        }
    return false;
}

// A horizontal gradient across the whole paper; the merged picture after it.
std::vector<uint32_t> LayGradient(TDrawWindow* w)
{
    const sFPos a = w->view().PaperPos2ViewPos({0.0f, 40.0f}, 0), b = w->view().PaperPos2ViewPos({159.0f, 40.0f}, 0);
    GuiSession::drag(w, {QPoint(int(a.x), int(a.y)), QPoint(int(b.x), int(b.y))});
    EXPECT_TRUE(GuiSession::settle(w));
    return MergedRGB(w);
}

// The second built-in gradient runs from black to yellow: picked in the frame's list it is the
// one the palette's switch shows and the one laid on the canvas (the right end yellow, where the
// first gradient ends white), and the recording replays it.
TEST(GradientFrame, TheListPicksTheGradientLaid)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TDrawWindow* w = s.newDocument(160, 80);
    ASSERT_NE(w, nullptr);
    CGradMngr& grads = p->Presets().GradMngr();
    grads.reset();
    ASSERT_TRUE(grads.makeDefault());
    p->SetToolMode(tdGradient);
    TOptionView* view = p->OptionView();
    ASSERT_EQ(view->currentFrame(), eOptionFrame::gradation);
    TGradientListView* list = view->gradationFrame()->FDrpGrad;
    ASSERT_EQ(list->ItemCount(), grads.Count());
    ASSERT_EQ(list->SelectIndex(), 0);
    const std::vector<uint32_t> first = LayGradient(w);
    EXPECT_EQ(first[size_t(40 * 160 + 159)] & 0xFFFFFF, 0xFFFFFFu);

    ASSERT_TRUE(ClickRow(list, 1));
    EXPECT_EQ(grads.getCurIndex(), 1);
    EXPECT_EQ(p->SelectColorSlotGroupRef(), &grads.getGrad(1)->getColorSlotGroup());
    EXPECT_EQ(p->GradientSwitch()->SelectIndex(), 1);
    const std::vector<uint32_t> second = LayGradient(w);
    EXPECT_EQ(second[size_t(40 * 160 + 0)] & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(second[size_t(40 * 160 + 159)] & 0xFFFFFF, 0xFFFF00u);
    EXPECT_TRUE(ReplaysAsLive(s, w, "gradient_list"));
}

// R and E step the gradient list while the gradient tool is current, never past either end; a
// gradient given attributes of its own keeps them when another is picked and comes back with them,
// while the others share the common ones.
TEST(GradientFrame, KeysStepTheListAndOwnAttributesStayWithTheirGradient)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TDrawWindow* w = s.newDocument(64, 48);
    ASSERT_NE(w, nullptr);
    CGradMngr& grads = p->Presets().GradMngr();
    grads.reset();
    ASSERT_TRUE(grads.makeDefault());
    p->SetToolMode(tdGradient);
    TFrameOptGradation& f = *p->OptionView()->gradationFrame();
    s.form->activateWindow();
    w->canvas()->setFocus();
    QApplication::processEvents();
    std::vector<int32_t> seen;
    for (int i = 0; i < grads.Count(); ++i) {
        QTest::keyClick(w->canvas(), Qt::Key_R);
        seen.push_back(grads.getCurIndex());
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 3}));
    EXPECT_EQ(f.FDrpGrad->SelectIndex(), 3);
    QTest::keyClick(w->canvas(), Qt::Key_E);
    EXPECT_EQ(grads.getCurIndex(), 2);

    // Gradient 2 takes a circular layout of its own.
    ASSERT_TRUE(f.chkRemind->isEnabled());
    QTest::mouseClick(f.chkRemind, Qt::LeftButton, {}, QPoint(5, 8));
    f.cmbGrad->setCurrentIndex(2);
    emit f.cmbGrad->activated(2);
    EXPECT_TRUE(grads.getGrad(2)->isEnbGradAttr());
    EXPECT_EQ(p->Model().gradientAttr().gradType, gtGrade);
    // Gradient 1 shows and lays the common (linear) layout, and 2 comes back circular.
    QTest::keyClick(w->canvas(), Qt::Key_E);
    EXPECT_EQ(f.cmbGrad->currentIndex(), 0);
    EXPECT_FALSE(f.chkRemind->isChecked());
    EXPECT_EQ(p->Model().gradientAttr().gradType, gtLinear);
    QTest::keyClick(w->canvas(), Qt::Key_R);
    EXPECT_EQ(f.cmbGrad->currentIndex(), 2);
    EXPECT_TRUE(f.chkRemind->isChecked());
    EXPECT_EQ(AppProfile().gradType, 0);
}

// The option menu works on the current tool's list: the gradient set with the gradient tool, the
// brush set with a pencil, nothing for a fill; its captions name the kind, its duplicate appends a
// copy, and the double-click item shows only with the old layout.
TEST(GradientFrame, OptionMenuFollowsTheTool)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TOptionView* view = p->OptionView();
    CGradMngr& grads = p->Presets().GradMngr();
    auto prepared = [&] {
        QMenu* m = view->PopOption();
        if (m) emit m->aboutToShow();
        return m;
    };
    auto find = [](QMenu* m, const char* text) -> QAction* {
        for (QAction* a : m->actions())
            if (a->text() == QString::fromUtf8(text)) return a;
        return nullptr;
    };
    p->SetToolMode(tdGradient);
    QMenu* m = prepared();
    ASSERT_NE(m, nullptr);
    EXPECT_NE(find(m, "グラデーション集を保存(&S)..."), nullptr);
    QAction* dbl = find(m, "リストのダブルクリックでエディタを起動(&L)");
    ASSERT_NE(dbl, nullptr);
    EXPECT_FALSE(dbl->isVisible());
    QAction* dup = find(m, "グラデーションを複製(&D)");
    ASSERT_NE(dup, nullptr);
    const int before = grads.Count();
    dup->trigger();
    EXPECT_EQ(grads.Count(), before + 1);

    p->SetToolMode(tdPencil5);
    m = prepared();
    ASSERT_NE(m, nullptr);
    EXPECT_NE(find(m, "新規ブラシ(&N)..."), nullptr);
    EXPECT_NE(find(m, "ブラシ集の置き換え(&O)..."), nullptr);
    view->setUseOldOptionView(true);
    m = prepared();
    EXPECT_TRUE(find(m, "リストのダブルクリックでエディタを起動(&L)")->isVisible());
    view->setUseOldOptionView(false);

    p->SetToolMode(tdFillRectangle);
    EXPECT_EQ(view->PopOption(), nullptr);
}

}  // namespace
