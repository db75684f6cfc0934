// A free transform begun or ended while the merge thread composes the document: the window waits
// for the pass to stop without holding the document the pass needs, so neither waits for ever.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tests/shell/gui_fixture.h"

namespace {

// Ends the test program with a message when the guarded work has not returned in time: a wait
// that never ends fails here instead of holding the whole run.
class Watchdog {
public:
    explicit Watchdog(int seconds)
        : m_thread([this, seconds] {
              for (int i = 0; i < seconds * 100 && !m_done.load(); ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              if (m_done.load()) return;
              std::fprintf(stderr, "the window waited for ever on its merge thread\n");
              std::_Exit(3);
          })
    {
    }
    ~Watchdog()
    {
        m_done.store(true);
        m_thread.join();
    }

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

TEST(TransformUnderMerge, BeginsAndEndsWhileAPassRuns)
{
    GuiSession s;
    // Large enough that a whole pass takes many bands: the transform's request comes mid-pass.
    TDrawWindow* w = s.newDocument(2400, 2400);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(GuiSession::settle(w));
    s.form->tool().SetPenRadius(9.0f);
    GuiSession::drag(w, {QPoint(40, 40), QPoint(120, 90), QPoint(200, 60)});
    ASSERT_TRUE(GuiSession::settle(w));
    const sRect whole{0, 0, 2400, 2400};
    Watchdog dog(60);
    for (int round = 0; round < 12; ++round) {
        w->StartMergeThread(whole, true);
        ASSERT_TRUE(w->transformLayer()) << "round " << round;
        w->StartMergeThread(whole, true);
        ASSERT_TRUE(w->transformEnd(false)) << "round " << round;
    }
    EXPECT_TRUE(s.warnings.empty());
}

}  // namespace
