// The program started on a Wayland desktop, as a person starts it there: the session's environment
// names Wayland and its compositor's socket, and an X display answers beside it (XWayland). The
// program runs on X, where it can place its windows; a platform the user chose stands.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "tests/xvfb_server.h"

namespace fs = std::filesystem;

namespace {

// A compositor that hangs up on every client at once: a program that takes Wayland fails at its
// first word with it, and one on X never calls.
class TGoneCompositor {
public:
    explicit TGoneCompositor(const std::string& path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path.c_str(), sizeof(a.sun_path) - 1);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || ::listen(m_fd, 8) != 0)
            return;
        m_thread = std::thread([this] {
            pollfd p{m_fd, POLLIN, 0};
            while (!m_stop.load())
                if (::poll(&p, 1, 50) == 1)
                    if (const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC); c >= 0) ::close(c);
        });
    }
    ~TGoneCompositor()
    {
        m_stop.store(true);
        if (m_thread.joinable()) m_thread.join();
        if (m_fd >= 0) ::close(m_fd);
    }
    bool ok() const { return m_thread.joinable(); }

private:
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Whether a window of the process is on the X display (the toolkit names its process on each).
bool HasXWindowOf(const std::string& display, pid_t pid)
{
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    bool found = false;
    if (xcb_connection_has_error(c) == 0) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const char name[] = "_NET_WM_PID";
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof(name) - 1, name), nullptr), &std::free);
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &std::free);
        if (atom && atom->atom != XCB_ATOM_NONE && tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            for (int i = 0; i < xcb_query_tree_children_length(tree.get()) && !found; ++i) {
                std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> prop(
                    xcb_get_property_reply(
                        c, xcb_get_property(c, 0, children[i], atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr),
                    &std::free);
                found = prop && xcb_get_property_value_length(prop.get()) == 4 &&
                        *static_cast<const uint32_t*>(xcb_get_property_value(prop.get())) == uint32_t(pid);
            }
        }
    }
    xcb_disconnect(c);
    return found;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

class WindowSystemStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = (fs::temp_directory_path() / ("kestrova_window_system_" + std::to_string(::getpid()))).string();
        fs::remove_all(dir);
        fs::create_directories(dir + "/run");
        fs::create_directories(dir + "/config");
        // The runtime folder of a session belongs to its user alone.
        ::chmod((dir + "/run").c_str(), 0700);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Starts the program in a Wayland session's environment on the X display; userChoice is the
    // platform the user set, nullptr for none.
    pid_t start(const std::string& display, const char* userChoice)
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (userChoice)
                ::setenv("QT_QPA_PLATFORM", userChoice, 1);
            else
                ::unsetenv("QT_QPA_PLATFORM");
            ::setenv("XDG_SESSION_TYPE", "wayland", 1);
            ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
            ::setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
            ::setenv("DISPLAY", display.c_str(), 1);
            ::setenv("HOME", dir.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
            const int fd = ::open((dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 2);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::execl(KESTROVA_PROGRAM, KESTROVA_PROGRAM, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    }

    // Waits until the program shows a window on the X display or ends, a minute at most; true when
    // it showed one. status is its exit status once it ended, -1 while it runs.
    bool waitForXWindow(const std::string& display, pid_t pid, int& status)
    {
        status = -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < deadline) {
            if (HasXWindowOf(display, pid)) return true;
            int s = 0;
            if (::waitpid(pid, &s, WNOHANG) == pid) {
                status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    static void end(pid_t pid, int status)
    {
        if (status >= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }

    std::string dir;
};

// Over ssh without a display, the start says in one line that there is none and what works
// without one, and fails; the toolkit's abort (a core and a page of its text) never comes. The
// same where DISPLAY names a display that does not answer.
TEST_F(WindowSystemStart, WithoutADisplayTheStartSaysSoInOneLineAndFails)
{
    for (const char* display : {static_cast<const char*>(nullptr), ":65000"}) {
        SCOPED_TRACE(display ? display : "(unset)");
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (const char* var : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "DISPLAY"}) ::unsetenv(var);
            if (display) ::setenv("DISPLAY", display, 1);
            ::setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
            ::setenv("HOME", dir.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
            const int fd = ::open((dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 2);
            ::execl(KESTROVA_PROGRAM, KESTROVA_PROGRAM, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ": " << ReadAll(dir + "/stderr.txt");
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const std::string why = display ? "the X display :65000 does not answer" : "DISPLAY is not set";
        EXPECT_EQ(ReadAll(dir + "/stderr.txt"),
                  "kestrova: no display found (" + why + "); -render plays a recording without one\n");
    }
}

TEST_F(WindowSystemStart, OnAWaylandDesktopTheProgramRunsOnX)
{
    const TXvfbServer x;
    if (!x.ok()) GTEST_SKIP() << "no virtual X server";
    const TGoneCompositor compositor(dir + "/run/wayland-0");
    ASSERT_TRUE(compositor.ok());
    const pid_t pid = start(x.display(), nullptr);
    ASSERT_GT(pid, 0);
    int status = -1;
    EXPECT_TRUE(waitForXWindow(x.display(), pid, status))
        << "ended with " << status << ": " << ReadAll(dir + "/stderr.txt");
    end(pid, status);
}

TEST_F(WindowSystemStart, APlatformTheUserChoseStands)
{
    const TXvfbServer x;
    if (!x.ok()) GTEST_SKIP() << "no virtual X server";
    const TGoneCompositor compositor(dir + "/run/wayland-0");
    ASSERT_TRUE(compositor.ok());
    const pid_t pid = start(x.display(), "wayland");
    ASSERT_GT(pid, 0);
    int status = -1;
    // Wayland it is: the compositor that hangs up ends the program, which never came to X.
    EXPECT_FALSE(waitForXWindow(x.display(), pid, status));
    EXPECT_NE(status, 0);
    EXPECT_NE(ReadAll(dir + "/stderr.txt").find("Wayland"), std::string::npos) << ReadAll(dir + "/stderr.txt");
    end(pid, status);
}

}  // namespace
