#include "aids/text_render.h"
#include "aids/text_fonts.h"
#include "aids/text_glyph.h"
#include "platform/simd_paths.h"
#include "platform/fonts.h"
#include "tests/aids/text_cell_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using kestrova_test::AddRect;
using kestrova_test::Cell;

std::vector<uint8_t> Rows(const TChannel& c)
{
    std::vector<uint8_t> v;
    for (int32_t y = 0; y < c.Height(); ++y)
        for (int32_t x = 0; x < c.Width(); ++x) v.push_back(uint8_t(c.getColor(x, y)));
    return v;
}

// The fast scan at both vector widths against the plain one, byte for byte, both onto a channel
// that held 3 (which uncovered pixels keep). Leaves the vector width as it found it.
::testing::AssertionResult FastScanMatchesPlain(const TApproximateOutLine& o, int32_t factor, int32_t w, int32_t h)
{
    TChannel plain;
    if (!plain.Resize(w, h)) return ::testing::AssertionFailure() << "no channel";
    plain.PixelFill(3);
    RasterizeGlyphOutlineReference(o, factor, plain);
    const bool wideBefore = WideVectorsEnabled();
    for (bool wide : {false, true}) {
        SetWideVectorsEnabled(wide);
        TChannel fast;
        if (!fast.Resize(w, h)) return ::testing::AssertionFailure() << "no channel";
        fast.PixelFill(3);
        RasterizeGlyphOutline(o, factor, fast);
        if (Rows(fast) != Rows(plain)) {
            SetWideVectorsEnabled(wideBefore);
            return ::testing::AssertionFailure() << (wide ? "wide" : "baseline") << " vectors differ";
        }
    }
    SetWideVectorsEnabled(wideBefore);
    return ::testing::AssertionSuccess();
}

TEST(TextRender, SquareCoverageIsExactIncludingTheClosingSubsampleColumn)
{
    TApproximateOutLine o;
    AddRect(o, 8, 8, 24, 24, true);
    TChannel c;
    ASSERT_TRUE(c.Resize(4, 4));
    RasterizeGlyphOutline(o, 8, c);
    // Spans run to the closing edge inclusive, so column 3 gets one subsample of eight; the
    // outline is y up, so its bottom lands in the channel's bottom rows.
    const std::vector<uint8_t> want = {0, 0, 0, 0, 0, 255, 255, 31, 0, 255, 255, 31, 0, 0, 0, 0};
    EXPECT_EQ(Rows(c), want);

    // Uncovered pixels keep what the channel held.
    c.PixelFill(7);
    RasterizeGlyphOutline(o, 8, c);
    EXPECT_EQ(c.getColor(0, 0), 7u);
    EXPECT_EQ(c.getColor(1, 1), 255u);
}

TEST(TextRender, FastRasteriserEqualsThePlainOne)
{
    std::mt19937 rng(11);
    for (int trial = 0; trial < 3000; ++trial) {
        const int32_t factor = trial % 3 == 0 ? 4 : 8;
        const int32_t w = 1 + int32_t(rng() % 40), h = 1 + int32_t(rng() % 40);
        std::uniform_real_distribution<float> px(-4.0f, float(w * factor) + 4.0f), py(-4.0f, float(h * factor) + 4.0f);
        TApproximateOutLine o;
        for (int c = 0, contours = 1 + int(rng() % 4); c < contours; ++c) {
            const int n = 3 + int(rng() % 12);
            std::vector<sFPos> p;
            for (int i = 0; i < n; ++i) p.push_back({px(rng), py(rng)});
            for (int i = 0; i < n; ++i) o.push_back({p[size_t(i)], p[size_t((i + 1) % n)]});
        }
        ASSERT_TRUE(FastScanMatchesPlain(o, factor, w, h)) << trial;
    }
}

