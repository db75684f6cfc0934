// The offscreen surface every owner-drawn control paints into and copies to the screen in one go:
// a top-down BGRA image with software primitives. No primitive blends by a fixed rule: each takes
// one blend procedure for the three colour bytes and one for the alpha byte, so the same shape can
// paint opaque colour, paint only coverage into alpha, recolour without touching alpha, or
// multiply. Headless: text goes through the drawer the user-interface side registers
// (controls/graphic_text.h), and the widget hands the pixels to the screen itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controls/color32.h"
#include "controls/graphic_text.h"
#include "image/ellipse_draw.h"
#include "image/geometry.h"

struct TPointSingle {
    float x, y;
};

struct TRectSingle {
    float Left, Top, Right, Bottom;
};

struct TColorSingle {
    float b, g, r, a;
};

// The blend procedures (BG the destination byte, FG the source byte, A a factor in 0..1) are the
// image core's: BlendKeep, BlendReplace and BlendNormal (image/ellipse_draw.h).
// A falloff curve of the air-brush ellipses.
using TMapProc = fptrFalloffCurve;

// For ramps the direction in which the value grows; for triangles the one the tip points to.
enum TAppearanceDirection : uint8_t { adTopBottom, adBottomTop, adLeftRight, adRightLeft };
enum TSumColorDirection : uint8_t { scTopLeft, scTopRight, scBottomLeft, scBottomRight };
enum TTabState : uint8_t { tsNone, tsActive };

TRectSingle RectSingle(float left, float top, float right, float bottom);
TRectSingle BoundsSingle(float x, float y, float w, float h);
inline TRect RectOf(int32_t left, int32_t top, int32_t right, int32_t bottom) { return {left, top, right, bottom}; }
inline TRect BoundsOf(int32_t x, int32_t y, int32_t w, int32_t h) { return BoxToTRect({x, y, w, h}); }

// The checkerboard that lists, previews and editors lay under what is transparent: squares of 4 in
// white and #CCCCCC.
inline const TColor32 kCheckColor1 = MakeColor32(255, 255, 255, 255);
inline const TColor32 kCheckColor2 = MakeColor32(204, 204, 204, 255);
inline constexpr sSize kCheckSize{4, 4};

uint8_t BlendMultiply(uint8_t bg, uint8_t fg, float a);
// The step from c0 towards c1 that every gradient takes: BlendNormal on each of the four bytes.
TColor32 BlendColor32(TColor32 c0, TColor32 c1, float a);
// The air-brush falloff: 1 at the centre or for a flat or lifted map of 1; otherwise Map of the
// position moved past the flat part, lifted by Add, within 0..1.
inline float AirMapValue(TMapProc map, float x, float flat, float add) { return FalloffProfile(map, x, flat, add); }

class TMemoryGraphic {
public:
    TMemoryGraphic();
    explicit TMemoryGraphic(TColor32 color);
    TMemoryGraphic(int32_t w, int32_t h);
    TMemoryGraphic(int32_t w, int32_t h, TColor32 color);
    TMemoryGraphic(const TMemoryGraphic&) = delete;
    TMemoryGraphic& operator=(const TMemoryGraphic&) = delete;

    // A size of 0 or less counts as 1. The same size keeps the pixels; another clears them to
    // Color. A size that cannot be had leaves an unprepared 0 x 0 image and false.
    bool SetSize(int32_t w, int32_t h, bool imageCopy = false);
    bool Clear();
    bool GetPrepared() const { return FImage != nullptr && FWidth > 0 && FHeight > 0; }
    bool GetContains(int32_t x, int32_t y) const;

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    void setWidth(int32_t w) { SetSize(w, FHeight); }
    void setHeight(int32_t h) { SetSize(FWidth, h); }
    TColor32 Color() const { return FColor; }
    void setColor(TColor32 c) { FColor = c; }

    // No check.
    TColor32* Seek(int32_t x, int32_t y) const { return FImage.get() + size_t(y) * size_t(FWidth) + size_t(x); }
    // Clamped into the image; 0 when unprepared.
    TColor32 GetPixel(int32_t x, int32_t y) const;
    void SetPixel(int32_t x, int32_t y, TColor32 c);
    // nullptr outside the image.
    TColor32* GetScanLine(int32_t y) const;
    const TColor32* Bits() const { return FImage.get(); }
    TColor32* Bits() { return FImage.get(); }

    // Clip a box to the image: a negative origin shortens the extent; false when unprepared or
    // less than one pixel remains.
    bool CalcDrawRect(int32_t& dx, int32_t& dy, int32_t& dw, int32_t& dh, int32_t sx, int32_t sy, int32_t sw,
                      int32_t sh) const;
    bool CalcDrawRect(int32_t& dx, int32_t& dy, int32_t& dw, int32_t& dh, const TRect& r) const;
    bool CalcDrawRect(TRect& d, const TRect& s) const;
    // The rectangle two points span, in either order.
    bool CalcDrawRect(int32_t& dx, int32_t& dy, int32_t& dw, int32_t& dh, sPos p0, sPos p1) const;

