// The two views of the lighting dialog without their widgets, each drawn into offscreen graphics:
// the top view of the lit area with the light's marker, where the light's place, heading, tilt
// and spread are dragged, and the side view, where its height, tilt and spread are dragged.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "controls/memory_graphic.h"
#include "filters/core/filter_records.h"
#include "image/tmtc.h"

class CFlt4Core;

enum TLightKind : uint8_t { lkPoint, lkWarm, lkSpot };

// The defaults of a kind of light.
struct SLightDefaults {
    uint32_t color;  // BGRA, opaque
    int32_t z, intensity, range, heading, pitch, spread;
};
const SLightDefaults& LightDefaults(int kind);
// The ambient colour the dialog starts with (BGRA, opaque).
inline constexpr uint32_t kDefaultAmbient = 0xFFFFFEC7u;

enum TLightPreviewPart : uint8_t { lppNull, lppPos, lppAngle, lppDiffuse };
enum TLightControlPart : uint8_t { lcpNull, lcpDistance, lcpPitch, lcpDiffuse };

// The longer side of the top view's picture of the area.
inline constexpr int32_t kLightTargetSide = 160;

class CLightPreview {
public:
    CLightPreview();

    // The area of the run scaled into the picture; false for an empty area.
    bool Attach(CFlt4Core& core);
    void SetParams(const SFltLight& light, uint32_t ambient, int32_t lightness, bool update);
    void SetBounds(int32_t w, int32_t h);

    TLightKind Kind() const { return FKind; }
    void SetKind(TLightKind k);
    float X() const { return FRelativePos.x; }
    float Y() const { return FRelativePos.y; }
    void SetX(float v);
    void SetY(float v);
    int32_t Z() const { return FZ; }
    void SetZ(int32_t v);
    float Heading() const { return FHeading; }
    void SetHeading(float v) { SetAngle(FPitch, v); }
    float Pitch() const { return FPitch; }
    void SetPitch(float v) { SetAngle(v, FHeading); }
    float Diffuse() const { return FDiffuse; }
    void SetDiffuse(float v);
    void SetSourceColor(uint32_t c);
    void SetIntensity(int32_t v);
    void SetRange(int32_t v);
    void SetAmbientColor(uint32_t c);
    void SetLightness(int32_t v);
    void SetAngle(float pitch, float heading);

    TLightPreviewPart HitTest(int32_t x, int32_t y) const;
    void MouseDown(int32_t x, int32_t y);
    void MouseMove(int32_t x, int32_t y);
    void MouseUp() { FDragPart = lppNull; }
    sPos MarkerPos() const { return FPos; }
    sPos TargetPos() const { return FTargetPos; }
    sSize TargetSize() const { return FTargetSize; }
    TPointSingle AnglePos() const { return FAnglePos; }
    TPointSingle DiffusePos(int i) const { return i == 0 ? FDiffusePos0 : FDiffusePos1; }

    const TMemoryGraphic& Image() const { return FImage; }
    const TMemoryGraphic& Work() const { return FWork; }
    std::function<void()> OnChange;
    std::function<void()> OnDraw;

    void DrawImages();

private:
    void Change()
    {
        if (OnChange) OnChange();
    }
    void UpdatePos();
    void UpdateAnglePos();
    void UpdateDiffusePos();
    void MoveTo(int32_t x, int32_t y);
    void RenderLight();
    void DrawPosImage();
    int32_t Width() const { return FImage.Width(); }
    int32_t Height() const { return FImage.Height(); }

    TLightKind FKind = lkPoint;
    TMemoryGraphic FImage, FPosImage, FWork;
    TMTC FSrcTC;
    sPos FPos{0, 0};
    TPointSingle FRelativePos{0, 0};
    sPos FTargetPos{0, 0};
    sSize FTargetSize{kLightTargetSide, kLightTargetSide};
    sSize FSrcSize{kLightTargetSide, kLightTargetSide};
    float FHeading = 0, FPitch = 0, FDiffuse = 0;
    TPointSingle FAnglePos{0, 0}, FDiffusePos0{0, 0}, FDiffusePos1{0, 0};
    int32_t FZ = 0;
    uint32_t FSourceColor = 0;
    int32_t FIntensity = 0, FRange = 0;
    uint32_t FAmbientColor = kDefaultAmbient;
    int32_t FLightness = 0;
    TLightPreviewPart FDragPart = lppNull;
};

class CLightControl {
public:
    CLightControl();

    void SetBounds(int32_t w, int32_t h);
    float Distance() const { return FDistance; }
    float Intensity() const { return FIntensity; }
    float Range() const { return FRange; }
    float Pitch() const { return FPitch; }
    float Diffuse() const { return FDiffuse; }
    TLightKind Kind() const { return FKind; }
    // A changed value moves the handles, raises OnChange and redraws.
    void SetParams(float distance, float intensity, float range, float pitch, float diffuse);
    void SetDistance(float v) { SetParams(v, FIntensity, FRange, FPitch, FDiffuse); }
    void SetIntensity(float v) { SetParams(FDistance, v, FRange, FPitch, FDiffuse); }
    void SetRange(float v) { SetParams(FDistance, FIntensity, v, FPitch, FDiffuse); }
    void SetPitch(float v) { SetParams(FDistance, FIntensity, FRange, v, FDiffuse); }
    void SetDiffuse(float v) { SetParams(FDistance, FIntensity, FRange, FPitch, v); }
    void SetKind(TLightKind k);

    TLightControlPart HitTest(int32_t x, int32_t y) const;
    void MouseDown(int32_t x, int32_t y);
    void MouseMove(int32_t x, int32_t y);
    void MouseUp() { FDragPart = lcpNull; }
    TPointSingle DistancePos() const { return FDistancePos; }
    TPointSingle PitchPos() const { return FPitchPos; }
    TPointSingle DiffusePos(int i) const { return i == 0 ? FDiffusePos0 : FDiffusePos1; }

    const TMemoryGraphic& Image() const { return FImage; }
    std::function<void()> OnChange;
    std::function<void()> OnDraw;

private:
    void UpdateDistancePos();
    void UpdatePitchPos();
    void UpdateDiffusePos();
    // The slider's angle of a point, degrees: 0 straight down, 90 to the right.
    float AngleAt(int32_t x, int32_t y) const;
    void DrawPreview();
    void ComposeImage();

    TMemoryGraphic FImage, FWork;
    float FDistance = 0.5f, FIntensity = 1.0f, FRange = 1.0f, FPitch = 0, FDiffuse = 45;
    TPointSingle FDistancePos{0, 0}, FPitchPos{0, 0}, FDiffusePos0{0, 0}, FDiffusePos1{0, 0};
    int32_t FInnerTop = 38, FInnerHeight = 0;
    TLightControlPart FDragPart = lcpNull;
    TLightKind FKind = lkPoint;
};
