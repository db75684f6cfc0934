// Sliders, tabs, item pickers and their drop-downs on the offscreen platform.
#include <gtest/gtest.h>

#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include "controls/ui/glyph_label.h"
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/item_dropdowns.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/qt_graphic.h"
#include "controls/ui/tab_strip.h"
#include "document/layer_blend_table.h"
#include "tests/qt_app.h"

namespace {

// A press becomes a position by its distance along the track, or by its angle on a dial. The bar
// is 109 long so that the travel is 100 pixels starting at 3, which keeps the expected values easy
// to work out: x = 53 gives (53 - 3) / 100 = 0.5.
TEST(GraphicTrackbar, PositionFromPoints)
{
    TestApp();
    QWidget parent;
    parent.resize(300, 200);
    TGraphicTrackbar h(&parent);
    h.resize(109, 14);
    parent.show();
    struct Case {
        int x;
        float pos;
    };
    // The last two points lie outside the widget. QTest delivers them to it all the same, and they
    // must clamp to the ends instead of running past 0 or 1.
    for (const Case c : {Case{3, 0.0f}, Case{53, 0.5f}, Case{103, 1.0f}, Case{150, 1.0f}, Case{-5, 0.0f}}) {
        QTest::mousePress(&h, Qt::LeftButton, {}, QPoint(c.x, 5));
        QTest::mouseRelease(&h, Qt::LeftButton, {}, QPoint(c.x, 5));
        EXPECT_FLOAT_EQ(h.Position(), c.pos) << c.x;
    }
    TGraphicTrackbar v(&parent);
    v.setOrientation(gtVertical);
    v.resize(14, 109);
    v.show();
    // A vertical bar counts upwards, so the top of the travel is 1 and the bottom 0. The button
    // stays down between the press and the move, which makes the move a drag; the release ends it.
    QTest::mousePress(&v, Qt::LeftButton, {}, QPoint(5, 3));
    EXPECT_FLOAT_EQ(v.Position(), 1.0f);
    QTest::mouseMove(&v, QPoint(5, 105));
    EXPECT_FLOAT_EQ(v.Position(), 0.0f);
    QTest::mouseRelease(&v, Qt::LeftButton, {}, QPoint(5, 105));

    TGraphicTrackbar dial(&parent);
    dial.setOrientation(gtClockWise);
    dial.resize(32, 32);
    dial.show();
    // The dial is 32 by 32 with its centre near (16, 16), so the points used below are 14 pixels
    // from the centre, straight along one axis. The release ends the drag before the position is
    // read.
    auto at = [&](int x, int y) {
        QTest::mousePress(&dial, Qt::LeftButton, {}, QPoint(x, y));
        QTest::mouseRelease(&dial, Qt::LeftButton, {}, QPoint(x, y));
        return dial.Position();
    };
    EXPECT_FLOAT_EQ(at(16, 2), 0.5f);   // straight up
    EXPECT_FLOAT_EQ(at(30, 16), 0.75f);  // right
    // The turn starts and ends straight down, going clockwise: up is half a turn, right three
    // quarters. At the seam 0 and 1 meet, so rounding may put the press on either side and both
    // are accepted.
    const float below = at(16, 30);
    EXPECT_TRUE(below < 0.01f || below > 0.99f);

    // Writing: clamped before the filter; the current position raises nothing.
    int changes = 0;
    // The last press, at x = -5, left the bar at 0. Writing 1.5 therefore moves it to 1 and
    // reports once, while the following 1.0 equals what is already held.
    h.OnChange = [&] { ++changes; };
    h.setPosition(1.5f);
    EXPECT_FLOAT_EQ(h.Position(), 1.0f);
    EXPECT_EQ(changes, 1);
    h.setPosition(1.0f);
    EXPECT_EQ(changes, 1);
    // The two filters undo each other: 0.5 squared is 0.25, and the root of 0.25 is 0.5 again. A
    // pair that are not inverses would make the position read back differ from the one written.
    h.OnInFilter = [](float& p) { p = p * p; };
    h.OnOutFilter = [](float& p) { p = std::sqrt(p); };
    h.setPosition(0.5f);
    EXPECT_EQ(changes, 2);
    EXPECT_NEAR(h.Position(), 0.5f, 1e-6f);
}

TEST(LabeledGraphicTrackbar, MinimumWidthShowsABarAtZero)
{
    TestApp();
    QWidget parent;
    TLabeledGraphicTrackbar t(&parent);
    t.resize(120, 24);
    parent.show();
    t.setMinimumWidth(40);
    t.setPosition(0.0f);
    t.setPosition(0.0f);
    // Along the middle row: the bar colours up to the split, the background beyond.
    const TMemoryGraphic& img = t.Image();
    // At position 0 the bar still takes its minimum width of 40. Counted from x = 4, 20 pixels in
    // is inside that bar and 60 pixels in is past its end.
    const TColor32 inBar = img.GetPixel(4 + 20, 8), beyond = img.GetPixel(4 + 60, 8);
    EXPECT_NE(inBar.bgra, beyond.bgra);
    // The mask drops the alpha byte, so the colours alone are compared.
    EXPECT_EQ(beyond.bgra & 0xFFFFFF, SysColor32BtnFace.bgra & 0xFFFFFF);
}

TEST(GraphicTabControl, TabsCloseUpWhenTheStripIsNarrow)
{
    TestApp();
    QWidget parent;
    TGraphicTabControl tabs(&parent);
    tabs.resize(150, 20);
    parent.show();
    for (int i = 0; i < 5; ++i) tabs.AddTab("ツール" + std::to_string(i));
    tabs.setActiveIndex(2);
    // The tab width depends on the font, so it is measured instead of fixed. Tabs start at 4 and
    // overlap their neighbour by 9 pixels. With a width of 50, for example, the steps are 41 and
    // the fifth tab would naturally start at 4 + 4 * 41 = 168.
    const int w = tabs.Tab(0).Image(0).Width();
    int x = 4;
    std::vector<int> natural;
    for (int i = 0; i < 5; ++i) {
        natural.push_back(x);
        x += w - 9;
    }
    // The strip needs 38 pixels after the last step. With the width of 50 that is 209 + 38 - 150 =
    // 97 too many, so the last tab would move from 168 to 71 while the first stays at 4. Without
    // an overflow there would be nothing to close up, hence the assertion.
    const int overflow = x + 38 - 150;
    ASSERT_GT(overflow, 0);
    EXPECT_EQ(tabs.Tab(0).Left, natural[0]);
    EXPECT_EQ(tabs.Tab(4).Left, natural[4] - overflow);  // the last moves by the whole overflow
    // A click on a tab makes it active; the frame alone selects nothing.
    int changes = 0;
    tabs.OnChange = [&] { ++changes; };
    // Tab 2 was made active before the handler was set, so this click is a real change and the one
    // report counted. Six pixels from its left edge the point is on the first tab.
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, QPoint(tabs.Tab(0).Left + 6, 10));
    EXPECT_EQ(tabs.ActiveIndex(), 0);
    EXPECT_EQ(changes, 1);
    // There is no tab 9; removing it is refused with -1.
    EXPECT_EQ(tabs.RemoveTab(9), -1);
}

