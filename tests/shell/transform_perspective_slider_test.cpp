// The perspective slider of the free transform's option frame, moved with the mouse as the window
// system delivers it: every new transform starts with the slider at its right end and the transform
// at 100, in the document of an earlier transform and in another, so that the slider put at a ratio
// and a corner dragged with Ctrl give one picture however many transforms came before; a transform
// taken up again shows its own ratio.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QWindow>

#include <cmath>

#include "controls/ui/graphic_trackbar.h"
#include "document/paper.h"
#include "palette/ui/option_view.h"
#include "palette/ui/transform_ruler_frames.h"
#include "tests/shell/canvas_session.h"
#include "tests/shell/replay_check.h"
#include "tests/shell/system_input.h"

namespace {

int32_t RatioOf(TDrawWindow* w)
{
    std::lock_guard lk(w->documentLock());
    return w->document()->getSelectTransform()->Perspective();
}

sFPos Corner(TDrawWindow* w, int32_t i)
{
    std::lock_guard lk(w->documentLock());
    return w->document()->getSelectTransform()->getViewMarkerPoint(i);
}

struct SPersSession : SToolSession {
    TSystemMouse mouse;
    QWindow* top = s.form->windowHandle();

    SPersSession() : SToolSession(240, 180) {}

    TFrameOptFreeTransform* frame() const { return p->OptionView()->toolOptions()->transformFrame(); }
    TLabeledGraphicTrackbar* bar() const { return frame()->tbrPers; }
    // The ratio the slider stands for: its model's, as the window is given it.
    int32_t shownRatio() const
    {
        const TNumMngr& m = p->OptionView()->toolOptions()->transformValues().NumMngrPers;
        EXPECT_EQ(bar()->Position(), m.Position()) << "the slider left its model";
        return int32_t(std::floor(m.Value()));
    }

