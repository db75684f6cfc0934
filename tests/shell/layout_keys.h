// Keys as the X platform hands them to the toolkit: the key's own code beside the key code of
// what it types, and the keyboard group its state names, so that the program reads the key
// through the keyboard layout in force (tests/platform/key_layouts.h installs one; on an X server
// it is the server's).
#pragma once

#include <QCoreApplication>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

inline void PressKey(QWindow* window, uint32_t code, int key, Qt::KeyboardModifiers mods = {}, uint32_t group = 0)
{
    // The X state of a key event keeps its layout group in bits 13 and 14.
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QWindowSystemInterface::handleExtendedKeyEvent(window, type, key, mods, code, 0, group << 13);
        QWindowSystemInterface::flushWindowSystemEvents();
    }
}
