// Starts of the painting program beside one already running, as a person makes them from a shell:
// a start waits for the running program however long it is busy, and runs as the program itself
// once the one that held the lock has died.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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
        const std::string errors = dir + "/stderr-" + std::to_string(++starts) + ".txt";
        const pid_t pid = StartProgram(dir, std::move(args), errors);
        running.push_back(pid);
        errorFiles[pid] = errors;
        return pid;
    }

    // The lines a start has written on stderr so far.
    std::vector<std::string> errorLines(pid_t pid)
    {
        std::vector<std::string> lines;
        std::ifstream in(errorFiles[pid]);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    static std::string waitNotice(pid_t waitedFor)
    {
        return "kestrova: waiting for the running program (process " + std::to_string(waitedFor) +
               ") to answer; Ctrl+C ends the wait";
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
    std::map<pid_t, std::string> errorFiles;
    int starts = 0;
};

// A start waiting for a program that does not answer says so once, after a few seconds, naming the
// program and how to stop waiting; nothing else about the wait changes.
TEST_F(SingleInstanceProgram, AStartWaitsForAStoppedProgramAndRunsOnceItHasDied)
{
    const pid_t first = start({});
    ASSERT_TRUE(waitFor([&] { return listens(first); }, 30000));
    ::kill(first, SIGSTOP);
    const pid_t second = start({picture});
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(errorLines(second), std::vector<std::string>{});
    // Longer than a start once waited before it ran beside the stopped program.
    EXPECT_FALSE(waitFor([&] { return listens(second); }, 3000));
    EXPECT_EQ(ended(second, 0), kStillRunning);
    EXPECT_TRUE(waitFor([&] { return !errorLines(second).empty(); }, 20000));
    EXPECT_EQ(errorLines(second), std::vector<std::string>{waitNotice(first)});
    ::kill(first, SIGCONT);
    EXPECT_EQ(ended(second, 20000), 0);
    EXPECT_EQ(errorLines(second), std::vector<std::string>{waitNotice(first)});

    // Ctrl+C ends the wait.
    ::kill(first, SIGSTOP);
    const pid_t interrupted = start({dir + "/never.png"});
    EXPECT_TRUE(waitFor([&] { return !errorLines(interrupted).empty(); }, 20000));
    EXPECT_EQ(errorLines(interrupted), std::vector<std::string>{waitNotice(first)});
    ::kill(interrupted, SIGINT);
    EXPECT_EQ(ended(interrupted, 10000), kEndedBySignal);
    ::kill(first, SIGCONT);

    // The program dies holding its lock: the next start runs as the program, and the one after
    // hands its picture to that one without a word.
    ::kill(first, SIGKILL);
    EXPECT_EQ(ended(first, 10000), kEndedBySignal);
    const pid_t third = start({});
    ASSERT_TRUE(waitFor([&] { return listens(third); }, 30000));
    const pid_t fourth = start({picture});
    EXPECT_EQ(ended(fourth, 20000), 0);
    EXPECT_FALSE(listens(fourth));
    EXPECT_EQ(errorLines(fourth), std::vector<std::string>{});
    EXPECT_EQ(ended(third, 0), kStillRunning);
}

}  // namespace
