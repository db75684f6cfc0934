// A document window's view tools and frame through the real main window: a double click returns
// the view to 100 % while the grabber control shows, the pen-size drag shows the brush outline,
// the wheel zooms only while the view may change and the status bar follows, the selection
// outline is switched by an undoable event, and the frame loses its size command, fills the corner
// between its scroll bars with a size grip and hands its maximised state to the next window.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMenu>
#include <QScrollBar>
#include <QSizeGrip>
#include <QWheelEvent>

#include "palette/tool_form_model.h"
#include "palette/ui/tool_form.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/replay_check.h"

namespace {

enum : int32_t { kSelAll = 128, kViewSel = 220 };

// A key click with Ctrl ends with a release of Ctrl that still reports Ctrl held; a release without
// it makes the keys read as up again for what follows.
void LetGoOfKeys(QWidget* c) { QTest::keyRelease(c, Qt::Key_Control, Qt::NoModifier); }

void DoubleClick(QWidget* c, QPoint at)
{
    // As the window system sends one: press, release, double click, release.
    QTest::mouseClick(c, Qt::LeftButton, {}, at);
    QTest::mouseDClick(c, Qt::LeftButton, {}, at);
    QTest::mouseRelease(c, Qt::LeftButton, {}, at);
}

// The brush outline inverts a white canvas to grey 0x555555.
bool IsOutline(const TMTC& img, int32_t x, int32_t y) { return (img.pixelAt(x, y)->all & 0xFFFFFFu) == 0x555555u; }

TEST(ViewToolsFrame, DoubleClickReturnsToFullSizeWhileTheGrabberShows)
{
    GuiSession s;
    TToolForm* p = s.palette();
    TDrawWindow* w = s.newDocument(800, 600);
    ASSERT_TRUE(p && w);
    AppProfile().UseGrabCtrl = true;
    LetGoOfKeys(w->canvas());
    p->SetToolMode(tdGrabberPosition);
    ASSERT_TRUE(w->grabberVisible());
    s.form->execute(cmdViewZoomI);
    s.form->execute(cmdViewZoomI);
    ASSERT_NE(w->view().FViewScale, kViewScale100);
    // Away from the control, the hand tool's double click takes the view back to 100 %.
    DoubleClick(w->canvas(), QPoint(12, 12));
    EXPECT_EQ(w->view().FViewScale, kViewScale100);
    // A window sized anew keeps the control in the middle of its view.
    w->resize(w->width() + 60, w->height() + 40);
    QApplication::processEvents();
    const QRect g = w->grabberRect();
    EXPECT_EQ(g.x(), (w->canvas()->width() - g.width()) / 2);
    EXPECT_EQ(g.y(), (w->canvas()->height() - g.height()) / 2);
    // Without the control, the zoom tool's double click is one more zoom step.
    p->SetToolMode(tdZoom);
    ASSERT_FALSE(w->grabberVisible());
    DoubleClick(w->canvas(), QPoint(12, 12));
    EXPECT_EQ(w->view().FViewScale, 54000);
}

TEST(ViewToolsFrame, PenSizeDragShowsTheBrushOutline)
{
    GuiSession s;
    TToolForm* p = s.palette();
    TDrawWindow* w = s.newDocument(400, 300);
    ASSERT_TRUE(p && w);
    ASSERT_TRUE(GuiSession::settle(w));
    AppProfile().BrushGhost = false;
    p->SetToolMode(tdPencil5);
    QWidget* c = w->canvas();
    const QPoint at(150, 120), to(190, 120);
    const float r0 = s.form->tool().aliasParam().FRadius;
    auto outlineRight = [&](QPoint centre) {
        // The first pixel of the outline right of its centre, on the centre's row.
        c->repaint();
        for (int32_t x = centre.x() + 1; x < c->width(); ++x)
            if (IsOutline(w->vramImage(), x, centre.y())) return x - centre.x();
        return -1;
    };
    QTest::mouseMove(c, at);
    EXPECT_EQ(outlineRight(at), -1);
    // Ctrl and Alt drag the pen size, and the outline shows the size as it grows.
    QTest::mousePress(c, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, at);
    QTest::mouseMove(c, to);
    EXPECT_GT(s.form->tool().aliasParam().FRadius, r0);
    const sSize g = s.form->tool().ghostSize(w->view().GetZoomLevel());
    ASSERT_GT(g.x, 2);
    const int32_t shown = outlineRight(to);
    EXPECT_GE(shown, g.x - 1);
    EXPECT_LE(shown, g.x + 1);
    QTest::mouseRelease(c, Qt::LeftButton, {}, to);
    // Let go, the pencil shows no outline (the profile asks for none).
    QTest::mouseMove(c, to + QPoint(1, 0));
    EXPECT_EQ(outlineRight(to + QPoint(1, 0)), -1);
}

TEST(ViewToolsFrame, WheelZoomsWhileTheViewMayChangeAndTheStatusBarFollows)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(400, 300);
    ASSERT_NE(w, nullptr);
    QWidget* c = w->canvas();
    auto wheel = [&](int delta) {
        const QPointF at(100, 100);
        QWheelEvent e(at, c->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(c, &e);
    };
    wheel(-120);
    EXPECT_EQ(w->view().FViewScale, 48000);
    EXPECT_EQ(s.form->statusText(stiZoom), QStringLiteral("133.3 %"));
    wheel(120);
    EXPECT_EQ(w->view().FViewScale, kViewScale100);
    EXPECT_EQ(s.form->statusText(stiZoom), QStringLiteral("100.0 %"));
    // During a key move the view stays.
    w->dispatch().drawState.add(stKeyOnly);
    wheel(-120);
    EXPECT_EQ(w->view().FViewScale, kViewScale100);
    w->dispatch().drawState.remove(stKeyOnly);
}

TEST(ViewToolsFrame, SelectionOutlineSwitchIsRecordedAndUndone)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(200, 150);
    ASSERT_NE(w, nullptr);
    TPaper& p = *w->document();
    s.form->execute(kSelAll);
    ASSERT_TRUE(p.hasActiveMaskImage());
    ASSERT_TRUE(p.isMaskVisible());
    s.form->execute(kViewSel);
    EXPECT_FALSE(p.isMaskVisible());
    // The switch is the last step: undo shows the outline again and keeps the selection.
    s.form->execute(cmdEditUndo);
    EXPECT_TRUE(p.isMaskVisible());
    EXPECT_TRUE(p.hasActiveMaskImage());
    s.form->execute(cmdEditRedo);
    EXPECT_FALSE(p.isMaskVisible());
    EXPECT_TRUE(ReplaysAsLive(s, w, "outline_hidden"));
}

