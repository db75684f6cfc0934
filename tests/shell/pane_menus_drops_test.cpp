// The layer, mask, ruler, brush and swatch panes in the main window: an item dragged onto a pane's new button is
// copied and onto its delete button deleted, each in one undo step and without a question; the
// panes' menus run the main window's commands, show their state and set the lists' layouts.
#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include "controls/ui/dock_float_form.h"
#include "controls/ui/drop_button.h"
#include "controls/ui/layer_list_view.h"
#include "controls/ui/mask_ruler_list_view.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/paper.h"
#include "document/undo_mngr.h"
#include "palette/ui/palette_panes.h"
#include "palette/ui/preset_list_views.h"
#include "palette/ui/preset_panes.h"
#include "palette/ui/tool_form.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/pane_points.h"

namespace {

struct PaneSession : GuiSession {
    TPalettePanes* panes = nullptr;
    TDrawWindow* w = nullptr;

    PaneSession()
    {
        AppProfile().FloatFormCount = 0;
        panes = WaitForPanes(*form);
        w = newDocument(120, 90);
        PanesBoundTo(*form, w);
    }
    TPaper& doc() const { return *w->document(); }
    int32_t undos() const { return doc().getUndoMngr()->getUndoCnt(); }
    int32_t rulers() const { return doc().Rulers().getRulerCount(); }
    void show(TPaneId id, QPoint at = {40, 40}) const { ShowPaneAt(*panes, id, at); }
};

// Presses on a row, leaves it over another (the drag begins there) and lets go over the button.
void DragRowOnto(TkVListView* list, int32_t row, QWidget* button, Qt::KeyboardModifiers mods = {})
{
    const QPoint from = RowPoint(list, row);
    const QPoint to = list->mapFromGlobal(button->mapToGlobal(button->rect().center()));
    QTest::mousePress(list, Qt::LeftButton, mods, from);
    QTest::mouseMove(list, RowPoint(list, row > 0 ? row - 1 : row + 1), mods);
    QTest::mouseMove(list, to, mods);
    QTest::mouseRelease(list, Qt::LeftButton, mods, to);
    QApplication::processEvents();
}

TEST(PaneDrops, ALayerDraggedOntoNewIsCopiedAndOntoDeleteIsDeletedInOneUndoStepEach)
{
    PaneSession s;
    ASSERT_NE(s.panes, nullptr);
    ASSERT_NE(s.w, nullptr);
    s.show(pidLayer);
    TLayerPane* pane = s.panes->layerPane();
    TLayerListView* list = pane->List();
    // One layer: nothing may be dragged onto delete.
    EXPECT_FALSE(pane->DeleteButton()->isEnabled());
    QTest::mouseClick(pane->NewButton(), Qt::LeftButton);
    QTest::mouseClick(pane->NewButton(), Qt::LeftButton);
    ASSERT_EQ(s.doc().getLayerCount(), 3);
    ASSERT_EQ(s.doc().ActiveLayer(), 2);
    const int32_t bottom = s.doc().__getLayerMngr()->getLayer(0)->getUniqueID();

    // The bottom layer, not the active one, goes: one step, no question.
    int32_t before = s.undos();
    DragRowOnto(list, list->LayerToRow(0), pane->DeleteButton());
    ASSERT_EQ(s.doc().getLayerCount(), 2);
    for (int32_t i = 0; i < 2; ++i) EXPECT_NE(s.doc().__getLayerMngr()->getLayer(i)->getUniqueID(), bottom);
    EXPECT_EQ(s.undos(), before + 1);
    EXPECT_TRUE(s.questions.empty());

    // A copy drag carries the lower layer while the upper one stays active: the lower one is
    // copied, above itself.
    const int32_t lower = s.doc().__getLayerMngr()->getLayer(0)->getUniqueID();
    const int32_t upper = s.doc().__getLayerMngr()->getLayer(1)->getUniqueID();
    list->setSelectIndex(list->LayerToRow(1));
    ASSERT_EQ(s.doc().ActiveLayer(), 1);
    before = s.undos();
    DragRowOnto(list, list->LayerToRow(0), pane->NewButton(), Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(s.doc().getLayerCount(), 3);
    EXPECT_EQ(s.doc().__getLayerMngr()->getLayer(0)->getUniqueID(), lower);
    EXPECT_EQ(s.doc().__getLayerMngr()->getLayer(2)->getUniqueID(), upper);
    EXPECT_EQ(s.doc().ActiveLayer(), 1);
    EXPECT_EQ(s.undos(), before + 1);
    EXPECT_EQ(list->ItemCount(), 3);
}

TEST(PaneDrops, MasksAndRulersDraggedOntoTheirButtons)
{
    PaneSession s;
    ASSERT_NE(s.panes, nullptr);
    ASSERT_NE(s.w, nullptr);
    s.show(pidMask);
    TMaskPane* masks = s.panes->maskPane();
    // A second mask holding a selection (an empty one has nothing to copy).
    QTest::mouseClick(masks->NewButton(), Qt::LeftButton);
    s.form->updateActions();
    s.form->actionByName("ActSelAll")->trigger();
    const int32_t m = s.doc().getMaskCount();
    ASSERT_GE(m, 2);
    DragRowOnto(masks->List(), m - 1, masks->NewButton());
    ASSERT_EQ(s.doc().getMaskCount(), m + 1);
    DragRowOnto(masks->List(), m, masks->DeleteButton());
    EXPECT_EQ(s.doc().getMaskCount(), m);
    EXPECT_TRUE(s.questions.empty());

    s.show(pidRuler, {320, 40});
    TRulerPane* rulers = s.panes->rulerPane();
    const int32_t r = s.rulers();
    s.form->updateActions();
    s.form->actionByName("actRlrParallel")->trigger();
    s.form->updateActions();
    s.form->actionByName("actRlrRadiant")->trigger();
    ASSERT_EQ(s.rulers(), r + 2);
    rulers->UpdateRulerView();
    ASSERT_TRUE(rulers->DeleteButton()->isEnabled());
    // The radiant ruler goes, the parallel one stays.
    const TRulerData* kept = s.doc().Rulers().getRulerData(r);
    DragRowOnto(rulers->List(), r + 1, rulers->DeleteButton());
    ASSERT_EQ(s.rulers(), r + 1);
    EXPECT_EQ(s.doc().Rulers().getRulerData(r), kept);
    EXPECT_TRUE(s.questions.empty());
}

TEST(PaneDrops, ABrushDraggedOntoNewIsCopiedAndOntoDeleteGoesWithoutAQuestion)
{
    PaneSession s;
    ASSERT_NE(s.panes, nullptr);
    s.show(pidBrushList, {320, 300});
    auto* pane = static_cast<TBrushPane*>(s.panes->view(pidBrushList));
    ASSERT_NE(pane, nullptr);
    TPenMethodListView* list = pane->List();
    ASSERT_TRUE(list->DuplicateItem(list, -1, list->SelectIndex(), true));
    const int32_t n = list->ItemCount();
    ASSERT_GE(n, 2);
    const std::string name = list->GetItemName(n - 1);
    DragRowOnto(list, n - 1, pane->NewButton());
    ASSERT_EQ(list->ItemCount(), n + 1);
    EXPECT_EQ(list->GetItemName(n), name);
    DragRowOnto(list, n, pane->DeleteButton());
    EXPECT_EQ(list->ItemCount(), n);
    EXPECT_TRUE(s.questions.empty());
}

TEST(PaneDrops, SwatchButtonsAppendTheDrawingColourCopyADraggedSwatchAndDeleteOneOnlyWhileDragged)
{
    PaneSession s;
    ASSERT_NE(s.panes, nullptr);
    s.show(pidSwatch, {320, 300});
    auto* pane = static_cast<TSwatchPane*>(s.panes->view(pidSwatch));
    ASSERT_NE(pane, nullptr);
    TSwatchListView* list = pane->List();
    auto rgb = [list](int32_t row) {
        const TColor32 c = list->GetItemColor(row);
        return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
    };
    EXPECT_TRUE(pane->NewButton()->isEnabled());
    EXPECT_FALSE(pane->DeleteButton()->isEnabled());

    // New appends the drawing colour, opaque, and leaves it the drawing colour.
    s.form->toolForm()->setForegroundColor(0x123456);
    const int32_t n = list->GetItemCount();
    QTest::mouseClick(pane->NewButton(), Qt::LeftButton);
    ASSERT_EQ(list->GetItemCount(), n + 1);
    EXPECT_EQ(rgb(n), 0x123456u);
    EXPECT_EQ(list->GetItemColor(n).a, 255);
    EXPECT_EQ(s.form->toolForm()->ForegroundColor(), 0x123456u);

    // A swatch dragged onto new is copied to the end; the one it came from stays. The list shows
    // its end now.
    ASSERT_GE(n, 2);
    const uint32_t last = rgb(n - 1);
    ASSERT_NE(last, 0x123456u);
    const QPoint toNew = list->mapFromGlobal(pane->NewButton()->mapToGlobal(pane->NewButton()->rect().center()));
    QTest::mousePress(list, Qt::LeftButton, {}, CellPoint(list, n - 1));
    QTest::mouseMove(list, CellPoint(list, n));
    QTest::mouseMove(list, toNew);
    QTest::mouseRelease(list, Qt::LeftButton, {}, toNew);
    QApplication::processEvents();
    ASSERT_EQ(list->GetItemCount(), n + 2);
    EXPECT_EQ(rgb(n + 1), last);
    EXPECT_EQ(rgb(n - 1), last);
    EXPECT_EQ(rgb(n), 0x123456u);
    EXPECT_FALSE(pane->DeleteButton()->isEnabled());

    // Delete is offered during the drag only, and takes the dragged swatch without a question.
    const QPoint from = CellPoint(list, n);
    const QPoint to = list->mapFromGlobal(pane->DeleteButton()->mapToGlobal(pane->DeleteButton()->rect().center()));
    QTest::mousePress(list, Qt::LeftButton, {}, from);
    QTest::mouseMove(list, CellPoint(list, n - 1));
    EXPECT_TRUE(pane->DeleteButton()->isEnabled());
    QTest::mouseMove(list, to);
    QTest::mouseRelease(list, Qt::LeftButton, {}, to);
    QApplication::processEvents();
    ASSERT_EQ(list->GetItemCount(), n + 1);
    EXPECT_EQ(rgb(n - 1), last);
    EXPECT_EQ(rgb(n), last);
    EXPECT_FALSE(pane->DeleteButton()->isEnabled());
    EXPECT_TRUE(s.questions.empty());

    // While the layer is transformed the pane takes nothing.
    ASSERT_NE(s.w, nullptr);
    s.form->updateActions();
    s.form->actionByName("ActLyrTrans")->trigger();
    ASSERT_TRUE(s.w->isFreeTransform());
    EXPECT_FALSE(pane->NewButton()->isEnabled());
    EXPECT_FALSE(list->isEnabled());
    QTest::keyClick(s.w->canvas(), Qt::Key_Escape);
    ASSERT_FALSE(s.w->isFreeTransform());
    EXPECT_TRUE(pane->NewButton()->isEnabled());
    EXPECT_TRUE(list->isEnabled());
}

QAction* ItemCalled(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions()) {
        if (a->text() == text) return a;
        if (a->menu())
            if (QAction* inner = ItemCalled(a->menu(), text)) return inner;
    }
    return nullptr;
}

QAction* Open(QMenu* menu, const char* caption)
{
    emit menu->aboutToShow();
    return ItemCalled(menu, QString::fromUtf8(caption).section(QLatin1Char('\t'), 0, 0));
}

TEST(PaneMenus, TheLayerAndMaskMenusRunTheMainWindowsCommandsAndShowTheirState)
{
    PaneSession s;
    ASSERT_NE(s.panes, nullptr);
    ASSERT_NE(s.w, nullptr);
    TLayerPane* pane = s.panes->layerPane();
    QMenu* menu = pane->PopupMenu();
    ASSERT_NE(menu, nullptr);
    // Every command item carries its command's caption, without the shortcut the main menu shows.
    QAction* dup = s.form->actionByName("ActLyrDup");
    QAction* item = Open(menu, dup->text().toUtf8().constData());
    ASSERT_NE(item, nullptr);
    QAction* layerNew = Open(menu, s.form->actionByName("ActLyrNew")->text().toUtf8().constData());
    ASSERT_NE(layerNew, nullptr);
    EXPECT_FALSE(layerNew->text().contains(QLatin1Char('\t')));
    EXPECT_TRUE(item->isEnabled());
    // The last layer cannot go: its item is off like the command.
    QAction* del = Open(menu, s.form->actionByName("ActLyrDel")->text().toUtf8().constData());
    ASSERT_NE(del, nullptr);
    EXPECT_FALSE(del->isEnabled());
    const int32_t before = s.undos();
    item->trigger();
    EXPECT_EQ(s.doc().getLayerCount(), 2);
    EXPECT_EQ(s.undos(), before + 1);
    EXPECT_EQ(pane->List()->ItemCount(), 2);
    EXPECT_TRUE(Open(menu, s.form->actionByName("ActLyrDel")->text().toUtf8().constData())->isEnabled());

    // The protection item is checked as the layer is protected.
    QAction* protect = Open(menu, s.form->actionByName("ActLyrProtectA")->text().toUtf8().constData());
    ASSERT_NE(protect, nullptr);
    EXPECT_FALSE(protect->isChecked());
    protect->trigger();
    EXPECT_TRUE(s.doc().getActiveLayerData()->MaskProtected());
    EXPECT_TRUE(Open(menu, s.form->actionByName("ActLyrProtectA")->text().toUtf8().constData())->isChecked());

    // Layouts: the list takes the one chosen and the menu checks it.
    Open(menu, "リスト(大)を表示(&4)")->trigger();
    EXPECT_EQ(pane->List()->ListType(), lvListL);
    EXPECT_TRUE(Open(menu, "リスト(大)を表示(&4)")->isChecked());
    EXPECT_FALSE(Open(menu, "テキストを表示(&1)")->isChecked());

    // A right click on the list opens the pane's menu.
    QMenu* shown = nullptr;
    SetMenuExecutor([&](QMenu& m, QPoint) { return shown = &m, nullptr; });
    QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(20, 20), pane->List()->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(pane->List(), &right);
    SetMenuExecutor(nullptr);
    EXPECT_EQ(shown, menu);

    // The mask menu makes a mask from the command and lays its list out as icons.
    TMaskPane* masks = s.panes->maskPane();
    const int32_t m = s.doc().getMaskCount();
    Open(masks->PopupMenu(), s.form->actionByName("ActMaskNew")->text().toUtf8().constData())->trigger();
    EXPECT_EQ(s.doc().getMaskCount(), m + 1);
    Open(masks->PopupMenu(), "アイコン(大)を表示(&4)")->trigger();
    EXPECT_EQ(masks->List()->ListType(), lvIconL);

    // Without a document the submenus that act on it are off.
    for (TDrawWindow* win : s.form->drawWindows()) win->setModified(false);
    s.form->execute(cmdFileClose);
    QApplication::processEvents();
    emit menu->aboutToShow();
    for (const char* sub : {"透明部分(&A)", "変形(&T)", "表示(&V)"})
        EXPECT_FALSE(ItemCalled(menu, QString::fromUtf8(sub))->isEnabled()) << sub;
}

TEST(PaneMenus, TheRulerMenuMakesRulersAndLaysTheListOut)
{
    PaneSession s;
    ASSERT_NE(s.panes, nullptr);
    ASSERT_NE(s.w, nullptr);
    TRulerPane* pane = s.panes->rulerPane();
    QMenu* menu = pane->PopupMenu();
    ASSERT_NE(menu, nullptr);
    const int32_t r = s.rulers();
    if (r == 0) {
        EXPECT_FALSE(Open(menu, "削除(&E)")->isEnabled());
    }
    Open(menu, "平行線(&R)")->trigger();
    Open(menu, "3点透視(&H)")->trigger();
    EXPECT_EQ(s.rulers(), r + 2);
    EXPECT_EQ(pane->List()->ItemCount(), r + 2);
    ASSERT_TRUE(Open(menu, "複製(&D)")->isEnabled());
    Open(menu, "複製(&D)")->trigger();
    EXPECT_EQ(s.rulers(), r + 3);
    // Icons run top-down, list rows bottom-up.
    Open(menu, "リストを表示(&2)")->trigger();
    EXPECT_EQ(pane->List()->ListType(), lvListM);
    EXPECT_EQ(pane->List()->Direction(), lvdBottomUp);
    EXPECT_TRUE(Open(menu, "リストを表示(&2)")->isChecked());
    Open(menu, "アイコンを表示(&1)")->trigger();
    EXPECT_EQ(pane->List()->ListType(), lvIconM);
    EXPECT_EQ(pane->List()->Direction(), lvdTopDown);
}

}  // namespace
