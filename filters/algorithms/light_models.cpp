/*
 * Turns a lamp record into the colour the lamp adds at a position. CreateLightModel picks the
 * class by kind and calls SetParam, which scales the record to the area and stores the result in
 * the fields. CalcPixel only reads those fields, so positions can be asked for in any order. The
 * cone lights reuse the base set-up, add an axis and a spread, and leave the falloff to Filter.
 */
#include "filters/algorithms/light_models.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kPiF = std::numbers::pi_v<float>;

// The clamp comes before the cast because converting a float outside the range of int32_t is
// undefined.
int32_t TruncLight(float v) { return std::isfinite(v) ? int32_t(std::clamp(v, -1e9f, 1e9f)) : 0; }

}  // namespace

float TLight4::Attenuation(float t) const
{
    const float c = std::cos(t * kPiF / 2.0f);
    return c * c;
}

void TLight4::SetParam(const SFltLight& light, int32_t X, int32_t Y)
{
    const int32_t M = std::max(X, Y);
    const int32_t power = light.power;
    FR = float(int64_t((light.color >> 16) & 0xFF) * power) / 100.0f;
    FG = float(int64_t((light.color >> 8) & 0xFF) * power) / 100.0f;
    FB = float(int64_t(light.color & 0xFF) * power) / 100.0f;
    FLit = light.range > 0 && M > 0;
    // The reciprocal of the reach: range 50 on a longer side of 400 gives 100 / 20000 = 0.005, so
    // t is 1 at distance 200.
    FRange = FLit ? 100.0f / (float(light.range) * float(M)) : 0.0f;
    FX = float(X) * light.posx;
    FY = float(Y) * light.posy;
    FZ = float(light.posz) * float(M) / 100.0f;
}

bool TLight4::CalcPixel(int32_t& R, int32_t& G, int32_t& B, int32_t X, int32_t Y) const
{
    R = G = B = 0;
    if (!FLit) return false;
    const float dx = FX - float(X), dy = FY - float(Y);
    const float d = std::sqrt(dx * dx + dy * dy + FZ * FZ);
    const float t = d * FRange;
    // The negated test also rejects a NaN.
    if (!(t < 1.0f)) return false;
    if (t > 0.0f) {
        const float a = Attenuation(t);
        R = TruncLight(FR * a), G = TruncLight(FG * a), B = TruncLight(FB * a);
    } else {
        R = TruncLight(FR), G = TruncLight(FG), B = TruncLight(FB);
    }
    return true;
}

void TDirLight4::SetParam(const SFltLight& light, int32_t X, int32_t Y)
{
    TLight4::SetParam(light, X, Y);
    const float s = std::sin(light.phi);
    FU = std::cos(light.theta) * s;
    FV = std::sin(light.theta) * s;
    FW = -std::cos(light.phi);
    // A cone of no spread holds no light (its rim factor would divide by zero).
    if (light.wide <= 0) {
        FLit = false;
        FWide = 0.0f;
        return;
    }
    // A spread of 120 degrees gives 1 / (1 - 0.5) = 2. An angle so small that its cosine rounds to
    // 1 gives infinity, which switches the light off.
    FWide = 1.0f / (1.0f - std::cos(float(light.wide) / 2.0f * kPiF / 180.0f));
    if (!std::isfinite(FWide)) FLit = false;
}

bool TDirLight4::CalcPixel(int32_t& R, int32_t& G, int32_t& B, int32_t X, int32_t Y) const
{
    R = G = B = 0;
    if (!FLit) return false;
    const float dx = FX - float(X), dy = FY - float(Y);
    if (dx == 0.0f && dy == 0.0f && FZ == 0.0f) return false;
    const float d = std::sqrt(dx * dx + dy * dy + FZ * FZ);
    const float t = d * FRange;
    // The cosine is -1 on the axis, so adding 1 makes it 0 there. At spread 120, a pixel 60
    // degrees off gives (-0.5 + 1) * 2 = 1, the rim.
    const float c = ((dx * FU + dy * FV + FZ * FW) / d + 1.0f) * FWide;
    if (!(t < 1.0f) || !(c < 1.0f)) return false;
    const float a = Filter(t, c);
    R = TruncLight(FR * a), G = TruncLight(FG * a), B = TruncLight(FB * a);
    return true;
}

float TWarmLight::Filter(float distance, float dot) const
{
    return std::cos(distance * kPiF / 2.0f) * std::pow(1.0f - dot * dot, 1.2f);
}

float TSpotLight::Filter(float distance, float dot) const
{
    float s;
    // The three straight pieces meet: both give 0.8 at 0.9 and 0.2 at 0.95, and the last ends at 0
    // on the rim.
    if (dot < 0.9f) s = 1.0f - dot * 2.0f / 9.0f;
    else if (dot < 0.95f) s = 11.6f - 12.0f * dot;
    else s = 4.0f - 4.0f * dot;
    return std::cos(distance * kPiF / 2.0f) * s;
}

std::unique_ptr<TLight4> CreateLightModel(const SFltLight& light, int32_t X, int32_t Y)
{
    std::unique_ptr<TLight4> m;
    switch (light.kind) {
        case flkPoint: m = std::make_unique<TLight4>(); break;
        case flkWarm: m = std::make_unique<TWarmLight>(); break;
        case flkSpot: m = std::make_unique<TSpotLight>(); break;
        default: return nullptr;
    }
    m->SetParam(light, X, Y);
    return m;
}
