// Floating tool windows driven by the mouse: a panel dragged from its tab into the open becomes a
// window of its own, onto another window a new tab there; a double click on a tab collapses its
// pane to the strip, and a window left empty goes.
#include "controls/ui/dock_float_form.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <qpa/qwindowsysteminterface.h>

#include "controls/dock_geometry.h"
#include "controls/ui/item_picker.h"
#include "tests/qt_app.h"

namespace {

struct DockTest : ::testing::Test {
    QApplication& app = TestApp();
    QWidget owner;
    TDockFloatManager* mngr = nullptr;
    TCustomDockView* a = nullptr;
    TCustomDockView* b = nullptr;
    TDockFloatForm* form = nullptr;

    void SetUp() override
    {
        owner.setGeometry(0, 0, 1000, 700);
        owner.show();
        mngr = new TDockFloatManager(&owner);
        mngr->mainClientRect = [] { return QRect(0, 0, 1000, 700); };
        a = new TCustomDockView;
        a->setCaption("alpha");
        b = new TCustomDockView;
        b->setCaption("beta");
        form = mngr->AddForm();
        form->move(100, 100);
        form->DockView(-1, a);
        form->DockView(0, b);
        form->ShowMM();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    void TearDown() override
    {
        delete a;
        delete b;
        delete mngr;
    }
    // Drags the active tab of pane 0 of f to a global point.
    void dragTab(TDockFloatForm* f, QPoint global)
    {
        TDockViewManager* pane = f->GetPane(0);
        const QPoint tab(pane->GetView(pane->ActiveIndex())->TabLeft() + 8, pane->height() / 2);
        QTest::mousePress(pane, Qt::LeftButton, {}, tab);
        QTest::mouseMove(pane, tab + QPoint(20, 0));
        QTest::mouseMove(pane, pane->mapFromGlobal(global));
        QTest::mouseRelease(pane, Qt::LeftButton, {}, pane->mapFromGlobal(global));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The mouse at the screen point p as the window system reports it to w's window (the one that
    // has the pointer's grab); a press or release of the left button, or a move with it held.
    static void systemMouse(QWidget* w, QPoint p, QEvent::Type type)
    {
        QWidget* top = w->window();
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QWindowSystemInterface::handleMouseEvent(top->windowHandle(), QPointF(top->mapFromGlobal(p)), QPointF(p), held,
                                                 button, type);
        QWindowSystemInterface::flushWindowSystemEvents();
    }
};

TEST_F(DockTest, APanelDraggedIntoTheOpenGetsAWindowOfItsOwnAndBackAsATab)
{
    ASSERT_EQ(form->Count(), 1);
    ASSERT_EQ(form->GetPane(0)->Count(), 2);
    EXPECT_EQ(form->GetPane(0)->GetView(form->GetPane(0)->ActiveIndex()), b);
    dragTab(form, QPoint(600, 400));
    ASSERT_EQ(mngr->Count(), 2);
    TDockFloatForm* moved = mngr->GetForm(1);
    EXPECT_EQ(b->DockFloatForm(), moved);
    EXPECT_EQ(a->DockFloatForm(), form);
    EXPECT_EQ(form->GetPane(0)->Count(), 1);
    EXPECT_TRUE(moved->isVisible());
    EXPECT_TRUE(b->isVisible());
    EXPECT_TRUE(moved->frameGeometry().contains(QPoint(600, 400)));

    // Dropped onto the first window's pane: a tab there again, and the emptied window goes.
    const QPoint onPane = form->GetPane(0)->mapToGlobal(QPoint(60, form->GetPane(0)->height() + 20));
    dragTab(moved, onPane);
    EXPECT_EQ(mngr->Count(), 1);
    EXPECT_EQ(b->DockFloatForm(), form);
    EXPECT_EQ(form->Count(), 1);
    EXPECT_EQ(form->GetPane(0)->Count(), 2);

    // Dropped by the screen's bottom-right corner: the new window lies wholly on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    dragTab(form, screen.bottomRight() - QPoint(3, 3));
    ASSERT_EQ(mngr->Count(), 2);
    EXPECT_TRUE(screen.contains(b->DockFloatForm()->frameGeometry())) << b->DockFloatForm()->frameGeometry().bottom();
}

TEST_F(DockTest, TheDragShowsAHatchedFrameThroughWhichTheWindowsUnderItShow)
{
    TDockViewManager* pane = form->GetPane(0);
    const QPoint tab = pane->mapToGlobal(QPoint(b->TabLeft() + 8, pane->height() / 2));
    systemMouse(pane, tab, QEvent::MouseButtonPress);
    systemMouse(pane, tab + QPoint(20, 0), QEvent::MouseMove);
    // Into the open, then onto the window's own pane.
    for (const QPoint at : {QPoint(600, 400), pane->mapToGlobal(QPoint(60, pane->height() + 20))}) {
        systemMouse(pane, at, QEvent::MouseMove);
        const QWidget* outline = mngr->outlineWindow();
        ASSERT_NE(outline, nullptr);
        ASSERT_TRUE(outline->isVisible());
        const QRect r = mngr->dragOutline();
        ASSERT_GT(r.width(), 20);
        EXPECT_EQ(outline->geometry(), r);
        const int32_t w = TDockOutline::kFrameWidth;
        for (const QPoint in : {QPoint(0, 0), QPoint(w - 1, r.height() / 2), QPoint(r.width() - 1, r.height() - w)})
            EXPECT_TRUE(outline->mask().contains(in)) << in.x() << "," << in.y();
        for (const QPoint out : {QPoint(w, w), QPoint(r.width() / 2, r.height() / 2), QPoint(r.width() - w - 1, w)})
            EXPECT_FALSE(outline->mask().contains(out)) << out.x() << "," << out.y();
        // A checker of black and white, as a hatched frame is.
        const QImage band = const_cast<QWidget*>(outline)->grab(QRect(0, 0, 2, 2)).toImage();
        EXPECT_NE(band.pixel(0, 0), band.pixel(1, 0));
        EXPECT_EQ(band.pixel(0, 0), band.pixel(1, 1));
    }
    systemMouse(pane, pane->mapToGlobal(QPoint(60, pane->height() + 20)), QEvent::MouseButtonRelease);
    EXPECT_FALSE(mngr->outlineWindow()->isVisible());
}

TEST_F(DockTest, EscapeCancelsAPanelDragAndItsReleaseDropsNothing)
{
    TDockViewManager* pane = form->GetPane(0);
    const QPoint tab = pane->mapToGlobal(QPoint(b->TabLeft() + 8, pane->height() / 2));
    const QPoint open(600, 400);
    systemMouse(pane, tab, QEvent::MouseButtonPress);
    systemMouse(pane, tab + QPoint(20, 0), QEvent::MouseMove);
    systemMouse(pane, open, QEvent::MouseMove);
    ASSERT_TRUE(mngr->panelDragging());
    EXPECT_FALSE(mngr->dragOutline().isEmpty());
    // The keyboard is with the main window, as it is while a tool window's tab is dragged.
    for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
        QWindowSystemInterface::handleKeyEvent(owner.windowHandle(), t, Qt::Key_Escape, Qt::NoModifier);
    QWindowSystemInterface::flushWindowSystemEvents();
    EXPECT_FALSE(mngr->panelDragging());
    EXPECT_TRUE(mngr->dragOutline().isEmpty());
    EXPECT_EQ(pane->dragPart(), dtspNone);
    systemMouse(pane, open + QPoint(10, 10), QEvent::MouseMove);
    systemMouse(pane, open + QPoint(10, 10), QEvent::MouseButtonRelease);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(mngr->Count(), 1);
    EXPECT_EQ(b->DockFloatForm(), form);
    EXPECT_EQ(pane->Count(), 2);

    // The next drag runs as ever.
    dragTab(form, QPoint(600, 400));
    EXPECT_EQ(mngr->Count(), 2);
    EXPECT_NE(b->DockFloatForm(), form);
}

TEST_F(DockTest, EveryEdgeAndCornerOfTheFrameSizesTheWindowAndTheOppositeEdgesStay)
{
    const int32_t F = TDockFloatForm::kFrame;
    const QRect start(100, 100, 300, 200);
    const int32_t minW = form->minimumWidth();
    ASSERT_LT(minW, 300);
    struct Case {
        const char* name;
        QPoint press;  // in the window, from its right and bottom edges where negative
        QPoint by;
        QRect want;  // left, top, right, bottom edges
    } const cases[] = {
        {"top", {150, 1}, {5, -30}, QRect(QPoint(100, 70), QPoint(399, 299))},
        {"top left", {1, 0}, {-20, -30}, QRect(QPoint(80, 70), QPoint(399, 299))},
        {"top right", {-1, 1}, {20, 15}, QRect(QPoint(100, 115), QPoint(419, 299))},
        {"left beside the caption", {0, F + 5}, {-25, 7}, QRect(QPoint(75, 100), QPoint(399, 299))},
        {"left past the minimum", {1, 100}, {280, 0}, QRect(QPoint(400 - minW, 100), QPoint(399, 299))},
        {"right", {-1, 100}, {12, -9}, QRect(QPoint(100, 100), QPoint(411, 299))},
        {"bottom left", {1, -1}, {-10, 10}, QRect(QPoint(90, 100), QPoint(399, 309))},
        {"bottom right", {-2, -2}, {10, 10}, QRect(QPoint(100, 100), QPoint(409, 309))},
        {"caption", {60, F + 5}, {30, 40}, QRect(QPoint(130, 140), QPoint(429, 339))},
    };
    for (const Case& c : cases) {
        form->setGeometry(start);
        const QPoint at = start.topLeft() + QPoint((c.press.x() < 0 ? start.width() : 0) + c.press.x(),
                                                   (c.press.y() < 0 ? start.height() : 0) + c.press.y());
        systemMouse(form, at, QEvent::MouseButtonPress);
        systemMouse(form, at + c.by, QEvent::MouseMove);
        systemMouse(form, at + c.by, QEvent::MouseButtonRelease);
        EXPECT_EQ(form->geometry(), c.want) << c.name;
    }
}

TEST_F(DockTest, TheMenuButtonOpensTheActivePanelsMenuUnderItAndIsOffWithoutOne)
{
    TDockViewManager* pane = form->GetPane(0);
    QMenu menu;
    menu.addAction("x");
    int32_t opened = 0;
    QPoint openedAt;
    TGlyphState during = gsNone;
    SetMenuExecutor([&](QMenu& m, QPoint at) -> QAction* {
        EXPECT_EQ(&m, &menu);
        ++opened;
        openedAt = at;
        during = pane->arrowState();
        return nullptr;
    });
    const QPoint button = pane->mapToGlobal(QPoint(pane->width() - 19 + 8, pane->height() / 2));
    struct Case {
        const char* name;
        QMenu* menu;
        int32_t opens;
    } const cases[] = {{"without a menu", nullptr, 0}, {"with a menu", &menu, 1}};
    for (const Case& c : cases) {
        b->SetPopupMenu(c.menu);
        opened = 0;
        systemMouse(pane, button, QEvent::MouseButtonPress);
        systemMouse(pane, button + QPoint(30, 0), QEvent::MouseMove);
        systemMouse(pane, button + QPoint(30, 0), QEvent::MouseButtonRelease);
        EXPECT_EQ(opened, c.opens) << c.name;
        // Pressed there, nothing else starts: no drag of the panel.
        EXPECT_EQ(mngr->Count(), 1) << c.name;
        EXPECT_EQ(pane->dragPart(), dtspNone) << c.name;
    }
    EXPECT_EQ(openedAt, pane->mapToGlobal(QPoint(pane->width() - 19, pane->height())));
    EXPECT_EQ(during, gsActive);
    SetMenuExecutor(nullptr);
    b->SetPopupMenu(nullptr);
}

TEST_F(DockTest, ALowerPanesStripHasItsEtchedBandAboveItsFrame)
{
    // a in a pane of its own below b's.
    form->UnDockView(a);
    form->DockView(-1, a);
    ASSERT_EQ(form->Count(), 2);
    TDockViewManager* lower = form->GetPane(1);
    ASSERT_FALSE(lower->First());
    lower->RenderImage();
    const TMemoryGraphic& img = lower->stripImage();
    const int32_t W = img.Width();
    ASSERT_EQ(img.Height(), kDockStripHeight + kDockSplitterBand);
    struct Px {
        int32_t x, y;
        TColor32 want;
    } const cases[] = {
        {5, 0, SysColor32BtnFace},        {0, 1, SysColor32BtnShadow},     {W - 2, 1, SysColor32BtnShadow},
        {W - 1, 1, SysColor32BtnHighlight}, {0, 2, SysColor32BtnShadow},     {1, 2, SysColor32BtnHighlight},
        {W - 1, 2, SysColor32BtnHighlight}, {5, 3, SysColor32BtnFace},       {W / 2, 4, SysColor32BtnShadow},
        {0, 10, SysColor32BtnShadow},     {1, 10, SysColor32WindowFrame},   {W / 2, 5, SysColor32WindowFrame},
    };
    for (const Px& c : cases)
        EXPECT_EQ(img.GetPixel(c.x, c.y).bgra, c.want.bgra) << c.x << "," << c.y;
}

TEST_F(DockTest, TheSplitterBandOfALowerPaneResizesThePanelAbove)
{
    form->UnDockView(a);
    form->DockView(-1, a);
    ASSERT_EQ(form->Count(), 2);
    TDockViewManager* upper = form->GetPane(0);
    TDockViewManager* lower = form->GetPane(1);
    ASSERT_EQ(lower->GetUpperView(), b);
    // On the top pane the same rows are the tab row.
    const QPoint topBand = upper->mapToGlobal(QPoint(150, 2));
    systemMouse(upper, topBand, QEvent::MouseButtonPress);
    EXPECT_EQ(upper->dragPart(), dtspTab);
    systemMouse(upper, topBand, QEvent::MouseButtonRelease);

    const int32_t h0 = b->viewHeight(), formH0 = form->height(), lowerY0 = lower->y();
    QPoint at = lower->mapToGlobal(QPoint(150, 2));
    systemMouse(lower, at, QEvent::MouseButtonPress);
    EXPECT_EQ(lower->dragPart(), dtspSplitter);
    // Each move grows the panel above by what the pointer went down; the window grows with it
    // and the lower pane follows the pointer.
    for (const int32_t dy : {30, 12}) {
        at += QPoint(0, dy);
        systemMouse(lower, at, QEvent::MouseMove);
    }
    EXPECT_EQ(b->viewHeight(), h0 + 42);
    EXPECT_EQ(b->height(), h0 + 42);
    EXPECT_EQ(lower->y(), lowerY0 + 42);
    EXPECT_EQ(form->height(), formH0 + 42);
    // Up past the panel's minimum: it stops there.
    at -= QPoint(0, 400);
    systemMouse(lower, at, QEvent::MouseMove);
    systemMouse(lower, at, QEvent::MouseButtonRelease);
    EXPECT_EQ(b->viewHeight(), b->minimumHeight());
    EXPECT_EQ(lower->y(), kDockStripHeight + b->minimumHeight());
    EXPECT_EQ(lower->dragPart(), dtspNone);
}

// A window of the manager's that counts its paintings.
struct CountingForm : TDockFloatForm {
    using TDockFloatForm::TDockFloatForm;
    int32_t paints = 0;
    void paintEvent(QPaintEvent* e) override
    {
        ++paints;
        TDockFloatForm::paintEvent(e);
    }
};

TEST_F(DockTest, TheCaptionIsPaintedAgainWhenTheProgramGainsOrLosesTheKeyboard)
{
    auto* f = new CountingForm(&owner);
    ASSERT_EQ(mngr->AddForm(f), f);
    f->setGeometry(300, 300, 220, 140);
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
    // The window itself takes the keyboard, another program does, and the window again.
    for (QWindow* to : {f->windowHandle(), static_cast<QWindow*>(nullptr), f->windowHandle()}) {
        QApplication::processEvents();
        const bool was = f->isActiveWindow();
        f->paints = 0;
        QWindowSystemInterface::handleWindowActivated(to);
        QWindowSystemInterface::flushWindowSystemEvents();
        QApplication::processEvents();
        ASSERT_EQ(f->isActiveWindow(), to != nullptr);
        if (f->isActiveWindow() != was) {
            EXPECT_GT(f->paints, 0) << (to ? "gained" : "lost");
        }
    }
}

TEST_F(DockTest, ADoubleClickOnATabCollapsesThePaneAndAnotherRestoresIt)
{
    TDockViewManager* pane = form->GetPane(0);
    const int32_t open = form->height();
    const QPoint tab(b->TabLeft() + 8, pane->height() / 2);
    QTest::mouseDClick(pane, Qt::LeftButton, {}, tab);
    EXPECT_TRUE(pane->Collapsed());
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(form->clientSize().height(), kDockStripHeight);
    EXPECT_LT(form->height(), open);
    QTest::mouseDClick(pane, Qt::LeftButton, {}, tab);
    EXPECT_FALSE(pane->Collapsed());
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(form->height(), open);
}

TEST_F(DockTest, AMovedWindowSnapsToTheMainClientAreaWithinEightPixels)
{
    // Dragged by its caption to 8 and to 9 pixels from the main window's client left edge.
    for (int32_t gap : {8, 9}) {
        form->move(200, 200);
        const QPoint cap(40, TDockFloatForm::kFrame + 4);
        QTest::mousePress(form, Qt::LeftButton, {}, cap);
        const QPoint to = cap + QPoint(gap - 200, 0);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(form->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(form, &move);
        QTest::mouseRelease(form, Qt::LeftButton, {}, to);
        EXPECT_EQ(form->frameGeometry().left(), gap == 8 ? 0 : 9) << gap;
    }
}

}  // namespace
