// What of the program runs modally now: the form shown through DoShowModal (the modal show) and
// the other modal loops (a wait that takes events while its caller's frame holds a window or a
// document). While either runs, or any modal box or popup of the toolkit is up, work that could
// free what those frames hold (a file handed over by a second start, a reload) waits, and a second
// modal form is refused.
#pragma once

#include <functional>

class QDialog;

// Shows the form modally and returns its modal result. When a modal show or loop is already
// running it shows nothing and returns kModalCancel (2).
int DoShowModal(QDialog& form);

// Whether DoShowModal would refuse a form now.
bool ModalShowRefused();

bool InModalShow();
bool InModalLoop();
// The form of the running modal show (nullptr when none).
QDialog* ModalForm();

// True while a modal show or loop runs, or a modal window or popup of the toolkit is open (boxes
// and dialogs that are not shown through DoShowModal).
bool ProgramIsModal();

// Marks a modal loop of another kind for its lifetime.
class CModalLoop {
public:
    CModalLoop();
    ~CModalLoop();
    CModalLoop(const CModalLoop&) = delete;
    CModalLoop& operator=(const CModalLoop&) = delete;
};

// Called (from the event loop, after the caller's frame has unwound) whenever a modal show or loop
// ends; the main window opens what waited for it.
void SetModalEndHook(std::function<void()> hook);
