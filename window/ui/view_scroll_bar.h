// A document window's scroll bar: the thumb is a quarter of the view, while a press in the trough
// (or the bar's own page commands) moves by the large change, a whole view.
#pragma once

#include <QScrollBar>

class TViewScrollBar : public QScrollBar {
public:
    explicit TViewScrollBar(Qt::Orientation o, QWidget* parent = nullptr);

    // The step of a press in the trough; the page step stays the thumb's size.
    void setLargeChange(int step) { m_largeChange = step; }
    int largeChange() const { return m_largeChange; }

private:
    void onAction(int action);

    int m_largeChange = 0;
};
