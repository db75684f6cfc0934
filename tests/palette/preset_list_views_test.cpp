// The preset lists on sets of their own: the brush list's filter by brush type and its delete
// rule, moves inside a list and copies between lists, refusals across list kinds, and the
// selection after a delete in the swatch, gradient and nib lists.
#include "palette/ui/preset_list_views.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "brush/grad_mngr.h"
#include "brush/gradation.h"
#include "brush/pen_method.h"
#include "brush/pen_shape.h"
#include "brush/swatch.h"
#include "brush/tone_mngr.h"
#include "controls/appearance.h"
#include "controls/memory_graphic.h"
#include "controls/ui/color_picker_form.h"
#include "tests/qt_app.h"

namespace {

struct PresetListTest : ::testing::Test {
    QApplication& app = TestApp();
};

uint8_t ModeOf(const CPenMethodObj* p)
{
    uint8_t m = 255;
    if (p) PenMethodObjToPaintMode(*p, m);
    return m;
}

TEST_F(PresetListTest, BrushListFiltersByTypeAndKeepsOneOfEach)
{
    CPenMethodMngr set;
    ASSERT_TRUE(set.makeDefault());
    // Four more pencils at the end: five of that type among all the others.
    for (int i = 0; i < 4; ++i) set.appendMethodDup(set.getObj(0));
    const uint8_t pencil = ModeOf(set.getObj(0));
    TPenMethodListView list;
    list.setSupportCommand(lvcSelect | lvcDelete | lvcDrag | lvcDrop);
    list.Attach(&set);
    list.setShowAll(false);
    list.setPaintMode(pencil);
    ASSERT_EQ(list.GetItemCount(), 5);
    for (int32_t r = 0; r < 5; ++r) {
        EXPECT_EQ(ModeOf(list.GetPenMtdObjRef(r)), pencil);
        EXPECT_EQ(list.IndexToRow(list.RowToIndex(r)), r);
    }
    // Another type's brush is current: the list still answers a row of its own type.
    set.setCurIndex(1);
    EXPECT_EQ(list.SelectIndex(), 0);
    list.SelectItem(3, false);
    set.setCurIndex(1);
    EXPECT_EQ(list.SelectIndex(), 3);
    // Deleting stops at the last pencil although the set holds many other brushes.
    const int others = set.Count() - 5;
    int deleted = 0;
    while (list.DeleteItem(0, false)) ++deleted;
    EXPECT_EQ(deleted, 4);
    EXPECT_EQ(set.Count(), others + 1);
    EXPECT_TRUE(set.check());
}

TEST_F(PresetListTest, MovesInsideAListAndCopiesBetweenLists)
{
    CPenMethodMngr a, b;
    ASSERT_TRUE(a.makeDefault());
    ASSERT_TRUE(b.makeDefault());
    TPenMethodListView la, lb;
    la.setSupportCommand(lvcSelect | lvcMove | lvcDuplicate | lvcDrag | lvcDrop);
    lb.setSupportCommand(lvcSelect | lvcMove | lvcDuplicate | lvcDrag | lvcDrop);
    la.Attach(&a);
    lb.Attach(&b);
    const int n = a.Count();
    const std::string name0 = a.getObj(0)->Name(), name1 = a.getObj(1)->Name();
    ASSERT_NE(name0, name1);
    ASSERT_TRUE(la.MoveItem(3, 0, false));
    EXPECT_EQ(a.Count(), n);
    EXPECT_EQ(a.getObj(0)->Name(), name1);
    EXPECT_EQ(a.getObj(2)->Name(), name0);
    EXPECT_EQ(la.SelectIndex(), 2);
    // A copy into the other list: a new brush there (own id, same name), nothing gone here.
    ASSERT_TRUE(la.DuplicateItem(&lb, 1, 2, false));
    EXPECT_EQ(a.Count(), n);
    ASSERT_EQ(b.Count(), n + 1);
    EXPECT_EQ(b.getObj(1)->Name(), a.getObj(2)->Name());
    EXPECT_NE(b.getObj(1)->ID(), a.getObj(2)->ID());
    EXPECT_EQ(lb.SelectIndex(), 1);
    EXPECT_TRUE(b.Modified());
}

TEST_F(PresetListTest, ACopyIntoAListOfAnotherKindIsRefused)
{
    CPenMethodMngr brushes;
    ASSERT_TRUE(brushes.makeDefault());
    TSwatchMngr swatches;
    ASSERT_TRUE(swatches.MakeDefault());
    CGradMngr grads(false);
    ASSERT_TRUE(grads.makeDefault());
    CToneMngr tones;
    ASSERT_TRUE(tones.makeDefault());
    CPenShapeMngr nibs;
    ASSERT_TRUE(nibs.makeDefault());
    TPenMethodListView lb;
    TSwatchListView ls;
    TGradientListView lg;
    TToneListView lt;
    TPenNibListView ln;
    lb.Attach(&brushes);
    ls.Attach(&swatches);
    lg.Attach(&grads);
    lt.Attach(&tones);
    ln.Attach(&nibs);
    TkVListView* lists[] = {&lb, &ls, &lg, &lt, &ln};
    const int counts[] = {brushes.Count(), swatches.ItemCount(), grads.Count(), tones.Count(), nibs.Count()};
    for (TkVListView* from : lists) {
        for (TkVListView* to : lists) {
            if (from != to) {
                EXPECT_FALSE(from->DuplicateItem(to, 0, 0, false));
            }
        }
    }
    EXPECT_EQ(brushes.Count(), counts[0]);
    EXPECT_EQ(swatches.ItemCount(), counts[1]);
    EXPECT_EQ(grads.Count(), counts[2]);
    EXPECT_EQ(tones.Count(), counts[3]);
    EXPECT_EQ(nibs.Count(), counts[4]);
    ls.Detach();
}

TEST_F(PresetListTest, SelectionAfterDeleteInEachList)
{
    TSwatchMngr swatches;
    ASSERT_TRUE(swatches.MakeDefault());
    CGradMngr grads(false);
    ASSERT_TRUE(grads.makeDefault());
    CToneMngr tones;
    ASSERT_TRUE(tones.makeDefault());
    for (int i = 0; i < 4; ++i) {
        grads.duplicateGrad(i % 2);
        grads.getGrad(grads.Count() - 1)->getColorSlotGroup().setName("g" + std::to_string(i));
        tones.duplicateTone(i % 2);
        tones.changeName(tones.Count() - 1, "t" + std::to_string(i));
    }
    TSwatchListView ls;
    TGradientListView lg;
    TToneListView lt;
    ls.setSupportCommand(lvcSelect | lvcDelete);
    lg.setSupportCommand(lvcSelect | lvcDelete);
    lt.setSupportCommand(lvcSelect | lvcDelete);
    ls.Attach(&swatches);
    lg.Attach(&grads);
    lt.Attach(&tones);
    for (TkVListView* l : {static_cast<TkVListView*>(&ls), static_cast<TkVListView*>(&lg), static_cast<TkVListView*>(&lt)}) {
        const int32_t n = l->GetItemCount();
        ASSERT_GE(n, 4);
        // The selected last row goes: the new last row is selected.
        l->SelectItem(n - 1, false);
        ASSERT_TRUE(l->DeleteItem(n - 1, false));
        EXPECT_EQ(l->SelectIndex(), n - 2);
        // A row above the selection goes: the same item stays selected, one row up.
        const std::string name = l->GetItemName(2);
        l->SelectItem(2, false);
        ASSERT_TRUE(l->DeleteItem(0, false));
        EXPECT_EQ(l->SelectIndex(), 1);
        EXPECT_EQ(l->GetItemName(1), name);
    }
    ls.Detach();
}

TEST_F(PresetListTest, SwatchPutTakesTheOwnersColourAndSelectsIt)
{
    TSwatchMngr swatches;
    ASSERT_TRUE(swatches.MakeDefault());
    TSwatchListView ls;
    ls.setSupportCommand(lvcSelect | lvcAppend);
    ls.Attach(&swatches);
    const int n = swatches.ItemCount();
    ls.OnPutItem = [](TColor32& c) { c = MakeColor32(30, 20, 10, 255); };  // blue, green, red
    ASSERT_TRUE(ls.PutItem(-1, false));
    ASSERT_EQ(swatches.ItemCount(), n + 1);
    EXPECT_EQ(ls.SelectIndex(), n);
    const TColor32 c = ls.SelectColor();
    EXPECT_EQ(c.r, 10);
    EXPECT_EQ(c.g, 20);
    EXPECT_EQ(c.b, 30);
    EXPECT_EQ(ls.GetItemName(n), "R 010, G 020, B 030");
    EXPECT_TRUE(swatches.Modified());
    // The list lets go of a set it was given and keeps an empty one of its own.
    EXPECT_EQ(ls.Detach(), &swatches);
    EXPECT_EQ(ls.GetItemCount(), 0);
}

TEST_F(PresetListTest, NibNamesAndTheLastNibStays)
{
    CPenShapeMngr nibs;
    ASSERT_TRUE(nibs.makeDefault());
    TPenNibListView ln;
    ln.setSupportCommand(lvcSelect | lvcDelete);
    ln.Attach(&nibs);
    char expect[96];
    std::snprintf(expect, sizeof expect, "半径 %0.4gpx, 最小 %0.0f%%", double(nibs.getObj(0)->RealRadius()),
                  double(nibs.getObj(0)->getPenParam().radiusMin) / 10.0);
    EXPECT_EQ(ln.GetItemName(0), expect);
    TPenNibListView none;
    EXPECT_EQ(none.GetItemName(0), "未定義");
    while (ln.DeleteItem(0, false)) {
    }
    EXPECT_EQ(nibs.Count(), 1);
}

TEST_F(PresetListTest, NibAliasRowShiftsTheSetAndStaysOutOfIt)
{
    CPenShapeMngr nibs;
    ASSERT_TRUE(nibs.makeDefault());
    while (nibs.Count() < 5) nibs.insertShape(nibs.Count(), std::make_unique<CPenShapeObj>());
    TPenNibListView ln;
    ln.setSupportCommand(lvcSelect | lvcDelete | lvcDrag | lvcDrop);
    ln.Attach(&nibs);
    ln.SelectItem(3, false);
    const int n = nibs.Count();
    // The same nib stays selected at its shifted row, both ways.
    ln.setUseAlias(true);
    EXPECT_EQ(ln.GetItemCount(), n + 1);
    EXPECT_EQ(ln.SelectIndex(), 4);
    EXPECT_EQ(ln.GetItemRef(4), nibs.getObj(3));
    ln.setUseAlias(false);
    EXPECT_EQ(ln.SelectIndex(), 3);
    ln.setUseAlias(true);

    // The working nib: its own row, selected apart from the set, never renamed, moved or deleted.
    CPenShapeObj brushNib;
    brushNib.copy(*nibs.getObj(1));
    ln.SetAlias(brushNib, true);
    EXPECT_TRUE(ln.AliasSelected());
    EXPECT_EQ(ln.SelectIndex(), -1);
    EXPECT_EQ(ln.GetSelectItemRef(), ln.Alias());
    EXPECT_EQ(nibs.getCurIndex(), 3);
    EXPECT_EQ(ln.GetItemType(0), kAllItemRestrictions);
    EXPECT_FALSE(ln.CanDeleteItem(0));
    EXPECT_FALSE(ln.InsertItem(0, std::make_unique<CPenShapeObj>(), false));
    EXPECT_EQ(nibs.Count(), n);
    ln.SelectItem(2, false);
    EXPECT_FALSE(ln.AliasSelected());
    EXPECT_EQ(nibs.getCurIndex(), 1);
    EXPECT_EQ(ln.GetSelectItemRef(), nibs.getObj(1));
    // Deleting stops with one nib of the set left beside the working nib.
    while (ln.DeleteItem(1, false)) {
    }
    EXPECT_EQ(nibs.Count(), 1);
    EXPECT_EQ(ln.GetItemCount(), 2);
}

}  // namespace

