// Pen, mouse and keys as an X11 desktop delivers them: every event enters through the window
// system's entry on the canvas's top-level window, so the toolkit does on the way what it does for
// a person (mouse input made of an untaken pen event, double clicks, the pointer's grab, focus).
#pragma once

#include <QMenu>
#include <QMenuBar>
#include <QWindow>

#include <algorithm>
#include <initializer_list>

#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>

#include "tests/shell/gui_fixture.h"

// The toolkit makes mouse input of an untaken pen event only where the platform does not make its
// own, as on X11; the offscreen platform's setting is put back at the end.
class TPen {
public:
    TPen() : m_was(QWindowSystemInterfacePrivate::TabletEvent::platformSynthesizesMouse)
    {
        QWindowSystemInterfacePrivate::TabletEvent::setPlatformSynthesizesMouse(false);
    }
    ~TPen() { QWindowSystemInterfacePrivate::TabletEvent::setPlatformSynthesizesMouse(m_was); }
    TPen(const TPen&) = delete;
    TPen& operator=(const TPen&) = delete;

    // The tip on the canvas point p with the pressure given (the first such event presses it).
    void down(TDrawWindow* w, QPoint p, qreal pressure) { send(w, p, Qt::LeftButton, pressure); }
    // The tip lifted at p (the first such event after a press releases it), or hovering there.
    void up(TDrawWindow* w, QPoint p) { send(w, p, Qt::NoButton, 0.0); }
    // Any buttons of the pen (the tip is the left one, the barrel buttons right and middle).
    void send(TDrawWindow* w, QPoint p, Qt::MouseButtons buttons, qreal pressure)
    {
        send(w->canvas(), p, buttons, pressure);
    }
    // The same at the point p of any widget.
    void send(QWidget* on, QPoint p, Qt::MouseButtons buttons, qreal pressure)
    {
        QWidget* top = on->window();
        const QPointF global = on->mapToGlobal(QPointF(p));
        m_time += gap;
        QWindowSystemInterface::handleTabletEvent(top->windowHandle(), m_time, device(), top->mapFromGlobal(global),
                                                  global, buttons, pressure, 0, 0, 0.0, 0.0, 0, Qt::NoModifier);
        QWindowSystemInterface::flushWindowSystemEvents();
    }
    void drag(TDrawWindow* w, QPoint a, QPoint b, qreal pressure = 0.6)
    {
        up(w, a);
        down(w, a, pressure);
        for (int i = 1; i <= 4; ++i) down(w, a + (b - a) * i / 4, pressure);
        up(w, b);
    }
    void tap(TDrawWindow* w, QPoint p) { tap(w->canvas(), p); }
    void tap(QWidget* on, QPoint p)
    {
        send(on, p, Qt::NoButton, 0.0);
        send(on, p, Qt::LeftButton, 0.5);
        send(on, p, Qt::NoButton, 0.0);
    }
    // The pen comes within reach of the tablet or leaves it, holding the buttons given.
    void proximity(TDrawWindow* w, bool in, Qt::MouseButtons held = {})
    {
        m_time += gap;
        QWindowSystemInterface::handleTabletEnterLeaveProximityEvent(w->canvas()->window()->windowHandle(), m_time,
                                                                     device(), in, QPointF(), QPointF(), held);
        QWindowSystemInterface::flushWindowSystemEvents();
    }
    void wait(ulong ms) { m_time += ms; }
    ulong time() const { return m_time; }
    bool eraser = false;  // the pen's tail end is toward the tablet
    // Milliseconds between two events: a second apart, so that no two taps make a double click.
    ulong gap = 1000;

private:
    const QPointingDevice* device() const { return eraser ? Eraser() : GuiSession::pen(); }
    static QPointingDevice* Eraser()
    {
        static QPointingDevice* d = new QPointingDevice(
            QStringLiteral("test pen eraser"), 4243, QInputDevice::DeviceType::Stylus,
            QPointingDevice::PointerType::Eraser,
            QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
        return d;
    }
    bool m_was;
    ulong m_time = 100000;
};

// The mouse through the same entry: its own buttons, as the X server reports them with each event.
// On a document window the points are the canvas's; any other widget takes its own.
class TSystemMouse {
public:
    void press(TDrawWindow* w, QPoint p, Qt::MouseButton b) { press(w->canvas(), p, b); }
    void release(TDrawWindow* w, QPoint p, Qt::MouseButton b) { release(w->canvas(), p, b); }
    void move(TDrawWindow* w, QPoint p) { move(w->canvas(), p); }
    void press(QWidget* on, QPoint p, Qt::MouseButton b) { send(on, p, m_buttons | b, b, QEvent::MouseButtonPress); }
    void release(QWidget* on, QPoint p, Qt::MouseButton b)
    {
        send(on, p, m_buttons & ~b, b, QEvent::MouseButtonRelease);
    }
    void move(QWidget* on, QPoint p) { send(on, p, m_buttons, Qt::NoButton, QEvent::MouseMove); }
    // A click a second after the last event, so that no two clicks make a double click.
    void click(QWidget* on, QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        m_time += 1000;
        move(on, p);
        press(on, p, b);
        release(on, p, b);
    }
    // Two clicks as quick as a person's double click: the toolkit makes the double click itself.
    void doubleClick(QWidget* on, QPoint p)
    {
        click(on, p);
        press(on, p, Qt::LeftButton);
        release(on, p, Qt::LeftButton);
    }
    void drag(TDrawWindow* w, QPoint a, QPoint b, Qt::MouseButton button = Qt::LeftButton)
    {
        move(w, a);
        press(w, a, button);
        for (int i = 1; i <= 4; ++i) move(w, a + (b - a) * i / 4);
        release(w, b, button);
    }
    void wait(ulong ms) { m_time += ms; }
    // The events wait in the window system's queue until the event loop runs, as they do while
    // the program is busy.
    bool queued = false;

private:
    void send(QWidget* on, QPoint p, Qt::MouseButtons state, Qt::MouseButton b, QEvent::Type type)
    {
        QWidget* top = on->window();
        const QPointF global = on->mapToGlobal(QPointF(p));
        m_time += 20;
        m_buttons = state;
        QWindowSystemInterface::handleMouseEvent(top->windowHandle(), m_time, top->mapFromGlobal(global), global, state,
                                                 b, type, QGuiApplication::keyboardModifiers());
        if (!queued) QWindowSystemInterface::flushWindowSystemEvents();
    }
    Qt::MouseButtons m_buttons;
    ulong m_time = 5000000;
};

// An entry of the main window's menu bar chosen with the mouse; the main window comes forward.
inline void ChooseFromMenu(TMainForm& form, TSystemMouse& mouse, int32_t command)
{
    QWindowSystemInterface::handleWindowActivated(form.windowHandle(), Qt::ActiveWindowFocusReason);
    QWindowSystemInterface::flushWindowSystemEvents();
    QAction* entry = form.action(command);
    ASSERT_NE(entry, nullptr);
    QMenuBar* bar = form.menuBar();
    QAction* top = nullptr;
    for (QAction* a : bar->actions())
        if (a->menu() && a->menu()->actions().contains(entry)) top = a;
    ASSERT_NE(top, nullptr);
    mouse.click(bar, bar->actionGeometry(top).center());
    QMenu* menu = top->menu();
    ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }));
    mouse.click(menu, menu->actionGeometry(entry).center());
    ASSERT_TRUE(WaitUntil([&] { return !menu->isVisible(); }));
}

