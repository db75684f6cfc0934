#include "platform/truetype_glyphs.h"

#include "platform/fonts.h"
#include "platform/simd_paths.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Runs check with the points decoded the plain way, then (where the processor has them) in wide
// vectors: both must give FreeType's points.
template <class Check>
void WithEachDecoding(Check check)
{
    const bool wide = WidePathEnabled(EWidePath::glyphReading);
    for (const bool on : {false, true}) {
        SetWidePathEnabled(EWidePath::glyphReading, on);
        check(on);
    }
    SetWidePathEnabled(EWidePath::glyphReading, wide);
}

struct SFaceFile {
    std::string file;
    int index = 0;
};

// Every installed face fontconfig calls TrueType.
std::vector<SFaceFile> TrueTypeFaces()
{
    std::vector<SFaceFile> faces;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    FcObjectSet* os = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
    if (FcFontSet* fs = FcFontList(nullptr, pat, os)) {
        for (int i = 0; i < fs->nfont; ++i) {
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(fs->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
            FcPatternGetInteger(fs->fonts[i], FC_INDEX, 0, &index);
            faces.push_back({reinterpret_cast<const char*>(file), index});
        }
        FcFontSetDestroy(fs);
    }
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    return faces;
}

std::string FaceFile(const char* family)
{
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern* m = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    std::string path;
    FcChar8* file = nullptr;
    if (m && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) path = reinterpret_cast<const char*>(file);
    if (m) FcPatternDestroy(m);
    return path;
}

TEST(TrueTypeGlyphs, EveryInstalledGlyphReadsAsFreeTypeLoadsIt)
{
    const std::vector<SFaceFile> faces = TrueTypeFaces();
    ASSERT_GE(faces.size(), 4u);
    struct SPass {
        int32_t pixels;
        bool bold, italic;
        unsigned stride;
    };
    // Every glyph at a small and a huge size, plain and with both styles synthesised; a sample at
    // the extremes of the sizes a face opens at.
    const SPass passes[] = {{13, false, false, 1}, {999, false, false, 1}, {24, true, true, 1},
                            {1, false, false, 17}, {7, true, false, 17},    {4096, false, true, 17}};
    int read = 0, glyphs = 0;
    for (const SFaceFile& f : faces)
        for (const SPass& pass : passes) {
            const platform::STrueTypeCheck c =
                platform::CheckTrueTypeReadingForTest(f.file, f.index, pass.pixels, pass.bold, pass.italic, 0, ~0u, pass.stride);
            EXPECT_TRUE(c.reader) << f.file;
            EXPECT_EQ(c.mismatches, 0) << f.file << " at " << pass.pixels << " px";
            read += c.read;
            glyphs += c.glyphs;
        }
    std::printf("%zu faces, %d glyphs loaded, %d of them read\n", faces.size(), glyphs, read);
    // The plain decoding, the reference of the wide one, on every glyph at one size.
    SetWidePathEnabled(EWidePath::glyphReading, false);
    for (const SFaceFile& f : faces)
        EXPECT_EQ(platform::CheckTrueTypeReadingForTest(f.file, f.index, 24, false, false).mismatches, 0) << f.file;
    SetWidePathEnabled(EWidePath::glyphReading, true);
    EXPECT_GT(read, 100000);
}

// A table of the font's directory, found by tag.
struct STableAt {
    size_t dirEntry = 0;  // where its record starts
    uint32_t offset = 0, length = 0;
};

uint32_t Get32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    Put16(b, at, v >> 16);
    Put16(b, at + 2, v & 0xFFFF);
}

STableAt FindTable(const std::vector<uint8_t>& b, const char* tag)
{
    const unsigned n = unsigned(b[4]) << 8 | b[5];
    for (unsigned i = 0; i < n; ++i) {
        const size_t rec = 12 + 16 * size_t(i);
        if (std::string(reinterpret_cast<const char*>(&b[rec]), 4) == tag) return {rec, Get32(b, rec + 8), Get32(b, rec + 12)};
    }
    return {};
}

