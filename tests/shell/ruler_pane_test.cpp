// The ruler pane's buttons in the main window: snapping to rulers, the active ruler shown and
// hidden (recorded), the ruler edit mode that hiding the ruler ends or another ruler chosen in the
// list ends, the one snap plane of a perspective ruler, and the opacity bar of the ruler frame the
// edit mode shows.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include <QAction>
#include <QLabel>
#include <QTest>

#include "aids/ruler_data.h"
#include "aids/ruler_pers.h"
#include "controls/ui/dock_float_form.h"
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/drop_button.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/mask_ruler_list_view.h"
#include "document/paper.h"
#include "document/undo_mngr.h"
#include "events/event_mngr.h"
#include "palette/tool_selection.h"
#include "palette/ui/option_view.h"
#include "palette/ui/palette_panes.h"
#include "palette/ui/tool_form.h"
#include "palette/ui/transform_ruler_frames.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/pane_points.h"
#include "tests/shell/system_input.h"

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

// Another ruler chosen in the list ends the ruler edit mode, whichever kind it is; a ruler of
// lines also lets go of the snap plane held for perspective rulers, which a perspective ruler keeps.
TEST(RulerPane, ChoosingAnotherRulerEndsRulerEditing)
{
    RulerSession s;
    ASSERT_NE(s.pane, nullptr);
    ASSERT_NE(s.w, nullptr);
    TOptionView* view = s.palette()->OptionView();
    std::string editing;
    GetToolDetailName(tdRuler, editing);
    auto active = [&] { return s.doc().__getRulerMngr()->activeIndex(); };
    s.run("actRlrTwoPointPers");
    const int32_t twoPoint = active();
    RulerSession::click(s.pane->PlaneButton(0));
    ASSERT_TRUE(s.pane->PlaneButton(0)->Down());
    s.run("actRlrParallel");
    const int32_t parallel = active();
    s.run("actRlrOnePointPers");
    const int32_t onePoint = active();
    const TToolDetail before = s.form->toolSelection().toolMode();
    const struct {
        int32_t ruler;  // chosen in the list while editing
        bool planeKept;
    } steps[] = {{twoPoint, true}, {onePoint, true}, {parallel, false}};
    for (const auto& st : steps) {
        SCOPED_TRACE(st.ruler);
        RulerSession::click(s.pane->EditButton());
        ASSERT_EQ(s.form->toolSelection().toolMode(), tdRuler);
        ASSERT_EQ(view->caption(), QString::fromStdString(editing));
        const TRect r = s.pane->List()->GetItemRect(st.ruler);
        const TListGeometry& g = s.pane->List()->geometry();
        QTest::mouseClick(s.pane->List(), Qt::LeftButton, {},
                          QPoint(g.inner.Left + (r.Left + r.Right) / 2, g.inner.Top + (r.Top + r.Bottom) / 2));
        ASSERT_EQ(active(), st.ruler);
        EXPECT_FALSE(s.pane->EditButton()->Down());
        EXPECT_EQ(s.form->toolSelection().toolMode(), before);
        EXPECT_NE(view->caption(), QString::fromStdString(editing));
        EXPECT_EQ(s.form->toolOptions()->shown(), TToolOptionForm::eShown::none);
        EXPECT_EQ(s.pane->PlaneButton(0)->Down(), st.planeKept);
    }
}

// The opacity bar of the ruler frame as a person presses and drags it: the value under the
// pointer is shown and previewed on the ruler, and the release records it once, as trunc(p / 100 x
// 255). The bar runs from 1 % at its left end to 100 % 9 pixels short of its right.
TEST(RulerPane, TheRulerFramesOpacityBarTakesThePressedValue)
{
    RulerSession s;
    ASSERT_NE(s.pane, nullptr);
    ASSERT_NE(s.w, nullptr);
    s.run("actRlrParallel");
    TRulerData* r = s.doc().getActiveRulerData();
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(s.doc().Rulers().eventRulerChangeDens(s.doc().__getRulerMngr()->activeIndex(), 153, true));
    RulerSession::click(s.pane->EditButton());
    TFrameOptRuler* f = s.form->toolOptions()->rulerFrame();
    ASSERT_TRUE(f->tbrOpacity->isVisible());
    EXPECT_EQ(f->lblOpacityValue->text(), QStringLiteral("60"));
    TSystemMouse mouse;
    auto undos = [&] { return s.doc().__getEventMngr()->getUndoCnt(); };
    const struct {
        int x;
        int percent;
        uint8_t dens;
    } presses[] = {{10, 5, 15}, {35, 23, 60}, {60, 41, 105}, {80, 55, 141}, {115, 80, 204}, {143, 100, 255}};
    for (const auto& c : presses) {
        SCOPED_TRACE(c.x);
        const uint32_t was = undos();
        mouse.press(f->tbrOpacity, {c.x, 10}, Qt::LeftButton);
        EXPECT_EQ(f->lblOpacityValue->text(), QString::number(c.percent));
        EXPECT_EQ(r->tmpDens(), c.dens);
        mouse.release(f->tbrOpacity, {c.x, 10}, Qt::LeftButton);
        EXPECT_EQ(r->dens(), c.dens);
        EXPECT_EQ(undos(), was + 1);
    }
    // From 60 % dragged across the bar to 80 %: every step previewed, one change recorded.
    ASSERT_TRUE(s.doc().Rulers().eventRulerChangeDens(s.doc().__getRulerMngr()->activeIndex(), 153, true));
    s.form->updateOptionRuler(false);
    ASSERT_EQ(f->lblOpacityValue->text(), QStringLiteral("60"));
    const uint32_t was = undos();
    mouse.press(f->tbrOpacity, {88, 10}, Qt::LeftButton);
    for (const auto& [x, dens] : {std::pair{40, 69}, {10, 15}, {130, 231}, {115, 204}}) {
        mouse.move(f->tbrOpacity, {x, 10});
        EXPECT_EQ(r->tmpDens(), dens) << x;
    }
    EXPECT_EQ(f->lblOpacityValue->text(), QStringLiteral("80"));
    EXPECT_EQ(r->dens(), 153);
    mouse.release(f->tbrOpacity, {115, 10}, Qt::LeftButton);
    EXPECT_EQ(r->dens(), 204);
    EXPECT_EQ(undos(), was + 1);
}

