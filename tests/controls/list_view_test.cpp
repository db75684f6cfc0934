// The list base through a list of names: the generic commands built on create, delete and
// duplicate, the mouse gestures, drags within and between lists, the wheel and the drawing.
#include "controls/ui/list_view.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>

#include <string>
#include <vector>

#include "base/resource_strings.h"
#include "base/warning.h"
#include "tests/qt_app.h"

namespace {

// Drives the list base through a list of strings that supplies the item count, names, deletion,
// duplication and the editor call, so that moves, replaces, clicks and drags run on the base's
// generic code. Each test starts with eight items in a shown window, turns item indices into
// widget points through the cell rectangles, and sends mouse events or direct calls. It then reads
// back the string vector, the selection, the drag state, the hints or the drawn pixels. A test
// that changes the number of strings directly has to call UpdateDisplayPosition before it looks at
// the scroll range or the image.
class TNameListView : public TkVListView {
public:
    std::vector<std::string> items;
    int deletesToRefuse = 0;  // the next deletes that fail
    int edited = -1;
    int changes = 0;

    explicit TNameListView(int n, QWidget* parent = nullptr) : TkVListView(parent)
    {
        for (int i = 0; i < n; ++i) items.push_back("item" + std::to_string(i));
        setSupportTypes(LvTypeRange(lvIconS, lvText));
        setSupportCommand(lvcSelect | lvcMove | lvcInsert | lvcReplace | lvcDelete | lvcDrag | lvcDrop | lvcEditDialog);
        // The base ignores a layout outside the supported set, so the range has to be in place
        // before this call.
        setListType(lvListS);
        OnChange = [this] { ++changes; };
    }
    int32_t GetItemCount() const override { return int32_t(items.size()); }
    std::string GetItemName(int32_t i) const override { return IsValidIndex(i) ? items[size_t(i)] : ""; }
    TListViewItemTypes GetItemType(int32_t) const override { return 0; }
    // The rule check comes before the refusal counter, so a delete that CanDeleteItem turns down
    // does not use up one of the planned failures.
    bool DeleteItem(int32_t dst, bool updt) override
    {
        if (!CanDeleteItem(dst)) return false;
        if (deletesToRefuse > 0) {
            --deletesToRefuse;
            return false;
        }
        items.erase(items.begin() + dst);
        // Erasing the last row would leave the selection one past the end. With 7 selected of 8
        // items it becomes 6, and on a list that has just become empty it becomes -1.
        if (FSelectIndex >= GetItemCount()) FSelectIndex = GetItemCount() - 1;
        if (updt) UpdateDisplayPosition(true);
        return true;
    }
    // Copies item src of this list into dstView, which may be this same list or another one. A
    // view of another class fails the cast and is refused, and an invalid dst means append at the
    // end. The copy ends up selected in the destination.
    bool DuplicateItem(TkVListView* dstView, int32_t dst, int32_t src, bool updt) override
    {
        auto* d = dynamic_cast<TNameListView*>(dstView);
        if (d == nullptr || !d->CanDuplicateItem(dst, this, src)) return false;
        if (!d->IsValidIndex(dst)) dst = d->GetItemCount();
        // Within one list the inserted string is a reference into the vector that grows. The
        // standard requires insert to cope with that, so no temporary copy is needed.
        d->items.insert(d->items.begin() + dst, items[size_t(src)]);
        d->SelectItem(dst, updt);
        return true;
    }
    bool EditItemValue(int32_t index) override
    {
        edited = index;
        return true;
    }
};

struct ListViewTest : ::testing::Test {
    // Members are built in declaration order, and Qt needs the application object before the first
    // QWidget exists, so this stays above the window.
    QApplication& app = TestApp();
    QWidget top;
    TNameListView* list = nullptr;

