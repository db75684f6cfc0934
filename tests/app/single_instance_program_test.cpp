// Starts of the painting program beside one already running, as a person makes them from a shell:
// a start waits for the running program however long it is busy, and runs as the program itself
// once the one that held the lock has died.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sablewick_image.h"
#include "tests/app/program_process.h"

namespace fs = std::filesystem;

namespace {

class SingleInstanceProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = (fs::temp_directory_path() / ("kestrova_single_instance_" + std::to_string(::getpid()))).string();
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::vector<uint32_t> px(16 * 12, 0xFF336699u);
        picture = dir + "/picture.png";
        ASSERT_EQ(sablewick::EncodePNG(picture, px.data(), 16, 12, 16, {}), 0);
    }

    void TearDown() override
    {
        for (const pid_t pid : running) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        fs::remove_all(dir);
    }

    pid_t start(std::vector<std::string> args)
    {
        const pid_t pid = StartProgram(dir, std::move(args), dir + "/stderr-" + std::to_string(running.size()) + ".txt");
        running.push_back(pid);
        return pid;
    }

    // The exit status of a start that has ended within ms; kStillRunning otherwise.
    int ended(pid_t pid, int ms)
    {
        const int status = WaitForExit(pid, ms);
        if (status != kStillRunning) std::erase(running, pid);
        return status;
    }

    // A program listens once it runs as the program.
    bool listens(pid_t pid) const { return fs::exists(dir + "/run/kestrova/instance-" + std::to_string(pid)); }

    static bool waitFor(const std::function<bool()>& what, int ms)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!what()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    std::string dir, picture;
    std::vector<pid_t> running;
};

TEST_F(SingleInstanceProgram, AStartWaitsForAStoppedProgramAndRunsOnceItHasDied)
{
    const pid_t first = start({});
    ASSERT_TRUE(waitFor([&] { return listens(first); }, 30000));
    ::kill(first, SIGSTOP);
    const pid_t second = start({picture});
    // Longer than a start once waited before it ran beside the stopped program.
    EXPECT_FALSE(waitFor([&] { return listens(second); }, 4000));
    EXPECT_EQ(ended(second, 0), kStillRunning);
    ::kill(first, SIGCONT);
    EXPECT_EQ(ended(second, 20000), 0);

    // The program dies holding its lock: the next start runs as the program, and the one after
    // hands its picture to that one.
    ::kill(first, SIGKILL);
    EXPECT_EQ(ended(first, 10000), kEndedBySignal);
    const pid_t third = start({});
    ASSERT_TRUE(waitFor([&] { return listens(third); }, 30000));
    const pid_t fourth = start({picture});
    EXPECT_EQ(ended(fourth, 20000), 0);
    EXPECT_FALSE(listens(fourth));
    EXPECT_EQ(ended(third, 0), kStillRunning);
}

}  // namespace
