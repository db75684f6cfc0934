// Character cells for text tests: fixed metrics and a stored outline that covers the whole glyph,
// so that rendering needs no font.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "aids/text_data.h"

namespace kestrova_test {

// A closed rectangle in subsample units; ccw picks the winding direction.
inline void AddRect(TApproximateOutLine& o, float x0, float y0, float x1, float y1, bool ccw)
{
    std::vector<sFPos> p = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    if (!ccw) std::swap(p[1], p[3]);
    for (size_t i = 0; i < 4; ++i) o.push_back({p[i], p[(i + 1) % 4]});
}

// A cell whose stored outline covers its whole glyph image.
inline std::unique_ptr<TEditTextData> Cell(char16_t ch, uint32_t color = 0xFF0000FF, uint32_t bx = 4,
                                           int16_t inc = 7)
{
    auto c = std::make_unique<TEditTextData>();
    c->FCharacter = ch;
    TFont f;
    f.size = 12;
    c->FFontData = std::make_unique<TFontData>(f);
    TEXTMETRICW& tm = c->FFontData->FTextInfo;
    tm.tmAscent = 10;
    tm.tmDescent = 3;
    tm.tmInternalLeading = 2;
    tm.tmMaxCharWidth = 8;
    GLYPHMETRICS& gm = c->FFontData->FGlyphInfo;
    gm.gmBlackBoxX = bx;
    gm.gmBlackBoxY = 6;
    gm.gmptGlyphOriginX = 1;
    gm.gmptGlyphOriginY = 6;
    gm.gmCellIncX = inc;
    gm.gmCellIncY = 9;
    c->FStyleData.color.all = color;
    if (ch != 13 && ch != 10) AddRect(c->outLine, 0, 0, 1000, 1000, true);  // clamped: fully covered
    return c;
}

}  // namespace kestrova_test
