/*
 * Checks how an argument list becomes a TCommandLineState: which switches set which fields, how
 * numbers and paths attached to a switch are read, and what ends up in Files. Each case goes
 * through Parse, which starts from a fresh state, so nothing carries over between calls except the
 * warning log. Tests that count warnings therefore empty that log before parsing.
 */
#include "base/command_line.h"

#include "base/warning.h"

#include <gtest/gtest.h>

#include "tests/process_locale.h"

namespace {

TCommandLineState Parse(std::vector<std::string> args)
{
    TCommandLineState s;
    ParseCommandLineArgs(args, s);
    return s;
}

TEST(CommandLine, ModesAndOutputs)
{
    EXPECT_TRUE(Parse({"-RENDER"}).RenderMode);
    const TCommandLineState v = Parse({"-render", "-viewer"});
    EXPECT_TRUE(v.RenderMode);
    EXPECT_TRUE(v.ViewerMode);
    // Order matters: -viewer after -render leaves both modes on, while a later -render ends with
    // ViewerMode off.
    EXPECT_FALSE(Parse({"-viewer", "-render"}).ViewerMode);

    struct Case { const char* arg; int quality; };
    // The colon before the number is optional, and a missing or unreadable number gives quality
    // 75.
    for (const Case c : {Case{"-jpg:85", 85}, Case{"-jpg85", 85}, Case{"-JPG", 75}, Case{"-jpg:x", 75}}) {
        const TCommandLineState s = Parse({c.arg});
        EXPECT_EQ(s.RenderOutJpeg, 1) << c.arg;
        EXPECT_EQ(s.RenderJpegQuality, c.quality) << c.arg;
    }
    // -bmp matches by its beginning, so trailing letters are accepted, and the empty argument does
    // not become a file.
    const TCommandLineState s = Parse({"-bmpanything", "-png", "-txt", "-o:/tmp/out", "a.ke5", "", "b.kvi"});
    EXPECT_EQ(s.RenderOutBmp, 1);
    EXPECT_EQ(s.RenderOutPng, 1);
    EXPECT_EQ(s.RenderOutTxt, 1);
    EXPECT_EQ(s.RenderWaitSeconds, 0);  // "txt" is matched before "t"
    EXPECT_EQ(s.RenderOutputPath, "/tmp/out");
    EXPECT_EQ(s.Files, (std::vector<std::string>{"a.ke5", "b.kvi"}));
    // Without -jpg the field stays at -1, distinct from the 1 that the switch sets.
    EXPECT_EQ(Parse({}).RenderOutJpeg, -1);
}

TEST(CommandLine, SwitchesInCapitalsAreTheSameUnderEveryLocale)
{
    // Turkish rules lower "I" to a dotless letter, so locale-dependent folding would miss -VIEWER.
    ProcessLocale locale(kTurkishLocale);
    ASSERT_TRUE(locale.Entered());
    const TCommandLineState s = Parse({"-VIEWER", "-PNG", "-TXT"});
    EXPECT_TRUE(s.ViewerMode);
    EXPECT_EQ(s.RenderOutPng, 1);
    EXPECT_EQ(s.RenderOutTxt, 1);
}

TEST(CommandLine, WaitAndWindow)
{
    EXPECT_EQ(Parse({"-t"}).RenderWaitSeconds, 10);
    EXPECT_EQ(Parse({"-t:3"}).RenderWaitSeconds, 3);
    EXPECT_EQ(Parse({"-T3"}).RenderWaitSeconds, 3);
    EXPECT_EQ(Parse({"-w:1234"}).RenderReportWindow, 1234);
    EXPECT_EQ(Parse({"-w1234"}).RenderReportWindow, 1234);
    EXPECT_EQ(Parse({"-oout"}).RenderOutputPath, "out");
}

TEST(CommandLine, UnknownSwitchWarnsAndParsingGoesOn)
{
    ResetWarningLog();
    const TCommandLineState s = Parse({"-renderx", "-png"});
    EXPECT_FALSE(s.RenderMode);
    EXPECT_EQ(s.RenderOutPng, 1);
    EXPECT_EQ(WarningCount(), 1);
    EXPECT_EQ(LastWarningText(), "unknown command line switch!\r    arg = -renderx");
}

// Only "-" begins a switch: an absolute path, even one whose first letter matches a switch, is a
// file to open.
TEST(CommandLine, SlashBeginsAPath)
{
    ResetWarningLog();
    const TCommandLineState s = Parse({"-render", "/render", "/opt/missing.ke5", "/tmp/x.ke5"});
    EXPECT_TRUE(s.RenderMode);
    // Read as switches, /opt/missing.ke5 would match "o" and set an output path, and /tmp/x.ke5
    // would match "t" and set a wait.
    EXPECT_EQ(s.RenderOutputPath, "");
    EXPECT_EQ(s.RenderWaitSeconds, 0);
    EXPECT_EQ(s.Files, (std::vector<std::string>{"/render", "/opt/missing.ke5", "/tmp/x.ke5"}));
    EXPECT_EQ(WarningCount(), 0);
    std::string sw;
    EXPECT_FALSE(IsSwitch("/png", sw));
}

TEST(CommandLine, HelpIsNoUnknownSwitch)
{
    ResetWarningLog();
    const TCommandLineState s = Parse({"--help", "-png"});
    EXPECT_TRUE(s.Help);
    EXPECT_EQ(s.RenderOutPng, 1);
    EXPECT_EQ(WarningCount(), 0);
    EXPECT_FALSE(Parse({"-help"}).Help);  // any other spelling keeps the warning
    EXPECT_NE(std::string(CommandLineHelpText()).find("-render"), std::string::npos);
}

}  // namespace
