/*
 * Converts a text cell to the character record that text events carry, and rebuilds a cell from
 * such a record. TextCharFromCell flattens font, metrics, style and outline into one value,
 * packing the font's style bits and the cell's own flags into a single style word.
 * CellFromTextChar checks the lengths, reverses each step and returns the cell only if it passes a
 * final sanity test.
 */
#include "events/event_text.h"

#include <algorithm>

#include "base/byte_fields.h"

namespace {

// Style bits of the record beyond the font's own four.
constexpr uint32_t kStyleBorder = 16;
constexpr uint32_t kStyleOutline = 32;
constexpr uint32_t kStyleAntialias = 128;
constexpr uint32_t kFontStyleBits = kFontStyleItalic | kFontStyleBold | kFontStyleUnderline | kFontStyleStrikeOut;

}  // namespace

SEvTextChar TextCharFromCell(const TEditTextData& c)
{
    SEvTextChar out;
    SEvCharRecord& r = out.rec;
    r.ch = c.FCharacter;
    const TFont* font = c.FFontData ? c.FFontData->FFont.get() : nullptr;
    if (font) {
        const size_t n = std::min(font->name.size(), kTextFaceNameMax);
        r.faceLen = uint8_t(n);
        for (size_t k = 0; k < n; ++k) r.face[k] = char(font->name[k] < 0x100 ? font->name[k] : u'?');
        r.charSet = font->charset;
        // Without the clamp a negative size would wrap to a large 16-bit value.
        r.pointSize = uint16_t(std::clamp(font->size, 0, 0xFFFF));
        // This assigns, while the cell's flags are added with |= further down, so it has to come
        // first.
        r.style = font->style & kFontStyleBits;
    }
    if (c.FFontData) {
        r.tm = c.FFontData->FTextInfo;
        r.gm = c.FFontData->FGlyphInfo;
    }
    r.kerning = c.FStyleData.kerning;
    r.leading = c.FStyleData.leading;
    // Border and antialias together add 16 + 128 = 144 to the font bits.
    if (c.FStyleData.border) r.style |= kStyleBorder;
    if (c.FStyleData.outline) r.style |= kStyleOutline;
    if (c.FStyleData.antialias) r.style |= kStyleAntialias;
    r.color = c.FStyleData.color.all;
    out.outline.reserve(c.outLine.size());
    for (const SApproximateCurve& s : c.outLine) {
        SEvTextOutLineData seg;
        seg.startPoint = s.startPoint;
        seg.endPoint = s.endPoint;
        out.outline.push_back(seg);
    }
    return out;
}

std::unique_ptr<TEditTextData> CellFromTextChar(const SEvCharRecord& rec, const uint8_t* outline, size_t outlineBytes)
{
    // Checked before the copy loop, which uses faceLen to index the face field.
    if (rec.faceLen > kTextFaceNameMax) return nullptr;
    if (outlineBytes != rec.outlineBytes || outlineBytes % SEvTextOutLineData::kSize != 0) return nullptr;
    if (outlineBytes && !outline) return nullptr;
    auto c = std::make_unique<TEditTextData>();
    c->FCharacter = rec.ch;
    TFont font;
    // The step through uint8_t stops sign extension: where char is signed, 0xE9 would otherwise
    // become 0xFFE9.
    for (size_t k = 0; k < rec.faceLen; ++k) font.name.push_back(char16_t(uint8_t(rec.face[k])));
    font.charset = uint8_t(rec.charSet);
    font.size = rec.pointSize;
    // Bit 0 is italic and bit 1 bold, as in the document file.
    font.style = uint8_t(rec.style & kFontStyleBits);
    c->FFontData = std::make_unique<TFontData>(font);
    c->FFontData->FTextInfo = rec.tm;
    c->FFontData->FGlyphInfo = rec.gm;
    c->FStyleData.kerning = rec.kerning;
    c->FStyleData.leading = rec.leading;
    c->FStyleData.color.all = rec.color;
    c->FStyleData.border = (rec.style & kStyleBorder) != 0;
    c->FStyleData.outline = (rec.style & kStyleOutline) != 0;
    c->FStyleData.antialias = (rec.style & kStyleAntialias) != 0;
    EvReader r(outline, outlineBytes);
    c->outLine.resize(outlineBytes / SEvTextOutLineData::kSize);
    for (SApproximateCurve& s : c->outLine) {
        SEvTextOutLineData seg;
        seg.read(r);
        s.startPoint = seg.startPoint;
        s.endPoint = seg.endPoint;
    }
    // Runs last because it judges the finished cell; on failure the unique_ptr frees it.
    if (!IsSaneTextCell(*c)) return nullptr;
    return c;
}
