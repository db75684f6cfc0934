// The mask and ruler lists on a recording document, and the event log.
#include "controls/ui/event_list_view.h"
#include "controls/ui/mask_ruler_list_view.h"

#include <gtest/gtest.h>

#include <QTest>

#include "aids/ruler_data.h"
#include "base/resource_strings.h"
#include "controls/glyph_manager.h"
#include "document/mask_data.h"
#include "image/channel.h"
#include "tests/controls/pane_window_fake.h"
#include "tests/qt_app.h"

namespace {

// Attaches the mask and ruler lists to the document of a fake window, and feeds event codes
// straight to the event log. Clicks on rows become commands on that document, and the tests read
// the outcome from the masks, the rulers and the window's event count as well as from the list.
// Switching off the window's accept flag shows that a refused edit leaves both the document and
// the count alone. The document gets its masks or rulers before the list is attached, and the
// window must be exposed before mouse events are sent.
constexpr TListViewCommandTypes kPaneCommands = lvcSelect | lvcMove | lvcDrag | lvcDrop | lvcEditDialog;

struct ListFixture : ::testing::Test {
    QApplication& app = TestApp();
    QWidget top;
    TFakePaneWindow win;

    void SetUp() override
    {
        top.resize(300, 300);
        top.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    }
    // Only y comes from the row's cell, shifted by the item area's origin. The x value is already
    // a widget coordinate, the same for rows of any layout that fills the width.
    static QPoint rowPoint(const TkVListView* l, int32_t row, int32_t x = 120)
    {
        const TRect r = l->GetItemRect(row);
        const TListGeometry& g = l->geometry();
        return {x, g.inner.Top + (r.Top + r.Bottom) / 2};
    }
};

struct MaskListTest : ListFixture {
    TMaskListView* list = nullptr;

