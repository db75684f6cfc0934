// The palette's panes follow the active document on every road a document takes into a window: a
// new document (also the second and the 21st), an opened picture, a recording as it plays step by
// step, and the played document once its report has closed. Each time the layer pane lists that
// document's layers and takes input, and the navigator shows that document.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCursor>
#include <QEventLoop>
#include <QImage>
#include <QMdiArea>
#include <QTest>

#include <optional>
#include <string>

#include "controls/memory_graphic.h"
#include "controls/ui/drop_button.h"
#include "controls/ui/item_dropdowns.h"
#include "controls/ui/layer_list_view.h"
#include "document/layer_data.h"
#include "palette/ui/layer_pane.h"
#include "palette/ui/palette_panes.h"
#include "palette/ui/tool_form.h"
#include "palette/ui/view_panes.h"
#include "playback/event_report.h"
#include "controls/ui/dock_view.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/replay_check.h"
#include "tests/shell/switch_clicks.h"
#include "tests/shell/system_input.h"

namespace {

// What the navigator's picture shows at the middle of the reduced document (its corner, outside
// the document, when it shows none).
uint32_t NavigatorMiddle(const TNavigatorPane& nav)
{
    const TPreviewGeometry& g = nav.previewGeometry();
    const int32_t x = (g.previewRect.Left + g.previewRect.Right) / 2, y = (g.previewRect.Top + g.previewRect.Bottom) / 2;
    return nav.picture().GetContains(x, y) ? nav.picture().GetPixel(x, y).bgra & 0x00FFFFFFu
                                           : nav.picture().GetPixel(0, 0).bgra & 0x00FFFFFFu;
}

// The panes as a person sees them a moment after the step: bound to w, its layers listed, the
// list taking input unless w plays, and the navigator showing w's document (middle: the colour at
// its middle, when the test knows it).
void ExpectPanesShow(TMainForm& f, TDrawWindow* w, const std::string& step, std::optional<uint32_t> middle = {})
{
    SCOPED_TRACE(step);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(PanesBoundTo(f, w));
    TPalettePanes* panes = f.palettePanes();
    EXPECT_EQ(panes->Window(), static_cast<IPaneWindow*>(w));
    const TLayerListView* list = panes->layerPane()->List();
    EXPECT_EQ(list->DrawWindow(), static_cast<IPaneWindow*>(w));
    EXPECT_EQ(list->ItemCount(), w->document()->getLayerCount());
    EXPECT_EQ(list->isEnabled(), !w->isEventPlaying());
    EXPECT_EQ(panes->layerPane()->NewButton()->isEnabled(), !w->isEventPlaying());
    const TNavigatorPane* nav = panes->navigator();
    EXPECT_EQ(nav->Window(), static_cast<IPaneWindow*>(w));
    EXPECT_EQ(nav->previewGeometry().displaySize, w->document()->PaperSize());
    EXPECT_NE(NavigatorMiddle(*nav), nav->picture().GetPixel(0, 0).bgra & 0x00FFFFFFu);
    if (middle) {
        EXPECT_EQ(NavigatorMiddle(*nav), *middle);
    }
}

// A recording made in a window as a person makes one: strokes on three layers.
std::string RecordThreeLayers(GuiSession& s)
{
    TDrawWindow* w = s.newDocument(120, 90);
    if (w == nullptr) return {};
    TPalettePanes* panes = s.form->palettePanes();
    s.palette()->SetToolMode(tdPencil5);
    GuiSession::drag(w, {QPoint(10, 10), QPoint(50, 40), QPoint(90, 20)});
    QTest::mouseClick(panes->layerPane()->NewButton(), Qt::LeftButton);
    GuiSession::drag(w, {QPoint(20, 60), QPoint(60, 30)});
    QTest::mouseClick(panes->layerPane()->NewButton(), Qt::LeftButton);
    GuiSession::drag(w, {QPoint(70, 70), QPoint(100, 50)});
    if (!GuiSession::settle(w) || w->document()->getLayerCount() != 3) return {};
    const std::string path = s.dir + "/three.ke5";
    if (!w->exportEventFile(path, false)) return {};
    w->setModified(false);
    w->close();
    QApplication::processEvents();
    return path;
}

TEST(PanesFollow, NewDocumentsAndAnOpenedPicture)
{
    GuiSession s;
    AppProfile().FloatFormCount = 0;
    ASSERT_NE(WaitForPanes(*s.form), nullptr);
    s.newDoc.Width = 160;
    s.newDoc.Height = 120;
    // Ctrl+N as a person types it, 21 times; each new document is the one the panes show.
    for (int i = 1; i <= 21; ++i) {
        QTest::keyClick(s.form.get(), Qt::Key_N, Qt::ControlModifier);
        ASSERT_EQ(s.form->drawWindows().size(), size_t(i));
        ExpectPanesShow(*s.form, s.form->AC(), "new document " + std::to_string(i), 0xFFFFFF);
    }
    // Back to an earlier one.
    TDrawWindow* first = s.form->drawWindows().front();
    s.form->mdiArea()->setActiveSubWindow(first);
    ExpectPanesShow(*s.form, first, "first again", 0xFFFFFF);

    // A picture of one colour opened from the open dialog.
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(QColor(200, 30, 40));
    const std::string png = s.dir + "/red.png";
    ASSERT_TRUE(red.save(QString::fromStdString(png)));
    s.nextPath = png;
    QTest::keyClick(s.form.get(), Qt::Key_O, Qt::ControlModifier);
    TDrawWindow* opened = s.form->AC();
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(opened->filePath(), png);
    ExpectPanesShow(*s.form, opened, "opened picture", 0xC81E28);
}

TEST(PanesFollow, ARecordingStepByStepAndThePlayedDocument)
{
    GuiSession s;
    AppProfile().FloatFormCount = 0;
    AppProfile().eventWait = 0;
    ASSERT_NE(WaitForPanes(*s.form), nullptr);
    const std::string recording = RecordThreeLayers(s);
    ASSERT_FALSE(recording.empty());
    int reports = 0;
    s.form->setEventReportDialog([&](const TEventReportParam&) { ++reports; });
    // Opened paused from the playback menu, then played one event at a time: the layers the
    // recording makes appear in the pane as they are made.
    QPointer<TDrawWindow> w = OpenRecordingPaused(*s.form, recording);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->isEventPlaying());
    int32_t mostLayers = 0;
    for (int i = 0; i < 400 && w->isEventPlaying() && reports == 0; ++i) {
        s.form->execute(cmdEventStep);
        if (!w->isEventPlaying() || w->document()->getLayerCount() == 0) continue;
        mostLayers = std::max(mostLayers, w->document()->getLayerCount());
        // The list takes no input while the recording plays.
        ExpectPanesShow(*s.form, w, "step " + std::to_string(i));
        if (::testing::Test::HasFailure()) break;
        const TLayerListView* list = s.form->palettePanes()->layerPane()->List();
        ASSERT_EQ(list->ItemCount(), w->document()->getLayerCount()) << "step " << i;
    }
    EXPECT_EQ(mostLayers, 3);
    // The rest plays at full pace; the report closes and the document is the person's.
    s.form->execute(cmdEventPause);
    for (int i = 0; i < 2000 && w && w->isEventPlaying(); ++i) QTest::qWait(5);
    ASSERT_TRUE(w);
    ASSERT_FALSE(w->isEventPlaying());
    EXPECT_EQ(reports, 1);
    ASSERT_TRUE(GuiSession::settle(w));
    ExpectPanesShow(*s.form, w, "played");
    // A stroke on the played document reaches its active layer, and a layer made from the pane
    // is listed at once.
    GuiSession::drag(w, {QPoint(5, 80), QPoint(60, 85)});
    QTest::mouseClick(s.form->palettePanes()->layerPane()->NewButton(), Qt::LeftButton);
    EXPECT_EQ(w->document()->getLayerCount(), 4);
    ExpectPanesShow(*s.form, w, "painted after playing");
}

