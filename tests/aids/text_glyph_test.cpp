/*
 * Checks how a text cell gets its metrics, outline and picture. NewTextCell builds a cell from a
 * font, a style and a character; MakeGlyphImages then fetches the outline, falling back to another
 * face if needed, and renders it into FImage, or into FMask when its flag is true;
 * CreateTextGlyphImages renders again from the outline kept in the cell. The first tests run on
 * CFakeTextFonts, whose glyphs and query log give exact numbers. The later ones use
 * InstalledFonts() and need DejaVu Sans, IPAGothic and IPAMincho on the machine, with FreeType's
 * own rendering as the yardstick.
 */
#include "aids/text_glyph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "aids/text_font_metrics.h"
#include "platform/fonts.h"
#include "tests/aids/fake_text_fonts.h"

namespace {

// The default 24 points make 32 px at 96 pixels per inch (24 * 96 / 72), the em behind the widths
// expected below.
TFont FakeFont(const char16_t* name, int32_t points = 24)
{
    TFont f;
    f.name = name;
    f.size = points;
    return f;
}

std::unique_ptr<TEditTextData> FakeCell(CFakeTextFonts& fonts, char16_t ch, const char16_t* face = u"Fake")
{
    SStyleData st;
    st.color.all = 0xFF204060;
    return NewTextCell(fonts, FakeFont(face), st, ch, false);
}

std::vector<uint8_t> Pixels(const TChannel& c)
{
    std::vector<uint8_t> v;
    for (int32_t y = 0; y < c.Height(); ++y)
        for (int32_t x = 0; x < c.Width(); ++x) v.push_back(uint8_t(c.getColor(x, y)));
    return v;
}

TEST(TextGlyph, FallbackTakesTheFaceThatHasTheCharacter)
{
    CFakeTextFonts fonts;
    CFontGlyph g(FakeFont(u"Fake"), false);
    std::vector<SCubicCurve> curves;
    ASSERT_TRUE(g.makeOutLine(fonts, u'B', curves));
    EXPECT_EQ(fonts.asked.back(), u"Backup");
    EXPECT_EQ(curves.size(), 4u);
    EXPECT_EQ(g.font.name, u"Fake");  // the glyph's own font is not changed
    ASSERT_TRUE(g.makeOutLine(fonts, u'A', curves));
    EXPECT_EQ(fonts.asked.back(), u"Fake");  // a face that has it is kept, though Backup has it too
    // The vector still holds A's curves, so the check after this shows that a failed call clears
    // it.
    EXPECT_FALSE(g.makeOutLine(fonts, u'Z', curves));  // no face has it
    EXPECT_TRUE(curves.empty());

    TFont f = FakeFont(u"Fake");
    // 128 belongs to the face asked for; when the name is replaced, the character set has to go
    // back to the default 1 as well.
    f.charset = 128;
    ApplyFontFallback(fonts, f, u'B');
    EXPECT_EQ(f.name, u"Backup");
    EXPECT_EQ(f.charset, 1);

    // Metrics follow the same rule; CR and LF are measured as a space.
    TEXTMETRICW tm;
    EXPECT_TRUE(GetCharTextMetrics(fonts, FakeFont(u"Fake"), 13, false, tm));
    EXPECT_EQ(tm.tmAscent, 24);
    GLYPHMETRICS gm;
    gm.gmCellIncX = 77;
    EXPECT_FALSE(GetCharGlyphMetrics(fonts, FakeFont(u"Fake"), u'Z', gm, false));
    EXPECT_EQ(gm.gmCellIncX, 77);  // untouched on failure
    ASSERT_TRUE(GetCharGlyphMetrics(fonts, FakeFont(u"Fake"), u'B', gm, false));
    EXPECT_EQ(gm.gmCellIncX, 16);  // Backup's B: half an em of 32 px
}

TEST(TextGlyph, AFailingCellGetsAnEmptyImageAndTheRestRender)
{
    CFakeTextFonts fonts;
    TFontList list;
    list.Add(FakeCell(fonts, u'A'));
    list.Add(FakeCell(fonts, u'Z'));  // no face has it
    list.Items(1)->FFontData->FGlyphInfo.gmBlackBoxX = 5;
    list.Items(1)->FFontData->FGlyphInfo.gmBlackBoxY = 3;
    list.Items(1)->outLine.push_back({{0, 0}, {9, 9}});  // left from an earlier font
    list.Add(FakeCell(fonts, 13));
    list.Add(FakeCell(fonts, 10));
    list.Add(FakeCell(fonts, u'I'));
    // The end index may lie past the last of the five cells. The result is false because of Z, yet
    // the cells after it are still rendered.
    EXPECT_FALSE(MakeGlyphImages(&list, 0, 99, false, &fonts));
    const TEditTextData& bad = *list.Items(1);
    ASSERT_NE(bad.FImage, nullptr);
    // Sides are padded to (n + 3) & ~1, which is even and leaves at least two spare pixels: 5
    // gives 8 and 3 gives 6.
    EXPECT_EQ(*bad.FImage->PSZ(), (sSize{8, 6}));
    EXPECT_EQ(bad.FImage->getColor(3, 3) >> 24, 0u);
    EXPECT_TRUE(bad.outLine.empty());
    EXPECT_EQ(list.Items(2)->FImage, nullptr);  // line breaks have no picture
    for (int i : {0, 4}) {
        const TEditTextData& c = *list.Items(i);
        ASSERT_NE(c.FImage, nullptr) << i;
        EXPECT_FALSE(c.outLine.empty()) << i;
        // Looks at the cells on both sides of the failure; an alpha of 255 shows that real ink was
        // drawn, not a blank picture.
        uint32_t maxAlpha = 0;
        for (int32_t y = 0; y < c.FImage->Height(); ++y)
            for (int32_t x = 0; x < c.FImage->Width(); ++x) maxAlpha = std::max(maxAlpha, c.FImage->getColor(x, y) >> 24);
        EXPECT_EQ(maxAlpha, 255u) << i;
    }

    EXPECT_FALSE(MakeGlyphImages(nullptr, 0, 0, false, &fonts));
    EXPECT_FALSE(MakeGlyphImages(&list, -1, 0, false, &fonts));
    // Cell 0 had an outline from the first call, so the empty one after this shows that it is
    // dropped rather than kept stale.
    EXPECT_FALSE(MakeGlyphImages(&list, 0, 0, false, nullptr));  // no fonts: an empty cell
    EXPECT_TRUE(list.Items(0)->outLine.empty());
}

TEST(TextGlyph, StoredOutlineRendersTheSameCoverageAgain)
{
    CFakeTextFonts fonts;
    for (int32_t points : {24, 200, 201}) {
        TFontList list;
        SStyleData st;
        list.Add(NewTextCell(fonts, FakeFont(u"Fake", points), st, u'A', false));
        list.Add(NewTextCell(fonts, FakeFont(u"Backup", points), st, u'B', false));
        // Only the 200 point round is vertical, so the stored outline is checked in both
        // directions. Set before rendering, so that both passes see the same direction.
        list.FVert = points == 200;
        ASSERT_TRUE(MakeGlyphImages(&list, 0, 1, true, &fonts)) << points;
        std::vector<std::vector<uint8_t>> first;
        for (int i = 0; i < 2; ++i) first.push_back(Pixels(*list.Items(i)->FMask));
        const int before = fonts.queries;
        ASSERT_TRUE(CreateTextGlyphImages(&list, true));
        EXPECT_EQ(fonts.queries, before);  // stored outlines need no font
        for (int i = 0; i < 2; ++i) EXPECT_EQ(Pixels(*list.Items(i)->FMask), first[size_t(i)]) << points << " " << i;
    }
}

TEST(TextGlyph, RefreshReplacesMissingFacesAndRendersAgain)
{
    CFakeTextFonts fonts;
    TFontList list;
    auto gone = FakeCell(fonts, u'A');
    gone->FFontData->FFont->name = u"Gone";
    gone->FFontData->FFont->charset = 128;
    gone->FFontData->FFont->style = kFontStyleBold;
    // Zeroed, so that the width of 19 at the end can only come from a new measurement.
    gone->FFontData->FGlyphInfo = GLYPHMETRICS{};
    list.Add(std::move(gone));
    list.Add(FakeCell(fonts, 13));
    list.Items(1)->FFontData->FFont->name = u"Gone";
    // Swaps the name and the character set, while size and bold survive.
    RefreshTextFonts(&list, fonts);
    for (int i : {0, 1}) {
        const TFont& f = *list.Items(i)->FFontData->FFont;
        EXPECT_EQ(f.name, u"Fake") << i;
        EXPECT_EQ(f.charset, 1) << i;
        EXPECT_EQ(f.size, 24) << i;
    }
    EXPECT_EQ(list.Items(0)->FFontData->FFont->style, kFontStyleBold);
    EXPECT_EQ(list.Items(0)->FFontData->FGlyphInfo.gmCellIncX, 19);  // 0.6 em of 32 px, measured again
    ASSERT_NE(list.Items(0)->FImage, nullptr);
    EXPECT_EQ(list.Items(1)->FImage, nullptr);
}

TEST(TextGlyph, BlanksAndCharsetNames)
{
    CFakeTextFonts fonts;
    EXPECT_TRUE(IsGlyphOutlineEmpty(fonts, u' '));
    EXPECT_FALSE(IsGlyphOutlineEmpty(fonts, u'A'));
    // A character that no face has is not a blank: Z has no outline to judge, and the answer is
    // false.
    EXPECT_FALSE(IsGlyphOutlineEmpty(fonts, u'Z'));
    EXPECT_TRUE(IsGlyphOutlineEmpty(InstalledFonts(), 0x3000));  // the ideographic space
    EXPECT_FALSE(IsGlyphOutlineEmpty(InstalledFonts(), 0x3042));

    struct Case {
        uint8_t charset;
        const char* name;
    } cases[] = {{0, "欧文"}, {128, "日本語"}, {129, "ハングル"}, {130, "ハングル"}, {134, "簡体字中国語"},
                 {255, "OEM_CHARSET"}, {77, "MAC_CHARSET"}, {1, "その他"}, {200, "その他"}};
    for (const Case& k : cases) EXPECT_STREQ(CharsetName(k.charset), k.name) << int(k.charset);
}

// ---- against FreeType's own rendering of the installed fonts ----

struct SCompare {
    // Ours minus FreeType's for the left, top, right and bottom ink edge, with y growing
    // downwards: inkDy0 = 1 means our ink starts one row lower.
    int32_t inkDx0, inkDy0, inkDx1, inkDy1;  // ink box differences in pixels
    double meanDiff;
};

// Renders ch through the text pipeline and through FreeType at the same pixel size, and compares
// the coverage in pen coordinates over the union of both bitmaps.
SCompare CompareWithFreeType(const char16_t* face, uint8_t charset, int32_t points, char16_t ch)
{
    TFont font;
    font.name = face;
    font.charset = charset;
    font.size = points;
    TFontList list;
    SStyleData st;
    list.Add(NewTextCell(InstalledFonts(), font, st, ch, false));
    EXPECT_TRUE(MakeGlyphImages(&list, 0, 0, true, &InstalledFonts()));
    const TEditTextData& c = *list.Items(0);
    const TChannel& m = *c.FMask;
    const GLYPHMETRICS& gm = c.FFontData->FGlyphInfo;
    // Rows added by the padding: 2 for an even box height, 3 for an odd one. One lies below the
    // glyph and the rest above: a box of 11 rows gets an image of 14, with two empty rows on top.
    const int32_t padY = int32_t(((gm.gmBlackBoxY + 3u) & ~1u) - gm.gmBlackBoxY);

    auto ft = platform::TFontFace::Open({Utf16ToUtf8(face), charset, false, false, FontPixelSize(font)});
    platform::SGlyphBitmap ref;
    EXPECT_TRUE(ft && ft->renderReference(ch, ref));

    // Our image column x covers pen pixel x - 1 + originX; row r (top-down) covers the pixel row
    // whose top is originY - (r - (padY - 1)).
    auto ours = [&](int32_t px, int32_t top) -> int32_t {
        // Pen pixel originX lands in column 1, and the top row of the glyph, top = originY, in row
        // padY - 1. Outside the image the coverage is 0, so ink that only one side has counts as a
        // difference.
        const int32_t x = px + 1 - gm.gmptGlyphOriginX, r = gm.gmptGlyphOriginY - top + padY - 1;
        return x >= 0 && x < m.Width() && r >= 0 && r < m.Height() ? int32_t(m.getColor(x, r)) : 0;
    };
    auto theirs = [&](int32_t px, int32_t top) -> int32_t {
        const int32_t x = px - ref.left, r = ref.top - top;
        return x >= 0 && x < ref.width && r >= 0 && r < ref.rows ? ref.coverage[size_t(r) * size_t(ref.width) + size_t(x)] : 0;
    };
    const int32_t x0 = std::min(gm.gmptGlyphOriginX - 1, ref.left), x1 = std::max(gm.gmptGlyphOriginX + m.Width(), ref.left + ref.width);
    const int32_t t0 = std::max(gm.gmptGlyphOriginY + padY, ref.top), t1 = std::min(gm.gmptGlyphOriginY - m.Height() + padY, ref.top - ref.rows);
    constexpr int32_t kInk = 32;  // faint edge pixels do not count as ink
    // Minima start at 2^20 and maxima at -2^20, so the first ink pixel replaces them. If just one
    // picture has no ink, the differences come out near a million and fail the one-pixel check.
    int32_t ink[2][4] = {{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)}, {1 << 20, 1 << 20, -(1 << 20), -(1 << 20)}};
    double sum = 0;
    int64_t n = 0;
    for (int32_t top = t0; top >= t1; --top)
        for (int32_t px = x0; px <= x1; ++px) {
            const int32_t v[2] = {ours(px, top), theirs(px, top)};
            for (int k = 0; k < 2; ++k)
                if (v[k] >= kInk) {
                    ink[k][0] = std::min(ink[k][0], px);
                    ink[k][1] = std::min(ink[k][1], -top);
                    ink[k][2] = std::max(ink[k][2], px);
                    ink[k][3] = std::max(ink[k][3], -top);
                }
            sum += std::abs(v[0] - v[1]);
            ++n;
        }
    return {ink[0][0] - ink[1][0], ink[0][1] - ink[1][1], ink[0][2] - ink[1][2], ink[0][3] - ink[1][3],
            n ? sum / double(n) : 0.0};
}

