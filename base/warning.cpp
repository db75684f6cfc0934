#include "base/warning.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

struct WarningState {
    std::mutex lock;
    eWarningMode mode = eWarningMode::wmInteractive;
    WarningBoxFn box;
    PlaybackStopFn stop;
    int count = 0;
    std::string last;
};

WarningState& State()
{
    static WarningState s;
    return s;
}

// Per-thread batch: the texts already raised in the open outermost batch. A worker thread that
// warns has its own batch (or none).
struct ThreadBatch {
    int depth = 0;
    int seq = 0;  // raised warnings, shown or swallowed, on this thread
    std::vector<std::string> seen;
    int gatherDepth = 0;
    std::vector<std::string> gathered;
};

thread_local ThreadBatch tBatch;

}  // namespace

void SetWarningMode(eWarningMode mode)
{
    std::lock_guard g(State().lock);
    State().mode = mode;
}

eWarningMode GetWarningMode()
{
    std::lock_guard g(State().lock);
    return State().mode;
}

void SetWarningBox(WarningBoxFn box)
{
    std::lock_guard g(State().lock);
    State().box = std::move(box);
}

void SetPlaybackStop(PlaybackStopFn stop)
{
    std::lock_guard g(State().lock);
    State().stop = std::move(stop);
}

int WarningCount()
{
    std::lock_guard g(State().lock);
    return State().count;
}

std::string LastWarningText()
{
    std::lock_guard g(State().lock);
    return State().last;
}

void ResetWarningLog()
{
    std::lock_guard g(State().lock);
    State().count = 0;
    State().last.clear();
}

namespace {

void RaiseWarning(std::string_view text)
{
    ++tBatch.seq;
    if (tBatch.gatherDepth > 0) {
        std::vector<std::string>& g = tBatch.gathered;
        if (int(g.size()) < CWarningGather::kGatheredLines && std::find(g.begin(), g.end(), text) == g.end())
            g.emplace_back(text);
        return;
    }
    if (tBatch.depth > 0) {
        for (const std::string& s : tBatch.seen)
            if (s == text) return;
        tBatch.seen.emplace_back(text);
    }

    // The handlers run outside the lock: a box is modal and may take long, and a handler may
    // itself ask for the mode.
    eWarningMode mode;
    WarningBoxFn box;
    PlaybackStopFn stop;
    {
        std::lock_guard g(State().lock);
        ++State().count;
        State().last.assign(text);
        mode = State().mode;
        box = State().box;
        stop = State().stop;
    }
    if (mode != eWarningMode::wmInteractive) {
        if (stop) stop(kWarningPlaybackResult);
        return;
    }
    if (box) {
        box(text);
        return;
    }
    // A box shows each line of its text on a line of its own; a terminal would run the carriage
    // return of a second line back over the first.
    std::string lines(text);
    std::replace(lines.begin(), lines.end(), '\r', '\n');
    std::fprintf(stderr, "warning: %s\n", lines.c_str());
}

}  // namespace

void ShowWarningMessage(std::string_view text)
{
    // A box runs the event loop; the caller that warns of its own before it reports a failed file
    // still finds the system's cause of that failure.
    const int cause = errno;
    RaiseWarning(text);
    errno = cause;
}

CWarningBatch::CWarningBatch() : startSeq_(tBatch.seq)
{
    ++tBatch.depth;
}

CWarningBatch::~CWarningBatch()
{
    if (--tBatch.depth == 0) tBatch.seen.clear();
}

bool CWarningBatch::raised() const
{
    return tBatch.seq != startSeq_;
}

CWarningGather::CWarningGather()
{
    ++tBatch.gatherDepth;
}

CWarningGather::~CWarningGather()
{
    if (--tBatch.gatherDepth > 0) return;
    std::vector<std::string> lines;
    lines.swap(tBatch.gathered);
    if (lines.empty()) return;
    std::string text = lines.front();
    for (size_t i = 1; i < lines.size(); ++i) text += "\r" + lines[i];
    ShowWarningMessage(text);
}
