/*
 * Checks the about picture by its size and colours, then opens the box, reads its labels from
 * inside the modal loop and closes it with Escape.
 */
#include "shell/ui/about_box.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>

#include "tests/qt_app.h"

namespace {

TEST(AboutBox, ShowsPictureVersionAndMemory)
{
    TestApp();
    const QImage pic = MakeAboutPicture();
    EXPECT_EQ(pic.size(), QSize(382, 320));
    std::set<QRgb> colours;
    // Every seventh pixel each way gives 55 by 46 samples, enough to tell a drawn picture from a
    // flat fill.
    for (int y = 0; y < pic.height(); y += 7)
        for (int x = 0; x < pic.width(); x += 7) colours.insert(pic.pixel(x, y));
    EXPECT_GT(colours.size(), 100u);
    if (qEnvironmentVariableIsSet("KESTROVA_ABOUT_PICTURE")) pic.save(qEnvironmentVariable("KESTROVA_ABOUT_PICTURE"));

    QString version, physical;
    // Queued before the box opens, because ShowAboutBox returns only once it is closed: the timer
    // fires in the box's own event loop.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) box = QApplication::activePopupWidget();
        ASSERT_NE(box, nullptr);
        version = box->findChild<QLabel*>(QStringLiteral("LblVersion"))->text();
        physical = box->findChild<QLabel*>(QStringLiteral("LblPhys"))->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_TRUE(ShowAboutBox(nullptr));
    EXPECT_EQ(version, QStringLiteral("Kestrova 5.5.00"));
    EXPECT_TRUE(physical.contains(QStringLiteral(" / "))) << physical.toStdString();
}

}  // namespace
