// The marching ants of a selection under a free transform follow the frame: they show the selection
// as the transform moves it, from the first drag on, and the applied selection where they were.
#include <gtest/gtest.h>

#include <QWindow>

#include "document/paper.h"
#include "tests/shell/canvas_session.h"
#include "tests/shell/system_input.h"

namespace {

// The outline of before moved by (dx, dy) view pixels; what comes in from beyond the view is 0.
std::vector<uint8_t> Moved(TDrawWindow* w, const std::vector<uint8_t>& before, int dx, int dy)
{
    const sSize vp = w->view().FViewportSize;
    std::vector<uint8_t> out(before.size(), 0);
    for (int y = 0; y < vp.y; ++y)
        for (int x = 0; x < vp.x; ++x)
            if (x - dx >= 0 && x - dx < vp.x && y - dy >= 0 && y - dy < vp.y)
                out[size_t(y) * vp.x + x] = before[size_t(y - dy) * vp.x + (x - dx)];
    return out;
}

// A rectangle selection, 選択範囲 → 自由変形, a drag inside the frame by (50, 30): the outline is the
// selection's ring moved by the drag while the frame is edited, and stays there once Return applies.
TEST(TransformOutline, TheAntsFollowTheTransformedSelection)
{
    SToolSession t(320, 240);
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    ASSERT_EQ(w->view().FViewScale, kViewScale100);
    QWindow* top = t.s.form->windowHandle();
    TSystemMouse mouse;
    t.p->SetToolMode(tdSelectRectangle);
    mouse.drag(w, V(w, 60, 50), V(w, 140, 110));
    ASSERT_TRUE(GuiSession::settle(w));
    const std::vector<uint8_t> ring = Outline(w);
    ASSERT_EQ(ring[size_t(V(w, 100, 50).y()) * w->view().FViewportSize.x + V(w, 100, 50).x()], 1);

    const QAction* entry = t.s.form->actionByName("ActSelTrans");
    ASSERT_NE(entry, nullptr);
    ChooseFromMenu(*t.s.form, mouse, entry->data().toInt());
    ASSERT_TRUE(w->isFreeTransform());
    ASSERT_TRUE(w->document()->isTransformSelection());
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(Outline(w), ring) << "the outline moved as the transform began";

    mouse.drag(w, V(w, 80, 70), V(w, 130, 100));
    ASSERT_TRUE(GuiSession::settle(w));
    const std::vector<uint8_t> moved = Moved(w, ring, 50, 30);
    EXPECT_EQ(Outline(w), moved) << "the outline stayed where the selection was";

    KeyClick(top, Qt::Key_Return, 36, 0xff0d, "\r");
    ASSERT_FALSE(w->isFreeTransform());
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(MaskAt(w, 150, 80), 255);
    EXPECT_EQ(MaskAt(w, 100, 60), 0);
    EXPECT_EQ(Outline(w), moved);
}

}  // namespace
