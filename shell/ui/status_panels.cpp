#include "shell/ui/status_panels.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

#include "controls/ui/qt_graphic.h"

namespace {

// The text keeps this far from the box's edges.
constexpr int kTextMargin = 2;

}  // namespace

TStatusPanel::TStatusPanel(bool raised, Qt::Alignment align, QWidget* parent) : QLabel(parent), FRaised(raised)
{
    setAlignment(align | Qt::AlignVCenter);
    // A long hint is cut at the panel's edge; it never widens the panel.
    setMinimumWidth(0);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void TStatusPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Neighbouring panels keep a gap of one pixel between their boxes.
    const QRect box(0, 1, std::max(width() - 1, 0), std::max(height() - 1, 0));
    const QColor dark = palette().color(QPalette::Dark), light = palette().color(QPalette::Light);
    if (box.width() > 0 && box.height() > 0)
        DrawFrame3D(p, box, FRaised ? light : dark, FRaised ? dark : light);
    p.setPen(palette().color(QPalette::WindowText));
    p.setClipRect(box.adjusted(1, 1, -1, -1));
    p.drawText(box.adjusted(1 + kTextMargin, 1, -1 - kTextMargin, -1), int(alignment()) | Qt::TextSingleLine, text());
}

TStatusPanels::TStatusPanels(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar"));
    // The last panel reaches the bar's right end: no grip takes its place.
    setSizeGripEnabled(false);
    for (int i = 0; i < kCount; ++i) {
        // Zoom and angle are raised; the hint is read from the left, the others from the middle.
        FPanels[size_t(i)] = new TStatusPanel(i < 2, i == kHint ? Qt::AlignLeft : Qt::AlignHCenter, this);
        FPanels[size_t(i)]->show();
    }
    setMinimumHeight(fontMetrics().height() + 6);
    StatusBarResize();
}

int TStatusPanels::PanelWidth(int i, int w)
{
    return i == kHint ? std::max(w - kWidths[kHint], 0) : kWidths[size_t(i)];
}

int TStatusPanels::findStatusPart(QPoint p, QRect* box) const
{
    int left = 0;
    for (int i = 0; i < kCount; ++i) {
        const QRect r(left, 0, PanelWidth(i, width()), height());
        if (r.contains(p)) {
            if (box) *box = r;
            return i;
        }
        left += r.width();
    }
    return kNoPanel;
}

void TStatusPanels::resizeEvent(QResizeEvent* e)
{
    QStatusBar::resizeEvent(e);
    StatusBarResize();
}

void TStatusPanels::StatusBarResize()
{
    int left = 0;
    for (int i = 0; i < kCount; ++i) {
        const int w = PanelWidth(i, width());
        FPanels[size_t(i)]->setGeometry(left, 0, w, height());
        left += w;
    }
}
