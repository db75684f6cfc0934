#include "brush/stroke_smoothing.h"

#include <cmath>

// --- CSmoother ---

bool CSmoother::setSmoothLevel(int n) {
    if (n < 0) return false;
    sampleCount_ = n;
    return true;
}

bool CSmoother::start(const SStrokeData& point) {
    // Smoothing levels come from brush records and events; a window beyond this is no smoothing a
    // user can ask for, only an allocation to refuse.
    constexpr int kMaxLevel = 1 << 16;
    if (sampleCount_ < 0 || sampleCount_ > kMaxLevel) {
        data_.clear();
        return false;
    }
    try {
        data_.assign(static_cast<size_t>(2 * sampleCount_ + 1), point);
    } catch (const std::bad_alloc&) {
        data_.clear();
        return false;
    }
    dataCount_ = 0;
    isFirstCalc_ = true;
    prevXSum_ = 0.0f;
    prevYSum_ = 0.0f;
    return true;
}

void CSmoother::add(const SStrokeData& point) {
    if (data_.empty()) return;
    for (size_t i = data_.size() - 1; i > 0; --i) data_[i] = data_[i - 1];
    data_[0] = point;
    ++dataCount_;
    if (sampleCount_ > 0) smooth();
}

// The centre entry becomes the mean of the n newest raw positions ahead of it and the n smoothed
// positions behind it, kept as a running sum.
void CSmoother::smooth() {
    const int n = sampleCount_;
    const int last = 2 * n;
    float sx, sy;
    if (isFirstCalc_) {
        sx = 0.0f;
        sy = 0.0f;
        for (int i = 0; i <= last; ++i) {
            if (i == n) continue;
            sx = sx + data_[i].x;
            sy = sy + data_[i].y;
        }
        isFirstCalc_ = false;
    } else {
        sx = prevXSum_ + data_[0].x;
        sy = prevYSum_ + data_[0].y;
    }
    const float div = static_cast<float>(2 * n);
    data_[n].x = sx / div;
    data_[n].y = sy / div;
    prevXSum_ = ((sx - data_[last].x) - data_[n - 1].x) + data_[n].x;
    prevYSum_ = ((sy - data_[last].y) - data_[n - 1].y) + data_[n].y;
}

void CSmoother::getSmoothData(SStrokeData& out) const {
    if (!data_.empty()) out = data_[static_cast<size_t>(sampleCount_)];
}

void CSmoother::getLastData(SStrokeData& out) const {
    if (!data_.empty()) out = data_[0];
}

// --- CInterpolater ---

CInterpolater::CInterpolater() = default;

bool CInterpolater::setType(uint8_t type) {
    if (type == iptType_) return false;
    iptType_ = type;
    return true;
}

void CInterpolater::start(const SStrokeData& point) {
    for (SStrokeData& p : points_) p = point;
    dataCount_ = 1;
}

void CInterpolater::add(const SStrokeData& point) {
    for (int i = 3; i > 0; --i) points_[i] = points_[i - 1];
    points_[0] = point;
    ++dataCount_;
}

SStrokeData CInterpolater::splinePoint(float t) const {
    const SStrokeData& p0 = points_[3];
    const SStrokeData& p1 = points_[2];
    const SStrokeData& p2 = points_[1];
    const SStrokeData& p3 = points_[0];
    const float u = 1.0f - t;
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float b0 = u * u * u;
    const float b1 = 3.0f * t3 - 6.0f * t2 + 4.0f;
    const float b2 = -3.0f * t3 + 3.0f * t2 + 3.0f * t + 1.0f;
    const float b3 = t3;
    SStrokeData r;
    r.x = (p0.x * b0 + p1.x * b1 + p2.x * b2 + p3.x * b3) / 6.0f;
    r.y = (p0.y * b0 + p1.y * b1 + p2.y * b2 + p3.y * b3) / 6.0f;
    r.p = t * p3.p + (1.0f - t) * p2.p;
    return r;
}

// Splits (c, b) while its midpoint strays half a pixel or more from the chord; the intervals stop at
// 1/32, so a section yields at most 33 points.
void CInterpolater::subdivide(std::vector<SStrokeData>& list, float c, const SStrokeData& pc, float b,
                              const SStrokeData& pb) {
    if (!(b - c >= 1.0f / 16.0f)) return;
    const float t = (b + c) / 2.0f;
    const SStrokeData pt = splinePoint(t);
    const float mx = (pc.x + pb.x) / 2.0f;
    const float my = (pc.y + pb.y) / 2.0f;
    const float dx = pt.x - mx;
    const float dy = pt.y - my;
    if (!(std::sqrt(dx * dx + dy * dy) >= 0.5f)) return;
    subdivide(list, c, pc, t, pt);
    list.push_back(pt);
    subdivide(list, t, pt, b, pb);
}

bool CInterpolater::getInterpolatePoints(std::vector<SStrokeData>* list) {
    if (list == nullptr) return false;
    if (iptType_ == iptLinear) {
        if (dataCount_ < 1) return false;
        list->push_back(points_[1]);
        list->push_back(points_[0]);
        return true;
    }
    if (iptType_ != iptBSpline || dataCount_ < 4) return false;
    const SStrokeData a = splinePoint(0.0f);
    const SStrokeData b = splinePoint(1.0f);
    list->push_back(a);
    subdivide(*list, 0.0f, a, 1.0f, b);
    list->push_back(b);
    return true;
}
