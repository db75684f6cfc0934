// A second start of the program on a thread of its own, as another process makes it: its own lock,
// its hand-over to the running program (this test's) and the paths it keeps to open itself. The
// test's thread takes events meanwhile, as the running program does.
#pragma once

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/instance.h"

class SecondStart {
public:
    static constexpr int kWaiting = -3;

    explicit SecondStart(std::vector<std::string> paths)
        : m_paths(std::move(paths)), m_thread([this] {
              m_result = platform::StartSingleInstance(m_lock, false, m_paths, [this](int64_t pid) {
                  m_waitedFor = pid;
                  ++m_notices;
              });
          })
    {
    }
    ~SecondStart()
    {
        while (m_result == kWaiting) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        m_thread.join();
    }
    // Takes events for up to ms or until the start has ended; its result (1: handed over, 0: it runs
    // as the program, -2: beside a program that does not answer), or kWaiting.
    int waitEnded(int ms)
    {
        for (int i = 0; i < ms / 5 && m_result == kWaiting; ++i) QTest::qWait(5);
        return m_result;
    }
    // What the start has left to open itself (read once it has ended).
    const std::vector<std::string>& paths() const { return m_paths; }
    // How often the start said that it waits for a program that does not answer, and for which.
    int notices() const { return m_notices; }
    int64_t waitedFor() const { return m_waitedFor; }

private:
    platform::TInstanceLock m_lock;
    std::vector<std::string> m_paths;
    std::atomic<int> m_notices{0};
    std::atomic<int64_t> m_waitedFor{0};
    std::atomic<int> m_result{kWaiting};
    std::thread m_thread;
};
