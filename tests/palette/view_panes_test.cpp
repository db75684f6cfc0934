// The navigator steers the window's view: a drag moves the view's centre to the document point
// under the pointer, an Alt drag turns the view by the angle the pointer swept around the centre.
// The navigator's outline is the highlight colour. The information pane shows the pointer's place
// and colour and a drag's start, size and offset, its swatch framed.
#include "palette/ui/view_panes.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QTest>

#include <cmath>

#include "controls/appearance.h"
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
    // The colour under a view point names the point; left of the paper there is none.
    bool panePickUpColor(sPos view, uint32_t& c) override
    {
        if (view.x < 0) return false;
        c = uint32_t(view.x) << 16 | uint32_t(view.y);
        ++picks;
        return true;
    }
    sFPos panePaperCursorPos() const override { return cursor; }
    sFPos cursor{0, 0};
    int picks = 0;
};

// The pixels of a widget as it paints itself.
QRgb PixelOf(QWidget* w, int x, int y) { return w->grab().toImage().pixel(x, y) | 0xFF000000u; }
QRgb Rgb(TColor32 c) { return QRgb(0xFF000000u | (c.bgra & 0xFFFFFFu)); }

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

TEST(NavigatorPane, TheViewsOutlineIsTheHighlightColour)
{
    TestApp();
    TurningWindow win;
    win.center = {100, 50};
    TNavigatorPane nav;
    nav.resize(208, 108);
    nav.show();
    nav.SetWindow(&win);
    const TPreviewGeometry& g = nav.previewGeometry();
    // The view's top-left corner and the middle of its left edge lie on the outline, inside the
    // reduced document; the document's own pixels are black there.
    const int32_t x = int32_t(std::lround(g.border[0].x)), y = int32_t(std::lround(g.border[0].y));
    const int32_t midY = int32_t(std::lround((g.border[0].y + g.border[3].y) / 2));
    ASSERT_TRUE(g.inInner(x, y));
    for (int32_t at : {y, midY}) EXPECT_EQ(nav.picture().GetPixel(x, at).bgra & 0xFFFFFFu, SysColor32Highlight.bgra & 0xFFFFFFu);
    EXPECT_NE(SysColor32Highlight.bgra & 0xFFFFFFu, 0xFF0000u);
}

TEST(LoupePane, TheLoupeIsAtMost320PixelsEachWayAndCentred)
{
    TestApp();
    TLoupePane loupe;
    EXPECT_EQ(loupe.maximumHeight(), 320);
    struct SCase {
        int w, h, imgW, imgH;
    };
    for (const SCase& c : {SCase{400, 300, 320, 300}, SCase{250, 120, 250, 120}, SCase{330, 330, 320, 320}}) {
        loupe.setMaximumHeight(QWIDGETSIZE_MAX);
        loupe.resize(c.w, c.h);
        loupe.show();
        QApplication::processEvents();
        EXPECT_EQ(loupe.loupe().image().Width(), c.imgW) << c.w;
        EXPECT_EQ(loupe.loupe().image().Height(), c.imgH) << c.h;
    }
    // Beside the loupe the pane's face: the loupe's frame starts at (5, 0) of a 330-wide pane.
    const QImage img = loupe.grab().toImage();
    EXPECT_NE(img.pixel(4, 100), img.pixel(5, 100));
}

