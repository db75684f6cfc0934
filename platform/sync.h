// In-process manual-reset events: the flags through which a document window, its merge thread
// and the document coordinate. An event stays set until reset; every waiter is released while it
// is set. They are plain objects owned by the window and handed around by pointer.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

class TManualResetEvent {
public:
    explicit TManualResetEvent(bool initiallySet = false) : set_(initiallySet) {}
    TManualResetEvent(const TManualResetEvent&) = delete;
    TManualResetEvent& operator=(const TManualResetEvent&) = delete;

    void set();
    void reset();
    bool isSet() const;
    // Waits until the event is set or timeoutMs milliseconds have passed (negative: no limit);
    // true when it is set.
    bool wait(int32_t timeoutMs);

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool set_;
};

}  // namespace platform
