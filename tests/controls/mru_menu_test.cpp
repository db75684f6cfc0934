// The recent-file menu: a path too wide for the menu loses its leading folders one by one to
// "...", then its root, and at last shows only the file name; the items are numbered and a click
// gives the path, taking it out of the list first when the menu is told to.
#include "controls/ui/mru_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QMenu>

#include <string>
#include <vector>

#include "controls/mru_file_list.h"
#include "tests/qt_app.h"

namespace {

TEST(MRUMenu, AWidePathGivesWayFromItsFirstFolderToItsName)
{
    TestApp();
    const QFontMetrics fm(QApplication::font());
    const QString path = QStringLiteral("/home/painter/pictures/cats/tabby.png");
    // Each step is the widest that fits its own width; one pixel less gives the next step.
    const QString steps[] = {
        path,
        QStringLiteral("/.../painter/pictures/cats/tabby.png"),
        QStringLiteral("/.../pictures/cats/tabby.png"),
        QStringLiteral("/.../cats/tabby.png"),
        QStringLiteral("/.../tabby.png"),
        QStringLiteral(".../tabby.png"),
        QStringLiteral("tabby.png"),
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(steps[i].toStdString());
        const int w = fm.horizontalAdvance(steps[i]);
        EXPECT_EQ(MinimizeName(path, fm, w), steps[i]);
        if (i + 1 < std::size(steps)) {
            EXPECT_EQ(MinimizeName(path, fm, w - 1), steps[i + 1]);
        }
    }
    // The name alone stays whole, however narrow; a width of 0 shows the whole path.
    EXPECT_EQ(MinimizeName(path, fm, 1), QStringLiteral("tabby.png"));
    EXPECT_EQ(MinimizeName(path, fm, 0), path);
    // A relative path has no root to keep.
    EXPECT_EQ(MinimizeName(QStringLiteral("a/b/name.png"), fm, fm.horizontalAdvance(QStringLiteral(".../name.png"))),
              QStringLiteral(".../name.png"));
}

TEST(MRUMenu, ItemsAreNumberedAndAClickTakesThePathOutFirst)
{
    TestApp();
    TMRUFileList list;
    list.setMaximum(9);
    QMenu menu;
    TMRUMenu binding(list, &menu);
    binding.MaxCaptionWidth = 0;
    EXPECT_FALSE(menu.isEnabled());
    list.InsertItem(0, "/tmp/one.png");
    list.InsertItem(0, "/tmp/R&D/two.png");
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_TRUE(menu.isEnabled());
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("&1 /tmp/R&&D/two.png"));
    EXPECT_EQ(menu.actions()[1]->text(), QStringLiteral("&2 /tmp/one.png"));
    std::vector<std::string> clicked;
    std::vector<size_t> countAtClick;
    binding.OnMRUItemClick = [&](const std::string& p) {
        clicked.push_back(p);
        countAtClick.push_back(list.Items().size());
    };
    menu.actions()[1]->trigger();
    QApplication::processEvents();
    ASSERT_EQ(clicked, std::vector<std::string>{"/tmp/one.png"});
    EXPECT_EQ(countAtClick.front(), 1u);
    ASSERT_EQ(menu.actions().size(), 1);
    // Kept when the menu leaves the list to its owner.
    binding.RemoveOnClick = false;
    menu.actions()[0]->trigger();
    QApplication::processEvents();
    EXPECT_EQ(clicked.back(), "/tmp/R&D/two.png");
    EXPECT_EQ(list.Items().size(), 1u);
}

}  // namespace
