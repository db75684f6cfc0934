// The group box frame is the etched one of the system's group box, and nothing is filled inside
// it, so that the owner-drawn controls of a group sit on the colour around them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QImage>

#include <memory>

#include "controls/appearance.h"
#include "controls/ui/etched_group_box_style.h"
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/qt_graphic.h"
#include "tests/qt_app.h"

namespace {

QRgb Rgb(TColor32 c) { return ToQColor(c).rgb() & 0xFFFFFFu; }

TEST(EtchedGroupBox, TheFrameIsEtchedAndTheInsideIsTheWindowsColour)
{
    TestApp();
    EnsureControlLibrary();
    TEtchedGroupBoxStyle style(QApplication::style()->name());
    for (const char* title : {"", "形状"}) {
        SCOPED_TRACE(title);
        QGroupBox box(QString::fromUtf8(title));
        box.setStyle(&style);
        box.resize(120, 80);
        auto* track = new TGraphicTrackbar(&box);
        track->setGeometry(20, 40, 80, 20);
        const QImage img = box.grab().toImage();
        const QRgb window = box.palette().color(QPalette::Window).rgb() & 0xFFFFFFu;
        const QRgb shadow = Rgb(SysColor32BtnShadow), light = Rgb(SysColor32BtnHighlight);
        // The frame's top row is the first with the shadow colour down the middle column.
        int top = -1;
        for (int y = 0; y < img.height() && top < 0; ++y)
            if ((img.pixel(60, y) & 0xFFFFFFu) == shadow) top = y;
        ASSERT_GE(top, 0);
        const int bottom = img.height() - 1, right = img.width() - 1;
        struct {
            int x, y;
            QRgb colour;
        } const marks[] = {
            {60, top, shadow},       {60, top + 1, light},      // top: sunken outside, raised inside
            {60, bottom - 1, shadow}, {60, bottom, light},      // bottom: the same seen from below
            {right - 1, 50, shadow},  {right, 50, light},
            {60, top + 4, window},   {10, bottom - 4, window},  // nothing filled inside
        };
        for (const auto& m : marks)
            EXPECT_EQ(img.pixel(m.x, m.y) & 0xFFFFFFu, m.colour) << m.x << "," << m.y;
        // Above the frame lies the window colour too.
        if (top > 0) {
            EXPECT_EQ(img.pixel(60, top - 1) & 0xFFFFFFu, window);
        }
        // The trackbar's own background matches what lies around it.
        EXPECT_EQ(img.pixel(track->x() - 1, track->y() + 1) & 0xFFFFFFu, img.pixel(track->x(), track->y()) & 0xFFFFFFu);
    }
}

}  // namespace
