// Two documents side by side, the keyboard with one of them: what the keys hold and what one
// document has under way belong to the whole program, not to the document that happened to be the
// active one. Space held calls up the hand wherever the press lands, and a free transform left in
// one document waits there while the other is worked on.
#include <gtest/gtest.h>

#include <QMdiArea>

#include "palette/ui/tool_form.h"
#include "tests/shell/canvas_session.h"
#include "tests/shell/replay_check.h"
#include "tests/shell/system_input.h"

namespace {

size_t Changed(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after)
{
    size_t n = 0;
    for (size_t i = 0; i < before.size() && i < after.size(); ++i) n += before[i] != after[i];
    return n;
}

// Space as the X server reports it; a held key repeats as a release and a press, both marked.
void Space(QWindow* top, QEvent::Type type, bool repeat = false)
{
    QWindowSystemInterface::handleExtendedKeyEvent(top, type, Qt::Key_Space, Qt::NoModifier, 65, 0x20, 0, " ", repeat);
    QWindowSystemInterface::flushWindowSystemEvents();
}

void SpaceRepeats(QWindow* top)
{
    Space(top, QEvent::KeyRelease, true);
    Space(top, QEvent::KeyPress, true);
}

// The left document (a, 320 x 200) and the right one (b, larger than its window, so that its view
// can scroll), the pencil chosen.
struct STwoDocuments : SToolSession {
    TDrawWindow* a = nullptr;
    TDrawWindow* b = nullptr;
    TPen pen;
    TSystemMouse mouse;
    QWindow* top = nullptr;
    STwoDocuments() : SToolSession(320, 200)
    {
        a = w;
        b = s.newDocument(900, 700);
        if (!a || !b) return;
        a->setGeometry(0, 0, 450, 330);
        b->setGeometry(460, 0, 450, 330);
        top = s.form->windowHandle();
        p->SetToolMode(tdPencil5);
        p->SetPenRadius(3.0f);
        activate(a);
    }
    void activate(TDrawWindow* on)
    {
        s.form->mdiArea()->setActiveSubWindow(on);
        QApplication::processEvents();
    }
    // A stroke by the mouse, with the pen away, and one by the pen, 200 pixels long around the
    // paper's column x: each must paint.
    void expectStrokesPaint(TDrawWindow* on, int x, int y)
    {
        const float x0 = float(x - 100), x1 = float(x + 100);
        pen.proximity(on, false);
        ASSERT_TRUE(GuiSession::settle(on));
        std::vector<uint32_t> before = MergedRGB(on);
        mouse.drag(on, V(on, x0, float(y)), V(on, x1, float(y)));
        ASSERT_TRUE(GuiSession::settle(on));
        EXPECT_NE(MergedRGB(on), before) << "the mouse's stroke at " << y;
        before = MergedRGB(on);
        pen.proximity(on, true);
        pen.drag(on, V(on, x0, float(y + 10)), V(on, x1, float(y + 10)), 0.8);
        pen.proximity(on, false);
        ASSERT_TRUE(GuiSession::settle(on));
        EXPECT_NE(MergedRGB(on), before) << "the pen's stroke at " << y + 10;
    }
};

}  // namespace

// Space held with the keyboard in one document and a drag, by the mouse or the pen, over the other:
// the hand scrolls that other document's view and paints nothing there, as it does when that
// document is the active one, also while the held key repeats. The hand used to be the active
// document's alone: the press made the other document the active one without Space, and the drag
// painted a pencil stroke; on a desktop the key's next repeat then called the hand up mid-stroke.
TEST(TwoDocuments, SpaceHeldTakesTheHandOverEitherDocument)
{
    struct SCase {
        bool byPen, repeats, activeFirst;
    };
    for (const SCase c : {SCase{false, false, false}, SCase{false, true, false}, SCase{true, false, false},
                          SCase{true, true, false}, SCase{false, true, true}}) {
        SCOPED_TRACE(testing::Message() << "pen " << c.byPen << " repeats " << c.repeats << " active " << c.activeFirst);
        STwoDocuments t;
        ASSERT_TRUE(t.a && t.b);
        TDrawWindow* b = t.b;
        if (c.activeFirst) t.activate(b);
        ASSERT_EQ(t.s.form->AC(), c.activeFirst ? b : t.a);
        ASSERT_TRUE(GuiSession::settle(b));
        const std::vector<uint32_t> picture = MergedRGB(b), other = MergedRGB(t.a);
        const sPos centre = b->view().GetViewCenterPaperPos();
        const QPoint from = V(b, centre.x, centre.y);
        if (c.byPen) {
            t.pen.proximity(b, true);
            t.pen.up(b, from);
        } else {
            t.mouse.move(b, from);
        }
        Space(t.top, QEvent::KeyPress);
        if (c.byPen)
            t.pen.down(b, from, 0.8);
        else
            t.mouse.press(b, from, Qt::LeftButton);
        for (int i = 1; i <= 10; ++i) {
            if (c.repeats) SpaceRepeats(t.top);
            const QPoint at = from - QPoint(0, 8 * i);
            if (c.byPen)
                t.pen.down(b, at, 0.8);
            else
                t.mouse.move(b, at);
        }
        const QPoint to = from - QPoint(0, 80);
        if (c.byPen) {
            t.pen.up(b, to);
            t.pen.proximity(b, false);
        } else {
            t.mouse.release(b, to, Qt::LeftButton);
        }
        Space(t.top, QEvent::KeyRelease);
        ASSERT_TRUE(GuiSession::settle(b));
        EXPECT_EQ(Changed(picture, MergedRGB(b)), 0u) << "pixels the drag under Space painted";
        EXPECT_EQ(Changed(other, MergedRGB(t.a)), 0u);
        const sPos moved = b->view().GetViewCenterPaperPos();
        EXPECT_EQ(moved.x, centre.x);
        EXPECT_GT(moved.y, centre.y + 40) << "the view did not follow the hand";
        // Space is up: the pencil paints there, and what it painted is what the recording renders.
        t.expectStrokesPaint(b, moved.x, moved.y - 20);
        EXPECT_EQ(t.p->ToolMode(), tdPencil5);
        EXPECT_TRUE(ReplaysAsLive(t.s, b, "space_over_other"));
    }
}