// A damaged copy of a small face: bytes of its glyph, location, metric and header tables changed
// at random, tables cut short or moved past the file's end, absurd offsets and counts, the file
// truncated. Every glyph the reader takes must be what FreeType loads from the same bytes, and
// every glyph FreeType refuses must be left to it.
TEST(TrueTypeGlyphs, DamagedFacesReadAsFreeTypeLoadsThemOrAreLeftToIt)
{
    const std::string source = FaceFile("DejaVu Sans");
    ASSERT_FALSE(source.empty());
    std::ifstream in(source, std::ios::binary);
    const std::vector<uint8_t> original{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(original.size(), 1000u);
    const STableAt glyf = FindTable(original, "glyf"), loca = FindTable(original, "loca");
    ASSERT_NE(glyf.length, 0u);
    ASSERT_NE(loca.length, 0u);
    const bool longLoca = original[FindTable(original, "head").offset + 51] != 0;
    const unsigned glyphs = loca.length / (longLoca ? 4 : 2) - 1;
    auto location = [&](const std::vector<uint8_t>& b, unsigned g) {
        return longLoca ? Get32(b, loca.offset + 4 * g) : 2 * (uint32_t(b[loca.offset + 2 * g]) << 8 | b[loca.offset + 2 * g + 1]);
    };

    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/damaged.ttf";
    std::mt19937 rng(46);
    auto below = [&](uint32_t n) { return uint32_t(rng() % std::max<uint32_t>(n, 1)); };
    int read = 0, refused = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> b = original;
        unsigned first = below(glyphs), count = 6;
        const uint32_t start = location(b, first), end = location(b, first + 1);
        switch (round % 8) {
        case 0:
        case 1:
        case 2:  // bytes of one glyph, mostly its flags and coordinates
            for (int k = 1 + below(4); k > 0 && end > start; --k) b[glyf.offset + start + below(end - start)] = uint8_t(rng());
            break;
        case 3: {  // the glyph's contour ends, instruction length or a repeat count
            const size_t at = glyf.offset + start + 10 + 2 * below(4);
            if (end > start + 18) Put16(b, at, rng() % 3 == 0 ? 0xFFFF : below(0x10000));
            break;
        }
        case 4:  // a location entry: absurd, decreasing, past the table
            if (longLoca) Put32(b, loca.offset + 4 * (first + below(2)), rng() % 2 ? below(glyf.length + 64) : rng());
            else Put16(b, loca.offset + 2 * (first + below(2)), below(0x10000));
            break;
        case 5: {  // a table's length or offset in the directory
            const char* tags[] = {"glyf", "loca", "hmtx", "head", "hhea", "maxp"};
            const STableAt t = FindTable(b, tags[below(6)]);
            const uint32_t v = rng() % 2 ? below(t.length + 16) : uint32_t(b.size()) - below(4096);
            Put32(b, t.dirEntry + (rng() % 2 ? 12 : 8), v);
            first = below(glyphs), count = 64;
            break;
        }
        case 6: {  // counts in the headers: glyphs, metrics, location format
            const STableAt hhea = FindTable(b, "hhea"), maxp = FindTable(b, "maxp"), head = FindTable(b, "head");
            const uint32_t counts[] = {0, 1, glyphs - 1, glyphs, glyphs + 1, 0xFFFF, below(glyphs)};
            if (rng() % 3 == 0) Put16(b, hhea.offset + 34, counts[below(7)]);
            else if (rng() % 2) Put16(b, maxp.offset + 4, counts[below(7)]);
            else Put16(b, head.offset + 50, below(3));
            first = glyphs - 3 - below(60), count = 64;
            break;
        }
        default:  // the file cut short
            b.resize(below(uint32_t(b.size())));
            first = below(glyphs), count = 64;
            break;
        }
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        }
        const int32_t pixels = rng() % 2 ? 16 : int32_t(1 + below(300));
        const bool bold = rng() % 4 == 0, italic = rng() % 4 == 0;
        WithEachDecoding([&](bool wide) {
            const platform::STrueTypeCheck c =
                platform::CheckTrueTypeReadingForTest(path, 0, pixels, bold, italic, first > 2 ? first - 2 : 0, count);
            EXPECT_EQ(c.mismatches, 0) << "round " << round << (wide ? ", wide" : "");
            read += c.read;
            refused += c.tried - c.glyphs;
        });
    }
    // The damage reached both the reader and FreeType's refusals.
    EXPECT_GT(read, 1000);
    EXPECT_GT(refused, 50);
    std::printf("%d read, %d refused\n", read, refused);
}

