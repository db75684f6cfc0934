// The characters of a text layer: one cell per UTF-16 code unit with its own font, metrics,
// style, rendered glyph image and flattened glyph outline. A text layer owns one list of cells
// (and one for text that becomes a selection); the editor, its undo and the document file copy
// cells deeply. Rendering and layout of the cells live with the glyph code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "aids/win_records.h"
#include "image/channel.h"
#include "image/geometry.h"
#include "base/pixel.h"
#include "image/tmtc.h"

// Style bits of a font as documents store them.
inline constexpr uint8_t kFontStyleItalic = 1;
inline constexpr uint8_t kFontStyleBold = 2;
inline constexpr uint8_t kFontStyleUnderline = 4;
inline constexpr uint8_t kFontStyleStrikeOut = 8;

// The description of a font a cell was set in.
struct TFont {
    std::u16string name;
    uint8_t charset = 1;  // the default character set
    int32_t size = 0;     // points
    int32_t height = 0;   // pixels; negative for the character height
    uint8_t style = 0;    // kFontStyle* bits
    uint32_t color = 0;
    uint8_t pitch = 0;
    int32_t orientation = 0;
    uint8_t quality = 0;
    int32_t pixelsPerInch = 96;
};

class TFontData {
public:
    TFontData() = default;
    explicit TFontData(const TFont& font);

    // The font (created when missing) and both metric records of src.
    void copy(const TFontData& src);
    // Drops italic, bold, underline and strike-out.
    void initFontStyle();

    std::unique_ptr<TFont> FFont;
    TEXTMETRICW FTextInfo;
    GLYPHMETRICS FGlyphInfo;
};

struct SStyleData {
    int32_t kerning = 0;  // pixels added to the advance
    int32_t leading = 0;  // pixels added between this line and the next
    sBGRA color{};        // blue, green and red are used; alpha is ignored by rendering
    bool border = false;
    bool outline = false;
    bool antialias = true;
};

struct SApproximateCurve {
    sFPos startPoint;
    sFPos endPoint;
};
using TApproximateOutLine = std::vector<SApproximateCurve>;

class TEditTextData {
public:
    TEditTextData() = default;
    TEditTextData(const TEditTextData&) = delete;
    TEditTextData& operator=(const TEditTextData&) = delete;

    // Deep copy: font data, style, character and selection; the image and the mask only when the
    // source has one of at least 1 x 1; the outline.
    void copy(const TEditTextData& src);
    // A new cell holding a deep copy; nullptr when memory is short.
    static std::unique_ptr<TEditTextData> Clone(const TEditTextData& src);

    std::unique_ptr<TFontData> FFontData;
    SStyleData FStyleData;
    char16_t FCharacter = 0;  // CR (13) and LF (10) are cells too
    bool FIsSelect = false;
    std::unique_ptr<TMTC> FImage;     // glyph: character colour, alpha = coverage
    std::unique_ptr<TChannel> FMask;  // coverage, for lists that render as a mask
    TApproximateOutLine outLine;
};

enum TTextAlignType : uint8_t { taLeft = 0, taCenter = 1, taRight = 2 };

class TFontList {
public:
    TFontList() = default;
    TFontList(const TFontList&) = delete;
    TFontList& operator=(const TFontList&) = delete;

    int32_t Count() const { return int32_t(items_.size()); }
    // nullptr outside the list.
    TEditTextData* Items(int32_t idx) const;
    void Add(std::unique_ptr<TEditTextData> cell);
    void Insert(int32_t idx, std::unique_ptr<TEditTextData> cell);
    void Delete(int32_t idx);
    void Clear() { items_.clear(); }

    // Nothing for a nullptr src; else the cells become deep copies of src's, and the alignment,
    // vertical and mask flags src's. False (the list left empty) when memory ran short.
    bool copyAll(const TFontList* src);
    // What the undo accounting counts for a list: 4 bytes per cell.
    uint32_t calcMemSize() const { return 4u * uint32_t(items_.size()); }
    // A deep copy of cell idx is returned and src takes its place; nullptr (nothing changed) for
    // an index outside the list.
    std::unique_ptr<TEditTextData> replaceData(int32_t idx, std::unique_ptr<TEditTextData> src);
    // Font size of cells sIdx..eIdx when both lie in the list and eIdx >= sIdx.
    void changeFontSize(int32_t size, int32_t sIdx, int32_t eIdx);
    // The characters without CR and LF.
    void getText(std::u16string& s) const;
    std::u16string getText() const;
    // The same as UTF-8, the form captions take.
    std::string getTextUtf8() const;
    // Cell size for the layout: maximum character width by the ascent (horizontal) or by the
    // ascent and descent less the internal leading (vertical); (0, 0) outside the list.
    sSize getFontSize(int32_t idx) const;

    TTextAlignType FAlign = taLeft;
    bool FVert = false;
    bool FMask = false;

private:
    std::vector<std::unique_ptr<TEditTextData>> items_;
};

// Metrics, offsets and sizes beyond this come from damaged data, never from a font.
inline constexpr int32_t kMaxTextMetric = 1 << 16;
// Whether every metric, kerning, leading and size of the cell lies within what a font gives.
bool IsSaneTextCell(const TEditTextData& c);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::u16string& s);
