#pragma once
// CStrokeMngr5: turns the pen samples of one stroke of the current paint level into dabs. Samples
// pass the smoother and the interpolator; the manager walks the resulting polyline, placing dabs at
// a spacing that follows the dab size and carrying the leftover distance from segment to segment,
// and has CPenRender5 lay each dab. It keeps the box touched since the last call and by the stroke.

#include <cstdint>
#include <memory>
#include <vector>

#include "brush/engine_records.h"
#include "brush/stroke.h"
#include "brush/stroke_pixel_pipeline.h"
#include "brush/stroke_smoothing.h"

class CPenRender5;


class CStrokeMngr5 {
public:
    CStrokeMngr5(TStroke* stroke, CPenRender5* renderer);
    CStrokeMngr5(const CStrokeMngr5&) = delete;
    CStrokeMngr5& operator=(const CStrokeMngr5&) = delete;

    void setObject(TStroke* stroke, bool inDraw);
    void setRender(CPenRender5* renderer) { FPenRender = renderer; }
    void SetTarget(const SFlowImagePlane& image, const SAlphaFlowPlane& channel);

    int getSmoothLevel() const { return strokeParam.smooth; }
    bool setSmoothLevel(int level);
    uint8_t getInterpolateType() const { return strokeParam.interpolateType; }
    bool setInterpolateType(uint8_t type);
    // Takes a copy; a spacing below the engine's minimum is raised to it.
    void setParam(const SStrokeParam& param);
    void getParam(SStrokeParam& out) const { out = strokeParam; }

    bool InitStroke(int layerIndex, const SFlowImagePlane& image, const SAlphaFlowPlane& channel, TStroke* stroke);
    void ResetStroke(int layerIndex);
    void syncStroke();
    bool start(const SStrokeData& point, const CStrokeMask* mask, int maskOfsX, int maskOfsY, uint32_t eraseColor);
    void add(const SStrokeData& point);
    void getLast(SStrokeData& out) const { FSmoother.getLastData(out); }
    // Lays the dabs for the points received since the last call; answers how many were laid.
    int stroker();
    void getUpdateBox(sBox& box) const;
    void getUpdateAllBox(sBox& box) const;
    void clearFlowAlpha(const sBox* box, bool force);
    void endStroke();

    int PenPutCount() const { return penPutCount; }
    float ResidueDist() const { return FResidueDist; }
    int LayerIndex() const { return layerIdx; }
    const CSmoother& Smoother() const { return FSmoother; }
    const CInterpolater& Interpolater() const { return FInterpolater; }

private:
    int strokePair(const SStrokeData& a, const SStrokeData& b);
    float layDab(float x, float y, float q);  // answers the step to the next dab
    void growBoxes(int cx, int cy, int hw, int hh);

    SFlowImagePlane FTargetImage;
    SAlphaFlowPlane FTargetChannel;
    TStroke* Fstroke = nullptr;
    CPenRender5* FPenRender = nullptr;
    SStrokeParam strokeParam;
    sRect updtRect{0, 0, 0, 0};
    sRect updtRectAll{0, 0, 0, 0};
    int layerIdx = -1;
    int penPutCount = 0;
    CSmoother FSmoother;
    CInterpolater FInterpolater;
    float FResidueDist = 0.0f;
    bool isFirst = false;
    std::vector<SStrokeData> points_;
};
