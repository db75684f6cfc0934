// The event pane: the log's length from the profile, its menu (clear, and the count dialog that
// trims the log and keeps the length in the profile), and the count dialog itself.
#include "palette/ui/event_pane.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "base/profile.h"
#include "controls/ui/event_list_view.h"
#include "controls/ui/num_edits.h"
#include "tests/qt_app.h"

namespace {

struct EventPaneTest : ::testing::Test {
    QApplication& app = TestApp();
    int32_t kept = AppProfile().EventCapacity;
    void TearDown() override { AppProfile().EventCapacity = kept; }
};

TEST_F(EventPaneTest, TheLogKeepsItsLengthAndItsMenuClearsAndSetsIt)
{
    AppProfile().EventCapacity = -1;
    TEventPane pane;
    EXPECT_EQ(pane.Caption(), "イベント");
    // None stored: five rows, which the profile keeps so that playback logs.
    EXPECT_EQ(pane.List()->Capacity(), 5);
    EXPECT_EQ(AppProfile().EventCapacity, 5);

    const TEventCode kinds[] = {ecLayer_Draw_Stroke, ecLayer_Draw_Stroke, ecEvent_Undo, ecLayer_Create_New,
                                ecLayer_Draw_Stroke, ecLayer_Create_New, ecLayer_Draw_Stroke, ecLayer_Create_New};
    for (TEventCode k : kinds) pane.AppendEvent(k);
    // Two strokes in one row, the undo left out, then one row each: the oldest goes at five.
    ASSERT_EQ(pane.List()->GetItemCount(), 5);
    EXPECT_EQ(pane.List()->item(4)->FCode, ecLayer_Create_New);

    QMenu* menu = pane.PopupMenu();
    ASSERT_TRUE(menu);
    emit menu->aboutToShow();
    EXPECT_TRUE(pane.MenuClearLog()->isEnabled());
    int32_t asked = -1;
    pane.askCount = [&](int32_t& n) {
        asked = n;
        n = 2;
        return true;
    };
    pane.MenuLogCapacity()->trigger();
    EXPECT_EQ(asked, 5);
    EXPECT_EQ(pane.List()->GetItemCount(), 2);
    EXPECT_EQ(AppProfile().EventCapacity, 2);
    // Cancelled, nothing changes.
    pane.askCount = [](int32_t& n) {
        n = 40;
        return false;
    };
    pane.MenuLogCapacity()->trigger();
    EXPECT_EQ(AppProfile().EventCapacity, 2);

    pane.MenuClearLog()->trigger();
    EXPECT_EQ(pane.List()->GetItemCount(), 0);
    emit menu->aboutToShow();
    EXPECT_FALSE(pane.MenuClearLog()->isEnabled());

    // A stored length of none logs nothing.
    AppProfile().EventCapacity = 0;
    TEventPane off;
    off.AppendEvent(ecLayer_Create_New);
    EXPECT_EQ(off.List()->GetItemCount(), 0);
}

// The count dialog: typed values within 0 to 50, OK keeps them, Esc keeps the old count.
TEST_F(EventPaneTest, TheCountDialogTakesTypedValuesWithinItsRange)
{
    const auto answer = [](const char* typed, bool ok) {
        QTimer::singleShot(0, [=] {
            QWidget* dlg = QApplication::activeModalWidget();
            ASSERT_TRUE(dlg);
            EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("ログの表示数"));
            auto* edit = dlg->findChild<TNumEdit*>(QStringLiteral("EdtValue"));
            ASSERT_TRUE(edit);
            edit->selectAll();
            QTest::keyClicks(edit, typed);
            QTest::keyClick(edit, ok ? Qt::Key_Return : Qt::Key_Escape);
        });
    };
    const struct {
        const char* typed;
        bool ok;
        bool result;
        int32_t count;
    } cases[] = {{"12", true, true, 12}, {"0", true, true, 0},   {"50", true, true, 50},
                 {"80", true, true, 50}, {"30", false, false, 7}};
    for (const auto& c : cases) {
        int32_t n = 7;
        answer(c.typed, c.ok);
        EXPECT_EQ(ShowLogCountDialog(n, nullptr), c.result) << c.typed;
        EXPECT_EQ(n, c.count) << c.typed;
    }
}

}  // namespace
