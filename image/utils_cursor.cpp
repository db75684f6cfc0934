/*
 * Sends cursor changes through one atomically replaceable hook; the headless default just
 * remembers the last cursor set.
 */
#include "image/utils_cursor.h"

#include <atomic>

namespace {

std::atomic<TCursor> g_headlessCursor{crDefault};

TCursor HeadlessCursorHook(TCursor cursor)
{
    return g_headlessCursor.exchange(cursor);
}

std::atomic<TCursorHook> g_cursorHook{HeadlessCursorHook};

}  // namespace

void SetCursorHook(TCursorHook hook)
{
    // Null is replaced before the store, so SetCursorByName can call the hook unchecked.
    g_cursorHook.store(hook != nullptr ? hook : HeadlessCursorHook);
}

TCursor SetCursorByName(TCursor id)
{
    return g_cursorHook.load()(id);
}

TCursor SetWaitCursor()
{
    return SetCursorByName(crHourGlass);
}
