#include "platform/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/process_locale.h"

namespace {

using platform::SFontPoint;

SFontPoint Quad(SFontPoint a, SFontPoint q, SFontPoint b, double t)
{
    const double u = 1 - t;
    return {float(u * u * a.x + 2 * u * t * q.x + t * t * b.x), float(u * u * a.y + 2 * u * t * q.y + t * t * b.y)};
}

SFontPoint Cubic(const platform::SFontCubic& c, double t)
{
    const double u = 1 - t;
    const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
    return {float(b0 * c.p0.x + b1 * c.c1.x + b2 * c.c2.x + b3 * c.p3.x),
            float(b0 * c.p0.y + b1 * c.c1.y + b2 * c.c2.y + b3 * c.p3.y)};
}

TEST(Fonts, QuadraticRaisedToCubicTracesTheSameCurve)
{
    const platform::SFontCubic c = platform::RaiseQuadratic({0, 0}, {3, 3}, {6, 0});
    EXPECT_EQ(c.c1.x, 2.0f);
    EXPECT_EQ(c.c1.y, 2.0f);
    EXPECT_EQ(c.c2.x, 4.0f);
    EXPECT_EQ(c.c2.y, 2.0f);

    // Outline points are 26.6 values: on a 1/64 grid within a few thousand pixels.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(-4096 * 64, 4096 * 64);
    auto pt = [&] { return SFontPoint{coord(rng) / 64.0f, coord(rng) / 64.0f}; };
    for (int i = 0; i < 2000; ++i) {
        const SFontPoint a = pt(), q = pt(), b = pt();
        const platform::SFontCubic r = platform::RaiseQuadratic(a, q, b);
        for (double t = 0; t <= 1.0; t += 1.0 / 16) {
            const SFontPoint e = Quad(a, q, b, t), g = Cubic(r, t);
            // Only the rounding of the two control points to float separates the curves.
            EXPECT_NEAR(g.x, e.x, 1e-3) << i << " t " << t;
            EXPECT_NEAR(g.y, e.y, 1e-3) << i << " t " << t;
        }
    }
}

// The outline walk against FreeType's own decomposition and bounds, on random outlines: contours
// starting on either kind of control, runs of conic controls (odd and negative sums halve toward
// zero), cubic pairs closing on the start, points repeated, tag orders FreeType refuses, and
// controls inside the box of the points on the curve (whose bounds the walk gives itself) or
// outside it (where curves' extremes count), near and far from the origin.
TEST(Fonts, OutlineWalkEqualsFreeTypesDecomposition)
{
    std::mt19937 rng(46);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    int valid = 0, invalid = 0, controlsInside = 0;
    for (int k = 0; k < 20000; ++k) {
        platform::SRawOutline raw;
        const bool anyTags = k % 2 == 1;
        const int contours = 1 + pick(4);
        for (int c = 0; c < contours; ++c) {
            const int n = 1 + pick(12);
            for (int i = 0; i < n; ++i) {
                // Some outlines reach past 2^24, where float no longer holds every 26.6 value, and
                // some reach the edge of the walk's small coordinates (2^22) from either side.
                const int range = pick(3) == 0 ? 3 : k % 5 == 4 ? 1 << 27 : k % 5 == 3 ? 1 << 22 : 4096 * 64;
                long x = long(pick(2 * range + 1)) - range, y = long(pick(2 * range + 1)) - range;
                if (i > 0 && pick(8) == 0) std::tie(x, y) = raw.points.back();  // a repeated point
                raw.points.emplace_back(x, y);
                const int t = pick(anyTags ? 3 : 5);
                if (anyTags) {
                    raw.tags.push_back(char(t == 0 ? 1 : t == 1 ? 0 : 2));
                } else if (t == 4 && i + 1 < n) {  // a cubic pair
                    raw.tags.push_back(2);
                    raw.points.emplace_back(long(pick(2 * range + 1)) - range, long(pick(2 * range + 1)) - range);
                    raw.tags.push_back(2);
                    ++i;
                } else {
                    raw.tags.push_back(char(t < 2 ? 1 : 0));
                }
            }
            raw.contours.push_back(short(raw.points.size() - 1));
        }
        // Every third outline has its controls pulled into the box of its points on the curve.
        long x0 = LONG_MAX, y0 = LONG_MAX, x1 = LONG_MIN, y1 = LONG_MIN;
        for (size_t i = 0; i < raw.points.size(); ++i)
            if (raw.tags[i] == 1) {
                x0 = std::min(x0, raw.points[i].first), x1 = std::max(x1, raw.points[i].first);
                y0 = std::min(y0, raw.points[i].second), y1 = std::max(y1, raw.points[i].second);
            }
        bool inside = x0 <= x1;
        for (size_t i = 0; i < raw.points.size() && x0 <= x1; ++i)
            if (raw.tags[i] != 1) {
                auto& [x, y] = raw.points[i];
                if (k % 3 == 0) x = std::clamp(x, x0, x1), y = std::clamp(y, y0, y1);
                inside = inside && x >= x0 && x <= x1 && y >= y0 && y <= y1;
            }
        std::vector<platform::SFontCubic> ours, theirs;
        platform::SRawBounds ourBounds, theirBounds;
        const bool ok = platform::DecomposeRawOutline(raw, false, ours, ourBounds);
        ASSERT_EQ(ok, platform::DecomposeRawOutline(raw, true, theirs, theirBounds)) << k;
        (ok ? valid : invalid)++;
        controlsInside += ok && inside;
        ASSERT_EQ(ourBounds, theirBounds) << k;
        ASSERT_EQ(ours.size(), theirs.size()) << k;
        for (size_t i = 0; i < ours.size(); ++i)
            ASSERT_EQ(std::memcmp(&ours[i], &theirs[i], sizeof ours[i]), 0) << k << " segment " << i;
    }
    // Both kinds are met often enough to count.
    EXPECT_GT(valid, 2000);
    EXPECT_GT(invalid, 2000);
    EXPECT_GT(controlsInside, 1000);
    EXPECT_GT(valid - controlsInside, 1000);
}

TEST(Fonts, FamiliesByCharacterSet)
{
    struct Case {
        const char* family;
        uint8_t charset;
        bool installed;
    } cases[] = {{"DejaVu Sans", 1, true},  {"DejaVu Sans", 0, true},   {"dejavu sans", 1, true},
                 {"DejaVu Sans", 128, false}, {"IPAGothic", 128, true}, {"IPAMincho", 128, true},
                 {"No Such Face", 1, false}, {"", 1, false}};
    for (const Case& k : cases) EXPECT_EQ(platform::FontFamilyInstalled(k.family, k.charset), k.installed) << k.family;

    const std::string jp = platform::BestFamilyWithChar(0x3042);  // hiragana a
    ASSERT_FALSE(jp.empty());
    auto face = platform::TFontFace::Open({jp, 1, false, false, 16});
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(face->hasChar(0x3042));
    EXPECT_TRUE(platform::BestFamilyWithChar(0x10FFFD).empty());  // a private-use code no face has

    EXPECT_EQ(platform::TFontFace::Open({"DejaVu Sans", 1, false, false, 0}), nullptr);
    EXPECT_EQ(platform::TFontFace::Open({"DejaVu Sans", 1, false, false, platform::kMaxFontPixelSize + 1}), nullptr);
    EXPECT_EQ(platform::TFontFace::Open({"No Such Face", 1, false, false, 16}), nullptr);
}

// The face a character falls back to is the one it takes under the C locale whatever language the
// environment names: fontconfig reads LC_ALL and LANG once in a process, so each language is asked
// in a process of its own.
TEST(Fonts, FallbackFamiliesAreTheSameUnderEveryLanguage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The process of each language runs this test again from its start and writes where the first
    // process reads.
    if (!std::getenv("KESTROVA_FALLBACK_FILES"))
        ::setenv("KESTROVA_FALLBACK_FILES",
                 (testing::TempDir() + "kestrova_fallback_" + std::to_string(::getpid()) + "_").c_str(), 1);
    const std::string base = std::getenv("KESTROVA_FALLBACK_FILES");
    const char* languages[] = {"C", "ja_JP.UTF-8", "ru_RU.UTF-8", "de_DE.UTF-8", "zh_CN.UTF-8"};
    const std::string before = std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "";
    const auto answer = [&](const char* language) {
        std::ifstream f(base + language);
        std::stringstream text;
        text << f.rdbuf();
        return text.str();
    };
    for (const char* language : languages) {
        ::setenv("LC_ALL", language, 1);
        EXPECT_EXIT(
            {
                std::ofstream(base + language) << platform::BestFamilyWithChar(0x3042) << "\n"
                                               << platform::BestFamilyWithChar(0x6F22) << "\n"
                                               << platform::BestFamilyWithChar(0x0416) << "\n";
                std::exit(0);
            },
            testing::ExitedWithCode(0), "");
    }
    before.empty() ? ::unsetenv("LC_ALL") : ::setenv("LC_ALL", before.c_str(), 1);
    ::unsetenv("KESTROVA_FALLBACK_FILES");
    const std::string plain = answer("C");
    // A document takes the name letter by letter.
    EXPECT_TRUE(std::all_of(plain.begin(), plain.end(), [](char c) { return (c & 0x80) == 0; })) << plain;
    EXPECT_NE(plain.find("IPA"), std::string::npos) << plain;
    for (const char* language : languages) {
        EXPECT_EQ(answer(language), plain) << language;
        std::remove((base + language).c_str());
    }
}

// 0 when the Cyrillic be set upright in a column is the be of the line under the locale.
int UprightBeUnder(const char* locale)
{
    std::setlocale(LC_ALL, locale);
    auto face = platform::TFontFace::Open({"DejaVu Sans", 204, false, false, 32});
    platform::SGlyphOutline h, v;
    if (!face || !face->outline(0x0431, false, h) || !face->outline(0x0431, true, v)) return 2;
    return h.curves.size() == v.curves.size() && h.xMin == v.xMin && h.yMax == v.yMax ? 0 : 1;
}

// A letter set upright in a column is the letter of the line under every locale, also where the
// face has a form of it for the locale's language (DejaVu's Serbian be): the shaper takes its
// language from the locale the toolkit put the process under, once per process.
TEST(Fonts, VerticalLettersAreTheSameUnderEveryLocale)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    {
        ProcessLocale serbian(kSerbianLocale);
        ASSERT_TRUE(serbian.Entered());
    }
    EXPECT_EXIT(std::exit(UprightBeUnder(kSerbianLocale)), testing::ExitedWithCode(0), "");
}

