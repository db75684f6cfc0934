// The per-pixel kernels of the 23 layer blend modes and their row versions. Each mode has a put
// for painting (fnPut), the same put weighted by the colour's alpha (fnPutA), a kernel that blends
// onto an opaque destination (fnBlt) and one that composes onto a destination with alpha (fnMix);
// the merge kernels that fold one layer into another are in merge_pixel.h.
#pragma once

#include <cstdint>

#include "base/pixel.h"
#include "image/pixel_put.h"
#include "base/modedef.h"

// SoftLightTable()[s][d]: row s the colour channel, column d the destination channel.
using SoftLightRows = uint8_t[256][256];
const SoftLightRows& SoftLightTable();
// The soft-light lightening curve of the scalar puts, d in 0..255.
uint32_t SoftLightCurve(uint32_t d);

// The hue pattern of h stretched to chroma c and shifted to luma y; alpha is h's.
uint32_t SetChromaLuma(uint32_t h, uint32_t c, uint32_t y);
// The integer hue in degrees of the row kernels (0 for a grey).
uint32_t PixelHueDegrees(uint32_t c);
// max - min of the colour bytes.
uint32_t PixelChroma(uint32_t c);

// Modes 0-3: the puts are those of pixel_put.h.
void BltPixelStd(psBGRA dst, uint32_t col, uint32_t a);
void MixPixelStd(psBGRA dst, uint32_t col, uint32_t a);
void BltPixelMul(psBGRA dst, uint32_t col, uint32_t a);
void MixPixelMul(psBGRA dst, uint32_t col, uint32_t a);
void BltPixelAdd(psBGRA dst, uint32_t col, uint32_t a);
void MixPixelAdd(psBGRA dst, uint32_t col, uint32_t a);
void BltPixelSub(psBGRA dst, uint32_t col, uint32_t a);
void MixPixelSub(psBGRA dst, uint32_t col, uint32_t a);

void PutScreen(psBGRA dst, uint32_t col, uint32_t a);
void PutScreenA(psBGRA dst, uint32_t col, uint32_t a);
void BltPixelScreen(psBGRA dst, uint32_t col, uint32_t a);
void MixPixelScreen(psBGRA dst, uint32_t col, uint32_t a);

void PutOverlay(psBGRA dst, uint32_t col, uint32_t a);
void PutOverlayA(psBGRA dst, uint32_t col, uint32_t a);
void BltPixelOverlay(psBGRA dst, uint32_t col, uint32_t a);
void MixPixelOverlay(psBGRA dst, uint32_t col, uint32_t a);

void PutHardLight(psBGRA dst, uint32_t col, uint32_t a);
void PutHardLightA(psBGRA dst, uint32_t col, uint32_t a);
void BltPixelHardLight(psBGRA dst, uint32_t col, uint32_t a);
void MixPixelHardLight(psBGRA dst, uint32_t col, uint32_t a);

void PutSoftLight(psBGRA dst, uint32_t col, uint32_t a);
void PutSoftLightA(psBGRA dst, uint32_t col, uint32_t a);
void BltPixelSoftLight(psBGRA dst, uint32_t col, uint32_t a);
void MixPixelSoftLight(psBGRA dst, uint32_t col, uint32_t a);

void PutDifference(psBGRA dst, uint32_t col, uint32_t a);
void PutDifferenceA(psBGRA dst, uint32_t col, uint32_t a);
void BltPixelDifference(psBGRA dst, uint32_t col, uint32_t a);
void MixPixelDifference(psBGRA dst, uint32_t col, uint32_t a);

void PutExclusion(psBGRA dst, uint32_t col, uint32_t a);
void PutExclusionA(psBGRA dst, uint32_t col, uint32_t a);
void BltPixelExclusion(psBGRA dst, uint32_t col, uint32_t a);
void MixPixelExclusion(psBGRA dst, uint32_t col, uint32_t a);

void PutDarken(psBGRA dst, uint32_t col, uint32_t a);
void PutDarkenA(psBGRA dst, uint32_t col, uint32_t a);
void BltPixelDarken(psBGRA dst, uint32_t col, uint32_t a);
void MixPixelDarken(psBGRA dst, uint32_t col, uint32_t a);

void PutLighten(psBGRA dst, uint32_t col, uint32_t a);
void PutLightenA(psBGRA dst, uint32_t col, uint32_t a);
void BltPixelLighten(psBGRA dst, uint32_t col, uint32_t a);
void MixPixelLighten(psBGRA dst, uint32_t col, uint32_t a);

