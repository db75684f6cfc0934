// The dialogs' number box: what it takes as typed, what it makes of it, and how it shows a value.
#include "controls/ui/num_spin_box.h"

#include <gtest/gtest.h>

#include "controls/num_mngr.h"
#include "tests/qt_app.h"

namespace {

TEST(NumSpinBox, TakesNumbersAndHoldsThemToTheRange)
{
    TestApp();
    SetDecimalSeparator(',');
    TNumSpinBox box;
    box.setDecimals(0);
    box.setRange(1, 25);
    box.setSuffix(QStringLiteral(" 回"));
    const struct {
        const char* text;
        QValidator::State state;
        const char* shown;  // the text as the box keeps it
        double value;       // what committing it gives (the value before, 5, when it is no number)
    } cases[] = {
        {"30 回", QValidator::Acceptable, "30 回", 25},  // past the maximum: held to it, never refused
        {"0", QValidator::Acceptable, "0", 1},
        {"2,5", QValidator::Acceptable, "2,5", 2.5},
        // What the numeric edit's keys would not take is dropped as typed: the point (a group
        // separator here), a second separator, a minus below a minimum of 1, a letter, blanks.
        {"2.5", QValidator::Acceptable, "25", 25},
        {"1.0", QValidator::Acceptable, "10", 10},
        {"2,5,", QValidator::Acceptable, "2,5", 2.5},
        {"-3", QValidator::Acceptable, "3", 3},
        {"1a", QValidator::Acceptable, "1", 1},
        {"1 2 回", QValidator::Acceptable, "12 回", 12},
        {"1\u202F2\u00A03 回", QValidator::Acceptable, "123 回", 25},
        {"", QValidator::Intermediate, "", 5},
        {",", QValidator::Intermediate, ",", 5},
    };
    for (const auto& c : cases) {
        box.setValue(5);
        QString text = QString::fromUtf8(c.text);
        int pos = int(text.size());
        EXPECT_EQ(box.validate(text, pos), c.state) << c.text;
        EXPECT_EQ(text, QString::fromUtf8(c.shown)) << c.text;
        EXPECT_EQ(pos, int(text.size())) << c.text;  // the caret stays after what was kept
        EXPECT_DOUBLE_EQ(c.state == QValidator::Acceptable ? box.valueFromText(text) : box.value(), c.value) << c.text;
    }
    box.setMinimum(-10);
    QString negative = QStringLiteral("-3");
    int pos = 0;
    EXPECT_EQ(box.validate(negative, pos), QValidator::Acceptable);
    EXPECT_DOUBLE_EQ(box.valueFromText(negative), -3.0);
    SetDecimalSeparator(0);
}

TEST(NumSpinBox, ShowsItsPatternWithTheLocalesSeparator)
{
    TestApp();
    SetDecimalSeparator(',');
    TNumSpinBox box;
    box.setDecimals(4);
    box.setRange(0, 2000);
    box.setValue(225.77778);
    EXPECT_EQ(box.text(), QStringLiteral("225,7778"));
    box.setFormatString("%1.5g");
    EXPECT_EQ(box.text(), QStringLiteral("225,78"));
    EXPECT_DOUBLE_EQ(box.value(), 225.7778);
    SetDecimalSeparator(0);
}

}  // namespace