TEST(Fonts, FamilyListForTheFontWindow)
{
    const std::vector<std::string> all = platform::ListFontFamilies(1);
    const std::vector<std::string> jp = platform::ListFontFamilies(128);
    auto has = [](const std::vector<std::string>& v, const char* f) { return std::count(v.begin(), v.end(), f) == 1; };
    EXPECT_TRUE(has(all, "DejaVu Sans"));
    EXPECT_TRUE(has(all, "IPAGothic"));
    EXPECT_TRUE(has(jp, "IPAGothic"));
    EXPECT_FALSE(has(jp, "DejaVu Sans"));
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    platform::SetFontLookupDisabledForTest(true);
    EXPECT_TRUE(platform::ListFontFamilies(1).empty());
    platform::SetFontLookupDisabledForTest(false);
}

// Every contour is closed: the segments' starts and ends are the same points.
void ExpectClosed(const std::vector<platform::SFontCubic>& curves)
{
    std::vector<std::pair<float, float>> starts, ends;
    for (const auto& c : curves) {
        starts.emplace_back(c.p0.x, c.p0.y);
        ends.emplace_back(c.p3.x, c.p3.y);
    }
    std::sort(starts.begin(), starts.end());
    std::sort(ends.begin(), ends.end());
    EXPECT_EQ(starts, ends);
}

