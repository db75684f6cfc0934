// A short session in the real main window for looking at it: a new document is painted with
// mouse strokes and pen strokes of changing pressure, the view is zoomed to 150 % and turned by
// 30 degrees, and the whole screen is written to a PNG file. scripts/screenshot runs it on a
// virtual X screen.
#include <QApplication>
#include <QPixmap>
#include <QPointingDevice>
#include <QScreen>
#include <QTabletEvent>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <string>

#include "base/profile.h"
#include "controls/appearance.h"
#include "shell/command_table.h"
#include "shell/ui/main_form.h"
#include "shell/ui/message_boxes_ui.h"
#include "window/ui/draw_canvas.h"

namespace {

void Stroke(TDrawWindow* w, QPoint from, QPoint to, int steps, double wave)
{
    QWidget* c = w->canvas();
    QTest::mousePress(c, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        const QPoint p(int(from.x() + (to.x() - from.x()) * t),
                       int(from.y() + (to.y() - from.y()) * t + wave * std::sin(t * 6.28318)));
        QTest::mouseMove(c, p);
        QTest::qWait(30);
    }
    QTest::mouseRelease(c, Qt::LeftButton, {}, to);
}

void PenStroke(TDrawWindow* w, QPointF from, QPointF to, int steps)
{
    static QPointingDevice* pen = new QPointingDevice(
        QStringLiteral("pen"), 7, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    QWidget* c = w->canvas();
    auto send = [&](QEvent::Type type, QPointF p, double prs) {
        QTabletEvent e(type, pen, p, c->mapToGlobal(p), prs, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::LeftButton,
                       type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
        QApplication::sendEvent(c, &e);
    };
    send(QEvent::TabletPress, from, 0.1);
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        send(QEvent::TabletMove, from + (to - from) * t, 0.1 + 0.9 * std::sin(t * 3.14159));
        QTest::qWait(30);
    }
    send(QEvent::TabletRelease, to, 0.0);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string out = argc > 1 ? argv[1] : "screenshot.png";
    QApplication app(argc, argv);
    LoadAppProfile(AppProfile());
    AppProfile().showScrollBar = true;
    AppProfile().useZoomAntialias = true;
    SetSysColor32();
    TMainForm form;
    InstallMessageBoxes(&form);
    form.resize(1100, 800);
    form.move(0, 0);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) std::fprintf(stderr, "screenshot: the window did not show\n");
    form.setNewDocumentDialog([](TNewDocumentValue& v) {
        v.Width = 640;
        v.Height = 480;
        return true;
    });
    form.execute(cmdFileNew);
    TDrawWindow* w = form.AC();
    if (w == nullptr) return 1;
    w->resize(900, 680);
    QTest::qWait(100);
    TToolFormModel& tool = form.tool();
    const struct { uint32_t colour; float radius; QPoint a, b; double wave; } strokes[] = {
        {0x00D03020, 8.0f, {120, 120}, {600, 160}, 40},
        {0x002060D0, 14.0f, {140, 300}, {620, 260}, -50},
        {0x0030A040, 4.0f, {200, 420}, {560, 380}, 30},
    };
    for (const auto& s : strokes) {
        tool.SetForegroundColor(s.colour);
        tool.SetPenRadius(s.radius);
        Stroke(w, s.a, s.b, 40, s.wave);
    }
    tool.SetForegroundColor(0x00202020);
    tool.SetPenRadius(10.0f);
    PenStroke(w, QPointF(150, 500), QPointF(650, 520), 40);
    w->ChangeZoom(54000, false);
    w->dispatchRotate(true, 30.0f);
    QTest::qWait(500);
    QApplication::processEvents();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    const bool ok = shot.save(QString::fromStdString(out), "PNG");
    std::printf("%s: %dx%d %s\n", out.c_str(), shot.width(), shot.height(), ok ? "written" : "NOT written");
    for (TDrawWindow* d : form.drawWindows()) d->setModified(false);
    return ok ? 0 : 1;
}
