/*
 * Turns the scroll bar preference off and on again under an open window, comparing its viewport
 * size at each step.
 */
#include <QScrollBar>

#include <gtest/gtest.h>

#include "tests/shell/gui_fixture.h"

namespace {

TEST(WindowProfile, ScrollBarsFollowThePreferences)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(800, 600);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(GuiSession::settle(w));
    const sSize before = w->view().FViewportSize;
    AppProfile().showScrollBar = false;
    // No settle follows, so the new viewport size must be in place when this call returns.
    w->dispatchProfile(false);
    const sSize after = w->view().FViewportSize;
    EXPECT_GT(after.x, before.x);
    EXPECT_GT(after.y, before.y);
    EXPECT_EQ(after.x, w->canvas()->width());
    for (QScrollBar* b : w->findChildren<QScrollBar*>()) EXPECT_FALSE(b->isVisible());
    AppProfile().showScrollBar = true;
    w->dispatchProfile(false);
    // Holds only if the bars were showing at the start.
    EXPECT_EQ(w->view().FViewportSize, before);
}

}  // namespace
