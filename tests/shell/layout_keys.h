// Keys as the X platform hands them to the toolkit: the key's own code beside the key code of
// what it types, so that the program reads the key through the keyboard layout in force
// (tests/platform/key_layouts.h installs one).
#pragma once

#include <QCoreApplication>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

inline void PressKey(QWindow* window, uint32_t code, int key, Qt::KeyboardModifiers mods = {})
{
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QWindowSystemInterface::handleExtendedKeyEvent(window, type, key, mods, code, 0, 0);
        QWindowSystemInterface::flushWindowSystemEvents();
    }
}
