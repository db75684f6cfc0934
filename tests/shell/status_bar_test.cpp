// The main window's status bar: seven panels across the bar, the hint panel between the document's
// readouts and the tablet's, and what goes into it: the long part of the hint of the control under
// the pointer, the view's smoothing as a menu turns it, the result of a silent overwrite.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QStatusBar>
#include <QTest>

#include "base/profile.h"
#include "controls/ui/num_popup.h"
#include "palette/ui/layer_pane.h"
#include "palette/ui/palette_panes.h"
#include "shell/command_table.h"
#include "shell/memory_readout.h"
#include "shell/ui/status_panels.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/system_input.h"

namespace {

TEST(StatusBar, SevenPanelsSpanTheBarWithTheHintTakingWhatTheOthersLeave)
{
    GuiSession s;
    auto* bar = dynamic_cast<TStatusPanels*>(s.form->statusBar());
    ASSERT_NE(bar, nullptr);
    struct SCase {
        int width;
        int left[stiCount], wide[stiCount];
    };
    const SCase cases[] = {
        {900, {0, 64, 128, 256, 676, 708, 788}, {64, 64, 128, 420, 32, 80, 112}},
        {480, {0, 64, 128, 256, 256, 288, 368}, {64, 64, 128, 0, 32, 80, 112}},
        // Narrower than the fixed panels: the hint panel has no room, the others keep their widths.
        {300, {0, 64, 128, 256, 256, 288, 368}, {64, 64, 128, 0, 32, 80, 112}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.width);
        bar->resize(c.width, bar->height());
        for (int i = 0; i < stiCount; ++i) {
            const QWidget* panel = s.form->statusPanel(eStatusItem(i));
            EXPECT_EQ(panel->geometry(), QRect(c.left[i], 0, c.wide[i], bar->height())) << i;
            EXPECT_TRUE(panel->isVisibleTo(s.form.get())) << i;
            QRect box;
            if (c.wide[i] > 0) {
                EXPECT_EQ(bar->findStatusPart(QPoint(c.left[i] + c.wide[i] - 1, bar->height() - 1), &box), i);
                EXPECT_EQ(box, panel->geometry());
            }
        }
        EXPECT_EQ(bar->findStatusPart(QPoint(c.left[stiCount - 1] + 112, 0)), TStatusPanels::kNoPanel);
    }
    // Laid out by the window, the bar is as wide as the window.
    s.form->resize(s.form->width() + 100, s.form->height());
    QApplication::processEvents();
    EXPECT_EQ(bar->width(), s.form->width());
    EXPECT_EQ(s.form->statusPanel(stiHint)->width(), bar->width() - 480);
    EXPECT_EQ(s.form->statusPanel(stiTabletMode)->geometry().right(), bar->width() - 1);
}

TEST(StatusBar, TheHintPanelShowsHintsAndResults)
{
    GuiSession s;
    AppProfile().FloatFormCount = 0;
    TPalettePanes* panes = WaitForPanes(*s.form);
    ASSERT_NE(panes, nullptr);
    TDrawWindow* w = s.newDocument(64, 48);
    ASSERT_NE(w, nullptr);
    TSystemMouse mouse;
    QWidget* opacity = panes->layerPane()->OpacityEdit();
    ASSERT_TRUE(opacity->isVisible());
    QWidget* pane = panes->layerPane();
    ASSERT_TRUE(pane->toolTip().isEmpty());

    // Over the opacity field: the long part of its hint; over a place of the pane without one,
    // nothing.
    mouse.move(pane, QPoint(1, 1));
    mouse.move(opacity, QPoint(2, 2));
    EXPECT_EQ(s.form->statusText(stiHint), QString::fromUtf8("レイヤ不透明度を変更"));
    mouse.move(pane, QPoint(1, 1));
    QApplication::processEvents();
    EXPECT_EQ(s.form->statusText(stiHint), QString());

    // The view's smoothing as the menu turns it, kept while the pointer crosses the canvas.
    const bool was = w->enbSmoothZoom();
    s.form->action(cmdViewAA)->trigger();
    const QString aa = QString::fromUtf8(was ? "アンチエイリアス表示 無効" : "アンチエイリアス表示 有効");
    EXPECT_EQ(s.form->statusText(stiHint), aa);
    mouse.move(w, QPoint(10, 10));
    mouse.move(w, QPoint(20, 12));
    QApplication::processEvents();
    EXPECT_EQ(s.form->statusText(stiHint), aa);
    s.form->action(cmdViewAA)->trigger();
    EXPECT_EQ(s.form->statusText(stiHint), QString::fromUtf8(was ? "アンチエイリアス表示 有効" : "アンチエイリアス表示 無効"));

    // The overwrite that asks nothing says where it went.
    AppProfile().silentFileIO = true;
    const std::string path = s.dir + "/quiet.kvi";
    w->setFilePath(path);
    s.form->action(cmdFileSave)->trigger();
    EXPECT_EQ(s.form->statusText(stiHint), QString::fromStdString("上書き保存しました (" + path + ")"));
    AppProfile().silentFileIO = false;
}

// The size panel keeps the kind its menu chose when the view changes: a zoom or a turn shows the
// memory figure again at once, never the paper's size until the next tick of the status timer.
TEST(StatusBar, TheSizePanelKeepsItsKindAsTheViewChanges)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(64, 48);
    ASSERT_NE(w, nullptr);
    QMenu* kinds = s.form->statusMenu(stiReso);
    kinds->actions()[1]->trigger();
    delete kinds;
    const auto shown = [&] {
        uint64_t layers = 0, undo = 0;
        return QString::fromStdString(FormatMemoryReadout("使用メモリ", w->document()->UsedMemory(layers, undo)));
    };
    ASSERT_EQ(s.form->statusText(stiReso), shown());
    for (const int32_t command : {int32_t(cmdViewZoomI), int32_t(cmdViewRot90)}) {
        SCOPED_TRACE(command);
        s.form->action(command)->trigger();
        EXPECT_EQ(s.form->statusText(stiReso), shown());
    }
    EXPECT_EQ(s.form->statusText(stiZoom), QString::fromUtf8("133.3 %"));
    EXPECT_EQ(s.form->statusText(stiRot), QString::fromUtf8("90.0 °"));
}

// A left click on the angle panel opens its menu at the panel's left edge, from the top of the bar
// down where the screen has room, else up from there.
TEST(StatusBar, APanelsMenuOpensAtItsLeftEdgeAtTheTopOfTheBar)
{
    GuiSession s;
    ASSERT_NE(s.newDocument(64, 48), nullptr);
    QWidget* panel = s.form->statusPanel(stiRot);
    const QRect avail = panel->screen()->availableGeometry();
    for (const bool roomBelow : {true, false}) {
        SCOPED_TRACE(roomBelow);
        s.form->setGeometry(avail.left() + 20, avail.top() + 40, 700, roomBelow ? 300 : avail.height() - 60);
        QApplication::processEvents();
        const QPoint top = s.form->statusBar()->mapToGlobal(QPoint(panel->x(), 0));
        TSystemMouse().click(panel, QPoint(5, 5));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 4);
        EXPECT_EQ(menu->geometry().topLeft(), roomBelow ? top : top - QPoint(0, menu->height()));
        menu->close();
        QApplication::processEvents();
    }
}

}  // namespace
