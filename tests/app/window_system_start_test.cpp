// The program started on a Wayland desktop, as a person starts it there: the session's environment
// names Wayland and its compositor's socket, and an X display answers beside it (XWayland). The
// program runs on X, where it can place its windows; a platform the user chose stands.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/window_system.h"
#include "tests/wayland_compositor.h"
#include "tests/xvfb_server.h"

namespace fs = std::filesystem;

namespace {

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

    // Starts the program with the platform the user chose (QT_QPA_PLATFORM), DISPLAY and
    // WAYLAND_DISPLAY as given (nullptr: unset) and nothing else of a session; its stderr goes to
    // errors (dir/stderr.txt when empty).
    pid_t startBare(const char* choice, const char* display, const char* wayland, std::vector<const char*> args,
                    std::string errors = {})
    {
        if (errors.empty()) errors = dir + "/stderr.txt";
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (const char* var : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_SESSION_TYPE", "DISPLAY"})
                ::unsetenv(var);
            if (choice) ::setenv("QT_QPA_PLATFORM", choice, 1);
            if (display) ::setenv("DISPLAY", display, 1);
            if (wayland) ::setenv("WAYLAND_DISPLAY", wayland, 1);
            ::setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
            ::setenv("HOME", dir.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
            const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 2);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            args.insert(args.begin(), KESTROVA_PROGRAM);
            args.push_back(nullptr);
            ::execv(KESTROVA_PROGRAM, const_cast<char* const*>(args.data()));
            ::_exit(127);
        }
        return pid;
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
// same where DISPLAY names a display that does not answer, and where WAYLAND_DISPLAY names a
// compositor that is gone (its socket removed, or left behind by a compositor that died, or one
// that hangs up at once), whether the toolkit would take Wayland of its own accord or the user chose
// it. A recording still renders there.
TEST_F(WindowSystemStart, WithoutADisplayTheStartSaysSoInOneLineAndFails)
{
    const std::string run = dir + "/run/";
    // A socket file that no compositor listens on any more.
    {
        const TWaylandCompositor gone(run + "wayland-died", TWaylandCompositor::eAnswer::hangUp);
        ASSERT_TRUE(gone.ok());
    }
    const std::string died = run + "wayland-died";
    const TWaylandCompositor hangsUp(run + "wayland-hangs-up", TWaylandCompositor::eAnswer::hangUp);
    ASSERT_TRUE(hangsUp.ok());
    const struct {
        const char* choice;   // QT_QPA_PLATFORM
        const char* display;  // DISPLAY
        const char* wayland;  // WAYLAND_DISPLAY
        std::string why;
    } cases[] = {
        {nullptr, nullptr, nullptr, "DISPLAY is not set"},
        {nullptr, ":65000", nullptr, "the X display :65000 does not answer"},
        {nullptr, nullptr, "wayland-gone", "DISPLAY is not set and the Wayland display wayland-gone does not answer"},
        {nullptr, nullptr, "wayland-died", "DISPLAY is not set and the Wayland display wayland-died does not answer"},
        {nullptr, nullptr, "wayland-hangs-up",
         "DISPLAY is not set and the Wayland display wayland-hangs-up does not answer"},
        {nullptr, ":65000", "wayland-gone",
         "the X display :65000 does not answer and the Wayland display wayland-gone does not answer"},
        {"wayland", nullptr, "wayland-gone", "the Wayland display wayland-gone does not answer"},
        {"wayland", nullptr, nullptr, "the Wayland display wayland-0 does not answer"},
        {"wayland-egl", ":65000", died.c_str(), "the Wayland display " + died + " does not answer"},
        {"xcb", nullptr, "wayland-hangs-up", "DISPLAY is not set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.choice ? c.choice : "(unset)") + " " + (c.display ? c.display : "(unset)") + " " +
                     (c.wayland ? c.wayland : "(unset)"));
        const pid_t pid = startBare(c.choice, c.display, c.wayland, {});
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ": " << ReadAll(dir + "/stderr.txt");
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(ReadAll(dir + "/stderr.txt"),
                  "kestrova: no display found (" + c.why + "); -render plays a recording without one\n");
    }
    const std::string out = dir + "/out";
    const pid_t pid = startBare(nullptr, nullptr, "wayland-gone",
                                {"-render", KESTROVA_SAMPLES_DIR "/first_strokes.ke5", "-png", "-o", out.c_str()});
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadAll(dir + "/stderr.txt");
    EXPECT_TRUE(fs::is_regular_file(out + "/first_strokes.png"));
}

// A display that takes the connection and never answers, an X server or a Wayland compositor
// (stopped, or hung): once the check's time is up the start says, once, which display it waits
// for and that Ctrl+C ends the wait, and waits on; Ctrl+C ends it. The two starts wait side by side.
TEST_F(WindowSystemStart, ADisplayThatNeverAnswersIsNamedAndCtrlCEndsTheWait)
{
    const SSilentXDisplay x = MakeSilentXDisplay();
    ASSERT_FALSE(x.display.empty());
    const TWaylandCompositor wayland(dir + "/run/wayland-silent", TWaylandCompositor::eAnswer::silent);
    ASSERT_TRUE(wayland.ok());
    struct SStart {
        std::string errors, said;
        pid_t pid = -1;
        int64_t saidAfterMs = -1;
    };
    SStart starts[2];
    starts[0].errors = dir + "/x.txt";
    starts[0].said = "kestrova: waiting for the X display " + x.display + " to answer; Ctrl+C ends the wait\n";
    starts[1].errors = dir + "/wayland.txt";
    starts[1].said = "kestrova: waiting for the Wayland display wayland-silent to answer; Ctrl+C ends the wait\n";
    const auto t0 = std::chrono::steady_clock::now();
    starts[0].pid = startBare(nullptr, x.display.c_str(), nullptr, {}, starts[0].errors);
    starts[1].pid = startBare("wayland", nullptr, "wayland-silent", {}, starts[1].errors);
    ASSERT_GT(starts[0].pid, 0);
    ASSERT_GT(starts[1].pid, 0);
    for (int i = 0; i < 1500 && (starts[0].saidAfterMs < 0 || starts[1].saidAfterMs < 0); ++i) {
        for (SStart& s : starts)
            if (s.saidAfterMs < 0 && !ReadAll(s.errors).empty())
                s.saidAfterMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Waiting on, without a second word.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (SStart& s : starts) {
        SCOPED_TRACE(s.errors);
        EXPECT_GE(s.saidAfterMs, platform::kDisplayAnswerNoticeMs);
        EXPECT_EQ(ReadAll(s.errors), s.said);
        int status = 0;
        EXPECT_EQ(::waitpid(s.pid, &status, WNOHANG), 0) << "ended";
        ::kill(s.pid, SIGINT);
        ASSERT_EQ(::waitpid(s.pid, &status, 0), s.pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    }
}

TEST_F(WindowSystemStart, OnAWaylandDesktopTheProgramRunsOnX)
{
    const TXvfbServer x;
    if (!x.ok()) GTEST_SKIP() << "no virtual X server";
    const TWaylandCompositor compositor(dir + "/run/wayland-0", TWaylandCompositor::eAnswer::hangUp);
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
    const TWaylandCompositor compositor(dir + "/run/wayland-0", TWaylandCompositor::eAnswer::hangUp);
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