// Many edges crossing a subrow at once (past 8, 16, 32 and 64 of them), each a chain of short
// segments that turns back and forth along x, so that edges enter, leave and go on in their
// chain's next segment inside pixel rows, swap their order, spread over several pixels in one
// row and meet on the same subsample (corners on a coarse grid); contours of both turning
// senses overlap, and now and then a segment stands alone and never closes its span.
TEST(TextRender, FastRasteriserEqualsThePlainOneWithManyEdgesAtOnce)
{
    std::mt19937 rng(47);
    for (int trial = 0; trial < 1500; ++trial) {
        const int32_t factor = 1 << (trial % 4);
        const int32_t w = 1 + int32_t(rng() % 24), h = 1 + int32_t(rng() % 24);
        const int32_t W = w * factor, H = h * factor;
        // On a grid of 2 subsamples most of the time, so that crossings tie.
        auto at = [&](int32_t side) {
            const float v = float(int32_t(rng() % uint32_t(side + 3)) - 1);
            return rng() % 3 ? std::floor(v / 2.0f) * 2.0f : v + 0.25f;
        };
        TApproximateOutLine o;
        for (int k = 0, shapes = 1 + int(rng() % (trial % 3 == 0 ? 48 : 12)); k < shapes; ++k) {
            // Up one side in a zigzag of x, down the other.
            const int n = 2 + int(rng() % 5);
            const float y0 = at(H), y1 = at(H);
            std::vector<sFPos> p;
            for (int i = 0; i <= n; ++i) p.push_back({at(W), y0 + (y1 - y0) * float(i) / float(n)});
            for (int i = n; i >= 0; --i) p.push_back({at(W), y0 + (y1 - y0) * float(i) / float(n)});
            if (rng() % 2) std::reverse(p.begin(), p.end());
            for (size_t i = 0; i < p.size(); ++i) o.push_back({p[i], p[(i + 1) % p.size()]});
            if (rng() % 16 == 0) o.push_back({{at(W), at(H)}, {at(W), at(H)}});
        }
        ASSERT_TRUE(FastScanMatchesPlain(o, factor, w, h)) << trial;
    }
}

// Outlines on a coarse grid: upright edges that start and stop inside pixel rows and at their
// ends, edges on one subsample column, overlaps where the winding reaches 2 and more, reversed
// holes, points and slanted edges among them, now and then a height that is not a number. Where
// every crossing stands still the scan counts a run of subrows at once, so each run must end
// where an edge enters or leaves.
TEST(TextRender, FastRasteriserEqualsThePlainOneOnUprightOutlines)
{
    std::mt19937 rng(31);
    for (int trial = 0; trial < 4000; ++trial) {
        const int32_t factor = 1 << (trial % 4);
        const int32_t w = 1 + int32_t(rng() % 12), h = 1 + int32_t(rng() % 12);
        // -1 .. side + 1, now and then halfway between subsamples.
        auto at = [&](int32_t side) { return float(int32_t(rng() % uint32_t(side + 3)) - 1) + (rng() % 4 ? 0.0f : 0.5f); };
        TApproximateOutLine o;
        for (int k = 0, shapes = 1 + int(rng() % 6); k < shapes; ++k) {
            const sFPos a{at(w * factor), rng() % 40 ? at(h * factor) : std::numeric_limits<float>::quiet_NaN()},
                b{at(w * factor), at(h * factor)};
            switch (rng() % 8) {
            case 0:
                o.push_back({a, a});
                break;
            case 1: {
                const sFPos c{at(w * factor), at(h * factor)};
                o.push_back({a, b});
                o.push_back({b, c});
                o.push_back({c, a});
                break;
            }
            default:
                AddRect(o, a.x, a.y, b.x, b.y, rng() % 2 == 0);
            }
        }
        ASSERT_TRUE(FastScanMatchesPlain(o, factor, w, h)) << trial;
    }
}

