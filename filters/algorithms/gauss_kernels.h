// The Gaussian kernels of the blurs and the power curve of the colour adjustments, shared by the
// current filters and the older generations that recordings still select.
#pragma once

#include <cstdint>
#include <vector>

// Fills h (w entries) and v (n entries) with normalised Gaussian weights of sigma centred at
// length div 2, and returns in rh and rv 1 + the largest distance from the centre whose weight is
// at least 0.01 (0 when none is). The kernels are as long as the image is wide and high.
void MakeGaussKernels(std::vector<float>& h, int32_t w, std::vector<float>& v, int32_t n, double sigma,
                      int32_t& rh, int32_t& rv);
// The same, each weight then as 16.16 fixed point (the 0.01 test uses the weight before).
void MakeGaussKernelsFixed(std::vector<int32_t>& h, int32_t w, std::vector<int32_t>& v, int32_t n, double sigma,
                           int32_t& rh, int32_t& rv);

// base ^ exponent in single precision.
float NormPower(float base, float exponent);