    void SetUp() override
    {
        SetWarningMode(eWarningMode::wmInteractive);
        top.resize(400, 300);
        list = new TNameListView(8, &top);
        // 6 rows of 24 in an item area of 144 (+ 4 of frame).
        list->setGeometry(0, 0, 200, 148);
        top.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    }
    // Cell rectangles are relative to the item area, hence the added inner origin. Row 3 of
    // 24-pixel rows spans 72 to 96, so the point lies 84 pixels below the area's top.
    QPoint row(const TkVListView* l, int32_t i) const
    {
        const TRect r = l->GetItemRect(i);
        const TListGeometry& g = l->geometry();
        return {g.inner.Left + 30, g.inner.Top + (r.Top + r.Bottom) / 2};
    }
};

TEST_F(ListViewTest, MovesSelectTheMovedItemAndRefuseMovesOntoThemselves)
{
    // The destination comes first and is an insertion point counted before the source is removed.
    // Item 2 goes in front of index 5, then its old place at 2 closes up, and the copy slides to
    // 4.
    EXPECT_TRUE(list->MoveItem(5, 2, true));
    EXPECT_EQ(list->SelectIndex(), 4);
    EXPECT_EQ(list->items[4], "item2");
    EXPECT_TRUE(list->MoveItem(2, 5, true));
    EXPECT_EQ(list->SelectIndex(), 2);
    EXPECT_EQ(list->items[2], "item5");
    const auto before = list->items;
    EXPECT_FALSE(list->MoveItem(3, 3, true));
    // Index 4 is the gap directly behind item 3, so this move would leave the order as it is and
    // is refused like a move onto itself.
    EXPECT_FALSE(list->MoveItem(4, 3, true));
    EXPECT_FALSE(list->ReplaceItem(3, 3, true));
    EXPECT_EQ(list->items, before);
}

TEST_F(ListViewTest, AMoveOrReplaceWhoseDeleteFailsTakesItsCopyBack)
{
    const auto before = list->items;
    // One refusal hits the delete of the source, after the copy has already gone in. The later
    // delete that takes the copy back then succeeds, which is why the count must not be higher.
    list->deletesToRefuse = 1;
    EXPECT_FALSE(list->MoveItem(6, 1, true));
    EXPECT_EQ(list->items, before);
    list->deletesToRefuse = 1;
    EXPECT_FALSE(list->ReplaceItem(3, 0, true));
    EXPECT_EQ(list->items, before);
    EXPECT_TRUE(list->ReplaceItem(3, 0, true));
    EXPECT_EQ(list->items[3], "item0");
    EXPECT_EQ(list->GetItemCount(), 8);
}

TEST_F(ListViewTest, ModifiedClicksInsertDeleteAndReplace)
{
    // Ctrl+Shift inserts a copy of the item before it; Ctrl deletes; Shift puts the current item.
    QTest::mouseClick(list, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, row(list, 3));
    ASSERT_EQ(list->GetItemCount(), 9);
    EXPECT_EQ(list->items[3], "item3");
    EXPECT_EQ(list->items[4], "item3");
    QTest::mouseClick(list, Qt::LeftButton, Qt::ControlModifier, row(list, 0));
    EXPECT_EQ(list->items[0], "item1");
    // Shift puts the pressed item onto itself: the base refuses that and changes nothing.
    const auto before = list->items;
    QTest::mouseClick(list, Qt::LeftButton, Qt::ShiftModifier, row(list, 1));
    EXPECT_EQ(list->LastIndex(), 1);
    EXPECT_EQ(list->items, before);
}

TEST_F(ListViewTest, DraggingMovesWithinAListAndCopiesIntoAnother)
{
    auto* other = new TNameListView(2, &top);
    other->setGeometry(210, 0, 180, 148);
    other->show();
    QTest::qWait(1);
    // Press on item 1, leave its cell, release on the upper half of item 5.
    QTest::mousePress(list, Qt::LeftButton, {}, row(list, 1));
    // Leaving the pressed item's cell is what starts the drag. Its data names the source list by
    // serial number together with the item index.
    QTest::mouseMove(list, row(list, 2));
    ASSERT_NE(TListDrag::Current(), nullptr);
    uint64_t serial = 0;
    int32_t index = -1;
    ASSERT_TRUE(TListDrag::Decode(TListDrag::Current()->mimeData(), serial, index));
    EXPECT_EQ(serial, list->serial());
    EXPECT_EQ(index, 1);
    // Six pixels above the centre of row 5 is still its upper half, so the drop goes before item 5
    // and not after it.
    const QPoint at = row(list, 5) - QPoint(0, 6);
    QTest::mouseMove(list, at);
    EXPECT_TRUE(list->Dragging());
    EXPECT_EQ(list->DropIndex(), 5);
    QTest::mouseRelease(list, Qt::LeftButton, {}, at);
    EXPECT_EQ(TListDrag::Current(), nullptr);
    // The insertion point was 5, but removing item 1 from below it moves the result down to 4.
    EXPECT_EQ(list->items[4], "item1");
    EXPECT_EQ(list->SelectIndex(), 4);
    EXPECT_FALSE(list->Dragging());
    // Into the other list: a copy lands there, the source keeps its item.
    QTest::mousePress(list, Qt::LeftButton, {}, row(list, 0));
    QTest::mouseMove(list, row(list, 1));
    // Qt keeps sending mouse events to the pressed widget until the release, so the target point
    // is expressed in the source list's coordinates. Eight pixels below the centre of row 1 is its
    // lower half, which means index 2, the end of the two-item list.
    const QPoint there = list->mapFromGlobal(other->mapToGlobal(row(other, 1) + QPoint(0, 8)));
    QTest::mouseMove(list, there);
    QTest::mouseRelease(list, Qt::LeftButton, {}, there);
    ASSERT_EQ(other->GetItemCount(), 3);
    EXPECT_EQ(other->items[2], "item0");
    EXPECT_EQ(list->GetItemCount(), 8);
}

TEST_F(ListViewTest, ARightClickSelectsButNeverDrags)
{
    QTest::mousePress(list, Qt::RightButton, {}, row(list, 3));
    EXPECT_EQ(list->SelectIndex(), 3);
    QTest::mouseMove(list, row(list, 6));
    EXPECT_EQ(TListDrag::Current(), nullptr);
    QTest::mouseRelease(list, Qt::RightButton, {}, row(list, 6));
    EXPECT_EQ(list->items[3], "item3");
}

TEST_F(ListViewTest, DoubleClickOpensTheEditorOnlyOnThePressedItemWithoutKeys)
{
    // The toolkit's double click: a click, then the second press arriving as the double click.
    QTest::mouseClick(list, Qt::LeftButton, {}, row(list, 2));
    QTest::mouseDClick(list, Qt::LeftButton, {}, row(list, 2));
    EXPECT_EQ(list->edited, 2);
    list->edited = -1;
    QTest::mouseClick(list, Qt::LeftButton, {}, row(list, 3));
    // The second press lands on another row than the first, so the pair does not count as a double
    // click on one item.
    QTest::mouseDClick(list, Qt::LeftButton, {}, row(list, 4));
    EXPECT_EQ(list->edited, -1);
    list->edited = -1;
    QTest::mouseClick(list, Qt::LeftButton, {}, row(list, 1));
    QTest::mouseDClick(list, Qt::LeftButton, Qt::ControlModifier, row(list, 1));
    EXPECT_EQ(list->edited, -1);
}

TEST_F(ListViewTest, WheelOverTheScrollBarColumnScrollsByRows)
{
    list->items.resize(30, "x");
    list->UpdateDisplayPosition(true);
    ASSERT_TRUE(list->scrollEnabled());
    // Eight pixels from the right edge is beyond the item area, in the bar's column. A wheel delta
    // of 120 is one notch and moves one row.
    const QPoint barColumn = list->mapToGlobal(QPoint(list->width() - 8, 40));
    EXPECT_TRUE(list->Scroll({}, -120, barColumn));
    EXPECT_EQ(list->scrollPosition(), 1);
    EXPECT_EQ(list->scrollBar()->value(), 1);
    EXPECT_TRUE(list->Scroll({}, 120, barColumn));
    EXPECT_EQ(list->scrollPosition(), 0);
    EXPECT_FALSE(list->Scroll({}, 120, list->mapToGlobal(QPoint(-5, 40))));
}

TEST_F(ListViewTest, DrawsTheSelectionAndAnEmptyListIsGrey)
{
    list->SelectItem(2, true);
    const TRect r = list->GetItemRect(2);
    // The two samples straddle the upper border of row 2: two pixels below it lies the selected
    // row, two pixels above it the unselected row 1.
    EXPECT_EQ(list->itemImage().GetPixel(r.Right - 3, r.Top + 2).bgra, SysColor32Highlight.bgra | 0xFF000000u);
    EXPECT_EQ(list->itemImage().GetPixel(r.Right - 3, r.Top - 2).bgra, SysColor32BtnFace.bgra | 0xFF000000u);
    list->items.clear();
    list->UpdateDisplayPosition(true);
    EXPECT_EQ(list->itemImage().GetPixel(10, 10).bgra, SysColor32GrayText.bgra);
    EXPECT_FALSE(list->scrollBar()->isEnabled());
    EXPECT_EQ(list->scrollBar()->maximum(), 1);
}

TEST_F(ListViewTest, TheHintNamesTheItemAndAnUnnamedOne)
{
    QTest::mouseMove(list, row(list, 3));
    EXPECT_EQ(list->toolTip().toStdString(), "item3");
    // The name is emptied behind the list's back, and the next mouse move onto that row has to
    // build its hint from the current name.
    list->items[4].clear();
    QTest::mouseMove(list, row(list, 4));
    const std::string undefined = std::string("(") + LoadResString(rsUndefined) + ")";
    EXPECT_EQ(list->toolTip().toStdString(), undefined);
    EXPECT_NE(list->statusTip().toStdString().find(undefined), std::string::npos);
}

TEST_F(ListViewTest, LayoutsOutsideTheSupportedSetAreIgnored)
{
    auto* l = new TNameListView(3, &top);
    EXPECT_EQ(l->ListType(), lvListS);
    // The supported range runs from lvIconS to lvText and does not contain this layout, so the
    // list keeps the one it had.
    l->setListType(lvDropMulti);
    EXPECT_EQ(l->ListType(), lvListS);
    l->setListType(lvIconL);
    EXPECT_EQ(l->ListType(), lvIconL);
    EXPECT_EQ(l->GetItemSize(), (sSize{48, 48}));
    // With selection the preview loses its frame and margin: 48 - 7.
    EXPECT_EQ(l->GetPreviewSize(0), (sSize{41, 41}));
}

}  // namespace