TEST(Fonts, OutlinesAreUnhintedClosedAndBounded)
{
    auto face = platform::TFontFace::Open({"DejaVu Sans", 1, false, false, 16});
    ASSERT_NE(face, nullptr);
    platform::SGlyphOutline g;
    ASSERT_TRUE(face->outline('O', false, g));
    ASSERT_FALSE(g.empty);
    ExpectClosed(g.curves);
    for (const auto& c : g.curves)
        for (const SFontPoint& p : {c.p0, c.p3}) {
            EXPECT_GE(p.x, g.xMin);
            EXPECT_LE(p.x, g.xMax);
            EXPECT_GE(p.y, g.yMin);
            EXPECT_LE(p.y, g.yMax);
        }
    // Unhinted: the advance keeps its fraction (DejaVu's 'O' is 1612 of 2048 units).
    EXPECT_NEAR(g.advance, 1612.0 * 16 / 2048, 1e-3);

    // Asked into the buffer that held 'O': a blank and a refused glyph leave no curves of it.
    ASSERT_TRUE(face->outline(' ', false, g, false));
    EXPECT_TRUE(g.empty);
    EXPECT_TRUE(g.curves.empty());
    EXPECT_GT(g.advance, 0.0f);
    ASSERT_TRUE(face->outline('O', false, g, false));
    EXPECT_FALSE(face->outline(0x3042, false, g, false));  // not in the face
    EXPECT_TRUE(g.curves.empty());

    // A bold request of a family with a bold member takes it; the face's metrics say so.
    platform::SFaceMetrics m;
    auto bold = platform::TFontFace::Open({"DejaVu Sans", 1, true, false, 16});
    ASSERT_NE(bold, nullptr);
    ASSERT_TRUE(bold->metrics(m));
    EXPECT_FALSE(m.boldSynthesized);
    EXPECT_EQ(m.weight, 700);
    auto heavy = platform::TFontFace::Open({"IPAGothic", 128, true, false, 16});
    ASSERT_NE(heavy, nullptr);
    ASSERT_TRUE(heavy->metrics(m));
    EXPECT_TRUE(m.boldSynthesized);  // IPAGothic has no bold face
    platform::SGlyphOutline plain, emboldened;
    auto regular = platform::TFontFace::Open({"IPAGothic", 128, false, false, 16});
    ASSERT_TRUE(regular->outline(0x6C38, false, plain));
    ASSERT_TRUE(heavy->outline(0x6C38, false, emboldened));
    EXPECT_GT(emboldened.xMax - emboldened.xMin, plain.xMax - plain.xMin);
    EXPECT_GT(emboldened.advance, plain.advance);
}

