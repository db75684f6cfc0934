// A document window's scroll bar: the thumb is a quarter of the view, while a press in the trough
// (or the bar's own page commands) moves by the large change, a whole view. The wheel over it is
// the window's, as over the picture.
#pragma once

#include <QScrollBar>

#include <functional>

class TViewScrollBar : public QScrollBar {
public:
    explicit TViewScrollBar(Qt::Orientation o, QWidget* parent = nullptr);

    // The step of a press in the trough; the page step stays the thumb's size.
    void setLargeChange(int step) { m_largeChange = step; }
    int largeChange() const { return m_largeChange; }
    // Takes the wheel in the bar's place.
    std::function<void(QWheelEvent*)> wheelHandler;

protected:
    void wheelEvent(QWheelEvent* e) override;

private:
    void onAction(int action);

    int m_largeChange = 0;
};
