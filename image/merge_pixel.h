// Kernels that merge one layer's pixel, with its own alpha, into another layer's pixel: the result
// stays a plain (not premultiplied) colour with the union alpha.
#pragma once

#include <cstdint>

#include "base/pixel.h"
#include "image/pixel_put.h"
#include "base/modedef.h"

void MergePixelStd(psBGRA dst, uint32_t col, uint32_t a);
void MergePixelMul(psBGRA dst, uint32_t col, uint32_t a);
void MergePixelAddSub(psBGRA dst, uint32_t col, uint32_t a);

void MergePixelScreen(psBGRA dst, uint32_t col, uint32_t a);
void MergePixelDifference(psBGRA dst, uint32_t col, uint32_t a);
void MergePixelDarken(psBGRA dst, uint32_t col, uint32_t a);
void MergePixelLighten(psBGRA dst, uint32_t col, uint32_t a);
void MergePixelOverlay(psBGRA dst, uint32_t col, uint32_t a);
void MergePixelHardLight(psBGRA dst, uint32_t col, uint32_t a);
void MergePixelSoftLight(psBGRA dst, uint32_t col, uint32_t a);
void MergePixelExclusion(psBGRA dst, uint32_t col, uint32_t a);
void MergePixelBurn(psBGRA dst, uint32_t col, uint32_t a);
void MergePixelDodge(psBGRA dst, uint32_t col, uint32_t a);
void MergePixelHue(psBGRA dst, uint32_t col, uint32_t a);
void MergePixelSaturation(psBGRA dst, uint32_t col, uint32_t a);
void MergePixelColor(psBGRA dst, uint32_t col, uint32_t a);
void MergePixelLuminosity(psBGRA dst, uint32_t col, uint32_t a);
void MergePixelSubNeg(psBGRA dst, uint32_t col, uint32_t a);
void MergePixelLinearLight(psBGRA dst, uint32_t col, uint32_t a);
void MergePixelVividLight(psBGRA dst, uint32_t col, uint32_t a);
void MergePixelPinLight(psBGRA dst, uint32_t col, uint32_t a);

// The merge kernel of each mode, by TLayerMode.
extern const fptrPixelPut4core LayerMergeKernels[LM_MAX_NUM];