TEST(Fonts, VerticalAlternatesComeFromTheFace)
{
    auto face = platform::TFontFace::Open({"IPAGothic", 128, false, false, 32});
    ASSERT_NE(face, nullptr);
    platform::SGlyphOutline h, v;
    // The long vowel mark runs along the line: a wide bar across, a tall one down a column.
    ASSERT_TRUE(face->outline(0x30FC, false, h));
    ASSERT_TRUE(face->outline(0x30FC, true, v));
    EXPECT_GT(h.xMax - h.xMin, 2 * (h.yMax - h.yMin));
    EXPECT_GT(v.yMax - v.yMin, 2 * (v.xMax - v.xMin));
    // A character without an alternate keeps its glyph.
    ASSERT_TRUE(face->outline(0x6C38, false, h));
    ASSERT_TRUE(face->outline(0x6C38, true, v));
    EXPECT_EQ(h.curves.size(), v.curves.size());
    EXPECT_EQ(h.xMin, v.xMin);
}

// What a face keeps between requests (its size on the shared file, the outlines taken lately)
// never leaks into another answer: asked right after any other request, each outline equals the
// one a face opened afresh gives.
TEST(Fonts, OutlinesDoNotLeakBetweenRequests)
{
    const platform::SFontRequest faces[] = {{"IPAGothic", 128, false, false, 32}, {"IPAGothic", 128, false, false, 16},
                                            {"IPAGothic", 128, true, false, 32},  {"IPAGothic", 128, false, true, 32},
                                            {"IPAMincho", 128, false, false, 32}};
    struct SAsk {
        size_t face;
        uint32_t ch;
        bool vertical;
    };
    std::vector<SAsk> asks;
    for (size_t f = 0; f < std::size(faces); ++f)
        for (uint32_t ch : {0x30FCu, 0x6C38u})
            for (bool vertical : {false, true}) asks.push_back({f, ch, vertical});
    auto same = [](const platform::SGlyphOutline& a, const platform::SGlyphOutline& b) {
        return a.empty == b.empty && a.advance == b.advance && a.xMin == b.xMin && a.yMin == b.yMin &&
               a.xMax == b.xMax && a.yMax == b.yMax && a.curves.size() == b.curves.size() &&
               std::memcmp(a.curves.data(), b.curves.data(), a.curves.size() * sizeof(platform::SFontCubic)) == 0;
    };
    std::vector<platform::SGlyphOutline> fresh(asks.size());
    for (size_t i = 0; i < asks.size(); ++i) {
        auto face = platform::TFontFace::Open(faces[asks[i].face]);
        ASSERT_NE(face, nullptr);
        ASSERT_TRUE(face->outline(asks[i].ch, asks[i].vertical, fresh[i]));
    }
    ASSERT_FALSE(same(fresh[0], fresh[1]));     // the long vowel mark turns in a column
    ASSERT_EQ(fresh[0].advance, 2 * fresh[4].advance);  // a full-width glyph at twice the size
    std::vector<std::unique_ptr<platform::TFontFace>> open;
    for (const auto& f : faces) open.push_back(platform::TFontFace::Open(f));
    platform::SGlyphOutline g;
    for (const SAsk& before : asks)
        for (size_t i = 0; i < asks.size(); ++i) {
            open[before.face]->outline(before.ch, before.vertical, g);
            ASSERT_TRUE(open[asks[i].face]->outline(asks[i].ch, asks[i].vertical, g));
            EXPECT_TRUE(same(g, fresh[i])) << "face " << asks[i].face << " U+" << std::hex << asks[i].ch << " after face "
                                           << before.face << " U+" << before.ch;
        }
}

