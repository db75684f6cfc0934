// The navigator steers the window's view: a drag moves the view's centre to the document point
// under the pointer, an Alt drag turns the view by the angle the pointer swept around the centre.
// The information pane names the pointer's place and colour.
#include "palette/ui/view_panes.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <cmath>

#include "tests/controls/pane_window_fake.h"
#include "tests/qt_app.h"

namespace {

struct TurningWindow : TFakePaneWindow {
    TurningWindow() : TFakePaneWindow(200, 100) {}
    float degree = 0.0f;
    int finished = 0;
    void paneRotate(bool update, float d) override
    {
        degree = d;
        finished += update ? 1 : 0;
    }
    float paneViewRad() const override { return float(double(degree) * 3.14159265358979323846 / 180.0); }
    bool paneColorAt(int32_t x, int32_t y, uint32_t& c) override
    {
        c = 0xFF000000u | uint32_t(x) << 16 | uint32_t(y);
        return true;
    }
};

TEST(NavigatorPane, ADragMovesTheViewAndAnAltDragTurnsIt)
{
    TestApp();
    TurningWindow win;
    TNavigatorPane nav;
    nav.resize(208, 108);
    nav.show();
    nav.SetWindow(&win);
    const TPreviewGeometry& g = nav.previewGeometry();
    // The document is fitted into the pane with its frame.
    ASSERT_GT(g.rate, 0.0f);
    const TRect in = g.innerRect();
    // The picture lies under a pixel's gap at the pane's top.
    const QPoint top(0, TNavigatorPane::kPreviewTop);
    const QPoint p(in.Left + 50, in.Top + 20);
    QTest::mousePress(&nav, Qt::LeftButton, {}, p + top);
    const sPos want = g.documentPoint(p.x(), p.y());
    EXPECT_EQ(win.center.x, want.x);
    EXPECT_EQ(win.center.y, want.y);
    EXPECT_NEAR(win.center.x, 50 / g.rate, 1.0);
    QTest::mouseMove(&nav, p + top + QPoint(30, 10));
    QTest::mouseRelease(&nav, Qt::LeftButton, {}, p + top + QPoint(30, 10));
    EXPECT_NEAR(win.center.x, 80 / g.rate, 1.0);
    EXPECT_NEAR(win.center.y, 30 / g.rate, 1.0);

    // Alt: from straight below the centre to straight right of it is a quarter turn.
    const int32_t cx = g.previewRect.Left + (g.previewRect.Right - g.previewRect.Left) / 2;
    const int32_t cy = g.previewRect.Top + (g.previewRect.Bottom - g.previewRect.Top) / 2 + top.y();
    const sPos before = win.center;
    QTest::mousePress(&nav, Qt::LeftButton, Qt::AltModifier, QPoint(cx, cy + 40));
    QMouseEvent move(QEvent::MouseMove, QPointF(cx + 40, cy), QPointF(nav.mapToGlobal(QPoint(cx + 40, cy))),
                     Qt::NoButton, Qt::LeftButton, Qt::AltModifier);
    QApplication::sendEvent(&nav, &move);
    QTest::mouseRelease(&nav, Qt::LeftButton, Qt::AltModifier, QPoint(cx + 40, cy));
    const float quarter = nav.counterRotate() ? 270.0f : 90.0f;
    EXPECT_NEAR(win.degree, quarter, 0.01f);
    EXPECT_EQ(win.finished, 1);
    EXPECT_EQ(win.center.x, before.x);  // a turn does not move the view
}

TEST(InformationPane, NamesThePlaceAndTheColourUnderThePointer)
{
    TestApp();
    TurningWindow win;
    TInformationPane info;
    info.SetWindow(&win);
    info.ShowAt({12.7f, 30.2f});
    EXPECT_EQ(info.text(), QString::fromUtf8("X: 12  Y: 30\nR: 12  G: 0  B: 30\nサイズ: 200 x 100"));
    info.ShowAt({-1.0f, 5.0f});
    EXPECT_TRUE(info.text().startsWith("X: -  Y: -"));
    info.SetWindow(nullptr);
    EXPECT_TRUE(info.text().endsWith(QString::fromUtf8("サイズ: -")));
}

}  // namespace
