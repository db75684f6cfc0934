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

float ScaleWOf(TDrawWindow* w)
{
    std::lock_guard lk(w->documentLock());
    return w->document()->getSelectTransform()->scaleW();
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
    // A transform waiting in each of two documents side by side, a's slider clicked at 30 % and b's
    // at 60 %: b is the active document. The ratios the clicks gave.
    void twoWaiting(TDrawWindow*& a, TDrawWindow*& b, int32_t& ra, int32_t& rb)
    {
        a = w;
        b = s.newDocument(240, 180);
        ASSERT_TRUE(a && b);
        a->setGeometry(0, 0, 300, 240);
        b->setGeometry(310, 0, 300, 240);
        draw(b);
        ClickTitleBar(a);
        ASSERT_EQ(s.form->AC(), a);
        draw(a);
        startTransform(a);
        clickBar(0.3f);
        ra = RatioOf(a);
        ASSERT_LT(ra, 100);

        ClickTitleBar(b);
        ASSERT_EQ(s.form->AC(), b);
        startTransform(b);
        EXPECT_EQ(bar()->Position(), 1.0f);
        EXPECT_EQ(RatioOf(b), 100);
        clickBar(0.6f);
        rb = RatioOf(b);
        ASSERT_LT(rb, 100);
        ASSERT_NE(rb, ra);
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

// Two transforms waiting each in its document, the slider put elsewhere in each: the document
// taken up again shows its own transform's ratio, and its slider acts on that transform alone.
TEST(TransformPerspectiveSlider, ATransformTakenUpAgainShowsItsOwnRatio)
{
    SPersSession t;
    TDrawWindow *a = nullptr, *b = nullptr;
    int32_t ra = 0, rb = 0;
    ASSERT_NO_FATAL_FAILURE(t.twoWaiting(a, b, ra, rb));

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

// A drag on the other document's canvas while the program is not the active one, where the window
// system makes no document the active one at the press: the press makes that document the active one
// as it takes its transform up, and the options show that transform, which their slider acts on. The
// dragged document's scale and ratio used to take over the options while their slider went on acting
// on the other document's transform. Made the active one again, by a click on its title bar or on its
// canvas with the program active again, or by the pen's touch, which makes its document the active
// one while the program is not, the other document shows its own; after the pen the options stayed
// with the dragged document, and their slider acted on it.
TEST(TransformPerspectiveSlider, TheOptionsShowTheActiveDocumentsTransformOnly)
{
    enum eWay { titleBar, canvas, pen };
    for (const eWay way : {titleBar, canvas, pen}) {
        SCOPED_TRACE(int(way));
        SPersSession t;
        TDrawWindow *a = nullptr, *b = nullptr;
        int32_t ra = 0, rb = 0;
        ASSERT_NO_FATAL_FAILURE(t.twoWaiting(a, b, ra, rb));
        const TTransformOptionValues& v = t.p->OptionView()->toolOptions()->transformValues();
        ASSERT_EQ(t.s.form->AC(), b);
        ASSERT_EQ(v.NumMngrWidth.Value(), 100.0f);

        QWindowSystemInterface::handleWindowActivated(nullptr);
        QWindowSystemInterface::flushWindowSystemEvents();
        const QPoint corner = V(a, Corner(a, kMarkerBottomRight));
        t.mouse.drag(a, corner, corner + QPoint(30, 20));
        ASSERT_TRUE(GuiSession::settle(a));
        ASSERT_EQ(t.s.form->AC(), a);
        const float scaleA = ScaleWOf(a);
        ASSERT_GT(scaleA, 100.0f) << "the drag did not reach the other document";
        EXPECT_EQ(t.shownRatio(), ra);
        EXPECT_EQ(v.NumMngrWidth.Value(), scaleA);
        t.clickBar(0.9f);
        const int32_t ra2 = RatioOf(a);
        EXPECT_NE(ra2, ra);
        EXPECT_EQ(t.shownRatio(), ra2);
        EXPECT_EQ(RatioOf(b), rb);

        if (way != pen) {
            QWindowSystemInterface::handleWindowActivated(t.top);
            QWindowSystemInterface::flushWindowSystemEvents();
        }
        switch (way) {
            case titleBar: ClickTitleBar(b); break;
            case canvas: t.mouse.click(b->canvas(), V(b, 5, 5)); break;
            case pen: {
                TPen p;
                p.proximity(b, true);
                p.tap(b, V(b, 5, 5));
                p.proximity(b, false);
                break;
            }
        }
        ASSERT_EQ(t.s.form->AC(), b);
        EXPECT_EQ(t.shownRatio(), rb);
        EXPECT_EQ(v.NumMngrWidth.Value(), 100.0f);
        t.clickBar(1.0f);
        EXPECT_EQ(RatioOf(b), 100);
        EXPECT_EQ(RatioOf(a), ra2);
    }
}

}  // namespace
