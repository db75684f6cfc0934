#include "platform/window_system.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include <xcb/xcb.h>

namespace platform {

namespace {

bool Named(const char* s) { return s != nullptr && *s != '\0'; }

// The platform's name in one entry of the user's choice: the toolkit takes options after a ':'.
std::string PlatformName(const std::string& entry) { return entry.substr(0, entry.find(':')); }

// The Wayland wire: each message is the object's id, then its size in bytes in the upper 16 bits
// of a word whose lower 16 are the opcode, then its arguments, in the host's byte order. The
// display is object 1; its request 0 (sync) makes the callback object named in its argument, whose
// event 0 (done) answers; the display's event 0 is a fatal error.
constexpr uint32_t kWlDisplay = 1, kWlCallback = 2, kSyncOpcode = 0, kDoneOpcode = 0, kErrorOpcode = 0;
constexpr uint32_t kHeaderBytes = 8, kSyncBytes = 12;

class CSocket {
public:
    CSocket() : fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
    ~CSocket()
    {
        if (fd >= 0) ::close(fd);
    }
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;
    const int fd;
};

}  // namespace

std::string ChooseWindowSystem(const char* userChoice, const char* display,
                               const std::function<bool(const char*)>& xAnswers)
{
    if (Named(userChoice)) return {};
    if (!Named(display) || !xAnswers(display)) return {};
    return "xcb";
}

std::string MissingDisplay(const char* userChoice, const char* display, const char* waylandDisplay,
                           const std::function<bool(const char*)>& xAnswers,
                           const std::function<bool(const char*)>& waylandAnswers)
{
    std::vector<std::string> platforms;
    if (Named(userChoice)) {
        const std::string choice = userChoice;
        for (size_t at = 0; at <= choice.size();) {
            const size_t end = std::min(choice.find(';', at), choice.size());
            if (end > at) platforms.push_back(PlatformName(choice.substr(at, end - at)));
            at = end + 1;
        }
    } else {
        platforms.push_back("xcb");
        // The toolkit takes a Wayland display of its own accord only where nobody chose X.
        if (Named(waylandDisplay)) platforms.push_back("wayland");
    }
    std::string why;
    const auto add = [&why](const std::string& reason) {
        if (why.find(reason) == std::string::npos) why += (why.empty() ? "" : " and ") + reason;
    };
    for (const std::string& p : platforms) {
        if (p == "xcb") {
            if (Named(display) && xAnswers(display)) return {};
            add(Named(display) ? std::string("the X display ") + display + " does not answer" : "DISPLAY is not set");
        } else if (p.rfind("wayland", 0) == 0) {
            if (waylandAnswers(waylandDisplay)) return {};
            add(std::string("the Wayland display ") + (Named(waylandDisplay) ? waylandDisplay : "wayland-0") +
                " does not answer");
        } else if (!p.empty()) {
            return {};
        }
    }
    return why;
}

bool XDisplayAnswers(const char* display, const DisplayWaitFn& waiting)
{
    if (!Named(display)) return false;
    // The library's connect waits for the server's answer without a limit: it waits on a thread
    // of its own, so that a server that took the connection and stays silent can be named.
    std::future<bool> open = std::async(std::launch::async, [name = std::string(display)] {
        xcb_connection_t* c = xcb_connect(name.c_str(), nullptr);
        const bool opened = xcb_connection_has_error(c) == 0;
        xcb_disconnect(c);
        return opened;
    });
    if (open.wait_for(std::chrono::milliseconds(kDisplayAnswerNoticeMs)) != std::future_status::ready && waiting)
        waiting();
    return open.get();
}

bool WaylandDisplayAnswers(const char* waylandDisplay, const char* runtimeDir, const DisplayWaitFn& waiting)
{
    const std::string name = Named(waylandDisplay) ? waylandDisplay : "wayland-0";
    std::string path;
    if (name[0] == '/')
        path = name;
    else if (Named(runtimeDir))
        path = std::string(runtimeDir) + "/" + name;
    else
        return false;  // nor does the toolkit find the socket
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const CSocket s;
    if (s.fd < 0) return false;
    if (::connect(s.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        // A compositor with a full queue of connections is busy, not gone.
        return errno == EAGAIN || errno == EINPROGRESS;

    const uint32_t sync[3] = {kWlDisplay, (kSyncBytes << 16) | kSyncOpcode, kWlCallback};
    if (::send(s.fd, sync, sizeof sync, MSG_NOSIGNAL) != ssize_t(sizeof sync)) return false;
    std::vector<uint8_t> in;
    const auto notice = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDisplayAnswerNoticeMs);
    bool told = false;
    for (;;) {
        // The header tells who answers; what else the compositor says first is passed over whole.
        size_t at = 0;
        while (in.size() - at >= kHeaderBytes) {
            uint32_t header[2];
            std::memcpy(header, in.data() + at, kHeaderBytes);
            const uint32_t size = header[1] >> 16, opcode = header[1] & 0xFFFF;
            if (size < kHeaderBytes) return false;
            if (header[0] == kWlCallback && opcode == kDoneOpcode) return true;
            if (header[0] == kWlDisplay && opcode == kErrorOpcode) return false;
            if (in.size() - at < size) break;
            at += size;
        }
        in.erase(in.begin(), in.begin() + std::ptrdiff_t(at));
        // Until the notice the wait is in one piece; past it the compositor is waited for as long
        // as it takes, as the toolkit would wait for it.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(notice - std::chrono::steady_clock::now());
        if (left.count() <= 0 && !told) {
            told = true;
            if (waiting) waiting();
        }
        pollfd p{s.fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, told ? -1 : int(left.count()));
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        uint8_t buf[4096];
        const ssize_t n = ::recv(s.fd, buf, sizeof buf, 0);
        if (n == 0) return false;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        in.insert(in.end(), buf, buf + n);
    }
}

}  // namespace platform