    // Three boxes on a layer of their own: a frame in perspective lays out the gaps between them
    // otherwise than a frame at another ratio does.
    void draw(TDrawWindow* on)
    {
        ASSERT_TRUE(on->createLayer(LM_STD));
        p->SetToolMode(tdFillRectangle);
        mouse.drag(on, V(on, 40, 30), V(on, 90, 150));
        mouse.drag(on, V(on, 110, 30), V(on, 130, 150));
        mouse.drag(on, V(on, 150, 60), V(on, 200, 100));
        ASSERT_TRUE(GuiSession::settle(on));
    }
    void startTransform(TDrawWindow* on)
    {
        CtrlKeyClick(top, Qt::Key_T, 28, 't', "\x14");
        ASSERT_TRUE(on->isFreeTransform());
        ASSERT_TRUE(bar()->isVisible());
        ASSERT_TRUE(GuiSession::settle(on));
    }
    // One click on the slider where it stands for the fraction pos of its range.
    void clickBar(float pos)
    {
        const QPoint at(3 + int(pos * float(bar()->width() - 9)), bar()->height() / 2);
        mouse.click(bar(), at);
    }
    // The bottom right corner dragged with Ctrl held: the frame becomes a quadrilateral that is
    // no parallelogram, where the ratio counts.
    void ctrlDragCorner(TDrawWindow* on)
    {
        const QPoint from = V(on, Corner(on, kMarkerBottomRight));
        QWindowSystemInterface::handleExtendedKeyEvent(top, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, 37,
                                                       0xffe3, 0, "");
        QWindowSystemInterface::flushWindowSystemEvents();
        mouse.drag(on, from, from + QPoint(-30, 20));
        QWindowSystemInterface::handleExtendedKeyEvent(top, QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier, 37,
                                                       0xffe3, 4, "");
        QWindowSystemInterface::flushWindowSystemEvents();
        ASSERT_TRUE(GuiSession::settle(on));
    }
    void apply(TDrawWindow* on)
    {
        mouse.click(frame()->btnOk, frame()->btnOk->rect().center());
        ASSERT_FALSE(on->isFreeTransform());
        ASSERT_TRUE(GuiSession::settle(on));
    }
    // Ctrl+T, which must find the slider at its right end and the transform at 100; the slider
    // clicked at 30 %, the corner dragged and the transform applied. The ratio the click gave.
    int32_t transformAt30(TDrawWindow* on)
    {
        startTransform(on);
        EXPECT_EQ(bar()->Position(), 1.0f);
        EXPECT_EQ(shownRatio(), 100);
        EXPECT_EQ(RatioOf(on), 100);
        clickBar(0.3f);
        const int32_t ratio = RatioOf(on);
        EXPECT_EQ(shownRatio(), ratio);
        ctrlDragCorner(on);
        apply(on);
        return ratio;
    }
};

// The first transform of a session sets the picture; the same steps give it again after that
// transform is undone, and in a second document. A slider left where the first transform put it
// took the click there for no change, and the transform stayed at 100.
TEST(TransformPerspectiveSlider, EachNewTransformStartsAtTheRightEndWithRatio100)
{
    SPersSession t;
    TDrawWindow* a = t.w;
    ASSERT_NE(a, nullptr);
    t.draw(a);
    const std::vector<uint32_t> drawn = MergedRGB(a);
    const int32_t ratio = t.transformAt30(a);
    EXPECT_LT(ratio, 100);
    const std::vector<uint32_t> want = MergedRGB(a);
    ASSERT_NE(want, drawn);

    CtrlKeyClick(t.top, Qt::Key_Z, 52, 'z', "\x1a");
    ASSERT_TRUE(GuiSession::settle(a));
    ASSERT_EQ(MergedRGB(a), drawn);
    EXPECT_EQ(t.transformAt30(a), ratio);
    EXPECT_EQ(MergedRGB(a), want) << "the second transform of the document";

    TDrawWindow* b = t.s.newDocument(240, 180);
    ASSERT_NE(b, nullptr);
    t.draw(b);
    EXPECT_EQ(t.transformAt30(b), ratio);
    EXPECT_EQ(MergedRGB(b), want) << "the first transform of another document";
}

// Two transforms waiting each in its document, the slider put elsewhere in each: the document
// taken up again shows its own transform's ratio, and its slider acts on that transform alone.
TEST(TransformPerspectiveSlider, ATransformTakenUpAgainShowsItsOwnRatio)
{
    SPersSession t;
    TDrawWindow* a = t.w;
    TDrawWindow* b = t.s.newDocument(240, 180);
    ASSERT_TRUE(a && b);
    a->setGeometry(0, 0, 300, 240);
    b->setGeometry(310, 0, 300, 240);
    t.draw(b);
    ClickTitleBar(a);
    ASSERT_EQ(t.s.form->AC(), a);
    t.draw(a);
    t.startTransform(a);
    t.clickBar(0.3f);
    const int32_t ra = RatioOf(a);
    ASSERT_LT(ra, 100);

    ClickTitleBar(b);
    ASSERT_EQ(t.s.form->AC(), b);
    t.startTransform(b);
    EXPECT_EQ(t.bar()->Position(), 1.0f);
    EXPECT_EQ(RatioOf(b), 100);
    t.clickBar(0.6f);
    const int32_t rb = RatioOf(b);
    ASSERT_LT(rb, 100);
    ASSERT_NE(rb, ra);

    ClickTitleBar(a);
    ASSERT_TRUE(a->isFreeTransform());
    EXPECT_EQ(t.shownRatio(), ra);
    EXPECT_EQ(RatioOf(a), ra);
    t.clickBar(1.0f);
    EXPECT_EQ(RatioOf(a), 100);
    EXPECT_EQ(RatioOf(b), rb);

    ClickTitleBar(b);
    EXPECT_EQ(t.shownRatio(), rb);
    EXPECT_EQ(RatioOf(b), rb);
}

}  // namespace
