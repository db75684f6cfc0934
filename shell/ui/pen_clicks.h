// Double clicks of the mouse input the toolkit makes of pen taps. The toolkit takes a pen tap for
// a double click whenever the one before it used the same button and the pen has not moved far
// since, however long ago it was; the program decides by its own record of the pen's presses
// instead: a tap is a double click only within the double-click time and distance of the last.
#pragma once

#include <QObject>
#include <QPointF>

class QInputDevice;
class QMouseEvent;

class TPenClicks : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    struct SPress {
        const QInputDevice* device = nullptr;
        ulong time = 0;
        Qt::MouseButton button = Qt::NoButton;
        QPointF global;
    };
    bool isDoubleClick(const QMouseEvent& e) const;

    // The press before the newest one and the newest: the toolkit hands a window the press of a
    // second tap before the double click that stands for it.
    SPress m_before, m_last;
    bool m_resending = false;
};
