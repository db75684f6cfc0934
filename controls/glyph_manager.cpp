/*
 * Decodes one tall picture of glyphs, tints it into three images per glyph, and maps paint modes
 * and tool details to glyph numbers. The constructor first fills FGlyphs with transparent images
 * and SetGlyphs redraws them in place, so the vector keeps its size and the references handed out
 * by GetGlyphs last as long as the manager. The system colours are read while tinting, so a later
 * change of colours shows only after another SetGlyphs.
 */
#include "controls/glyph_manager.h"

#include <algorithm>

#include "base/resource_data.h"
#include "brush/tool_model.h"
#include "image/tmtc.h"

namespace {

TColor32 WithAlpha(TColor32 c, uint8_t a)
{
    c.a = a;
    return c;
}

// Background and ink of each state's tint.
void StateColours(TGlyphState s, TColor32& bg, TColor32& ink)
{
    switch (s) {
        case gsActive:
            bg = SysColor32HighlightText;
            ink = SysColor32Highlight;
            break;
        case gsDisabled:
            bg = SysColor32BtnFace;
            ink = SysColor32GrayText;
            break;
        default:
            bg = SysColor32Window;
            ink = SysColor32WindowText;
            break;
    }
}

constexpr TkVGlyphType kPaintModeGlyphs[] = {
    kgBlur1,  kgPencil1,  kgEraser1,     kgWaterColor1, kgAirBrush1,  kgBlur1,   kgFingertip1, kgBurn1,
    kgDodge1, kgPencil4,  kgEraser4,     kgWaterColor4, kgAirBrush4,  kgBlur4,   kgFingertip4, kgSpread4,
    kgBurn4,  kgDodge4,   kgPencil5,     kgEraser5,     kgWaterColor5, kgAirBrush5,
};
// The paint mode is the index, so the order matters. sizeof counts bytes, which equals the number
// of entries as long as TkVGlyphType takes one byte; a mode added without its glyph stops the
// build.
static_assert(sizeof kPaintModeGlyphs == kPaintModeCount);

constexpr TkVGlyphType kToolDetailGlyphs[] = {
    kgPencil5,       kgPencil4,     kgPencil1,        kgEraser5,         kgSeedEraser,     kgEraser4,
    kgEraser1,       kgWaterColor5, kgWaterColor4,    kgWaterColor1,     kgAirBrush5,      kgAirBrush4,
    kgAirBrush1,     kgBlur4,       kgFingertip4,     kgSpread4,         kgBlur1,          kgFingertip1,
    kgBurn4,         kgDodge4,      kgBurn1,          kgDodge1,          kgFillRectangle,  kgFillEllipse,
    kgFillPolygon,   kgFillLasso,   kgSeedFill,       kgGradient,        kgSelectRectangle, kgSelectEllipse,
    kgSelectPolygon, kgSelectLasso, kgMagicWand,      kgMoveLayer,       kgMoveLayerWithSelection, kgFillText,
    kgSelectText,    kgRuler,       kgCrop,           kgSpuit,           kgGrabber,        kgDegree,
    kgZoom,
};
static_assert(sizeof kToolDetailGlyphs == kToolDetailCount);

}  // namespace

// Delegates with a null picture so that FGlyphs is already filled when SetGlyphs draws into it.
TkVGlyphManager::TkVGlyphManager() : TkVGlyphManager(nullptr, 0)
{
    const SResourceData res = FindResourceData(kGlyphResourceName);
    SetGlyphs(res.data, res.size);
}

TkVGlyphManager::TkVGlyphManager(const uint8_t* bmp, size_t size)
{
    FGlyphs.reserve(kGlyphCount * 3);
    for (int g = 0; g < kGlyphCount; ++g)
        for (int s = 0; s < 3; ++s) {
            const TColor32 clear = s == gsDisabled ? WithAlpha(SysColor32GrayText, 0) : SysColor32BtnFaceA0;
            FGlyphs.push_back(std::make_unique<TMemoryGraphic>(kGlyphSide, kGlyphSide, clear));
        }
    if (bmp) SetGlyphs(bmp, size);
}

