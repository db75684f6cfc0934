// Double clicks of the pen's and the mouse's presses. The toolkit takes a press for a double click
// by the time since the last press of any device with that button, and by the distance only as the
// pointer's moves show it: a pen tap long after the one before at its place, or a mouse press at a
// place where the pen brought the pointer soon after a click elsewhere, came as a double click. The
// program decides by its own record of each device's presses instead: a press is a double click
// only within the double-click time and distance of that device's last.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointF>

class QInputDevice;
class QMouseEvent;

class TPointerClicks : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    struct SPress {
        ulong time = 0;
        Qt::MouseButton button = Qt::NoButton;
        QPointF global;
    };
    // The press before the newest one and the newest, of one device: the toolkit hands a window
    // the press of a second click before the double click that stands for it.
    struct SPresses {
        SPress before, last;
    };
    bool isDoubleClick(const QMouseEvent& e) const;

    QHash<const QInputDevice*, SPresses> m_presses;
    bool m_resending = false;
};
