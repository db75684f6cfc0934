// The program started as a person starts it from a shell: on the offscreen platform, with its
// settings and its runtime folder (the single instance's lock and sockets) in a test's folder.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// What WaitForExit gives for a program that has not ended.
inline constexpr int kStillRunning = -1;
// What it gives for a program ended by a signal.
inline constexpr int kEndedBySignal = -2;

// Starts the program with args; its settings go to dir/config, its runtime folder is dir/run and
// what it writes on stderr goes to errors. env adds to the environment or replaces what it names.
inline pid_t StartProgram(const std::string& dir, std::vector<std::string> args, const std::string& errors,
                          const std::vector<std::pair<std::string, std::string>>& env = {})
{
    std::filesystem::create_directories(dir + "/config");
    std::filesystem::create_directories(dir + "/run");
    std::filesystem::permissions(dir + "/run", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
        for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 2);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        std::vector<char*> argv{const_cast<char*>(KESTROVA_PROGRAM)};
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(KESTROVA_PROGRAM, argv.data());
        ::_exit(127);
    }
    return pid;
}

// The exit status of a started program once it has ended, waiting up to ms for it.
inline int WaitForExit(pid_t pid, int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) return kStillRunning;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : kEndedBySignal;
}
