/*
 * Replaces the group box frame with two nested one-pixel 3D frames and passes other primitives to
 * the wrapped style. The wrapped style first draws its own frame into an off-screen image, and the
 * bounds of the painted pixels give the place of the etched one. Installing wraps the
 * application's current style by its name.
 */
#include "controls/ui/etched_group_box_style.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleOption>

#include <algorithm>

#include "controls/appearance.h"
#include "controls/ui/qt_graphic.h"

TEtchedGroupBoxStyle::TEtchedGroupBoxStyle(const QString& baseKey) : QProxyStyle(baseKey) {}

QRect TEtchedGroupBoxStyle::baseFrameBox(const QStyleOption* opt, const QWidget* w) const
{
    // The wrapped style is asked to draw its frame on a clear sheet; what it covers is the box.
    const QRect r = opt->rect;
    if (r.isEmpty()) return {};
    QImage probe(r.size(), QImage::Format_ARGB32_Premultiplied);
    probe.fill(Qt::transparent);
    {
        QPainter q(&probe);
        // Moves the option rectangle's corner to the image origin, as the style draws in widget
        // coordinates.
        q.translate(-r.topLeft());
        baseStyle()->drawPrimitive(PE_FrameGroupBox, opt, &q, w);
    }
    // The bounds start inside out, so an image with no painted pixel leaves right below left and
    // yields an empty box.
    int left = r.width(), top = r.height(), right = -1, bottom = -1;
    for (int y = 0; y < probe.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(probe.constScanLine(y));
        for (int x = 0; x < probe.width(); ++x) {
            if (qAlpha(line[x]) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < left || bottom < top) return {};
    // Both edges are inclusive, hence the +1: painted columns 3 to 10 give a width of 8.
    return QRect(r.x() + left, r.y() + top, right - left + 1, bottom - top + 1);
}

void TEtchedGroupBoxStyle::drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p,
                                         const QWidget* w) const
{
    if (pe != PE_FrameGroupBox) {
        QProxyStyle::drawPrimitive(pe, opt, p, w);
        return;
    }
    const QRect box = baseFrameBox(opt, w);
    if (box.width() < 2 || box.height() < 2) return;
    EnsureControlLibrary();
    const QColor shadow = ToQColor(SysColor32BtnShadow), light = ToQColor(SysColor32BtnHighlight);
    // Etched: a sunken line outside, a raised one inside.
    DrawFrame3D(*p, box, shadow, light);
    DrawFrame3D(*p, box.adjusted(1, 1, -1, -1), light, shadow);
}

void InstallEtchedGroupBoxes()
{
    // A repeated call stops here, so the proxy does not wrap itself. The application takes
    // ownership of the new style.
    if (dynamic_cast<TEtchedGroupBoxStyle*>(QApplication::style())) return;
    QApplication::setStyle(new TEtchedGroupBoxStyle(QApplication::style()->name()));
}