// The installed face's own glyphs: ideographs at 24 points (eight subsamples a side, strokes
// mostly upright) and at 300 (four), set across and in columns.
TEST(TextRender, InstalledGlyphsEqualThePlainScan)
{
    for (int32_t points : {24, 300})
        for (bool vert : {false, true}) {
            TFont font;
            font.name = kDefaultJapaneseFace;
            font.charset = 128;
            font.size = points;
            TFontList list;
            const SStyleData style;
            auto face = platform::TFontFace::Open({"IPAGothic", 128, false, false, 32});
            ASSERT_TRUE(face);
            for (char32_t ch = 0x4E00; ch <= 0x9FFF && list.Count() < (points < 200 ? 300 : 20); ch += 37)
                if (face->hasChar(ch)) list.Add(NewTextCell(InstalledFonts(), font, style, char16_t(ch), vert));
            ASSERT_GE(list.Count(), 20);
            list.FVert = vert;
            ASSERT_TRUE(MakeGlyphImages(&list, 0, list.Count() - 1, true, &InstalledFonts()));
            for (int i = 0; i < list.Count(); ++i) {
                const TEditTextData& c = *list.Items(i);
                ASSERT_TRUE(c.FMask && !c.outLine.empty()) << i;
                TChannel plain;
                ASSERT_TRUE(plain.Resize(c.FMask->Width(), c.FMask->Height()));
                plain.PixelFill(0);
                RasterizeGlyphOutlineReference(c.outLine, GlyphSupersampling(points), plain);
                ASSERT_EQ(Rows(*c.FMask), Rows(plain)) << points << (vert ? " in a column, " : " across, ") << "U+" << std::hex << int(c.FCharacter);
            }
        }
}

// A cell's image is its colour with the coverage of the plain scan conversion as alpha, at both
// supersampling factors, on random outlines; its mask is the coverage itself.
TEST(TextRender, GlyphImageAndMaskCarryThePlainCoverage)
{
    std::mt19937 rng(23);
    for (int trial = 0; trial < 400; ++trial) {
        TFont font;
        font.size = trial % 2 ? 24 : 300;  // supersampled 8 and 4 times
        const int32_t factor = GlyphSupersampling(font.size);
        GLYPHMETRICS gm;
        gm.gmBlackBoxX = 1 + rng() % 45;
        gm.gmBlackBoxY = 1 + rng() % 45;
        const sSize sz = GlyphImageSize(gm);
        std::uniform_real_distribution<float> px(-4.0f, float(sz.x * factor) + 4.0f), py(-4.0f, float(sz.y * factor) + 4.0f);
        TApproximateOutLine o;
        for (int c = 0, contours = 1 + int(rng() % 4); c < contours; ++c) {
            const int n = 3 + int(rng() % 12);
            std::vector<sFPos> p;
            for (int i = 0; i < n; ++i) p.push_back({px(rng), py(rng)});
            for (int i = 0; i < n; ++i) o.push_back({p[size_t(i)], p[size_t((i + 1) % n)]});
        }
        TChannel plain;
        ASSERT_TRUE(plain.Resize(sz.x, sz.y));
        plain.PixelFill(0);
        RasterizeGlyphOutlineReference(o, factor, plain);

        SGlyphRenderRequest rq;
        rq.ch = u'字';
        rq.font = &font;
        rq.metrics = gm;
        rq.color.all = 0x12345678u;
        rq.outline = &o;
        // A cell drawn again keeps its buffer: whatever it held must not show through.
        TMTC image(sz.x, sz.y);
        image.PixelFill(0xA5A5A5A5u);
        rq.image = &image;
        ASSERT_TRUE(RenderGlyphFromOutline(rq)) << trial;
        ASSERT_EQ(image.Width(), sz.x);
        for (int32_t y = 0; y < sz.y; ++y)
            for (int32_t x = 0; x < sz.x; ++x)
                ASSERT_EQ(image.pixelAt(x, y)->all, 0x00345678u | (plain.getColor(x, y) << 24)) << trial << " at " << x << "," << y;
        TChannel mask;
        rq.isMask = true;
        rq.mask = &mask;
        ASSERT_TRUE(RenderGlyphFromOutline(rq)) << trial;
        ASSERT_EQ(Rows(mask), Rows(plain)) << trial;
    }
}

TEST(TextRender, NonzeroWindingKeepsOverlapsAndCutsReversedHoles)
{
    struct Case {
        bool innerCcw;
        uint32_t inner;  // pixel well inside the inner rectangle
    } cases[] = {{true, 255}, {false, 0}};
    for (const Case& k : cases) {
        TApproximateOutLine o;
        AddRect(o, 8, 8, 40, 40, true);
        AddRect(o, 16, 16, 32, 32, k.innerCcw);
        TChannel c;
        ASSERT_TRUE(c.Resize(6, 6));
        RasterizeGlyphOutline(o, 8, c);
        EXPECT_EQ(c.getColor(3, 6 - 1 - 3), k.inner) << k.innerCcw;
        EXPECT_EQ(c.getColor(1, 6 - 1 - 1), 255u) << k.innerCcw;  // the ring
    }
}

