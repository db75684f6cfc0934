// The palette's panes in the main window: laid out at the first start, bound to the active
// document, shown and hidden from the Window menu, and found again as they were left at the next
// start; a damaged stored layout gives the default one.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

#include "base/profile.h"
#include "controls/ui/dock_float_form.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/layer_list_view.h"
#include "palette/ui/frame_opt_event.h"
#include "palette/ui/palette_panes.h"
#include "tests/shell/gui_fixture.h"

namespace {

TPalettePanes* WaitForPanes(TMainForm& f)
{
    for (int i = 0; i < 200 && f.palettePanes() == nullptr; ++i) QTest::qWait(5);
    return f.palettePanes();
}

TEST(PalettePanes, DefaultLayoutBindsTheActiveDocumentAndTheWindowMenuTogglesAPane)
{
    GuiSession s;
    AppProfile().FloatFormCount = 0;
    TPalettePanes* panes = WaitForPanes(*s.form);
    ASSERT_NE(panes, nullptr);
    // Three windows at the document area's right edge: navigator, loupe and information; the
    // rulers; the layers and masks.
    EXPECT_EQ(panes->manager().Count(), 3);
    const QRect client = s.form->paneClientRect();
    for (TPaneId id : {pidNavigator, pidRuler, pidLayer}) {
        const TDockFloatForm* f = panes->view(id)->DockFloatForm();
        ASSERT_NE(f, nullptr) << id;
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->frameGeometry().right(), client.right()) << id;
    }
    EXPECT_EQ(panes->view(pidLayer)->DockFloatForm(), panes->view(pidMask)->DockFloatForm());

    TDrawWindow* w = s.newDocument(200, 150);
    ASSERT_NE(w, nullptr);
    QTest::qWait(100);
    EXPECT_EQ(panes->Window(), static_cast<IPaneWindow*>(w));
    EXPECT_EQ(panes->layerPane()->List()->ItemCount(), 1);
    // A layer made from the pane's button is listed at once.
    QTest::mouseClick(panes->layerPane()->NewButton(), Qt::LeftButton);
    EXPECT_EQ(panes->layerPane()->List()->ItemCount(), 2);

    // The Window menu: checked while shown; choosing it collapses the pane, again expands it.
    QAction* layers = s.form->actionByName("actShowLayerWindow");
    s.form->updateActions();
    EXPECT_TRUE(layers->isChecked());
    layers->trigger();
    s.form->updateActions();
    EXPECT_FALSE(layers->isChecked());
    EXPECT_TRUE(panes->view(pidLayer)->DockViewManager()->Collapsed());
    layers->trigger();
    s.form->updateActions();
    EXPECT_TRUE(layers->isChecked());
    // The mask entry brings its tab forward in the same pane.
    s.form->actionByName("actShowSelectWindow")->trigger();
    s.form->updateActions();
    EXPECT_TRUE(s.form->actionByName("actShowSelectWindow")->isChecked());
    EXPECT_FALSE(layers->isChecked());
}

// The Window menu's event log entry shows and hides the log's own window, checked while it shows.
TEST(PalettePanes, TheWindowMenuShowsAndHidesTheEventLog)
{
    GuiSession s;
    ASSERT_NE(s.form->palettePlay(), nullptr);
    const TDockFloatForm* log = s.form->palettePlay()->EventWindow();
    ASSERT_NE(log, nullptr);
    QAction* entry = s.form->actionByName("ActShowEventView");
    ASSERT_NE(entry, nullptr);
    s.form->updateActions();
    ASSERT_TRUE(entry->isEnabled());
    const bool shown = log->isVisible();
    EXPECT_EQ(entry->isChecked(), shown);
    for (bool expected : {!shown, shown}) {
        entry->trigger();
        s.form->updateActions();
        EXPECT_EQ(log->isVisible(), expected);
        EXPECT_EQ(entry->isChecked(), expected);
    }
}

TEST(PalettePanes, ALayoutIsFoundAgainAtTheNextStartAndADamagedOneGivesTheDefault)
{
    QRect moved;
    {
        GuiSession s;
        AppProfile().FloatFormCount = 0;
        TPalettePanes* panes = WaitForPanes(*s.form);
        ASSERT_NE(panes, nullptr);
        // The layer pane goes into a window of its own, collapsed, at a place of the user's.
        TDockFloatForm* f = panes->manager().AddForm();
        panes->manager().RemoveView(panes->view(pidLayer));
        f->DockView(-1, panes->view(pidLayer));
        f->move(150, 120);
        f->ShowMM();
        f->GetPane(0)->setCollapsed(true);
        moved = f->frameGeometry();
        panes->SaveLayout(AppProfile());
    }
    {
        GuiSession s;
        TPalettePanes* panes = WaitForPanes(*s.form);
        ASSERT_NE(panes, nullptr);
        EXPECT_EQ(panes->manager().Count(), 4);
        const TDockFloatForm* f = panes->view(pidLayer)->DockFloatForm();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Count(), 1);
        EXPECT_EQ(f->GetPane(0)->Count(), 1);
        EXPECT_TRUE(f->GetPane(0)->Collapsed());
        EXPECT_EQ(f->frameGeometry().topLeft(), moved.topLeft());
        EXPECT_EQ(panes->view(pidMask)->DockFloatForm()->Count(), 1);
    }
    // Hostile stored values: forty windows, a pane past the table, absurd sizes.
    for (int damage = 0; damage < 3; ++damage) {
        CAppProfile& p = AppProfile();
        if (damage == 0) p.FloatFormCount = 40;
        if (damage == 1) p.FloatForms[0].PaneCount = 17;
        if (damage == 2) p.NavigatorViewParam.Height = 30000;
        GuiSession s;
        TPalettePanes* panes = WaitForPanes(*s.form);
        ASSERT_NE(panes, nullptr);
        EXPECT_EQ(panes->manager().Count(), 3) << damage;
        panes->SaveLayout(AppProfile());
    }
    AppProfile().FloatFormCount = 0;
}

}  // namespace