// A simple glyph written over one of the face's own: the contour ends, the instruction length,
// the flags and the coordinate bytes as they stand in the file.
struct SGlyphFixture {
    const char* what;
    std::vector<int> contourEnds;
    uint16_t instructions;
    std::vector<uint8_t> flags, coordinates;
    int cut = 0;                // bytes taken off the glyph's end (negative: zero bytes added)
    bool atFileEnd = false;     // the glyph is the file's last bytes
    int glyfShortBy = 0;        // the glyph table ends this many bytes before the glyph does
    bool loads = true, read = true;  // FreeType loads it; the reader reads it itself
    uint16_t longMetrics = 0;   // the horizontal header's count of advance pairs, when not 0
};

std::vector<uint8_t> GlyphBytes(const SGlyphFixture& f)
{
    std::vector<uint8_t> g(10, 0);
    Put16(g, 0, uint32_t(f.contourEnds.size()));
    Put16(g, 2, uint32_t(-20) & 0xFFFF);  // xMin, which with the bearing places the origin
    for (int end : f.contourEnds) {
        g.resize(g.size() + 2);
        Put16(g, g.size() - 2, uint32_t(end) & 0xFFFF);
    }
    g.resize(g.size() + 2);
    Put16(g, g.size() - 2, f.instructions);
    g.resize(g.size() + f.instructions, 0xB0);
    g.insert(g.end(), f.flags.begin(), f.flags.end());
    g.insert(g.end(), f.coordinates.begin(), f.coordinates.end());
    if (f.cut >= 0) g.resize(g.size() - size_t(f.cut));
    else g.resize(g.size() + size_t(-f.cut), 0);
    return g;
}