void TkVGlyphManager::SetGlyphs(const uint8_t* bmp, size_t size)
{
    TMTC pic;
    // This check and the next come before anything is drawn, so a refused picture leaves the
    // glyphs as they were. The upper limit on size keeps the cast to uint32_t from cutting it
    // short.
    if (!bmp || size == 0 || size > UINT32_MAX || !pic.loadBitmap(bmp, uint32_t(size), nullptr)) return;
    if (pic.Width() != kGlyphSide || pic.Height() != kGlyphSide * kGlyphCount) return;
    // The file's rows come bottom row first.
    pic.flipTB();
    for (int g = 0; g < kGlyphCount; ++g)
        for (int s = 0; s < 3; ++s) {
            TColor32 bg, ink;
            StateColours(TGlyphState(s), bg, ink);
            TMemoryGraphic& img = *FGlyphs[size_t(g * 3 + s)];
            img.Clear();
            for (int32_t y = 0; y < kGlyphSide; ++y)
                for (int32_t x = 0; x < kGlyphSide; ++x) {
                    const sBGRA p = *pic.pixelAt(x, g * kGlyphSide + y);
                    // Green 0 gives coverage 1, pure ink, and green 255 gives 0, pure background.
                    // The picture's red goes unchanged into the alpha of all three tints.
                    const float c = float(255 - p.G) / 255.0f;
                    img.SetPixel(x, y, MakeColor32(BlendNormal(bg.b, ink.b, c), BlendNormal(bg.g, ink.g, c),
                                                   BlendNormal(bg.r, ink.r, c), p.R));
                }
        }
}

const TMemoryGraphic& TkVGlyphManager::GetGlyphs(TkVGlyphType glyph, TGlyphState state) const
{
    // A glyph number past the end falls back to glyph 0 and a state past 2 wraps round, rather
    // than indexing beyond FGlyphs.
    const int g = glyph < kGlyphCount ? glyph : 0;
    return *FGlyphs[size_t(g * 3 + state % 3)];
}

TGraphicGlyphSet TkVGlyphManager::GetGlyphSet(TkVGlyphType glyph) const
{
    return {&GetGlyphs(glyph, gsNone), &GetGlyphs(glyph, gsActive), &GetGlyphs(glyph, gsDisabled)};
}

TkVGlyphManager& GlyphManager()
{
    // After the appearance manager, whose colours it uses.
    AppearanceManager();
    static TkVGlyphManager manager;
    return manager;
}

void BlendGlyphInBox(TMemoryGraphic& dst, const TMemoryGraphic& glyph, const TRect& box)
{
    // For a 24-pixel glyph in a box 16 wide at Left 10, dx is 10 - 4 = 6. The drawn span is then
    // clipped to 10..26 and the source starts at column 10 - 6 = 4, which shows columns 4 to 19.
    const int32_t dx = box.Left + (box.Right - box.Left - glyph.Width()) / 2;
    const int32_t dy = box.Top + (box.Bottom - box.Top - glyph.Height()) / 2;
    const int32_t x0 = std::max(dx, box.Left), y0 = std::max(dy, box.Top);
    const int32_t x1 = std::min(dx + glyph.Width(), box.Right), y1 = std::min(dy + glyph.Height(), box.Bottom);
    // An empty box ends here, before a zero or negative size reaches BlendImage.
    if (x1 <= x0 || y1 <= y0) return;
    dst.BlendImage(x0, y0, x1 - x0, y1 - y0, glyph, x0 - dx, y0 - dy, BlendNormal, BlendKeep);
}

// A mode outside the table gets kgPencil5, the same fallback ToolDetailToGlyph uses.
TkVGlyphType PaintModeToGlyph(uint8_t mode) { return mode < kPaintModeCount ? kPaintModeGlyphs[mode] : kgPencil5; }

TkVGlyphType ToolDetailToGlyph(uint8_t detail)
{
    return detail < kToolDetailCount ? kToolDetailGlyphs[detail] : kgPencil5;
}
