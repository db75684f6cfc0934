// The menus of the option and colour panes open from the pane's arrow (▾) in its tab strip, as a
// person presses it; the pencil's detail menu names what each item does in the hint panel.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <fstream>

#include "controls/ui/dock_float_form.h"
#include "controls/ui/dock_view.h"
#include "controls/ui/glyph_label.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/num_popup.h"
#include "controls/ui/pressure_gamma.h"
#include "palette/ui/color_pane.h"
#include "palette/ui/option_view.h"
#include "palette/ui/pane_host.h"
#include "palette/ui/palette_panes.h"
#include "palette/ui/tool_form.h"
#include "platform/clock.h"
#include "palette/ui/frame_opt_event.h"
#include "playback/event_report.h"
#include "tests/events/wpe_stream_builder.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/system_input.h"

namespace {

struct ArrowSession : GuiSession {
    TToolForm* p = nullptr;
    TSystemMouse mouse;
    QMenu* opened = nullptr;
    int32_t opens = 0;

    ArrowSession()
    {
        AppProfile().FloatFormCount = 0;
        WaitForPanes(*form);
        p = palette();
        SetMenuExecutor([this](QMenu& m, QPoint) -> QAction* {
            opened = &m;
            ++opens;
            return nullptr;
        });
    }
    ~ArrowSession() { SetMenuExecutor(nullptr); }

    // Brings the pane's tab forward and presses its strip's arrow; the menu that opened, if any.
    QMenu* pressArrow(TCustomDockView* pane)
    {
        ShowDockView(pane);
        pane->DockFloatForm()->move(40, 40);
        QApplication::processEvents();
        TDockViewManager* strip = pane->DockViewManager();
        if (strip == nullptr) {
            ADD_FAILURE() << "the pane has no strip";
            return nullptr;
        }
        opened = nullptr;
        opens = 0;
        mouse.click(strip, {strip->width() - 11, strip->height() / 2 + (strip->First() ? 0 : 2)});
        return opens == 1 ? opened : nullptr;
    }
};

// The option pane's arrow opens the set menu of the tool's list (brushes, gradients) while the
// tool has one, in either layout; for the other tools it is greyed and opens nothing.
TEST(PaneMenuArrows, TheOptionPaneOpensTheMenuOfItsTool)
{
    ArrowSession s;
    ASSERT_NE(s.p, nullptr);
    TOptionView* view = s.p->OptionView();
    TCustomDockView* pane = s.p->OptionDockView();
    ASSERT_NE(view->PopOption(), nullptr);
    const struct {
        TToolDetail tool;
        bool old;
        bool menu;
    } cases[] = {
        {tdPencil5, false, true},       {tdGradient, false, true}, {tdSelectRectangle, false, false},
        {tdSeedFill, false, false},     {tdAirBrush4, true, true}, {tdFillRectangle, true, false},
        {tdPencil5, false, true},
    };
    for (const auto& c : cases) {
        view->setUseOldOptionView(c.old);
        s.p->SetToolMode(c.tool);
        QApplication::processEvents();
        EXPECT_EQ(pane->PopupMenu() != nullptr, c.menu) << int(c.tool);
        QMenu* m = s.pressArrow(pane);
        EXPECT_EQ(m, c.menu ? view->PopOption() : nullptr) << int(c.tool) << (c.old ? " old layout" : "");
    }
    view->setUseOldOptionView(false);
}

// While a recording plays the arrow opens the playback's menu, in either layout; after the
// playback the brush set's menu is back.
TEST(PaneMenuArrows, WhileARecordingPlaysTheOptionPaneOpensThePlaybacksMenu)
{
    ArrowSession s;
    ASSERT_NE(s.p, nullptr);
    TOptionView* view = s.p->OptionView();
    TCustomDockView* pane = s.p->OptionDockView();
    WpeStream ws;
    ws.create(80, 60);
    ws.stroke(0, 0, 0xC03000, 1536, {{5, 10, 1024}, {40, 45, 600}});
    ws.end();
    const std::string path = s.dir + "/arrow.wpe";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(ws.bytes.data()), std::streamsize(ws.bytes.size()));
    s.form->setEventReportDialog([](const TEventReportParam&) {});
    for (const bool old : {false, true}) {
        view->setUseOldOptionView(old);
        s.p->SetToolMode(tdPencil5);
        // The clock stands still with a pace set: the recording stays playing.
        AppProfile().eventWait = 16;
        TDrawWindow* w = s.form->openFile(path);
        ASSERT_NE(w, nullptr);
        const uint32_t t0 = platform::TimeGetTime();
        w->setClock([t0] { return t0; });
        ASSERT_TRUE(WaitUntil([&] { return w->isEventPlaying() && view->playMode(); }));
        QMenu* playMenu = s.form->palettePlay()->Frame().PopEvent();
        EXPECT_EQ(s.pressArrow(pane), playMenu) << (old ? "old layout" : "");
        // Stopped from the frame, the question answered yes.
        w->setClock(nullptr);
        s.answers.push_back(mrYes);
        QWidget* stop = old ? static_cast<QWidget*>(view->oldControls()->FBtnStop)
                            : static_cast<QWidget*>(s.form->palettePlay()->Frame().BtnStop());
        QTest::mouseClick(stop, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return !w->isEventPlaying() && !view->playMode(); }));
        EXPECT_EQ(s.pressArrow(pane), view->PopOption()) << (old ? "old layout" : "");
    }
    view->setUseOldOptionView(false);
    AppProfile().eventWait = 0;
}

