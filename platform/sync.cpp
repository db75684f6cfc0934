/*
 * Keeps a flag under a mutex with a condition variable: setting it wakes every waiter, and a wait
 * that succeeds leaves it set for the others.
 */
#include "platform/sync.h"

#include <chrono>

namespace platform {

void TManualResetEvent::set()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        set_ = true;
    }
    cv_.notify_all();
}

void TManualResetEvent::reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = false;
}

bool TManualResetEvent::isSet() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return set_;
}

bool TManualResetEvent::wait(int32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (timeoutMs < 0) {
        cv_.wait(lock, [this] { return set_; });
        return true;
    }
    // A timeout of 0 just polls the flag.
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return set_; });
}

}  // namespace platform