// The X server's clock for the keys below, in milliseconds: each press a person makes comes a
// moment after the one before, never in the millisecond of a release.
inline ulong KeyTime(ulong advance)
{
    static ulong time = 1000000;
    return time += advance;
}

// A key pressed and let go as the X server reports it (its key code and symbol), alone or with
// Ctrl held. A key of the keypad comes with the keypad's modifier.
inline void KeyClick(QWindow* to, int key, uint32_t code, uint32_t sym, const char* text,
                     Qt::KeyboardModifiers keypad = Qt::NoModifier)
{
    for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
        QWindowSystemInterface::handleExtendedKeyEvent(to, KeyTime(60), t, key, keypad, code, sym, 0, text);
    QWindowSystemInterface::flushWindowSystemEvents();
}

// A key held down until the server's auto-repeat sent it again `repeats` times, then let go, as
// the X platform reports a held key: each repeat a release and a press of one time stamp, both
// marked as repeats, but for the repeats in `unmarked`, whose press the platform had not yet read
// when it read the release, as happens on a busy machine.
inline void KeyHold(QWindow* to, int key, uint32_t code, uint32_t sym, const char* text, int repeats,
                    std::initializer_list<int> unmarked = {}, Qt::KeyboardModifiers keypad = Qt::NoModifier)
{
    const auto send = [&](ulong time, QEvent::Type t, bool marked) {
        QWindowSystemInterface::handleExtendedKeyEvent(to, time, t, key, keypad, code, sym, 0, text, marked);
    };
    send(KeyTime(60), QEvent::KeyPress, false);
    // The first repeat after the server's delay, the others at its rate.
    ulong at = KeyTime(660);
    for (int i = 0; i < repeats; ++i, at = KeyTime(33)) {
        const bool marked = std::find(unmarked.begin(), unmarked.end(), i) == unmarked.end();
        send(at, QEvent::KeyRelease, marked);
        send(at, QEvent::KeyPress, marked);
    }
    send(KeyTime(60), QEvent::KeyRelease, false);
    QWindowSystemInterface::flushWindowSystemEvents();
}

