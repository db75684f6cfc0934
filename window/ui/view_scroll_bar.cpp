#include "window/ui/view_scroll_bar.h"

#include <QWheelEvent>

#include <algorithm>
#include <cstdint>

TViewScrollBar::TViewScrollBar(Qt::Orientation o, QWidget* parent) : QScrollBar(o, parent)
{
    QObject::connect(this, &QAbstractSlider::actionTriggered, this, [this](int a) { onAction(a); });
}

void TViewScrollBar::onAction(int action)
{
    // The toolkit has already moved by its page step, which is also the thumb's length; the value
    // has not been taken yet, so the page is measured again from it.
    if (m_largeChange <= 0) return;
    int64_t step = 0;
    if (action == SliderPageStepAdd)
        step = m_largeChange;
    else if (action == SliderPageStepSub)
        step = -int64_t(m_largeChange);
    else
        return;
    const int64_t to = std::clamp<int64_t>(int64_t(value()) + step, minimum(), maximum());
    setSliderPosition(int(to));
}

void TViewScrollBar::wheelEvent(QWheelEvent* e)
{
    if (!wheelHandler) {
        QScrollBar::wheelEvent(e);
        return;
    }
    wheelHandler(e);
    e->accept();
}
