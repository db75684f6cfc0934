// The colour-model conversions of the colour pickers. Hue is in radians; saturation, value and
// lightness are 0..1. The byte forms walk a wheel of 1536 steps (six sextants of 256), the way the
// ramps and wheels of the offscreen surface colour their pixels.
#pragma once

#include <cstdint>

// Hues computed from RGB lie in -pi..pi (pure blue is -2pi/3).
void RGBToHSV(float r, float g, float b, float& h, float& s, float& v);
void RGBToHSL(float r, float g, float b, float& h, float& s, float& l);
void HSVToRGB(float& r, float& g, float& b, float h, float s, float v);
void HSLToRGB(float& r, float& g, float& b, float h, float s, float l);
void HSVToRGBBytes(uint8_t& r, uint8_t& g, uint8_t& b, float h, float s, float v);
void HSLToRGBBytes(uint8_t& r, uint8_t& g, uint8_t& b, float h, float s, float l);

// The hue's step on the 1536-step wheel, 0..1535 (a hue that is not a number counts as 0).
int32_t HueWheelStep(float h);
// The byte forms at a hue already stepped (k = HueWheelStep(h)), for ramps whose hue stays.
void HSVToRGBBytesAtStep(uint8_t& r, uint8_t& g, uint8_t& b, int32_t k, float s, float v);
void HSLToRGBBytesAtStep(uint8_t& r, uint8_t& g, uint8_t& b, int32_t k, float s, float l);
