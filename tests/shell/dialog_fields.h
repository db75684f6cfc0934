#pragma once
// What the dialog tests do before they type: give a field the keyboard, and drive a modal
// dialog from inside the nested event loop that shows it.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

// Gives the field the keyboard in its window with its text selected, as a triple click would.
inline void Focus(QWidget* field)
{
    QWidget* top = field->window();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([top] { return QGuiApplication::focusWindow() == top->windowHandle(); }));
    field->setFocus();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field)) spin->selectAll();
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
    ASSERT_EQ(QApplication::focusWidget(), field);
}

// Runs `drive` on the modal dialog once it shows; a dialog its keys left open is cancelled.
inline void WhenShown(const std::function<void(QDialog*)>& drive)
{
    QTimer::singleShot(0, [drive] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        drive(dlg);
        QTimer::singleShot(0, dlg, [dlg] {
            if (dlg->isVisible()) dlg->reject();
        });
    });
}

}  // namespace
