// The layer list on a recording document: the eye drag and its one recorded change, Alt on the eye,
// selection from transparency, links, moves by drag, drops into a set, copy drags and thumbnails.
#include "controls/ui/layer_list_view.h"

#include <gtest/gtest.h>

#include <QTest>

#include "controls/glyph_manager.h"
#include "document/mask_data.h"
#include "image/block_vch.h"
#include "image/block_vmtc.h"
#include "tests/controls/pane_window_fake.h"
#include "tests/qt_app.h"

namespace {

// A shown list on a fake window with a real document, driven by mouse events at row positions. The
// order of the members matters: the application must exist before the first widget, and top, which
// owns the list, is destroyed after win. The list would then outlive the window it is attached to,
// which is why TearDown detaches it.
struct LayerListTest : ::testing::Test {
    QApplication& app = TestApp();
    QWidget top;
    TFakePaneWindow win;
    TLayerListView* list = nullptr;

    void SetUp() override
    {
        // Six layers, each with a pixel of its own colour at (k, k).
        for (int32_t k = 1; k < 6; ++k) ASSERT_TRUE(win.paper->eventLayerAdd(win.flow(), k, 64, 48, LM_STD, 255, true, false));
        for (int32_t k = 0; k < 6; ++k) {
            CLayerData& ld = *win.layers().getLayer(k);
            // Layer k gets the grey-free value 0x10 * (k + 1), so layer 3 is recognised by 0x40,
            // and its pixel at (3, 3) is clear in the other layers.
            ld.Image()->setPixel(k, k, 0xFF000000u | uint32_t(0x10 * (k + 1)));
            ld.updateMipmapCaches();
        }
        // The tests count on layer 0 being the active one at the start.
        ASSERT_TRUE(win.paper->EventLayerActive(&win.flow(), 0));
        top.resize(300, 300);
        list = new TLayerListView(&top);
        list->setSupportCommand(lvcSelect | lvcMove | lvcDrag | lvcDrop | lvcEditDialog);
        list->setGeometry(0, 0, 210, 260);
        list->Attach(&win);
        top.show();
        // The mouse events need a window that is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    }
    void TearDown() override { list->Detach(); }

    QPoint at(int32_t row, int32_t x, int32_t dy = 0) const
    {
        // Item rectangles are measured from the top of the list's inner area, so its offset is
        // added to get widget coordinates. dy moves the point off the row's middle, since a drop
        // depends on which part of the row it hits.
        const TRect r = list->GetItemRect(row);
        const TListGeometry& g = list->geometry();
        return {x, g.inner.Top + (r.Top + r.Bottom) / 2 + dy};
    }
    // x = 8 lies in the eye column, 24 in the link column and 120 on the row's body. Without sets,
    // row k shows layer k.
    QPoint eye(int32_t row) const { return at(row, 8); }
    QPoint body(int32_t row, int32_t dy = 0) const { return at(row, 120, dy); }
    // Reads the document, not what the list has drawn.
    bool visible(int32_t layer) { return win.layers().getLayer(layer)->Visible(); }
};

TEST_F(LayerListTest, AnEyeDragOverFiveLayersIsOneEventAndOneUndoStep)
{
    const uint32_t before = win.eventCount();
    QTest::mousePress(list, Qt::LeftButton, {}, eye(5));
    for (int32_t row = 4; row >= 1; --row) QTest::mouseMove(list, eye(row));
    // Each row already looks hidden while the drag runs, but nothing is recorded yet.
    EXPECT_FALSE(visible(3));
    // The drag changes the layers' visibility directly; the event is written only when it ends.
    EXPECT_EQ(win.eventCount(), before);
    QTest::mouseRelease(list, Qt::LeftButton, {}, eye(1));
    for (int32_t k = 1; k <= 5; ++k) EXPECT_FALSE(visible(k)) << k;
    EXPECT_TRUE(visible(0));
    EXPECT_EQ(win.eventCount(), before + 1);
    EXPECT_EQ(list->DragMode(), dmNone);
    // A single undo has to bring back all five layers, which it could not do if each row had been
    // its own step.
    ASSERT_TRUE(win.undo());
    for (int32_t k = 0; k <= 5; ++k) EXPECT_TRUE(visible(k)) << k;
}

TEST_F(LayerListTest, AFastEyeDragMarksEveryRowItCrossed)
{
    QTest::mousePress(list, Qt::LeftButton, {}, eye(1));
    // One jump from row 1 to row 4: rows 2 and 3 never get a mouse event of their own and must be
    // filled in by the list.
    QTest::mouseMove(list, eye(4));
    QTest::mouseRelease(list, Qt::LeftButton, {}, eye(4));
    for (int32_t k = 1; k <= 4; ++k) EXPECT_FALSE(visible(k)) << k;
    EXPECT_TRUE(visible(5));
}

TEST_F(LayerListTest, AnEyeDragEndsWithItsChangeWhenTheListIsDetachedOrHidden)
{
    uint32_t before = win.eventCount();
    QTest::mousePress(list, Qt::LeftButton, {}, eye(2));
    QTest::mouseMove(list, eye(3));
    // Detached with the button still down: the change has to be recorded now, while the list still
    // has its window.
    list->Detach();
    EXPECT_EQ(win.eventCount(), before + 1);
    EXPECT_FALSE(visible(2));
    EXPECT_FALSE(visible(3));
    // The late release finds the drag already ended and must not record it a second time.
    QTest::mouseRelease(list, Qt::LeftButton, {}, eye(3));
    EXPECT_EQ(win.eventCount(), before + 1);
    ASSERT_TRUE(win.undo());
    EXPECT_TRUE(visible(2));
    EXPECT_TRUE(visible(3));
    // Hidden in the middle of a drag (its pane closed): the same.
    list->Attach(&win);
    // Counted afresh, since the first drag and its undo lie in between.
    before = win.eventCount();
    QTest::mousePress(list, Qt::LeftButton, {}, eye(4));
    list->hide();
    EXPECT_EQ(win.eventCount(), before + 1);
    EXPECT_FALSE(visible(4));
}

TEST_F(LayerListTest, AltOnAnEyeShowsOneLayerAndOnTheOnlyOneShowsAll)
{
    QTest::mouseClick(list, Qt::LeftButton, Qt::AltModifier, eye(3));
    for (int32_t k = 0; k <= 5; ++k) EXPECT_EQ(visible(k), k == 3) << k;
    // Layer 3 is now the only one visible, so the same click turns all the others back on.
    QTest::mouseClick(list, Qt::LeftButton, Qt::AltModifier, eye(3));
    for (int32_t k = 0; k <= 5; ++k) EXPECT_TRUE(visible(k)) << k;
}

// Layer 4 has a single opaque pixel at (4, 4), so the mask must be full there and empty at (3, 3),
// where only layer 3 has one. That shows the selection comes from the row clicked and not from the
// active layer 0.
TEST_F(LayerListTest, CtrlClickSelectsFromTheLayersTransparency)
{
    const uint32_t before = win.eventCount();
    QTest::mouseClick(list, Qt::LeftButton, Qt::ControlModifier, body(4));
    EXPECT_EQ(win.eventCount(), before + 1);
    EXPECT_EQ(win.selectionChanged, 1);
    const CMaskData* m = win.paper->getActiveMaskData();
    ASSERT_TRUE(m && m->hasMask());
    EXPECT_EQ(m->getMaskValue(4, 4), 255);
    EXPECT_EQ(m->getMaskValue(3, 3), 0);
    // The active layer stays.
    EXPECT_EQ(win.paper->ActiveLayer(), 0);
}

TEST_F(LayerListTest, TheLinkColumnTogglesLinksButNotOnTheActiveLayer)
{
    QTest::mouseClick(list, Qt::LeftButton, {}, at(2, 24));
    EXPECT_TRUE(win.paper->isLinked(0, 2));
    QTest::mouseClick(list, Qt::LeftButton, {}, at(2, 24));
    EXPECT_FALSE(win.paper->isLinked(0, 2));
    const uint32_t before = win.eventCount();
    // Row 0 is the active layer, which cannot be linked to itself; the click must not even leave
    // an event.
    QTest::mouseClick(list, Qt::LeftButton, {}, at(0, 24));
    EXPECT_EQ(win.eventCount(), before);
}

TEST_F(LayerListTest, DraggingARowReordersTheStack)
{
    // The index changes with the move, so the layer is followed by its unique ID.
    const int32_t uid = win.layers().getLayer(1)->getUniqueID();
    // Onto the upper half of row 4: above layer 4.
    QTest::mousePress(list, Qt::LeftButton, {}, body(1));
    QTest::mouseMove(list, body(2));
    // Six pixels above the middle of row 4 means above layer 4. Taking layer 1 out shifts layers 2
    // to 4 down by one, so the moved layer ends at index 4.
    QTest::mouseMove(list, body(4, -6));
    QTest::mouseRelease(list, Qt::LeftButton, {}, body(4, -6));
    EXPECT_EQ(win.layers().getLayer(4)->getUniqueID(), uid);
    EXPECT_EQ(win.paper->ActiveLayer(), 4);
}

TEST_F(LayerListTest, DroppingOnTheLowerPartOfASetRowMovesTheLayerIntoTheSet)
{
    // A set made of markers 2 and 3 (empty), above it layers 4 .. 7.
    ASSERT_TRUE(win.paper->eventLayersetCreate(2, LM_STD, "set", false));
    // The set was made on the document directly, behind the list's back, so the rows have to be
    // rebuilt before they are used.
    list->UpdateDisplayPosition(true);
    // Eight layers now, two of them the set's markers, but only one of those has a row.
    ASSERT_EQ(list->GetItemCount(), 7);
    const int32_t setRow = list->LayerToRow(3);
    ASSERT_GE(setRow, 0);
    const int32_t uid = win.layers().getLayer(6)->getUniqueID();
    QTest::mousePress(list, Qt::LeftButton, {}, body(list->LayerToRow(6)));
    QTest::mouseMove(list, body(list->LayerToRow(5)));
    // Eight pixels below the middle of the set's row means into the set, not beside it.
    QTest::mouseMove(list, body(setRow, 8));
    QTest::mouseRelease(list, Qt::LeftButton, {}, body(setRow, 8));
    int32_t now = -1;
    // Found again by its ID, as the drop has changed the indices.
    for (int32_t i = 0; i < win.layers().getLayerCount(); ++i)
        if (win.layers().getLayer(i)->getUniqueID() == uid) now = i;
    ASSERT_GE(now, 0);
    // Level 1 is inside one set.
    EXPECT_EQ(win.paper->getLayersetNestLevel(now), 1);
}

TEST_F(LayerListTest, ACopyDragOfAnInactiveLayerCopiesThatLayer)
{
    ASSERT_EQ(win.paper->ActiveLayer(), 0);
    const int32_t n = win.layers().getLayerCount();
    // Ctrl and Shift together make the drag a copy. Row 3 is pressed while layer 0 is active, so a
    // copy of the active layer would be caught.
    QTest::mousePress(list, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, body(3));
    QTest::mouseMove(list, body(4), Qt::ControlModifier | Qt::ShiftModifier);
    QTest::mouseMove(list, body(5, 8), Qt::ControlModifier | Qt::ShiftModifier);
    QTest::mouseRelease(list, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, body(5, 8));
    ASSERT_EQ(win.layers().getLayerCount(), n + 1);
    // The copy carries layer 3's pixel, not the bottom layer's.
    const int32_t copy = win.paper->ActiveLayer();
    EXPECT_EQ(win.layers().getLayer(copy)->Image()->getColor(3, 3), 0xFF000040u);
    // Layer 0 has its pixel at (0, 0); the copy must be clear there.
    EXPECT_EQ(win.layers().getLayer(copy)->Image()->getColor(0, 0) >> 24, 0u);
}

TEST_F(LayerListTest, ThumbnailsFollowTheLayout)
{
    list->setListType(lvListL);
    EXPECT_EQ(list->PreviewMax(), 41);
    EXPECT_EQ(win.layers().PreviewSize(), (sSize{41, 41}));
    EXPECT_EQ(win.layers().getLayer(2)->Preview()->Width(), 41);
    list->setListType(lvText);
    // The text layout leaves the preview size as it was, so it still has the 41 of the large one.
    EXPECT_EQ(win.layers().PreviewSize(), (sSize{41, 41}));
    list->setListType(lvListS);
    EXPECT_EQ(win.layers().getLayer(2)->Preview()->Width(), 17);
}

TEST_F(LayerListTest, ProtectedAndOversizedLayersShowTheirMarksAtTheRowsEnd)
{
    // Row 1 protected, row 2 larger than the canvas, row 3 both, row 0 (active) protected; every
    // name long enough to reach the row's end.
    for (int32_t k = 0; k < 6; ++k) win.layers().getLayer(k)->setCaption(std::string(60, 'W'));
    ASSERT_TRUE(win.paper->eventLayerMaskProtected(0, 1, true));
    ASSERT_TRUE(win.paper->eventLayerMaskProtected(1, 1, true));
    ASSERT_TRUE(win.paper->eventLayerMaskProtected(3, 1, true));
    // The layers are 64 by 48; a smaller view size is what makes them count as oversized.
    for (int32_t k : {2, 3}) win.layers().getLayer(k)->viewSize = {40, 30};
    ASSERT_TRUE(win.layers().getLayer(2)->hasExtendSize());
    const struct {
        int32_t row;
        std::vector<TkVGlyphType> marks;  // from the right
    } rows[] = {{4, {}},
                {1, {kgProtectAlpha}},
                {2, {kgExtend}},
                {3, {kgProtectAlpha, kgExtend}},
                {0, {kgProtectAlpha}}};
    for (TListViewType layout : {lvListM, lvListS, lvText}) {
        list->setListType(layout);
        // Draws into the item image at once, so the pixels read below belong to the layout just
        // set and do not wait for a paint event.
        list->DrawItems();
        const TMemoryGraphic& img = list->itemImage();
        for (const auto& c : rows) {
            SCOPED_TRACE(::testing::Message() << "layout " << int(layout) << ", row " << c.row);
            const TRect cell = list->GetItemRect(c.row);
            // The cell less its frame line; the text and marks end 3 px before it.
            const int32_t h = cell.Bottom - cell.Top - 1, right = cell.Right - 1 - 3, top = cell.Top + (h - 16) / 2;
            // Taken in the gap behind the marks, where neither text nor mark is drawn, so it is
            // this row's own background.
            const TColor32 bg = img.GetPixel(cell.Right - 3, cell.Top + 1);
            // Row 0 is the active layer, whose marks have the normal tint; the other rows show the
            // disabled one.
            const TGlyphState state = c.row == 0 ? gsNone : gsDisabled;
            for (size_t m = 0; m < c.marks.size(); ++m) {
                // The expected mark is the middle 16 by 16 of the 24 pixel glyph, hence the offset
                // of 4, blended over the row's background.
                TMemoryGraphic want(16, 16, bg);
                want.BlendImage(0, 0, 16, 16, GlyphManager().GetGlyphs(c.marks[m], state), 4, 4, BlendNormal,
                                BlendKeep);
                const int32_t left = right - 16 * int32_t(m + 1);
                int32_t wrong = 0;
                for (int32_t y = 0; y < 16; ++y)
                    for (int32_t x = 0; x < 16; ++x)
                        wrong += img.GetPixel(left + x, top + y).bgra != want.GetPixel(x, y).bgra;
                EXPECT_EQ(wrong, 0) << "mark " << m;
            }
            // The name's last inked column, on its line (the upper part of the taller rows).
            int32_t last = -1;
            // In the medium layout the lowest 14 pixels are left out, so that ink there is not
            // taken for the name's.
            const int32_t nameBottom = layout == lvListM ? cell.Bottom - 1 - 14 : cell.Bottom - 1;
            const int32_t end = right - 16 * int32_t(c.marks.size());
            // Keeps the rightmost column that differs from the background; with no ink at all it
            // stays -1 and the check below fails.
            for (int32_t x = cell.Left; x < end; ++x)
                for (int32_t y = cell.Top; y < nameBottom; ++y)
                    if (img.GetPixel(x, y).bgra != bg.bgra) last = std::max(last, x);
            // It runs up to the marks (which it does not ink, as their pixels show), less than a
            // mark's width before them.
            EXPECT_GT(last, end - 16);
        }
    }
}

// With the window refusing, a click on an eye and one on a body must change neither layers nor
// event count, and the row reports all three of its fixed flags.
TEST_F(LayerListTest, ARefusingWindowLocksTheRows)
{
    win.accept = false;
    const uint32_t before = win.eventCount();
    QTest::mouseClick(list, Qt::LeftButton, {}, eye(2));
    QTest::mouseClick(list, Qt::LeftButton, {}, body(3));
    EXPECT_TRUE(visible(2));
    EXPECT_EQ(win.paper->ActiveLayer(), 0);
    EXPECT_EQ(win.eventCount(), before);
    EXPECT_EQ(list->GetItemType(2), TListViewItemTypes(lviFixedIndex | lviFixedName | lviFixedValue));
}

}  // namespace
