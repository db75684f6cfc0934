// A virtual X server of a test's own, on the first display number free: the tests that need a
// real X server start one and end it. ok() is false where the server is not installed or did not
// start; such a test skips.
//
// Its keyboard has the United States layout, or others from its start: the keymap data it reads is
// the system's with those layouts in place of the United States one (a server that refuses a new
// keymap once running still has them then).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Locks a group of the keyboard of the X server on display (0 the first), as a desktop's switch of
// the layout does; true once the server has taken the request.
inline bool LockXKeyboardGroup(const std::string& display, uint8_t group)
{
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    bool ok = !xcb_connection_has_error(c) &&
              xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                          XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr);
    xcb_query_extension_reply_t* ext =
        ok ? xcb_query_extension_reply(c, xcb_query_extension(c, 9, "XKEYBOARD"), nullptr) : nullptr;
    ok = ext != nullptr && ext->present;
    if (ok) {
        // The keyboard extension's LatchLockState request (its number 5) for the core keyboard
        // (device 256): no modifier touched, the group locked. Field by field as the protocol
        // lays it out, in the client's byte order.
        struct {
            uint8_t major, minor;
            uint16_t length, device;
            uint8_t affectModLocks, modLocks, lockGroup, groupLock, affectModLatches, pad0, pad1, latchGroup;
            uint16_t groupLatch;
        } req{ext->major_opcode, 5, 4, 0x100, 0, 0, 1, group, 0, 0, 0, 0, 0};
        static_assert(sizeof(req) == 16);
        // The request goes out through the library's own entry, which keeps two parts before
        // the request's for itself.
        iovec parts[3]{};
        parts[2].iov_base = &req;
        parts[2].iov_len = sizeof(req);
        xcb_protocol_request_t protocol{1, nullptr, ext->major_opcode, 1};
        const xcb_void_cookie_t sent{xcb_send_request(c, XCB_REQUEST_CHECKED, parts + 2, &protocol)};
        xcb_generic_error_t* error = xcb_request_check(c, sent);
        ok = error == nullptr;
        std::free(error);
    }
    std::free(ext);
    xcb_disconnect(c);
    return ok;
}

class TXvfbServer {
public:
    // keyboard: the keyboard's layouts as the keymap data names them, one for each group and
    // separated by commas as a desktop's layout setting has them ("jp(106)", "us,jp(106)"); empty
    // for the United States one alone.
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

    // Locks a group of the keyboard (0 the first), as a desktop's switch of the layout does.
    bool lockGroup(uint8_t group) const { return LockXKeyboardGroup(m_display, group); }

private:
    // A folder of the system's keymap data whose United States layout is the one asked for (the
    // system's own stays at hand as "us_system" for a group that names it).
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
        fs::create_symlink(system / "symbols" / "us", m_xkb / "symbols" / "us_system", ec);
        // The groups in order, each after the first with its number, as the keymap rules write them.
        std::string groups;
        size_t start = 0, group = 1;
        for (;; ++group) {
            const size_t comma = keyboard.find(',', start);
            std::string layout = keyboard.substr(start, comma == std::string::npos ? comma : comma - start);
            if (layout == "us" || layout.rfind("us(", 0) == 0) layout.insert(2, "_system");
            groups += (group > 1 ? "+" : "") + layout + (group > 1 ? ":" + std::to_string(group) : "");
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        std::ofstream(m_xkb / "symbols" / "us") << "default partial alphanumeric_keys\nxkb_symbols \"basic\" {\n"
                                                << "    include \"" << groups << "\"\n};\n";
        return !ec;
    }

    pid_t m_pid = -1;
    std::string m_display;
    std::filesystem::path m_xkb;
};