// Recordings whose layer ends at 70 % Overlay, played event by event from the playback menu: after
// each step, while the report's own modal loop runs over the played document, and after it has
// closed, the layer pane shows the active layer as the document holds it, and its list the layers'
// pictures as a fresh drawing of the list shows them. One recording ends with the opacity, one with
// the deletion of a layer above (the 70 % layer becomes the active one again), one with a stroke.
TEST(PanesFollow, TheLayerPaneShowsThePlayedLayerAtEachStepAndWhileTheReportIsOpen)
{
    enum eEnd { endOpacity, endDelete, endStroke };
    for (const eEnd ending : {endOpacity, endDelete, endStroke}) {
        SCOPED_TRACE("ending " + std::to_string(ending));
        GuiSession s;
        AppProfile().FloatFormCount = 0;
        AppProfile().eventWait = 0;
        TPalettePanes* panes = WaitForPanes(*s.form);
        ASSERT_NE(panes, nullptr);
        TLayerPane* pane = panes->layerPane();
        TLayerListView* list = pane->List();
        TDrawWindow* rec = s.newDocument(120, 90);
        ASSERT_NE(rec, nullptr);
        s.palette()->SetToolMode(tdPencil5);
        GuiSession::drag(rec, {QPoint(10, 10), QPoint(50, 40), QPoint(90, 20)});
        QTest::qWait(60);
        pane->BlendDrop()->setBlendMode(bmOverlay);
        pane->DensityStart();
        pane->Opacity().setValue(70.f);
        pane->DensityEnd();
        if (ending == endDelete) {
            QTest::mouseClick(pane->NewButton(), Qt::LeftButton);
            ASSERT_EQ(rec->document()->getLayerCount(), 2);
            s.answers.push_back(mrYes);
            QTest::mouseClick(pane->DeleteButton(), Qt::LeftButton);
            ASSERT_EQ(rec->document()->getLayerCount(), 1);
        }
        if (ending == endStroke) GuiSession::drag(rec, {QPoint(20, 80), QPoint(60, 50), QPoint(110, 85)});
        const CLayerData* recorded = rec->document()->getActiveLayerData();
        ASSERT_NE(recorded, nullptr);
        ASSERT_EQ(recorded->Mode(), BlendModeToLayerMode(bmOverlay));
        ASSERT_EQ(recorded->Trans(), OpacityPercentToByte(70.f));
        ASSERT_TRUE(GuiSession::settle(rec));
        const std::string recording = s.dir + "/overlay70.ke5";
        ASSERT_TRUE(rec->exportEventFile(recording, false));
        rec->setModified(false);
        rec->close();
        QApplication::processEvents();
        ASSERT_EQ(pane->Opacity().Value(), 100.f);

        std::optional<float> opacityShown;
        std::optional<TBlendMode> modeShown;
        QImage listShown, listDrawn;
        QString title;
        WhenModalShows([&](QWidget* d) {
            title = d->windowTitle();
            opacityShown = pane->Opacity().Value();
            modeShown = pane->BlendDrop()->BlendMode();
            listShown = list->grab().toImage();
            list->DrawItems();
            listDrawn = list->grab().toImage();
            d->close();
        });
        QPointer<TDrawWindow> w = OpenRecordingPaused(*s.form, recording);
        ASSERT_TRUE(w);
        bool sawOverlay = false;
        for (int i = 0; i < 400 && w && w->isEventPlaying(); ++i) {
            s.form->execute(cmdEventStep);
            const CLayerData* ld = w && w->isEventPlaying() ? w->document()->getActiveLayerData() : nullptr;
            if (ld == nullptr) continue;
            SCOPED_TRACE("step " + std::to_string(i));
            ASSERT_EQ(pane->BlendDrop()->BlendMode(), LayerModeToBlendMode(ld->Mode()));
            ASSERT_EQ(pane->Opacity().Value(), float(OpacityByteToPercent(ld->Trans())));
            sawOverlay = sawOverlay || ld->Mode() == BlendModeToLayerMode(bmOverlay);
        }
        EXPECT_TRUE(sawOverlay);
        for (int i = 0; i < 400 && !opacityShown; ++i) QTest::qWait(5);
        ASSERT_TRUE(w);
        ASSERT_FALSE(w->isEventPlaying());
        ASSERT_TRUE(opacityShown);
        EXPECT_EQ(title, QString::fromUtf8("再生結果"));
        EXPECT_EQ(*opacityShown, 70.f);
        EXPECT_EQ(*modeShown, bmOverlay);
        EXPECT_EQ(listShown, listDrawn);
        ASSERT_TRUE(GuiSession::settle(w));
        EXPECT_EQ(pane->Opacity().Value(), 70.f);
        EXPECT_EQ(pane->BlendDrop()->BlendMode(), bmOverlay);
    }
}

