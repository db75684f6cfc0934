/*
 * Builds nib coverage with CPenShape and reads it back cell by cell, then checks the lookup of the
 * mode icons. The shape keeps a pointer to a falloff table owned by the test; a change to the
 * table reaches the final map at the next build or updateGradeMap(). Radii, offsets and densities
 * are 16.16 numbers, with full density 255 stored as 0xFF0000.
 */
#include "brush/pen_shape_map.h"

#include <gtest/gtest.h>

#include "brush/engine_records.h"
#include "brush/mode_icons.h"
#include "brush/pen_shape.h"
#include "image/channel.h"
#include "image/tmtc.h"

namespace {

// Converts to 16.16. The cast cuts toward zero, so 10.3 becomes 675020 and not 675021; values from
// 32768 up do not fit.
constexpr int32_t F(double v) { return static_cast<int32_t>(v * 65536.0); }

TEST(PenShapeMap, RadiusQuantisationAndSupersampling) {
    const struct {
        double in, out;
    } radii[] = {{10.3, 10.0}, {4.3, 4.25}, {2.3, 2.25}, {0.0, 1.0 / 16.0}, {0.1, 1.0 / 16.0}, {12.9, 12.5}};
    // Radii are rounded down, in coarser steps as they grow: 4.3 keeps a quarter and becomes 4.25,
    // while 12.9 falls to 12.5 instead of 12.75. Zero is raised to 1/16, so a radius never
    // vanishes.
    for (const auto& r : radii) EXPECT_EQ(CPenShape::QuantiseRadius(F(r.in)), F(r.out)) << r.in;
    const struct {
        int side, rate;
    } rates[] = {{1, 2}, {2, 2}, {3, 3}, {6, 5}, {7, 4}, {8, 2}, {25, 2}, {26, 1}, {49, 1}, {50, 1}};
    // The rate does not simply fall with size: in this list it climbs to 5 at side 6, drops to 2
    // at side 8 and is 1 from side 26 on.
    for (const auto& r : rates) EXPECT_EQ(CPenShape::SupersampleRate(r.side), r.rate) << r.side;
}

TEST(PenShapeMap, RoundNibMapsAreReusedAndRefusedBeyondRange) {
    CGradeMapObj table(2048);
    CPenShape shape(&table);
    shape.switchAreaMap(true);
    ASSERT_TRUE(shape.buildRound(F(4.3)));
    EXPECT_EQ(shape.Radius(), F(4.25));
    // Held by value, so that it can be compared with the shape's maps after later builds.
    const SCoverageMap before = shape.FinalMapData();
    // The centre cell is full, the corners empty.
    EXPECT_GT(shape.getValueCenter(0, 0), 0xE00000);
    EXPECT_EQ(shape.getValueCenter(F(-5.5), F(-5.5)), 0);
    EXPECT_TRUE(shape.buildRound(F(4.4)));  // the same quantised radius: kept
    EXPECT_EQ(shape.FinalMapData().cells, before.cells);
    // A flatter falloff changes only the final map.
    const SCoverageMap area = shape.AreaMapData();
    table.setParam(SGradeMapParam{GMAP_LINEAR, 1000, 0});
    ASSERT_TRUE(shape.updateGradeMap());
    EXPECT_EQ(shape.AreaMapData().cells, area.cells);
    EXPECT_NE(shape.FinalMapData().cells, before.cells);
    EXPECT_FALSE(shape.buildRound(F(512.5)));
    // A refused build also disables the shape, so the map of the earlier radius does not pass for
    // the new one.
    EXPECT_FALSE(shape.isEnable());
    EXPECT_FALSE(shape.makeCircleMap(F(10), F(10), F(600), true));
}

TEST(PenShapeMap, HardEdgesWithoutTheAreaMap) {
    CGradeMapObj table(2048);
    table.setParam(SGradeMapParam{GMAP_LINEAR, 1000, 0});  // full strength to the rim
    CPenShape shape(&table);
    ASSERT_TRUE(shape.buildRound(F(3.0)));
    // Inside the radius every cell is full; outside the falloff's last entry (full here) holds.
    for (int32_t v : shape.FinalMapData().cells) EXPECT_EQ(v, 0xFF0000);
    shape.switchAreaMap(true);
    ASSERT_TRUE(shape.buildRound(F(3.0)));
    int partial = 0;
    for (int32_t v : shape.FinalMapData().cells) partial += v > 0 && v < 0xFF0000;
    EXPECT_GT(partial, 0);
}

TEST(PenShapeMap, RealTimeDiscOnAPixelCentre) {
    CGradeMapObj table(2048);
    table.setParam(SGradeMapParam{GMAP_LINEAR, 1000, 0});
    CPenShape shape(&table);
    shape.switchAreaMap(true);
    // The disc covers 3.5 to 7.5 in x: half of pixel 3, all of 4, 5 and 6, and half of 7. Pixel 8,
    // at offset 3, lies outside.
    ASSERT_TRUE(shape.makeCircleMap(F(5.5), F(5.5), F(2.0), true));
    EXPECT_EQ(shape.Rate(), 1);
    // Pixel centres relative to the dab: the middle row reads 0.5, 1, 1, 1, 0.5 of full density.
    const int32_t expect[5] = {0x7F8000, 0xFF0000, 0xFF0000, 0xFF0000, 0x7F8000};
    for (int i = -2; i <= 2; ++i) EXPECT_EQ(shape.getValueCenter(F(i), 0), expect[i + 2]) << i;
    EXPECT_EQ(shape.getValueCenter(F(3), 0), 0);
}

TEST(PenShapeMap, RotatedImageNibBoxHoldsBothDiagonals) {
    CGradeMapObj table(2048);
    CPenShape shape(&table);
    shape.switchAreaMap(true);
    CPenShapeObj nib;
    TChannel img(20, 10);
    img.PixelFill(0);  // all ink
    ASSERT_TRUE(nib.setImage(img, true));
    SPenParam pp = nib.getPenParam();
    // Angles are in tenths of a degree, so 450 is 45 degrees.
    pp.degree = 450;
    nib.__PenParam(pp);
    ASSERT_TRUE(shape.buildImage(&nib, true));
    // Half extents of a 20 x 10 image turned by 45 degrees: (10 + 5) / sqrt 2 = 10.6 on both axes.
    EXPECT_GE(shape.ShapeSize().x, F(10.6));
    EXPECT_GE(shape.ShapeSize().y, F(10.6));
    EXPECT_GT(shape.getValueCenter(0, 0), 0);
    EXPECT_FALSE(shape.buildImage(nullptr, true));
}

TEST(PenShapeMap, ModeIconsDecodeAndShareTheBlurPicture) {
    for (int i = 0; i <= 8; ++i) {
        const TMTC* icon = IconA(i);
        ASSERT_NE(icon, nullptr) << i;
        EXPECT_EQ(icon->Width(), 32);
        EXPECT_EQ(icon->Height(), 32);
    }
    // Pointers are compared, not pictures: indices 2 and 4 hand out the same object.
    EXPECT_EQ(IconA(4), IconA(2));
    EXPECT_NE(IconA(0), IconA(1));
    ASSERT_NE(IconB(0), nullptr);
    // An index outside the range answers null. IconA accepts 0 to 8, IconB here only 0.
    EXPECT_EQ(IconA(-1), nullptr);
    EXPECT_EQ(IconA(9), nullptr);
    EXPECT_EQ(IconB(1), nullptr);
}

}  // namespace
