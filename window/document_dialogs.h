// The dialogs the document commands ask, as the document window sees them: value records in and
// out, and an interface the application shell implements with its dialog forms (tests answer
// them without a display). A command whose dialog is missing or cancelled does nothing.
#pragma once

#include <cstdint>
#include <string>

#include "base/modedef.h"
#include "image/geometry.h"

class CBlockVMTC;
class CBlockVCH;

// The canvas size and the anchor that keeps the old picture in place.
struct TImageSizeValue {
    int32_t width = 0;
    int32_t height = 0;
    TImageSizePosition anchor = ispCenterMiddle;
};

// Pixel size and resolution (pixels per inch).
struct TResolutionValue {
    int32_t width = 0;
    int32_t height = 0;
    int32_t dpi = 0;
};
enum : int32_t { kResolutionMode = 0, kScaleMode = 1 };

struct TJpegSaveOption {
    int32_t QualityType = 1;  // 0..3 a class, 4 a quality that matches no class
    int32_t Quality = 75;     // 10..100
    int32_t Smooth = 0;       // 0..100
    bool Grayscale = false;
    bool Progressive = false;
};

struct TNewLayerValue {
    std::string Name;
    TLayerMode LayerMode = LM_STD;
    int32_t Opaque = 255;         // 0..255
    uint32_t Color = 0x00FFFFFF;  // BGR in the low 24 bits, the fill's alpha in the top byte
};

struct TLayerOptionValue {
    int32_t X = 0, Y = 0;
    bool Crop = false;
    std::string Name;
    TLayerMode LayerMode = LM_STD;
    int32_t Opaque = 255;
    bool Dither = false;
    int32_t DitherDensity = 0;
    uint8_t LayerType = 0;  // eLayerType
};

struct TMaskOptionValue {
    int32_t X = 0, Y = 0;
    bool Crop = false;
    std::string Name;
};

class IDocumentDialogs {
public:
    virtual ~IDocumentDialogs() = default;
    // True only when OK was pressed and the size differs; the anchor is written then.
    virtual bool ShowImageSizeDialog(TImageSizeValue& value, int32_t dpi) = 0;
    // True only when OK was pressed and something differs.
    virtual bool ShowResolutionDialog(TResolutionValue& value, int32_t mode) = 0;
    virtual bool ShowJpegOptionDialog(TJpegSaveOption& option) = 0;
    virtual bool ShowNewLayerDialog(TNewLayerValue& value) = 0;
    virtual bool ShowLayerOptionDialog(TLayerOptionValue& value, const CBlockVMTC* image, const sSize& viewSize) = 0;
    virtual bool ShowMaskOptionDialog(TMaskOptionValue& value, const CBlockVCH* image, const sSize& viewSize) = 0;
    // The angle starts at 0 whatever degree holds.
    virtual bool ShowRotationDialog(float& degree) = 0;
    virtual bool ShowSelectExpandDialog(int32_t& amount) = 0;
    virtual bool ShowSelectContractDialog(int32_t& amount) = 0;
};