TEST(TextRender, DamagedOutlinesAndMetricsNeverCrash)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    TApproximateOutLine o = {{{nan, 3}, {5, nan}}, {{-inf, 1e30f}, {inf, -1e30f}}, {{2, 2}, {2, 2}}};
    TChannel c;
    ASSERT_TRUE(c.Resize(4, 4));
    RasterizeGlyphOutline(o, 8, c);  // clamped to the grid, whatever it draws
    // A coordinate off the grid lands on its nearest edge, one that is not a number on 0.
    struct Off {
        float x, same;
    } offs[] = {{nan, 0}, {-inf, 0}, {-7, 0}, {inf, 31}, {1e9f, 31}};
    for (const Off& k : offs) {
        TApproximateOutLine a, b;
        const sFPos p[] = {{10, 4}, {k.x, 20}, {k.same, 28}}, q[] = {{10, 4}, {k.same, 20}, {k.same, 28}};
        for (int i = 0; i < 3; ++i) {
            a.push_back({p[i], p[(i + 1) % 3]});
            b.push_back({q[i], q[(i + 1) % 3]});
        }
        TChannel ca, cb;
        ASSERT_TRUE(ca.Resize(4, 4));
        ASSERT_TRUE(cb.Resize(4, 4));
        ca.PixelFill(0);
        cb.PixelFill(0);
        RasterizeGlyphOutline(a, 8, ca);
        RasterizeGlyphOutline(b, 8, cb);
        EXPECT_EQ(Rows(ca), Rows(cb)) << k.x;
        EXPECT_NE(Rows(cb), std::vector<uint8_t>(16, 0)) << k.x;
    }
    o.clear();
    AddRect(o, -50, -50, 1000, 1000, true);  // clamped to the grid: everything covered
    c.PixelFill(0);
    RasterizeGlyphOutline(o, 8, c);
    EXPECT_EQ(c.getColor(1, 1), 255u);
    EXPECT_EQ(c.getColor(1, 0), 223u);  // the top subsample row lies on the clamped edge

    struct Case {
        uint32_t bx, by;
        sSize size;
    } cases[] = {{0, 0, {2, 2}}, {1, 1, {4, 4}}, {4, 5, {6, 8}}, {0xFFFFFFFFu, 1, {0, 0}}, {16000, 16000, {0, 0}}};
    for (const Case& k : cases) {
        GLYPHMETRICS gm{};
        gm.gmBlackBoxX = k.bx;
        gm.gmBlackBoxY = k.by;
        EXPECT_EQ(GlyphImageSize(gm), k.size) << k.bx << "x" << k.by;
    }
}

TFont Font(int32_t size)
{
    TFont f;
    f.size = size;
    return f;
}

TEST(TextRender, RenderGlyphPicksTheFactorByPointSizeAndPaintsTheColour)
{
    TApproximateOutLine o;
    AddRect(o, 8, 8, 16, 16, true);
    struct Case {
        int32_t points;
        int32_t x, y;  // image pixel
        uint32_t alpha;
    } cases[] = {{200, 1, 4, 255}, {200, 2, 4, 31}, {201, 2, 3, 255}, {201, 4, 3, 63}, {201, 1, 4, 0}};
    for (const Case& k : cases) {
        const TFont f = Font(k.points);
        TMTC img;
        SGlyphRenderRequest rq;
        rq.ch = u'x';
        rq.font = &f;
        rq.metrics.gmBlackBoxX = 3;
        rq.metrics.gmBlackBoxY = 3;
        rq.color.all = 0x12345678;
        rq.outline = &o;
        rq.image = &img;
        ASSERT_TRUE(RenderGlyph(&rq, true));
        ASSERT_EQ(*img.PSZ(), (sSize{6, 6}));
        EXPECT_EQ(img.getColor(k.x, k.y), 0x00345678u | (k.alpha << 24)) << k.points << " " << k.x << "," << k.y;
    }
    EXPECT_EQ(GlyphSupersampling(200), 8);
    EXPECT_EQ(GlyphSupersampling(201), 4);
}