// The star belongs to the caption alone. The path is kept without it, so clearing the flag brings
// back the exact text.
TEST(PathLabel, ModifiedMark)
{
    TestApp();
    TPathLabel l;
    l.setPath("/home/u/絵/a.kvi");
    EXPECT_EQ(l.Caption(), "/home/u/絵/a.kvi");
    l.setModified(true);
    EXPECT_EQ(l.Caption(), "/home/u/絵/a.kvi*");
    l.setModified(false);
    EXPECT_EQ(l.Caption(), "/home/u/絵/a.kvi");
}

TEST(PathLabel, ALongPathKeepsTheFileNameWholeAfterAnEllipsis)
{
    TestApp();
    const QFontMetrics fm(DefaultUIQFont());
    const QString ellipsis(QChar(0x2026));
    const QString path = "/home/u/pictures/projects/2026/winter/a.kvi*";
    // The limits are measured with the font that ElidePath is given, so the cases hold whatever
    // font the platform supplies. One pixel less than the full width is enough to force a cut.
    const int all = fm.horizontalAdvance(path), name = fm.horizontalAdvance(ellipsis + "/a.kvi*");
    const struct {
        const char* what;
        QString text;
        int width;
        QString starts, ends;  // what the result starts and ends with
    } cases[] = {
        {"fits: unchanged", path, all, path, path},
        {"the folders give way from their end", path, all - 1, "/home/u/", ellipsis + "/a.kvi*"},
        {"only the name is left", path, name, ellipsis + "/a.kvi*", ellipsis + "/a.kvi*"},
        {"a name too long by itself is cut at its end", path, name - 2, ellipsis + "/", ellipsis},
        {"Windows separators count too", "C:\\work\\winter\\a.kvi", fm.horizontalAdvance("C:\\w") + name,
         "C:\\", ellipsis + "\\a.kvi"},
        {"no folder: shortened in the middle", "abcdefghijklmnopqrstuvwxyz", fm.horizontalAdvance("abcdefghij"), "ab",
         "yz"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const QString shown = ElidePath(fm, k.text, k.width);
        // The width is a hard limit in each case. Just the two ends of the text are compared,
        // because how many characters survive between them depends on the font.
        EXPECT_LE(fm.horizontalAdvance(shown), k.width) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(k.starts)) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(k.ends)) << shown.toStdString();
    }
}

