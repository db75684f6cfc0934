/*
 * Turns the values a face and its glyphs report into the integer records that text cells store,
 * and moves glyphs of vertical writing into their column cells. The functions share no state, but
 * their order matters. FontPixelSize gives the size a face is opened at, and that size returns as
 * m.pixelSize to scale the text metrics. In vertical writing PlaceInVerticalCell needs those
 * metrics and must run before GlyphMetricsFromOutline, which reads the box and origin from the
 * moved bounds. ToCubicCurves comes last and hands over the moved points.
 */
#include "aids/text_font_metrics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace {

constexpr uint8_t kPitchVectorTrueType = 0x06;  // outline face, scalable
constexpr uint8_t kPitchVariable = 0x01;        // set for a proportional face
constexpr uint8_t kStyleFlagOn = 255;
constexpr int32_t kDefaultPixelsPerInch = 96;
constexpr int32_t kPointsPerInch = 72;

// Ties go to the even neighbour (2.5 gives 2, 3.5 gives 4) as long as the thread keeps the default
// floating-point rounding mode.
int32_t RoundScaled(double units, double scale)
{
    return int32_t(std::nearbyint(units * scale));
}

// Rounds down for negative values too, where a plain cast would go towards zero: -0.25 gives -1,
// so ink left of the pen stays in the box.
int32_t FloorPx(float v)
{
    return int32_t(std::floor(v));
}

int32_t CeilPx(float v)
{
    return int32_t(std::ceil(v));
}

}  // namespace

int32_t FontPixelSize(const TFont& font)
{
    int64_t px = 0;
    if (font.size > 0) {
        const int64_t ppi = font.pixelsPerInch > 0 ? font.pixelsPerInch : kDefaultPixelsPerInch;
        // Adding half the divisor rounds to nearest: 8 points at 96 per inch give (768 + 36) / 72
        // = 11. The 64-bit product cannot overflow.
        px = (int64_t(font.size) * ppi + kPointsPerInch / 2) / kPointsPerInch;
    } else if (font.height < 0) {
        px = -int64_t(font.height);
    }
    // 0 means there is no usable size; the font service then opens no face.
    return px >= 1 && px <= platform::kMaxFontPixelSize ? int32_t(px) : 0;
}

TEXTMETRICW TextMetricsFromFace(const platform::SFaceMetrics& m, const TFont& font)
{
    TEXTMETRICW tm;
    const int32_t ppem = m.pixelSize;
    const double scale = m.unitsPerEm > 0 ? double(ppem) / double(m.unitsPerEm) : 0.0;
    tm.tmAscent = RoundScaled(m.winAscent, scale);
    tm.tmDescent = RoundScaled(m.winDescent, scale);
    // Summed from the rounded parts so that the three fields agree: 10.4 and 3.4 give 10 + 3 = 13,
    // while rounding their sum would give 14.
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max(0, tm.tmHeight - ppem);
    tm.tmExternalLeading = RoundScaled(m.lineGap, scale);
    tm.tmAveCharWidth = RoundScaled(m.avgCharWidth, scale);
    // A synthesised bold grows every glyph by a 24th of the em.
    const double boldGrowth = m.boldSynthesized ? double(ppem) / 24.0 : 0.0;
    // The growth is added before rounding, so a fraction of a pixel still counts.
    tm.tmMaxCharWidth = int32_t(std::nearbyint(double(m.maxAdvance) * scale + boldGrowth));
    tm.tmWeight = m.weight;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = font.pixelsPerInch > 0 ? font.pixelsPerInch : kDefaultPixelsPerInch;
    // Capped because a cast alone would wrap: 0x1F600 would become 0xF600.
    tm.tmFirstChar = char16_t(std::min<uint32_t>(m.firstChar, 0xFFFF));
    tm.tmLastChar = char16_t(std::min<uint32_t>(m.lastChar, 0xFFFF));
    tm.tmDefaultChar = char16_t(std::min<uint32_t>(m.defaultChar, 0xFFFF));
    tm.tmBreakChar = char16_t(std::min<uint32_t>(m.breakChar, 0xFFFF));
    tm.tmItalic = (font.style & kFontStyleItalic) ? kStyleFlagOn : 0;
    tm.tmUnderlined = (font.style & kFontStyleUnderline) ? kStyleFlagOn : 0;
    tm.tmStruckOut = (font.style & kFontStyleStrikeOut) ? kStyleFlagOn : 0;
    tm.tmPitchAndFamily = uint8_t(kPitchVectorTrueType | (m.fixedPitch ? 0 : kPitchVariable));
    tm.tmCharSet = font.charset;
    return tm;
}