// A stroke ends; once the merge thread has brought the document's levels up to date, the layer
// list shows the layer's new thumbnail and the navigator the new picture, just as a fresh redraw
// of both shows them.
TEST(PanesFollow, TheThumbnailAndTheNavigatorFollowAStrokesMerge)
{
    GuiSession s;
    AppProfile().FloatFormCount = 0;
    TPalettePanes* panes = WaitForPanes(*s.form);
    ASSERT_NE(panes, nullptr);
    TDrawWindow* w = s.newDocument(120, 90);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(GuiSession::settle(w));
    QTest::qWait(60);
    s.palette()->SetToolMode(tdPencil5);
    s.palette()->setForegroundColor(0x000000);
    TLayerListView* list = panes->layerPane()->List();
    TNavigatorPane* nav = panes->navigator();
    const QImage blankList = list->grab().toImage();
    ASSERT_TRUE(nav->isVisible());
    const std::vector<uint32_t> blank = MergedRGB(w);
    GuiSession::drag(w, {QPoint(10, 10), QPoint(40, 30), QPoint(70, 20), QPoint(100, 70), QPoint(20, 80)});
    ASSERT_TRUE(GuiSession::settle(w));
    ASSERT_NE(MergedRGB(w), blank);
    QTest::qWait(60);
    const QImage shownList = list->grab().toImage();
    const QImage shownNavigator = nav->grab().toImage();
    EXPECT_NE(shownList, blankList);
    list->DrawItems();
    EXPECT_EQ(list->grab().toImage(), shownList);
    nav->RefreshPreview();
    EXPECT_EQ(nav->grab().toImage(), shownNavigator);
}