TEST(ItemPicker, GroupsAndDownStates)
{
    TestApp();
    QWidget parent;
    TkVGlyphButton a(&parent), b(&parent), lone(&parent);
    a.setGeometry(0, 0, 27, 21);
    b.setGeometry(27, 0, 27, 21);
    lone.setGeometry(54, 0, 27, 21);
    // Sharing a nonzero index makes the two exclusive: pressing one raises the other. The third
    // button is left without a group.
    a.setGroupIndex(1);
    b.setGroupIndex(1);
    int downsA = 0;
    a.OnDown = [&] { ++downsA; };
    parent.show();
    QTest::mouseClick(&a, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_TRUE(a.Down());
    EXPECT_EQ(downsA, 1);
    QTest::mouseClick(&a, Qt::LeftButton, {}, QPoint(8, 8));  // pressed again: stays, reports again
    EXPECT_TRUE(a.Down());
    EXPECT_EQ(downsA, 2);
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_TRUE(b.Down());
    EXPECT_FALSE(a.Down());
    EXPECT_EQ(downsA, 2);  // raised by its sibling without its own report
    // The permission is given to one button but tested on the other, so it holds for the whole
    // group.
    a.setAllowAllUp(true);
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_FALSE(b.Down());  // may all be up: it goes up
    lone.setDown(true);
    EXPECT_FALSE(lone.Down());  // outside any group never down
    // Put down again first, so that the change of group has something to raise.
    b.setDown(true);
    b.setGroupIndex(2);
    EXPECT_FALSE(b.Down());  // a new group raises it
    // Tiny pickers keep a one-pixel icon part.
    TItemButton tiny(&parent);
    tiny.resize(1, 1);
    tiny.show();
    EXPECT_EQ(tiny.IconRect().width(), 1);
    EXPECT_EQ(tiny.IconRect().height(), 1);
}

TEST(ItemPicker, GlyphButtonMenuAndHoverLook)
{
    TestApp();
    QWidget parent;
    parent.resize(100, 40);
    TkVGlyphButton b(&parent);
    b.setGeometry(0, 0, 27, 21);
    b.setGlyphType(kgEraser5);
    b.setPickerType(ipIconDrop);
    QMenu menu;
    QAction* second = menu.addAction("2");
    b.PopupMenu = &menu;
    QAction* chosen = nullptr;
    bool popupDuring = false;
    // Stands in for running the menu, which would otherwise wait for a user. It notes whether the
    // button reports its popup as open during the call, and the action it returns counts as the
    // user's choice.
    SetMenuExecutor([&](QMenu& m, QPoint) {
        popupDuring = b.Popup();
        chosen = m.actions().value(0);
        return chosen;
    });
    parent.show();
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(b.DropRect().center()));
    EXPECT_TRUE(popupDuring);
    EXPECT_EQ(chosen, second);
    EXPECT_FALSE(b.Popup());
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(b.DropRect().center()));
    // The executor is global and this one refers to locals of the test, so it has to be removed
    // before they go out of scope.
    SetMenuExecutor(nullptr);
    // The icon part hovered takes the highlight look; leaving puts the plain one back.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&b, &leave);
    EXPECT_EQ(b.Hover(), 0);
    EXPECT_EQ(b.Image().GetPixel(2, 2).bgra, SysColor32BtnFace.bgra);
    // The events are built and sent by hand, so the hover state does not depend on where the
    // platform believes the pointer is. Hover holds one bit per part, and 0 means none.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 10), b.mapToGlobal(QPointF(5, 10)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&b, &move);
    EXPECT_EQ(b.Hover(), PartBit(ippIcon));
    EXPECT_EQ(b.Image().GetPixel(2, 2).bgra, SysColor32HighlightText.bgra);
}

