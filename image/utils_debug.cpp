#include "image/utils_debug.h"

#include <unistd.h>

#include <string>

#include "image/streams_posix.h"

void DebugOut(std::string_view text)
{
    // One write per message, so that lines from several threads do not interleave. The viewer of
    // the debugger output shows each message on its own line; a newline does that here.
    std::string line(text);
    if (line.empty() || line.back() != '\n')
        line.push_back('\n');
    PosixWriteAll(STDERR_FILENO, line.data(), int64_t(line.size()));
}

void DebugTrace(int /*level*/, std::string_view /*text*/) {}