// A layer's thumbnail is laid over the list's checkerboard as the gradients are: a new layer, clear
// but for a stroke, shows the checkerboard through it; the opaque paper layer under it shows none.
TEST(PanesFollow, TheLayerListsThumbnailsShowTheCheckerboardThroughTransparency)
{
    GuiSession s;
    AppProfile().FloatFormCount = 0;
    TPalettePanes* panes = WaitForPanes(*s.form);
    ASSERT_NE(panes, nullptr);
    TDrawWindow* w = s.newDocument(120, 90);
    ASSERT_NE(w, nullptr);
    TLayerListView* list = panes->layerPane()->List();
    QTest::mouseClick(panes->layerPane()->NewButton(), Qt::LeftButton);
    s.palette()->SetToolMode(tdPencil5);
    s.palette()->setForegroundColor(0x000000);
    GuiSession::drag(w, {QPoint(10, 10), QPoint(40, 30)});
    ASSERT_TRUE(GuiSession::settle(w));
    ASSERT_EQ(w->document()->getLayerCount(), 2);
    QTest::qWait(60);
    list->DrawItems();
    // Bottom-up: row 0 is the paper layer, row 1 the new one.
    EXPECT_FALSE(ItemShowsCheckerboard(*list, 0));
    EXPECT_TRUE(ItemShowsCheckerboard(*list, 1));
}