TEST(InformationPane, ShowsThePointerTheDragAndTheColourInItsReadouts)
{
    TestApp();
    TurningWindow win;
    TInformationPane info;
    info.show();
    info.SetWindow(&win);
    auto text = [&info](TInformationPane::ELabel l) { return info.Label(l)->text().toStdString(); };
    auto all = [&] {
        std::string s;
        for (int l = 0; l < TInformationPane::lblCount; ++l) s += text(TInformationPane::ELabel(l)) + "|";
        return s + info.OptCaption(0)->text().toStdString() + info.OptCaption(1)->text().toStdString();
    };
    EXPECT_EQ(all(), "|||||||||||");
    // The pointer at view point (12.4, 30.2) over paper point (12.7, 30.2): the colour of view pixel
    // (12, 30).
    win.cursor = {12.7f, 30.2f};
    info.UpdateInfomationView(&win, iuoStandard, 12.4f, 30.2f);
    EXPECT_EQ(all(), "12|0|30|12.7|30.2|||||||");
    // A drag: its start, then its size as it goes on, the place with the pointer.
    info.UpdateInfomationView(&win, iuoSelectStart, 12.7f, 30.2f);
    win.cursor = {40.0f, 50.5f};
    info.UpdateInfomationView(&win, iuoSelectEnd, 27.3f, 20.3f);
    EXPECT_EQ(all(), "12|0|30|40.0|50.5|12.7|30.2|27.3|20.3|||");
    info.UpdateInfomationView(&win, iuoOffsetUV, -4.0f, 6.0f);
    EXPECT_EQ(all(), "12|0|30|40.0|50.5|12.7|30.2|27.3|20.3|-4.0|6.0|UV");
    // Another window's reports are not this pane's.
    TurningWindow other;
    info.UpdateInfomationView(&other, iuoNone, 0, 0);
    EXPECT_EQ(text(TInformationPane::lblInfX), "40.0");
    // Left of the paper: the place, no colour.
    win.cursor = {-2.0f, 5.0f};
    info.UpdateInfomationView(&win, iuoStandard, -2.0f, 5.0f);
    EXPECT_EQ(all(), "|||-2.0|5.0|12.7|30.2|27.3|20.3|-4.0|6.0|UV");
    info.SetWindow(nullptr);
    EXPECT_EQ(all(), "|||||||||||");
}

TEST(InformationPane, TheSwatchIsFramedAroundTheColourOrTheFaceWithoutOne)
{
    TestApp();
    TurningWindow win;
    TInformationPane info;
    info.show();
    info.SetWindow(&win);
    QWidget* box = info.ColorBox();
    EXPECT_EQ(box->geometry(), QRect(5, 21, 14, 14));
    struct SLook {
        QRgb frame, inside;
    };
    auto look = [box] {
        const QImage img = box->grab().toImage();
        SLook l{img.pixel(0, 0) | 0xFF000000u, img.pixel(1, 1) | 0xFF000000u};
        // One frame all round, one colour inside it.
        for (int i = 0; i < 14; ++i)
            for (QPoint p : {QPoint(i, 0), QPoint(i, 13), QPoint(0, i), QPoint(13, i)})
                EXPECT_EQ(img.pixel(p) | 0xFF000000u, l.frame) << p.x() << "," << p.y();
        for (int y = 1; y < 13; ++y)
            for (int x = 1; x < 13; ++x) EXPECT_EQ(img.pixel(x, y) | 0xFF000000u, l.inside) << x << "," << y;
        return l;
    };
    SLook l = look();
    EXPECT_EQ(l.frame, Rgb(SysColor32GrayText));
    EXPECT_EQ(l.inside, Rgb(SysColor32BtnFace));
    info.UpdateInfomationView(&win, iuoStandard, 0x20, 0x40);
    l = look();
    EXPECT_EQ(l.frame, Rgb(SysColor32WindowFrame));
    EXPECT_EQ(l.inside, QRgb(0xFF200040u));
    // The same colour again reads nothing new.
    const int picks = win.picks;
    info.UpdateInfomationView(&win, iuoStandard, 0x20, 0x40);
    EXPECT_EQ(win.picks, picks + 1);
    EXPECT_EQ(look().inside, QRgb(0xFF200040u));
    info.UpdateInfomationView(&win, iuoNone, 0, 0);
    l = look();
    EXPECT_EQ(l.frame, Rgb(SysColor32GrayText));
    EXPECT_EQ(l.inside, Rgb(SysColor32BtnFace));

    // The two etched lines part the colour, the place and the drag.
    EXPECT_EQ(PixelOf(&info, 104, 4), Rgb(SysColor32BtnShadow));
    EXPECT_EQ(PixelOf(&info, 105, 91), Rgb(SysColor32BtnHighlight));
    EXPECT_EQ(PixelOf(&info, 4, 55), Rgb(SysColor32BtnShadow));
    EXPECT_EQ(PixelOf(&info, 99, 56), Rgb(SysColor32BtnHighlight));
    EXPECT_NE(PixelOf(&info, 104, 92), Rgb(SysColor32BtnShadow));
    EXPECT_NE(PixelOf(&info, 100, 55), Rgb(SysColor32BtnShadow));
}

}  // namespace
