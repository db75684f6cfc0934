// Two documents side by side, the keyboard with one of them: what the keys hold and what one
// document has under way belong to the whole program, not to the document that happened to be the
// active one. Space held calls up the hand wherever the press lands, and a free transform ends,
// dropped, when the other document takes over.
#include <gtest/gtest.h>

#include <QDialog>
#include <QMdiArea>

#include "aids/text_editor.h"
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
    // A black box in each document filled by the mouse, a's from (60, 60) to (140, 120) and b's
    // from (400, 300) to (480, 360); then the pencil again.
    void fillBoxes()
    {
        p->SetToolMode(tdFillRectangle);
        mouse.drag(a, V(a, 60, 60), V(a, 140, 120));
        mouse.drag(b, V(b, 400, 300), V(b, 480, 360));
        p->SetToolMode(tdPencil5);
    }
    // Ctrl+T in the document given, made the active one by a click on its title bar.
    void startTransform(TDrawWindow* on)
    {
        if (s.form->AC() != on) ClickTitleBar(on);
        CtrlKeyClick(top, Qt::Key_T, 28, 't', "\x14");
        ASSERT_TRUE(on->isFreeTransform());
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

// Ctrl+T in one document and its layer dragged and moved by a key, then another document takes
// over: by a click on its title bar, on its canvas by the mouse or the pen (also with the main
// window inactive, where the press makes it the active one) or by Ctrl+Tab (a new document waits
// for the transform: Ctrl+N makes none meanwhile). The transform is dropped unapplied, as Esc drops
// it, the palette's pencil comes back and paints in the other document, where undo works; the first
// document shows its layer where it stood, paints there again, and the recordings of both render to
// the pictures shown. The transform used to wait in its document for it to come back.
TEST(TwoDocuments, AnotherDocumentTakingOverDropsTheFreeTransform)
{
    enum eWay { titleBar, canvasByMouse, canvasByPen, canvasInactive, ctrlTab };
    for (const eWay way : {titleBar, canvasByMouse, canvasByPen, canvasInactive, ctrlTab}) {
        SCOPED_TRACE(int(way));
        STwoDocuments t;
        ASSERT_TRUE(t.a && t.b);
        TDrawWindow* a = t.a;
        auto sub = [&] { return uint8_t(t.p->Model().FToolSubMode & 0x7F); };
        t.p->SetToolMode(tdFillRectangle);
        t.mouse.drag(a, V(a, 60, 60), V(a, 140, 120));
        t.p->SetToolMode(tdPencil5);
        CtrlKeyClick(t.top, Qt::Key_T, 28, 't', "\x14");
        ASSERT_TRUE(a->isFreeTransform());
        ASSERT_EQ(sub(), tskTransformSelectionWithLayer);
        t.mouse.drag(a, V(a, 100, 90), V(a, 180, 90));
        KeyClick(t.top, Qt::Key_Right, 114, 0xff53, "");
        ASSERT_TRUE(a->isFreeTransform());

        TDrawWindow* other = t.b;
        switch (way) {
            case titleBar: ClickTitleBar(other); break;
            case canvasByMouse:
                t.mouse.move(other, V(other, 450, 350));
                t.mouse.press(other, V(other, 450, 350), Qt::LeftButton);
                t.mouse.release(other, V(other, 450, 350), Qt::LeftButton);
                break;
            case canvasByPen:
                t.pen.proximity(other, true);
                t.pen.tap(other, V(other, 450, 350));
                t.pen.proximity(other, false);
                break;
            case canvasInactive:
                QWindowSystemInterface::handleWindowActivated(nullptr);
                QWindowSystemInterface::flushWindowSystemEvents();
                t.mouse.move(other, V(other, 450, 350));
                t.mouse.press(other, V(other, 450, 350), Qt::LeftButton);
                t.mouse.release(other, V(other, 450, 350), Qt::LeftButton);
                break;
            case ctrlTab: CtrlKeyClick(t.top, Qt::Key_Tab, 23, 0xff09, "\t"); break;
        }
        ASSERT_NE(other, nullptr);
        ASSERT_EQ(t.s.form->AC(), other);
        EXPECT_FALSE(a->isFreeTransform()) << "the transform waits";
        EXPECT_EQ(sub(), tskDrawLocus);
        ASSERT_TRUE(GuiSession::settle(a));
        // The box, 60..139 across, stands where it stood.
        EXPECT_EQ(PixelAt(a, 60, 90), 0x000000u);
        EXPECT_EQ(PixelAt(a, 139, 90), 0x000000u);
        EXPECT_EQ(PixelAt(a, 141, 90), 0xFFFFFFu);
        EXPECT_EQ(PixelAt(a, 200, 90), 0xFFFFFFu);
        EXPECT_TRUE(ReplaysAsLive(t.s, a, "transform_dropped"));
        ASSERT_TRUE(GuiSession::settle(other));
        const std::vector<uint32_t> before = MergedRGB(other);
        t.expectStrokesPaint(other, 450, 300);
        // Undo takes the pen's stroke back.
        if (way == canvasInactive) {
            QWindowSystemInterface::handleWindowActivated(t.top);
            QWindowSystemInterface::flushWindowSystemEvents();
            t.activate(other);
        }
        CtrlKeyClick(t.top, Qt::Key_Z, 52, 'z', "\x1a");
        CtrlKeyClick(t.top, Qt::Key_Z, 52, 'z', "\x1a");
        ASSERT_TRUE(GuiSession::settle(other));
        EXPECT_EQ(MergedRGB(other), before) << "undo did not take the strokes back";
        EXPECT_TRUE(ReplaysAsLive(t.s, other, "other_document"));

        ClickTitleBar(a);
        ASSERT_EQ(t.s.form->AC(), a);
        EXPECT_FALSE(a->isFreeTransform());
        EXPECT_EQ(sub(), tskDrawLocus);
        t.expectStrokesPaint(a, 150, 150);
        EXPECT_TRUE(ReplaysAsLive(t.s, a, "transform_dropped"));
    }
}

// A transform that moved what it holds, in a document with nothing else to save, is asked about
// when that document closes: applied (and the question whether to save follows), dropped, or the
// close called off with the transform as it was. A closed document hands the pencil on to the other
// one, where it paints.
TEST(TwoDocuments, ClosingADocumentAsksAboutItsTransform)
{
    struct SCase {
        int transform, save;
        bool closes, saveAsked;
    };
    for (const SCase c : {SCase{mrCancel, mrCancel, false, false}, SCase{mrNo, mrCancel, true, false},
                          SCase{mrYes, mrNo, true, true}, SCase{mrYes, mrCancel, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.transform << " " << c.save);
        STwoDocuments t;
        ASSERT_TRUE(t.a && t.b);
        TDrawWindow* a = t.a;
        t.p->SetToolMode(tdFillRectangle);
        t.mouse.drag(a, V(a, 60, 60), V(a, 140, 120));
        t.p->SetToolMode(tdPencil5);
        // As saved.
        a->setModified(false);
        CtrlKeyClick(t.top, Qt::Key_T, 28, 't', "\x14");
        ASSERT_TRUE(a->isFreeTransform());
        t.mouse.drag(a, V(a, 100, 90), V(a, 180, 90));
        ASSERT_EQ(t.s.form->AC(), a);
        int asked = 0;
        a->setTransformEndQuestion([&] {
            ++asked;
            return c.transform;
        });
        t.s.answers = {c.save};
        const QPointer<TDrawWindow> kept(a);
        a->close();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(t.s.questions.size(), c.saveAsked ? 1u : 0u);
        EXPECT_EQ(kept.isNull(), c.closes);
        if (kept) {
            EXPECT_EQ(a->isFreeTransform(), c.transform == mrCancel);
            EXPECT_EQ(a->isModified(), c.transform == mrYes);
            // The box stands where the transform took it, applied or still shown.
            ASSERT_TRUE(GuiSession::settle(a));
            EXPECT_EQ(PixelAt(a, 100, 90), 0xFFFFFFu);
            EXPECT_EQ(PixelAt(a, 170, 90), 0x000000u);
        }
        EXPECT_EQ(t.p->Model().FToolSubMode & 0x7F,
                  c.transform == mrCancel ? tskTransformSelectionWithLayer : tskDrawLocus);
        t.expectStrokesPaint(t.b, 450, 300);
        EXPECT_EQ(t.p->Model().FToolSubMode & 0x7F, tskDrawLocus);
    }
}

// A transform begun in each of two documents in turn: each is dropped as the other document takes
// over, by a click on its title bar or by Ctrl+Tab, the palette's pencil coming back each time; Esc
// in the document taken up then ends nothing, and both boxes stand where they stood.
TEST(TwoDocuments, EachDocumentsTransformIsDroppedAsTheOtherTakesOver)
{
    STwoDocuments t;
    ASSERT_TRUE(t.a && t.b);
    TDrawWindow* a = t.a;
    TDrawWindow* b = t.b;
    auto sub = [&] { return uint8_t(t.p->Model().FToolSubMode & 0x7F); };
    t.fillBoxes();
    ASSERT_EQ(t.s.form->AC(), b);
    CtrlKeyClick(t.top, Qt::Key_T, 28, 't', "\x14");
    for (int i = 0; i < 3; ++i) KeyClick(t.top, Qt::Key_Left, 113, 0xff51, "");
    ClickTitleBar(a);
    EXPECT_FALSE(b->isFreeTransform());
    EXPECT_EQ(sub(), tskDrawLocus);
    CtrlKeyClick(t.top, Qt::Key_T, 28, 't', "\x14");
    KeyClick(t.top, Qt::Key_Down, 116, 0xff54, "");
    CtrlKeyClick(t.top, Qt::Key_Tab, 23, 0xff09, "\t");
    ASSERT_EQ(t.s.form->AC(), b);
    EXPECT_FALSE(a->isFreeTransform());
    EXPECT_FALSE(b->isFreeTransform());
    EXPECT_EQ(sub(), tskDrawLocus);
    KeyClick(t.top, Qt::Key_Escape, 9, 0xff1b, "\x1b");
    EXPECT_EQ(sub(), tskDrawLocus);
    ASSERT_TRUE(GuiSession::settle(a) && GuiSession::settle(b));
    EXPECT_EQ(PixelAt(a, 100, 59), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(a, 100, 60), 0x000000u);
    EXPECT_EQ(PixelAt(b, 400, 330), 0x000000u);
    EXPECT_EQ(PixelAt(b, 399, 330), 0xFFFFFFu);
    t.expectStrokesPaint(a, 150, 150);
    t.expectStrokesPaint(b, 450, 250);
    EXPECT_TRUE(ReplaysAsLive(t.s, a, "two_transforms_a"));
    EXPECT_TRUE(ReplaysAsLive(t.s, b, "two_transforms_b"));
}

// A press of the mouse on one document while the pen paints on the other makes the pressed one the
// active document and ends the pen's stroke where it was: the pen, still down on the document it
// left, paints nothing more there until it lifts, with the pencil, the eraser and the blur alike.
// Its next packets used to begin a new stroke there, with a tapered start past a gap, in a document
// no longer the active one. Lifted, the pen paints again where it touches.
TEST(TwoDocuments, APressOnTheOtherDocumentEndsThePensStrokeUntilItLifts)
{
    for (const TToolDetail tool : {tdPencil5, tdEraser5, tdBlur4}) {
        SCOPED_TRACE(int(tool));
        STwoDocuments t;
        ASSERT_TRUE(t.a && t.b);
        TDrawWindow* a = t.a;
        TDrawWindow* b = t.b;
        t.fillBoxes();
        t.p->SetToolMode(tool);
        ASSERT_TRUE(GuiSession::settle(b));
        // Along the box's top edge, from the white into the black and on.
        const auto at = [&](int i) { return V(b, 380.f + 10.f * float(i), 300.f); };
        const std::vector<uint32_t> before = MergedRGB(b);
        t.pen.gap = 20;
        t.pen.proximity(b, true);
        t.pen.up(b, at(0));
        for (int i = 0; i <= 4; ++i) t.pen.down(b, at(i), 0.8);
        ASSERT_EQ(t.s.form->AC(), b);
        ASSERT_TRUE(b->isStrokingNow());
        t.mouse.move(a, V(a, 200, 160));
        t.mouse.press(a, V(a, 200, 160), Qt::LeftButton);
        EXPECT_EQ(t.s.form->AC(), a);
        EXPECT_FALSE(b->isStrokingNow());
        ASSERT_TRUE(GuiSession::settle(b));
        const std::vector<uint32_t> ended = MergedRGB(b), other = MergedRGB(a);
        EXPECT_GT(Changed(before, ended), 0u) << "the stroke before the press";
        for (int i = 5; i <= 12; ++i) t.pen.down(b, at(i), 0.8);
        EXPECT_FALSE(b->isStrokingNow());
        t.pen.up(b, at(12));
        t.mouse.release(a, V(a, 200, 160), Qt::LeftButton);
        ASSERT_TRUE(GuiSession::settle(b));
        ASSERT_TRUE(GuiSession::settle(a));
        EXPECT_EQ(Changed(ended, MergedRGB(b)), 0u) << "pixels the pen painted after the press";
        EXPECT_EQ(Changed(other, MergedRGB(a)), 0u);
        EXPECT_EQ(t.s.form->AC(), a);
        EXPECT_TRUE(ReplaysAsLive(t.s, b, "pen_after_other_press"));
        t.pen.proximity(b, false);
        t.p->SetToolMode(tdPencil5);
        const sPos centre = b->view().GetViewCenterPaperPos();
        t.expectStrokesPaint(b, centre.x, centre.y + 40);
        EXPECT_TRUE(ReplaysAsLive(t.s, b, "pen_after_other_press"));
    }
}

// The pen pressed on one document, the other taken up by a click of the mouse, then the pen slid
// onto the document taken up while still pressed: that document paints from where the pen enters
// its canvas, as though pressed there, and the one the pen pressed on gets nothing more. The
// document taken up used to get nothing until the pen lifted.
TEST(TwoDocuments, ThePenSlidOntoTheDocumentTakenUpPaintsFromWhereItEnters)
{
    STwoDocuments t;
    ASSERT_TRUE(t.a && t.b);
    TDrawWindow* a = t.a;
    TDrawWindow* b = t.b;
    t.fillBoxes();
    t.activate(b);
    ASSERT_TRUE(GuiSession::settle(b));
    t.pen.proximity(b, true);
    t.pen.up(b, QPoint(60, 150));
    for (int x = 60; x >= 20; x -= 10) t.pen.down(b, QPoint(x, 150), 0.8);
    ASSERT_TRUE(b->isStrokingNow());
    t.mouse.click(a, V(a, 40, 170));
    EXPECT_EQ(t.s.form->AC(), a);
    EXPECT_FALSE(b->isStrokingNow());
    ASSERT_TRUE(GuiSession::settle(a));
    ASSERT_TRUE(GuiSession::settle(b));
    const std::vector<uint32_t> left = MergedRGB(b);
    const uint32_t blank = PixelAt(a, 300, 100);
    ASSERT_EQ(PixelAt(a, 200, 100), blank);
    // Over the gap between the windows and a's edge, then along a's paper from its right end.
    t.pen.down(b, QPoint(-5, 150), 0.8);
    for (int x = 310; x >= 150; x -= 20) t.pen.down(a, V(a, float(x), 100.f), 0.8);
    EXPECT_TRUE(a->isStrokingNow());
    // Until the pen lifts, the mouse begins nothing in the document it paints.
    const std::vector<uint32_t> stroked = MergedRGB(a);
    t.mouse.click(a, V(a, 40, 20));
    t.pen.up(a, V(a, 150, 100));
    t.pen.proximity(a, false);
    ASSERT_TRUE(GuiSession::settle(a));
    ASSERT_TRUE(GuiSession::settle(b));
    EXPECT_FALSE(a->isStrokingNow());
    EXPECT_NE(PixelAt(a, 300, 100), blank);
    EXPECT_NE(PixelAt(a, 200, 100), blank);
    EXPECT_EQ(PixelAt(a, 130, 100), 0x000000u) << "the box";
    EXPECT_EQ(PixelAt(a, 40, 20), blank) << "a click under the pen";
    EXPECT_EQ(MergedRGB(b), left);
    EXPECT_TRUE(ReplaysAsLive(t.s, a, "pen_slid_onto_taken_up"));
    EXPECT_TRUE(ReplaysAsLive(t.s, b, "pen_slid_from"));
    // Lifted, the pen paints in either document where it touches.
    const sPos centre = b->view().GetViewCenterPaperPos();
    t.expectStrokesPaint(b, centre.x, centre.y + 40);
    t.expectStrokesPaint(a, 160, 160);
}

// The same slide while a modal window is up: the document taken up begins nothing under it, as
// the pen's own press there would not; once the window is gone the pen, still pressed, paints there.
TEST(TwoDocuments, UnderAModalWindowThePenSlidOntoTheDocumentTakenUpBeginsNothing)
{
    STwoDocuments t;
    ASSERT_TRUE(t.a && t.b);
    TDrawWindow* a = t.a;
    TDrawWindow* b = t.b;
    t.activate(b);
    t.pen.proximity(b, true);
    t.pen.up(b, QPoint(60, 150));
    for (int x = 60; x >= 20; x -= 10) t.pen.down(b, QPoint(x, 150), 0.8);
    t.mouse.click(a, V(a, 40, 170));
    ASSERT_EQ(t.s.form->AC(), a);
    ASSERT_TRUE(GuiSession::settle(a));
    const std::vector<uint32_t> before = MergedRGB(a);
    bool strokedUnder = true;
    WhenModalShows([&](QWidget* m) {
        for (int x = 310; x >= 230; x -= 20) t.pen.down(a, V(a, float(x), 100.f), 0.8);
        strokedUnder = a->isStrokingNow();
        if (auto* d = qobject_cast<QDialog*>(m)) d->reject();
    });
    t.s.form->execute(80);
    QApplication::processEvents();
    EXPECT_FALSE(strokedUnder);
    ASSERT_TRUE(GuiSession::settle(a));
    EXPECT_EQ(MergedRGB(a), before);
    for (int x = 210; x >= 150; x -= 20) t.pen.down(a, V(a, float(x), 100.f), 0.8);
    t.pen.up(a, V(a, 150, 100));
    t.pen.proximity(a, false);
    ASSERT_TRUE(GuiSession::settle(a));
    EXPECT_EQ(PixelAt(a, 250, 100), PixelAt(a, 300, 140));
    EXPECT_NE(PixelAt(a, 180, 100), PixelAt(a, 300, 140));
    EXPECT_TRUE(ReplaysAsLive(t.s, a, "pen_slid_under_modal"));
}

// With the text tool, a click on the document that is not the active one, while no window of the
// program is active (the window system activates none), takes that document up first: the other
// document's text edit ends with its text kept before the new edit begins, so that no two documents
// edit a text at once; a selection drawn next, and everything else, replays as it was shown. The
// click used to open a second edit without taking the document up, and a selection drawn there was
// recorded against its text layer ahead of that layer's making: the recording no longer played.
TEST(TwoDocuments, TheTextToolTakesUpTheDocumentItPressesFirst)
{
    for (const bool select : {false, true}) {
        SCOPED_TRACE(select ? "then a selection" : "the text alone");
        STwoDocuments t;
        ASSERT_TRUE(t.a && t.b);
        TDrawWindow* a = t.a;
        TDrawWindow* b = t.b;
        t.p->SetToolMode(tdFillText);
        t.activate(b);
        t.mouse.click(b, V(b, 420, 340));
        ASSERT_NE(b->textEditor(), nullptr);
        KeyClick(t.top, Qt::Key_W, 25, 'w', "w");
        ASSERT_EQ(b->textEditor()->getText(), u"w");
        const int32_t bLayers = b->document()->getLayerCount();
        QWindowSystemInterface::handleWindowActivated(nullptr);
        QWindowSystemInterface::flushWindowSystemEvents();
        t.mouse.click(a, V(a, 40, 40));
        EXPECT_EQ(t.s.form->AC(), a);
        EXPECT_EQ(b->textEditor(), nullptr);
        EXPECT_EQ(b->document()->getLayerCount(), bLayers) << "the text kept";
        ASSERT_NE(a->textEditor(), nullptr);
        if (select) {
            t.p->SetToolMode(tdSelectRectangle);
            EXPECT_EQ(a->textEditor(), nullptr);
            t.mouse.drag(a, V(a, 30, 30), V(a, 90, 70));
            EXPECT_EQ(MaskAt(a, 60, 50), 255);
        } else {
            KeyClick(t.top, Qt::Key_M, 58, 'm', "m");
            EXPECT_EQ(a->textEditor()->getText(), u"m");
            a->endTextEdit(true);
        }
        ASSERT_TRUE(GuiSession::settle(a));
        ASSERT_TRUE(GuiSession::settle(b));
        EXPECT_TRUE(ReplaysAsLive(t.s, a, "text_taken_up"));
        EXPECT_TRUE(ReplaysAsLive(t.s, b, "text_left"));
    }
}
