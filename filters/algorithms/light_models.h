// The lamp models of the lighting filter: a point light, and a cone light (warm or spot) that
// shines along a direction. Each turns one SFltLight record into the colour it adds at a position
// of the lit area; the area's width and height scale the record's fractions and percentages.
#pragma once

#include <cstdint>
#include <memory>

#include "filters/core/filter_records.h"

class TLight4 {
public:
    TLight4() = default;
    virtual ~TLight4() = default;
    TLight4(const TLight4&) = delete;
    TLight4& operator=(const TLight4&) = delete;

    virtual float Attenuation(float t) const;
    virtual void SetParam(const SFltLight& light, int32_t X, int32_t Y);
    // The colour added at (X, Y); false (and 0, 0, 0) where the light does not reach.
    virtual bool CalcPixel(int32_t& R, int32_t& G, int32_t& B, int32_t X, int32_t Y) const;

    float FR = 0, FG = 0, FB = 0;
    float FX = 0, FY = 0, FZ = 0;
    float FRange = 0;
    // A light without reach lights nothing.
    bool FLit = false;
};

class TDirLight4 : public TLight4 {
public:
    void SetParam(const SFltLight& light, int32_t X, int32_t Y) override;
    bool CalcPixel(int32_t& R, int32_t& G, int32_t& B, int32_t X, int32_t Y) const override;
    // The light's share at distance fraction d and cone position c (0 on the axis, 1 at the rim).
    virtual float Filter(float distance, float dot) const = 0;

    float FU = 0, FV = 0, FW = -1, FWide = 0;
};

class TWarmLight : public TDirLight4 {
public:
    float Filter(float distance, float dot) const override;
};

class TSpotLight : public TDirLight4 {
public:
    float Filter(float distance, float dot) const override;
};

// The model of the record's kind set up for an area of X x Y; nullptr for an unknown kind.
std::unique_ptr<TLight4> CreateLightModel(const SFltLight& light, int32_t X, int32_t Y);
