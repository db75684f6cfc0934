// How the metric records that text cells store are made from what FreeType reports: the font's
// text metrics, a glyph's box, origin and advance, and the placement of a glyph in a column of
// vertical writing. Every formula that turns font values into stored integers is here, so that a
// cell measured today lays out the same as one stored by an older session.
#pragma once

#include <cstdint>
#include <vector>

#include "aids/text_data.h"
#include "aids/text_render.h"
#include "platform/fonts.h"

// The em height in pixels of a font: its point size at its pixels per inch, rounded as a
// multiply-then-divide rounds (halves away from zero); a font without a size takes its negative
// character height. 0 when neither gives a size within 1..kMaxFontPixelSize.
int32_t FontPixelSize(const TFont& font);

// The font's text metrics at ppem pixels per em (m.pixelSize):
//   scale            = ppem / unitsPerEm
//   tmAscent         = Round(winAscent * scale)       tmDescent = Round(winDescent * scale)
//   tmHeight         = tmAscent + tmDescent           tmInternalLeading = max(0, tmHeight - ppem)
//   tmExternalLeading = Round(lineGap * scale)        tmAveCharWidth = Round(avgCharWidth * scale)
//   tmMaxCharWidth   = Round(maxAdvance * scale), plus the widening of a synthesised bold
//   tmWeight         = the face's weight class (700 for a synthesised bold), tmOverhang 0
//   tmDigitizedAspectX/Y = the font's pixels per inch
//   tmItalic, tmUnderlined, tmStruckOut = 255 when the font's style has them
//   tmPitchAndFamily = vector and outline bits (6), plus 1 for a proportional face
//   tmCharSet        = the font's character set; the character range from the face's tables
// Round is ties-to-even throughout.
TEXTMETRICW TextMetricsFromFace(const platform::SFaceMetrics& m, const TFont& font);

// The glyph's metrics from its exact bounds: the black box spans the whole pixels the outline
// touches (1 x 1 for an empty glyph, whose origin is the pen), the origin is the box's left and
// top, and the advance, rounded, goes along the line: x in horizontal writing, y (downward) in
// vertical writing.
GLYPHMETRICS GlyphMetricsFromOutline(const platform::SGlyphOutline& g, bool vert);

// Characters that stand upright in a column of vertical writing (wide and full-width forms);
// all others lie on their side, turned a quarter clockwise.
bool IsUprightInVertical(char16_t ch);

// Moves a glyph into its cell of a vertical column: the cell's left edge at x 0 and its top at
// y 0, the column running down. An upright glyph keeps its shape, centred across the em and with
// the em's top (tmAscent - tmInternalLeading) at 0; a glyph on its side is turned a quarter
// clockwise, its baseline tmDescent right of the cell's left edge. Bounds and advance follow.
void PlaceInVerticalCell(platform::SGlyphOutline& g, const TEXTMETRICW& tm, bool upright);

// The curves in the form the flattener takes, replacing out's (whose capacity is reused).
void ToCubicCurves(const std::vector<platform::SFontCubic>& curves, std::vector<SCubicCurve>& out);