GLYPHMETRICS GlyphMetricsFromOutline(const platform::SGlyphOutline& g, bool vert)
{
    GLYPHMETRICS gm;
    if (g.empty) {
        gm.gmBlackBoxX = gm.gmBlackBoxY = 1;
    } else {
        // Edges round outwards: x from -0.3 to 7.2 gives -1 and 8, a box 9 wide. With y up, the
        // top is the rounded yMax.
        const int32_t x0 = FloorPx(g.xMin), x1 = CeilPx(g.xMax);
        const int32_t y0 = FloorPx(g.yMin), y1 = CeilPx(g.yMax);
        gm.gmBlackBoxX = uint32_t(std::max(1, x1 - x0));
        gm.gmBlackBoxY = uint32_t(std::max(1, y1 - y0));
        gm.gmptGlyphOriginX = x0;
        gm.gmptGlyphOriginY = y1;
    }
    // Clamped to what int16_t holds; a negative advance becomes 0.
    const float adv = std::clamp(std::nearbyint(g.advance), 0.0f, 32767.0f);
    if (vert)
        gm.gmCellIncY = int16_t(adv);
    else
        gm.gmCellIncX = int16_t(adv);
    return gm;
}

// Takes one UTF-16 unit, so surrogates match no range and give false, as do half-width katakana,
// which start at 0xFF61.
bool IsUprightInVertical(char16_t ch)
{
    const uint32_t c = ch;
    return (c >= 0x1100 && c <= 0x115F) ||   // Hangul initial consonants
           (c >= 0x2E80 && c <= 0x303E) ||   // CJK radicals, ideographic description, symbols
           (c >= 0x3041 && c <= 0x33FF) ||   // kana, bopomofo, compatibility jamo, CJK squares
           (c >= 0x3400 && c <= 0x4DBF) ||   // CJK extension A
           (c >= 0x4E00 && c <= 0x9FFF) ||   // CJK unified ideographs
           (c >= 0xA000 && c <= 0xA4CF) ||   // Yi
           (c >= 0xAC00 && c <= 0xD7A3) ||   // Hangul syllables
           (c >= 0xF900 && c <= 0xFAFF) ||   // CJK compatibility ideographs
           (c >= 0xFE30 && c <= 0xFE4F) ||   // CJK compatibility forms
           (c >= 0xFF01 && c <= 0xFF60) ||   // full-width forms
           (c >= 0xFFE0 && c <= 0xFFE6);     // full-width signs
}

void PlaceInVerticalCell(platform::SGlyphOutline& g, const TEXTMETRICW& tm, bool upright)
{
    const float cellH = float(tm.tmAscent + tm.tmDescent - tm.tmInternalLeading);
    if (upright) {
        const float dx = (cellH - g.advance) / 2.0f;
        // With ascent 15 and internal leading 3 this is -12: a point 12 above the baseline lands
        // on the cell's top.
        const float dy = -float(tm.tmAscent - tm.tmInternalLeading);
        auto move = [&](platform::SFontPoint& p) {
            p.x += dx;
            p.y += dy;
        };
        for (auto& c : g.curves) {
            move(c.p0);
            move(c.c1);
            move(c.c2);
            move(c.p3);
        }
        if (!g.empty) {
            g.xMin += dx;
            g.xMax += dx;
            g.yMin += dy;
            g.yMax += dy;
        }
        return;
    }
    // The quarter turn clockwise: (x, y) -> (y, -x), then the baseline moves right by the descent.
    const float d = float(tm.tmDescent);
    auto turn = [&](platform::SFontPoint& p) {
        // Kept because p.x is overwritten before p.y is worked out from it.
        const float x = p.x;
        p.x = p.y + d;
        p.y = -x;
    };
    for (auto& c : g.curves) {
        turn(c.p0);
        turn(c.c1);
        turn(c.c2);
        turn(c.p3);
    }
    if (!g.empty) {
        const float x0 = g.xMin, x1 = g.xMax, y0 = g.yMin, y1 = g.yMax;
        // The turn negates x, so the old right edge becomes the bottom. With d = 4, x 1..7 and y
        // -2..10 become x 2..14 and y -7..-1.
        g.xMin = y0 + d;
        g.xMax = y1 + d;
        g.yMin = -x1;
        g.yMax = -x0;
    }
}

void ToCubicCurves(const std::vector<platform::SFontCubic>& curves, std::vector<SCubicCurve>& out)
{
    // Both are four points of two floats in the same order, so the curves are copied as bytes;
    // resizing a buffer already holding about as many curves clears little of it.
    static_assert(std::is_trivially_copyable_v<SCubicCurve> && std::is_trivially_copyable_v<platform::SFontCubic>);
    static_assert(sizeof(SCubicCurve) == sizeof(platform::SFontCubic) && sizeof(sFPos) == sizeof(platform::SFontPoint));
    static_assert(offsetof(SCubicCurve, controlPointS) == offsetof(platform::SFontCubic, c1) &&
                  offsetof(SCubicCurve, controlPointE) == offsetof(platform::SFontCubic, c2) &&
                  offsetof(SCubicCurve, endPoint) == offsetof(platform::SFontCubic, p3) &&
                  offsetof(sFPos, y) == offsetof(platform::SFontPoint, y));
    out.resize(curves.size());
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!curves.empty()) std::memcpy(out.data(), curves.data(), curves.size() * sizeof(SCubicCurve));
}