TEST(TextRender, RenderGlyphRequests)
{
    const TFont f = Font(12);
    TApproximateOutLine o;
    SGlyphRenderRequest rq;
    rq.font = &f;
    rq.outline = &o;
    EXPECT_FALSE(RenderGlyph(nullptr, true));
    rq.ch = 13;
    EXPECT_TRUE(RenderGlyph(&rq, true));  // line breaks draw nothing
    rq.ch = u' ';
    EXPECT_FALSE(RenderGlyph(&rq, false));  // new outlines come from a font, not from here
    EXPECT_FALSE(RenderGlyph(&rq, true));   // no target
    TChannel m;
    rq.isMask = true;
    rq.mask = &m;
    ASSERT_TRUE(RenderGlyph(&rq, true));  // a blank: transparent, still sized
    EXPECT_EQ(*m.PSZ(), (sSize{2, 2}));
    EXPECT_EQ(Rows(m), std::vector<uint8_t>(4, 0));
}

TEST(TextRender, CreateTextGlyphImagesRendersPastAFailingCell)
{
    TFontList list;
    list.Add(Cell(u'a'));
    list.Add(Cell(13));
    list.Add(Cell(u'b', 0xFF0000FF, 0xFFFFFFF0u));  // damaged black box: no picture at all
    list.Add(Cell(u'c'));
    list.Items(3)->FImage = std::make_unique<TMTC>(1, 1);
    EXPECT_FALSE(CreateTextGlyphImages(&list, false));
    ASSERT_NE(list.Items(0)->FImage, nullptr);
    EXPECT_EQ(*list.Items(0)->FImage->PSZ(), (sSize{6, 8}));
    EXPECT_EQ(list.Items(0)->FImage->getColor(2, 2), 0xFF0000FFu);
    EXPECT_EQ(list.Items(1)->FImage, nullptr);
    EXPECT_EQ(list.Items(2)->FImage, nullptr);
    ASSERT_NE(list.Items(3)->FImage, nullptr);  // the cells after a failure still render
    EXPECT_EQ(*list.Items(3)->FImage->PSZ(), (sSize{6, 8}));
    EXPECT_EQ(list.Items(3)->FImage->getColor(2, 2), 0xFF0000FFu);

    list.Delete(2);
    EXPECT_TRUE(CreateTextGlyphImages(&list, true));
    ASSERT_NE(list.Items(2)->FMask, nullptr);
    EXPECT_EQ(list.Items(2)->FMask->getColor(5, 7), 255u);
    EXPECT_FALSE(CreateTextGlyphImages(nullptr, false));
}

TEST(TextRender, LineHeights)
{
    TFontList list;
    for (char16_t ch : {u'a', u'b', char16_t(13), char16_t(10), char16_t(13), char16_t(10), u'c'}) list.Add(Cell(ch));
    list.Items(6)->FFontData->FTextInfo.tmAscent = 20;
    list.Items(3)->FFontData->FTextInfo.tmAscent = 15;
    int32_t h = -1;
    EXPECT_TRUE(GetNextLineHeight(h, &list, 2));  // the empty line: its LF
    EXPECT_EQ(h, 15);
    EXPECT_TRUE(GetNextLineHeight(h, &list, 4));
    EXPECT_EQ(h, 20);
    h = -1;
    EXPECT_FALSE(GetNextLineHeight(h, &list, 7));
    EXPECT_EQ(h, -1);
    EXPECT_FALSE(GetNextLineHeight(h, nullptr, 0));
    EXPECT_TRUE(GetLineHeightAt(h, &list, 1));
    EXPECT_EQ(h, 10);
    EXPECT_TRUE(GetLineHeightAt(h, &list, 4));  // an empty line: its CR
    EXPECT_EQ(h, 10);
    EXPECT_TRUE(GetLineHeightAt(h, &list, 7));
    EXPECT_EQ(h, 20);
    EXPECT_FALSE(GetLineHeightAt(h, &list, 8));
    TFontList empty;
    h = -1;
    EXPECT_FALSE(GetLineHeightAt(h, &empty, 0));
    EXPECT_EQ(h, 0);
}

