// A test whose windows must live on a real X server (to hear what the server tells the program of
// its keyboard) runs its body in a process of its own: a test program makes its one application on
// the offscreen platform, and an application has its windows on one display only. The test starts
// its server, runs this test program again for itself alone with that server for display, and
// passes when that run passes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/xvfb_server.h"

extern char** environ;

// True in the run that has the X server for display, where the test's body runs.
inline bool OnXServer() { return std::getenv("KESTROVA_TEST_ON_X") != nullptr; }

// The display of that run.
inline std::string XServerDisplay()
{
    const char* d = std::getenv("DISPLAY");
    return d ? d : "";
}

// Runs the current test again, alone, on the X server x: its exit status (-1 when it could not
// start or was ended after timeoutMs), its output in output.
inline int RunTestOnX(const TXvfbServer& x, std::string& output, int timeoutMs = 60000)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const char* tmp = std::getenv("TMPDIR");
    const std::string log = std::string(tmp && *tmp ? tmp : "/tmp") + "/on_x_" + std::to_string(::getpid()) + ".txt";
    // The environment is made before the process starts: nothing but the start runs in it.
    std::vector<std::string> env{"KESTROVA_TEST_ON_X=1", "DISPLAY=" + x.display(), "QT_QPA_PLATFORM=xcb"};
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string v = *e;
        if (v.rfind("DISPLAY=", 0) != 0 && v.rfind("QT_QPA_PLATFORM=", 0) != 0 && v.rfind("KESTROVA_TEST_ON_X=", 0) != 0)
            env.push_back(v);
    }
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string self(4096, '\0'), arg = filter;
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0) return -1;
    self.resize(size_t(length));
    char* argv[] = {self.data(), arg.data(), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, self.c_str(), &files, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (started != 0) return -1;
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    pid_t done = 0;
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    output = text.str();
    std::remove(log.c_str());
    return done == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
