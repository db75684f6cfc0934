// A drag held on the canvas as a person holds it: the view scrolls toward a pointer that left it
// and the drag keeps its start on the paper point pressed; the selection's outline marches under
// the held button and, while the selection moves, is the moved selection's own; a filled
// rectangle at a fractional zoom takes the pixels nearest its two ends.
#include <gtest/gtest.h>

#include <QScrollBar>

#include <cmath>

#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "palette/ui/tool_form.h"
#include "tests/shell/canvas_session.h"
#include "tests/shell/replay_check.h"
#include "window/ui/canvas_tools.h"
#include "window/view_render.h"

namespace {

constexpr int32_t kScale150 = 54000, kScale200 = 72000, kScale300 = 108000;
constexpr uint32_t kRed = 0xC00000u, kWhite = 0xFFFFFFu;

// A move with the left button held (the press and the release are the caller's).
void HeldMove(TDrawWindow* w, QPoint p)
{
    QWidget* c = w->canvas();
    QMouseEvent e(QEvent::MouseMove, p, c->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(c, &e);
}

QScrollBar* HorizontalBar(TDrawWindow* w)
{
    for (QScrollBar* b : w->findChildren<QScrollBar*>())
        if (b->orientation() == Qt::Horizontal) return b;
    return nullptr;
}

sFPos PaperOf(TDrawWindow* w, sPos v) { return w->view().ViewPos2PaperPos({float(v.x), float(v.y)}, 0); }

struct SAutoScrollOn {
    bool was = AppProfile().useAutoScroll;
    SAutoScrollOn() { AppProfile().useAutoScroll = true; }
    ~SAutoScrollOn() { AppProfile().useAutoScroll = was; }
};

// At 300 % a selection and a filled rectangle dragged out past the view's left edge (x 6): each
// step scrolls 40 view pixels toward the pointer (the bar goes back by 40), the pressed point
// stays on its paper point, and the figure's fixed edge is where the press was. At the paper's
// end the view cannot go on, and the anchor does not move either.
TEST(CanvasHeldDrags, AutoScrollGoesTowardThePointerAndKeepsTheAnchor)
{
    SAutoScrollOn autoScroll;
    struct SCase {
        TToolDetail tool;
        bool atPaperEnd;
    };
    for (const SCase k : {SCase{tdSelectRectangle, false}, SCase{tdFillRectangle, false},
                          SCase{tdSelectRectangle, true}, SCase{tdFillRectangle, true}}) {
        SToolSession t(800, 600);
        ASSERT_TRUE(t.p && t.w);
        TDrawWindow* w = t.w;
        w->ChangeZoom(kScale300, true);
        ASSERT_TRUE(GuiSession::settle(w));
        QScrollBar* h = HorizontalBar(w);
        ASSERT_NE(h, nullptr);
        if (k.atPaperEnd) h->setValue(h->minimum());
        ASSERT_TRUE(k.atPaperEnd || h->value() - h->minimum() >= 120);
        const sSize vp = w->view().FViewportSize;
        ASSERT_GT(vp.y, 200);
        t.p->setForegroundColor(kRed);
        t.p->SetToolMode(k.tool);
        // Pressed on the paper, the pointer taken out left and a little lower.
        const QPoint pv = V(w, 400, 300);
        const sPos press{pv.x(), pv.y()}, out{6, press.y + 40};
        ASSERT_TRUE(press.x > 200 && press.y > 16 && out.y < vp.y - 16) << press.x << "," << press.y;
        QWidget* c = w->canvas();
        QTest::mouseMove(c, QPoint(press.x, press.y));
        QTest::mousePress(c, Qt::LeftButton, {}, QPoint(press.x, press.y));
        // The selection takes the press bound to the zoom's pixels.
        const sFPos anchor = PaperOf(w, w->dispatch().firstPos);
        HeldMove(w, QPoint(press.x / 2, out.y));
        HeldMove(w, QPoint(out.x, out.y));
        const int h0 = h->value();
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(w->canvasTools().doAutoScroll(out), true);
            EXPECT_EQ(h->value(), std::max(h->minimum(), h0 - 40 * i)) << i;
            const sFPos held = PaperOf(w, w->dispatch().firstPos);
            EXPECT_EQ(held.x, anchor.x) << int(k.tool) << " " << k.atPaperEnd << " " << i;
            EXPECT_EQ(held.y, anchor.y) << int(k.tool) << " " << k.atPaperEnd << " " << i;
        }
        QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(out.x, out.y));
        ASSERT_TRUE(GuiSession::settle(w));
        // The figure's right edge is the pressed point's pixel edge; its last column is inside.
        const int edge = int(std::nearbyint(anchor.x)), row = int(anchor.y) + 5;
        if (k.tool == tdSelectRectangle) {
            EXPECT_EQ(MaskAt(w, edge - 1, row), 255) << k.atPaperEnd;
            EXPECT_EQ(MaskAt(w, edge, row), 0) << k.atPaperEnd;
        } else {
            EXPECT_EQ(PixelAt(w, edge - 1, row), kRed) << k.atPaperEnd;
            EXPECT_EQ(PixelAt(w, edge, row), kWhite) << k.atPaperEnd;
        }
    }
}

