#include "image/utils_debug.h"

#include <unistd.h>

#include <cerrno>
#include <string>

void DebugOut(std::string_view text)
{
    // One write per message, so that lines from several threads do not interleave. The viewer of
    // the debugger output shows each message on its own line; a newline does that here.
    std::string line(text);
    if (line.empty() || line.back() != '\n')
        line.push_back('\n');
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= size_t(n);
    }
}

void DebugTrace(int /*level*/, std::string_view /*text*/) {}