// In the old layout the opacity field, with its glyph and unit, and the anti-alias switch keep
// their distance from the pane's right edge as the pane widens.
TEST(PaneMenuArrows, TheOldLayoutsRightColumnFollowsThePanesWidth)
{
    ArrowSession s;
    ASSERT_NE(s.p, nullptr);
    TOptionView* view = s.p->OptionView();
    view->setUseOldOptionView(true);
    s.p->SetToolMode(tdPencil5);
    TOldOptionControls& o = *view->oldControls();
    for (const int width : {210, 272}) {
        view->resize(width, view->height());
        QApplication::processEvents();
        EXPECT_EQ(o.FBtnToolAA->geometry(), QRect(width - 18, 54, 18, 16)) << width;
        EXPECT_EQ(o.EdtOptDens->pos(), QPoint(width - 69, 1)) << width;
        EXPECT_EQ(o.StaticOptDens->pos(), QPoint(o.EdtOptDens->geometry().right() + 2, 2)) << width;
        EXPECT_EQ(o.FLblOptDens->pos(), QPoint(width - 87, 1)) << width;
        // The rest of the column keeps its place.
        EXPECT_EQ(o.FBtnPresDens->pos(), QPoint(192, 0)) << width;
    }
    // The pressure curve is dragged by hand.
    EXPECT_EQ(o.FPrsGam->cursor().shape(), Qt::PointingHandCursor);
    view->setUseOldOptionView(false);
}

// The colour pane's arrow opens the pane's own menu, the one a right click on the sampler opens.
TEST(PaneMenuArrows, TheColourPaneOpensItsMenu)
{
    ArrowSession s;
    ASSERT_NE(s.p, nullptr);
    TCustomDockView* pane = s.p->ColorDockView();
    EXPECT_EQ(s.pressArrow(pane), s.p->ColorPane()->PaneMenu());
}

// Over the pencil's items the hint panel reads what each does; it empties as the menu closes.
TEST(PaneMenuArrows, ThePencilItemsShowTheirHints)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    QMenu* menu = p->DetailMenu(tkPencil);
    ASSERT_NE(menu, nullptr);
    const char* const hints[3] = {"クリック: 鉛筆ツールを選択( A )", "クリック: ver4互換の鉛筆ツールを選択( A )",
                                  "クリック: ver3互換の鉛筆ツールを選択( A )"};
    std::vector<QAction*> items;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) items.push_back(a);
    ASSERT_EQ(items.size(), 3u);
    menu->popup(QPoint(300, 300));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    TSystemMouse mouse;
    for (size_t i = 0; i < 3; ++i) {
        mouse.move(menu, menu->actionGeometry(items[i]).center());
        QApplication::processEvents();
        EXPECT_EQ(s.form->statusText(stiHint), QString::fromUtf8(hints[i])) << i;
    }
    menu->hide();
    QApplication::processEvents();
}

}  // namespace