TEST(TextGlyph, RasteriserAgreesWithFreeTypeAntialiasing)
{
    struct Case {
        const char16_t* face;
        uint8_t charset;
        int32_t points;
        char16_t ch;
    } cases[] = {{u"DejaVu Sans", 1, 12, u'g'},   {u"DejaVu Sans", 1, 12, u'W'},  {u"DejaVu Sans", 1, 200, u'@'},
                 {u"DejaVu Sans", 1, 201, u'@'},  {u"IPAGothic", 128, 12, 0x6C38}, {u"IPAGothic", 128, 200, 0x9B31},
                 {u"IPAGothic", 128, 201, 0x9B31}, {u"IPAMincho", 128, 24, 0x3042}};
    for (const Case& k : cases) {
        const SCompare r = CompareWithFreeType(k.face, k.charset, k.points, k.ch);
        const std::string what = Utf16ToUtf8(k.face) + " " + std::to_string(k.points) + " U+" + std::to_string(int(k.ch));
        // Each ink edge may be off by one pixel, and the mean coverage by 6 of 255, about 2
        // percent.
        for (int32_t d : {r.inkDx0, r.inkDy0, r.inkDx1, r.inkDy1}) EXPECT_LE(std::abs(d), 1) << what;
        EXPECT_LE(r.meanDiff, 6.0) << what;
    }
}

