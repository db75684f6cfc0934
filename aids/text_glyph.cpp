#include "aids/text_glyph.h"

#include "base/resource_strings.h"

namespace {

constexpr char16_t kCR = 13;
constexpr char16_t kLF = 10;
constexpr char16_t kSpace = 32;
constexpr uint8_t kDefaultCharset = 1;
constexpr int32_t kDefaultFontPoints = 8;

bool IsLineBreak(char16_t c)
{
    return c == kCR || c == kLF;
}


// The font the fallback rule gives for ch: font itself when its face has ch, else spare, made a
// copy of font with the face that has it. Only a font that falls back is copied: a copy holds
// its face's name anew, an allocation for most names, and glyph after glyph keeps its font.
const TFont& FallbackFont(ITextFontService& fonts, const TFont& font, char16_t ch, TFont& spare)
{
    if (fonts.HasGlyph(font, ch)) return font;
    std::u16string face = fonts.FallbackFace(ch);
    if (face.empty()) return font;
    spare = font;
    spare.name = std::move(face);
    spare.charset = kDefaultCharset;
    return spare;
}

// CFontGlyph::makeOutLine's work for a font it need not copy: the outline replaces outLine's
// curves (whose buffer is kept) and gm is written, on success only.
bool TakeGlyphOutline(ITextFontService& fonts, const TFont& font, bool vert, char16_t ch,
                      std::vector<SCubicCurve>& outLine, GLYPHMETRICS& gm)
{
    TFont spare;
    const TFont& f = FallbackFont(fonts, font, ch, spare);
    GLYPHMETRICS m;
    if (!fonts.GetGlyphOutline(f, ch, vert, m, &outLine)) {
        outLine.clear();
        return false;
    }
    gm = m;
    return true;
}

}  // namespace

// x -= originX - 1, y += blackBoxY - originY + 1.
void OffsetIntoImage(std::vector<SCubicCurve>& curves, const GLYPHMETRICS& gm)
{
    const float dx = -float(gm.gmptGlyphOriginX - 1);
    const float dy = float(int64_t(gm.gmBlackBoxY) - gm.gmptGlyphOriginY + 1);
    auto move = [&](sFPos& p) {
        p.x += dx;
        p.y += dy;
    };
    for (SCubicCurve& c : curves) {
        move(c.startPoint);
        move(c.controlPointS);
        move(c.controlPointE);
        move(c.endPoint);
    }
}

bool CFontGlyph::makeOutLine(ITextFontService& fonts, char16_t character, std::vector<SCubicCurve>& outLine)
{
    code = character;
    return TakeGlyphOutline(fonts, font, bVert, character, outLine, metrics);
}

void ApplyFontFallback(ITextFontService& fonts, TFont& font, char16_t ch)
{
    TFont spare;
    if (&FallbackFont(fonts, font, ch, spare) != &font) font = std::move(spare);
}

bool RenderGlyph(SGlyphRenderRequest* request, bool fromStoredOutline)
{
    if (!request) return false;
    if (IsLineBreak(request->ch)) return true;
    if (fromStoredOutline) return RenderGlyphFromOutline(*request);
    if (!request->fonts || !request->font || !request->outline) return false;
    // One curve buffer per thread, reused glyph after glyph.
    thread_local std::vector<SCubicCurve> curves;
    GLYPHMETRICS gm;
    if (!TakeGlyphOutline(*request->fonts, *request->font, request->vert, request->ch, curves, gm)) return false;
    const sSize sz = GlyphImageSize(gm);
    if (sz.x <= 0 || sz.y <= 0) return false;
    OffsetIntoImage(curves, gm);
    request->outline->clear();
    FlattenGlyphOutline(curves, GlyphSupersampling(request->font->size), sz.x, sz.y, *request->outline);
    request->metrics = gm;
    return RenderGlyphFromOutline(*request);
}

bool MakeGlyphImages(TFontList* list, int32_t first, int32_t last, bool asMask, ITextFontService* fonts)
{
    if (!list || first < 0 || last < 0) return false;
    bool all = fonts != nullptr;
    for (int32_t i = first; i <= last && i < list->Count(); ++i) {
        TEditTextData* c = list->Items(i);
        if (!c || IsLineBreak(c->FCharacter)) continue;
        if (asMask && !c->FMask) c->FMask = std::make_unique<TChannel>();
        if (!asMask && !c->FImage) c->FImage = std::make_unique<TMTC>();
        bool ok = fonts && c->FFontData && c->FFontData->FFont;
        if (ok) {
            SGlyphRenderRequest rq;
            rq.isMask = asMask;
            rq.ch = c->FCharacter;
            rq.font = c->FFontData->FFont.get();
            rq.metrics = c->FFontData->FGlyphInfo;
            rq.vert = list->FVert;
            rq.color = c->FStyleData.color;
            rq.outline = &c->outLine;
            rq.image = c->FImage.get();
            rq.mask = c->FMask.get();
            rq.fonts = fonts;
            ok = RenderGlyph(&rq, false);
            // The stored outline was flattened for these metrics; a later render from it needs them.
            if (ok) c->FFontData->FGlyphInfo = rq.metrics;
        }
        if (!ok) {
            // The stored outline must agree with what is shown: a later render from it alone
            // gives the same empty cell.
            c->outLine.clear();
            SetEmptyGlyphImage(*c, asMask);
            all = false;
        }
    }
    return all;
}

