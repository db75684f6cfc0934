// The split dialog: the counts it offers for the caller's maximum, typing out of range, the slider
// following the field, and Cancel leaving the count alone.
#include "palette/ui/split_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/num_edits.h"
#include "palette/ui/value_dialog.h"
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
        float slider;  // fraction of the slider's travel
    } cases[] = {
        {40, "9", true, 9, 7.0f / 14.0f},
        {40, "1", true, 2, 0.0f},   // below the minimum: the minimum
        {5, "9", true, 5, 1.0f},    // past the caller's maximum: the maximum
        {40, "7", false, 3, 5.0f / 14.0f},  // cancelled: the count stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        float slider = -1;
        QTimer::singleShot(0, [&] {
            auto* dlg = dynamic_cast<TFormSplit*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dlg);
            EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("分割"));
            TNumEdit* edit = dlg->EdtValue();
            EXPECT_EQ(edit->text(), QStringLiteral("2"));
            EXPECT_EQ(dlg->NumValue().ValueMax(), float(std::min(c.maxCount, 16)));
            edit->selectAll();
            QTest::keyClicks(edit, c.typed);
            slider = dlg->TrackValue()->Position();
            QTest::keyClick(edit, c.ok ? Qt::Key_Return : Qt::Key_Escape);
        });
        int32_t count = 3;
        EXPECT_EQ(ExecuteSplitDialog(count, c.maxCount), c.ok);
        EXPECT_EQ(count, c.expect);
        EXPECT_FLOAT_EQ(slider, c.slider);
    }
}

TEST(SplitDialog, TheSliderDrivesTheField)
{
    TestApp();
    TFormSplit dlg;
    dlg.TrackValue()->setPosition(0.5f);
    EXPECT_EQ(dlg.NumValue().Value(), 9.0f);
    EXPECT_EQ(dlg.EdtValue()->text(), QStringLiteral("9"));
}

// The one-value form is laid out as drawn: the caption, field, unit and slider in their places of a
// 296 x 68 client area, the buttons at its right.
TEST(SplitDialog, TheValueFormKeepsItsPlaces)
{
    TestApp();
    TFormSplit dlg;
    const auto at = [&](const QWidget* w) { return QRect(w->mapTo(&dlg, QPoint(0, 0)), w->size()); };
    EXPECT_EQ(dlg.size(), QSize(296, 68));
    EXPECT_EQ(at(dlg.StaticValue()).topLeft(), QPoint(16, 20));
    EXPECT_EQ(at(dlg.EdtValue()), QRect(112, 16, 48, 20));
    EXPECT_EQ(at(dlg.StaticValueUnit()).topLeft(), QPoint(164, 20));
    EXPECT_EQ(at(dlg.TrackValue()), QRect(16, 42, 160, 12));
    EXPECT_EQ(at(dlg.ButtonOK()).left(), 192);
    EXPECT_EQ(at(dlg.ButtonCancel()).left(), 192);
}

}  // namespace
