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
    TStroke* getObject() const { return Fstroke; }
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
    // Where the stroke's dabs lie, as a few rectangles each gathering neighbouring dabs: a
    // subset of the all-box that the stroke end rebuilds reduced levels under.
    const std::vector<sRect>& touchedRegions() const { return touched_; }
    void clearFlowAlpha(const sBox* box, bool force);
    void endStroke();

    // Dabs that lay nothing (beside the target, the renderer standing still) are passed in one
    // move unless this is off; off, every dab is laid, which defines what the skipping walk gives.
    void setSkipQuietDabs(bool on) { FSkipQuiet = on; }
    // On, the dabs a step queues may wait for those of the next steps, up to an instalment, and
    // are laid together: for a caller that looks at the target only once the stroke has ended
    // (or after layHeldDabs), so that the worker threads get large batches. The pixels are the
    // same either way.
    void setHoldQueuedDabs(bool on);
    // Lays every dab still held; the target is current afterwards.
    void layHeldDabs();

    int64_t PenPutCount() const { return penPutCount; }
    float ResidueDist() const { return FResidueDist; }
    int LayerIndex() const { return layerIdx; }
    const CSmoother& Smoother() const { return FSmoother; }
    const CInterpolater& Interpolater() const { return FInterpolater; }

    // What a dab at curved pressure q is: its size, its strength and the step to the next one.
    struct SDabPlan {
        float r = 0.0f;
        float value = 0.0f;
        float s = 0.0f;
    };

private:
    // The walk along one pair: position, curved pressure, distance walked, and their steps per
    // unit of distance.
    struct SWalk {
        float x = 0.0f, y = 0.0f, p = 0.0f, t = 0.0f, d = 0.0f;
        float ux = 0.0f, uy = 0.0f, up = 0.0f;
    };

    int64_t strokePair(const SStrokeData& a, const SStrokeData& b);
    SDabPlan planDab(float q) const;
    bool layDab(float x, float y, const SDabPlan& plan);  // false when it laid nothing
    // How many dabs from the current one would lay nothing and leave the renderer as it is.
    uint64_t quietRun(const SWalk& w, const SDabPlan& plan) const;
    // Walks n such dabs without laying them, to where the steps would leave walk and stroke.
    void skipQuietDabs(SWalk& w, const SDabPlan& plan, uint64_t n);
    void growBoxes(int cx, int cy, int hw, int hh);
    // Lays what the walk has queued, before a dab laid at once or at the walk's end.
    void flushQueuedDabs();

    SFlowImagePlane FTargetImage;
    SAlphaFlowPlane FTargetChannel;
    TStroke* Fstroke = nullptr;
    CPenRender5* FPenRender = nullptr;
    SStrokeParam strokeParam;
    sRect updtRect{0, 0, 0, 0};
    sRect updtRectAll{0, 0, 0, 0};
    std::vector<sRect> touched_;
    // The arguments of the last growBoxes call: the same box again changes nothing, as long as
    // no dab since has started a new update box.
    int lastArgs_[4] = {0, 0, 0, 0};
    int layerIdx = -1;
    int64_t penPutCount = 0;
    CSmoother FSmoother;
    CInterpolater FInterpolater;
    float FResidueDist = 0.0f;
    bool isFirst = false;
    // This walk queues its dabs with the renderer, which lays them together (CPenRender5).
    bool FQueueing = false;
    bool FSkipQuiet = true;
    bool FHoldQueue = false;
    // Dabs queued by an earlier step wait in the renderer's queue.
    bool FQueueHeld = false;
    std::vector<SStrokeData> points_;
};
