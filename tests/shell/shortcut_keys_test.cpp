// Keys through the real main window: the shortcut table decides, the document window and the
// palette take their keys first, and a changed binding holds at once.
#include <QDoubleSpinBox>
#include <QDockWidget>
#include <QKeyEvent>

#include "document/layer_data.h"
#include "document/paper.h"

#include <gtest/gtest.h>

#include "controls/ui/layer_list_view.h"
#include "palette/tool_selection.h"
#include "palette/ui/layer_pane.h"
#include "palette/ui/palette_panes.h"
#include "shell/shortcut_setup_model.h"
#include "tests/shell/replay_check.h"

namespace {

void Focus(GuiSession& s, TDrawWindow* w)
{
    s.form->activateWindow();
    w->canvas()->setFocus();
    QApplication::processEvents();
}

TEST(ShortcutKeys, CtrlZUndoes)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(200, 150);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(GuiSession::settle(w));
    const std::vector<uint32_t> blank = MergedRGB(w);
    GuiSession::drag(w, {QPoint(20, 20), QPoint(120, 60), QPoint(160, 120)});
    ASSERT_TRUE(GuiSession::settle(w));
    ASSERT_NE(MergedRGB(w), blank);
    Focus(s, w);
    QTest::keyClick(w->canvas(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(MergedRGB(w), blank);
    QTest::keyClick(w->canvas(), Qt::Key_Y, Qt::ControlModifier);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_NE(MergedRGB(w), blank);
}

TEST(ShortcutKeys, ToolKeyStepsThroughItsTools)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(64, 48);
    ASSERT_NE(w, nullptr);
    Focus(s, w);
    AppProfile().ToolFindNext = true;
    std::vector<int> seen{ToolDetailToCommand(TToolDetail(s.form->tool().FToolMode))};
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(w->canvas(), Qt::Key_A);
        seen.push_back(ToolDetailToCommand(TToolDetail(s.form->tool().FToolMode)));
    }
    EXPECT_EQ(seen, (std::vector<int>{512, 513, 514, 512}));
    // Without cycling the key selects the tool it remembers (at a first start its kind's first
    // tool) and Shift steps on.
    AppProfile().ToolFindNext = false;
    QTest::keyClick(w->canvas(), Qt::Key_S);
    EXPECT_EQ(s.form->tool().FToolMode, tdEraser5);
    const TToolDetail next = s.form->toolSelection().keys().nextDetail(tdEraser5);
    ASSERT_NE(next, tdEraser5);
    QTest::keyClick(w->canvas(), Qt::Key_S, Qt::ShiftModifier);
    EXPECT_EQ(s.form->tool().FToolMode, next);
    QTest::keyClick(w->canvas(), Qt::Key_S);
    EXPECT_EQ(s.form->tool().FToolMode, next);
    QTest::keyClick(w->canvas(), Qt::Key_A);
    EXPECT_EQ(s.form->tool().FToolMode, tdPencil5);
}

TEST(ShortcutKeys, AltBracketsSelectTheShownLayerAboveAndBelow)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(64, 48);
    ASSERT_NE(w, nullptr);
    TPaper& p = *w->document();
    {
        std::lock_guard lk(w->documentLock());
        ASSERT_TRUE(p.eventLayerAdd(p.getActiveFlow(), LM_STD, true));
        ASSERT_TRUE(p.eventLayerAdd(p.getActiveFlow(), LM_STD, true));
        p.EventLayerActive(&p.getActiveFlow(), 0);
    }
    ASSERT_EQ(p.getLayerCount(), 3);
    ASSERT_NE(s.form->palettePanes(), nullptr);
    s.form->palettePanes()->LayersChanged();
    // The layer list shows at once the highlight that the next edit's refresh would show.
    TLayerListView* list = s.form->palettePanes()->layerPane()->List();
    Focus(s, w);
    struct Step {
        Qt::Key key;
        int32_t active;
    } steps[] = {{Qt::Key_BracketRight, 1}, {Qt::Key_BracketRight, 2}, {Qt::Key_BracketRight, 2},
                 {Qt::Key_BracketLeft, 1}};
    for (const Step& st : steps) {
        QTest::keyClick(w->canvas(), st.key, Qt::AltModifier);
        EXPECT_EQ(p.ActiveLayer(), st.active);
        const QImage shown = list->grab().toImage();
        s.form->palettePanes()->LayersChanged();
        EXPECT_EQ(list->grab().toImage(), shown) << st.active;
    }
}

