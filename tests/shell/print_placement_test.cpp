/*
 * Checks how a picture is sized and placed on a printed sheet, by arithmetic alone, without a
 * window or a printer. A helper builds a fixed 600 dpi sheet and another prepares a placement on
 * it from stored settings, an image size and a resolution. The tests then edit that placement and
 * read back size, offset, scale, ranges and preview rectangles. Sizes and offsets are in printer
 * dots, so expected values are worked out from 600 dots to the inch.
 */
#include "shell/print_placement.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The printable rectangle is given as edges, not as a width and height: 200 dots are lost left and
// right and 300 at top and bottom, leaving 4561 by 6416.
TPrinterInfo A4At600()
{
    TPrinterInfo p;
    p.Physical = {4961, 7016};
    p.Printable = {200, 300, 4961 - 200, 7016 - 300};
    p.DPI = {600, 600};
    return p;
}

// A failed prepare is reported but does not stop the test, so later mismatches may merely follow
// from it.
TPrintPlacement Prepared(TPrintValue v, sSize image = {1000, 1000}, int32_t ppi = 300)
{
    TPrintPlacement pl;
    EXPECT_TRUE(pl.prepare(v, image, ppi, A4At600()));
    return pl;
}

TEST(PrintPlacement, ScaleAndUnits)
{
    TPrintPlacement pl = Prepared(TPrintValue{});
    EXPECT_FLOAT_EQ(pl.printSize().x, 2000);  // 1000 px at 300 ppi on 600 dpi
    EXPECT_FLOAT_EQ(pl.scale(false), 100);
    // With true the percentage counts one image pixel per printer dot as 100, so 2000 dots for
    // 1000 pixels is 200; with false it is relative to the picture's own resolution.
    EXPECT_FLOAT_EQ(pl.scale(true), 200);
    EXPECT_FLOAT_EQ(pl.toUnit(pl.printSize().x, puInch, false), 2000.0f / 600);

    pl = Prepared(TPrintValue{}, {1000, 500});
    pl.setWidth(2, puInch);
    EXPECT_FLOAT_EQ(pl.printSize().x, 1200);
    EXPECT_FLOAT_EQ(pl.printSize().y, 600);  // the aspect follows
    EXPECT_FLOAT_EQ(pl.offset().x, (4961 - 1200) / 2.0f);
    // 50.8 mm is 2 inches, or 1200 dots high, and the 2:1 picture becomes 2400 wide.
    pl.setHeight(50.8f, puMm);
    EXPECT_FLOAT_EQ(pl.printSize().x, 2400);
    pl.setScale(50, false);
    EXPECT_FLOAT_EQ(pl.printSize().x, 1000);
    pl.setScale(50, true);
    EXPECT_FLOAT_EQ(pl.printSize().x, 500);

    TPrintValue stored;
    pl.setCenter(false);
    pl.setLeft(10, puMm);
    pl.store(stored);
    EXPECT_NEAR(stored.Left, 10.0f, 1e-4f);
    // The stored scale is a fraction of the size at the picture's own resolution: 500 of 2000
    // dots. The same image and resolution are therefore needed to get the size back below.
    EXPECT_FLOAT_EQ(stored.Scale, 0.25f);
    EXPECT_FALSE(stored.Center);
    const TPrintPlacement again = Prepared(stored, {1000, 500});
    EXPECT_FLOAT_EQ(again.printSize().x, 500);
    EXPECT_NEAR(again.offset().x, pl.offset().x, 1e-3f);
}

// A copy is at most a metre on its longer side: a picture that would print larger at its own
// resolution, or at a scale asked for, prints a metre long, its aspect kept, and centred.
TEST(PrintPlacement, ACopyIsAtMostAMetre)
{
    const float metre = 1000.0f / 25.4f * 600;  // in dots at 600 dpi
    const struct {
        sSize image;
        int32_t ppi;
        float longer;  // the longer side printed, in dots, before the cap
    } cases[] = {{{4000, 3000}, 72, 4000.0f * 600 / 72}, {{3000, 4000}, 72, 4000.0f * 600 / 72},
                 {{2000, 2000}, 300, 4000}};
    for (const auto& c : cases) {
        TPrintPlacement pl = Prepared(TPrintValue{}, c.image, c.ppi);
        const bool wide = c.image.x >= c.image.y;
        const float longer = std::min(c.longer, metre);
        EXPECT_NEAR(wide ? pl.printSize().x : pl.printSize().y, longer, 0.5f) << c.image.x;
        EXPECT_NEAR(pl.printSize().x * c.image.y, pl.printSize().y * c.image.x, 0.01f * c.image.x * c.image.y);
        EXPECT_NEAR(pl.offset().x, (4961 - pl.printSize().x) / 2, 0.5f);
        // 16 dots per pixel would give at least 32000 dots, above the metre's 23622, so even the
        // case that was under the cap now reaches it.
        pl.setScale(1600, true);
        EXPECT_NEAR(wide ? pl.printSize().x : pl.printSize().y, metre, 0.5f) << c.image.x;
    }
}