inline void CtrlKeyClick(QWindow* to, int key, uint32_t code, uint32_t sym, const char* text)
{
    QWindowSystemInterface::handleExtendedKeyEvent(to, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, 37,
                                                   0xffe3, 0, "");
    for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
        QWindowSystemInterface::handleExtendedKeyEvent(to, t, key, Qt::ControlModifier, code, sym, 4, text);
    QWindowSystemInterface::handleExtendedKeyEvent(to, QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier, 37,
                                                   0xffe3, 4, "");
    QWindowSystemInterface::flushWindowSystemEvents();
}

// A key pressed and let go in the window that has the keyboard, with the text it types.
inline void SystemKey(int key, const QString& text = {}, Qt::KeyboardModifiers mods = {})
{
    for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
        QWindowSystemInterface::handleKeyEvent(QGuiApplication::focusWindow(), t, key, mods, text);
    QWindowSystemInterface::flushWindowSystemEvents();
}

// The wheel turned over the middle of w, delta eighths of a degree (120 a notch away from the
// person), entering on w's top-level window.
inline void SystemWheel(QWidget* w, int delta, Qt::KeyboardModifiers mods = {})
{
    QWidget* top = w->window();
    const QPointF local = w->mapTo(top, QPointF(w->width() / 2, w->height() / 2));
    QWindowSystemInterface::handleWheelEvent(top->windowHandle(), local, top->mapToGlobal(local), QPoint(),
                                             QPoint(0, delta), mods);
    QWindowSystemInterface::flushWindowSystemEvents();
}

// The window of w takes the keyboard, as the window manager gives it: that window itself, not one
// that counts as active with it (a tool window with its owner).
inline void KeyboardToWindowOf(QWidget* w)
{
    QWidget* top = w->window();
    if (QGuiApplication::focusWindow() == top->windowHandle()) return;
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([top] { return QGuiApplication::focusWindow() == top->windowHandle(); }));
}

// A left click at the point of w given, in its middle by default, entering on w's top-level window
// as the window system delivers it; each a second after the last, so that no two make a double
// click.
inline void SystemClick(QWidget* w, QPoint at = QPoint(-1, -1))
{
    QWidget* top = w->window();
    if (at.x() < 0) at = QPoint(w->width() / 2, w->height() / 2);
    const QPointF local = w->mapTo(top, QPointF(at));
    const QPointF global = top->mapToGlobal(local);
    static ulong time = 1000000;
    time += 1000;
    QWindowSystemInterface::handleMouseEvent(top->windowHandle(), time, local, global, Qt::LeftButton, Qt::LeftButton,
                                             QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent(top->windowHandle(), time + 50, local, global, Qt::NoButton,
                                             Qt::LeftButton, QEvent::MouseButtonRelease);
    QWindowSystemInterface::flushWindowSystemEvents();
}

// A click of the mouse on the title bar of document w.
inline void ClickTitleBar(TDrawWindow* w)
{
    QWidget* top = w->window();
    const QPoint at = w->mapTo(top, QPoint(w->width() / 2, w->widget()->y() / 2));
    ASSERT_EQ(top->childAt(at), w);
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
}