TEST(TextRender, HorizontalLayoutPlacesLinesAndEmptyLines)
{
    TFontList list;
    list.Add(Cell(u'a', 0xFF0000FF));
    list.Add(Cell(u'b', 0xFF00FF00));
    list.Add(Cell(13));
    list.Add(Cell(10));
    list.Add(Cell(13));
    list.Add(Cell(10));
    list.Add(Cell(u'c', 0xFFFF0000));
    list.Add(Cell(u'd'));  // no image: draws nothing and keeps the pen
    ASSERT_TRUE(CreateTextGlyphImages(&list, false));
    list.Items(7)->FImage.reset();
    TMTC target(64, 64);
    target.PixelFill(0);
    sRect r{20, 30, 0, 0};
    DrawTextImage(&list, {20, 30}, r, target);
    EXPECT_EQ(r, (sRect{20, 23, 35, 57}));
    EXPECT_EQ(target.getColor(22, 24), 0xFF0000FFu);  // a: image at (21, 23)
    EXPECT_EQ(target.getColor(29, 24), 0xFF00FF00u);  // b at (28, 23)
    EXPECT_EQ(target.getColor(22, 50), 0xFFFF0000u);  // c at (21, 49), below the empty line
    EXPECT_EQ(target.getColor(22, 37), 0u);

    TFontList none;
    sRect e{5, 6, 0, 0};
    DrawTextImage(&none, {5, 6}, e, target);
    EXPECT_EQ(e, (sRect{5, 6, 5, 6}));
}

TEST(TextRender, VerticalLayoutRunsColumnsRightToLeft)
{
    TFontList list;
    list.FVert = true;
    list.Add(Cell(u'a', 0xFF0000FF));
    list.Add(Cell(13));
    list.Add(Cell(10));
    list.Add(Cell(u'b', 0xFF00FF00));
    ASSERT_TRUE(CreateTextGlyphImages(&list, false));
    TMTC target(128, 32);
    target.PixelFill(0);
    sRect r{100, 10, 0, 0};
    DrawTextImage(&list, {100, 10}, r, target);
    EXPECT_EQ(r, (sRect{78, 2, 100, 11}));
    EXPECT_EQ(target.getColor(92, 3), 0xFF0000FFu);
    EXPECT_EQ(target.getColor(79, 3), 0xFF00FF00u);

    TFontList empty;
    empty.FVert = true;
    sRect e{1, 2, 3, 4};
    DrawTextImage(&empty, {1, 2}, e, target);
    EXPECT_EQ(e, (sRect{1, 2, 3, 4}));
}

TEST(TextRender, NegativeKerningBoundsDifferForImagesAndMasks)
{
    TFontList list;
    list.Add(Cell(u'a', 0xFF0000FF, 10));
    list.Add(Cell(u'b', 0xFF0000FF, 2, 2));
    list.Items(0)->FStyleData.kerning = -3;
    ASSERT_TRUE(CreateTextGlyphImages(&list, false));
    ASSERT_TRUE(CreateTextGlyphImages(&list, true));
    TMTC img(64, 64);
    img.PixelFill(0);
    sRect ri{20, 30, 0, 0};
    DrawTextImage(&list, {20, 30}, ri, img);
    EXPECT_EQ(ri.x1, 29);
    TChannel mask;
    ASSERT_TRUE(mask.Resize(64, 64));
    mask.PixelFill(100);
    list.Items(1)->FMask->PixelFill(40);
    sRect rm{20, 30, 0, 0};
    DrawTextMask(&list, {20, 30}, rm, mask);
    EXPECT_EQ(rm.x1, 30);
    EXPECT_EQ(mask.getColor(22, 24), 255u);  // a, combined by maximum
    EXPECT_EQ(mask.getColor(34, 24), 100u);  // b's 40 leaves the 100 beside a
}

}  // namespace

