#include "filters/algorithms/gauss_kernels.h"

#include <cmath>

namespace {

int32_t OneKernel(std::vector<float>& k, int32_t n, double sigma)
{
    k.assign(size_t(std::max(n, 0)), 0.0f);
    if (n <= 0) return 0;
    const int32_t c = n / 2;
    const double twoS2 = 2.0 * sigma * sigma;
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const double d = double(i - c);
        k[size_t(i)] = float(std::exp(-(d * d) / twoS2));
        sum += k[size_t(i)];
    }
    int32_t radius = 0;
    for (int32_t i = 0; i < n; ++i) {
        k[size_t(i)] = float(double(k[size_t(i)]) / sum);
        if (double(k[size_t(i)]) >= 0.01) radius = std::abs(i - c) + 1;
    }
    return radius;
}

}  // namespace

void MakeGaussKernels(std::vector<float>& h, int32_t w, std::vector<float>& v, int32_t n, double sigma,
                      int32_t& rh, int32_t& rv)
{
    rh = OneKernel(h, w, sigma);
    rv = OneKernel(v, n, sigma);
}

void MakeGaussKernelsFixed(std::vector<int32_t>& h, int32_t w, std::vector<int32_t>& v, int32_t n, double sigma,
                           int32_t& rh, int32_t& rv)
{
    std::vector<float> fh, fv;
    MakeGaussKernels(fh, w, fv, n, sigma, rh, rv);
    auto fix = [](const std::vector<float>& in, std::vector<int32_t>& out) {
        out.resize(in.size());
        for (size_t i = 0; i < in.size(); ++i) out[i] = int32_t(std::trunc(double(in[i]) * 65536.0 + 0.5));
    };
    fix(fh, h);
    fix(fv, v);
}

float NormPower(float base, float exponent) { return std::pow(base, exponent); }
