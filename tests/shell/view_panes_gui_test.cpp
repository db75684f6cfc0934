// The information pane follows the pointer over a document as the window system moves it: the place
// and the colour under it, a selection's start and size while it is dragged, a layer move's offset;
// it empties when the pointer leaves the window and when another document comes. The navigator's
// zoom and turn fields rest while the arrow keys move the layer.
#include <gtest/gtest.h>

#include <QLabel>
#include <QStatusBar>

#include <algorithm>
#include <string>
#include <vector>

#include "palette/ui/palette_panes.h"
#include "controls/ui/glyph_label.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/num_popup.h"
#include "palette/ui/view_panes.h"
#include "tests/shell/canvas_session.h"
#include "tests/shell/system_input.h"

namespace {

const std::string kEmpty = "   |   |     |  ";

// R G B | X Y | selection X Y W H | the optional pair with its captions, as the pane shows them.
std::string Readouts(const TInformationPane& info)
{
    auto t = [&info](TInformationPane::ELabel l) { return info.Label(l)->text().toStdString(); };
    using P = TInformationPane;
    return t(P::lblCol1) + " " + t(P::lblCol2) + " " + t(P::lblCol3) + " | " + t(P::lblInfX) + " " + t(P::lblInfY) +
           " | " + t(P::lblSelX) + " " + t(P::lblSelY) + " " + t(P::lblSelW) + " " + t(P::lblSelH) + " | " +
           info.OptCaption(0)->text().toStdString() + t(P::lblOpt1) + " " + info.OptCaption(1)->text().toStdString() +
           t(P::lblOpt2);
}

// The session's panes with the pane id shown in front; nullptr when it does not show.
TPalettePanes* ShowPane(SToolSession& t, TPaneId id)
{
    TPalettePanes* panes = t.p && t.w ? WaitForPanes(*t.s.form) : nullptr;
    if (panes == nullptr) return nullptr;
    panes->ShowPane(id, true);
    return WaitUntil([&] { return panes->view(id)->isVisible(); }) ? panes : nullptr;
}

TEST(InformationPaneGui, FollowsThePointerADragAndEmptiesWhenThePointerLeavesOrTheDocumentChanges)
{
    SToolSession t(400, 300);
    TPalettePanes* panes = ShowPane(t, pidInformation);
    ASSERT_NE(panes, nullptr);
    TDrawWindow* w = t.w;
    TInformationPane* info = panes->informationPane();
    ASSERT_EQ(w->view().GetZoomLevel(), 1.0f);
    // A box of one colour to read.
    t.p->setForegroundColor(0xC02040u);
    t.p->SetToolMode(tdFillRectangle);
    GuiSession::drag(w, {V(w, 50, 40), V(w, 250, 200)});
    ASSERT_TRUE(GuiSession::settle(w));

    TSystemMouse mouse;
    t.p->SetToolMode(tdSelectRectangle);
    enum EAct : uint8_t { move, press, release };
    struct SStep {
        EAct act;
        float x, y;
        const char* want;
    };
    const SStep steps[] = {
        // The box's drag left its start and size.
        {move, 20, 30, "255 255 255 | 20.0 30.0 | 50.0 40.0 200.0 160.0 |  "},
        {move, 100, 60, "192 32 64 | 100.0 60.0 | 50.0 40.0 200.0 160.0 |  "},
        // A selection dragged: its start at the press, its size as it goes on.
        {press, 100, 60, "192 32 64 | 100.0 60.0 | 100.0 60.0   |  "},
        {move, 130, 75, "192 32 64 | 130.0 75.0 | 100.0 60.0 30.0 15.0 |  "},
        {move, 300, 110, "255 255 255 | 300.0 110.0 | 100.0 60.0 200.0 50.0 |  "},
        {release, 300, 110, "255 255 255 | 300.0 110.0 | 100.0 60.0 200.0 50.0 |  "},
    };
    for (const SStep& st : steps) {
        const QPoint at = V(w, st.x, st.y);
        if (st.act == move) mouse.move(w, at);
        if (st.act == press) mouse.press(w, at, Qt::LeftButton);
        if (st.act == release) mouse.release(w, at, Qt::LeftButton);
        EXPECT_EQ(Readouts(*info), st.want) << int(st.act) << " " << st.x << "," << st.y;
    }

    // The pointer leaves the window.
    QStatusBar* bar = t.s.form->statusBar();
    mouse.move(bar, QPoint(10, bar->height() / 2));
    EXPECT_EQ(Readouts(*info), kEmpty);

    // A layer moved: its offset as U and V.
    t.s.form->execute(FindAction("ActSelCancel")->id);
    t.p->SetToolMode(tdLayerMove);
    mouse.move(w, V(w, 60, 50));
    mouse.press(w, V(w, 60, 50), Qt::LeftButton);
    EXPECT_EQ(Readouts(*info), "192 32 64 | 60.0 50.0 |     | U0.0 V0.0");
    mouse.move(w, V(w, 70, 65));
    EXPECT_EQ(Readouts(*info).substr(Readouts(*info).find(" |     | ")), " |     | U10.0 V15.0");
    mouse.release(w, V(w, 70, 65), Qt::LeftButton);
    ASSERT_TRUE(GuiSession::settle(w));

    // A pen's stroke: the place follows the pen while it paints.
    t.p->SetToolMode(tdPencil5);
    TPen pen;
    pen.up(w, V(w, 20, 20));
    pen.down(w, V(w, 20, 20), 0.5);
    pen.down(w, V(w, 80, 90), 0.5);
    EXPECT_EQ(info->readouts().infX + " " + info->readouts().infY, "80.0 90.0");
    pen.up(w, V(w, 80, 90));
    ASSERT_TRUE(GuiSession::settle(w));

    // Another document: nothing of the last one stays.
    mouse.move(w, V(w, 100, 60));
    EXPECT_NE(Readouts(*info), kEmpty);
    TDrawWindow* second = t.s.newDocument(120, 90);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return panes->Window() == static_cast<IPaneWindow*>(second); }));
    EXPECT_EQ(Readouts(*info), kEmpty);
    // The first window's moves are not the pane's now.
    w->updateMousePos({V(w, 100, 60).x(), V(w, 100, 60).y()});
    EXPECT_EQ(Readouts(*info), kEmpty);
}

