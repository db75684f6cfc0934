/*
 * Drives the modal shortcut setup form with simulated keys and clicks, then checks the table it
 * was opened on. ShowShortCutSetup returns only when the form closes, so each test first queues
 * its steps on a zero-delay timer; they run inside the form's event loop, find it as the active
 * modal widget and finish by clicking btnOk or btnCancel2. Widgets are found by object name,
 * groups and rows by their displayed Japanese text. The call gives 1 after OK and 2 after cancel.
 */
#include "shell/ui/shortcut_setup_dialog.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "platform/virtual_keys.h"
#include "shell/shortcut_mngr.h"
#include "tests/platform/key_layouts.h"
#include "tests/qt_app.h"
#include "tests/shell/layout_keys.h"

using namespace platform;

namespace {

// Searches every level of the tree and takes the first exact match, or nullptr if there is none.
QTreeWidgetItem* Group(QTreeWidget* tree, const QString& text)
{
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

// Looks through the lines the list shows at the moment, so the right group has to be chosen first.
// Column 0 holds the name and column 1 the key; -1 means that the name is not listed.
int Row(QTableWidget* list, const QString& name)
{
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->item(r, 0)->text() == name) return r;
    return -1;
}

TEST(ShortCutSetupDialog, RebindNewLayerToF7ByKeys)
{
    TestApp();
    CShortCutMngr main;
    main.initShortCutAll();
    main.setType();
    // An application-wide Ctrl+N of a main window must not fire while the list takes keys.
    QMainWindow frame;
    auto* newAction = new QAction(&frame);
    newAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    // With a narrower context the action would belong to its own window, and a count of 0 would
    // prove nothing about the form.
    newAction->setShortcutContext(Qt::ApplicationShortcut);
    frame.addAction(newAction);
    int fired = 0;
    QObject::connect(newAction, &QAction::triggered, [&] { ++fired; });
    frame.show();

    // A failed ASSERT leaves only the lambda, not the test. The flag is set as the last step, so
    // the check after the call shows that the steps ran to their end.
    bool checked = false;
    QTimer::singleShot(0, [&] {
        QWidget* form = QApplication::activeModalWidget();
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(main.isActive());
        auto* tree = form->findChild<QTreeWidget*>(QStringLiteral("TreeView"));
        auto* list = form->findChild<QTableWidget*>(QStringLiteral("valueListEditor"));
        auto* message = form->findChild<QLabel*>(QStringLiteral("lblMessage"));
        auto* dup = form->findChild<QPushButton*>(QStringLiteral("btnDup"));
        ASSERT_TRUE(tree && list && message && dup);
        tree->setCurrentItem(Group(tree, QString::fromUtf8("レイヤ")));
        const int row = Row(list, QString::fromUtf8("新規レイヤ"));
        ASSERT_GE(row, 0);
        list->setCurrentCell(row, 1);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_N, Qt::ControlModifier);
        EXPECT_EQ(fired, 0);
        EXPECT_TRUE(message->text().contains(QString::fromUtf8("既に使用されています")));
        // F7 belongs to 等倍表示, so the message names that command and btnDup appears. Clicking it
        // gives the key to 新規レイヤ in spite of the conflict, and after OK the lookup of F7 finds 80.
        QTest::keyClick(list, Qt::Key_F7);
        EXPECT_TRUE(message->text().contains(QString::fromUtf8("等倍表示"))) << message->text().toStdString();
        EXPECT_FALSE(dup->isHidden());
        dup->click();
        // The row is looked up again instead of reusing the earlier index, so the check holds even
        // if the list was filled anew.
        EXPECT_EQ(list->item(Row(list, QString::fromUtf8("新規レイヤ")), 1)->text(), QStringLiteral("F7"));
        form->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
        checked = true;
    });
    EXPECT_EQ(ShowShortCutSetup(main, &frame), 1);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(main.isActive());
    uint16_t command = 0;
    EXPECT_TRUE(main.getCommandFromKey(vkF1 + 6, false, false, false, command));
    EXPECT_EQ(command, 80);
}

TEST(ShortCutSetupDialog, CancelLeavesTheTable)
{
    TestApp();
    CShortCutMngr main;
    main.initShortCutAll();
    main.setType();
    QTimer::singleShot(0, [&] {
        QWidget* form = QApplication::activeModalWidget();
        ASSERT_NE(form, nullptr);
        auto* list = form->findChild<QTableWidget*>(QStringLiteral("valueListEditor"));
        list->setCurrentCell(0, 1);
        QTest::keyClick(list, Qt::Key_F11, Qt::ShiftModifier);
        // Return commits the pending key and is not itself recorded as the new one, so the cell
        // still reads Shift+F11.
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_EQ(list->item(0, 1)->text(), QStringLiteral("Shift+F11"));
        form->findChild<QPushButton*>(QStringLiteral("btnInit"))->click();  // declined below
        form->findChild<QPushButton*>(QStringLiteral("btnCancel2"))->click();
    });
    // The callback answers the question that btnInit asks; false declines the reset. The form
    // worked on a copy, so after the cancel Ctrl+N still gives 16 and Shift+F11 is bound to
    // nothing.
    EXPECT_EQ(ShowShortCutSetup(main, nullptr, [] { return false; }), 2);
    uint16_t command = 0;
    EXPECT_TRUE(main.getCommandFromKey('N', false, true, false, command));
    EXPECT_EQ(command, 16);
    EXPECT_FALSE(main.getCommandFromKey(vkF1 + 10, true, false, false, command));
}

