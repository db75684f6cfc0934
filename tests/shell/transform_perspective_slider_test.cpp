// The perspective slider of the free transform's option frame, moved with the mouse as the window
// system delivers it: every new transform starts with the slider at its right end and the transform
// at 100, in the document of an earlier transform and in another, so that the slider put at a ratio
// and a corner dragged with Ctrl give one picture however many transforms came before; a transform
// dropped as another document takes over leaves the options to the next one.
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

// The slider pressed at its left end and dragged across pixel by pixel: at every place it shows the
// position of the value its model took, and the transform takes that value's ratio. The slider kept
// the pointer's position, which the model's value gives back otherwise at some places, in the last
// bit.
TEST(TransformPerspectiveSlider, TheSliderShowsWhatItsModelTook)
{
    SPersSession t;
    ASSERT_NO_FATAL_FAILURE(t.draw(t.w));
    ASSERT_NO_FATAL_FAILURE(t.startTransform(t.w));
    TLabeledGraphicTrackbar* bar = t.bar();
    const TNumMngr& m = t.p->OptionView()->toolOptions()->transformValues().NumMngrPers;
    const int y = bar->height() / 2;
    int apart = 0, first = -1;
    t.mouse.press(bar, QPoint(0, y), Qt::LeftButton);
    for (int x = 0; x < bar->width(); ++x) {
        t.mouse.move(bar, QPoint(x, y));
        if (bar->Position() != m.Position() || int32_t(std::floor(m.Value())) != RatioOf(t.w)) {
            if (first < 0) first = x;
            ++apart;
        }
    }
    t.mouse.release(bar, QPoint(bar->width() - 1, y), Qt::LeftButton);
    EXPECT_EQ(apart, 0) << "first at x " << first;
    EXPECT_EQ(RatioOf(t.w), 100);
}

// A transform at a ratio of its own dropped as another document takes over, by a click on its title
// bar, on its canvas while the program is not the active one, or by the pen's touch: the options
// no longer show its frame, and Ctrl+T in the document taken up starts at 100 with the slider at
// its right end, not where the dropped transform had it.
TEST(TransformPerspectiveSlider, ATransformDroppedByAnotherDocumentLeavesTheOptions)
{
    enum eWay { titleBar, canvas, pen };
    for (const eWay way : {titleBar, canvas, pen}) {
        SCOPED_TRACE(int(way));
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
        ClickTitleBar(b);
        t.p->SetToolMode(tdGrabberPosition);
        ASSERT_NO_FATAL_FAILURE(t.startTransform(b));
        t.clickBar(0.6f);
        ASSERT_LT(RatioOf(b), 100);

        switch (way) {
            case titleBar: ClickTitleBar(a); break;
            case canvas:
                QWindowSystemInterface::handleWindowActivated(nullptr);
                QWindowSystemInterface::flushWindowSystemEvents();
                t.mouse.click(a->canvas(), V(a, 5, 5));
                break;
            case pen: {
                TPen p;
                p.proximity(a, true);
                p.tap(a, V(a, 5, 5));
                p.proximity(a, false);
                break;
            }
        }
        ASSERT_EQ(t.s.form->AC(), a);
        EXPECT_FALSE(b->isFreeTransform());
        EXPECT_FALSE(t.bar()->isVisible());
        EXPECT_EQ(t.p->ToolMode(), tdGrabberPosition);
        QWindowSystemInterface::handleWindowActivated(t.top);
        QWindowSystemInterface::flushWindowSystemEvents();
        ASSERT_NO_FATAL_FAILURE(t.startTransform(a));
        EXPECT_EQ(t.bar()->Position(), 1.0f);
        EXPECT_EQ(t.shownRatio(), 100);
        EXPECT_EQ(RatioOf(a), 100);
    }
}

}  // namespace
