// Double clicks of the mouse input the toolkit makes of pen taps. The toolkit pairs every second
// pen tap of a button near the one before into a double click however long after the first it
// came, so what a double tap did would hang on how many taps came near it before. The
// program decides by its own record of the pen's presses instead, both ways: a press within the
// double-click time and distance of the pen's last press of the same button is a double click,
// anything else a press, and as with the mouse the tap after a double click begins a new pair.
#pragma once

#include <QObject>
#include <QPointF>

#include <vector>

class QInputDevice;
class QMouseEvent;
class QWindow;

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

    // The press a next one may pair with; none after a pair.
    SPress m_last;
    std::vector<SAwaited> m_awaited;
    // What the filter itself hands a window goes through unchanged.
    const QEvent* m_delivering = nullptr;
};