TEST(TextGlyph, InstalledFontsMeasureLikeTheirTables)
{
    TFont f;
    f.name = u"DejaVu Sans";
    f.size = 12;
    TEXTMETRICW tm;
    ASSERT_TRUE(GetCharTextMetrics(InstalledFonts(), f, u'A', false, tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    // 12 points are 16 px, and internal leading is what the cell height has beyond the em.
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 16);
    // A Japanese character falls back to a face that has it, in the default character set.
    GLYPHMETRICS gm;
    ASSERT_TRUE(GetCharGlyphMetrics(InstalledFonts(), f, 0x3042, gm, false));
    EXPECT_GT(gm.gmCellIncX, 12);
    ASSERT_TRUE(GetCharGlyphMetrics(InstalledFonts(), f, 0x3042, gm, true));
    // Vertical writing advances down the column, so the step moves from gmCellIncX to gmCellIncY.
    EXPECT_EQ(gm.gmCellIncX, 0);
    EXPECT_GT(gm.gmCellIncY, 12);
    EXPECT_FALSE(InstalledFonts().FontFamilyExists(u"DejaVu Sans", 128));
    EXPECT_TRUE(InstalledFonts().FontFamilyExists(u"IPAGothic", 128));
}

// What the installed fonts keep between two requests (the face's size, buffers, the face found
// last) must never leak into the next answer: every request asked right after any other gets
// the answer it gets when asked twice in a row.
TEST(TextGlyph, InstalledFontsAnswerEachRequestWhateverCameBefore)
{
    struct SRequest {
        const char16_t* face;
        int32_t points;
        uint8_t style;
        bool vert;
        char16_t ch;
    };
    // Order matters: the checks below compare request 0 with 1 to 4 and 6. Each character and
    // direction gives six requests, so 6 is request 0 written vertically, and the list holds 3 * 2
    // * 6 = 36.
    std::vector<SRequest> requests;
    // 0x30FC, the long vowel mark, comes first because it has a separate vertical form, which the
    // comparison with request 6 needs.
    for (char16_t ch : {char16_t(0x30FC), char16_t(0x6C38), char16_t(u'g')})
        for (bool vert : {false, true}) {
            requests.push_back({u"IPAGothic", 24, 0, vert, ch});
            requests.push_back({u"IPAGothic", 12, 0, vert, ch});
            requests.push_back({u"IPAGothic", 24, kFontStyleBold, vert, ch});
            requests.push_back({u"IPAGothic", 24, kFontStyleItalic, vert, ch});
            requests.push_back({u"IPAMincho", 24, 0, vert, ch});
            requests.push_back({u"DejaVu Sans", 24, 0, vert, ch});
        }
    struct SAnswer {
        bool ok = false;
        GLYPHMETRICS gm;
        TEXTMETRICW tm;
        std::vector<SCubicCurve> curves;
        bool sameGlyph(const SAnswer& o) const
        {
            auto same = [](const SCubicCurve& a, const SCubicCurve& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
            // Compared byte by byte, with no tolerance; std::equal with both ends also fails when
            // the number of curves differs.
            return std::memcmp(&gm, &o.gm, sizeof gm) == 0 &&
                   std::equal(curves.begin(), curves.end(), o.curves.begin(), o.curves.end(), same);
        }
        bool operator==(const SAnswer& o) const
        {
            return ok == o.ok && sameGlyph(o) && std::memcmp(&tm, &o.tm, sizeof tm) == 0;
        }
    };
    auto ask = [](const SRequest& r) {
        TFont f;
        f.name = r.face;
        f.charset = 128;
        f.size = r.points;
        f.style = r.style;
        SAnswer a;
        // Asks the font source directly, without the fallback to another face, so a missing
        // character shows up as a failure. The metrics are not asked for once the outline has
        // failed.
        a.ok = InstalledFonts().GetGlyphOutline(f, r.ch, r.vert, a.gm, &a.curves) &&
               InstalledFonts().GetOutlineMetrics(f, a.tm);
        return a;
    };
    std::vector<SAnswer> settled;
    for (const SRequest& r : requests) {
        // The first call puts the kept state in line with this request, so that the second gives
        // the answer to hold on to.
        ask(r);
        settled.push_back(ask(r));
    }
    // The requests differ from one another where it matters, so that a leak would show (the
    // sans-serif face lacks the Japanese characters: those requests fail every time).
    ASSERT_TRUE(settled[0].ok);
    EXPECT_FALSE(settled[0].sameGlyph(settled[1]));  // size
    EXPECT_FALSE(settled[0].sameGlyph(settled[2]));  // synthesised bold
    EXPECT_FALSE(settled[0].sameGlyph(settled[3]));  // synthesised italic
    EXPECT_FALSE(settled[0].sameGlyph(settled[4]));  // face
    EXPECT_FALSE(settled[0].sameGlyph(settled[6]));  // vertical alternate
    // All 36 * 36 = 1296 ordered pairs. The answer to the earlier request is dropped; it is asked
    // only to leave its state behind.
    for (size_t before = 0; before < requests.size(); ++before)
        for (size_t i = 0; i < requests.size(); ++i) {
            ask(requests[before]);
            EXPECT_TRUE(ask(requests[i]) == settled[i]) << "request " << i << " after " << before;
        }
}

}  // namespace
