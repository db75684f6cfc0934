/*
 * Checks the model behind the new-document dialog without showing a window: a size list that mixes
 * presets and separators, and the conversion between pixels, physical units and resolution. Most
 * tests open the model on a profile whose user presets are identical, drive it through the setters
 * a dialog would call, then read back the selected kind and the final pixel counts. The setters
 * share state: a change of unit converts both sides, and a new size or resolution can change the
 * selected preset or the allowed ranges, so the order of calls matters.
 */
#include "shell/new_document_model.h"

#include <gtest/gtest.h>

namespace {

CAppProfile Profile()
{
    CAppProfile p;
    // Every user preset starts as 640 × 480 pixels at 72 per inch, transparent. That is also the
    // size of dstVGA, so a test can tell a user preset from a built-in one only by its kind.
    for (TPaperSizeEntry& e : p.paperSizeTbl) e = {utpixel, 72, 640, 480, true};
    return p;
}

// With no clip the model starts on the first user preset; with one it starts on the kind that
// matches the given size.
TNewDocumentModel Opened(std::optional<sSize> clip = std::nullopt)
{
    TNewDocumentModel m;
    m.open(Profile(), clip);
    return m;
}

TNewDocumentValue Result(const TNewDocumentModel& m)
{
    TNewDocumentValue v;
    m.result(v);
    return v;
}

TEST(NewDocumentModel, ListOfKindsAndSeparators)
{
    std::vector<int> separators;
    int kinds = 0;
    for (int i = 0; i < kDocumentSizeItemCount; ++i) {
        const int k = DocumentSizeKind(i);
        if (k < 0) {
            separators.push_back(i);
            continue;
        }
        // The two mappings must be inverse for each kind, or selecting a preset would highlight a
        // different row.
        EXPECT_EQ(DocumentSizeItem(TDocumentSizeType(k)), i);
        ++kinds;
    }
    EXPECT_EQ(separators, (std::vector<int>{1, 7, 14, 18, 22, 26, 30, 34, 38, 42}));
    EXPECT_EQ(kinds, kDocumentSizeTypeCount);
    EXPECT_EQ(DocumentSizeKind(kDocumentSizeItemCount), -1);
    EXPECT_STREQ(DocumentSizeText(dstA4), "A4");
    EXPECT_STREQ(DocumentSizeText(dst11x14), "大四切り");
    EXPECT_STREQ(DocumentSizeText(dstUser3), "3");
    const TNewDocumentModel m = Opened();
    EXPECT_EQ(m.itemSizeText(DocumentSizeItem(dstA4)), "297 × 210 mm");
    EXPECT_EQ(m.itemSizeText(DocumentSizeItem(dstLETTER)), "11 × 8.5 in");
    EXPECT_EQ(m.itemSizeText(DocumentSizeItem(dstUser1)), "640 × 480 px");
    EXPECT_EQ(m.itemSizeText(0), "");
}

TEST(NewDocumentModel, PresetsGiveTheirPixels)
{
    TNewDocumentModel m = Opened();
    EXPECT_EQ(m.kind(), dstUser1);  // a fresh dialog starts on the first user preset
    EXPECT_TRUE(m.transparent());
    EXPECT_FALSE(m.orientationEnabled());
    m.selectItem(DocumentSizeItem(dstA4));
    EXPECT_TRUE(m.orientationEnabled());
    EXPECT_EQ(m.widthUnit(), utmm);
    EXPECT_EQ(m.widthValue(), 297.0f);
    EXPECT_EQ(m.resolution(), 150.0f);
    TNewDocumentValue v = Result(m);
    // 297 mm / 25.4 × 150 = 1753.9, rounded to 1754; 210 mm gives 1240.2, rounded to 1240.
    EXPECT_EQ(v.Width, 1754);
    EXPECT_EQ(v.Height, 1240);
    EXPECT_EQ(v.DPI, 150);
    EXPECT_EQ(m.sizeCaption(), "画像サイズ ( 1754 × 1240 px )");
    m.setVertical(true);
    EXPECT_EQ(m.kind(), dstA4);
    v = Result(m);
    EXPECT_EQ(v.Width, 1240);
    EXPECT_EQ(v.Height, 1754);
    // The upright orientation chosen for A4 carries over to the next preset.
    m.selectItem(DocumentSizeItem(dstLETTER));
    v = Result(m);
    EXPECT_EQ(v.Width, 1275);  // 8.5 in portrait at 150
    EXPECT_EQ(v.Height, 1650);
    m.selectItem(DocumentSizeItem(dstCustom));
    EXPECT_FALSE(m.orientationEnabled());
}

TEST(NewDocumentModel, TypedSizesSelectTheirPreset)
{
    struct Case { TUnitType unit; float res, w, h; TDocumentSizeType kind; bool vertical; };
    const Case cases[] = {
        {utmm, 72, 297, 210, dstA4, false},      {utmm, 300, 297, 210, dstA4, false},
        {utmm, 150, 210, 297, dstA4, true},      {utpixel, 72, 640, 480, dstVGA, false},
        {utpixel, 150, 640, 480, dstVGA, false}, {utpixel, 150, 1754, 1240, dstA4, false},
        {utpixel, 72, 1754, 1240, dstCustom, false}, {utinch, 150, 8.5f, 11, dstLETTER, true},
        {utcm, 200, 29.7f, 21, dstA4, false},    {utmm, 150, 297, 211, dstCustom, false},
    };
    for (const Case& c : cases) {
        TNewDocumentModel m = Opened();
        // Leaving the initial user preset comes first, because a user preset stays selected even
        // when the typed size matches a built-in one.
        m.selectItem(DocumentSizeItem(dstCustom));
        // Unit and resolution go in before the numbers: a later unit change would convert the
        // values instead of reinterpreting them.
        m.setWidthUnit(c.unit);
        m.setResolution(c.res);
        m.setWidthValue(c.w);
        m.setHeightValue(c.h);
        EXPECT_EQ(m.kind(), c.kind) << c.w << " x " << c.h << " at " << c.res;
        if (c.kind != dstCustom) {
            EXPECT_EQ(m.vertical(), c.vertical) << c.w << " x " << c.h;
        }
        EXPECT_EQ(m.orientationEnabled(), c.kind != dstCustom);
    }
}

TEST(NewDocumentModel, UnitsDoNotDrift)
{
    TNewDocumentModel m = Opened();
    m.selectItem(DocumentSizeItem(dstCustom));
    m.setWidthUnit(utmm);
    m.setResolution(150);
    m.setWidthValue(210.3f);
    m.setHeightValue(99.9f);
    // The exact comparisons after the loop need the typed value to survive the round trips;
    // converting the converted number each time could accumulate rounding errors. Here 210.3 mm /
    // 25.4 × 150 = 1241.93 pixels, shown unrounded.
    for (int i = 0; i < 5; ++i) {
        m.setWidthUnit(utpixel);
        EXPECT_NEAR(m.widthValue(), 1241.93f, 0.01f);
        m.setHeightUnit(utinch);  // the other list follows
        EXPECT_EQ(m.widthUnit(), utinch);
        m.setWidthUnit(utmm);
    }
    EXPECT_EQ(m.widthValue(), 210.3f);
    EXPECT_EQ(m.heightValue(), 99.9f);
    EXPECT_EQ(m.heightUnit(), utmm);

    m.setWidthUnit(utpixel);
    m.setWidthValue(1001);
    m.setWidthUnit(utcm);
    m.setWidthUnit(utpixel);
    EXPECT_EQ(m.widthValue(), 1001.0f);
    EXPECT_EQ(Result(m).Width, 1001);
}

TEST(NewDocumentModel, RangesFollowUnitAndSize)
{
    TNewDocumentModel m = Opened();
    m.selectItem(DocumentSizeItem(dstCustom));
    m.setWidthUnit(utmm);
    m.setWidthValue(1000);  // 39.4 inches: at most 254 pixels per inch keep 10000 pixels
    EXPECT_NEAR(m.resolutionMax(), 254.0f, 0.01f);
    m.setResolution(600);
    EXPECT_NEAR(m.resolution(), 254.0f, 0.01f);
    EXPECT_EQ(Result(m).Width, 10000);
    m.setWidthValue(5000);  // held at 10000 pixels at this resolution
    EXPECT_NEAR(m.widthValue(), 1000.0f, 0.01f);
    // In pixels the size no longer depends on the resolution, so the maximum returns to 600, and a
    // width below 8 is raised to 8.
    m.setWidthUnit(utpixel);
    EXPECT_EQ(m.resolutionMax(), 600.0f);
    EXPECT_EQ(m.widthMin(), 8.0f);
    m.setWidthValue(2);
    EXPECT_EQ(m.widthValue(), 8.0f);
}

TEST(NewDocumentModel, SeparatorsArePassed)
{
    TNewDocumentModel m = Opened();
    // Starting above the separator matters: the skip continues in the direction of movement, so 0
    // to 1 lands on 2, while coming up from dstQVGA to 7 lands on 6.
    m.selectItem(0);
    m.selectItem(1);
    EXPECT_EQ(m.item(), 2);
    m.selectItem(DocumentSizeItem(dstQVGA));
    m.selectItem(7);
    EXPECT_EQ(m.item(), 6);
    EXPECT_EQ(m.kind(), dstUser5);
}

TEST(NewDocumentModel, UserPresetsRememberWhatIsTyped)
{
    TNewDocumentModel m = Opened();
    m.selectItem(DocumentSizeItem(dstUser2));
    // 640 pixels at 72 is 8.89 inches, which would allow 1125 pixels per inch within 10000 pixels,
    // so the general limit of 600 applies.
    m.setWidthUnit(utcm);
    // The range is that of the size shown in centimetres, not of 640 read as centimetres.
    EXPECT_EQ(m.resolutionMax(), 600.0f);
    m.setResolution(300);
    m.setWidthValue(10);
    m.setTransparent(false);
    EXPECT_EQ(m.kind(), dstUser2);  // a user preset is never replaced by a matching one
    CAppProfile p = Profile();
    m.storeUserPresets(p);
    EXPECT_EQ(p.paperSizeTbl[1].unit, utcm);
    EXPECT_EQ(p.paperSizeTbl[1].dpi, 300);
    EXPECT_FLOAT_EQ(p.paperSizeTbl[1].w, 10.0f);
    // The height keeps the physical size it had when the unit changed (480 pixels at 72).
    EXPECT_FLOAT_EQ(p.paperSizeTbl[1].h, 480 * 2.54f / 72);
    EXPECT_FALSE(p.paperSizeTbl[1].transparent);
    EXPECT_TRUE(p.paperSizeTbl[0].transparent);

    TNewDocumentModel again;
    again.open(p, std::nullopt);
    again.selectItem(DocumentSizeItem(dstUser2));
    const TNewDocumentValue v = Result(again);
    // 10 cm / 2.54 × 300 = 1181.1 pixels, and the height of 480 / 72 = 6.67 inches gives 2000 at
    // 300.
    EXPECT_EQ(v.Width, 1181);
    EXPECT_EQ(v.Height, 2000);
    EXPECT_FALSE(v.Transparent);
}

TEST(NewDocumentModel, OpensWithTheClipboardsSize)
{
    // The user presets have this size too, yet the built-in kind is the one selected.
    const TNewDocumentModel m = Opened(sSize{640, 480});
    EXPECT_EQ(m.kind(), dstVGA);
    EXPECT_EQ(Result(m).Width, 640);
    const TNewDocumentModel odd = Opened(sSize{333, 77});
    EXPECT_EQ(odd.kind(), dstCustom);
    EXPECT_EQ(Result(odd).Height, 77);
}

}  // namespace
