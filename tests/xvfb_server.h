// A virtual X server of a test's own, on the first display number free: the tests that need a
// real X server start one and end it. ok() is false where the server is not installed or did not
// start; such a test skips.
//
// Its keyboard has the United States layout, or another one from its start: the keymap data it
// reads is the system's with that layout in place of the United States one (a server that refuses
// a new keymap once running still has it then).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class TXvfbServer {
public:
    // keyboard: the keyboard's layout as the keymap data names it ("jp(106)"), empty for the United
    // States one.
    explicit TXvfbServer(const std::string& keyboard = {})
    {
        // No reset when the last client goes: a test connects and disconnects as it looks.
        std::vector<std::string> args{"Xvfb",       "-displayfd", "3",   "-screen", "0",
                                      "800x600x24", "-nolisten",  "tcp", "-noreset"};
        if (!keyboard.empty()) {
            if (!makeKeymapData(keyboard)) return;
            args.insert(args.end(), {"-xkbdir", m_xkb});
        }
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            // The server writes the number it took to the descriptor once it accepts clients.
            if (fds[1] == 3)
                ::fcntl(3, F_SETFD, 0);
            else
                ::dup2(fds[1], 3);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            ::execvp("Xvfb", argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        // A server that has not answered in ten seconds is not coming.
        while (m_pid > 0 && ::poll(&p, 1, 10000) == 1) {
            char c = 0;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        if (!number.empty()) m_display = ":" + number;
    }
    ~TXvfbServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        std::error_code ec;
        if (!m_xkb.empty()) std::filesystem::remove_all(m_xkb, ec);
    }
    TXvfbServer(const TXvfbServer&) = delete;
    TXvfbServer& operator=(const TXvfbServer&) = delete;

    bool ok() const { return !m_display.empty(); }
    const std::string& display() const { return m_display; }

    // Runs a command of the X tools against this server; true when it succeeded.
    bool run(const std::string& command) const
    {
        return std::system(("DISPLAY=" + m_display + " " + command + " >/dev/null 2>&1").c_str()) == 0;
    }

private:
    // A folder of the system's keymap data whose United States layout is the one asked for.
    bool makeKeymapData(const std::string& keyboard)
    {
        namespace fs = std::filesystem;
        const fs::path system = "/usr/share/X11/xkb";
        char folder[] = "/tmp/kestrova_xkb_XXXXXX";
        if (!fs::is_directory(system) || ::mkdtemp(folder) == nullptr) return false;
        m_xkb = folder;
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(system, ec))
            if (e.path().filename() != "symbols")
                fs::create_directory_symlink(e.path(), m_xkb / e.path().filename(), ec);
        fs::create_directory(m_xkb / "symbols", ec);
        for (const fs::directory_entry& e : fs::directory_iterator(system / "symbols", ec))
            if (e.path().filename() != "us") fs::create_symlink(e.path(), m_xkb / "symbols" / e.path().filename(), ec);
        std::ofstream(m_xkb / "symbols" / "us") << "default partial alphanumeric_keys\nxkb_symbols \"basic\" {\n"
                                                << "    include \"" << keyboard << "\"\n};\n";
        return !ec;
    }

    pid_t m_pid = -1;
    std::string m_display;
    std::filesystem::path m_xkb;
};
