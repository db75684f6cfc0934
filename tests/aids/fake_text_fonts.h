// A font service of invented faces whose glyphs are rectangles: tests of the text code that must
// not depend on what fonts a machine has. Every query is counted.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "aids/text_font_metrics.h"
#include "aids/text_fonts.h"

// Looks glyphs up by face name and character in faces and scales them by FontPixelSize, so
// expected values can be worked out by hand. A test may change faces and fallback, then read
// queries and asked to see what the text code requested.
class CFakeTextFonts : public ITextFontService {
public:
    // A glyph: a rectangle in em fractions (y up from the baseline), or a blank.
    struct Glyph {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        float advance = 0.5f;  // em fraction
        bool blank = false;
    };

    CFakeTextFonts()
    {
        faces[u"Fake"] = {{u'A', {0.1f, 0.0f, 0.5f, 0.7f, 0.6f}}, {u' ', {0, 0, 0, 0, 0.3f, true}},
                          {u'I', {0.2f, 0.0f, 0.3f, 0.7f, 0.5f}}};
        // Backup has an A of another shape, so a result shows which face it came from. B exists
        // only here and is reached through fallback.
        faces[u"Backup"] = {{u'B', {0.1f, -0.2f, 0.4f, 0.6f, 0.5f}}, {u'A', {0.0f, 0.0f, 0.2f, 0.2f, 0.3f}}};
        fallback[u'B'] = u"Backup";
    }

    bool FontFamilyExists(const std::u16string& face, uint8_t) override
    {
        ++queries;
        return faces.count(face) != 0;
    }
    bool HasGlyph(const TFont& font, char16_t ch) override
    {
        ++queries;
        const Glyph* g = find(font, ch);
        return g != nullptr;
    }
    bool GetOutlineMetrics(const TFont& font, TEXTMETRICW& tm) override
    {
        ++queries;
        if (!faces.count(font.name)) return false;
        const int32_t px = FontPixelSize(font);
        if (px == 0) return false;
        tm = TEXTMETRICW{};
        // Whole-number division: 40 pixels give 30 + 10 = 40, but 10 pixels give 7 + 2 = 9, so the
        // height can fall short of the pixel size.
        tm.tmAscent = px * 3 / 4;
        tm.tmDescent = px / 4;
        tm.tmHeight = tm.tmAscent + tm.tmDescent;
        tm.tmInternalLeading = px / 8;
        tm.tmMaxCharWidth = px;
        tm.tmCharSet = font.charset;
        return true;
    }
    bool GetGlyphOutline(const TFont& font, char16_t ch, bool vert, GLYPHMETRICS& gm,
                         std::vector<SCubicCurve>* curves) override
    {
        ++queries;
        // Recorded before the lookup, so a face that lacks the character is listed too.
        asked.push_back(font.name);
        const Glyph* g = find(font, ch);
        const int32_t px = FontPixelSize(font);
        if (!g || px == 0) return false;
        platform::SGlyphOutline o;
        o.advance = g->advance * float(px);
        if (!g->blank) {
            const float x0 = g->x0 * float(px), y0 = g->y0 * float(px), x1 = g->x1 * float(px), y1 = g->y1 * float(px);
            const platform::SFontPoint p[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
            // Each side is a cubic with its control points on its ends, which makes it straight; %
            // 4 leads the last side back to the first corner.
            for (int i = 0; i < 4; ++i) o.curves.push_back({p[i], p[i], p[(i + 1) % 4], p[(i + 1) % 4]});
            o.xMin = x0, o.yMin = y0, o.xMax = x1, o.yMax = y1;
            o.empty = false;
        }
        if (vert) {
            TEXTMETRICW tm;
            // Cannot fail, as the face and a nonzero size are established above, but it counts as
            // a second query. The placing has to precede the two conversions below, which both
            // read o.
            GetOutlineMetrics(font, tm);
            PlaceInVerticalCell(o, tm, true);
        }
        gm = GlyphMetricsFromOutline(o, vert);
        if (curves) ToCubicCurves(o.curves, *curves);
        return true;
    }
    std::u16string FallbackFace(char16_t ch) override
    {
        ++queries;
        auto it = fallback.find(ch);
        return it == fallback.end() ? std::u16string() : it->second;
    }
    std::u16string DefaultFace(uint8_t) override { return u"Fake"; }

    std::map<std::u16string, std::map<char16_t, Glyph>> faces;
    std::map<char16_t, std::u16string> fallback;
    std::vector<std::u16string> asked;  // faces asked for outlines, in order
    int queries = 0;

private:
    // Null for an unknown face or character. The pointer leads into faces and lasts until that
    // entry is removed.
    const Glyph* find(const TFont& font, char16_t ch) const
    {
        auto f = faces.find(font.name);
        if (f == faces.end()) return nullptr;
        auto g = f->second.find(ch);
        return g == f->second.end() ? nullptr : &g->second;
    }
};
