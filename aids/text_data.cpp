/*
 * Holds text as a list of cells, one UTF-16 unit each, with optional font, image and mask parts
 * that a cell owns outright. Copying runs downwards: the list copies its cells, a cell copies its
 * font data, and pixel copies that fail to allocate surface as bad_alloc, which the cloning and
 * list-copy entry points turn into null or false. Index lookups give null outside the list, so
 * callers test the result instead of the range. The text getters flatten the cells to a string,
 * and a separate check bounds a cell's metrics.
 */
#include "aids/text_data.h"

#include <new>

TFontData::TFontData(const TFont& font) : FFont(std::make_unique<TFont>(font)) {}

// Afterwards a font exists in every case: the source's, else the one already here, else a default
// one.
void TFontData::copy(const TFontData& src)
{
    if (src.FFont) {
        if (FFont)
            *FFont = *src.FFont;
        else
            FFont = std::make_unique<TFont>(*src.FFont);
    } else if (!FFont) {
        FFont = std::make_unique<TFont>();
    }
    FTextInfo = src.FTextInfo;
    FGlyphInfo = src.FGlyphInfo;
}

void TFontData::initFontStyle()
{
    // Only these four bits are cleared; any other style bits survive.
    if (FFont) FFont->style &= uint8_t(~(kFontStyleItalic | kFontStyleBold | kFontStyleUnderline | kFontStyleStrikeOut));
}

// Parts the source lacks are not cleared here, so only a copy into a fresh cell gives a true
// duplicate. A throw can leave the cell half copied.
void TEditTextData::copy(const TEditTextData& src)
{
    if (&src == this) return;
    if (src.FFontData) {
        if (!FFontData) FFontData = std::make_unique<TFontData>();
        FFontData->copy(*src.FFontData);
    }
    FStyleData = src.FStyleData;
    FCharacter = src.FCharacter;
    FIsSelect = src.FIsSelect;
    if (src.FImage && src.FImage->Width() >= 1 && src.FImage->Height() >= 1) {
        auto img = std::make_unique<TMTC>(*src.FImage);
        // A pixel copy reports failed allocation through isEnable, so it is checked before the old
        // image is replaced.
        if (!img->isEnable()) throw std::bad_alloc();
        FImage = std::move(img);
    }
    if (src.FMask && src.FMask->Width() >= 1 && src.FMask->Height() >= 1) {
        auto m = std::make_unique<TChannel>(*src.FMask);
        if (!m->isEnable()) throw std::bad_alloc();
        FMask = std::move(m);
    }
    outLine = src.outLine;
}

