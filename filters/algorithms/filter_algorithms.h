// Every filter algorithm of the current generation and the older generations a recording still
// selects by its code or a version byte. Each has the signature of fptrFilter4 and keeps to its
// contract (filters/core/filter_core.h).
#pragma once

#include "filters/core/filter_core.h"

// ---- tone and colour (record sizes: 24, 16, 16, 16, 8, 8, 0, 0, 14) ----
bool LevelsFilter4(const sFlt4Params* p, const void* obj, int32_t len);
// The sizes listed above run in declaration order, 24 for levels and 16 for this one, so
// reordering this group means reordering the list.
bool HueSaturationFilter4(const sFlt4Params* p, const void* obj, int32_t len);
// Settings must arrive through p, obj and len: an extra parameter would change the function's
// type, and its address would no longer fit fptrFilter4.
bool BrightnessContrastFilter4(const sFlt4Params* p, const void* obj, int32_t len);
bool ColorBalanceFilter4(const sFlt4Params* p, const void* obj, int32_t len);
bool PosterizeFilter4(const sFlt4Params* p, const void* obj, int32_t len);
bool ThresholdFilter4(const sFlt4Params* p, const void* obj, int32_t len);
// Size 0 in the list: this filter and the grayscale one have no record, so they must not depend on
// obj pointing to anything.
bool InvertFilter4(const sFlt4Params* p, const void* obj, int32_t len);
bool GrayscaleFilter4(const sFlt4Params* p, const void* obj, int32_t len);
// The only size in the list that is no multiple of 4: 14 bytes.
bool GradientMapFilter4(const sFlt4Params* p, const void* obj, int32_t len);

// ---- blur, sharpen, median ----
bool BlurFilter4(const sFlt4Params* p, const void* obj, int32_t len);
bool BlurMoreFilter4(const sFlt4Params* p, const void* obj, int32_t len);
// The older form needs its own results kept. Forwarding it to the current blur would make
// recordings that select it replay to a different picture.
bool BlurFilter4Old(const sFlt4Params* p, const void* obj, int32_t len);
bool BlurMoreFilter4Old(const sFlt4Params* p, const void* obj, int32_t len);
bool SharpenFilter4(const sFlt4Params* p, const void* obj, int32_t len);
bool SharpenMoreFilter4(const sFlt4Params* p, const void* obj, int32_t len);
// SharpenCustomWeight below gives the weight for an amount. Its curve is not linear: 0.3 gives
// 107, where a straight line from 0 to 240 would give 72.
bool SharpenCustomFilter4(const sFlt4Params* p, const void* obj, int32_t len);
bool GaussianBlurFilter4(const sFlt4Params* p, const void* obj, int32_t len);
bool MotionBlurFilter4(const sFlt4Params* p, const void* obj, int32_t len);
bool RadialBlurFilter4(const sFlt4Params* p, const void* obj, int32_t len);
bool MedianFilter4(const sFlt4Params* p, const void* obj, int32_t len);
// The centre weight's neighbours of sharpen custom for an amount (0 gives 0, 0.3 gives 107,
// 1 gives 240).
int32_t SharpenCustomWeight(float amount);

// ---- stylise and noise ----
bool NoiseFilter4(const sFlt4Params* p, const void* obj, int32_t len);
bool ColorHalftoneFilter4(const sFlt4Params* p, const void* obj, int32_t len);
bool MosaicFilter4(const sFlt4Params* p, const void* obj, int32_t len);
bool DiffuseFilter4(const sFlt4Params* p, const void* obj, int32_t len);
bool EmbossFilter4(const sFlt4Params* p, const void* obj, int32_t len);
bool SolarizeFilter4(const sFlt4Params* p, const void* obj, int32_t len);
bool FindEdgesFilter4(const sFlt4Params* p, const void* obj, int32_t len);

// ---- render ----
bool CloudsFilter4(const sFlt4Params* p, const void* obj, int32_t len);
bool PlasmaFilter4(const sFlt4Params* p, const void* obj, int32_t len);
bool CloudsRocksFilter4(const sFlt4Params* p, const void* obj, int32_t len);
bool TilesFilter4(const sFlt4Params* p, const void* obj, int32_t len);

// ---- distortion and geometry ----
bool FlipHorizontalFilter4(const sFlt4Params* p, const void* obj, int32_t len);
bool FlipVerticalFilter4(const sFlt4Params* p, const void* obj, int32_t len);
bool Rotate180Filter4(const sFlt4Params* p, const void* obj, int32_t len);
bool RotateFilter4(const sFlt4Params* p, const void* obj, int32_t len);
// Not interchangeable with RotateFilter4, although the signatures match and the compiler would
// accept either.
bool RotateFilter4Old(const sFlt4Params* p, const void* obj, int32_t len);
bool ScaleFilter4(const sFlt4Params* p, const void* obj, int32_t len);
bool ScaleFilter4Old(const sFlt4Params* p, const void* obj, int32_t len);
bool PolarCoordinatesFilter4(const sFlt4Params* p, const void* obj, int32_t len);
bool PolarCoordinatesFilter4Old(const sFlt4Params* p, const void* obj, int32_t len);
bool WaveFilter4(const sFlt4Params* p, const void* obj, int32_t len);
// Wave has two older forms beside the current one, so code choosing a generation must tell three
// functions apart, not two.
bool WaveFilter4Old2(const sFlt4Params* p, const void* obj, int32_t len);
bool WaveFilter4Old1(const sFlt4Params* p, const void* obj, int32_t len);
bool TwirlFilter4(const sFlt4Params* p, const void* obj, int32_t len);

// ---- custom kernel, density to alpha, lighting, floor ----
bool CustomFilter4(const sFlt4Params* p, const void* obj, int32_t len);
bool DensityToAlphaFilter4(const sFlt4Params* p, const void* obj, int32_t len);
bool LightingFilter4(const sFlt4Params* p, const void* obj, int32_t len);
bool FloorFilter4(const sFlt4Params* p, const void* obj, int32_t len);
// Shares its signature with the current floor filter, so a mix-up shows only in the replayed
// picture.
bool FloorFilter4Old(const sFlt4Params* p, const void* obj, int32_t len);
