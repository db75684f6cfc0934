// A free transform seen from a view zoomed out to 50 % or less: the view shows a smaller merged
// level, where the transform's area integration does not reach. The layer is shown there first by
// the nearest sample, while the frame moves, and then as level 0 halved, as the navigator shows it;
// what the transform writes when it is applied is the same at every zoom.
#include <gtest/gtest.h>

#include <QWindow>

#include "document/paper.h"
#include "image/scale_helpers.h"
#include "palette/ui/palette_panes.h"
#include "palette/ui/view_panes.h"
#include "tests/shell/canvas_session.h"
#include "tests/shell/replay_check.h"
#include "tests/shell/system_input.h"

namespace {

bool Dark(uint32_t c) { return (c & 0xFFu) < 0x40u && ((c >> 8) & 0xFFu) < 0x40u && ((c >> 16) & 0xFFu) < 0x40u; }

bool Light(uint32_t c) { return (c & 0xFFu) > 0xC0u && ((c >> 8) & 0xFFu) > 0xC0u && ((c >> 16) & 0xFFu) > 0xC0u; }

// The colour of paper point (x, y) in merged level k.
uint32_t LevelAt(TDrawWindow* w, int32_t k, int32_t x, int32_t y)
{
    std::lock_guard lk(w->documentLock());
    const TTC* m = w->document()->getMergedImage(k, sBox{x >> k, y >> k, 1, 1});
    return m->pixelAt(x >> k, y >> k)->all & 0xFFFFFFu;
}

// The colour the view shows at paper point (x, y), as painted on the screen.
uint32_t ViewAt(TDrawWindow* w, int32_t x, int32_t y)
{
    w->canvas()->repaint();
    const QPoint v = V(w, float(x) + 0.5f, float(y) + 0.5f);
    return w->vramImage().getColor(v.x(), v.y()) & 0xFFFFFFu;
}

// The colour the navigator's picture shows at paper point (x, y).
uint32_t NavigatorAt(TDrawWindow* w, int32_t x, int32_t y)
{
    std::lock_guard lk(w->documentLock());
    const TPaper& p = *w->document();
    const TMTC& pv = p.Preview();
    const sSize ps = p.PaperSize();
    return pv.getColor(x * pv.Width() / ps.x, y * pv.Height() / ps.y) & 0xFFFFFFu;
}

// Pixels of each level above 0 inside paper rectangle r that are not the level below halved.
int32_t NotHalved(TDrawWindow* w, sRect r)
{
    std::lock_guard lk(w->documentLock());
    TPaper& p = *w->document();
    int32_t off = 0;
    for (int32_t i = 1; i < kMergedLevels; ++i) {
        r = {r.x0 / 2, r.y0 / 2, (r.x1 + 1) / 2, (r.y1 + 1) / 2};
        const TTC& below = *p.getMergedImage(i - 1);
        const TTC& level = *p.getMergedImage(i);
        TTC halved(level.Width(), level.Height(), false);
        HalveTC(halved, below, RectToBox(r), false, false, false);
        for (int32_t y = r.y0; y < r.y1; ++y)
            for (int32_t x = r.x0; x < r.x1; ++x)
                off += ((level.pixelAt(x, y)->all ^ halved.pixelAt(x, y)->all) & 0xFFFFFFu) != 0;
    }
    return off;
}

TEST(TransformZoomedOut, TheViewAndTheNavigatorShowTheLayerTheTransformMoves)
{
    std::vector<std::vector<uint32_t>> applied;
    for (const int32_t scale : {18000, 9000, 36000}) {
        SCOPED_TRACE(scale);
        SToolSession t(480, 360);
        TDrawWindow* w = t.w;
        ASSERT_NE(w, nullptr);
        TPalettePanes* panes = WaitForPanes(*t.s.form);
        ASSERT_NE(panes, nullptr);
        QWindow* top = t.s.form->windowHandle();
        TSystemMouse mouse;
        // A black box at 100..219 x 80..159 on the layer.
        t.p->SetToolMode(tdFillRectangle);
        mouse.drag(w, V(w, 100, 80), V(w, 220, 160));
        ASSERT_TRUE(GuiSession::settle(w));
        ASSERT_TRUE(Dark(LevelAt(w, 0, 160, 120)));
        w->ChangeZoom(scale, false);
        ASSERT_TRUE(GuiSession::settle(w));
        const int32_t k = w->view().GetImageIndex();
        ASSERT_EQ(k, scale == 18000 ? 1 : scale == 9000 ? 2 : 0);

        CtrlKeyClick(top, Qt::Key_T, 28, 't', "\x14");
        ASSERT_TRUE(w->isFreeTransform());
        ASSERT_TRUE(GuiSession::settle(w));
        EXPECT_TRUE(Dark(LevelAt(w, k, 160, 120))) << "the layer is gone from the view's level";
        EXPECT_TRUE(Dark(ViewAt(w, 160, 120)));

        // The frame dragged 80 to the right and 60 down, the button still held: the view's level
        // shows the box where it goes, and no longer where it was.
        mouse.move(w, V(w, 160, 120));
        mouse.press(w, V(w, 160, 120), Qt::LeftButton);
        for (int i = 1; i <= 4; ++i) mouse.move(w, V(w, 160.0f + 20.0f * float(i), 120.0f + 15.0f * float(i)));
        QApplication::processEvents();
        EXPECT_TRUE(Dark(LevelAt(w, k, 260, 200))) << "the box is not shown where it goes";
        EXPECT_TRUE(Light(LevelAt(w, k, 120, 90))) << "the box is still shown where it was";
        EXPECT_TRUE(Dark(ViewAt(w, 260, 200)));
        mouse.release(w, V(w, 240, 180), Qt::LeftButton);

        // Waiting: every level above 0 is level 0 halved over the frame, old and new; the view, the
        // navigator and level 0 (the loupe's) show the box where it went.
        ASSERT_TRUE(GuiSession::settle(w));
        ASSERT_TRUE(w->isFreeTransform());
        EXPECT_EQ(NotHalved(w, {96, 76, 304, 244}), 0);
        for (int32_t i = 0; i < kMergedLevels; ++i) {
            EXPECT_TRUE(Dark(LevelAt(w, i, 260, 200))) << "level " << i;
            EXPECT_TRUE(Light(LevelAt(w, i, 120, 90))) << "level " << i;
        }
        EXPECT_TRUE(Dark(ViewAt(w, 260, 200)));
        EXPECT_TRUE(Light(ViewAt(w, 120, 90)));
        panes->navigator()->RefreshPreview();
        EXPECT_TRUE(Dark(NavigatorAt(w, 260, 200))) << "the navigator lost the box";
        EXPECT_TRUE(Light(NavigatorAt(w, 120, 90)));

        KeyClick(top, Qt::Key_Return, 36, 0xff0d, "\r");
        ASSERT_FALSE(w->isFreeTransform());
        ASSERT_TRUE(GuiSession::settle(w));
        EXPECT_TRUE(Dark(ViewAt(w, 260, 200)));
        EXPECT_TRUE(Light(ViewAt(w, 120, 90)));
        applied.push_back(MergedRGB(w));
        EXPECT_TRUE(ReplaysAsLive(t.s, w, "zoomed_out_transform"));
    }
    ASSERT_EQ(applied.size(), 3u);
    EXPECT_EQ(applied[0], applied[2]) << "the transform applied at 50 % wrote other pixels than at 100 %";
    EXPECT_EQ(applied[1], applied[2]) << "the transform applied at 25 % wrote other pixels than at 100 %";
}

}  // namespace