    // ---- buffers ----
    // Copy in from a buffer of sMaxW x sMaxH pixels, and out to one; words unchanged.
    bool Copy(int32_t dx, int32_t dy, int32_t w, int32_t h, const TColor32* src, int32_t sx, int32_t sy, int32_t sMaxW,
              int32_t sMaxH);
    bool CopyTo(TColor32* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t dMaxW, int32_t dMaxH, int32_t sx,
                int32_t sy) const;
    // Each source pixel blended by its own alpha: colour blendRGB(dst, src, src.a / 255), alpha
    // blendA(dst.a, src.a, 1).
    bool BlendImage(int32_t dx, int32_t dy, int32_t w, int32_t h, const TMemoryGraphic& src, int32_t sx, int32_t sy,
                    TBlendProc blendRGB, TBlendProc blendA);
    bool BlendImage(int32_t dx, int32_t dy, int32_t w, int32_t h, const TColor32* src, int32_t sx, int32_t sy,
                    int32_t sMaxW, int32_t sMaxH, TBlendProc blendRGB, TBlendProc blendA);

    // ---- fills ----
    bool FillRectangle(const TRect& r, TColor32 c, TBlendProc blendRGB, TBlendProc blendA);
    bool FillRectangle(const TRect& r, TColor32 c0, TColor32 c1, TAppearanceDirection dir, TBlendProc blendRGB,
                       TBlendProc blendA);
    // Corners top-left, top-right, bottom-right, bottom-left.
    bool FillRectangle(const TRect& r, TColor32 c0, TColor32 c1, TColor32 c2, TColor32 c3, TBlendProc blendRGB,
                       TBlendProc blendA);
    bool FillCheckBoard(const TRect& r, sSize cell, TColor32 c1, TColor32 c2, TBlendProc blendRGB, TBlendProc blendA);

    // ---- outlines ----
    bool DrawRectangle(const TRect& r, int32_t edge, TColor32 c, TBlendProc blendRGB, TBlendProc blendA);
    bool DrawRectangle(const TRect& r, int32_t edge, TColor32 topLeft, TColor32 bottomRight, TBlendProc blendRGB,
                       TBlendProc blendA);
    bool DrawRectangle(const TRect& r, int32_t edge, TColor32 left, TColor32 top, TColor32 right, TColor32 bottom,
                       TBlendProc blendRGB, TBlendProc blendA);
    bool DrawRoundRectangle(const TRect& r, int32_t edge, TColor32 c, TBlendProc blendRGB, TBlendProc blendA);

    // ---- anti-aliased shapes ----
    bool FillCircle(TPointSingle center, float radius, TColor32 c, TBlendProc blendRGB, TBlendProc blendA);
    bool FillCircle(sPos pos, int32_t diameter, TColor32 c, TBlendProc blendRGB, TBlendProc blendA);
    bool DrawCircle(sPos pos, int32_t diameter, int32_t edge, TColor32 c, TBlendProc blendRGB, TBlendProc blendA);
    bool FillEllipse(TPointSingle center, TPointSingle radius, float radian, TColor32 c, TBlendProc blendRGB,
                     TBlendProc blendA);
    bool FillEllipse(TPointSingle center, TPointSingle radius, float minRad, float radian, TColor32 c1, TColor32 c2,
                     TBlendProc blendRGB, TBlendProc blendA);
    bool GradientEllipse(TPointSingle center, TPointSingle radius, float radian, TColor32 c, TBlendProc blendRGB,
                         TBlendProc blendA);
    bool GradientEllipse(TPointSingle center, TPointSingle radius, float radian, TColor32 c, TMapProc map, float flat,
                         float add, TBlendProc blendRGB, TBlendProc blendA);
    bool FillIsoscelesTriangle(const TRect& r, TColor32 c, TAppearanceDirection dir, TBlendProc blendRGB,
                               TBlendProc blendA);
    // c0 and c2 at the two corners of the base, c1 at the tip.
    bool FillIsoscelesTriangle(const TRect& r, TColor32 c0, TColor32 c1, TColor32 c2, TAppearanceDirection dir,
                               TBlendProc blendRGB, TBlendProc blendA);
    bool FillRightTriangle(sPos p0, sPos p1, TColor32 c, TBlendProc blendRGB, TBlendProc blendA);
    bool DrawLine(TPointSingle p0, TPointSingle p1, TColor32 c, TBlendProc blendRGB, TBlendProc blendA);
    bool DrawPolyLine(const TPointSingle* pos, int32_t count, TColor32 c, TBlendProc blendRGB, TBlendProc blendA);

