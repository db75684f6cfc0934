#include "base/warning.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Restores the process-wide warning set-up after each test.
class WarningTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetWarningLog();
        SetWarningBox([this](std::string_view t) { shown.emplace_back(t); });
        SetPlaybackStop([this](int code) { stops.push_back(code); });
    }
    void TearDown() override
    {
        SetWarningMode(eWarningMode::wmInteractive);
        SetWarningBox({});
        SetPlaybackStop({});
        ResetWarningLog();
    }
    std::vector<std::string> shown;
    std::vector<int> stops;
};

TEST_F(WarningTest, InteractiveShowsBoxAndLogs)
{
    ShowWarningMessage("a");
    ShowWarningMessage("a");
    EXPECT_EQ(shown, (std::vector<std::string>{"a", "a"}));
    EXPECT_TRUE(stops.empty());
    EXPECT_EQ(WarningCount(), 2);
    EXPECT_EQ(LastWarningText(), "a");
}

TEST_F(WarningTest, RenderAndViewerEndPlaybackWithCode10InsteadOfBox)
{
    for (eWarningMode m : {eWarningMode::wmRender, eWarningMode::wmViewer}) {
        stops.clear();
        SetWarningMode(m);
        ShowWarningMessage("x");
        EXPECT_EQ(stops, std::vector<int>{kWarningPlaybackResult});
    }
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(kWarningPlaybackResult, 10);
}

TEST_F(WarningTest, BatchCollapsesRepeatsUntilOutermostCloses)
{
    {
        CWarningBatch outer;
        EXPECT_FALSE(outer.raised());
        {
            CWarningBatch inner;
            ShowWarningMessage("mem");
            ShowWarningMessage("mem");
            EXPECT_TRUE(inner.raised());
        }
        ShowWarningMessage("mem");   // still inside the outer batch
        ShowWarningMessage("other"); // a different text is shown once too
        EXPECT_TRUE(outer.raised());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"mem", "other"}));
    ShowWarningMessage("mem");  // a new command warns again
    EXPECT_EQ(shown.size(), 3u);
}

}  // namespace

namespace {

// Without a box the warning goes to stderr, each line of its text on a line of its own.
TEST(WarningWithoutBox, GoesToStderrLineByLine)
{
    SetWarningBox({});
    testing::internal::CaptureStderr();
    ShowWarningMessage("設定の読み込みに失敗しました\r/home/a/settings.ini: Permission denied");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "warning: 設定の読み込みに失敗しました\n/home/a/settings.ini: Permission denied\n");
    ResetWarningLog();
}

}  // namespace
