/*
 * Checks single nibs, CPenShapeObj, and the set that holds them, CPenShapeMngr. Attaching an image
 * gives a nib its zoom range, zoom and radius, and copying carries these settings to another nib.
 * The set keeps its current index in step with deletions, records whether it was modified and
 * reports changes through one callback.
 */
#include "brush/pen_shape.h"

#include <gtest/gtest.h>

#include "image/channel.h"

namespace {

TEST(PenShapeObj, ImageZoomRangeFollowsTheImageSize) {
    struct Case {
        int w, h, min, max, zoom;
    };
    // In these cases the minimum is 400 / w and the maximum 51200 / h, at most 500, both cut to
    // whole numbers: 8 x 1000 gives 50 and 51. The zoom is 100 brought into that range. For 2 x
    // 300 the limits cross, 200 over 170, and the minimum wins.
    for (const Case& c : {Case{8, 1000, 50, 51, 51}, Case{3, 3, 133, 500, 133}, Case{2, 300, 200, 170, 200}, Case{64, 64, 6, 500, 100}}) {
        CPenShapeObj nib;
        TChannel ch(c.w, c.h);
        ASSERT_TRUE(nib.setImage(ch, true));
        EXPECT_TRUE(nib.hasImage());
        EXPECT_EQ(nib.ZoomRange().min, c.min) << c.w << "x" << c.h;
        EXPECT_EQ(nib.ZoomRange().max, c.max) << c.w << "x" << c.h;
        EXPECT_EQ(nib.getZoomRate(), c.zoom) << c.w << "x" << c.h;
        EXPECT_EQ(nib.getPenParam().radius, c.zoom * 100);
        EXPECT_EQ(nib.ImageR(), std::max(c.w, c.h));
    }
    CPenShapeObj nib;
    TChannel ch(2, 300);
    nib.setImage(ch, true);
    // With the limits crossed no value satisfies both, so each change is refused, even to the
    // current 200.
    for (int v : {150, 170, 185, 200, 250}) EXPECT_FALSE(nib.changeZoom(v)) << v;
    TChannel empty;
    // A refused image leaves the earlier one attached.
    EXPECT_FALSE(nib.setImage(empty, true));
    EXPECT_TRUE(nib.hasImage());
}

TEST(PenShapeObj, IdentitiesAndCopies) {
    CPenShapeObj a;
    CPenShapeObj b;
    // Identities are handed out in order of construction, so nothing may be created between a and
    // b.
    EXPECT_EQ(b.ID(), a.ID() + 1);
    SPenShapeData data;
    data.penParam = SPenParam{2500, 500, 300, 600};
    a.setData(data);
    const int32_t bId = b.ID();
    ASSERT_TRUE(b.copy(a));
    EXPECT_EQ(b.ID(), bId);  // a standard copy keeps the target's identity
    EXPECT_TRUE(PenParamEqual(b.getPenParam(), data.penParam));

    TChannel ch(10, 20);
    ASSERT_TRUE(a.setImage(ch, true));
    a.changeZoom(150);
    ASSERT_TRUE(b.copy(a));
    EXPECT_NE(b.ID(), bId);  // attaching the image gives a new identity
    EXPECT_EQ(b.getZoomRate(), 150);
    // 150 % of half the longer side: 1.5 * 20 / 2 is 15.
    EXPECT_FLOAT_EQ(b.RealRadius(), 1.5f * 20 / 2);

    CPenShapeObj disabled;
    // A nib given neither data nor an image cannot be copied from.
    EXPECT_FALSE(b.copy(disabled));
    b.clearImage();
    EXPECT_FALSE(b.hasImage());
    // Clearing the image sets the radius to 1000; the 2500 copied earlier does not come back.
    EXPECT_EQ(b.getPenParam().radius, 1000);
}

TEST(PenShapeObj, FormerAirMapConversions) {
    CPenShapeObj nib;
    nib.setFormerData(TkV2PenAttr{ABMAP_FLAT90, false});
    nib.ConvertToNewAirMapType();
    EXPECT_EQ(nib.getGradeMap().mapType, GMAP_ROUNDTOP);
    EXPECT_EQ(nib.getGradeMap().flatRate, 1000);
    nib.setFormerData(TkV2PenAttr{ABMAP_PINTOP, false});
    nib.ConvertToNewAirMapType();
    EXPECT_EQ(nib.getGradeMap().mapType, GMAP_PINTOP);
    EXPECT_EQ(nib.getGradeMap().flatRate, 0);
    // The second member overrides the map type: the same ABMAP_PINTOP now turns into a round top.
    nib.setFormerData(TkV2PenAttr{ABMAP_PINTOP, true});
    nib.ConvertToNewAirMapType();
    EXPECT_EQ(nib.getGradeMap().mapType, GMAP_ROUNDTOP);
}

TEST(PenShapeMngr, DefaultsIndicesAndEvents) {
    CPenShapeMngr set;
    int events = 0;
    set.setOnChange([&] { ++events; });
    ASSERT_TRUE(set.makeDefault());
    EXPECT_EQ(set.Count(), 7);
    EXPECT_FALSE(set.Modified());
    EXPECT_EQ(set.getCurIndex(), 0);
    SPenShapeData d;
    ASSERT_TRUE(set.getData(6, d));
    EXPECT_EQ(d.gradeMap.mapType, GMAP_CIRCLE);
    EXPECT_EQ(d.penParam.radius, 2500);
    EXPECT_EQ(d.penParam.radiusMin, 600);
    ASSERT_TRUE(set.getData(1, d));
    EXPECT_EQ(d.gradeMap.flatRate, 1000);
    EXPECT_EQ(d.penParam.radiusMin, 333);

    events = 0;
    // -1 selects nothing. setCurIndex answers false for it but still reports the change, whereas
    // setCurIndexEx answers true.
    EXPECT_FALSE(set.setCurIndex(-1));
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(set.setCurIndexEx(-1));
    set.setCurIndex(6);
    // The last nib is current when it is deleted, so the index moves back to 5, the new last one.
    // A second delete of 6 is then out of range.
    EXPECT_TRUE(set.deleteShape(6));
    EXPECT_EQ(set.getCurIndex(), 5);
    EXPECT_TRUE(set.Modified());
    EXPECT_FALSE(set.deleteShape(6));
    const int dup = set.appendShapeDup(set.getObj(0));
    ASSERT_EQ(dup, 6);
    EXPECT_NE(set.getObj(6)->ID(), set.getObj(0)->ID());
    EXPECT_EQ(set.appendShapeDup(nullptr), -1);
    EXPECT_EQ(set.insertShape(9, std::make_unique<CPenShapeObj>()), -1);
    // reset() answers with the number of nibs it removed.
    EXPECT_EQ(set.reset(), 7);
    EXPECT_EQ(set.getCurIndex(), -1);
    CPenShapeMngr one;
    one.appendShape(SPenShapeData{});
    one.setCurIndex(0);
    one.deleteShape(0);
    EXPECT_EQ(one.getCurIndex(), -1);
    events = 0;
    set.setLastPath("a.psh");
    // Setting the same path again reports nothing.
    set.setLastPath("a.psh");
    EXPECT_EQ(events, 1);
}

}  // namespace
