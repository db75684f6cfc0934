// Glyphs taken anew from the fonts: the fallback to a face that has the character, a glyph's
// outline, the text and glyph metrics a cell stores, the rendering of cells after an edit, the
// refresh of a stored text with the installed fonts, and the names of the character sets. The
// outline a cell gets here is flattened and stored with it, so the text renders later without
// its font (text_render.h).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "aids/text_data.h"
#include "aids/text_fonts.h"
#include "aids/text_render.h"

// One glyph request: a private copy of the font and the writing direction. In vertical writing
// a glyph lies in its column cell (upright, or on its side a quarter turn clockwise).
class CFontGlyph {
public:
    CFontGlyph(const TFont& f, bool vert) : font(f), bVert(vert) {}

    // The fallback rule, then the outline of character into outLine (pixels, y up, pen at the
    // origin) and its metrics into metrics. An empty outline (a blank) succeeds. False when no
    // installed face gives the glyph.
    bool makeOutLine(ITextFontService& fonts, char16_t character, std::vector<SCubicCurve>& outLine);
    bool isVertFont() const { return bVert; }
    bool isBold() const { return (font.style & kFontStyleBold) != 0; }

    TFont font;
    int32_t code = 0;
    bool bVert;
    GLYPHMETRICS metrics;
};

// The fallback rule: a font whose face lacks ch takes the installed face that has it, with the
// default character set. Nothing changes when no face has it.
void ApplyFontFallback(ITextFontService& fonts, TFont& font, char16_t ch);

// Moves a glyph's curves so that its black box starts one pixel inside the glyph image on the left
// and at the bottom, where the image's coverage is worked out.
void OffsetIntoImage(std::vector<SCubicCurve>& curves, const GLYPHMETRICS& gm);

// Renders one cell: from the outline stored in the request (fromStoredOutline), or from a new
// outline of the request's font, which is flattened into the request's outline and whose metrics
// replace the request's. CR and LF succeed drawing nothing.
bool RenderGlyph(SGlyphRenderRequest* request, bool fromStoredOutline);

// Renders cells first..last of the list from their fonts, making each cell's image (or mask when
// asMask) and storing its flattened outline. A cell that cannot be rendered gets an empty image
// of its metrics and no outline, and the rest still render; false when any failed, or for a
// missing list, negative indices or no fonts.
bool MakeGlyphImages(TFontList* list, int32_t first, int32_t last, bool asMask, ITextFontService* fonts);

// The font's own face has ch.
bool HasGlyph(ITextFontService& fonts, const TFont& font, char16_t ch);
// Text metrics for one character: CR and LF measure as a space, the face by the fallback rule.
// tm is written only when the measure succeeds.
bool GetCharTextMetrics(ITextFontService& fonts, const TFont& font, char16_t ch, bool vert, TEXTMETRICW& tm);
// The glyph metrics of one character, the face by the fallback rule; gm written on success.
bool GetCharGlyphMetrics(ITextFontService& fonts, const TFont& font, char16_t ch, GLYPHMETRICS& gm, bool vert);
// A stored text meets the installed fonts again: a face that is not installed for its character
// set is replaced by the default face (default character set, size and style kept); every cell
// but CR and LF is measured and rendered anew.
void RefreshTextFonts(TFontList* list, ITextFontService& fonts);
// Character set, colour, pixels per inch, name, size and style.
void CopyFontAttrs(TFont& dst, const TFont& src);
// Whether code is a blank in the default font: a glyph that exists and has no outline.
bool IsGlyphOutlineEmpty(ITextFontService& fonts, char16_t code);
// The font a text gets when nothing names one: the default face and character set, 8 points.
TFont DefaultTextFont(ITextFontService& fonts);

// The name the font window shows for a character set.
const char* CharsetName(uint8_t charset);

// A new cell for ch in font and style, measured (no image yet): what typing makes.
std::unique_ptr<TEditTextData> NewTextCell(ITextFontService& fonts, const TFont& font, const SStyleData& style,
                                           char16_t ch, bool vert);