    // ---- colour ramps and wheels: hue in radians; s, v (or l) and the opacity d in 0..1 ----
    bool FillHueRectangle(const TRect& r, float h, float s, float v, float d, TAppearanceDirection dir,
                          TBlendProc blendRGB, TBlendProc blendA, bool hsv);
    bool FillSaturationRectangle(const TRect& r, float h, float v, float d, TAppearanceDirection dir,
                                 TBlendProc blendRGB, TBlendProc blendA, bool hsv);
    bool FillValueRectangle(const TRect& r, float h, float s, float d, TAppearanceDirection dir, TBlendProc blendRGB,
                            TBlendProc blendA, bool hsv);
    bool FillHueValueRectangle(const TRect& r, float h, float s, float d, TAppearanceDirection dirH,
                               TAppearanceDirection dirV, TBlendProc blendRGB, TBlendProc blendA, bool hsv);
    bool FillHueSaturationRectangle(const TRect& r, float h, float v, float d, TAppearanceDirection dirH,
                                    TAppearanceDirection dirS, TBlendProc blendRGB, TBlendProc blendA, bool hsv);
    bool FillSaturationValueRectangle(const TRect& r, float h, float d, TAppearanceDirection dirS,
                                      TAppearanceDirection dirV, TBlendProc blendRGB, TBlendProc blendA, bool hsv);
    bool FillHueCircle(sPos pos, int32_t diameter, float h, float s, float v, float d, TBlendProc blendRGB,
                       TBlendProc blendA, bool hsv);
    bool FillHueSaturationCircle(sPos pos, int32_t diameter, float h, float v, float d, TBlendProc blendRGB,
                                 TBlendProc blendA, bool hsv);
    bool FillHueValueCircle(sPos pos, int32_t diameter, float h, float s, float d, TBlendProc blendRGB,
                            TBlendProc blendA, bool hsv);
    bool DrawHueCircle(sPos pos, int32_t diameter, int32_t edge, float h, float s, float v, float d,
                       TBlendProc blendRGB, TBlendProc blendA, bool hsv);

    // ---- text (through the registered drawer) ----
    // With kDT_CALCRECT only measures into r. Otherwise draws transparently and makes every pixel
    // of r opaque. The text's height; 0 without a drawer.
    int32_t DrawText(const std::string& str, TRect& r, const TUIFont& font, TColor32 c, uint32_t format);
    // One 18-pixel-high tab of a tab strip (with kDT_CALCRECT: its size at (0, 0)).
    int32_t DrawTabImage(const std::string& str, TRect& r, uint32_t format, TTabState active);

    // ---- averages ----
    // Adds channel / 255 of every pixel of the rectangle to c; the number of pixels added.
    float GetSumColor(TColorSingle& c, const TRectSingle& r) const;
    float GetSumColor(TColorSingle& c, const TRectSingle& r, TSumColorDirection dir) const;
    float GetSumColor(TColorSingle& c, const TPointSingle* corners) const;
    // A six-sided outline of the ellipse turned by angle degrees.
    bool DrawEllipseGDI(sPos center, sPos radius, float angle, int32_t edge, TColor32 c, TBlendProc blendRGB,
                        TBlendProc blendA);

private:
    bool ramp1(const TRect& r, int channel, float h, float a1, float a2, float d, TAppearanceDirection dir,
               TBlendProc blendRGB, TBlendProc blendA, bool hsv);
    bool ramp2(const TRect& r, int chA, int chB, float h, float fixed, float d, TAppearanceDirection dirA,
               TAppearanceDirection dirB, TBlendProc blendRGB, TBlendProc blendA, bool hsv);
    bool wheel(sPos pos, int32_t diameter, int radial, float h, float s, float v, float d, TBlendProc blendRGB,
               TBlendProc blendA, bool hsv);
    bool bandFill(int32_t x, int32_t y, int32_t w, int32_t h, TColor32 c, TBlendProc blendRGB, TBlendProc blendA);

    int32_t FWidth = 0;
    int32_t FHeight = 0;
    TColor32 FColor;
    std::unique_ptr<TColor32[]> FImage;
};

// The contract of every primitive for one pixel: colour bytes blendRGB(dst, s, c * s.a / 255),
// alpha blendA(dst.a, s.a, c, or 1 when c >= 1).
void BlendPixel(TColor32* p, TColor32 s, float c, TBlendProc blendRGB, TBlendProc blendA);
// The same with a colour factor of its own (the ramps' opacity, a line's weight).
void BlendPixelFactor(TColor32* p, TColor32 s, float colourFactor, float alphaFactor, TBlendProc blendRGB,
                      TBlendProc blendA);
// Coverage of a pixel at dist from the centre of a ring from radius ri out to r: the inner ramp
// times the outer one where they meet.
float RingCoverage(float dist, float r, float ri);
