// A Wayland compositor's socket for the tests of a start on Wayland, or an X server's where a test
// needs one that stays silent: it takes every connection and, as asked, hangs up at once (a
// compositor that dies as a client calls: a program that takes Wayland fails at its first word
// with it), answers the client's first sync request as a compositor does, answers it with the
// display's fatal error, or holds the connection without a word until the socket goes (a
// compositor or an X server that is stopped or hung), and hangs up then.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class TWaylandCompositor {
public:
    enum class eAnswer { hangUp, sync, fatalError, silent };

    TWaylandCompositor(const std::string& path, eAnswer answer) : m_answer(answer)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        socklen_t size = sizeof(a);
        if (!path.empty() && path[0] == '@') {
            // An abstract name ("@" for its leading zero byte), as an X server has one beside its
            // socket file: it is no file anywhere, and goes with the socket.
            const size_t n = std::min(path.size() - 1, sizeof(a.sun_path) - 1);
            std::memcpy(a.sun_path + 1, path.data() + 1, n);
            size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + n);
        } else {
            std::strncpy(a.sun_path, path.c_str(), sizeof(a.sun_path) - 1);
        }
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), size) != 0 || ::listen(m_fd, 8) != 0)
            return;
        m_thread = std::thread([this] {
            pollfd p{m_fd, POLLIN, 0};
            while (!m_stop.load())
                if (::poll(&p, 1, 50) == 1)
                    if (const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC); c >= 0) serve(c);
        });
    }
    ~TWaylandCompositor()
    {
        m_stop.store(true);
        if (m_thread.joinable()) m_thread.join();
        for (const int c : m_held) ::close(c);
        if (m_fd >= 0) ::close(m_fd);
    }
    bool ok() const { return m_thread.joinable(); }

private:
    // The wire's words: the object, then the message's size in bytes above its opcode.
    void serve(int c)
    {
        if (m_answer == eAnswer::silent) {
            m_held.push_back(c);
            return;
        }
        uint32_t request[3] = {};
        pollfd p{c, POLLIN, 0};
        if (m_answer != eAnswer::hangUp && ::poll(&p, 1, 5000) == 1 &&
            ::recv(c, request, sizeof request, MSG_WAITALL) == ssize_t(sizeof request) &&
            // wl_display.sync, which names the callback to answer on.
            request[0] == 1 && request[1] == 12u << 16) {
            if (m_answer == eAnswer::sync) {
                // wl_callback.done on the callback the request named, then wl_display.delete_id.
                const uint32_t answer[6] = {request[2], 12u << 16, 1, 1, (12u << 16) | 1, request[2]};
                ::send(c, answer, sizeof answer, MSG_NOSIGNAL);
            } else {
                // wl_display.error: object, code, and the message as a string of 4 bytes.
                const uint32_t answer[6] = {1, 24u << 16, 1, 0, 4, 0x00657962};  // "bye"
                ::send(c, answer, sizeof answer, MSG_NOSIGNAL);
            }
        }
        ::close(c);
    }

    const eAnswer m_answer;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::vector<int> m_held;  // silent: the connections taken, touched by the thread alone until it ends
};

// An X display of the test's own that takes connections and never answers: the first display
// number from 7300 that no server has, its abstract socket (where the X library looks first) held
// silent. display is ":N"; empty where none could be made.
struct SSilentXDisplay {
    std::string display;
    std::unique_ptr<TWaylandCompositor> socket;
};

inline SSilentXDisplay MakeSilentXDisplay()
{
    for (int n = 7300; n < 7400; ++n) {
        const std::string file = "/tmp/.X11-unix/X" + std::to_string(n);
        if (::access(file.c_str(), F_OK) == 0) continue;
        auto socket = std::make_unique<TWaylandCompositor>("@" + file, TWaylandCompositor::eAnswer::silent);
        if (socket->ok()) return {":" + std::to_string(n), std::move(socket)};
    }
    return {};
}
