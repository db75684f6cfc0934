// Double clicks of the pen's and the mouse's presses. The toolkit pairs a press with the last press
// of any device with that button, and judges the distance only by the pointer's moves: a pen tap
// long after the one before at its place came as a double click, so what a double tap did hung on
// how many taps came near it before, and a mouse press where the pen had brought the pointer soon
// after a click elsewhere came as one too. The program keeps its own record of each device's
// presses: a press of the pen within the double-click time and distance of its last press of the
// same button is a double click, anything else a press; a press of the mouse is a double click
// where the toolkit says so and the record bears it out. The press after a double click begins a
// new pair.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointF>

#include <vector>

class QInputDevice;
class QMouseEvent;
class QWindow;

class TPointerClicks : public QObject {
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
    // The toolkit's own double click for a press it took for a pair's second; it follows the press
    // at once, with the press's time, unless a box the press opened holds it back.
    struct SAwaited {
        SPress press;
        bool pairs = false;  // what the program made of the press
    };
    bool pairs(const QMouseEvent& e) const;
    bool onPress(QWindow* window, QMouseEvent& e);
    bool onDoubleClick(const QMouseEvent& e);
    void deliver(QWindow* window, QEvent& e);

    // Each device's press a next one may pair with; none after a pair.
    QHash<const QInputDevice*, SPress> m_last;
    std::vector<SAwaited> m_awaited;
    // What the filter itself hands a window goes through unchanged.
    const QEvent* m_delivering = nullptr;
};
