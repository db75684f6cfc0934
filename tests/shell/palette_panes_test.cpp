// The palette's panes in the main window: laid out at the first start, bound to the active
// document, shown and hidden from the Window menu, and found again as they were left at the next
// start; a damaged stored layout gives the default one.
#include <gtest/gtest.h>

#include <vector>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QMdiArea>
#include <QTest>
#include <qpa/qwindowsysteminterface.h>

#include "base/profile.h"
#include "controls/ui/dock_float_form.h"
#include "controls/ui/drop_button.h"
#include "controls/ui/glyph_label.h"
#include "controls/ui/item_dropdowns.h"
#include "controls/ui/num_popup.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/layer_list_view.h"
#include "document/layer_data.h"
#include "image/block_vmtc.h"
#include "palette/pane_layout.h"
#include "palette/ui/frame_opt_event.h"
#include "palette/ui/layer_pane.h"
#include "palette/ui/palette_panes.h"
#include "palette/ui/preset_panes.h"
#include "palette/ui/preset_windows.h"
#include "palette/ui/tool_form.h"
#include "tests/shell/replay_check.h"
#include "tests/shell/system_input.h"

namespace {

TEST(PalettePanes, DefaultLayoutBindsTheActiveDocumentAndTheWindowMenuTogglesAPane)
{
    GuiSession s;
    AppProfile().FloatFormCount = 0;
    TPalettePanes* panes = WaitForPanes(*s.form);
    ASSERT_NE(panes, nullptr);
    // Six windows: at the document area's right edge navigator, loupe, information and event log;
    // colour and swatches; rulers; layers and masks down to the bottom. Left of them brushes and
    // nibs, and the options down to the bottom. The palette at the area's top-left corner.
    EXPECT_EQ(panes->manager().Count(), 6);
    EXPECT_EQ(panes->present().size(), size_t(pidCount));
    const QRect client = s.form->paneClientRect();
    const TDockFloatForm* nav = panes->view(pidNavigator)->DockFloatForm();
    ASSERT_NE(nav, nullptr);
    const struct {
        TPaneId pane, sharesWith;
        bool rightColumn, top, toBottom;
    } places[] = {
        {pidNavigator, pidEvent, true, true, false}, {pidColor, pidSwatch, true, false, false},
        {pidRuler, pidRuler, true, false, false},    {pidLayer, pidMask, true, false, true},
        {pidBrushList, pidNibList, false, true, false}, {pidOption, pidOption, false, false, true},
    };
    for (const auto& c : places) {
        const TDockFloatForm* f = panes->view(c.pane)->DockFloatForm();
        ASSERT_NE(f, nullptr) << c.pane;
        EXPECT_TRUE(f->isVisible()) << c.pane;
        EXPECT_EQ(panes->view(c.sharesWith)->DockFloatForm(), f) << c.pane;
        EXPECT_EQ(f->GetPane(0)->GetView(f->GetPane(0)->ActiveIndex()), panes->view(c.pane)) << c.pane;
        EXPECT_EQ(f->frameGeometry().right(), c.rightColumn ? client.right() : nav->frameGeometry().left() - 1) << c.pane;
        if (c.top) {
            EXPECT_EQ(f->frameGeometry().top(), client.top()) << c.pane;
        }
        if (c.toBottom) {
            EXPECT_EQ(f->frameGeometry().bottom(), client.bottom()) << c.pane;
        }
    }
    EXPECT_EQ(s.form->toolForm()->frameGeometry().topLeft(), client.topLeft());

    // The window manager's maximising after the first showing: the default layout follows it.
    s.form->resize(s.form->width() + 160, s.form->height() + 40);
    const QRect wider = s.form->paneClientRect();
    EXPECT_TRUE(WaitUntil([&] {
        const TDockFloatForm* f = panes->view(pidNavigator)->DockFloatForm();
        return f != nullptr && f->frameGeometry().right() == wider.right();
    }));
    ASSERT_GT(wider.right(), client.right());
    // The windows are new ones.
    const TDockFloatForm* top = panes->view(pidNavigator)->DockFloatForm();
    EXPECT_EQ(top->frameGeometry().right(), wider.right());
    EXPECT_EQ(panes->view(pidLayer)->DockFloatForm()->frameGeometry().bottom(), wider.bottom());
    // Minimised with the main window, back as they were; a window the person had hidden stays so.
    panes->ShowPane(pidRuler, false);
    s.form->showMinimized();
    EXPECT_FALSE(top->isVisible());
    EXPECT_FALSE(s.form->toolForm()->isVisible());
    s.form->showNormal();
    EXPECT_TRUE(top->isVisible());
    EXPECT_TRUE(s.form->toolForm()->isVisible());
    EXPECT_FALSE(panes->view(pidRuler)->DockFloatForm()->isVisible());
    panes->ShowPane(pidRuler, true);

    TDrawWindow* w = s.newDocument(200, 150);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(PanesBoundTo(*s.form, w));
    EXPECT_EQ(panes->layerPane()->List()->ItemCount(), 1);
    // A layer made from the pane's button is listed at once.
    QTest::mouseClick(panes->layerPane()->NewButton(), Qt::LeftButton);
    EXPECT_EQ(panes->layerPane()->List()->ItemCount(), 2);

    // The Window menu: checked while shown; choosing it collapses the pane, again expands it.
    QAction* layers = s.form->actionByName("actShowLayerWindow");
    s.form->updateActions();
    EXPECT_TRUE(layers->isChecked());
    layers->trigger();
    s.form->updateActions();
    EXPECT_FALSE(layers->isChecked());
    EXPECT_TRUE(panes->view(pidLayer)->DockViewManager()->Collapsed());
    layers->trigger();
    s.form->updateActions();
    EXPECT_TRUE(layers->isChecked());
    // The mask entry brings its tab forward in the same pane.
    s.form->actionByName("actShowSelectWindow")->trigger();
    s.form->updateActions();
    EXPECT_TRUE(s.form->actionByName("actShowSelectWindow")->isChecked());
    EXPECT_FALSE(layers->isChecked());
}

// Every pane has its Window menu entry, which brings it forward from behind another tab and from
// a hidden window; the palette's entry shows and hides the palette.
TEST(PalettePanes, AWheelOverAPaletteWindowThatNothingThereTakesZoomsTheActiveDocumentUnderIt)
{
    GuiSession s;
    AppProfile().FloatFormCount = 0;
    TPalettePanes* panes = WaitForPanes(*s.form);
    ASSERT_NE(panes, nullptr);
    TDrawWindow* w = s.newDocument(640, 480);
    TDockFloatForm* f = panes->view(pidInformation)->DockFloatForm();
    ASSERT_NE(f, nullptr);
    TDockViewManager* strip = f->GetPane(0);
    const QPoint middle(strip->width() / 2, strip->height() / 2);
    ASSERT_FALSE(w->canvas()->rect().contains(w->canvas()->mapFromGlobal(strip->mapToGlobal(middle))));
    struct Case {
        const char* name;
        bool overView;
        int delta;
        bool zoomsIn, zooms;
    } const cases[] = {
        {"beside the view", false, -120, true, false},
        {"over the view, towards the user", true, -120, true, true},
        {"over the view, away", true, 120, false, true},
    };
    for (const Case& c : cases) {
        if (c.overView) {
            const QPoint at = w->canvas()->mapToGlobal(w->canvas()->rect().center());
            f->move(f->pos() + at - strip->mapToGlobal(middle));
            QApplication::processEvents();
        }
        const float before = w->paneZoomLevel();
        SystemWheel(strip, c.delta);
        if (!c.zooms)
            EXPECT_EQ(w->paneZoomLevel(), before) << c.name;
        else if (c.zoomsIn)
            EXPECT_GT(w->paneZoomLevel(), before) << c.name;
        else
            EXPECT_LT(w->paneZoomLevel(), before) << c.name;
    }
}

TEST(PalettePanes, TheWindowMenuReachesEveryPane)
{
    GuiSession s;
    AppProfile().FloatFormCount = 0;
    TPalettePanes* panes = WaitForPanes(*s.form);
    ASSERT_NE(panes, nullptr);
    const std::pair<const char*, TPaneId> entries[] = {
        {"actShowCtrlWindow", pidOption},     {"actShowPreviewWindow", pidNavigator},
        {"ActShowInfomationView", pidInformation}, {"ActShowEventView", pidEvent},
        {"actShowColorWindow", pidColor},     {"actShowPalWindow", pidSwatch},
        {"actShowPenMtdList", pidBrushList},  {"actShowLayerWindow", pidLayer},
        {"actShowSelectWindow", pidMask},     {"actShowRulerWindow", pidRuler},
        {"ActShowLoupeWindow", pidLoupe},     {"actShowPenNibList", pidNibList},
    };
    for (const auto& [name, id] : entries) {
        QAction* a = s.form->actionByName(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        TCustomDockView* v = panes->view(id);
        // Hidden with its window first, for every second entry.
        if (id % 2) panes->ShowPane(id, false);
        s.form->updateActions();
        EXPECT_TRUE(a->isVisible() && a->isEnabled()) << name;
        if (a->isChecked()) {
            EXPECT_EQ(v->DisplayState(), ddsDisplay) << name;
            continue;
        }
        a->trigger();
        s.form->updateActions();
        EXPECT_EQ(v->DisplayState(), ddsDisplay) << name;
        EXPECT_TRUE(a->isChecked()) << name;
    }
    QAction* palette = s.form->actionByName("actShowToolBox");
    s.form->updateActions();
    ASSERT_TRUE(palette->isChecked());
    for (bool shown : {false, true}) {
        palette->trigger();
        s.form->updateActions();
        EXPECT_EQ(s.form->toolForm()->isVisible(), shown);
        EXPECT_EQ(palette->isChecked(), shown);
    }
}

// A window manager that iconifies the main window's transients with it reports each palette window
// minimised, while the main window's own minimise hides them. Shown again in that state at the
// restore, each was mapped iconic, and the manager iconified the whole group, the main window
// included, which minimised the panes again: the program could not be brought back. Whichever the
// reports' order, the restore shows every window that was shown, none of them minimised, and the
// main window stays up.
TEST(PalettePanes, PaletteWindowsIconifiedWithTheMainWindowComeBackShown)
{
    for (const bool panesFirst : {true, false}) {
        SCOPED_TRACE(panesFirst ? "the panes reported first" : "the main window reported first");
        GuiSession s;
        AppProfile().FloatFormCount = 0;
        TPalettePanes* panes = WaitForPanes(*s.form);
        ASSERT_NE(panes, nullptr);
        std::vector<QWidget*> windows{s.form->toolForm()};
        for (int32_t i = 0; i < panes->manager().Count(); ++i) windows.push_back(panes->manager().GetForm(i));
        for (QWidget* w : windows) ASSERT_TRUE(w->isVisible() && w->windowHandle());
        QWindow* main = s.form->windowHandle();
        const Qt::WindowStates mainState = main->windowStates();
        const auto report = [](QWindow* w, Qt::WindowStates state) {
            QWindowSystemInterface::handleWindowStateChanged(w, state);
            QWindowSystemInterface::flushWindowSystemEvents();
        };
        const auto iconifyPanes = [&] {
            for (QWidget* w : windows) report(w->windowHandle(), Qt::WindowMinimized);
        };
        if (panesFirst) iconifyPanes();
        report(main, mainState | Qt::WindowMinimized);
        if (!panesFirst) iconifyPanes();
        ASSERT_TRUE(panes->Minimized());
        for (QWidget* w : windows) EXPECT_FALSE(w->isVisible());

        report(main, mainState);
        QApplication::processEvents();
        EXPECT_FALSE(s.form->isMinimized());
        EXPECT_FALSE(panes->Minimized());
        for (QWidget* w : windows) {
            EXPECT_TRUE(w->isVisible()) << w->windowTitle().toStdString();
            EXPECT_FALSE(w->windowState() & Qt::WindowMinimized) << w->windowTitle().toStdString();
            EXPECT_FALSE(w->windowHandle()->windowStates() & Qt::WindowMinimized) << w->windowTitle().toStdString();
        }
    }
}

// The two tiling entries of the Window menu differ: side by side gives two columns of the area's
// height, stacked two rows of its width, the active window first.
TEST(PalettePanes, TheWindowMenuTilesSideBySideOrStacked)
{
    GuiSession s;
    ASSERT_NE(s.newDocument(120, 80), nullptr);
    TDrawWindow* active = s.newDocument(90, 60);
    ASSERT_NE(active, nullptr);
    const QRect area = s.form->findChild<QMdiArea*>()->viewport()->rect();
    for (bool sideBySide : {true, false}) {
        QAction* a = s.form->actionByName(sideBySide ? "actWindowTileVertical" : "actWindowTileHorizontal");
        s.form->updateActions();
        ASSERT_TRUE(a->isEnabled());
        a->trigger();
        const QRect first = static_cast<QWidget*>(active)->geometry();
        EXPECT_EQ(first.topLeft(), area.topLeft()) << sideBySide;
        if (sideBySide) {
            EXPECT_EQ(first.height(), area.height());
            EXPECT_EQ(first.width(), area.width() / 2);
        } else {
            EXPECT_EQ(first.width(), area.width());
            EXPECT_EQ(first.height(), area.height() / 2);
        }
    }
}

TEST(PalettePanes, ALayoutIsFoundAgainAtTheNextStartAndADamagedOneGivesTheDefault)
{
    QRect moved, swatches;
    QPoint palette;
    {
        GuiSession s;
        AppProfile().FloatFormCount = 0;
        TPalettePanes* panes = WaitForPanes(*s.form);
        ASSERT_NE(panes, nullptr);
        // The layer pane goes into a window of its own, collapsed, at a place of the user's; the
        // swatches into a new pane under the brushes; the palette somewhere else. The mask pane's
        // window is left hanging over the screen's bottom edge.
        TDockFloatForm* f = panes->manager().AddForm();
        panes->manager().RemoveView(panes->view(pidLayer));
        f->DockView(-1, panes->view(pidLayer));
        f->move(150, 120);
        f->ShowMM();
        f->GetPane(0)->setCollapsed(true);
        moved = f->frameGeometry();
        panes->view(pidMask)->DockFloatForm()->move(200, QGuiApplication::primaryScreen()->availableGeometry().bottom() - 30);
        TDockFloatForm* brushes = panes->view(pidBrushList)->DockFloatForm();
        panes->manager().RemoveView(panes->view(pidSwatch));
        brushes->DockView(-1, panes->view(pidSwatch));
        swatches = brushes->frameGeometry();
        s.form->toolForm()->move(30, 40);
        palette = s.form->toolForm()->frameGeometry().topLeft();
        panes->SaveLayout(AppProfile());
    }
    {
        GuiSession s;
        TPalettePanes* panes = WaitForPanes(*s.form);
        ASSERT_NE(panes, nullptr);
        EXPECT_EQ(panes->manager().Count(), 7);
        const TDockFloatForm* f = panes->view(pidLayer)->DockFloatForm();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Count(), 1);
        EXPECT_EQ(f->GetPane(0)->Count(), 1);
        EXPECT_TRUE(f->GetPane(0)->Collapsed());
        EXPECT_EQ(f->frameGeometry().topLeft(), moved.topLeft());
        EXPECT_EQ(panes->view(pidMask)->DockFloatForm()->Count(), 1);
        const QRect mask = panes->view(pidMask)->DockFloatForm()->geometry();
        EXPECT_EQ(mask.left(), 200);
        EXPECT_EQ(mask.bottom(), QGuiApplication::primaryScreen()->availableGeometry().bottom());
        const TDockFloatForm* b = panes->view(pidSwatch)->DockFloatForm();
        ASSERT_EQ(b, panes->view(pidBrushList)->DockFloatForm());
        ASSERT_EQ(b->Count(), 2);
        EXPECT_EQ(b->GetPane(1)->GetView(0), panes->view(pidSwatch));
        EXPECT_EQ(b->frameGeometry(), swatches);
        EXPECT_EQ(panes->view(pidColor)->DockFloatForm()->GetPane(0)->Count(), 1);
        EXPECT_EQ(s.form->toolForm()->frameGeometry().topLeft(), palette);
        panes->SaveLayout(AppProfile());
    }
    // Hostile stored values: forty windows, a pane past the table, absurd sizes; and a layout of
    // the version that kept six panes only, without records for the others.
    for (int damage = 0; damage < 4; ++damage) {
        CAppProfile& p = AppProfile();
        if (damage == 0) p.FloatFormCount = 40;
        if (damage == 1) p.FloatForms[0].PaneCount = 17;
        if (damage == 2) p.NavigatorViewParam.Height = 30000;
        if (damage == 3)
            for (TPaneId id : {pidOption, pidColor, pidSwatch, pidBrushList, pidNibList, pidEvent})
                PaneViewParam(p, id) = {-1, -1, -1, true, -1, -1};
        GuiSession s;
        TPalettePanes* panes = WaitForPanes(*s.form);
        ASSERT_NE(panes, nullptr);
        EXPECT_EQ(panes->manager().Count(), 6) << damage;
        EXPECT_EQ(s.form->toolForm()->frameGeometry().topLeft(), s.form->paneClientRect().topLeft()) << damage;
        panes->SaveLayout(AppProfile());
    }
    AppProfile().FloatFormCount = 0;
}

// A layout stored under other limits comes back within the panes' own: the ruler pane at the 60
// pixels it once allowed grows to the 96 of every pane, the layer pane keeps 100 (once held to 120
// at least), the colour pane keeps 200 (once cut to 96) and is cut to its 266 from 400; each
// window holds its active pane under its strip.
TEST(PalettePanes, AStoredLayoutComesBackWithinThePanesLimits)
{
    AppProfile().FloatFormCount = 0;
    int nonClient = 0;
    {
        GuiSession s;
        TPalettePanes* panes = WaitForPanes(*s.form);
        ASSERT_NE(panes, nullptr);
        const TDockFloatForm* f = panes->view(pidRuler)->DockFloatForm();
        ASSERT_NE(f, nullptr);
        nonClient = f->height() - f->client()->height();
        panes->SaveLayout(AppProfile());
    }
    constexpr int kStrip = 19;
    const struct {
        int colour, want;
    } cases[] = {{200, 200}, {400, 266}};
    for (const auto& c : cases) {
        CAppProfile& p = AppProfile();
        const struct {
            TPaneId id;
            int height;
        } stored[] = {{pidRuler, 60}, {pidLayer, 100}, {pidColor, c.colour}};
        for (const auto& st : stored) {
            TDockFloatViewParam& v = PaneViewParam(p, st.id);
            ASSERT_GE(v.ParentForm, 0);
            v.Height = st.height;
            p.FloatForms[size_t(v.ParentForm)].Height = st.height + kStrip + nonClient;
        }
        GuiSession s;
        TPalettePanes* panes = WaitForPanes(*s.form);
        ASSERT_NE(panes, nullptr);
        const struct {
            TPaneId id;
            int height;
        } want[] = {{pidRuler, 96}, {pidLayer, 100}, {pidColor, c.want}};
        for (const auto& w : want) {
            const TCustomDockView* v = panes->view(w.id);
            ASSERT_NE(v->DockFloatForm(), nullptr);
            EXPECT_EQ(v->height(), w.height) << v->Caption() << ", stored colour " << c.colour;
            EXPECT_EQ(v->DockFloatForm()->client()->height(), w.height + kStrip) << v->Caption();
        }
        panes->SaveLayout(AppProfile());
    }
    AppProfile().FloatFormCount = 0;
}

// The default layout's windows come back at their stored sizes start after start: the first
// window, whose tabs include the information pane of fixed width, keeps its full width. (The
// offscreen screen is narrower than the main window, so the first restore pulls the right column
// onto it; from then on the places hold too.)
TEST(PalettePanes, TheDefaultLayoutsWindowsKeepTheirBoundsAcrossStarts)
{
    AppProfile().FloatFormCount = 0;
    std::vector<QRect> first, second;
    for (int start = 0; start < 3; ++start) {
        GuiSession s;
        TPalettePanes* panes = WaitForPanes(*s.form);
        ASSERT_NE(panes, nullptr);
        std::vector<QRect> bounds;
        for (int i = 0; i < panes->manager().Count(); ++i) bounds.push_back(panes->manager().GetForm(i)->frameGeometry());
        if (start == 0) first = bounds;
        if (start == 1) second = bounds;
        ASSERT_EQ(bounds.size(), first.size());
        for (size_t i = 0; i < bounds.size(); ++i) {
            EXPECT_EQ(bounds[i].width(), first[i].width()) << "start " << start + 1 << ", window " << i;
            EXPECT_EQ(bounds[i].height(), first[i].height()) << "start " << start + 1 << ", window " << i;
            if (start == 2) {
                EXPECT_EQ(bounds[i].topLeft(), second[i].topLeft()) << "window " << i;
            }
        }
        panes->SaveLayout(AppProfile());
    }
    AppProfile().FloatFormCount = 0;
}

// Every pane carries its caption on its tab.
TEST(PalettePanes, EachPaneShowsItsCaption)
{
    GuiSession s;
    AppProfile().FloatFormCount = 0;
    TPalettePanes* panes = WaitForPanes(*s.form);
    ASSERT_NE(panes, nullptr);
    const std::pair<TPaneId, const char*> captions[] = {
        {pidNavigator, "ナビゲータ"}, {pidLoupe, "ルーペ"},       {pidInformation, "情報"}, {pidColor, "カラー"},
        {pidSwatch, "色見本"},        {pidBrushList, "ブラシ集"}, {pidNibList, "ペン先集"}, {pidLayer, "レイヤー"},
        {pidMask, "マスク"},          {pidRuler, "定規"},         {pidEvent, "イベント"}};
    for (const auto& [id, caption] : captions) {
        ASSERT_NE(panes->view(id), nullptr) << caption;
        EXPECT_EQ(panes->view(id)->Caption(), caption);
    }
    // The option pane is named after the tool.
    ASSERT_NE(panes->view(pidOption), nullptr);
    EXPECT_EQ(panes->view(pidOption)->Caption(), "鉛筆");
}

// The opacity glyph between the layer's blend box and its opacity field: a sideways drag moves
// the opacity as the field's slider would, live on the canvas and recorded once at the release; a
// double click puts it back to full. Each undoes in one step, the recording renders what the window
// shows, and the profile can turn either off.
TEST(PalettePanes, TheOpacityGlyphDragsAndResetsTheLayerOpacity)
{
    GuiSession s;
    AppProfile().FloatFormCount = 0;
    AppProfile().EnbLblDrag = AppProfile().EnbLblDblClk = true;
    TPalettePanes* panes = WaitForPanes(*s.form);
    ASSERT_NE(panes, nullptr);
    TDrawWindow* w = s.newDocument(120, 90);
    ASSERT_TRUE(PanesBoundTo(*s.form, w));
    TSystemMouse mouse;
    const QPoint mid = w->canvas()->rect().center();
    mouse.drag(w, mid - QPoint(40, 10), mid + QPoint(40, 10));
    ASSERT_TRUE(GuiSession::settle(w));
    panes->ShowPane(pidLayer, true);
    QApplication::processEvents();
    TLayerPane* pane = panes->layerPane();
    TkVGlyphLabel* glyph = pane->OpacityLabel();
    ASSERT_TRUE(glyph->isVisible());
    ASSERT_TRUE(glyph->isEnabled());
    EXPECT_EQ(glyph->GlyphType(), kgDensity);
    EXPECT_EQ(glyph->size(), QSize(16, 16));
    EXPECT_LT(pane->BlendDrop()->geometry().right(), glyph->x());
    EXPECT_LT(glyph->geometry().right(), pane->OpacityEdit()->x());
    EXPECT_EQ(glyph->toolTip(), pane->OpacityEdit()->toolTip());
    const auto trans = [w] { return w->document()->getActiveLayerData()->Trans(); };
    ASSERT_EQ(trans(), 255);

    // 100 pixels are the whole range: 15 to the left are 85 %, 30 are 70 %.
    const QPoint c = glyph->rect().center();
    mouse.move(glyph, c);
    mouse.press(glyph, c, Qt::LeftButton);
    mouse.move(glyph, c - QPoint(15, 0));
    EXPECT_EQ(trans(), OpacityPercentToByte(85));
    mouse.move(glyph, c - QPoint(30, 0));
    mouse.release(glyph, c - QPoint(30, 0), Qt::LeftButton);
    EXPECT_EQ(trans(), OpacityPercentToByte(70));
    EXPECT_EQ(pane->OpacityEdit()->Text(), "70");
    ASSERT_TRUE(GuiSession::settle(w));
    const std::vector<uint32_t> at70 = MergedRGB(w);
    // One step back goes to where the drag began, not to a value it passed.
    s.form->execute(cmdEditUndo);
    EXPECT_EQ(trans(), 255);
    s.form->execute(cmdEditRedo);
    EXPECT_EQ(trans(), OpacityPercentToByte(70));

    mouse.doubleClick(glyph, c);
    EXPECT_EQ(trans(), 255);
    EXPECT_EQ(pane->OpacityEdit()->Text(), "100");
    s.form->execute(cmdEditUndo);
    EXPECT_EQ(trans(), OpacityPercentToByte(70));
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(MergedRGB(w), at70);
    EXPECT_TRUE(ReplaysAsLive(s, w, "opacity_glyph"));

    // Turned off in the profile, neither a drag nor a double click changes anything.
    AppProfile().EnbLblDrag = AppProfile().EnbLblDblClk = false;
    mouse.move(glyph, c);
    mouse.press(glyph, c, Qt::LeftButton);
    mouse.move(glyph, c - QPoint(40, 0));
    mouse.release(glyph, c - QPoint(40, 0), Qt::LeftButton);
    mouse.doubleClick(glyph, c);
    EXPECT_EQ(trans(), OpacityPercentToByte(70));
    AppProfile().EnbLblDrag = AppProfile().EnbLblDblClk = true;
    w->setModified(false);
}

// A new document of 120 x 90 in the session, w, and the layer pane shown for it; nullptr when the
// panes do not come or do not follow the document.
TLayerPane* LayerPaneOfNewDocument(GuiSession& s, TDrawWindow*& w)
{
    AppProfile().FloatFormCount = 0;
    TPalettePanes* panes = WaitForPanes(*s.form);
    if (panes == nullptr) return nullptr;
    w = s.newDocument(120, 90);
    if (!PanesBoundTo(*s.form, w)) return nullptr;
    panes->ShowPane(pidLayer, true);
    QApplication::processEvents();
    return panes->layerPane();
}

// Two quick clicks on the layer pane's new layer or new set button make two, as two slow ones do.
TEST(PalettePanes, AQuickPairOfClicksOnNewMakesTwoLayers)
{
    GuiSession s;
    TDrawWindow* w = nullptr;
    TLayerPane* pane = LayerPaneOfNewDocument(s, w);
    ASSERT_NE(pane, nullptr);
    TSystemMouse mouse;
    for (TkVGlyphButton* b : {static_cast<TkVGlyphButton*>(pane->NewButton()), pane->NewSetButton()}) {
        ASSERT_TRUE(b->isEnabled());
        int32_t before = w->document()->getLayerCount();
        mouse.click(b, b->rect().center());
        const int32_t one = w->document()->getLayerCount() - before;
        ASSERT_GT(one, 0);
        before = w->document()->getLayerCount();
        mouse.doubleClick(b, b->rect().center());
        EXPECT_EQ(w->document()->getLayerCount(), before + 2 * one);
    }
    w->setModified(false);
}

// A new or duplicated layer undone with Ctrl+Z and brought back with Ctrl+Y is the active layer
// again: the layer pane marks it, "下のレイヤーと結合" merges it down, and a stroke goes onto it. The
// session's recording renders to the picture the window shows.
TEST(PalettePanes, ALayerBroughtBackByRedoIsTheActiveOne)
{
    enum EHow { kNewButton, kDuplicate };
    for (const EHow how : {kNewButton, kDuplicate}) {
        SCOPED_TRACE(int(how));
        GuiSession s;
        TDrawWindow* w = nullptr;
        TLayerPane* pane = LayerPaneOfNewDocument(s, w);
        ASSERT_NE(pane, nullptr);
        TPaper& p = *w->document();
        s.palette()->SetToolMode(tdPencil5);
        GuiSession::drag(w, {QPoint(10, 10), QPoint(60, 40), QPoint(100, 20)});
        TSystemMouse mouse;
        if (how == kNewButton)
            mouse.click(pane->NewButton(), pane->NewButton()->rect().center());
        else
            s.form->actionByName("ActLyrDup")->trigger();
        ASSERT_EQ(p.getLayerCount(), 2);
        ASSERT_EQ(p.ActiveLayer(), 1);
        const int32_t id = p.getActiveLayerData()->getUniqueID();
        const int32_t row = pane->List()->SelectIndex();
        QWindow* top = s.form->windowHandle();
        KeyboardToWindowOf(s.form.get());
        for (int round = 0; round < 2; ++round) {
            QTest::keyClick(top, Qt::Key_Z, Qt::ControlModifier);
            QApplication::processEvents();
            ASSERT_EQ(p.getLayerCount(), 1);
            EXPECT_EQ(p.ActiveLayer(), 0);
            QTest::keyClick(top, Qt::Key_Y, Qt::ControlModifier);
            QApplication::processEvents();
            ASSERT_EQ(p.getLayerCount(), 2);
            EXPECT_EQ(p.ActiveLayer(), 1);
            EXPECT_EQ(p.getActiveLayerData()->getUniqueID(), id);
            EXPECT_EQ(pane->List()->SelectIndex(), row);
            s.form->updateActions();
            EXPECT_TRUE(s.form->actionByName("ActLyrMergeD")->isEnabled());
        }
        const auto pixels = [&p](int32_t layer) {
            std::vector<uint32_t> v;
            const CBlockVMTC& img = *p.getLayerData(layer)->Image();
            for (int32_t y = 0; y < 90; ++y)
                for (int32_t x = 0; x < 120; ++x) v.push_back(img.getColor(x, y));
            return v;
        };
        const std::vector<uint32_t> below = pixels(0), above = pixels(1);
        GuiSession::drag(w, {QPoint(20, 70), QPoint(70, 30)});
        EXPECT_EQ(pixels(0), below);
        EXPECT_NE(pixels(1), above);
        EXPECT_TRUE(ReplaysAsLive(s, w, how == kNewButton ? "redone_new" : "redone_duplicate"));
        const std::vector<uint32_t> both = MergedRGB(w);
        QTest::keyClick(top, Qt::Key_E, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(p.getLayerCount(), 1);
        ASSERT_TRUE(GuiSession::settle(w));
        EXPECT_EQ(MergedRGB(w), both);
        EXPECT_TRUE(ReplaysAsLive(s, w, how == kNewButton ? "merged_new" : "merged_duplicate"));
        w->setModified(false);
    }
}

}  // namespace
