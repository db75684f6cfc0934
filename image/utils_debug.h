// Debug output. Texts are written as they stand, including the backslash-n endings some callers
// put in them; standard error is the debugger output here.
#pragma once

#include <string_view>

// Writes text (UTF-8) to standard error as one line.
void DebugOut(std::string_view text);

// The trace hook of the exception handlers; it does nothing.
void DebugTrace(int level, std::string_view text);
