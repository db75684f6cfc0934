// The ruler pane's buttons in the main window: snapping to rulers, the active ruler shown and
// hidden (recorded), the ruler edit mode that hiding the ruler ends, and the one snap plane of a
// perspective ruler.
#include <gtest/gtest.h>

#include <vector>

#include <QAction>
#include <QTest>

#include "aids/ruler_data.h"
#include "aids/ruler_pers.h"
#include "controls/ui/dock_float_form.h"
#include "controls/ui/drop_button.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/mask_ruler_list_view.h"
#include "document/paper.h"
#include "events/event_mngr.h"
#include "palette/tool_selection.h"
#include "palette/ui/palette_panes.h"
#include "tests/shell/gui_fixture.h"

namespace {

struct RulerSession : GuiSession {
    TPalettePanes* panes = nullptr;
    TDrawWindow* w = nullptr;
    TRulerPane* pane = nullptr;

    RulerSession()
    {
        AppProfile().FloatFormCount = 0;
        panes = WaitForPanes(*form);
        w = newDocument(160, 120);
        PanesBoundTo(*form, w);
        pane = panes ? panes->rulerPane() : nullptr;
    }
    TPaper& doc() const { return *w->document(); }
    void run(const char* action)
    {
        form->updateActions();
        form->actionByName(action)->trigger();
        pane->UpdateRulerView();
    }
    static void click(TItemPicker* b)
    {
        ASSERT_TRUE(b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }
};

// The buttons make a row across the top of the pane, snap, display and edit from the left, the
// floor and walls after a gap, delete at the right end; the list fills the pane under them.
TEST(RulerPane, TheButtonsRunAcrossTheTopAboveTheList)
{
    RulerSession s;
    ASSERT_NE(s.pane, nullptr);
    s.pane->resize(240, 160);
    TRulerPane& p = *s.pane;
    const std::vector<QWidget*> row{p.SnapButton(), p.DisplayButton(), p.EditButton(), p.PlaneButton(0),
                                    p.PlaneButton(1), p.PlaneButton(2)};
    // 18 x 16 each, side by side from x 2, the planes after a button's gap; delete at the right
    // edge however wide the pane.
    const int lefts[6] = {2, 20, 38, 74, 92, 110};
    for (size_t i = 0; i < row.size(); ++i) EXPECT_EQ(row[i]->geometry(), QRect(lefts[i], 2, 18, 16)) << i;
    EXPECT_EQ(p.DeleteButton()->geometry(), QRect(p.width() - 18, 2, 18, 16));
    const QRect list = static_cast<QWidget*>(p.List())->geometry();
    EXPECT_EQ(list.top(), 20);
    EXPECT_EQ(list.bottom(), p.height() - 1);
    EXPECT_EQ(list.width(), p.width());
}

TEST(RulerPane, DisplayAndEditButtonsFollowTheActiveRuler)
{
    RulerSession s;
    ASSERT_NE(s.pane, nullptr);
    ASSERT_NE(s.w, nullptr);
    s.run("actRlrParallel");
    const TRulerData* r = s.doc().getActiveRulerData();
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->visible());
    EXPECT_TRUE(s.pane->DisplayButton()->Down());
    EXPECT_TRUE(s.pane->EditButton()->isEnabled());
    // A parallel ruler has no planes to snap to.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(s.pane->PlaneButton(i)->isEnabled()) << i;

    // The edit mode is the ruler tool; hiding the ruler ends it and the tool before comes back.
    const TToolDetail before = s.form->toolSelection().toolMode();
    RulerSession::click(s.pane->EditButton());
    EXPECT_EQ(s.form->toolSelection().toolMode(), tdRuler);
    EXPECT_TRUE(s.pane->EditButton()->Down());
    const uint32_t events = s.doc().__getEventMngr()->getUndoCnt();
    RulerSession::click(s.pane->DisplayButton());
    EXPECT_FALSE(s.doc().getActiveRulerData()->visible());
    EXPECT_FALSE(s.pane->DisplayButton()->Down());
    EXPECT_EQ(s.doc().__getEventMngr()->getUndoCnt(), events + 1);
    EXPECT_EQ(s.form->toolSelection().toolMode(), before);
    EXPECT_FALSE(s.pane->EditButton()->Down());
    EXPECT_FALSE(s.pane->EditButton()->isEnabled());
    EXPECT_FALSE(s.pane->DeleteButton()->isEnabled());
    RulerSession::click(s.pane->DisplayButton());
    EXPECT_TRUE(s.doc().getActiveRulerData()->visible());

    // Snapping to rulers switched and back, the button showing it.
    const bool snap = s.w->paneSnapRuler();
    EXPECT_EQ(s.pane->SnapButton()->Down(), snap);
    for (bool expected : {!snap, snap}) {
        RulerSession::click(s.pane->SnapButton());
        EXPECT_EQ(s.w->paneSnapRuler(), expected);
        EXPECT_EQ(s.pane->SnapButton()->Down(), expected);
    }
}

TEST(RulerPane, APerspectiveRulerSnapsToOnePlaneAtATime)
{
    RulerSession s;
    ASSERT_NE(s.pane, nullptr);
    ASSERT_NE(s.w, nullptr);
    s.run("actRlrTwoPointPers");
    auto* pers = dynamic_cast<TPerspectiveData*>(s.doc().getActiveRulerData());
    ASSERT_NE(pers, nullptr);
    const struct {
        int plane;
        TPersSnapStateSet state;
        bool down;
    } steps[] = {
        {0, pssFloor, true},   // the floor
        {0, 0, false},         // again: off
        {1, pssWall1, true},   // wall 1
        {2, pssWall2, true},   // wall 2 takes over from wall 1
    };
    for (const auto& st : steps) {
        RulerSession::click(s.pane->PlaneButton(st.plane));
        EXPECT_EQ(pers->snapState(), st.state) << st.plane;
        EXPECT_EQ(s.pane->PlaneButton(st.plane)->Down(), st.down) << st.plane;
    }
    EXPECT_FALSE(s.pane->PlaneButton(1)->Down());
}

}  // namespace