// On a Japanese keyboard the key pressed is recorded by the code its layout gives it and named as
// its cap is: Ctrl with "@" is Ctrl with VK_OEM_3, free, not Ctrl+2 (the navigator's).
TEST(ShortCutSetupDialog, RecordsTheKeyOfTheKeyboardLayout)
{
    TestApp();
    // The layout is in force while this object lives, so it is created before the form opens and
    // kept until the form has closed. The names in the list depend on it too, as "Ctrl+:" below
    // shows.
    const SLayoutInForce jp(JpKeys());
    CShortCutMngr main;
    main.initShortCutAll();
    main.setType();
    bool checked = false;
    QTimer::singleShot(0, [&] {
        QWidget* form = QApplication::activeModalWidget();
        ASSERT_NE(form, nullptr);
        auto* tree = form->findChild<QTreeWidget*>(QStringLiteral("TreeView"));
        auto* list = form->findChild<QTableWidget*>(QStringLiteral("valueListEditor"));
        auto* message = form->findChild<QLabel*>(QStringLiteral("lblMessage"));
        ASSERT_TRUE(tree && list && message);
        tree->setCurrentItem(Group(tree, QString::fromUtf8("表示")));
        const int row = Row(list, QString::fromUtf8("スナップ"));
        ASSERT_GE(row, 0);
        EXPECT_EQ(list->item(row, 1)->text(), QStringLiteral("Ctrl+:"));
        list->setCurrentCell(row, 1);
        list->setFocus();
        // The press carries the code of the physical key as well as the Qt key. QTest::keyClick
        // passes only the latter, which does not tell which key of the layout was struck.
        PressKey(form->windowHandle(), kCodeLBracket, Qt::Key_At, Qt::ControlModifier);
        EXPECT_EQ(list->item(row, 1)->text(), QStringLiteral("Ctrl+@"));
        // An empty message means no conflict. Taken as Ctrl+2, the press would have clashed with
        // command 263, which still has that key at the end.
        EXPECT_TRUE(message->text().isEmpty()) << message->text().toStdString();
        form->findChild<QPushButton*>(QStringLiteral("btnDecision"))->click();
        form->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
        checked = true;
    });
    EXPECT_EQ(ShowShortCutSetup(main, nullptr), 1);
    EXPECT_TRUE(checked);
    uint16_t command = 0;
    EXPECT_TRUE(main.getCommandFromKey(vkOem3, false, true, false, command));
    EXPECT_EQ(command, 223);
    EXPECT_TRUE(main.getCommandFromKey('2', false, true, false, command));
    EXPECT_EQ(command, 263);
}

// The four edit buttons open disabled and follow the list only when a line is clicked, a key is
// let go or an edit is committed: choosing a group or pressing a key leaves them as they were.
TEST(ShortCutSetupDialog, TheEditButtonsFollowALineAKeyReleaseOrACommit)
{
    TestApp();
    CShortCutMngr main;
    main.initShortCutAll();
    main.setType();
    bool checked = false;
    QTimer::singleShot(0, [&] {
        QWidget* form = QApplication::activeModalWidget();
        ASSERT_NE(form, nullptr);
        auto* tree = form->findChild<QTreeWidget*>(QStringLiteral("TreeView"));
        auto* list = form->findChild<QTableWidget*>(QStringLiteral("valueListEditor"));
        ASSERT_TRUE(tree && list);
        // Writes one digit per button in the order decision, cancel, add, delete. "0011" means
        // that a line can be added or deleted, "1100" that an edit waits to be committed or
        // dropped.
        const auto shown = [form] {
            std::string out;
            for (const char* name : {"btnDecision", "btnCancel1", "btnAdd", "btnDelete"})
                out += form->findChild<QPushButton*>(QString::fromLatin1(name))->isEnabled() ? '1' : '0';
            return out;
        };
        EXPECT_EQ(shown(), "0000") << "at open";
        // Item rectangles are given in the coordinates of the viewport, so the click has to be
        // sent there and not to the table around it.
        const auto clickLine = [list](int row) {
            const QRect r = list->visualItemRect(list->item(row, 1));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        };
        // Line 1 of the file group, 新規作成 with Ctrl+N, clicked as it is already chosen.
        clickLine(0);
        EXPECT_EQ(shown(), "0011") << "line clicked";
        tree->setCurrentItem(Group(tree, QString::fromUtf8("ツール")));
        EXPECT_EQ(shown(), "0011") << "group chosen";
        // Back to the file group first, since Row finds 開く only while its group is shown.
        tree->setCurrentItem(Group(tree, QString::fromUtf8("ファイル")));
        clickLine(Row(list, QString::fromUtf8("開く")));
        list->setFocus();
        // Press and release are sent apart so that the buttons can be read in between; keyClick
        // would do both at once and hide that they change only on the release.
        QTest::keyPress(list, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(shown(), "0011") << "key held";
        QTest::keyRelease(list, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(shown(), "1100") << "key let go";
        form->findChild<QPushButton*>(QStringLiteral("btnDecision"))->click();
        EXPECT_EQ(shown(), "0011") << "committed";
        form->findChild<QPushButton*>(QStringLiteral("btnCancel2"))->click();
        checked = true;
    });
    EXPECT_EQ(ShowShortCutSetup(main, nullptr), 2);
    EXPECT_TRUE(checked);
}

}  // namespace