    void SetUp() override
    {
        ListFixture::SetUp();
        // Three masks: 0 empty and active, 1 selecting a box, 2 empty.
        CMaskMngr& m = *win.paper->__getMaskMngr();
        ASSERT_GE(m.insertMask(1), 0);
        ASSERT_GE(m.insertMask(2), 0);
        TChannel sel(64, 48);
        // The channel is cleared first so that everything outside the box is unselected. The tests
        // probe (5, 5) inside the box and (20, 20) outside it.
        sel.PixelFill(0);
        sel.fillBox(4, 4, 10, 6, 255);
        CMaskDataPtr old;
        ASSERT_TRUE(m.replaceMask(1, sel, {64, 48}, {0, 0}, old, matNew));
        // Makes mask 0 the active one after the inserts and the replacement, so the tests start
        // from an empty active mask while mask 1 holds the box.
        ASSERT_TRUE(win.paper->eventSelectActivate(win.flow(), 0, 0, false));
        list = new TMaskListView(&top);
        list->setSupportCommand(kPaneCommands);
        list->setGeometry(0, 0, 210, 140);
        list->show();
        list->Attach(&win);
    }
};

TEST_F(MaskListTest, CtrlClickCopiesAMaskIntoTheActiveOneWithoutSelectingIt)
{
    QTest::mouseClick(list, Qt::LeftButton, Qt::ControlModifier, rowPoint(list, 1));
    EXPECT_EQ(list->SelectIndex(), 0);
    // The result is read from the document's active mask, still number 0. It was empty before, so
    // a value of 255 at (5, 5) can only have come from mask 1.
    const CMaskData* active = win.paper->getActiveMaskData();
    ASSERT_TRUE(active && active->hasMask());
    EXPECT_EQ(active->getMaskValue(5, 5), 255);
    EXPECT_EQ(active->getMaskValue(20, 20), 0);
}

TEST_F(MaskListTest, AClickSelectsAndARightClickOffersTheCombinationsOnlyForAnotherMask)
{
    int asked = 0;
    // Counts how often the menu is asked for and answers -1 instead of a combination. The plain
    // right click first makes mask 2 the active one, which leaves no other mask to combine with,
    // so the count stays 0.
    list->ChooseCombine = [&](QPoint) { return ++asked, -1; };
    QTest::mouseClick(list, Qt::RightButton, {}, rowPoint(list, 2));
    EXPECT_EQ(list->SelectIndex(), 2);
    EXPECT_EQ(asked, 0);
    // With a key held the right click does not select, so the menu comes.
    list->ChooseCombine = [&](QPoint) { return ++asked, int(matAdd); };
    // Mask 1 is added to the active mask 2, which was empty, so the box now shows up there while
    // the selection stays on 2.
    QTest::mouseClick(list, Qt::RightButton, Qt::ShiftModifier, rowPoint(list, 1));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(list->SelectIndex(), 2);
    EXPECT_EQ(win.paper->getActiveMaskData()->getMaskValue(5, 5), 255);
}

TEST_F(MaskListTest, NothingIsRecordedIntoADocumentThatRefusesEdits)
{
    win.accept = false;
    const uint32_t before = win.eventCount();
    // Both ways to select are tried on the refusing document, the direct call and the click.
    // Neither may change the active mask or raise the event count.
    list->setSelectIndex(2);
    QTest::mouseClick(list, Qt::LeftButton, {}, rowPoint(list, 1));
    EXPECT_EQ(win.paper->getActiveMaskIndex(), 0);
    EXPECT_EQ(win.eventCount(), before);
    win.accept = true;
    QTest::mouseClick(list, Qt::LeftButton, {}, rowPoint(list, 1));
    EXPECT_EQ(win.paper->getActiveMaskIndex(), 1);
    // The same click on an accepting document records exactly one event, which also shows that the
    // refused attempts were not queued up for later.
    EXPECT_EQ(win.eventCount(), before + 1);
}

TEST_F(MaskListTest, TheLastMaskStays)
{
    EXPECT_TRUE(list->CanDeleteItem(2));
    // Deleting from the highest index down keeps the remaining indices valid. After the second
    // delete one mask is left, and both the query and the command itself must refuse.
    ASSERT_TRUE(list->DeleteItem(2, true));
    ASSERT_TRUE(list->DeleteItem(1, true));
    EXPECT_EQ(list->GetItemCount(), 1);
    EXPECT_FALSE(list->CanDeleteItem(0));
    EXPECT_FALSE(list->DeleteItem(0, true));
}

TEST_F(MaskListTest, APreviewShowsTheSelectionAndAnEmptyMaskIsGrey)
{
    list->setListType(lvIconL);
    const TRect cell = list->GetItemRect(0);
    const TMemoryGraphic& img = list->itemImage();
    const int32_t cx = (cell.Left + cell.Right) / 2, cy = (cell.Top + cell.Bottom) / 2;
    // The alpha byte is masked off on both sides, so this compares the colour alone.
    EXPECT_EQ(img.GetPixel(cx, cy).bgra & 0xFFFFFFu, SysColor32GrayText.bgra & 0xFFFFFFu);
    EXPECT_NE(list->GetPreviewSize(1).y, list->GetPreviewSize(1).x);  // 64 x 48: wider than high
}

struct RulerListTest : ListFixture {
    TRulerListView* list = nullptr;

    void SetUp() override
    {
        ListFixture::SetUp();
        // Gives the document its starting set of rulers, five as the first test asserts, before
        // the list attaches to it.
        win.paper->setInitialtRuler();
        list = new TRulerListView(&top);
        list->setSupportCommand(kPaneCommands);
        list->setGeometry(0, 0, 210, 260);
        list->show();
        list->Attach(&win);
    }
    TRulerMngr& rulers() { return *win.paper->__getRulerMngr(); }
};

TEST_F(RulerListTest, AltClickActivatesAndHidesAndTheEmptyAreaHidesTheActiveRuler)
{
    ASSERT_EQ(list->GetItemCount(), 5);
    // A plain click activates a ruler and makes it visible, Alt activates it and hides it, and a
    // plain click on the hidden active ruler shows it again.
    QTest::mouseClick(list, Qt::LeftButton, {}, rowPoint(list, 2));
    EXPECT_EQ(rulers().activeIndex(), 2);
    EXPECT_TRUE(rulers().getRulerData(2)->visible());
    QTest::mouseClick(list, Qt::LeftButton, Qt::AltModifier, rowPoint(list, 3));
    EXPECT_EQ(rulers().activeIndex(), 3);
    EXPECT_FALSE(rulers().getRulerData(3)->visible());
    QTest::mouseClick(list, Qt::LeftButton, {}, rowPoint(list, 3));
    EXPECT_TRUE(rulers().getRulerData(3)->visible());
    // Below the last row (bottom-up: the lowest row is ruler 0, the empty area under it).
    const TListGeometry& g = list->geometry();
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(120, g.inner.Bottom - 3));
    // A click on the empty area acts on the active ruler without changing which one is active.
    EXPECT_EQ(rulers().activeIndex(), 3);
    EXPECT_FALSE(rulers().getRulerData(3)->visible());
}