namespace {

// The flattening written plainly: every split evaluates its middle and both quarter points.
void PlainSubdivide(const SCubicCurve& c, float maxX, float maxY, sFPos pa, float ta, float tb, sFPos pb,
                    int32_t depth, TApproximateOutLine& out)
{
    auto at = [&](float t) {
        const float u = 1.0f - t;
        const float b0 = u * u * u, b1 = 3.0f * t * u * u, b2 = 3.0f * t * t * u, b3 = t * t * t;
        return sFPos{b0 * c.startPoint.x + b1 * c.controlPointS.x + b2 * c.controlPointE.x + b3 * c.endPoint.x,
                     b0 * c.startPoint.y + b1 * c.controlPointS.y + b2 * c.controlPointE.y + b3 * c.endPoint.y};
    };
    auto clamp = [&](sFPos p) { return sFPos{std::clamp(p.x, 0.0f, maxX), std::clamp(p.y, 0.0f, maxY)}; };
    auto far = [](sFPos a, sFPos m, sFPos q) {
        const float ex = (a.x + m.x) / 2.0f - q.x, ey = (a.y + m.y) / 2.0f - q.y;
        return ex * ex + ey * ey >= 1.0f;
    };
    const float mid = (ta + tb) / 2.0f;
    const sFPos m = at(mid);
    if (depth < 16 && far(pa, m, at((ta + mid) / 2.0f))) PlainSubdivide(c, maxX, maxY, pa, ta, mid, m, depth + 1, out);
    else out.push_back({clamp(pa), clamp(m)});
    if (depth < 16 && far(pb, m, at((mid + tb) / 2.0f))) PlainSubdivide(c, maxX, maxY, m, mid, tb, pb, depth + 1, out);
    else out.push_back({clamp(m), clamp(pb)});
}

// PlainSubdivide from the curve's ends, after the scaling, with one segment for a curve along an
// axis.
void PlainFlatten(const SCubicCurve& src, int32_t factor, int32_t w, int32_t h, TApproximateOutLine& out)
{
    const float f = float(factor), maxX = float(factor * w - 1), maxY = float(factor * h - 1);
    const SCubicCurve c{{src.startPoint.x * f, src.startPoint.y * f},
                        {src.controlPointS.x * f, src.controlPointS.y * f},
                        {src.controlPointE.x * f, src.controlPointE.y * f},
                        {src.endPoint.x * f, src.endPoint.y * f}};
    auto same = [](float a, float b, float c, float d) { return a == b && a == c && a == d; };
    if (same(c.startPoint.x, c.controlPointS.x, c.controlPointE.x, c.endPoint.x) ||
        same(c.startPoint.y, c.controlPointS.y, c.controlPointE.y, c.endPoint.y)) {
        auto clamp = [&](sFPos p) { return sFPos{std::clamp(p.x, 0.0f, maxX), std::clamp(p.y, 0.0f, maxY)}; };
        out.push_back({clamp(c.startPoint), clamp(c.endPoint)});
        return;
    }
    PlainSubdivide(c, maxX, maxY, c.startPoint, 0.0f, 1.0f, c.endPoint, 0, out);
}

// The segments' bits: a NaN equals itself and -0 differs from 0.
std::vector<uint32_t> SegmentBits(const TApproximateOutLine& o)
{
    static_assert(sizeof(SApproximateCurve) == 4 * sizeof(uint32_t));
    std::vector<uint32_t> v(o.size() * 4);
    if (!o.empty()) std::memcpy(v.data(), o.data(), o.size() * sizeof(SApproximateCurve));
    return v;
}

// Random curves a few at a time, some wild enough to split to the depth bound, some with
// coordinates that are not numbers, infinite or -0; then a table of lines and degenerate curves.
TEST(TextRender, FlatteningEqualsThePlainSubdivision)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float odd[] = {nan, inf, -inf, -0.0f, 1e-40f};
    std::mt19937 rng(5);
    for (int trial = 0; trial < 1000; ++trial) {
        const int32_t factor = trial % 2 ? 8 : 4, w = 1 + int32_t(rng() % 60), h = 1 + int32_t(rng() % 60);
        const float reach = trial % 100 == 0 ? 1e30f : (trial % 10 == 1 ? 0.3f : 3.0f);
        std::uniform_real_distribution<float> px(-reach, float(w) + reach), py(-reach, float(h) + reach);
        std::vector<SCubicCurve> curves(3);
        TApproximateOutLine fast, plain;
        for (SCubicCurve& src : curves) {
            src = {{px(rng), py(rng)}, {px(rng), py(rng)}, {px(rng), py(rng)}, {px(rng), py(rng)}};
            if (trial % 7 == 3) (&src.startPoint.x)[rng() % 8] = odd[rng() % std::size(odd)];
            PlainFlatten(src, factor, w, h, plain);
        }
        FlattenGlyphOutline(curves, factor, w, h, fast);
        ASSERT_EQ(SegmentBits(fast), SegmentBits(plain)) << trial;
    }
    const float n = nan;
    const SCubicCurve table[] = {
        {{2, 2}, {2, 2}, {2, 2}, {2, 2}},                // a point
        {{1, 1}, {1, 5}, {1, -3}, {1, 9}},               // along x = 1, beyond the image
        {{0, 4}, {9, 4}, {-2, 4}, {7, 4}},               // along y = 4
        {{0, 0}, {1, 1}, {2, 2}, {3, 3}},                // a slanted line
        {{-0.0f, 1}, {-0.0f, 2}, {3, -0.0f}, {4, -0.0f}},  // -0 kept by the clamp
        {{0, 0}, {0, 40}, {0, 40}, {0, 0}},              // splits on both sides
        {{0, 0}, {0, 40}, {1, 0}, {2, 0}},               // splits on one side only
        {{0, 0}, {1, 0x1.11111p-1f}, {2, 0}, {3, 0}},    // the first half's distance is 1 exactly
        {{n, 1}, {2, 3}, {4, 5}, {6, 7}},
        {{1, 1}, {2, n}, {4, 5}, {6, 7}},
        {{1, 1}, {n, n}, {n, n}, {6, 7}},
        {{1, inf}, {2, 3}, {4, 5}, {6, -inf}},
        {{inf, 1}, {inf, 3}, {inf, 5}, {inf, 7}},        // along x = inf
        {{0, 0}, {1e30f, -1e30f}, {-1e30f, 1e30f}, {3, 3}},
    };
    for (const SCubicCurve& src : table) {
        TApproximateOutLine fast, plain;
        FlattenGlyphOutline({src}, 8, 6, 6, fast);
        PlainFlatten(src, 8, 6, 6, plain);
        EXPECT_EQ(SegmentBits(fast), SegmentBits(plain)) << (&src - table);
    }
}