namespace {

TEST_F(PresetListTest, NewSwatchColoursComeFromTheColourDialog)
{
    TSwatchMngr palette;
    TSwatchListView list;
    list.setSupportCommand(lvcSelect | lvcAppend);
    list.Attach(&palette);
    const auto real = TSwatchListView::PickColor;
    // The real dialog, accepted as it opens: it starts at the colour given.
    QTimer::singleShot(0, [] {
        auto* dlg = dynamic_cast<TColorPickerForm*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        EXPECT_EQ(PickerValueToColor32(dlg->Value(), 255).bgra, MakeColor32(30, 20, 10, 255).bgra);
        dlg->accept();
    });
    ASSERT_TRUE(list.CreateItem(MakeColor32(30, 20, 10, 255), true));
    ASSERT_EQ(palette.ItemCount(), 1);
    EXPECT_EQ(list.GetItemColor(0).bgra, MakeColor32(30, 20, 10, 255).bgra);
    // A cancelled dialog adds nothing; an edited swatch keeps its place and takes the colour.
    TColor32 offered{};
    TSwatchListView::PickColor = [&](TColor32& c, bool) {
        offered = c;
        return false;
    };
    EXPECT_FALSE(list.CreateItem(true));
    EXPECT_EQ(offered.bgra, MakeColor32(0, 0, 0, 255).bgra);
    EXPECT_EQ(palette.ItemCount(), 1);
    ASSERT_TRUE(list.InsertItem(1, MakeColor32(1, 2, 3, 255), false));
    TSwatchListView::PickColor = [](TColor32& c, bool) {
        c = MakeColor32(9, 8, 7, 0);
        return true;
    };
    ASSERT_TRUE(list.EditItemValue(0));
    EXPECT_EQ(list.GetItemColor(0).bgra, MakeColor32(9, 8, 7, 255).bgra);
    EXPECT_EQ(list.GetItemColor(1).bgra, MakeColor32(1, 2, 3, 255).bgra);
    EXPECT_TRUE(palette.Modified());
    TSwatchListView::PickColor = real;
    list.Detach();
}

// The nib list's preview with its drawing open to the test.
struct TNibPreviews : TPenNibListView {
    using TPenNibListView::DrawPreviewIcon;
};

TEST_F(PresetListTest, AShrunkNibShowsItsRadiusOnALightOvalInTheCorner)
{
    CPenShapeMngr nibs;
    ASSERT_TRUE(nibs.makeDefault());
    int32_t big = -1;
    for (int32_t i = 0; i < nibs.Count() && big < 0; ++i)
        if (nibs.getObj(i)->RealRadius() >= 20.0f) big = i;
    ASSERT_GE(big, 0);
    TNibPreviews view;
    view.Attach(&nibs);
    const TColor32 face = SysColor32BtnFace;
    // Pixels of the bottom-right quarter lighter than the face: only the oval makes any.
    const auto lighter = [&](bool drawRadius) {
        view.setDrawRadius(drawRadius);
        TMemoryGraphic img(25, 25, face);
        img.Clear();
        view.DrawPreviewIcon(img, {0, 0, 25, 25}, big, TListViewItemStatus{});
        int n = 0;
        for (int32_t y = 13; y < 25; ++y)
            for (int32_t x = 13; x < 25; ++x) {
                const TColor32 c = img.GetPixel(x, y);
                if (c.r + c.g + c.b > face.r + face.g + face.b) ++n;
            }
        // The corner pixel lies under the oval's box but outside the oval.
        EXPECT_EQ(img.GetPixel(24, 24).bgra & 0xFFFFFFu, face.bgra & 0xFFFFFFu);
        return n;
    };
    EXPECT_GT(lighter(true), 10);
    EXPECT_EQ(lighter(false), 0);
}

}  // namespace
