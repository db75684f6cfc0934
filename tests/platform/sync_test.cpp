/*
 * Exercises a manual-reset event, first on one thread for its set, reset and timeout behaviour,
 * then with two threads that a single set must release.
 */
#include "platform/sync.h"

#include <gtest/gtest.h>

#include <thread>

using platform::TManualResetEvent;

TEST(ManualResetEvent, StaysSetUntilResetAndTimesOutWhenClear)
{
    TManualResetEvent ev(true);
    EXPECT_TRUE(ev.wait(0));
    EXPECT_TRUE(ev.wait(0));  // manual reset: a wait does not clear it
    ev.reset();
    EXPECT_FALSE(ev.isSet());
    EXPECT_FALSE(ev.wait(5));
}

TEST(ManualResetEvent, ReleasesEveryWaiterOfAnotherThread)
{
    TManualResetEvent ev(false);
    int released = 0;
    std::mutex m;
    // Either thread may reach its wait after the set and still pass, because the event stays set;
    // the mutex guards the shared count.
    std::thread a([&] { if (ev.wait(-1)) { std::lock_guard<std::mutex> l(m); ++released; } });
    std::thread b([&] { if (ev.wait(5000)) { std::lock_guard<std::mutex> l(m); ++released; } });
    ev.set();
    a.join();
    b.join();
    EXPECT_EQ(released, 2);
}
