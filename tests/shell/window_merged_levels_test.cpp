// A window's merged levels after painting: its merge thread composes only what the strokes
// marked, and a reader of any level sees exactly what composing that whole level gives.
#include <gtest/gtest.h>

#include "image/ttc.h"
#include "tests/shell/gui_fixture.h"

namespace {

TEST(WindowMergedLevels, EveryLevelAfterStrokesEqualsAWholeComposition)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(700, 500);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(GuiSession::settle(w));
    s.form->tool().SetPenRadius(9.0f);
    const uint32_t colours[] = {0x00C02020, 0x002040C0};
    for (int n = 0; n < 2; ++n) {
        s.form->tool().SetForegroundColor(colours[n]);
        std::vector<QPoint> path;
        for (int i = 0; i <= 16; ++i) path.push_back(QPoint(40 + i * 15, 60 + n * 90 + (i % 4) * 7));
        GuiSession::drag(w, path);
        ASSERT_TRUE(GuiSession::settle(w));
    }
    std::lock_guard lk(w->documentLock());
    TPaper& p = *w->document();
    for (int32_t k = 0; k < kMergedLevels; ++k) {
        const TMTC seen(*p.getMergedImage(k));
        p.UpdateMergedImage(k, nullptr);
        const TTC& whole = *p.getMergedImage(k);
        int changed = 0, bad = 0;
        for (int32_t y = 0; y < whole.Height(); ++y)
            for (int32_t x = 0; x < whole.Width(); ++x) {
                changed += (whole.getColor(x, y) & 0xFFFFFF) != 0xFFFFFF;
                bad += seen.getColor(x, y) != whole.getColor(x, y);
            }
        EXPECT_GT(changed, 0) << "level " << k;
        EXPECT_EQ(bad, 0) << "level " << k;
    }
}

}  // namespace