TEST(NavigatorGui, TheZoomAndTurnFieldsRestWhileTheArrowKeysMoveTheLayer)
{
    struct SEnd {
        int key;
        uint32_t code, sym;
        const char* text;
    };
    SToolSession t(200, 150);
    TPalettePanes* panes = ShowPane(t, pidNavigator);
    ASSERT_NE(panes, nullptr);
    TDrawWindow* w = t.w;
    TNavigatorPane* nav = panes->navigator();
    const std::vector<QWidget*> fields = {nav->EdtDispScale(), nav->EdtDispRot(), nav->LblDispScale(),
                                          nav->LblDispRot(),   nav->BtnZoomIn(),  nav->BtnZoomOut()};
    auto enabled = [&](bool on) {
        return std::all_of(fields.begin(), fields.end(), [on](QWidget* f) { return f->isEnabled() == on; });
    };
    EXPECT_TRUE(enabled(true));
    t.p->SetToolMode(tdLayerMove);
    // The move ends kept (Return) or put back (Esc).
    for (const SEnd& end : {SEnd{Qt::Key_Return, 36, 0xff0d, "\r"}, SEnd{Qt::Key_Escape, 9, 0xff1b, "\x1b"}}) {
        t.s.form->activateWindow();
        w->canvas()->setFocus();
        KeyClick(t.s.form->windowHandle(), Qt::Key_Left, 113, 0xff51, "");
        ASSERT_TRUE(w->isInKeyOnly());
        EXPECT_TRUE(WaitUntil([&] { return enabled(false); })) << end.key;
        KeyClick(t.s.form->windowHandle(), end.key, end.code, end.sym, end.text);
        ASSERT_FALSE(w->isInKeyOnly());
        EXPECT_TRUE(WaitUntil([&] { return enabled(true); })) << end.key;
    }
}

}  // namespace
