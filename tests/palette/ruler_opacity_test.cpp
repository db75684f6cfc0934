// The opacity a user gives a ruler in percent, through the properties dialog and through the
// ruler tool's option frame, and the byte that reaches the ruler: trunc(p / 100 x 255).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

#include "aids/ruler_lines.h"
#include "aids/ruler_options.h"
#include "aids/ruler_pers.h"
#include "aids/ui/ruler_dialogs.h"
#include "brush/stroke.h"
#include "controls/ui/graphic_trackbar.h"
#include "document/paper.h"
#include "palette/transform_ruler_values.h"
#include "palette/ui/transform_ruler_frames.h"
#include "playback/play_paper.h"
#include "tests/qt_app.h"
#include "tests/sample_option_window.h"
#include "tools/sample_session.h"

namespace {

// The dialog, once it shows: text typed into a field, then OK.
void TypeAndOk(const QString& field, const QString& text)
{
    QTimer::singleShot(0, [=] {
        QWidget* d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr);
        auto* edit = d->findChild<QLineEdit*>(field);
        ASSERT_NE(edit, nullptr) << field.toStdString();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
}

struct Window : SSampleOptionWindow {
    Window() : SSampleOptionWindow("opacity") { EXPECT_TRUE(begun); }
};

TEST(RulerOpacity, PercentTruncatesInTheDialogsAndTheToolFrame)
{
    TestApp();
    // The models run from 1 to 100: a 0 typed or dragged is 1 %.
    const struct {
        int percent;
        uint8_t dens;
    } cases[] = {{0, 2}, {1, 2}, {50, 127}, {99, 252}, {100, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        const QString typed = QString::number(c.percent);
        std::string title;
        bool modify = false;

        TParallelData parallel(false);
        parallel.setDens(77);
        TypeAndOk(QStringLiteral("edtOpacity"), typed);
        ASSERT_TRUE(ShowRulerOptionDialog(parallel, title, modify, nullptr, nullptr));
        EXPECT_TRUE(modify);
        EXPECT_EQ(parallel.tmpDens(), c.dens);

        TRadiantData radiant(sRect{0, 0, 100, 100}, false);
        radiant.setDens(77);
        TypeAndOk(QStringLiteral("edtOpacity"), typed);
        ASSERT_TRUE(ShowRulerOptionDialog(radiant, title, modify, nullptr, nullptr));
        EXPECT_EQ(radiant.tmpDens(), c.dens);

        // A perspective row's opacity is the alpha of its colour.
        TPerspectiveData pers(false);
        pers.initTwoPointParam({0, 0, 400, 300});
        const uint32_t was = pers.FGridPoint.wall2Color >> 24;
        TypeAndOk(QStringLiteral("edtWall2Opacity"), typed);
        ASSERT_TRUE(ShowRulerOptionDialog(pers, title, modify, nullptr, nullptr));
        EXPECT_EQ(modify, c.dens != was);
        EXPECT_EQ(pers.FTmpGridPoint.wall2Color >> 24, c.dens);
        EXPECT_EQ(pers.FTmpGridPoint.wall1Color, pers.FGridPoint.wall1Color);

        // The tool frame: the opacity bar pressed, moved to the value, released; the release
        // records the change.
        Window w;
        ASSERT_TRUE(w.paper->Rulers().eventCreateParallelRuler(true));
        TRulerData* r = w.paper->getActiveRulerData();
        ASSERT_TRUE(w.paper->Rulers().eventRulerChangeDens(w.paper->__getRulerMngr()->activeIndex(), 77, true));
        TToolOptionForm form(nullptr);
        form.bind(&w);
        form.showRuler(r, false);
        form.show();
        TFrameOptRuler* frame = form.rulerFrame();
        QTest::mousePress(frame->tbrOpacity, Qt::LeftButton, {}, QPoint(20, 8));
        form.rulerValues().numOpacity.setValue(float(c.percent));
        QTest::mouseRelease(frame->tbrOpacity, Qt::LeftButton, {}, QPoint(20, 8));
        EXPECT_EQ(r->dens(), c.dens);
    }
}

TEST(RulerOpacity, OkWithoutAChangeKeepsEveryByte)
{
    TestApp();
    // Every byte shown in percent and left alone writes back itself, down to the model's 1 %.
    for (int b = 3; b <= 255; b += 4) {
        TParallelData parallel(false);
        parallel.setDens(uint8_t(b));
        std::string title;
        bool modify = true;
        TypeAndOk(QStringLiteral("edtName"), QStringLiteral("x"));
        ASSERT_TRUE(ShowRulerOptionDialog(parallel, title, modify, nullptr, nullptr));
        EXPECT_FALSE(modify) << b;
    }
}

}  // namespace
