#include "platform/window_system.h"

#include <gtest/gtest.h>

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

// No window can open where no X display answers and neither a Wayland display nor a platform
// other than X is there for the toolkit to take.
TEST(WindowSystem, ADisplayIsMissingOnlyWhereTheToolkitHasNone)
{
    struct Case {
        const char* choice;
        const char* display;
        const char* wayland;
        bool answers;
        const char* missing;
    } cases[] = {
        {nullptr, nullptr, nullptr, true, "DISPLAY is not set"},
        {"", "", "", true, "DISPLAY is not set"},
        {nullptr, ":5", nullptr, false, "the X display :5 does not answer"},
        {"xcb", nullptr, "wayland-0", true, "DISPLAY is not set"},
        {"xcb", ":5", "wayland-0", false, "the X display :5 does not answer"},
        {nullptr, ":5", nullptr, true, ""},
        {"xcb", ":5", nullptr, true, ""},
        {nullptr, nullptr, "wayland-0", false, ""},
        {nullptr, ":5", "wayland-0", false, ""},
        {"offscreen", nullptr, nullptr, false, ""},
        {"wayland", nullptr, nullptr, false, ""},
    };
    for (const Case& c : cases) {
        const auto answers = [&](const char*) { return c.answers; };
        EXPECT_EQ(MissingDisplay(c.choice, c.display, c.wayland, answers), c.missing)
            << (c.choice ? c.choice : "(unset)") << " " << (c.display ? c.display : "(unset)") << " "
            << (c.wayland ? c.wayland : "(unset)");
    }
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

}  // namespace