TEST(ViewToolsFrame, FrameMenuHasNoSizeCommandAndTheCornerIsASizeGrip)
{
    GuiSession s;
    TDrawWindow* a = s.newDocument(300, 200);
    ASSERT_NE(a, nullptr);
    // The frame's menu offers restoring, moving, minimising, maximising and closing: no size
    // command, and nothing beyond the window's own commands.
    QStringList offered;
    for (QAction* x : a->systemMenu()->actions())
        if (!x->isSeparator()) offered << x->text();
    QStringList kept;
    for (const char* c : {"&Restore", "&Move", "Mi&nimize", "Ma&ximize", "&Close"})
        kept << QCoreApplication::translate("QMdiSubWindow", c);
    EXPECT_EQ(offered, kept);

    // The corner between the scroll bars is a grip in the button face that sizes the window.
    auto* grip = a->findChild<QSizeGrip*>();
    ASSERT_NE(grip, nullptr);
    const auto bars = a->findChildren<QScrollBar*>();
    ASSERT_EQ(bars.size(), 2);
    const QScrollBar* vbar = bars[0]->orientation() == Qt::Vertical ? bars[0] : bars[1];
    const QScrollBar* hbar = bars[0]->orientation() == Qt::Vertical ? bars[1] : bars[0];
    EXPECT_TRUE(grip->isVisible());
    EXPECT_EQ(grip->geometry(), QRect(vbar->x(), hbar->y(), vbar->width(), hbar->height()));
    EXPECT_EQ(grip->grab().toImage().pixelColor(0, 0), grip->palette().color(QPalette::Button));
    const QSize before = a->size();
    const QPoint g0 = grip->rect().center();
    QTest::mousePress(grip, Qt::LeftButton, {}, g0);
    QTest::mouseMove(grip, g0 + QPoint(40, 30));
    QTest::mouseRelease(grip, Qt::LeftButton, {}, g0 + QPoint(40, 30));
    EXPECT_GT(a->width(), before.width());
    EXPECT_GT(a->height(), before.height());
    // Without scroll bars there is no corner.
    AppProfile().showScrollBar = false;
    a->dispatchProfile(false);
    EXPECT_FALSE(grip->isVisible());
    AppProfile().showScrollBar = true;
    a->dispatchProfile(false);
    EXPECT_TRUE(grip->isVisible());
}

TEST(ViewToolsFrame, MaximisedStateGoesToTheNextWindowAndRestoringRefitsThemAll)
{
    GuiSession s;
    TDrawWindow* a = s.newDocument(300, 200);
    ASSERT_NE(a, nullptr);
    // Maximised by the user, the next document window opens maximised.
    a->showMaximized();
    WaitUntil([] { return AppProfile().childWinMax; });
    EXPECT_TRUE(AppProfile().childWinMax);
    a->setModified(false);
    a->close();
    QTest::qWait(1);
    TDrawWindow* b = s.newDocument(300, 200);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isMaximized());
    // Restored, it is remembered; every window fits its document again.
    b->showNormal();
    WaitUntil([] { return !AppProfile().childWinMax; });
    EXPECT_FALSE(AppProfile().childWinMax);
    TDrawWindow* c = s.newDocument(300, 200);
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->isMaximized());
    const QSize fitted = c->size();
    c->resize(fitted.width() - 60, fitted.height() - 40);
    s.form->mdiArea()->setActiveSubWindow(b);
    b->showMaximized();
    QTest::qWait(1);
    b->showNormal();
    WaitUntil([&] { return c->size() == fitted; });
    EXPECT_EQ(c->size(), fitted);
    AppProfile().childWinMax = false;
}

}  // namespace