// Glyphs at the edges of what FreeType reads: each is read exactly when FreeType loads it, and
// left to FreeType when it refuses or repairs it.
TEST(TrueTypeGlyphs, GlyphsAtTheEdgesOfTheirDataReadAsFreeTypeLoadsThem)
{
    const std::string source = FaceFile("DejaVu Sans");
    ASSERT_FALSE(source.empty());
    std::ifstream in(source, std::ios::binary);
    const std::vector<uint8_t> original{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const STableAt glyf = FindTable(original, "glyf"), loca = FindTable(original, "loca");
    ASSERT_NE(original[FindTable(original, "head").offset + 51], 0) << "a face with long locations";
    // x a positive byte and y a negative one, on the curve; x repeated and y a word, on; x a word
    // and y repeated, a control.
    const uint8_t bytes = 0x01 | 0x02 | 0x10 | 0x04, xSameYWord = 0x01 | 0x10, xWordYSame = 0x20;
    const std::vector<uint8_t> three{bytes, xSameYWord, xWordYSame};
    const std::vector<uint8_t> threeAt{5, 0xFF, 0x38, 7, 0x01, 0x02};  // x +5, same, -200; y -7, +258, same
    const std::vector<uint8_t> repeated{bytes | 0x08, 3, xWordYSame};  // four of the first, then one
    const std::vector<uint8_t> repeatedAt{1, 2, 3, 4, 0x80, 0x00, 9, 8, 7, 6};
    std::vector<uint8_t> counting(51);  // bytes that differ, so that a delta read from the wrong place shows
    for (size_t i = 0; i < counting.size(); ++i) counting[i] = uint8_t(i * 7 + 3);
    std::vector<int> manyEnds(0xFFF);
    for (size_t i = 0; i < manyEnds.size(); ++i) manyEnds[i] = int(i);
    std::vector<uint8_t> manyFlags;  // 15 x 256 + 255 points, all at the origin
    for (int i = 0; i < 15; ++i) manyFlags.insert(manyFlags.end(), {0x39, 255});
    manyFlags.insert(manyFlags.end(), {0x39, 254});
    std::vector<uint8_t> fewerFlags = manyFlags;
    fewerFlags.back() = 253;
    std::vector<SGlyphFixture> fixtures = {
        {"three points", {2}, 0, three, threeAt},
        {"three points and padding", {2}, 0, three, threeAt, -3},
        {"three points with instructions", {2}, 5, three, threeAt},
        {"three points at the file's end", {2}, 0, three, threeAt, 0, true},
        {"the last coordinate byte cut", {2}, 0, three, threeAt, 1, false, 0, false, false},
        {"a repeat", {4}, 0, repeated, repeatedAt},
        {"seventeen words in x", {16}, 0, std::vector<uint8_t>(17, 0x01 | 0x04 | 0x20), counting},
        {"a repeat one past the points", {2}, 0, repeated, repeatedAt, 0, false, 0, false, false},
        {"a repeat count cut", {0}, 0, {bytes | 0x08}, {}, 0, false, 0, false, false},
        {"flags cut", {2}, 0, three, {}, 2, false, 0, false, false},
        {"two contours", {0, 2}, 0, three, threeAt},
        {"contour ends equal", {1, 1, 2}, 0, three, threeAt, 0, false, 0, false, false},
        {"a contour end negative", {-1}, 0, three, threeAt, 0, false, 0, false, false},
        {"instructions past the end", {2}, 40, three, threeAt, 40, false, 0, false, false},
        {"an empty glyph", {}, 0, {}, {}, 2},
        {"an empty glyph's header cut", {}, 0, {}, {}, 4, false, 0, false, false},
        {"metrics past the last advance pair", {2}, 0, three, threeAt, 0, false, 0, true, true, 150},
        {"a glyph past the glyph table", {2}, 0, three, threeAt, 0, false, 1, true, false},  // FreeType: empty
        {"4094 contours", std::vector<int>(manyEnds.begin(), manyEnds.end() - 1), 0, fewerFlags, {}, 0, true},
        {"4095 contours", manyEnds, 0, manyFlags, {}, 0, true, 0, false, false},
    };
    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/fixture.ttf";
    for (const SGlyphFixture& f : fixtures) {
        std::vector<uint8_t> b = original;
        const std::vector<uint8_t> g = GlyphBytes(f);
        // A glyph at the file's end is the face's last; glyph 200 has room for the others.
        const unsigned gid = f.atFileEnd ? loca.length / 4 - 2 : 200;
        uint32_t at = Get32(b, loca.offset + 4 * gid);
        if (f.atFileEnd) {
            at = uint32_t(b.size()) - glyf.offset;
            b.resize(b.size() + g.size());
            Put32(b, glyf.dirEntry + 12, at + uint32_t(g.size()));
            Put32(b, loca.offset + 4 * gid, at);
        }
        // Zeros follow a glyph within the table, where a read past its end would find a count.
        ASSERT_LE(at + g.size() + (f.atFileEnd ? 0 : 4), b.size() - glyf.offset) << f.what;
        std::copy(g.begin(), g.end(), b.begin() + glyf.offset + at);
        if (!f.atFileEnd) std::fill_n(b.begin() + glyf.offset + at + g.size(), 4, 0);
        if (f.longMetrics) Put16(b, FindTable(b, "hhea").offset + 34, f.longMetrics);
        Put32(b, loca.offset + 4 * (gid + 1), at + uint32_t(g.size()));
        if (f.glyfShortBy) Put32(b, glyf.dirEntry + 12, at + uint32_t(g.size()) - uint32_t(f.glyfShortBy));
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        }
        WithEachDecoding([&](bool wide) {
            for (const bool styled : {false, true}) {
                const platform::STrueTypeCheck c = platform::CheckTrueTypeReadingForTest(path, 0, 100, styled, styled, gid, 1);
                EXPECT_TRUE(c.reader) << f.what;
                EXPECT_EQ(c.mismatches, 0) << f.what << (wide ? ", wide" : "");
                EXPECT_EQ(c.glyphs, f.loads ? 1 : 0) << f.what;
                EXPECT_EQ(c.read, f.read ? 1 : 0) << f.what;
            }
        });
    }
}

}  // namespace
