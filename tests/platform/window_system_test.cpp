#include "platform/window_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "tests/wayland_compositor.h"
#include "tests/xvfb_server.h"

using namespace platform;

namespace {

// X is asked for only where the user chose no platform and an X display answers.
TEST(WindowSystem, XWhereItAnswersAndTheUserChoseNothing)
{
    struct Case {
        const char* choice;
        const char* display;
        bool answers;
        const char* chosen;
    } cases[] = {
        {nullptr, ":5", true, "xcb"},     {"", ":5", true, "xcb"},      {nullptr, ":5", false, ""},
        {nullptr, nullptr, true, ""},     {nullptr, "", true, ""},      {"wayland", ":5", true, ""},
        {"offscreen", ":5", true, ""},    {"xcb", ":5", true, ""},
    };
    for (const Case& c : cases) {
        std::string asked;
        const auto answers = [&](const char* d) {
            asked = d;
            return c.answers;
        };
        EXPECT_EQ(ChooseWindowSystem(c.choice, c.display, answers), c.chosen)
            << (c.choice ? c.choice : "(unset)") << " " << (c.display ? c.display : "(unset)");
        if (!asked.empty()) {
            EXPECT_STREQ(asked.c_str(), c.display);
        }
    }
}

// No window can open where none of the platforms the toolkit would try can serve: X where no X
// display answers, Wayland where no compositor answers; a platform other than those is left to
// the toolkit.
TEST(WindowSystem, ADisplayIsMissingOnlyWhereTheToolkitHasNone)
{
    struct Case {
        const char* choice;
        const char* display;
        const char* wayland;
        bool xAnswers, waylandAnswers;
        const char* missing;
    } cases[] = {
        {nullptr, nullptr, nullptr, true, true, "DISPLAY is not set"},
        {"", "", "", true, true, "DISPLAY is not set"},
        {nullptr, ":5", nullptr, false, true, "the X display :5 does not answer"},
        {"xcb", nullptr, "wayland-0", true, true, "DISPLAY is not set"},
        {"xcb", ":5", "wayland-0", false, true, "the X display :5 does not answer"},
        {nullptr, ":5", nullptr, true, false, ""},
        {"xcb", ":5", nullptr, true, false, ""},
        {nullptr, nullptr, "wayland-0", false, true, ""},
        {nullptr, ":5", "wayland-0", false, true, ""},
        {nullptr, ":5", "wayland-0", true, false, ""},
        {"offscreen", nullptr, nullptr, false, false, ""},
        {"wayland", nullptr, "wayland-1", false, true, ""},
        // A compositor that is gone, left alone or beside an X display that does not answer.
        {nullptr, nullptr, "wayland-1", false, false, "DISPLAY is not set and the Wayland display wayland-1 does not answer"},
        {nullptr, ":5", "wayland-1", false, false,
         "the X display :5 does not answer and the Wayland display wayland-1 does not answer"},
        {"", nullptr, "/run/w", false, false, "DISPLAY is not set and the Wayland display /run/w does not answer"},
        // Chosen, Wayland stands alone; without a name the toolkit takes wayland-0.
        {"wayland", ":5", "wayland-1", true, false, "the Wayland display wayland-1 does not answer"},
        {"wayland", nullptr, nullptr, false, false, "the Wayland display wayland-0 does not answer"},
        {"wayland-egl", nullptr, "", false, false, "the Wayland display wayland-0 does not answer"},
        // A list of platforms, some with options: any one that serves will do.
        {"wayland;xcb", ":5", "wayland-1", false, false,
         "the Wayland display wayland-1 does not answer and the X display :5 does not answer"},
        {"wayland;xcb", ":5", "wayland-1", true, false, ""},
        {"xcb:nomitshm;wayland", nullptr, "wayland-1", false, true, ""},
        {"xcb;;offscreen", nullptr, nullptr, false, false, ""},
    };
    for (const Case& c : cases) {
        std::string askedX = "(not asked)", askedWayland = "(not asked)";
        const auto xAnswers = [&](const char* d) {
            askedX = d ? d : "(null)";
            return c.xAnswers;
        };
        const auto waylandAnswers = [&](const char* d) {
            askedWayland = d ? d : "(null)";
            return c.waylandAnswers;
        };
        SCOPED_TRACE(std::string(c.choice ? c.choice : "(unset)") + " " + (c.display ? c.display : "(unset)") + " " +
                     (c.wayland ? c.wayland : "(unset)"));
        EXPECT_EQ(MissingDisplay(c.choice, c.display, c.wayland, xAnswers, waylandAnswers), c.missing);
        if (askedX != "(not asked)") {
            EXPECT_STREQ(askedX.c_str(), c.display);
        }
        if (askedWayland != "(not asked)") {
            EXPECT_EQ(askedWayland, c.wayland ? c.wayland : "(null)");
        }
    }
}

// A compositor answers where its socket takes the connection and the compositor answers the first
// request; a socket that is gone, one left behind, one that hangs up at once or answers with its
// fatal error has none.
TEST(WindowSystem, AWaylandDisplayAnswersWhereACompositorDoes)
{
    const std::string dir = (std::filesystem::temp_directory_path() / "wayland_answers").string();
    std::filesystem::create_directories(dir);
    {
        const TWaylandCompositor gone(dir + "/left", TWaylandCompositor::eAnswer::hangUp);
        ASSERT_TRUE(gone.ok());
    }
    const TWaylandCompositor answers(dir + "/answers", TWaylandCompositor::eAnswer::sync);
    const TWaylandCompositor hangsUp(dir + "/hangs-up", TWaylandCompositor::eAnswer::hangUp);
    const TWaylandCompositor fails(dir + "/fails", TWaylandCompositor::eAnswer::fatalError);
    ASSERT_TRUE(answers.ok() && hangsUp.ok() && fails.ok());
    const std::string absolute = dir + "/answers";
    const struct {
        const char* display;
        const char* runtimeDir;
        bool answers;
    } cases[] = {
        {"answers", dir.c_str(), true},
        {absolute.c_str(), nullptr, true},
        {"answers", nullptr, false},
        {"answers", "", false},
        {"gone", dir.c_str(), false},
        {"left", dir.c_str(), false},
        {"hangs-up", dir.c_str(), false},
        {"fails", dir.c_str(), false},
        {nullptr, dir.c_str(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.display ? c.display : "(unset)") + " in " + (c.runtimeDir ? c.runtimeDir : "(unset)"));
        EXPECT_EQ(WaylandDisplayAnswers(c.display, c.runtimeDir), c.answers);
    }
    // Without a name, the toolkit's wayland-0.
    const TWaylandCompositor first(dir + "/wayland-0", TWaylandCompositor::eAnswer::sync);
    ASSERT_TRUE(first.ok());
    EXPECT_TRUE(WaylandDisplayAnswers(nullptr, dir.c_str()));
    EXPECT_TRUE(WaylandDisplayAnswers("", dir.c_str()));
    std::filesystem::remove_all(dir);
}

TEST(WindowSystem, AnXDisplayAnswersWhereAServerRuns)
{
    EXPECT_FALSE(XDisplayAnswers(nullptr));
    EXPECT_FALSE(XDisplayAnswers(""));
    const TXvfbServer x;
    if (!x.ok()) GTEST_SKIP() << "no virtual X server";
    EXPECT_TRUE(XDisplayAnswers(x.display().c_str()));
    EXPECT_FALSE(XDisplayAnswers(":65000"));
}

// A display that takes the connection and stays silent: the check tells, once, when it has waited
// its time, and waits on for the display's word; the verdict is that word, here a late hang-up,
// for X as for Wayland. The two wait side by side.
TEST(WindowSystem, ASilentDisplayIsToldOnceAndWaitedForUntilItsWord)
{
    const std::string dir = (std::filesystem::temp_directory_path() / ("silent_displays_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    using Clock = std::chrono::steady_clock;
    struct SCheck {
        const char* what;
        std::unique_ptr<TWaylandCompositor> display;
        std::atomic<int> told{0};
        std::atomic<int64_t> toldAfterMs{-1};
        std::future<bool> verdict;
    };
    SCheck x{"X", {}, {}, {}, {}}, wayland{"Wayland", {}, {}, {}, {}};
    SSilentXDisplay silentX = MakeSilentXDisplay();
    ASSERT_FALSE(silentX.display.empty());
    const std::string xDisplay = silentX.display, waylandName = "wayland-silent";
    x.display = std::move(silentX.socket);
    wayland.display = std::make_unique<TWaylandCompositor>(dir + "/" + waylandName, TWaylandCompositor::eAnswer::silent);
    ASSERT_TRUE(x.display->ok() && wayland.display->ok());
    const Clock::time_point start = Clock::now();
    const auto waiting = [start](SCheck& c) {
        return [&c, start] {
            ++c.told;
            c.toldAfterMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        };
    };
    x.verdict = std::async(std::launch::async, [&] { return XDisplayAnswers(xDisplay.c_str(), waiting(x)); });
    wayland.verdict =
        std::async(std::launch::async, [&] { return WaylandDisplayAnswers(waylandName.c_str(), dir.c_str(), waiting(wayland)); });
    std::this_thread::sleep_until(start + std::chrono::milliseconds(kDisplayAnswerNoticeMs + 500));
    for (SCheck* c : {&x, &wayland}) {
        SCOPED_TRACE(c->what);
        ASSERT_EQ(c->verdict.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
        EXPECT_EQ(c->told.load(), 1);
        EXPECT_GE(c->toldAfterMs.load(), kDisplayAnswerNoticeMs - 50);
    }
    for (SCheck* c : {&x, &wayland}) {
        SCOPED_TRACE(c->what);
        c->display.reset();
        ASSERT_EQ(c->verdict.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_FALSE(c->verdict.get());
        EXPECT_EQ(c->told.load(), 1);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
