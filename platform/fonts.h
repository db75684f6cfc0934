// The installed fonts: faces found by family and character set through fontconfig, opened with
// FreeType at a pixel size, and the unhinted outline, advance and box of one character. Everything
// the text tool stores comes from here once; a stored text never needs its fonts again.
//
// All calls are serialised: they may come from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct SFontPoint {
    float x = 0, y = 0;
};

// One cubic segment of an outline, in pixels, y up, origin at the pen.
struct SFontCubic {
    SFontPoint p0, c1, c2, p3;
};

// A quadratic segment raised to the cubic that traces the same curve: each control point lies
// two thirds of the way from its end point towards the quadratic's control point. Inline: taking
// an outline raises a curve per few points.
inline SFontCubic RaiseQuadratic(SFontPoint p0, SFontPoint q, SFontPoint p3)
{
    // In double, so that the only rounding is the final one to float.
    auto third = [](float end, float ctl) { return float(double(end) + 2.0 * (double(ctl) - double(end)) / 3.0); };
    return {p0, {third(p0.x, q.x), third(p0.y, q.y)}, {third(p3.x, q.x), third(p3.y, q.y)}, p3};
}

struct SFontRequest {
    std::string family;     // UTF-8
    uint8_t charset = 1;    // the stored character set; 1 is the default set
    bool bold = false;
    bool italic = false;
    int32_t pixelSize = 0;  // the em height in pixels
};

// What the face's tables say, in font units, and the size it was opened at.
struct SFaceMetrics {
    int32_t unitsPerEm = 0;
    int32_t pixelSize = 0;
    int32_t winAscent = 0;   // OS/2 clipping ascent, or the horizontal header's ascender
    int32_t winDescent = 0;  // positive
    int32_t lineGap = 0;
    int32_t avgCharWidth = 0;
    int32_t maxAdvance = 0;
    int32_t weight = 400;
    uint32_t firstChar = 0x20, lastChar = 0xFFFF, defaultChar = 0, breakChar = 0x20;
    bool fixedPitch = false;
    bool boldSynthesized = false;    // the family has no bold face: the outline is emboldened
    bool italicSynthesized = false;  // no italic face: the outline is slanted
};

// One glyph, in pixels, y up, with its pen at the origin.
struct SGlyphOutline {
    std::vector<SFontCubic> curves;  // every contour closed
    float xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // exact bounds; all 0 for an empty glyph
    float advance = 0;                               // unhinted horizontal advance
    bool empty = true;
};

// A glyph as FreeType's own anti-aliased renderer draws it: the reference the program's
// rasteriser is measured against.
struct SGlyphBitmap {
    int32_t width = 0, rows = 0;
    int32_t left = 0, top = 0;  // of the first column and row relative to the pen, y up
    std::vector<uint8_t> coverage;  // rows top-down
};

struct SVerticalCheck;
struct SOutlineCheck;
struct STrueTypeCheck;

class TFontFace {
public:
    ~TFontFace();
    TFontFace(const TFontFace&) = delete;
    TFontFace& operator=(const TFontFace&) = delete;

    // The installed face of the family (its bold or italic member when asked, synthesised when
    // the family has none); nullptr when the family is not installed, the size is not within
    // 1..kMaxFontPixelSize, or the file cannot be read.
    static std::unique_ptr<TFontFace> Open(const SFontRequest& request);

    const std::string& family() const { return family_; }
    bool hasChar(uint32_t codepoint) const;
    bool metrics(SFaceMetrics& out) const;
    // The outline of the character; with vertical the face's vertical alternate is taken when
    // it has one. False when the face lacks the character or FreeType refuses the glyph. out is
    // replaced whole; only the capacity of its curves is kept. A glyph taken to be measured is
    // kept among the face's recent outlines, as its cell is rendered next; one taken to be
    // rendered (remember false) is not asked for again soon and is not kept.
    bool outline(uint32_t codepoint, bool vertical, SGlyphOutline& out, bool remember = true) const;
    // FreeType's own unhinted anti-aliased rendering of the character.
    bool renderReference(uint32_t codepoint, SGlyphBitmap& out) const;

private:
    friend SVerticalCheck CheckVerticalAlternatesForTest(const SFontRequest& request);
    friend SOutlineCheck CheckFaceOutlinesForTest(const SFontRequest& request);
    friend STrueTypeCheck CheckTrueTypeReadingForTest(const std::string& file, int index, int32_t pixelSize, bool bold,
                                                      bool italic, unsigned firstGlyph, unsigned count, unsigned stride);
    // outline's work, under the lock, for a glyph not taken lately.
    bool takeOutline(uint32_t codepoint, bool vertical, SGlyphOutline& out) const;

