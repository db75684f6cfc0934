/*
 * Declares the point history and the manager that paints from it, with the state both keep over a
 * stroke. The manager holds its history by value but only borrows the stroke, renderer, target and
 * source, so these must stay alive while it uses them. Painting reads just the newest segment, so
 * points and painting calls must alternate.
 */
#pragma once
// CStrokeMngr: the stroke manager of the middle paint levels. Each input point is corrected
// (CCorrect: raw, or averaged with the previous corrected point); the newest corrected segment is
// walked pixel by pixel along its major axis, and CPenRender lays a dab on every m-th step.

#include <cstdint>
#include <vector>

#include "brush/engine_records.h"
#include "image/geometry.h"

class TStroke;
class TMTC;
class TChannel;
class CBlockVMTC;
class CPenRender;
class CPenShapeObj;

// corMaxNum is a limit, not a mode: a type at or above it can be set, but start, add and the
// getters then return false.
enum eCorrectType : uint8_t { corRaw = 0, corAvr = 1, corMaxNum = 2 };

class CCorrect {
public:
    // Averaging rewrites entry 1 from entries 0 and 2, and the averaged segment runs from entry 2
    // to entry 1, so three are needed.
    static constexpr int kEntries = 3;

    bool setType(uint8_t t);
    uint8_t Correction() const { return genType; }
    bool start();
    bool isEnable() const { return genType < corMaxNum && !dataAry.empty(); }
    bool add(const SStrokeData& point);
    bool getLast(SStrokeData& out) const;
    bool getP1(SStrokeData& out) const;
    bool getP0(SStrokeData& out) const;
    int32_t Count() const { return count; }

private:
    uint8_t genType = corAvr;
    std::vector<SStrokeData> dataAry;  // entry 0 the newest
    int32_t count = 0;
};

class CStrokeMngr {
public:
    CStrokeMngr(TStroke* stroke, CPenRender* render);
    CStrokeMngr(const CStrokeMngr&) = delete;
    CStrokeMngr& operator=(const CStrokeMngr&) = delete;

    void setObject(TStroke* stroke, bool inDraw);
    TStroke* getObject() const { return Fstroke; }
    void setRender(CPenRender* render) { penRender = render; }
    CPenRender* Render() const { return penRender; }
    void setTarget(TMTC* image, TChannel* channel, const CBlockVMTC* source);
    void setPenShapeObj(CPenShapeObj* nib);
    uint8_t getCorrection() const { return correcter.Correction(); }
    bool setCorrection(uint8_t t) { return correcter.setType(t); }
    // Takes a copy; a spacing below the engine's minimum is raised to it.
    void setParam(const SStrokeParam& param);
    void getParam(SStrokeParam& out) const { out = strokeParam; }
    bool isInfluenceOpaque() const { return FIsInfluenceOpaque; }
    void setInfluenceOpaque(bool v) { FIsInfluenceOpaque = v; }

    void reset(int32_t layerIndex, TMTC* image, TChannel* channel, const CBlockVMTC* source, TStroke* stroke);
    void syncStroke();
    bool start(const SStrokeData& point, uint32_t eraseColor);
    // Call stroker after each add. A second add first would shift the history and leave a segment
    // unpainted; a second stroker without an add walks the same segment again.
    void add(const SStrokeData& point) { correcter.add(point); }
    bool getLast(SStrokeData& out) const { return correcter.getLast(out); }
    int stroker();
    void getUpdateBox(sBox& box) const;
    void getUpdateAllBox(sBox& box) const;
    void clearFlowAlpha(const sBox* box, bool force);
    void endStroke();

    int32_t PenCount() const { return penCount; }
    int32_t PenPutCount() const { return penPutCount; }
    int32_t LayerIndex() const { return layerIdx; }
    bool DirW() const { return bDirW; }

private:
    void growBoxes(int32_t cx, int32_t cy, int32_t hw, int32_t hh, bool first);
    bool layDab(float x, float y, float r, float factor);

    TMTC* FTargetImage = nullptr;
    TChannel* FTargetChannel = nullptr;
    const CBlockVMTC* FSrcImage = nullptr;
    // When set, watercolour dabs use strokeParam's pressure-to-opacity switch in place of the
    // stroke's own.
    bool FIsInfluenceOpaque = true;
    TStroke* Fstroke = nullptr;
    CPenRender* penRender = nullptr;
    SStrokeParam strokeParam;
    CCorrect correcter;
    // Restarts with each segment, while updtRectAll keeps growing until reset.
    sRect updtRect{0, 0, 0, 0};
    sRect updtRectAll{0, 0, 0, 0};
    int32_t layerIdx = -1;
    sFPos lastPos{0.0f, 0.0f};
    // Counts steps walked, not dabs; a dab falls where it divides evenly by the spacing in steps.
    int32_t penCount = 0;
    int32_t penPutCount = 0;
    bool bDirW = false;
    int32_t bDirWold = -1;
};
