// The look of the program's own controls: the system colours copied once into TColor32 globals
// with an alpha byte, and the small images drawn in code from them (position markers, tab caps,
// menu and arrow buttons, grabber handles, check boxes, eyes, link and active-layer marks, the
// clipping mark). One manager owns the images and hands them out by kind and state. There are no
// skin files. Headless: the user-interface side fills the colours from its palette.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "controls/color32.h"
#include "controls/memory_graphic.h"

extern TColor32 SysColor323DDkShadow, SysColor32BtnFace, SysColor32BtnHighlight, SysColor323DLight,
    SysColor32BtnShadow, SysColor32ActiveBorder, SysColor32ActiveCaption, SysColor32AppWorkspace,
    SysColor32Background, SysColor32BtnText, SysColor32CaptionText, SysColor32GradientActiveCaption,
    SysColor32GradientInactiveCaption, SysColor32GrayText, SysColor32Highlight, SysColor32HighlightText,
    SysColor32HotLight, SysColor32InactiveBorder, SysColor32InactiveCaption, SysColor32InactiveCaptionText,
    SysColor32InfoBk, SysColor32InfoText, SysColor32Menu, SysColor32MenuText, SysColor32ScrollBar,
    SysColor32Window, SysColor32WindowFrame, SysColor32WindowText;
extern TColor32 SysColor32HighlightA128, SysColor32GrayTextA128, SysColor32BtnFaceA0, SysColor32BtnFaceA128,
    SysColor32BtnFaceA85, SysColor32BtnFaceA170;

// Fills the 28 globals from the platform's palette (opaque), then the derived ones. Read once:
// later palette changes are not followed while the program runs. (controls/ui/sys_colors.cpp)
void SetSysColor32();
// The six derived globals from the 28 (tests set the 28 directly).
void SetSysColor32Derived();

enum TGlyphState : uint8_t { gsNone, gsActive, gsDisabled };
enum TGrabberSize : uint8_t { gsSmall, gsMiddle, gsLarge };

// The three images of one glyph, by state (shared: owners must not free or change them).
using TGraphicGlyphSet = std::array<const TMemoryGraphic*, 3>;

class TAppearanceManager {
public:
    // Draws every image from the current colour globals.
    TAppearanceManager();
    TAppearanceManager(const TAppearanceManager&) = delete;
    TAppearanceManager& operator=(const TAppearanceManager&) = delete;

    static constexpr int kPosImages = 8;
    static constexpr int kArrowKinds = 13;
    static constexpr int kGrabberKinds = 7;

    const TMemoryGraphic& GetPosImage(int index) const;
    const TMemoryGraphic& GetTabImage(TTabState state) const;
    const TMemoryGraphic& GetMenuImage(TGlyphState state) const;
    const TMemoryGraphic& GetArrowImage(int kind, TGlyphState state) const;
    const TMemoryGraphic& GetGrabberImage(int kind, TGrabberSize size, TGlyphState state) const;
    static int32_t GetGrabberSize(TGrabberSize size);
    const TMemoryGraphic& GetCheckBoxImage(int kind, TGlyphState state) const;
    const TMemoryGraphic& GetEyeImage(int kind, TGlyphState state) const;
    const TMemoryGraphic& GetLinkImage(int kind) const;
    const TMemoryGraphic& ActiveImage() const { return *FActiveImage; }
    const TMemoryGraphic& ClippingImage() const { return *FClippingImage; }

private:
    using Images = std::vector<std::unique_ptr<TMemoryGraphic>>;
    Images FPosImages, FTabImages, FMenuImages, FArrowImages, FGrabberImages, FCheckBoxImages, FEyeImages, FLinkImages;
    std::unique_ptr<TMemoryGraphic> FActiveImage, FClippingImage;
};

// The program's one manager, made from the colour globals at its first use.
TAppearanceManager& AppearanceManager();

// The ring, face and ink colours of a glyph state.
TColor32 GlyphRingColor(TGlyphState s);
TColor32 GlyphFaceColor(TGlyphState s);
TColor32 GlyphInkColor(TGlyphState s);

// Blends the ink into the colour bytes by an 8-bit coverage mask of w x h at (x, y), alpha kept.
void DrawMask(TMemoryGraphic& img, int32_t x, int32_t y, const uint8_t* mask, int32_t w, int32_t h, TColor32 ink,
              float factor = 1.0f);
