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
