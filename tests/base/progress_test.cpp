/*
 * Checks the progress dialog's arithmetic, its notices to a view and the helpers that accept a
 * missing dialog. A view factory and a caption function are process-wide hooks, set before
 * ShowProgressDlg and cleared afterwards. In the unattended modes no dialog is made, so callers
 * pass on a null pointer and the helpers must take it.
 */
#include "base/progress.h"

#include <gtest/gtest.h>

#include "base/warning.h"

namespace {

struct CountingView : IProgressView {
    int shows = 0, repaints = 0;
    void show(const TProgressDlg&) override { ++shows; }
    void repaint(const TProgressDlg&) override { ++repaints; }
};

}  // namespace

TEST(ProgressDlg, PercentFollowsStepsAndIsCappedAt100)
{
    TProgressDlg dlg;
    struct Case { int32_t steps, value, percent; const char* text; };
    const Case cases[] = {
        {0, 0, 0, "0%"},        // zero steps count as one
        {0, 1, 100, "100%"},
        {3, 1, 33, "33%"},
        {4, 9, 100, "100%"},    // beyond the steps
        {4, -2, -50, "-50%"},   // negative steps are not clamped
        {2000000000, 1999999999, 99, "99%"},
    };
    for (const Case& c : cases) {
        // The percentage is value * 100 / steps, cut to a whole number: 1 of 3 gives 33. For
        // 1999999999 of 2000000000 the product does not fit in 32 bits, so it needs wider
        // arithmetic.
        EXPECT_EQ(dlg.reset(c.steps, c.value), c.percent) << c.steps << " " << c.value;
        EXPECT_EQ(dlg.percentText(), c.text);
        EXPECT_EQ(dlg.barPosition(), c.percent);
    }
    dlg.reset(10, 2);
    EXPECT_EQ(dlg.incStep(3), 50);
    EXPECT_EQ(dlg.curValue(), 5);
}

TEST(ProgressDlg, EveryChangeRepaintsAndEmptyCaptionIsTheVersionCaption)
{
    SetProgressVersionCaption([] { return std::string("Kestrova 5.5"); });
    CountingView view;
    // The view is a local object, so the dialog must not delete it.
    SetProgressViewFactory([&](TProgressDlg&) { return &view; });
    auto dlg = ShowProgressDlg(nullptr, 8, "one", "two");
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->caption(), "Kestrova 5.5");
    EXPECT_EQ(dlg->msg1(), "one");
    EXPECT_EQ(dlg->msg2(), "two");
    EXPECT_EQ(dlg->steps(), 8);
    EXPECT_TRUE(dlg->isShown());
    EXPECT_EQ(view.shows, 1);
    // Showing the dialog may already have repainted, so only the increase is compared: one repaint
    // for each of the three texts.
    const int before = view.repaints;
    dlg->setCaptions("Saving", "a", "b");
    EXPECT_EQ(view.repaints, before + 3);
    EXPECT_EQ(dlg->caption(), "Saving");
    SetProgressViewFactory(nullptr);
    SetProgressVersionCaption(nullptr);
}

TEST(ProgressDlg, MissingDialogIsHarmlessAndRenderModeMakesNone)
{
    ProgressSetMsg1(nullptr, "x");
    ProgressSetMsg2(nullptr, "x");
    EXPECT_EQ(ProgressReset(nullptr, 5, 5), 0);
    EXPECT_EQ(ProgressSetStep(nullptr, 5), 0);
    EXPECT_EQ(ProgressIncStep(nullptr, 5), 0);

    SetWarningMode(eWarningMode::wmRender);
    EXPECT_EQ(ShowProgressDlg(nullptr, 3, "", ""), nullptr);
    SetWarningMode(eWarningMode::wmViewer);
    EXPECT_EQ(ShowProgressDlg(nullptr, 3, "", ""), nullptr);
    // The mode outlives the test and would suppress dialogs in later ones.
    SetWarningMode(eWarningMode::wmInteractive);
}
