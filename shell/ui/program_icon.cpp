#include "shell/ui/program_icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

// A sheet of paper on a slate tile with one swelling brush stroke across it and the pen's nib at
// its end: the picture is drawn in a 64-unit square and scaled to each size.
QImage ProgramIconImage(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 64.0, side / 64.0);

    QLinearGradient tile(0, 0, 0, 64);
    tile.setColorAt(0.0, QColor(0x3A, 0x4A, 0x66));
    tile.setColorAt(1.0, QColor(0x22, 0x2C, 0x40));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(1, 1, 62, 62), 12, 12);

    p.setBrush(QColor(0xFB, 0xF8, 0xF0));
    p.drawRoundedRect(QRectF(9, 9, 46, 46), 4, 4);

    // The stroke: a ribbon that thickens towards its middle and thins to the nib.
    QPainterPath upper(QPointF(14, 44));
    upper.cubicTo(QPointF(22, 30), QPointF(30, 46), QPointF(38, 30));
    upper.cubicTo(QPointF(41, 24), QPointF(44, 22), QPointF(46, 20));
    QPainterPath ribbon = upper;
    ribbon.cubicTo(QPointF(45, 24), QPointF(43, 28), QPointF(40, 33));
    ribbon.cubicTo(QPointF(31, 50), QPointF(22, 37), QPointF(14, 44));
    QLinearGradient ink(14, 44, 46, 20);
    ink.setColorAt(0.0, QColor(0xD8, 0x3A, 0x2E));
    ink.setColorAt(1.0, QColor(0xF0, 0x8A, 0x24));
    p.setBrush(ink);
    p.drawPath(ribbon);

    // The nib, tilted along the stroke's end.
    p.translate(46, 20);
    p.rotate(-45);
    p.setBrush(QColor(0x2B, 0x2B, 0x2B));
    QPainterPath nib(QPointF(0, 0));
    nib.lineTo(QPointF(5, -3));
    nib.lineTo(QPointF(16, -3));
    nib.lineTo(QPointF(16, 3));
    nib.lineTo(QPointF(5, 3));
    nib.closeSubpath();
    p.drawPath(nib);
    p.setBrush(QColor(0xE3, 0xB0, 0x4B));
    p.drawRect(QRectF(16, -3, 5, 6));
    return image;
}

QIcon ProgramIcon()
{
    static const QIcon icon = [] {
        QIcon i;
        for (int side : kProgramIconSides) i.addPixmap(QPixmap::fromImage(ProgramIconImage(side)));
        return i;
    }();
    return icon;
}
