// The numbers of the size, resolution, JPEG, new-layer, properties, angle and amount dialogs,
// checked without a display.
#include <gtest/gtest.h>

#include "base/profile.h"
#include "base/resource_strings.h"
#include "brush/paint_mode_tables.h"
#include "controls/num_mngr.h"
#include "shell/image_size_model.h"
#include "shell/jpeg_option_model.h"
#include "shell/layer_dialog_values.h"
#include "shell/dialog_fields.h"
#include "shell/resolution_model.h"

namespace {

// Checks the arithmetic behind the document dialogs by calling the value functions and models
// directly, with no widget involved. The size, resolution and JPEG models are driven as a user
// would drive them: open, switch a unit or mode, set one field, then read the result and the
// linked fields. Within such a test the steps build on each other, because a model keeps its units
// and sizes between calls, so reordering them changes the expected numbers.
TEST(DialogFields, Rounding)
{
    // Halves go away from zero, so -2.5 becomes -3 rather than -2; adding 0.5 and flooring would
    // fail here.
    EXPECT_EQ(RoundPosition(-2.5), -3);
    EXPECT_EQ(RoundPosition(2.5), 3);
    EXPECT_EQ(RoundPosition(-2.4), -2);
    EXPECT_EQ(RoundField(71.5), 72);
    EXPECT_EQ(RoundField(71.49), 71);
    // Opacities in percent: 50 % is 127.5 + 0.5.
    const std::pair<double, int32_t> opac[] = {{0, 0}, {50, 128}, {100, 255}, {1, 3}, {99, 252}, {33.3, 85}};
    // The sum is truncated after the 0.5 is added: 99 % is 252.45 + 0.5 = 252.95, which gives 252.
    for (auto [pct, op] : opac) EXPECT_EQ(PercentToOpaque(pct), op) << pct;
    // All 256 opacities must survive the trip through percent, otherwise showing a layer's opacity
    // and reading it back would alter it.
    for (int32_t o = 0; o <= 255; ++o) EXPECT_EQ(PercentToOpaque(OpaqueToPercent(o)), o) << o;
}

TEST(ImageSizeDialog, AnchorsReachTheDocumentColumnByColumn)
{
    EXPECT_EQ(AnchorToPgType(ispRightTop), pgtTR);
    EXPECT_EQ(AnchorToPgType(ispLeftBottom), pgtBL);
    EXPECT_EQ(AnchorToPgType(ispCenterMiddle), pgtC);
    EXPECT_EQ(AnchorToPgType(ispCenterTop), pgtT);
    EXPECT_EQ(AnchorToPgType(ispRightMiddle), pgtR);
    // The picker of 84 x 84: three columns and rows of cells, every cell hit at its centre,
    // a point on the frame picks the last cell.
    const auto cells = AnchorCells(84, 84);
    // The cells divide the 80 pixels inside a 2-pixel frame: 80 / 3 puts the inner edges at 28.67
    // and 55.33, cut to 28 and 55. Neighbours share an edge value, so the first cell is 26 wide
    // and the other two 27.
    EXPECT_EQ(cells[0], (sRect{2, 2, 28, 28}));
    EXPECT_EQ(cells[4], (sRect{28, 28, 55, 55}));
    EXPECT_EQ(cells[8], (sRect{55, 55, 82, 82}));
    for (int32_t i = 0; i < kAnchorCount; ++i) {
        const sRect& r = cells[size_t(i)];
        // The cell index is cast straight to the enum, so the order of the cells and the order of
        // TImageSizePosition must stay the same.
        EXPECT_EQ(AnchorAt(84, 84, (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2), TImageSizePosition(i));
    }
    EXPECT_EQ(AnchorAt(84, 84, 0, 0), ispRightBottom);
}

TEST(ImageSizeDialog, UnitsRelativeSizesAndLimits)
{
    TImageSizeModel m;
    m.open(400, 300, 72);
    EXPECT_EQ(m.pixelW().Value(), 400);
    EXPECT_EQ(m.width().Value(), 100);  // the unit boxes open on percent
    EXPECT_EQ(m.resultWidth(), 400);

    // Relative, in percent: an unchanged size shows 0; 50 makes 150 % of the old width.
    m.setRelation(true);
    EXPECT_EQ(m.width().Value(), 0);
    EXPECT_EQ(m.pixelW().Value(), 0);
    // The entry is a change, not a size: 400 + 50 % is 600, and the pixel field, relative as well,
    // shows the difference of 200.
    m.setNumber(TImageSizeModel::Field::width, 50);
    EXPECT_EQ(m.resultWidth(), 600);
    EXPECT_EQ(m.pixelW().Value(), 200);
    // Leaving relative mode keeps the resulting size and only restates it: 600 pixels, or 150 % of
    // the opening 400.
    m.setRelation(false);
    EXPECT_EQ(m.pixelW().Value(), 600);
    EXPECT_EQ(m.width().Value(), 150);

    // cm at 72 ppi: 2.54 cm is 72 pixels.
    m.setUnitItem(false, 2);
    m.setNumber(TImageSizeModel::Field::width, 2.54);
    EXPECT_EQ(m.resultWidth(), 72);
    EXPECT_NEAR(m.pixelW().Value(), 72, 1e-3);
    // The height is untouched by the width.
    EXPECT_EQ(m.resultHeight(), 300);

    // Sizes below 8 or above 10000 pixels cannot be had in either group.
    m.setNumber(TImageSizeModel::Field::pixelH, 3);
    EXPECT_EQ(m.resultHeight(), 8);
    m.setNumber(TImageSizeModel::Field::pixelH, 20000);
    EXPECT_EQ(m.resultHeight(), 10000);
    // The first argument picks the axis, true being the height. Item 1 is inches, so 1000 at 72
    // ppi would be 72000 pixels and is held at 10000.
    m.setUnitItem(true, 1);
    m.setNumber(TImageSizeModel::Field::height, 1000);
    EXPECT_EQ(m.resultHeight(), 10000);
    m.setUnitItem(true, 0);
    // 1 % of the opening height of 300 is 3 pixels, which is raised to 8.
    m.setNumber(TImageSizeModel::Field::height, 1);
    EXPECT_EQ(m.resultHeight(), 8);
}

TEST(ResolutionDialog, AspectUnitsAndResolution)
{
    using F = TResolutionModel::Field;
    TResolutionModel m;
    m.open(1000, 500, 72);
    EXPECT_EQ(m.resolution().Value(), 72);
    m.setNumber(F::pixelW, 2000);
    EXPECT_EQ(m.resultWidth(), 2000);
    EXPECT_EQ(m.resultHeight(), 1000);
    EXPECT_EQ(m.height().Value(), 200);  // percent of the opening height
    // The width stops at 16 so that the height keeps 8.
    m.setNumber(F::pixelW, 4);
    EXPECT_EQ(m.resultWidth(), 16);
    EXPECT_EQ(m.resultHeight(), 8);

    // In cm, 72 to 144 ppi doubles both pixel numbers.
    TResolutionModel c;
    c.open(300, 200, 72);
    // Both axes are put in cm because a length stays fixed when the resolution changes: 300 / 72 *
    // 144 = 600 pixels.
    c.setUnitItem(false, 2);
    c.setUnitItem(true, 2);
    c.setNumber(F::resolution, 144);
    EXPECT_EQ(c.resultWidth(), 600);
    EXPECT_EQ(c.resultHeight(), 400);
    EXPECT_EQ(c.resultDpi(), 144);

    // In percent, the resolution changes no pixel number.
    TResolutionModel p;
    p.open(300, 200, 72);
    p.setNumber(F::resolution, 300);
    EXPECT_EQ(p.resultWidth(), 300);
    EXPECT_EQ(p.resultHeight(), 200);
    EXPECT_EQ(p.resultDpi(), 300);

    // Without the aspect kept, each side goes its own way.
    TResolutionModel f;
    f.open(300, 200, 72);
    f.setConstraint(false);
    f.setNumber(F::pixelW, 50);
    EXPECT_EQ(f.resultWidth(), 50);
    EXPECT_EQ(f.resultHeight(), 200);

    // A picture without resolution opens at 72.
    TResolutionModel z;
    z.open(300, 200, 0);
    EXPECT_EQ(z.resultDpi(), 72);
}

TEST(JpegDialog, ClassesTrackAndRecord)
{
    CAppProfile prof;
    prof.jpegQVHigh = 95;
    prof.jpegQHigh = 85;
    prof.jpegQStd = 75;
    prof.jpegQLow = 50;
    // A quality goes to the nearest class and a tie goes to the better one: 90 lies midway between
    // 95 and 85 and gives class 0, and 62.5 midway between 75 and 50 gives class 2.
    const std::pair<float, int32_t> classes[] = {{90, 0}, {80, 1}, {62.5f, 2}, {62, 3}, {100, 0}, {10, 3}};
    for (auto [q, cls] : classes) EXPECT_EQ(GetJpegQualityClass(prof, q), cls) << q;
    EXPECT_EQ(GetJpegClassQuality(prof, 0), 95);
    // An index outside the four classes falls back to the quality of class 1.
    EXPECT_EQ(GetJpegClassQuality(prof, 7), 85);

    // The track is not linear: its middle stands for 75, while a straight line from 10 to 100
    // would give 55 there.
    EXPECT_NEAR(JpegTrackToQuality(0.5), 75.0, 1e-9);
    EXPECT_NEAR(JpegQualityToTrack(75.0), 0.5, 1e-9);
    EXPECT_EQ(JpegQualityToTrack(10.0), 0.0);
    EXPECT_EQ(JpegQualityToTrack(100.0), 1.0);
    for (double q = 10; q <= 100; q += 0.5) EXPECT_NEAR(JpegTrackToQuality(JpegQualityToTrack(q)), q, 1e-9);

    // Opening on class "high"; typing the standard class's quality selects that class, and OK
    // stores it as a class, not as a free quality.
    prof.jpegQType = 1;
    prof.jpegValSmooth = 0;
    TJpegOptionModel m(prof);
    EXPECT_EQ(m.classIndex(), 1);
    EXPECT_EQ(m.quality().Value(), 85);
    EXPECT_FALSE(m.grayscale());
    m.setNumber(TJpegOptionModel::Field::quality, 75);
    EXPECT_EQ(m.classIndex(), 2);
    EXPECT_EQ(m.value().QualityType, 2);
    // 70 matches no class exactly, so the value is recorded as free even though the class box can
    // still show a nearby class.
    m.setNumber(TJpegOptionModel::Field::quality, 70);
    EXPECT_EQ(m.value().QualityType, kJpegFreeQuality);
    // The track lands on 75 exactly, which turns the free quality back into class 2; the profile
    // checks below depend on this step.
    m.setNumber(TJpegOptionModel::Field::qualityTrack, 0.5);
    EXPECT_EQ(m.value().Quality, 75);
    m.setNumber(TJpegOptionModel::Field::smoothTrack, 0.25);
    EXPECT_EQ(m.value().Smooth, 25);
    CAppProfile stored = prof;
    m.storeToProfile(stored);
    EXPECT_EQ(stored.jpegQType, 2);
    EXPECT_EQ(stored.jpegQuality, 75);
    EXPECT_TRUE(stored.jpegUseSmooth);

    // A free quality in the profile opens with its nearest class.
    prof.jpegQType = 4;
    prof.jpegQuality = 60;
    // 60 is 10 away from class 3 (50) and 15 away from class 2 (75).
    EXPECT_EQ(TJpegOptionModel(prof).classIndex(), 3);

    TJpegSaveOption o;
    o.Grayscale = true;
    o.Progressive = false;
    o.Smooth = 0;
    o.Quality = 80;
    const auto rec = EncodeJpegParamRecord(o);
    const std::array<uint8_t, 20> expect = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 80, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(rec, expect);
}

TEST(NewLayerDialog, ModesColoursAndNeutralFills)
{
    EXPECT_EQ(NewLayerModeOfItem(0), LM_STD);
    // The last item of the list must map to blend mode 22, the last one with a name; the next two
    // checks pin that end of the table.
    EXPECT_EQ(NewLayerModeOfItem(kNewLayerModeItems - 1), BlendModeToLayerMode(22));
    EXPECT_FALSE(BlendModeName(22).empty());
    EXPECT_TRUE(BlendModeName(23).empty());
    // A mode's neutral colour is the one that leaves the picture below unchanged: black for
    // screen, white for multiply. It is preselected and its name carries the suffix; the standard
    // mode marks none and starts at item 0.
    const SInitialColorList black = InitialColorsForMode(LM_SCR);
    EXPECT_EQ(black.selected, 1);
    EXPECT_EQ(black.names[1], "黒( 中性色 )");
    EXPECT_EQ(black.names[0], "白");
    const SInitialColorList white = InitialColorsForMode(LM_MUL);
    EXPECT_EQ(white.selected, 0);
    EXPECT_EQ(white.names[0], "白( 中性色 )");
    const SInitialColorList grey = InitialColorsForMode(LM_OVLY);
    EXPECT_EQ(grey.selected, 2);
    EXPECT_EQ(grey.names[2], "グレー( 中性色 )");
    const SInitialColorList none = InitialColorsForMode(LM_STD);
    EXPECT_EQ(none.selected, 0);
    EXPECT_EQ(none.names[1], "黒");
    EXPECT_EQ(InitialColorValue(2, false), 0xFF7F7F7Fu);
    // The flag clears only the alpha byte: white stays 0xFFFFFF under a zero alpha.
    EXPECT_EQ(InitialColorValue(1, true), 0x00000000u);
    EXPECT_EQ(InitialColorValue(0, true), 0x00FFFFFFu);
}

TEST(LayerPropertiesDialog, PositionRangesAndPreview)
{
    struct Case {
        int32_t edge, cur, lo, hi;
    };
    // The limit in these cases equals the smaller of the edge and 10000 minus the edge, so 8000
    // gives 2000. A current position beyond it widens that side alone, as -2500 does, so that the
    // present value stays enterable.
    const Case cases[] = {{3000, 0, -3000, 3000}, {8000, 0, -2000, 2000}, {8000, -2500, -2500, 2000},
                          {8000, 4000, -2000, 4000}, {5000, 0, -5000, 5000}};
    for (const Case& c : cases) {
        int32_t lo, hi;
        LayerPositionRange(c.edge, c.cur, lo, hi);
        EXPECT_EQ(lo, c.lo) << c.edge << " " << c.cur;
        EXPECT_EQ(hi, c.hi) << c.edge << " " << c.cur;
    }
    EXPECT_TRUE(CanCropLayer({500, 300}, {400, 300}));
    EXPECT_FALSE(CanCropLayer({400, 300}, {400, 300}));

    SPreviewFit fit;
    ASSERT_TRUE(FitPreview({400, 100}, 108, fit));
    // The longer side fills the box: the scale is 108 / 400 = 0.27, giving a height of 27, centred
    // at (108 - 27) / 2 = 40.5, cut to 40.
    EXPECT_EQ(fit.size, (sSize{108, 27}));
    EXPECT_EQ(fit.offset, (sPos{0, 40}));
    // The box adds a 2-pixel margin to the offset: x runs from 2 to 2 + 200 * 0.27 = 56, y from 40
    // + 2 to 42 + 27 = 69.
    EXPECT_EQ(PreviewBox(fit, {0, 0, 200, 100}), (sRect{2, 42, 56, 69}));
    ASSERT_TRUE(FitPreview({1, 5000}, 108, fit));
    // 1 * 108 / 5000 would round to nothing, so the short side is held at one pixel.
    EXPECT_EQ(fit.size, (sSize{1, 108}));
    EXPECT_FALSE(FitPreview({0, 10}, 108, fit));
}

TEST(ValueDialogs, AngleWrapsAndAmountsStayInRange)
{
    TNumMngr angle;
    SetupRotationNumber(angle);
    EXPECT_EQ(angle.Value(), 0.0f);
    // Values past half a turn come back by 360: 270 gives -90 and 540 gives 180. Both 180 and -180
    // are kept, so the sign of the entry survives at the ends.
    const std::pair<float, float> cases[] = {{270, -90}, {-270, 90}, {90, 90}, {540, 180}, {-540, -180}, {12.5f, 12.5f}};
    for (auto [in, out] : cases) {
        angle.setValue(0);
        angle.setValue(in);
        EXPECT_FLOAT_EQ(angle.Value(), out) << in;
    }
    TNumMngr amount;
    // The opening amount of 5 is separate from the default of 1; entries are clamped to 1 to 32
    // instead of wrapping as the angle does.
    SetupSelectAmountNumber(amount, 5);
    EXPECT_EQ(amount.Value(), 5.0f);
    EXPECT_EQ(amount.ValueDefault(), 1.0f);
    amount.setValue(0);
    EXPECT_EQ(amount.Value(), 1.0f);
    amount.setValue(40);
    EXPECT_EQ(amount.Value(), 32.0f);
}

}  // namespace
