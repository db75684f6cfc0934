// The colours a user picks in the ruler properties dialog and the colour words they reach.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "aids/ruler_lines.h"
#include "aids/ruler_pers.h"
#include "aids/ui/ruler_dialogs.h"
#include "controls/color_model.h"
#include "controls/ui/color_cells.h"
#include "tests/qt_app.h"

namespace {

// Once the dialog shows: every colour cell clicked, the picker answering with rgb, then OK.
void PickInEveryCellAndOk(TRGBSingle rgb)
{
    // The executor stays installed after this function returns, so rgb is captured by value. Each
    // call replaces the one before it.
    SetColorPickerExecutor([rgb](TColorPickerValue& v) {
        RGBToPickerValue(rgb, v);
        return true;
    });
    // Must be queued before the dialog opens: ShowRulerOptionDialog blocks until it closes, and
    // the zero timer fires inside its event loop. A failed ASSERT here leaves only the lambda, not
    // the test.
    QTimer::singleShot(0, [] {
        QWidget* d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr);
        const auto cells = d->findChildren<TPickerColorCell*>();
        ASSERT_FALSE(cells.isEmpty());
        for (TPickerColorCell* cell : cells) QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(8, 8));
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
}

// Each float channel is scaled by 255 and cut, not rounded, with red in the high byte: 0.5 gives
// 127.5, so 0x7F where rounding would give 0x80; 0.999 gives 254.745, so 0xFE; 0.25 gives 63.75,
// so 0x3F.
TEST(RulerDialogs, PickedColoursTruncateToBytes)
{
    TestApp();
    const struct {
        TRGBSingle rgb;
        uint32_t rgbWord;
    } cases[] = {
        {{0.5f, 1.0f / 255.0f, 254.5f / 255.0f}, 0x7F01FEu},
        {{0.0f, 1.0f, 0.999f}, 0x00FFFEu},
        {{128.0f / 255.0f, 0.0f, 0.25f}, 0x80003Fu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rgbWord);
        std::string title;
        bool modify = false;

        TParallelData parallel(false);
        // The starting colour 0x102030 matches no expected word, so a pick that never arrives
        // fails the comparison.
        parallel.setColor(0xC0102030u, false);
        PickInEveryCellAndOk(c.rgb);
        ASSERT_TRUE(ShowRulerOptionDialog(parallel, title, modify, nullptr, nullptr));
        EXPECT_TRUE(modify);
        EXPECT_EQ(parallel.tmpRulerData().color, 0xC0000000u | c.rgbWord);  // the alpha kept

        TRadiantData radiant(sRect{0, 0, 100, 100}, false);
        radiant.setColor(0xC0102030u, false);
        PickInEveryCellAndOk(c.rgb);
        ASSERT_TRUE(ShowRulerOptionDialog(radiant, title, modify, nullptr, nullptr));
        EXPECT_EQ(radiant.tmpRulerData().color, 0xC0000000u | c.rgbWord);

        TPerspectiveData pers(false);
        pers.initThreePointParam({0, 0, 400, 300});
        PickInEveryCellAndOk(c.rgb);
        ASSERT_TRUE(ShowRulerOptionDialog(pers, title, modify, nullptr, nullptr));
        // No colour was set on this ruler beforehand, so the mask leaves the alpha byte out and
        // compares only the picked channels.
        EXPECT_EQ(pers.FTmpEyeLevel.color & 0xFFFFFFu, c.rgbWord);
        for (const SVanishingPoint& vp : pers.FTmpVanishings) {
            EXPECT_EQ(vp.persLine1.color & 0xFFFFFFu, c.rgbWord);
            EXPECT_EQ(vp.persLine2.color & 0xFFFFFFu, c.rgbWord);
        }
        EXPECT_EQ(pers.FTmpGridPoint.floorColor & 0xFFFFFFu, c.rgbWord);
        EXPECT_EQ(pers.FTmpGridPoint.wall2Color & 0xFFFFFFu, c.rgbWord);
    }
    // The executor outlives the test, so it is cleared for whatever runs next in this process.
    SetColorPickerExecutor(nullptr);
}

}  // namespace