// At 150 % the paper positions of view pixels fall on thirds: a filled rectangle takes the pixel
// nearest each end, the larger end's pixel left out, whichever way it is dragged (from 139.0 to
// 272.33 it fills 139 .. 271, from 272.33 back to 139.67 it fills 140 .. 271).
TEST(CanvasHeldDrags, AFilledRectangleAtAFractionalZoomTakesTheNearestPixels)
{
    SToolSession t(400, 300);
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    w->ChangeZoom(kScale150, true);
    ASSERT_TRUE(GuiSession::settle(w));
    t.p->setForegroundColor(kRed);
    t.p->SetToolMode(tdFillRectangle);
    // View columns whose paper positions end in .0, .33 and .67, in the left and right halves.
    const sSize vp = w->view().FViewportSize;
    auto column = [&](float frac, bool right) {
        for (int x = right ? vp.x - 20 : 20; right ? x > vp.x / 2 : x < vp.x / 2; x += right ? -1 : 1) {
            const float p = PaperOf(w, {x, 0}).x;
            if (std::fabs(p - std::floor(p) - frac) < 0.01f) return x;
        }
        return -1;
    };
    const int whole = column(0.0f, false), third = column(1.0f / 3.0f, true), twoThirds = column(2.0f / 3.0f, false);
    ASSERT_TRUE(whole >= 0 && third >= 0 && twoThirds >= 0);
    struct SCase {
        int from, to;  // view columns
        int viewY0, viewY1;
    };
    for (const SCase k : {SCase{whole, third, 30, 90}, SCase{third, twoThirds, 120, 180}}) {
        const float a = PaperOf(w, {k.from, 0}).x, b = PaperOf(w, {k.to, 0}).x;
        GuiSession::drag(w, {QPoint(k.from, k.viewY0), QPoint((k.from + k.to) / 2, k.viewY1), QPoint(k.to, k.viewY1)});
        ASSERT_TRUE(GuiSession::settle(w));
        const int first = int(std::nearbyint(std::min(a, b))), last = int(std::nearbyint(std::max(a, b))) - 1;
        const int row = int(PaperOf(w, {0, (k.viewY0 + k.viewY1) / 2}).y);
        EXPECT_EQ(PixelAt(w, first - 1, row), kWhite) << a << " " << b;
        EXPECT_EQ(PixelAt(w, first, row), kRed) << a << " " << b;
        EXPECT_EQ(PixelAt(w, last, row), kRed) << a << " " << b;
        EXPECT_EQ(PixelAt(w, last + 1, row), kWhite) << a << " " << b;
    }
    EXPECT_TRUE(ReplaysAsLive(t.s, w, "fill_fraction"));
}

// A press inside the selection held still: the outline's stripes go on marching, with the
// selection's own move and with the layer's move that takes the selection along.
TEST(CanvasHeldDrags, TheOutlineMarchesUnderAHeldPress)
{
    for (const TToolDetail tool : {tdSelectRectangle, tdLayerMoveWithSelection}) {
        SToolSession t;
        ASSERT_TRUE(t.p && t.w);
        TDrawWindow* w = t.w;
        t.p->SetToolMode(tdSelectRectangle);
        GuiSession::drag(w, {V(w, 20, 20), V(w, 80, 60), V(w, 120, 100)});
        ASSERT_TRUE(GuiSession::settle(w));
        t.p->SetToolMode(tool);
        QWidget* c = w->canvas();
        const QPoint at = V(w, 60, 60);
        QTest::mouseMove(c, at);
        QTest::mousePress(c, Qt::LeftButton, {}, at);
        const int32_t phase = w->antsPhase();
        const QImage before = c->grab().toImage();
        QTest::qWait(600);
        EXPECT_GE((w->antsPhase() - phase + 8) % 8, 2) << int(tool);
        EXPECT_NE(c->grab().toImage(), before) << int(tool);
        QTest::mouseRelease(c, Qt::LeftButton, {}, at);
    }
}

// The whole paper selected at 200 %, its right edge beyond the view, moved left alone and with the
// layer (レイヤ移動(選択範囲追随)) until that edge is in view: while the button is held the outline
// is the moved selection's, the edge that was out of view included, exactly as after the release.
TEST(CanvasHeldDrags, TheMovingOutlineIsTheMovedSelections)
{
    for (const TToolDetail tool : {tdSelectRectangle, tdLayerMoveWithSelection}) {
        SToolSession t(1200, 300);
        ASSERT_TRUE(t.p && t.w);
        TDrawWindow* w = t.w;
        w->ChangeZoom(kScale200, true);
        ASSERT_TRUE(w->doSelectAll());
        ASSERT_TRUE(GuiSession::settle(w));
        const sSize vp = w->view().FViewportSize;
        const int rightEdge = V(w, 1200, 150).x();
        ASSERT_GT(rightEdge, vp.x);
        t.p->SetToolMode(tool);
        QWidget* c = w->canvas();
        // Pressed near the view's right side and taken left, clear of the auto-scroll border.
        const QPoint from(vp.x - 40, vp.y / 2), to = from - QPoint(rightEdge - vp.x + 60, 0);
        ASSERT_GT(to.x(), 40);
        QTest::mouseMove(c, from);
        QTest::mousePress(c, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 4; ++i) HeldMove(w, from + (to - from) * i / 4);
        ASSERT_TRUE(w->canvasTools().antsMoving()) << int(tool);
        const std::vector<uint8_t> held = Outline(w);
        int edgePixels = 0;
        for (int y = 0; y < vp.y; ++y)
            for (int x = vp.x - 80; x < vp.x; ++x) edgePixels += w->ants().at(x, y);
        EXPECT_GT(edgePixels, vp.y / 2) << int(tool);
        QTest::mouseRelease(c, Qt::LeftButton, {}, to);
        ASSERT_TRUE(GuiSession::settle(w));
        EXPECT_FALSE(w->canvasTools().antsMoving());
        EXPECT_EQ(held, Outline(w)) << int(tool);
    }
}

}  // namespace
