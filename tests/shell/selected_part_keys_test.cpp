// The selected part copied (Ctrl+J) or moved (Shift+Ctrl+J) into a new layer by its keys, as a
// person reaches them with a second document open and the mouse's middle button still held from an
// ellipse selection: the new layer holds the selected part alone, and the recording renders to the
// picture the window shows.
#include <gtest/gtest.h>

#include <QMdiArea>

#include "document/layer_data.h"
#include "image/block_vmtc.h"
#include "tests/shell/canvas_session.h"
#include "tests/shell/replay_check.h"
#include "tests/shell/system_input.h"

namespace {

// Alpha of the pixel of layer i under the paper point (x, y).
uint32_t AlphaAt(TDrawWindow* w, int32_t i, int32_t x, int32_t y)
{
    const CLayerData* ld = w->document()->getLayerData(i);
    return ld->Image()->getColor(x + ld->viewPos.x, y + ld->viewPos.y) >> 24;
}

// Pixels of layer i in the paper box given that are neither clear nor opaque.
int PartlyClear(TDrawWindow* w, int32_t i, const sBox& b)
{
    int n = 0;
    for (int32_t y = b.y; y < b.y + b.h; ++y)
        for (int32_t x = b.x; x < b.x + b.w; ++x) {
            const uint32_t a = AlphaAt(w, i, x, y);
            n += a != 0 && a != 255;
        }
    return n;
}

void CtrlJ(QWindow* top, bool shift)
{
    const Qt::KeyboardModifiers held = shift ? Qt::ShiftModifier | Qt::ControlModifier : Qt::ControlModifier;
    const uint32_t state = shift ? 5 : 4;
    if (shift)
        QWindowSystemInterface::handleExtendedKeyEvent(top, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, 50,
                                                       0xffe1, 0, "");
    QWindowSystemInterface::handleExtendedKeyEvent(top, QEvent::KeyPress, Qt::Key_Control, held, 37, 0xffe3,
                                                   shift ? 1 : 0, "");
    for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
        QWindowSystemInterface::handleExtendedKeyEvent(top, t, Qt::Key_J, held, 44, shift ? 'J' : 'j', state, "\x0a");
    QWindowSystemInterface::handleExtendedKeyEvent(top, QEvent::KeyRelease, Qt::Key_Control, held & ~Qt::ControlModifier,
                                                   37, 0xffe3, state, "");
    if (shift)
        QWindowSystemInterface::handleExtendedKeyEvent(top, QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, 50,
                                                       0xffe1, 1, "");
    QWindowSystemInterface::flushWindowSystemEvents();
}

}  // namespace

// A soft-edged stroke two blocks away from a small ellipse selection, scrolled out of view by the
// middle button's hand: the new layer used to be a copy of the whole layer outside the selection's
// blocks, which doubled those edges, while the window composed only the view and the selected part
// and went on showing them as they were.
TEST(SelectedPartKeys, TheNewLayerHoldsTheSelectedPartAlone)
{
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "Shift+Ctrl+J" : "Ctrl+J");
        SToolSession t(640, 480);
        ASSERT_TRUE(t.p && t.w);
        TDrawWindow* a = t.w;
        TDrawWindow* b = t.s.newDocument(200, 150);
        ASSERT_TRUE(b);
        a->setGeometry(0, 0, 450, 330);
        b->setGeometry(460, 0, 450, 330);
        t.s.form->mdiArea()->setActiveSubWindow(a);
        QApplication::processEvents();
        QWindow* top = t.s.form->windowHandle();
        TSystemMouse mouse;

        // A black stroke with a narrower eraser stroke through it: the eraser's edge leaves black
        // partly clear. The selection lies two blocks up and left of it.
        const sBox stroke{360, 290, 120, 20};
        const float row = float(stroke.y + 10);
        t.p->SetToolMode(tdPencil5);
        t.p->SetPenRadius(8.0f);
        mouse.drag(a, V(a, 370, row), V(a, 470, row));
        t.p->SetToolMode(tdEraser5);
        t.p->SetPenRadius(3.0f);
        mouse.drag(a, V(a, 370, row), V(a, 470, row));
        ASSERT_GT(PartlyClear(a, 0, stroke), 0) << "the stroke has no soft edge to double";
        t.p->SetToolMode(tdSelectEllipse);
        mouse.drag(a, V(a, 130, 110), V(a, 160, 140));
        ASSERT_EQ(MaskAt(a, 145, 125), 255);
        ASSERT_TRUE(GuiSession::settle(a));

        // The middle button's hand takes the stroke out of view and stays held through the keys.
        const QPoint grip = V(a, 200, 200);
        mouse.move(a, grip);
        mouse.press(a, grip, Qt::MiddleButton);
        for (int i = 1; i <= 5; ++i) mouse.move(a, grip + QPoint(40 * i, 30 * i));
        const QPoint stroked = V(a, float(stroke.x), float(stroke.y));
        ASSERT_TRUE(stroked.x() >= a->canvas()->width() || stroked.y() >= a->canvas()->height());
        CtrlJ(top, move);
        mouse.release(a, grip + QPoint(200, 150), Qt::MiddleButton);
        ASSERT_TRUE(GuiSession::settle(a));

        ASSERT_EQ(a->document()->getLayerCount(), 2);
        EXPECT_EQ(a->document()->ActiveLayer(), 1);
        int kept = 0;
        for (int32_t y = stroke.y; y < stroke.y + stroke.h; ++y)
            for (int32_t x = stroke.x; x < stroke.x + stroke.w; ++x) kept += AlphaAt(a, 1, x, y) != 0;
        EXPECT_EQ(kept, 0) << "pixels of the new layer outside the selection";
        EXPECT_TRUE(ReplaysAsLive(t.s, a, move ? "selected_part_moved" : "selected_part_copied"));
    }
}