bool HasGlyph(ITextFontService& fonts, const TFont& font, char16_t ch)
{
    return fonts.HasGlyph(font, ch);
}

bool GetCharTextMetrics(ITextFontService& fonts, const TFont& font, char16_t ch, bool vert, TEXTMETRICW& tm)
{
    (void)vert;  // a face measures the same in both directions
    const char16_t c = IsLineBreak(ch) ? kSpace : ch;
    TFont spare;
    const TFont& f = FallbackFont(fonts, font, c, spare);
    TEXTMETRICW m;
    if (!fonts.GetOutlineMetrics(f, m)) return false;
    tm = m;
    return true;
}

bool GetCharGlyphMetrics(ITextFontService& fonts, const TFont& font, char16_t ch, GLYPHMETRICS& gm, bool vert)
{
    TFont spare;
    const TFont& f = FallbackFont(fonts, font, ch, spare);
    GLYPHMETRICS m;
    if (!fonts.GetGlyphOutline(f, ch, vert, m, nullptr)) return false;
    gm = m;
    return true;
}

void RefreshTextFonts(TFontList* list, ITextFontService& fonts)
{
    if (!list) return;
    for (int32_t i = 0; i < list->Count(); ++i) {
        TEditTextData* c = list->Items(i);
        if (!c) continue;
        if (!c->FFontData) c->FFontData = std::make_unique<TFontData>();
        if (!c->FFontData->FFont) c->FFontData->FFont = std::make_unique<TFont>();
        TFont& f = *c->FFontData->FFont;
        if (!fonts.FontFamilyExists(f.name, f.charset)) {
            TFont d;
            d.name = fonts.DefaultFace(kDefaultCharset);
            d.charset = kDefaultCharset;
            d.size = f.size;
            d.style = f.style;
            f = d;
        }
        if (IsLineBreak(c->FCharacter)) continue;
        GetCharTextMetrics(fonts, f, c->FCharacter, list->FVert, c->FFontData->FTextInfo);
        GetCharGlyphMetrics(fonts, f, c->FCharacter, c->FFontData->FGlyphInfo, list->FVert);
        MakeGlyphImages(list, i, i, false, &fonts);
    }
}

void CopyFontAttrs(TFont& dst, const TFont& src)
{
    dst.charset = src.charset;
    dst.color = src.color;
    dst.pixelsPerInch = src.pixelsPerInch;
    dst.name = src.name;
    dst.size = src.size;
    dst.style = src.style;
}

TFont DefaultTextFont(ITextFontService& fonts)
{
    TFont f;
    f.name = fonts.DefaultFace(kDefaultCharset);
    f.charset = kDefaultCharset;
    f.size = kDefaultFontPoints;
    return f;
}

bool IsGlyphOutlineEmpty(ITextFontService& fonts, char16_t code)
{
    // The default font reaches the faces that serve it, as the platform's default font does,
    // so that a blank of another script (the ideographic space) counts as a blank.
    TFont f = DefaultTextFont(fonts);
    ApplyFontFallback(fonts, f, code);
    GLYPHMETRICS gm;
    std::vector<SCubicCurve> curves;
    return fonts.GetGlyphOutline(f, code, false, gm, &curves) && curves.empty();
}

const char* CharsetName(uint8_t charset)
{
    switch (charset) {
    case 0: return LoadResString(rsCharsetLatin);
    case 2: return LoadResString(rsCharsetSymbol);
    case 77: return LoadResString(rsCharsetMac);
    case 128: return LoadResString(rsCharsetJapanese);
    case 129:
    case 130: return LoadResString(rsCharsetHangul);
    case 134: return LoadResString(rsCharsetSimplifiedChinese);
    case 136: return LoadResString(rsCharsetTraditionalChinese);
    case 161: return LoadResString(rsCharsetGreek);
    case 162: return LoadResString(rsCharsetTurkish);
    case 163: return LoadResString(rsCharsetVietnamese);
    case 177: return LoadResString(rsCharsetHebrew);
    case 178: return LoadResString(rsCharsetArabic);
    case 186: return LoadResString(rsCharsetBaltic);
    case 204: return LoadResString(rsCharsetCyrillic);
    case 222: return LoadResString(rsCharsetThai);
    case 238: return LoadResString(rsCharsetCentralEurope);
    case 255: return LoadResString(rsCharsetOem);
    default: return LoadResString(rsCharsetOther);
    }
}

std::unique_ptr<TEditTextData> NewTextCell(ITextFontService& fonts, const TFont& font, const SStyleData& style,
                                           char16_t ch, bool vert)
{
    auto c = std::make_unique<TEditTextData>();
    c->FCharacter = ch;
    c->FStyleData = style;
    c->FFontData = std::make_unique<TFontData>(font);
    GetCharTextMetrics(fonts, font, ch, vert, c->FFontData->FTextInfo);
    GetCharGlyphMetrics(fonts, font, ch, c->FFontData->FGlyphInfo, vert);
    return c;
}
