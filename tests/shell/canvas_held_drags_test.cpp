// A drag held on the canvas as a person holds it: the view scrolls toward a pointer that left it
// and the drag keeps its start on the paper point pressed.
#include <gtest/gtest.h>

#include <QScrollBar>

#include <cmath>

#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "palette/ui/tool_form.h"
#include "tests/shell/canvas_session.h"
#include "window/ui/canvas_tools.h"

namespace {

constexpr int32_t kScale300 = 108000;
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

}  // namespace