// A click on the tab of view in its pane's strip, as the window system delivers it.
void ClickTab(TDockViewManager& tabs, const TCustomDockView* view)
{
    const int32_t index = tabs.IndexOf(view);
    ASSERT_GE(index, 0);
    QPoint at(-1, -1);
    for (int y = tabs.stripHeight() - 2; y > 0 && at.x() < 0; --y)
        for (int x = 0; x < tabs.width() && at.x() < 0; ++x)
            if (tabs.HitTestTab(QPoint(x, y)) == index) at = QPoint(x, y);
    ASSERT_GE(at.x(), 0);
    QWindow* top = tabs.window()->windowHandle();
    const QPointF global = tabs.mapToGlobal(QPointF(at));
    const QPointF local = tabs.window()->mapFromGlobal(global);
    QWindowSystemInterface::handleMouseEvent(top, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent(top, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
    QWindowSystemInterface::flushWindowSystemEvents();
    ASSERT_EQ(tabs.ActiveIndex(), index);
}

// Ctrl with the keypad's + as the X server reports it.
void CtrlKeypadPlus(QWindow* to)
{
    QWindowSystemInterface::handleExtendedKeyEvent(to, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, 37,
                                                   0xffe3, 0, "");
    for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
        QWindowSystemInterface::handleExtendedKeyEvent(to, t, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 86,
                                                       0xffab, 4, "+");
    QWindowSystemInterface::handleExtendedKeyEvent(to, QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier, 37, 0xffe3,
                                                   4, "");
    QWindowSystemInterface::flushWindowSystemEvents();
}

std::vector<uint32_t> Pixels(const TMTC& m)
{
    std::vector<uint32_t> px;
    for (int32_t y = 0; y < m.Height(); ++y)
        for (int32_t x = 0; x < m.Width(); ++x) px.push_back(m.pixelAt(x, y)->all);
    return px;
}

std::vector<uint32_t> Pixels(const TMemoryGraphic& m)
{
    const auto* bits = reinterpret_cast<const uint32_t*>(m.Bits());
    return {bits, bits + size_t(m.Width()) * size_t(m.Height())};
}

// The page fitted and the event log in front of the navigator's tabs, the view zoomed twice with
// the keypad's key: the navigator, the loupe and the information pane, each brought to the front
// by its tab, show the view as it is now, as each shows it drawn afresh.
TEST(PanesFollow, APaneBehindAnotherTabShowsTheViewChangedMeanwhile)
{
    GuiSession s;
    AppProfile().FloatFormCount = 0;
    TPalettePanes* panes = WaitForPanes(*s.form);
    ASSERT_NE(panes, nullptr);
    TDrawWindow* w = s.newDocument(400, 300);
    ASSERT_NE(w, nullptr);
    s.palette()->SetToolMode(tdPencil5);
    s.palette()->setForegroundColor(0x2040C0);
    GuiSession::drag(w, {QPoint(10, 10), QPoint(200, 150), QPoint(380, 40), QPoint(30, 280)});
    ASSERT_TRUE(GuiSession::settle(w));
    s.form->execute(cmdViewSizeFit);
    TNavigatorPane* nav = panes->navigator();
    TDockViewManager* tabs = nav->DockViewManager();
    ASSERT_NE(tabs, nullptr);
    ASSERT_NE(panes->view(pidEvent), nullptr);
    ASSERT_EQ(panes->view(pidEvent)->DockViewManager(), tabs);
    ASSERT_EQ(panes->loupePane()->DockViewManager(), tabs);
    ASSERT_EQ(panes->informationPane()->DockViewManager(), tabs);
    ASSERT_NO_FATAL_FAILURE(ClickTab(*tabs, panes->view(pidEvent)));
    ASSERT_FALSE(nav->isVisible());

    // The pointer rests over the middle of the canvas.
    QCursor::setPos(w->canvas()->mapToGlobal(w->canvas()->rect().center()));
    s.form->activateWindow();
    w->canvas()->setFocus();
    const int32_t fitted = w->view().FViewScale;
    CtrlKeypadPlus(s.form->windowHandle());
    CtrlKeypadPlus(s.form->windowHandle());
    ASSERT_GT(w->view().FViewScale, fitted);
    ASSERT_TRUE(WaitUntil([&] { return nav->NumDispScale().Value() == w->paneZoomLevel() * 100.0f; }));

    ASSERT_NO_FATAL_FAILURE(ClickTab(*tabs, nav));
    ASSERT_TRUE(WaitUntil([&] { return nav->isVisible(); }));
    EXPECT_EQ(nav->previewGeometry().displayScale, w->paneZoomLevel());
    const std::vector<uint32_t> navShown = Pixels(nav->picture());
    nav->RefreshPreview();
    EXPECT_EQ(navShown, Pixels(nav->picture()));

    TLoupePane* loupe = panes->loupePane();
    ASSERT_NO_FATAL_FAILURE(ClickTab(*tabs, loupe));
    ASSERT_TRUE(WaitUntil([&] { return loupe->isVisible(); }));
    ASSERT_TRUE(loupe->loupe().image().isEnable());
    const std::vector<uint32_t> loupeShown = Pixels(loupe->loupe().image());
    loupe->ShowAt(w->panePointerPos());
    EXPECT_EQ(loupeShown, Pixels(loupe->loupe().image()));

    TInformationPane* info = panes->informationPane();
    ASSERT_NO_FATAL_FAILURE(ClickTab(*tabs, info));
    ASSERT_TRUE(WaitUntil([&] { return info->isVisible(); }));
    // The place and the colour where the pointer rests, as a move there reads them.
    const SInformationView infoShown = info->readouts();
    EXPECT_NE(infoShown.infX, "");
    EXPECT_TRUE(infoShown.colValid);
    sPos view{0, 0};
    ASSERT_TRUE(w->paneFollowPointer(view));
    info->UpdateInfomationView(w, iuoStandard, float(view.x), float(view.y));
    EXPECT_EQ(infoShown.infX + " " + infoShown.infY + " " + infoShown.col[0] + " " + infoShown.col[1] + " " +
                  infoShown.col[2],
              info->readouts().infX + " " + info->readouts().infY + " " + info->readouts().col[0] + " " +
                  info->readouts().col[1] + " " + info->readouts().col[2]);
}

// What wakes the main thread while the program waits in an event loop, as it does when nobody
// touches it: the times its event loop woke and the timer events it delivered. A program that sleeps
// wakes for its few slow timers alone (the status bar's four a second, about six in all); a timer
// that keeps firing into a busy step, or a loop that spins, shows in hundreds of thousands of both,
// and a poll every 40 ms in 25 a second. Counts, unlike processor time, do not grow on a loaded
// machine.
struct SWakeUps {
    int wakes = 0, timers = 0;
};
constexpr int kIdleSeconds = 3;
// Wake-ups a second that still count as sleeping.
constexpr int kIdleWakesPerSecond = 20;

class CTimerEventCount final : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Timer || e->type() == QEvent::ZeroTimerEvent) ++count;
        return false;
    }
};

