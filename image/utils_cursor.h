// The mouse cursor as the core sees it. Long operations show the wait cursor and restore what was
// shown before. The core has no windows, so the cursor itself is a hook that the user interface
// installs; until then the calls only keep track of which cursor would be current.
#pragma once

#include <cstdint>

// A cursor as the user interface knows it. The system shapes the core asks for are the negative
// values below; the interface may hand back any value of its own as a previous cursor.
using TCursor = int32_t;

inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crHourGlass = -11;

// Makes cursor current and returns the cursor current before.
using TCursorHook = TCursor (*)(TCursor cursor);

// Installs the hook; nullptr goes back to the headless default.
void SetCursorHook(TCursorHook hook);

// Makes the cursor id current and returns the previous one; restore it by passing that back.
TCursor SetCursorByName(TCursor id);

// SetCursorByName(crHourGlass).
TCursor SetWaitCursor();

// Shows the wait cursor for the scope's lifetime and then restores the cursor shown before.
class CWaitCursorScope {
public:
    CWaitCursorScope() : m_prev(SetWaitCursor()) {}
    ~CWaitCursorScope() { SetCursorByName(m_prev); }
    CWaitCursorScope(const CWaitCursorScope&) = delete;
    CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;

private:
    TCursor m_prev;
};