std::unique_ptr<TEditTextData> TEditTextData::Clone(const TEditTextData& src)
{
    try {
        auto c = std::make_unique<TEditTextData>();
        c->copy(src);
        return c;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

TEditTextData* TFontList::Items(int32_t idx) const
{
    return idx >= 0 && idx < Count() ? items_[size_t(idx)].get() : nullptr;
}

void TFontList::Add(std::unique_ptr<TEditTextData> cell)
{
    items_.push_back(std::move(cell));
}

void TFontList::Insert(int32_t idx, std::unique_ptr<TEditTextData> cell)
{
    // An index outside 0..Count() appends, so -1 means the end.
    if (idx < 0 || idx > Count()) idx = Count();
    items_.insert(items_.begin() + idx, std::move(cell));
}

void TFontList::Delete(int32_t idx)
{
    if (idx >= 0 && idx < Count()) items_.erase(items_.begin() + idx);
}

// A null source or the list itself counts as success and changes nothing. On failure the list is
// left empty, but with the source's alignment, direction and mask settings.
bool TFontList::copyAll(const TFontList* src)
{
    if (!src || src == this) return true;
    items_.clear();
    FAlign = src->FAlign;
    FVert = src->FVert;
    FMask = src->FMask;
    try {
        items_.reserve(src->items_.size());
        for (const auto& c : src->items_) {
            auto n = std::make_unique<TEditTextData>();
            // A null source cell becomes an empty one, which keeps the indexes of both lists
            // equal.
            if (c) n->copy(*c);
            items_.push_back(std::move(n));
        }
    } catch (const std::bad_alloc&) {
        items_.clear();
        return false;
    }
    return true;
}

std::unique_ptr<TEditTextData> TFontList::replaceData(int32_t idx, std::unique_ptr<TEditTextData> src)
{
    TEditTextData* cur = Items(idx);
    if (!cur) return nullptr;
    // The old cell is cloned before the slot is overwritten, so a failed clone leaves the list as
    // it was; src is then destroyed with the call.
    auto old = TEditTextData::Clone(*cur);
    if (!old) return nullptr;
    items_[size_t(idx)] = std::move(src);
    return old;
}

// Both ends are inclusive, and a range that does not fit is ignored whole: 2..5 in a list of five
// cells changes nothing.
void TFontList::changeFontSize(int32_t size, int32_t sIdx, int32_t eIdx)
{
    if (sIdx < 0 || eIdx >= Count() || eIdx < sIdx) return;
    for (int32_t i = sIdx; i <= eIdx; ++i) {
        TEditTextData* c = items_[size_t(i)].get();
        if (!c) continue;
        if (!c->FFontData) c->FFontData = std::make_unique<TFontData>();
        if (!c->FFontData->FFont) c->FFontData->FFont = std::make_unique<TFont>();
        c->FFontData->FFont->size = size;
    }
}

void TFontList::getText(std::u16string& s) const
{
    s.clear();
    // Line breaks and null cells are skipped, so string positions can lag behind cell indexes: in
    // the cells a, 13, b the b is cell 2 but character 1.
    for (const auto& c : items_)
        if (c && c->FCharacter != 13 && c->FCharacter != 10) s.push_back(c->FCharacter);
}

std::u16string TFontList::getText() const
{
    std::u16string s;
    getText(s);
    return s;
}

std::string TFontList::getTextUtf8() const
{
    return Utf16ToUtf8(getText());
}

sSize TFontList::getFontSize(int32_t idx) const
{
    const TEditTextData* c = Items(idx);
    if (!c || !c->FFontData) return {0, 0};
    const TEXTMETRICW& tm = c->FFontData->FTextInfo;
    // Vertical text takes the full height without internal leading: ascent 20, descent 5 and
    // leading 4 give 21, where horizontal text gives 20.
    if (FVert) return {tm.tmMaxCharWidth, tm.tmAscent + tm.tmDescent - tm.tmInternalLeading};
    return {tm.tmMaxCharWidth, tm.tmAscent};
}

bool IsSaneTextCell(const TEditTextData& c)
{
    // Taking 64 bits keeps a huge unsigned value from wrapping to a negative one that would pass.
    auto ok = [](int64_t v) { return v >= -kMaxTextMetric && v <= kMaxTextMetric; };
    if (!ok(c.FStyleData.kerning) || !ok(c.FStyleData.leading)) return false;
    if (!c.FFontData) return true;
    const TEXTMETRICW& tm = c.FFontData->FTextInfo;
    for (int32_t v : {tm.tmHeight, tm.tmAscent, tm.tmDescent, tm.tmInternalLeading, tm.tmExternalLeading,
                      tm.tmAveCharWidth, tm.tmMaxCharWidth})
        if (!ok(v)) return false;
    const GLYPHMETRICS& gm = c.FFontData->FGlyphInfo;
    return ok(gm.gmBlackBoxX) && ok(gm.gmBlackBoxY) && ok(gm.gmptGlyphOriginX) && ok(gm.gmptGlyphOriginY) &&
           (!c.FFontData->FFont || ok(c.FFontData->FFont->size));
}

std::string Utf16ToUtf8(const std::u16string& s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 10000 + F400 + 200 = 1F600 in hex,
            // written as F0 9F 98 80.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (uint32_t(s[i + 1]) - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A surrogate without its partner becomes the replacement character, since UTF-8
            // cannot encode it.
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}