void PutBurn(psBGRA dst, uint32_t col, uint32_t a);
void PutBurnA(psBGRA dst, uint32_t col, uint32_t a);
void BltPixelBurn(psBGRA dst, uint32_t col, uint32_t a);
void MixPixelBurn(psBGRA dst, uint32_t col, uint32_t a);

void PutDodge(psBGRA dst, uint32_t col, uint32_t a);
void PutDodgeA(psBGRA dst, uint32_t col, uint32_t a);
void BltPixelDodge(psBGRA dst, uint32_t col, uint32_t a);
void MixPixelDodge(psBGRA dst, uint32_t col, uint32_t a);

void PutHue(psBGRA dst, uint32_t col, uint32_t a);
void PutHueA(psBGRA dst, uint32_t col, uint32_t a);
void BltPixelHue(psBGRA dst, uint32_t col, uint32_t a);
void MixPixelHue(psBGRA dst, uint32_t col, uint32_t a);

void PutSaturation(psBGRA dst, uint32_t col, uint32_t a);
void PutSaturationA(psBGRA dst, uint32_t col, uint32_t a);
void BltPixelSaturation(psBGRA dst, uint32_t col, uint32_t a);
void MixPixelSaturation(psBGRA dst, uint32_t col, uint32_t a);

void PutColor(psBGRA dst, uint32_t col, uint32_t a);
void PutColorA(psBGRA dst, uint32_t col, uint32_t a);
void BltPixelColor(psBGRA dst, uint32_t col, uint32_t a);
void MixPixelColor(psBGRA dst, uint32_t col, uint32_t a);

void PutLuminosity(psBGRA dst, uint32_t col, uint32_t a);
void PutLuminosityA(psBGRA dst, uint32_t col, uint32_t a);
void BltPixelLuminosity(psBGRA dst, uint32_t col, uint32_t a);
void MixPixelLuminosity(psBGRA dst, uint32_t col, uint32_t a);

void PutSubNeg(psBGRA dst, uint32_t col, uint32_t a);
void PutSubNegA(psBGRA dst, uint32_t col, uint32_t a);
void BltPixelSubNeg(psBGRA dst, uint32_t col, uint32_t a);
void MixPixelSubNeg(psBGRA dst, uint32_t col, uint32_t a);

void PutLinearLight(psBGRA dst, uint32_t col, uint32_t a);
void PutLinearLightA(psBGRA dst, uint32_t col, uint32_t a);
void BltPixelLinearLight(psBGRA dst, uint32_t col, uint32_t a);
void MixPixelLinearLight(psBGRA dst, uint32_t col, uint32_t a);

void PutVividLight(psBGRA dst, uint32_t col, uint32_t a);
void PutVividLightA(psBGRA dst, uint32_t col, uint32_t a);
void BltPixelVividLight(psBGRA dst, uint32_t col, uint32_t a);
void MixPixelVividLight(psBGRA dst, uint32_t col, uint32_t a);

void PutPinLight(psBGRA dst, uint32_t col, uint32_t a);
void PutPinLightA(psBGRA dst, uint32_t col, uint32_t a);
void BltPixelPinLight(psBGRA dst, uint32_t col, uint32_t a);
void MixPixelPinLight(psBGRA dst, uint32_t col, uint32_t a);

// A row of w pixels composed with one kernel: pixel i gets src[i] with coverage
// (alpha * alpha of src[i] * 32897) >> 23, the coverage of an image blit with an opacity.
using fptrBlendRow = void (*)(psBGRA dst, const sBGRA* src, int32_t w, uint32_t alpha);

struct SBlendKernels {
    fptrPixelPut4core fnPut;
    fptrPixelPut4core fnPutA;
    fptrPixelPut4core fnBlt;
    fptrPixelPut4core fnMix;
    fptrBlendRow bltRow;     // fnBlt over a row, the fast version
    fptrBlendRow mixRow;     // fnMix over a row, the fast version
    fptrBlendRow bltRowRef;  // the plain loops over the pixel kernels that the fast rows must match
    fptrBlendRow mixRowRef;
};

// The kernels of a mode 0..22 (LM_PASSTHROUGH has LM_STD's); nullptr for any other value.
const SBlendKernels* GetBlendKernels(uint32_t mode);

// Whether blend is the mix (fnMix) of some mode. Every mode mixes onto a transparent pixel alike:
// the colour with the coverage as alpha where the coverage is not 0, the pixel kept elsewhere.
bool IsModeMix(fptrPixelPut4core blend);
// That mix of w source pixels onto destination pixels that all hold clear (a transparent
// colour), written without reading the destination: the first layer laid into new memory.
void MixRowOntoClear(psBGRA dst, const sBGRA* src, int32_t w, uint32_t alpha, uint32_t clear);
