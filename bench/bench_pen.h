// A pen sample sent to a window's canvas as the tablet would send it, for the benchmarks that
// paint through the real window.
#pragma once

#include <QApplication>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QWidget>

namespace bench_pen {

inline void Send(QWidget* canvas, QEvent::Type type, QPointF at, double pressure)
{
    static QPointingDevice* pen = new QPointingDevice(
        QStringLiteral("bench pen"), 99, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    QTabletEvent e(type, pen, at, canvas->mapToGlobal(at), pressure, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::LeftButton,
                   type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
    QApplication::sendEvent(canvas, &e);
}

}  // namespace bench_pen
