#include "controls/ui_fonts.h"


#include "platform/fonts.h"

namespace {

// Japanese and Latin character sets of the font lookup.
constexpr uint8_t kCharsetLatin = 0;
constexpr uint8_t kCharsetJapanese = 128;

struct SFaceMap {
    const char* face;
    const char* latin;     // nullptr: the Japanese face draws Latin text too
    const char* japanese;
};

// The Latin faces of the forms become DejaVu Sans with the proportional IPA face behind it for
// Japanese; the Japanese faces become the IPA face of the same pitch.
constexpr SFaceMap kFaceTable[] = {
    {"Tahoma", "DejaVu Sans", "IPAPGothic"},
    {"Microsoft Sans Serif", "DejaVu Sans", "IPAPGothic"},
    {"Arial", "DejaVu Sans", "IPAPGothic"},
    {"MS UI Gothic", nullptr, "IPAPGothic"},
    {"ＭＳ Ｐゴシック", nullptr, "IPAPGothic"},
    {"ＭＳ ゴシック", nullptr, "IPAGothic"},
};

struct SFontChoice {
    const char* face;
    int32_t pixels;
};

// The families forms prefer, in order, with their character heights.
constexpr SFontChoice kUIFonts[] = {
    {"Tahoma", 11}, {"Microsoft Sans Serif", 11}, {"MS UI Gothic", 12}, {"ＭＳ Ｐゴシック", 12}, {"Arial", 11},
};

}  // namespace

std::vector<std::string> InstalledFacesFor(const std::string& face)
{
    std::vector<std::string> out;
    for (const SFaceMap& m : kFaceTable) {
        if (face != m.face) continue;
        if (m.latin && platform::FontFamilyInstalled(m.latin, kCharsetLatin)) out.emplace_back(m.latin);
        if (platform::FontFamilyInstalled(m.japanese, kCharsetJapanese)) out.emplace_back(m.japanese);
        return out;
    }
    if (platform::FontFamilyInstalled(face, 1)) out.push_back(face);
    return out;
}

bool FontFamilyExists(const std::string& face) { return !InstalledFacesFor(face).empty(); }

bool SetUIFont(TUIFont& font)
{
    for (const SFontChoice& c : kUIFonts)
        if (FontFamilyExists(c.face)) {
            font.face = c.face;
            font.pixelHeight = c.pixels;
            return true;
        }
    return false;
}

TUIFont DefaultUIFont()
{
    TUIFont f;
    SetUIFont(f);
    return f;
}