TEST_F(RulerListTest, NothingIsRecordedIntoADocumentThatRefusesEdits)
{
    win.accept = false;
    const int32_t before = rulers().activeIndex();
    const uint32_t events = win.eventCount();
    list->setSelectIndex(4);
    QTest::mouseClick(list, Qt::LeftButton, {}, rowPoint(list, 1));
    EXPECT_EQ(rulers().activeIndex(), before);
    EXPECT_EQ(win.eventCount(), events);
}

TEST_F(RulerListTest, ClicksOnIconsHitTheDrawnRulerInBothOrders)
{
    // Three columns of icons, so that the bottom-up order wraps over two rows.
    list->setGeometry(0, 0, 3 * 32 + 18 + 4, 100);
    list->setListType(lvIconM);
    for (TListViewDirection dir : {lvdBottomUp, lvdTopDown}) {
        list->setDirection(dir);
        // Here row counts rulers, not lines of the grid. Bottom-up, rulers 0 to 2 fill the lower
        // line and 3 and 4 the one above, so a hit test that mirrored the order differently from
        // the drawing would activate the wrong ruler.
        for (int32_t row = 0; row < 5; ++row) {
            const TRect r = list->GetItemRect(row);
            const TListGeometry& g = list->geometry();
            const QPoint c(g.inner.Left + (r.Left + r.Right) / 2, g.inner.Top + (r.Top + r.Bottom) / 2);
            QTest::mouseClick(list, Qt::LeftButton, {}, c);
            EXPECT_EQ(rulers().activeIndex(), row) << int(dir);
        }
    }
}

struct EventListTest : ListFixture {
    TEventListView* list = nullptr;
    void SetUp() override
    {
        ListFixture::SetUp();
        list = new TEventListView(&top);
        list->setGeometry(0, 0, 210, 140);
        list->show();
        // Without this AppendItem returns false and the log stays empty. This list is not attached
        // to a window, so the tests append the codes themselves.
        list->setCanAppend(true);
    }
};

TEST_F(EventListTest, RunsOfOneEventAreOneRowAndActivationsAreNotLogged)
{
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(list->AppendItem(ecLayer_Draw_Stroke));
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetItemName(0), std::string(GetEventCodeName(ecLayer_Draw_Stroke)) + " " +
                                        LoadResString(rsTimesSign) + " 30");
    // An activation is accepted but gets no row, and it does not break the run either: the stroke
    // after it raises the count from 30 to 31 instead of starting a second row.
    EXPECT_TRUE(list->AppendItem(ecLayer_Property_Activate));
    EXPECT_TRUE(list->AppendItem(ecLayer_Draw_Stroke));
    EXPECT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->item(0)->FCount, 31);
    list->AppendItem(ecLayer_Property_Name);
    list->AppendItem(ecLayer_Property_Name);
    EXPECT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->item(1)->FCount, 2);
    list->setCanAppend(false);
    EXPECT_FALSE(list->AppendItem(ecLayer_Property_Visibility));
}