// The shaper that finds vertical alternates answers no positions: over every character of the
// Japanese faces it picks the same glyph as a shaper that works positions out through FreeType.
TEST(Fonts, VerticalAlternatesAgreeWithAFullShaper)
{
    for (const char* family : {"IPAGothic", "IPAMincho"}) {
        const platform::SVerticalCheck c = platform::CheckVerticalAlternatesForTest({family, 128, false, false, 32});
        EXPECT_GT(c.chars, 10000) << family;
        EXPECT_GT(c.substituted, 50) << family;
        EXPECT_EQ(c.mismatches, 0) << family;
    }
}

// Every glyph of installed faces, plain and with synthesised bold and slant, walked into the same
// segments and bounds as FreeType's own decomposition and bounds give; most take their bounds
// from the walk's boxes, the others from FreeType's search of curve extremes.
TEST(Fonts, EveryGlyphOfAFaceWalksAsFreeTypeDecomposesIt)
{
    const platform::SFontRequest faces[] = {{"IPAGothic", 128, false, false, 24},
                                            {"IPAGothic", 128, true, true, 24},
                                            {"DejaVu Sans", 1, false, false, 13}};
    for (const auto& f : faces) {
        const platform::SOutlineCheck c = platform::CheckFaceOutlinesForTest(f);
        EXPECT_GT(c.glyphs, 3000) << f.family;
        EXPECT_GT(c.boundsFromBoxes, c.glyphs / 2) << f.family;
        EXPECT_LT(c.boundsFromBoxes, c.glyphs) << f.family;
        EXPECT_EQ(c.mismatches, 0) << f.family;
    }
}

TEST(Fonts, DisabledLookupFindsNothing)
{
    auto face = platform::TFontFace::Open({"DejaVu Sans", 1, false, false, 16});
    ASSERT_NE(face, nullptr);
    platform::SetFontLookupDisabledForTest(true);
    platform::SGlyphOutline g;
    platform::SFaceMetrics m;
    EXPECT_FALSE(face->outline('A', false, g));
    EXPECT_FALSE(face->metrics(m));
    EXPECT_FALSE(face->hasChar('A'));
    EXPECT_EQ(platform::TFontFace::Open({"DejaVu Sans", 1, false, false, 16}), nullptr);
    EXPECT_FALSE(platform::FontFamilyInstalled("IPAGothic", 128));
    EXPECT_TRUE(platform::BestFamilyWithChar('A').empty());
    platform::SetFontLookupDisabledForTest(false);
    EXPECT_TRUE(face->outline('A', false, g));
}

}  // namespace
