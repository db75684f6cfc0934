#pragma once
// The two filters a pen sample passes before it becomes dabs: a moving-average smoother and an
// interpolator that yields the straight segment or a subdivided uniform cubic B-spline.

#include <cstdint>
#include <vector>

#include "brush/engine_records.h"

class CSmoother {
public:
    bool setSmoothLevel(int n);
    int smoothLevel() const { return sampleCount_; }
    bool start(const SStrokeData& point);
    void add(const SStrokeData& point);
    bool isEnabled() const { return sampleCount_ >= 0 && !data_.empty(); }
    void getSmoothData(SStrokeData& out) const;
    void getLastData(SStrokeData& out) const;

private:
    void smooth();

    int sampleCount_ = 0;
    std::vector<SStrokeData> data_;  // 2n + 1 entries, entry 0 the newest
    int dataCount_ = 0;
    bool isFirstCalc_ = true;
    float prevXSum_ = 0.0f;
    float prevYSum_ = 0.0f;
};

class CInterpolater {
public:
    static constexpr int kWorkPoints = 1024;

    CInterpolater();
    bool setType(uint8_t type);
    uint8_t Interpolation() const { return iptType_; }
    void start(const SStrokeData& point);
    void add(const SStrokeData& point);
    void reset() { dataCount_ = 0; }
    int StrokeDataCount() const { return dataCount_; }
    // Appends the polyline of the newest stretch (in order); false when there is none.
    bool getInterpolatePoints(std::vector<SStrokeData>* list);

private:
    SStrokeData splinePoint(float t) const;
    void subdivide(std::vector<SStrokeData>& list, float c, const SStrokeData& pc, float b, const SStrokeData& pb);

    uint8_t iptType_ = iptLinear;
    SStrokeData points_[4];  // entry 0 the newest
    int dataCount_ = 0;
};