TEST(ItemDropDowns, FigureAndBlendMenus)
{
    TestApp();
    QWidget parent;
    parent.resize(200, 40);
    TSubPaintDropDown fig(&parent);
    fig.setGeometry(0, 0, 40, 24);
    TBlendModeDropDown blend(&parent);
    blend.setGeometry(50, 0, 115, 16);
    parent.show();
    int figChanges = 0, blendChanges = 0;
    fig.OnChange = [&] { ++figChanges; };
    blend.OnChange = [&] { ++blendChanges; };
    QStringList seen;
    int pick = 0, checked = -1;
    // Separators are left out, so pick and checked count real entries. An index past the end
    // yields a null action, as if the menu had been dismissed. The checked index is not reset
    // between menus.
    SetMenuExecutor([&](QMenu& m, QPoint) {
        seen.clear();
        QList<QAction*> items;
        for (QAction* a : m.actions())
            if (!a->isSeparator()) items.push_back(a);
        for (int i = 0; i < items.size(); ++i) {
            seen.push_back(items[i]->text());
            if (items[i]->isChecked()) checked = i;
        }
        return items.value(pick);
    });
    pick = 4;  // rectangle
    QTest::mouseClick(&fig, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(seen.size(), 7);
    EXPECT_EQ(fig.SubPaintMode(), spmDrawRectangle);
    EXPECT_EQ(figChanges, 1);
    QTest::mouseClick(&fig, Qt::LeftButton, {}, QPoint(10, 10));  // the current one again
    EXPECT_EQ(figChanges, 1);
    EXPECT_EQ(checked, 4);

    pick = 0;
    QTest::mouseClick(&blend, Qt::LeftButton, {}, QPoint(10, 8));
    ASSERT_EQ(seen.size(), 22);  // a raster layer: no pass-through
    EXPECT_EQ(seen[0].toStdString(), GetBlendModeName(bmStandard));
    EXPECT_EQ(blendChanges, 0);  // the standard mode was current
    // A set's menu has one entry more, and it comes first. The same pick of 0 that meant the
    // standard mode before now selects pass-through, which is a change and is reported.
    blend.LayerType = ltSetBegin;
    QTest::mouseClick(&blend, Qt::LeftButton, {}, QPoint(10, 8));
    ASSERT_EQ(seen.size(), 23);
    EXPECT_EQ(blend.BlendMode(), bmPassThrough);
    EXPECT_EQ(blendChanges, 1);
    SetMenuExecutor(nullptr);
}

TEST(ItemDropDowns, AirMapToggleAndPopup)
{
    TestApp();
    QWidget parent;
    parent.resize(200, 60);
    TAirMapDropDown d(&parent);
    d.setGeometry(0, 0, 40, 24);
    parent.show();
    // With this type there is no popup: a click on the icon switches directly between flat and
    // circle.
    d.setAirMapType(pamtNo);
    EXPECT_EQ(d.PickerType(), ipIcon);
    QTest::mouseClick(&d, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(d.AirMap(), pamFlat);
    QTest::mouseClick(&d, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(d.AirMap(), pamCircle);

    d.setAirMapType(pamt4);
    d.setAirMap(pamLinear);
    int changes = 0;
    d.OnChange = [&] { ++changes; };
    // The press alone opens the popup, so its buttons can be used without a release first.
    QTest::mousePress(&d, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_NE(d.PopupForm(), nullptr);
    ASSERT_NE(d.MapButton(pamCircle), nullptr);
    EXPECT_TRUE(d.MapButton(pamLinear)->Down());
    QTest::mouseClick(d.MapButton(pamCircle), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(d.AirMap(), pamCircle);
    // The curve: the left half is no flatness, the top edge full lift.
    TAirMapControl* curve = d.CurveControl();
    QTest::mouseClick(curve, Qt::LeftButton, {}, QPoint(20, 4));
    EXPECT_EQ(curve->Flat(), 0.0f);
    EXPECT_EQ(curve->Add(), 1.0f);
    // The curve works from 0 to 1 and the drop-down in percent, hence 1 against 100.
    EXPECT_FLOAT_EQ(d.Add(), 100.0f);
    // Cancelled: the map and the values come back, and the change is reported.
    const int before = changes;
    QTest::keyClick(d.PopupForm(), Qt::Key_Escape);
    EXPECT_EQ(d.AirMap(), pamLinear);
    EXPECT_FLOAT_EQ(d.Add(), 0.0f);
    EXPECT_GT(changes, before);
    // The closed form is deleted later through a posted event. No event loop runs here, so the
    // deletion is delivered by hand before the pointer is expected to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(d.PopupForm(), nullptr);
}

TEST(GlyphLabel, DragsAHundredPixelsPerUnit)
{
    TestApp();
    QWidget parent;
    TkVGlyphLabel l(&parent);
    l.setGeometry(300, 0, 24, 24);
    parent.resize(400, 30);
    parent.show();
    float reported = 0;
    // The handler supplies the starting value through its reference. The drag then goes 250 pixels
    // to the left, 260 to 10, which takes 2.5 from 5.0.
    l.OnBeginDrag = [](float& p) { p = 5.0f; };
    l.OnEndDrag = [&](float p) { reported = p; };
    QTest::mousePress(&l, Qt::LeftButton, {}, QPoint(260, 5));
    QTest::mouseRelease(&l, Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_FLOAT_EQ(reported, 2.5f);
    l.setReadOnly(true);
    QTest::mousePress(&l, Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_FALSE(l.Dragging());
}

}  // namespace