// What the ruler pane shows: its list's picture and the state of every button but snapping (a new
// ruler turns snapping on, which no undo takes back).
struct PaneLook {
    std::vector<uint32_t> list;
    std::vector<std::pair<bool, bool>> buttons;  // enabled, down
    bool operator==(const PaneLook&) const = default;
};

PaneLook Look(TRulerPane& p)
{
    PaneLook l;
    const TMemoryGraphic& img = p.List()->itemImage();
    for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x) l.list.push_back(img.GetPixel(x, y).bgra);
    for (TItemPicker* b : {static_cast<TItemPicker*>(p.DisplayButton()), static_cast<TItemPicker*>(p.EditButton()),
                           static_cast<TItemPicker*>(p.PlaneButton(0)), static_cast<TItemPicker*>(p.PlaneButton(1)),
                           static_cast<TItemPicker*>(p.PlaneButton(2)), static_cast<TItemPicker*>(p.DeleteButton())})
        l.buttons.emplace_back(b->isEnabled(), b->Down());
    return l;
}

// Each list command of the pane and the ruler menu, then Edit > Undo and Edit > Redo: the pane
// shows at once what it showed before the command and after it (the selection, the order of the
// rows, the buttons), with no other document activated in between.
TEST(RulerPane, UndoAndRedoShowTheRulersTheyLeave)
{
    RulerSession s;
    ASSERT_NE(s.pane, nullptr);
    ASSERT_NE(s.w, nullptr);
    ShowPaneAt(*s.panes, pidRuler, {320, 40});
    TRulerPane& pane = *s.pane;
    TRulerListView* list = pane.List();
    // Tall enough for every row.
    pane.DockFloatForm()->resize(pane.DockFloatForm()->width(), 420);
    QApplication::processEvents();
    auto active = [&] { return s.doc().__getRulerMngr()->activeIndex(); };
    auto menu = [&](const char* action) {
        s.form->updateActions();
        QAction* a = s.form->actionByName(action);
        ASSERT_TRUE(a->isEnabled()) << action;
        a->trigger();
    };
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"show the third ruler", [&] { QTest::mouseClick(list, Qt::LeftButton, {}, RowPoint(list, 2)); }},
        {"add", [&] { menu("actRlrParallel"); }},
        {"duplicate", [&] { menu("actRlrDup"); }},
        {"reorder",
         [&] {
             // Pressed on the active row, carried over the next and let go on the one after.
             const int32_t from = active();
             QTest::mousePress(list, Qt::LeftButton, {}, RowPoint(list, from));
             QTest::mouseMove(list, RowPoint(list, from - 1));
             QTest::mouseMove(list, RowPoint(list, from - 2));
             QTest::mouseRelease(list, Qt::LeftButton, {}, RowPoint(list, from - 2));
             QApplication::processEvents();
         }},
        {"delete",
         [&] {
             s.answers.push_back(mrYes);
             RulerSession::click(pane.DeleteButton());
         }},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        const PaneLook before = Look(pane);
        const int32_t undos = s.doc().getUndoMngr()->getUndoCnt();
        st.run();
        ASSERT_EQ(s.doc().getUndoMngr()->getUndoCnt(), undos + 1);
        const PaneLook after = Look(pane);
        ASSERT_NE(after, before);
        menu("ActEditUndo");
        EXPECT_EQ(Look(pane), before);
        menu("ActEditRedo");
        EXPECT_EQ(Look(pane), after);
    }
}

}  // namespace
