// What the text tool asks of fonts, as one small interface: whether a face is installed, whether
// it has a character, the face's text metrics and one glyph's outline and metrics. The installed
// fonts answer through FreeType; tests put a font of their own in its place. Nothing that
// renders a stored text asks a font for anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "aids/text_data.h"
#include "aids/text_render.h"

class ITextFontService {
public:
    virtual ~ITextFontService() = default;

    // The face is installed for the character set (a set that names a language must be covered).
    virtual bool FontFamilyExists(const std::u16string& face, uint8_t charset) = 0;
    // The font's own face has the character (no fallback).
    virtual bool HasGlyph(const TFont& font, char16_t ch) = 0;
    // Text metrics of the font's face at its size; false when it cannot be measured.
    virtual bool GetOutlineMetrics(const TFont& font, TEXTMETRICW& tm) = 0;
    // The glyph of ch in the font's own face: its metrics and, when curves is given, its outline
    // in pixels, y up, the pen at the origin, in place of what curves held; in vertical writing
    // placed in its column cell.
    // False when the face is missing, lacks the character or refuses the glyph.
    virtual bool GetGlyphOutline(const TFont& font, char16_t ch, bool vert, GLYPHMETRICS& gm,
                                 std::vector<SCubicCurve>* curves) = 0;
    // The installed face that serves a character its own face lacks; empty when none has it.
    virtual std::u16string FallbackFace(char16_t ch) = 0;
    // The face a font gets when it names none, for a character set.
    virtual std::u16string DefaultFace(uint8_t charset) = 0;
};

// The fonts installed on this machine.
ITextFontService& InstalledFonts();

// Default faces: Japanese text gets a Gothic face, everything else a sans-serif one.
inline constexpr char16_t kDefaultFace[] = u"DejaVu Sans";
inline constexpr char16_t kDefaultJapaneseFace[] = u"IPAGothic";