    struct Impl;
    explicit TFontFace(std::unique_ptr<Impl> impl, std::string family);
    std::unique_ptr<Impl> impl_;
    std::string family_;
};

// A pixel size beyond this is refused: the glyph images of the text tool would not fit memory.
inline constexpr int32_t kMaxFontPixelSize = 4096;

// The family is installed and, for a character set that names a language (128 Japanese,
// 129 Korean, 134 simplified and 136 traditional Chinese, 0 Latin), covers that language.
bool FontFamilyInstalled(const std::string& family, uint8_t charset);
// The family fontconfig ranks best among the installed faces that have the character; empty
// when no installed face has it.
std::string BestFamilyWithChar(uint32_t codepoint);
// The families of the installed scalable faces, each once, sorted; for a character set that
// names a language only those that cover it. The font window lists them.
std::vector<std::string> ListFontFamilies(uint8_t charset = 1);
// The language fontconfig associates with a stored character set; empty when it names none.
const char* CharsetLanguage(uint8_t charset);

// An outline as FreeType holds it: 26.6 points, each tagged on the curve (1), a conic control (0)
// or a cubic control (2), and the index of each contour's last point.
struct SRawOutline {
    std::vector<std::pair<long, long>> points;
    std::vector<char> tags;
    std::vector<short> contours;
};
// The exact bounds of an outline, in pixels.
struct SRawBounds {
    float xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    bool operator==(const SRawBounds&) const = default;
};
// The outline's segments and bounds as TFontFace::outline takes them, or with reference through
// FreeType's own decomposition and FT_Outline_Get_BBox; false for an outline FreeType calls
// invalid. Tests hold the two equal.
bool DecomposeRawOutline(const SRawOutline& raw, bool reference, std::vector<SFontCubic>& out, SRawBounds& bounds);

// Every character of the face put in a column by the program's shaper (shaped, then again from
// the alternates the face keeps) and by a plain FreeType shaper that also works out positions,
// on a buffer of its own for each character: how many there are, how many a vertical alternate
// replaces, and on how many the two disagree. Tests want no disagreement.
struct SVerticalCheck {
    int chars = 0, substituted = 0, mismatches = 0;
};
SVerticalCheck CheckVerticalAlternatesForTest(const SFontRequest& request);

// Every glyph of the face (synthesised styles applied) taken as TFontFace::outline takes it and
// through FreeType's own decomposition and FT_Outline_Get_BBox: how many glyphs there are, on
// how many the bounds came from the walk's boxes alone, and on how many segments or bounds
// differ. Tests want no difference.
struct SOutlineCheck {
    int glyphs = 0, boundsFromBoxes = 0, mismatches = 0;
};
SOutlineCheck CheckFaceOutlinesForTest(const SFontRequest& request);

// Every stride-th glyph from firstGlyph on (of count; a few past the face's last included) of the face
// in file at index, with synthesised bold and slant as asked, at the pixel size: loaded by the
// face's own reader of simple TrueType glyphs and by FreeType. How many were asked, how many
// FreeType loads, how many the reader read itself, and on how many the two differ in outcome,
// points, tags, contours or advance, or in the segments and bounds taken from them. Tests want
// no difference.
struct STrueTypeCheck {
    bool reader = false;  // the face got a reader
    int tried = 0, glyphs = 0, read = 0, mismatches = 0;
};
STrueTypeCheck CheckTrueTypeReadingForTest(const std::string& file, int index, int32_t pixelSize, bool bold, bool italic,
                                           unsigned firstGlyph = 0, unsigned count = ~0u, unsigned stride = 1);

// With lookup disabled every face, family and glyph query fails as on a machine without fonts:
// tests show that stored text renders without them.
void SetFontLookupDisabledForTest(bool disabled);

}  // namespace platform