TEST(PrintPlacement, FitRepeatAndCentre)
{
    TPrintValue v;
    v.Auto = true;
    v.RepeatX = 2;
    v.RepeatY = 2;
    TPrintPlacement pl = Prepared(v, {800, 600});
    // Two copies share the printable width, 2280.5 dots each. Two rows then take about 3421 of the
    // 6416 dots available, so the width is what limits the fit.
    const float quarterW = (4961 - 400) / 2.0f;
    EXPECT_FLOAT_EQ(pl.printSize().x, quarterW);
    EXPECT_FLOAT_EQ(pl.printSize().y, quarterW * 600 / 800);
    EXPECT_FLOAT_EQ(pl.offset().x, (4961 - 2 * quarterW) / 2);
    EXPECT_FLOAT_EQ(pl.offset().y, (7016 - 2 * pl.printSize().y) / 2);
    // Size edits do nothing while fitted; a repeat refits.
    pl.setWidth(1, puInch);
    EXPECT_FLOAT_EQ(pl.printSize().x, quarterW);
    pl.setRepeat(1, 1);
    EXPECT_FLOAT_EQ(pl.printSize().x, 4961 - 400);
    TPrintValue stored;
    pl.store(stored);
    EXPECT_TRUE(stored.Center);
    EXPECT_TRUE(stored.Auto);
    EXPECT_EQ(stored.RepeatX, 1);
    // A picture, a resolution and a sheet are needed.
    TPrintPlacement none;
    EXPECT_FALSE(none.prepare(v, {0, 10}, 72, A4At600()));
    EXPECT_FALSE(none.prepare(v, {10, 10}, 0, A4At600()));
    EXPECT_FALSE(none.prepare(v, {10, 10}, 72, TPrinterInfo{}));
    EXPECT_EQ(none.workRect(), (sRect{0, 0, 0, 0}));
}

TEST(PrintPlacement, Ranges)
{
    const TPrintPlacement pl = Prepared(TPrintValue{}, {2000, 1000});
    float lo, hi;
    pl.sizeRange(puMm, false, lo, hi);
    EXPECT_NEAR(lo, 20.0f, 1e-3f);  // the shorter side stays at least 10 mm
    EXPECT_NEAR(hi, 1000.0f, 1e-3f);
    pl.sizeRange(puMm, true, lo, hi);
    EXPECT_NEAR(lo, 10.0f, 1e-3f);
    EXPECT_NEAR(hi, 500.0f, 1e-3f);
    pl.positionRange(puCm, false, lo, hi);
    EXPECT_NEAR(hi, 2500.0f, 1e-2f);
    EXPECT_NEAR(lo, -2500.0f, 1e-2f);
    pl.scaleRange(true, lo, hi);
    // 10 mm is 236.2 dots, which over the 1000 pixels of the shorter side is 23.62 percent; the
    // upper end is a metre over the 2000 pixels of the longer side.
    EXPECT_NEAR(lo, 1000.0f / 1000 * 600 / 25.4f, 1e-3f);
    EXPECT_NEAR(hi, 100000.0f / 2000 * 600 / 25.4f, 1e-2f);
    float plo, phi;
    pl.scaleRange(false, plo, phi);
    EXPECT_NEAR(plo, lo * 300 / 600, 1e-3f);
}

TEST(PrintPlacement, PreviewAndDrag)
{
    TPrintPlacement pl = Prepared(TPrintValue{});
    const sRect sheet = pl.sheetRect();
    EXPECT_EQ(sheet.y1 - sheet.y0, kPrintPreviewSize - kPrintPreviewMargin);  // portrait: the height fills
    EXPECT_EQ(sheet.x1 - sheet.x0, 170);
    EXPECT_EQ(sheet.x0, (kPrintPreviewSize - 170) / 2);
    const sRect work = pl.workRect();
    EXPECT_EQ(work.x1 - work.x0, 69);  // 2000 of 4961 dots
    EXPECT_EQ(pl.hitTest({work.x0 + 3, work.y0 - 2}), pppLeftTop);
    EXPECT_EQ(pl.hitTest({work.x1, work.y1}), pppRightBottom);
    EXPECT_EQ(pl.hitTest({(work.x0 + work.x1) / 2, (work.y0 + work.y1) / 2}), pppNone);  // centred: no move
    pl.drag(10, 0);
    EXPECT_FLOAT_EQ(pl.offset().x, (4961 - 2000) / 2.0f);
    pl.setCenter(false);
    EXPECT_EQ(pl.hitTest({(work.x0 + work.x1) / 2, (work.y0 + work.y1) / 2}), pppInner);
    const float before = pl.offset().x;
    pl.drag(10, -4);
    // Drags are given in preview pixels: the sheet's 4961 dots span 170 of them, so 10 pixels move
    // the picture about 292 dots.
    EXPECT_NEAR(pl.offset().x, before + 10 * 4961.0f / 170, 1e-2f);
    // A tiny picture still shows as a pixel.
    const TPrintPlacement tiny = Prepared(TPrintValue{}, {1, 1}, 600);
    EXPECT_EQ(tiny.workRect().x1 - tiny.workRect().x0, 1);
}

}  // namespace