SWakeUps WakeUpsWhileIdle(int ms)
{
    SWakeUps n;
    CTimerEventCount timers;
    QCoreApplication::instance()->installEventFilter(&timers);
    const QMetaObject::Connection woke =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&n] { ++n.wakes; });
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(woke);
    QCoreApplication::instance()->removeEventFilter(&timers);
    n.timers = timers.count;
    return n;
}

// An idle program sleeps: while the report of a finished playback stays open (its own event loop
// runs inside the last playback step) and while the played document just lies there.
TEST(IdleProgram, SleepsWhileThePlaybackReportIsOpenAndAfterwards)
{
    GuiSession s;
    AppProfile().FloatFormCount = 0;
    AppProfile().eventWait = 0;
    ASSERT_NE(WaitForPanes(*s.form), nullptr);
    const std::string recording = RecordThreeLayers(s);
    ASSERT_FALSE(recording.empty());
    std::optional<SWakeUps> report;
    s.form->setEventReportDialog([&](const TEventReportParam&) { report = WakeUpsWhileIdle(kIdleSeconds * 1000); });
    QPointer<TDrawWindow> w = s.form->openFile(recording);
    ASSERT_TRUE(w);
    // The steps follow one another without a pause, as the playback timers run them at full pace;
    // the last one opens the report while those timers are still due.
    for (int i = 0; i < 100000 && w && w->isEventPlaying(); ++i) s.form->playEventStep();
    ASSERT_TRUE(w);
    ASSERT_FALSE(w->isEventPlaying());
    ASSERT_TRUE(report);
    EXPECT_LT(report->wakes, kIdleWakesPerSecond * kIdleSeconds);
    EXPECT_LT(report->timers, kIdleWakesPerSecond * kIdleSeconds);
    ASSERT_TRUE(GuiSession::settle(w));
    const SWakeUps after = WakeUpsWhileIdle(kIdleSeconds * 1000);
    EXPECT_LT(after.wakes, kIdleWakesPerSecond * kIdleSeconds);
    EXPECT_LT(after.timers, kIdleWakesPerSecond * kIdleSeconds);
    ExpectPanesShow(*s.form, w, "after idling");
}

}  // namespace
