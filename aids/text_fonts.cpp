#include "aids/text_fonts.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>

#include "aids/text_font_metrics.h"
#include "platform/fonts.h"

namespace {

constexpr uint8_t kJapaneseCharset = 128;

bool IsSurrogate(char16_t ch)
{
    return ch >= 0xD800 && ch <= 0xDFFF;
}

class CInstalledFonts final : public ITextFontService {
public:
    bool FontFamilyExists(const std::u16string& face, uint8_t charset) override
    {
        return platform::FontFamilyInstalled(Utf16ToUtf8(face), charset);
    }

    bool HasGlyph(const TFont& font, char16_t ch) override
    {
        if (IsSurrogate(ch)) return false;
        const platform::TFontFace* f = open(font);
        return f && f->hasChar(ch);
    }

    bool GetOutlineMetrics(const TFont& font, TEXTMETRICW& tm) override
    {
        const platform::TFontFace* f = open(font);
        platform::SFaceMetrics m;
        if (!f || !f->metrics(m)) return false;
        tm = TextMetricsFromFace(m, font);
        return true;
    }

    bool GetGlyphOutline(const TFont& font, char16_t ch, bool vert, GLYPHMETRICS& gm,
                         std::vector<SCubicCurve>* curves) override
    {
        if (IsSurrogate(ch)) return false;
        const platform::TFontFace* f = open(font);
        if (!f) return false;
        const bool upright = vert && IsUprightInVertical(ch);
        // One outline buffer per thread, reused glyph after glyph.
        thread_local platform::SGlyphOutline g;
        // Only a glyph measured is kept by the face: rendering its cell comes next.
        if (!f->outline(ch, upright, g, curves == nullptr)) return false;
        if (vert) {
            platform::SFaceMetrics m;
            if (!f->metrics(m)) return false;
            PlaceInVerticalCell(g, TextMetricsFromFace(m, font), upright);
        }
        gm = GlyphMetricsFromOutline(g, vert);
        if (curves) ToCubicCurves(g.curves, *curves);
        return true;
    }

    std::u16string FallbackFace(char16_t ch) override
    {
        if (IsSurrogate(ch)) return {};
        const std::string family = platform::BestFamilyWithChar(ch);
        std::u16string out;
        // fontconfig's family names are UTF-8; the faces it ranks first carry ASCII names.
        for (unsigned char c : family) out.push_back(char16_t(c));
        return out;
    }

    std::u16string DefaultFace(uint8_t charset) override
    {
        return charset == kJapaneseCharset ? kDefaultJapaneseFace : kDefaultFace;
    }

private:
    // Faces stay open for the process, one per family, style and size met.
    const platform::TFontFace* open(const TFont& font)
    {
        const int32_t px = FontPixelSize(font);
        if (px == 0 || font.name.empty()) return nullptr;
        const bool bold = (font.style & kFontStyleBold) != 0;
        const bool italic = (font.style & kFontStyleItalic) != 0;
        std::lock_guard<std::mutex> lock(mu_);
        // The cells of a text mostly share one font: its face is found again without a search.
        if (last_ && last_->px == px && last_->bold == bold && last_->italic == italic && last_->name == font.name)
            return last_->face;
        platform::SFontRequest rq;
        rq.family = Utf16ToUtf8(font.name);
        rq.charset = font.charset;
        rq.bold = bold;
        rq.italic = italic;
        rq.pixelSize = px;
        const auto key = std::make_tuple(rq.family, bold, italic, px);
        auto it = faces_.find(key);
        if (it == faces_.end()) it = faces_.emplace(key, platform::TFontFace::Open(rq)).first;
        last_ = SLastFace{font.name, bold, italic, px, it->second.get()};
        return last_->face;
    }

    // The face open() found last and what it was asked for.
    struct SLastFace {
        std::u16string name;
        bool bold, italic;
        int32_t px;
        const platform::TFontFace* face;
    };

    std::mutex mu_;
    std::map<std::tuple<std::string, bool, bool, int32_t>, std::unique_ptr<platform::TFontFace>> faces_;
    std::optional<SLastFace> last_;
};

}  // namespace

ITextFontService& InstalledFonts()
{
    static CInstalledFonts fonts;
    return fonts;
}