TEST(TextRender, FlatteningScalesClampsAndFollowsTheCurve)
{
    // A line stored as a cubic stays one segment, scaled by the factor and clamped to the grid.
    std::vector<SCubicCurve> line = {{{1, 1}, {1, 1}, {9, 1}, {9, 1}}};
    TApproximateOutLine o;
    FlattenGlyphOutline(line, 8, 4, 4, o);
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].startPoint, (sFPos{8, 8}));
    EXPECT_EQ(o[0].endPoint, (sFPos{31, 8}));

    // A curve: segments chained from its start to its end.
    std::vector<SCubicCurve> arc = {{{0.5f, 0.5f}, {0.5f, 3.5f}, {3.5f, 3.5f}, {3.5f, 0.5f}}};
    o.clear();
    FlattenGlyphOutline(arc, 8, 4, 4, o);
    ASSERT_GT(o.size(), 2u);
    EXPECT_EQ(o.front().startPoint, (sFPos{4, 4}));
    EXPECT_EQ(o.back().endPoint, (sFPos{28, 4}));
    for (size_t i = 1; i < o.size(); ++i) EXPECT_EQ(o[i].startPoint, o[i - 1].endPoint);
    // Its closed shape (the chord closes it) fills the middle and leaves the corners.
    o.push_back({o.back().endPoint, o.front().startPoint});
    TChannel c;
    ASSERT_TRUE(c.Resize(4, 4));
    RasterizeGlyphOutline(o, 8, c);
    EXPECT_EQ(c.getColor(2, 2), 255u);
    EXPECT_EQ(c.getColor(0, 0), 0u);

    // Absurd control points end in bounded work and clamped points.
    std::vector<SCubicCurve> wild = {{{0, 0}, {1e30f, -1e30f}, {-1e30f, 1e30f}, {3, 3}}};
    o.clear();
    FlattenGlyphOutline(wild, 8, 4, 4, o);
    for (const SApproximateCurve& s : o) {
        EXPECT_TRUE(s.endPoint.x >= 0 && s.endPoint.x <= 31 && s.endPoint.y >= 0 && s.endPoint.y <= 31);
    }
}

}  // namespace
