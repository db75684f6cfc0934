// The default layer keys and a rebound one, through the real main window and the layer commands.
#include <gtest/gtest.h>

#include "shell/shortcut_setup_model.h"
#include "tests/shell/document_menus_fixture.h"

namespace {

using namespace doc_menus;

void Focus(GuiSession& s, TDrawWindow* w)
{
    s.form->activateWindow();
    w->canvas()->setFocus();
    QApplication::processEvents();
}

// Shift+Ctrl+E merges the visible layers keeping transparency, as the menu entry of that name does.
TEST(ShortcutLayerKeys, ShiftCtrlEMergesKeepingTransparency)
{
    GuiSession keyed, direct, flattened;
    TDrawWindow* w = PreparedWindow(keyed);
    TDrawWindow* d = PreparedWindow(direct);
    TDrawWindow* f = PreparedWindow(flattened);
    ASSERT_TRUE(w && d && f);
    // The white ground hidden, so that keeping transparency shows.
    for (TDrawWindow* x : {w, d, f}) {
        std::lock_guard lk(x->documentLock());
        x->document()->getLayerData(0)->setVisible(false);
    }
    Focus(keyed, w);
    QTest::keyClick(w->canvas(), Qt::Key_E, Qt::ShiftModifier | Qt::ControlModifier);
    ASSERT_TRUE(d->doBindAll(true, kVramMixVersionCurrent));
    ASSERT_TRUE(f->doBindAll(false, kVramMixVersionCurrent));
    ASSERT_TRUE(GuiSession::settle(w) && GuiSession::settle(d) && GuiSession::settle(f));
    EXPECT_LT(w->document()->getLayerCount(), 3);
    EXPECT_EQ(State(w, true), State(d, true));
    EXPECT_NE(State(w, true), State(f, true));
}

TEST(ShortcutLayerKeys, NewLayerReboundToF7)
{
    GuiSession s;
    TDrawWindow* w = PreparedWindow(s);
    ASSERT_NE(w, nullptr);
    ScriptedDialogs dialogs;
    dialogs.newLayer = TNewLayerValue{};
    s.form->setDocumentDialogs(&dialogs);
    s.form->setShortCutSetupDialog([](CShortCutMngr& table) {
        TShortCutSetupModel m;
        m.open(table);
        m.selectGroup(smMenu, sbLayer);
        for (size_t i = 0; i < m.lines().size(); ++i)
            if (m.lines()[i].name == "新規レイヤ") m.selectLine(int(i));
        m.keyDown(0x76, false, false, false);  // F7, "等倍表示"'s until now
        m.resolveDuplicate();
        m.accept(table);
        return 1;
    });
    ASSERT_EQ(s.form->editShortCuts(), 1);
    Focus(s, w);
    const int32_t layers = w->document()->getLayerCount();
    w->ChangeZoom(54000, false);
    QTest::keyClick(w->canvas(), Qt::Key_F7);
    EXPECT_EQ(w->document()->getLayerCount(), layers + 1);
    EXPECT_EQ(dialogs.asked, 1);
    EXPECT_EQ(w->view().FViewScale, 54000);  // F7 no longer resets the zoom
    QTest::keyClick(w->canvas(), Qt::Key_N, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(w->document()->getLayerCount(), layers + 1);  // its old key is free now
    s.form->setDocumentDialogs(nullptr);
}

}  // namespace