TEST_F(EventListTest, TheLogKeepsItsCapacity)
{
    const TEventCode codes[] = {ecLayer_Property_Name,     ecLayer_Property_Visibility, ecLayer_Property_Order,
                                ecLayer_Property_Offset,   ecLayer_Property_Crop,       ecLayer_Property_Blend_Mode,
                                ecLayer_Property_Blend_Opacity, ecLayer_Property_Protect_Alpha,
                                ecLayer_Property_Clipping_On,   ecLayer_Property_Clipping_Off, ecLayer_Merge_Visible};
    // No two neighbouring codes are equal, so the eleven appends make eleven rows. The log holds
    // ten by default, so the first drops out, the second becomes row 0, and the selection sits on
    // the newest at 9.
    for (TEventCode c : codes) list->AppendItem(c);
    ASSERT_EQ(list->GetItemCount(), 10);
    EXPECT_EQ(list->item(0)->FCode, ecLayer_Property_Visibility);
    EXPECT_EQ(list->SelectIndex(), 9);
    // Capacities are clamped to the range 0 to 50. Going down to 0 also drops the rows already
    // held and makes later appends fail until the capacity is raised again.
    list->setCapacity(80);
    EXPECT_EQ(list->Capacity(), 50);
    list->setCapacity(-1);
    EXPECT_EQ(list->Capacity(), 0);
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_FALSE(list->AppendItem(ecLayer_Merge_Visible));
    list->setCapacity(5);
    EXPECT_TRUE(list->AppendItem(ecLayer_Merge_Visible));
    EXPECT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->item(0)->FCount, 1);
}

TEST_F(EventListTest, EachRowShowsItsEventsGlyphInItsSquare)
{
    // Creation, a stroke, a ruler move and a kind without a glyph of its own, then another row,
    // so that the four are not the selected one.
    const struct {
        TEventCode code;
        TkVGlyphType glyph;
    } rows[] = {{ecImage_Create_New, kgCreate},
                {ecLayer_Draw_Stroke, kgDrawLocus},
                {ecRuler_Move, kgRuler},
                {ecLayer_Merge_Down, kgMenu}};
    list->resize(210, 200);  // every row in sight in the tallest layout
    for (const auto& r : rows) ASSERT_TRUE(list->AppendItem(r.code));
    ASSERT_TRUE(list->AppendItem(ecLayer_Property_Name));
    // The square is the row height less one; a 24 px glyph shows its middle in a smaller one.
    const struct {
        TListViewType layout;
        int32_t side, from;
    } layouts[] = {{lvListM, 23, 0}, {lvListS, 19, 2}, {lvListL, 31, 0}};
    for (const auto& l : layouts) {
        list->setListType(l.layout);
        list->DrawItems();
        for (int32_t row = 0; row < 4; ++row) {
            SCOPED_TRACE(::testing::Message() << "layout " << int(l.layout) << ", row " << row);
            const TRect cell = list->GetItemRect(row);
            const TMemoryGraphic& img = list->itemImage();
            const TMemoryGraphic& glyph = GlyphManager().GetGlyphs(rows[row].glyph, gsNone);
            // Builds the expected square from the glyph itself on the plain button colour, with
            // the blend that keeps the target's alpha.
            TMemoryGraphic expected(l.side, l.side, SysColor32BtnFace);
            // A square larger than the glyph centres it: 31 gives (31 - 24) / 2 = 3. Smaller
            // squares start at 0 and cut into the glyph instead, so side 19 reads from source
            // pixel 2.
            const int32_t at = (l.side - 24) / 2 > 0 ? (l.side - 24) / 2 : 0;
            expected.BlendImage(at, at, std::min(24, l.side), std::min(24, l.side), glyph, l.from, l.from,
                                BlendNormal, BlendKeep);
            int32_t inked = 0, wrong = 0;
            for (int32_t y = 0; y < l.side; ++y)
                for (int32_t x = 0; x < l.side; ++x) {
                    const uint32_t want = expected.GetPixel(x, y).bgra;
                    // Counts the pixels the glyph really changes. Without the lower bound below,
                    // two blank squares would compare as equal and the test would pass with
                    // nothing drawn.
                    inked += want != SysColor32BtnFace.bgra;
                    wrong += img.GetPixel(cell.Left + x, cell.Top + y).bgra != want;
                }
            EXPECT_GT(inked, 20);
            EXPECT_EQ(wrong, 0);
            // The square ends where the row's frame and text begin.
            EXPECT_EQ(img.GetPixel(cell.Left + l.side, cell.Top + l.side / 2).bgra, SysColor32BtnFace.bgra);
        }
    }
}

}  // namespace
