// Simple TrueType glyphs read straight from the font file, as FreeType's unhinted loading would
// give them, without its per-glyph set-up: the points scaled to 26.6 pixels with the origin at
// the pen, their on-curve tags, the contour ends and the linear advance, bit for bit.
//
// Only what is read exactly is answered; everything else (a composite glyph, a table, offset or
// count out of its range, data FreeType would refuse or treat specially) is left to FreeType.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// One glyph as read; outline points into the vectors, which are kept from glyph to glyph.
struct STrueTypeGlyph {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> contours;
    std::vector<uint8_t> flags;   // the expanded flag of every point, while reading
    std::vector<uint8_t> padded;  // a glyph at the very end of the file, copied
    FT_Outline outline{};
    FT_Fixed linearAdvance = 0;  // 16.16 pixels, as FT_Load_Glyph's linearHoriAdvance
};

class CTrueTypeGlyphs {
public:
    ~CTrueTypeGlyphs();
    CTrueTypeGlyphs(const CTrueTypeGlyphs&) = delete;
    CTrueTypeGlyphs& operator=(const CTrueTypeGlyphs&) = delete;

    // The reader of face (opened by FreeType from file at faceIndex), or nullptr when the face
    // is not plain TrueType outlines (variable, tricky, another format) or its tables are not
    // laid out as FreeType reads them without repair.
    static std::unique_ptr<CTrueTypeGlyphs> Open(const std::string& file, int faceIndex, FT_Face face);

    // Glyph gid at the face's current size; false when FreeType must load it.
    bool load(unsigned gid, const FT_Size_Metrics& size, STrueTypeGlyph& out) const;

private:
    CTrueTypeGlyphs() = default;

    const uint8_t* map_ = nullptr;
    size_t mapSize_ = 0;
    const uint8_t* glyf_ = nullptr;
    uint32_t glyfLength_ = 0;
    const uint8_t* loca_ = nullptr;
    uint32_t locations_ = 0;  // loca entries FreeType reads
    bool longLoca_ = false;
    const uint8_t* hmtx_ = nullptr;
    uint32_t hmtxLength_ = 0;
    uint32_t longMetrics_ = 0;  // hhea's number of advance-and-bearing pairs
    uint32_t glyphs_ = 0;       // as FreeType counts them
};

}  // namespace platform