// Ctrl+] and Ctrl+[ move the active layer through the layer pane's list: one place up or down,
// nothing past either end, each move one undo step.
TEST(ShortcutKeys, CtrlBracketsMoveTheActiveLayerUpAndDown)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(64, 48);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(s.form->palettePanes(), nullptr);
    TPaper& p = *w->document();
    {
        std::lock_guard lk(w->documentLock());
        ASSERT_TRUE(p.eventLayerAdd(p.getActiveFlow(), LM_STD, true));
        ASSERT_TRUE(p.eventLayerAdd(p.getActiveFlow(), LM_STD, true));
        p.EventLayerActive(&p.getActiveFlow(), 0);
    }
    s.form->palettePanes()->LayersChanged();
    auto order = [&] {
        std::vector<std::string> names;
        for (int32_t i = 0; i < p.getLayerCount(); ++i) names.push_back(p.getLayerData(i)->Caption());
        return names;
    };
    const std::vector<std::string> start = order();
    ASSERT_EQ(start.size(), 3u);
    const std::string moved = start[0];
    Focus(s, w);
    struct Step {
        Qt::Key key;
        int32_t at;
    } steps[] = {{Qt::Key_BracketRight, 1}, {Qt::Key_BracketRight, 2}, {Qt::Key_BracketRight, 2},
                 {Qt::Key_BracketLeft, 1}, {Qt::Key_BracketLeft, 0}, {Qt::Key_BracketLeft, 0}};
    for (const Step& st : steps) {
        QTest::keyClick(w->canvas(), st.key, Qt::ControlModifier);
        ASSERT_TRUE(GuiSession::settle(w));
        EXPECT_EQ(p.getLayerData(st.at)->Caption(), moved) << st.at;
        EXPECT_EQ(p.ActiveLayer(), st.at);
    }
    EXPECT_EQ(order(), start);
    QTest::keyClick(w->canvas(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(p.getLayerData(1)->Caption(), moved);
}

TEST(ShortcutKeys, HeldKeyInANumberFieldLeavesTheLayer)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(100, 80);
    ASSERT_NE(w, nullptr);
    GuiSession::drag(w, {QPoint(10, 10), QPoint(60, 40), QPoint(90, 70)});
    ASSERT_TRUE(GuiSession::settle(w));
    const std::vector<uint32_t> painted = MergedRGB(w);
    // A number field of a pane of the main window has the focus; Delete and Backspace are held.
    auto* dock = new QDockWidget(s.form.get());
    auto* field = new QDoubleSpinBox(dock);
    field->setRange(0, 1000);
    field->setValue(123);
    dock->setWidget(field);
    s.form->addDockWidget(Qt::RightDockWidgetArea, dock);
    dock->show();
    field->setFocus();
    QApplication::processEvents();
    for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace})
        for (int i = 0; i < 5; ++i) {
            QKeyEvent over(QEvent::ShortcutOverride, key, Qt::NoModifier, QString(), i > 0);
            QApplication::sendEvent(field, &over);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), i > 0);
            QApplication::sendEvent(field, &press);
        }
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(MergedRGB(w), painted);
    // Pressed on the canvas, Delete is the window's own key and clears the layer.
    Focus(s, w);
    QTest::keyClick(w->canvas(), Qt::Key_Delete);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_NE(MergedRGB(w), painted);
}

TEST(ShortcutKeys, KeyboardOnlyCommandsOfTheWindow)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(64, 48);
    ASSERT_NE(w, nullptr);
    Focus(s, w);
    const int32_t layers = w->document()->getLayerCount();
    QTest::keyClick(w->canvas(), Qt::Key_N, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(w->document()->getLayerCount(), layers + 1);
    // The canvas zoom keys fit the window to the new size.
    const int32_t scale = w->view().FViewScale;
    const QSize size = w->size();
    QTest::keyClick(w->canvas(), Qt::Key_Plus, Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier);
    EXPECT_GT(w->view().FViewScale, scale);
    EXPECT_GT(w->width(), size.width());
    QTest::keyClick(w->canvas(), Qt::Key_Minus, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(w->view().FViewScale, scale);
    EXPECT_EQ(w->size(), size);
}

TEST(ShortcutKeys, ReboundKeyHoldsAtOnce)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(300, 200);
    ASSERT_NE(w, nullptr);
    Focus(s, w);
    const int32_t scale = w->view().FViewScale;
    // "拡大表示" takes F11 in the setup dialog; F5, one of its keys, is removed.
    s.form->setShortCutSetupDialog([](CShortCutMngr& table) {
        TShortCutSetupModel m;
        m.open(table);
        m.selectGroup(smMenu, sbView);
        for (size_t i = 0; i < m.lines().size(); ++i)
            if (m.lines()[i].shortcut == "F5") m.selectLine(int(i));
        m.keyDown(0x7A, false, false, false);  // F11
        m.commit();
        m.accept(table);
        return 1;
    });
    EXPECT_EQ(s.form->editShortCuts(), 1);
    EXPECT_TRUE(std::filesystem::exists(s.dir + "/keyConfig.ksl"));
    QTest::keyClick(w->canvas(), Qt::Key_F5);
    EXPECT_EQ(w->view().FViewScale, scale);
    QTest::keyClick(w->canvas(), Qt::Key_F11);
    EXPECT_GT(w->view().FViewScale, scale);
    // The menu shows the first key still: Ctrl with the keypad plus.
    EXPECT_TRUE(s.form->action(208)->text().endsWith(QString::fromUtf8("\tCtrl+Num++"))) << s.form->action(208)->text().toStdString();
    // The same keys from the keypad and the main keyboard.
    const int32_t before = w->view().FViewScale;
    QTest::keyClick(w->canvas(), Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_LT(w->view().FViewScale, before);
    QTest::keyClick(w->canvas(), Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(w->view().FViewScale, before);
}

}  // namespace
