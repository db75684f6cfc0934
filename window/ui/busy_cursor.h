// The wait cursor for as long as a piece of work holds the window's thread.
#pragma once

#include <functional>

class CBusyCursor {
public:
    // Shows the wait cursor at once: the window system is told before the work begins, where a
    // cursor set and left to the event loop would reach it only after the work is over.
    CBusyCursor();
    ~CBusyCursor();
    CBusyCursor(const CBusyCursor&) = delete;
    CBusyCursor& operator=(const CBusyCursor&) = delete;

    // Called each time the wait cursor has been shown (tests watch the work it covers).
    static std::function<void()>& shownHook();
};
