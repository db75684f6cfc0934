// The split dialog: the counts it offers for the caller's maximum, typing out of range, the slider
// following the field, and Cancel leaving the count alone.
#include "palette/ui/split_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "tests/qt_app.h"

namespace {

TEST(SplitDialog, RangesFollowTheCallersMaximum)
{
    EXPECT_EQ(SplitCountRange(5), std::make_pair(2, 5));
    EXPECT_EQ(SplitCountRange(40), std::make_pair(2, 16));
    EXPECT_EQ(SplitCountRange(16), std::make_pair(2, 16));
}

TEST(SplitDialog, TypedCountsAndCancel)
{
    TestApp();
    const struct {
        int32_t maxCount;
        const char* typed;
        bool ok;
        int32_t expect;
        int slider;
    } cases[] = {
        {40, "9", true, 9, 9},
        {40, "1", true, 2, 2},   // below the minimum: the minimum
        {5, "9", true, 2, 2},    // a digit past the maximum is not taken
        {40, "7", false, 3, 7},  // cancelled: the count stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        int slider = -1;
        QTimer::singleShot(0, [&] {
            QWidget* dlg = QApplication::activeModalWidget();
            ASSERT_TRUE(dlg);
            EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("分割"));
            auto* edit = dlg->findChild<QSpinBox*>(QStringLiteral("EdtValue"));
            auto* track = dlg->findChild<QSlider*>(QStringLiteral("TrackValue"));
            ASSERT_TRUE(edit && track);
            EXPECT_EQ(edit->value(), 2);
            edit->selectAll();
            QTest::keyClicks(edit, c.typed);
            edit->interpretText();
            slider = track->value();
            QTest::keyClick(edit, c.ok ? Qt::Key_Return : Qt::Key_Escape);
        });
        int32_t count = 3;
        EXPECT_EQ(ExecuteSplitDialog(count, c.maxCount), c.ok);
        EXPECT_EQ(count, c.expect);
        EXPECT_EQ(slider, c.slider);
    }
}

}  // namespace
