/*
 * Checks how the message boxes behave with and without someone to answer, and how postponed
 * warnings reach the user. The boxes are process-wide hooks, so the tests install lambdas that
 * write into local vectors and take them out again before those vectors go out of scope. Deferred
 * warnings are queued by posting and reach the box only on a flush.
 */
#include "base/message_boxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/warning.h"

namespace {

TEST(MessageBoxes, UnattendedModesNeverAskAndGiveTheCautiousAnswer) {
  SetConfirmBox([](std::string_view, eConfirmButtons) { return mrYes; });
  std::vector<std::string> shown;
  SetInfoBox([&](std::string_view t) { shown.emplace_back(t); });
  struct Case { eWarningMode mode; int yesNo, yesNoCancel; size_t infos; };
  const Case cases[] = {{eWarningMode::wmInteractive, mrYes, mrYes, 1},
                        {eWarningMode::wmRender, mrNo, mrCancel, 0},
                        {eWarningMode::wmViewer, mrNo, mrCancel, 0}};
  for (const Case& c : cases) {
    shown.clear();
    SetWarningMode(c.mode);
    EXPECT_EQ(ConfirmMessage("q", eConfirmButtons::cbYesNo), c.yesNo);
    EXPECT_EQ(ConfirmYesNoCancel("q"), c.yesNoCancel);
    ShowInfoMessage("done");
    EXPECT_EQ(shown.size(), c.infos);
  }
  // Back to interactive first, so that the mrNo below comes from the missing box and not from the
  // mode.
  SetWarningMode(eWarningMode::wmInteractive);
  SetConfirmBox(nullptr);
  SetInfoBox(nullptr);
  EXPECT_EQ(ConfirmMessage("q", eConfirmButtons::cbYesNo), mrNo);
}

TEST(MessageBoxes, DeferredWarningsAreShownLaterInOrder) {
  std::vector<std::string> shown;
  SetWarningBox([&](std::string_view t) { shown.emplace_back(t); });
  ASSERT_TRUE(postMsgWarningOut("first"));
  ASSERT_TRUE(postMsgWarningOut("second"));
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(FlushDeferredWarnings(), 2);
  EXPECT_EQ(shown, (std::vector<std::string>{"first", "second"}));
  // The first flush emptied the queue.
  EXPECT_EQ(FlushDeferredWarnings(), 0);
  SetWarningBox(nullptr);
}

}  // namespace
