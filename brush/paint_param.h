#pragma once
// TPaintParam: the brush as the user sets it, one brush mode's parameters in user units, with its
// conversions to and from the stroke state, the engine records and nib presets.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "brush/engine_records.h"
#include "brush/paint_mode_tables.h"
#include "brush/pen_shape.h"
#include "brush/shape_image_param.h"
#include "brush/stroke.h"

class CPenMethodObj;
class TChannel;
class TMTC;

// The brush record of the version-2 engine.
struct SPenParamKV2 {
    float opaque = 1.0f;
    float spacing = 0.1f;
    float effect = 0.0f;
    float env = 0.0f;
    float speed = 0.0f;
    float gamma = 1.0f;
    bool ifTrans = false;
    bool ifSize = false;
    bool useGrad = false;
    bool useTone = false;
    float width = 1.0f;
    float min = 0.0f;  // percent of the width
    uint8_t airMap = ABMAP_LINEAR;
    bool ifEdge = false;
};

class TPaintParam {
public:
    // Smallest spacing kept: the stroke record stores spacing in 1/100 steps, and a spacing that
    // rounds to 0 there would leave the dab walk without a step.
    static constexpr float kMinSpace = 0.01f;

    explicit TPaintParam(uint8_t mode);
    TPaintParam(const TPaintParam& src, bool& result);
    TPaintParam(const TStroke* stroke, bool& result);
    TPaintParam(const SPenParamKV2& param, uint8_t mode, bool& result);
    // The brush of a preset; result false (and the pencil's defaults) when its attributes give
    // no brush mode.
    TPaintParam(const CPenMethodObj* preset, bool& result);
    TPaintParam& operator=(const TPaintParam&) = delete;

    ~TPaintParam();
    void SetDefaultParam(uint8_t mode);
    // Keeps a copy of the image as the brush's own icon; nullptr removes it.
    void SetIconImage(const TMTC* image);
    // The user icon when one is set; the mode's built-in icon is not drawn by the brush engine.
    const TMTC* IconImage() const;
    void SetShapeImage(const TChannel* image);
    void SetShapeImage(const uint8_t* bytes, int32_t width, int32_t height);
    void GetShapeImageParam(TShapeImageParam& out) const;
    void GetEffectCaption(int index, std::string& caption) const;
    void GetChangeCaption(int index, std::string& hint) const;
    // The nib over background (preset_preview.h: DrawNibPreview with the heavy and light colours).
    bool DrawShape(TMTC& image, uint32_t background, uint32_t heavy, uint32_t light, bool gradient, float scale) const;
    // The brush's icon (the mode's when it has none of its own) fitted into rect, every pixel of
    // rect taking the background's alpha; false for an empty rect.
    bool DrawIcon(TMTC& image, uint32_t background, const sRect& rect) const;

    bool Read(const TPaintParam* src);
    bool Read(const TStroke* stroke);
    bool Read(const CGradeMapObj* map, const CPenShapeObj* shape, const SPenRenderAttr& attr, const SStrokeParam& param);
    bool Read(const CPenShapeObj* shape);
    bool Read(const SPenParamKV2& param);
    bool Read(const TkV2PenAttr& attr);
    bool Read(const CPenMethodObj* preset);

    bool Write(TStroke* stroke) const;
    bool Write(SStrokeParam& param) const;
    bool Write(SPenRenderAttr& attr) const;
    bool Write(SPenParam& param) const;
    bool Write(SGradeMapParam& param) const;
    bool Write(SPenAttr& attr) const;
    bool Write(TkV2PenAttr& attr) const;
    bool Write(CPenShapeObj* shape) const;
    bool Write(SPenParamKV2& param) const;
    // Data, nib, name and icon into a preset that has a nib of its own.
    bool Write(CPenMethodObj* preset) const;

    // Properties.
    uint8_t Mode() const { return FMode; }
    TPaintLevel PaintLevel() const { return FPaintLevel; }
    TPaintParamTypes SupportParams() const { return FSupportParams; }
    TPaintAirMapType SupportAirMaps() const { return FSupportAirMaps; }
    bool UserIcon() const { return FUserIcon; }
    bool UseShapeImage() const { return FUseShapeImage; }
    const std::vector<uint8_t>& ShapeImage() const { return FShapeImage; }
    int32_t ShapeImageWidth() const { return FShapeImageWidth; }
    int32_t ShapeImageHeight() const { return FShapeImageHeight; }
    float Radius() const { return FUseShapeImage ? 0.0f : FRadius; }
    float RealRadius() const;
    float RealRadiusMin() const;
    float RealRadiusMax() const;
    float ScaleMin() const;
    float ScaleMax() const;
    void setSpace(float v);

    std::string FItemName;
    float FDensity = 1.0f;
    float FEffect1 = 0.0f;
    float FEffect2 = 0.0f;
    float FEffect3 = 0.0f;
    float FPrsGamma = 1.0f;
    bool FPrsDensity = false;
    bool FPrsRadius = false;
    bool FUseGradient = false;
    bool FUseTone = false;
    uint8_t FInterpolateType = itLinear;
    int32_t FSmoothLevel = 0;
    float FRadius = 1.0f;
    float FMinRadius = 0.0f;
    float FWholeDrawRadius = 0.0f;
    float FHiDensityRadius = 0.0f;
    float FAspect = 1.0f;
    float FRotation = 0.0f;
    uint8_t FAirMap = pamNo;
    float FFlat = 0.0f;
    float FAdd = 0.0f;
    float FShapeImageScale = 1.0f;
    bool FSmoothEdge = false;
    bool FDigitize = false;
    int32_t FShapeId = -1;
    float Space() const { return FSpace; }

private:
    void clearShapeImage();
    void copyPlainFields(const TPaintParam& src);
    bool writeShapeRecords(SPenParam& pp, SPenAttr& pa, SGradeMapParam& gm, TkV2PenAttr& v2) const;

    uint8_t FMode = pmPencil5;
    TPaintLevel FPaintLevel = pl5;
    TPaintParamTypes FSupportParams = 0;
    TPaintAirMapType FSupportAirMaps = pamt4;
    bool FUserIcon = false;
    std::unique_ptr<TMTC> FIconImage;
    float FSpace = 0.1f;
    bool FUseShapeImage = false;
    std::vector<uint8_t> FShapeImage;
    int32_t FShapeImageWidth = 0;
    int32_t FShapeImageHeight = 0;
};
