// The Gaussian kernels of the blurs and the power curve of the colour adjustments, shared by the
// current filters and the older generations that recordings still select.
#pragma once

#include <cstddef>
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

// The blurred pixel of one output from its weighted sums of blue, green and red times alpha and of
// alpha (each weight times the tap's alpha) and the plain sum of its count taps' alphas: the
// colour is the sums over the alpha weight, truncated; alpha their plain mean.
uint32_t GaussResolve(uint32_t b, uint32_t g, uint32_t r, uint32_t ws, uint32_t alphaSum, uint32_t count);
// GaussResolve over a row of n outputs whose four sums lie in planes stride apart from acc, the
// count of each from counts (or count for all when counts is null); an output without weight or
// taps gives 0. The sums lie below 2^31, the alpha sums below 2^24.
void GaussResolveRow(const uint32_t* acc, size_t stride, const uint32_t* alphaSums, const uint32_t* counts,
                     uint32_t count, size_t n, uint32_t* out);

// base ^ exponent in single precision.
float NormPower(float base, float exponent);
