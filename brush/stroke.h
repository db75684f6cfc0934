#pragma once
// TStroke: everything about the stroke being painted that is not the brush's shape: draw mode,
// colours, opacity, the pen values of the oldest brush generation, tone/gradation/mask switches,
// a short history of input points with the boxes they touched, and progress counters.

#include <cstdint>

#include "base/modedef.h"
#include "brush/engine_records.h"
#include "image/pen_tc.h"
#include "image/channel.h"

class CStrokePixelPipeline;

struct SUpdateRange {
    float x0 = 0.0f;
    float x1 = 0.0f;
    float y0 = 0.0f;
    float y1 = 0.0f;
};


struct SWaterColorWork {
    uint32_t firstCol = 0;      // colour picked up at stroke begin (BGRA)
    uint32_t blendCol[2] = {};  // start colour blended with the pen colour; colour of the current dab
    sfRGBA penCol{0, 0, 0, 0};  // running picked-up colour, 0..255 per channel
};

class TStroke {
public:
    static constexpr int kHistory = 8;

    explicit TStroke(int32_t version);
    virtual ~TStroke() = default;
    TStroke(const TStroke&) = delete;
    TStroke& operator=(const TStroke&) = delete;

    // The pipeline (and through it the document) this stroke paints with; may be unset.
    void setPixelPipeline(CStrokePixelPipeline* pipeline) { m_pipeline = pipeline; }
    CStrokePixelPipeline* pixelPipeline() const { return m_pipeline; }

    virtual void SetDrawColor(uint32_t colour);
    virtual void SetDrawLayer(int32_t index);
    virtual void setFgCol(uint32_t colour);
    virtual void setBgCol(uint32_t colour);
    virtual void setOpaque(float v);
    virtual bool switchScreenTone(bool on, bool update);
    virtual bool switchGradation(bool on, bool update);
    virtual bool switchMaskProtection(bool on, bool update);
    virtual bool isScreenToneSupported() const;
    virtual bool isGradationSupported() const;

    float getOpaque() const;
    uint32_t OpaqueDWORD() const;

    void SetPenMin(float v);
    void SetPenWidth(float v);
    void SetDrawMode(uint8_t mode);
    void SetPenIfSize(bool v);
    void SetPenIfTrans(bool v);
    void SetPenIfEdge(bool v);
    void SetPenGamma(float v);
    void SetPenEffect(float v);
    void SetPenEnv(float v);
    void SetPenSpeed(float v);
    void SetChanged(bool v) { m_changed = v; }

    void SetPenMinAdd(float d);
    void SetPenEffectAdd(float d);
    void SetPenEnvAdd(float d);
    void SetPenSpeedAdd(float d);
    void SetPenWidthAdd(float d);

    bool IfPenMinEnabled() const;
    bool IfPenIfSizeEnabled() const;
    bool IfPenIfTransEnabled() const;
    bool IfPenIfEdgeEnabled() const;
    bool IfPenEffectEnabled() const;
    bool IfPenEnvEnabled() const;
    bool IfPenSpeedEnabled() const;
    bool IfPenWidthEnabled() const { return true; }
    bool IfPenGammaEnabled() const { return true; }

    void IncPenCount() { ++m_penCount; }
    void setPenProgress(float v) { m_penProgress = v; }
    void AddPenProgress(float d) { m_penProgress = m_penProgress + d; }
    void setPenSpacing(float v);
    float getPenSpacing() const;

    void initPenSetting(uint8_t drawMode);

    void getLastSD(SStrokeData& out) const { out = strokeData[0]; }
    void getSD(SStrokeData& out, int index) const;
    void AddStroke(float x, float y, float p);
    void setStrokePos(float x1, float y1, float p1, float x2, float y2, float p2);
    void MinimumRectUpdate();
    void GetMinimumMoveRange(sBox& box) const;
    void GetMinimumStrokeRange(sBox& box) const;
    float GetPenWidth(float p) const;

    // Counters, history and ranges of a new stroke, without the draw mode's begin work.
    void initBeginStrokeState(float x, float y, float p, uint32_t background);
    // A new stroke on the destination image, with the draw mode's begin work (water-colour
    // pick-up, finger-tip capture, burn and dodge power table).
    void initBeginStroke(const TMTC* image, float x, float y, float p, uint32_t background);
    void InitBeginStrokeOld(const TMTC* image, float x, float y, float p, uint32_t background) {
        initBeginStroke(image, x, y, p, background);
    }
    void InitPreviewStroke(float x, float y, float p, const TMTC* image);

    // Finger-tip tips: the newest capture and the one before it.
    void initRubPen(const TMTC& image, float x, float y, float p, float r);
    bool nextSingleRubPen(const TMTC& image, float x, float y, float r);
    bool nextDoubleRubPen(const TMTC& image, float x, float y, float r);
    bool nextDoubleRubPen(const TMTC& image, float x, float y) { return nextDoubleRubPen(image, x, y, m_penWidth); }
    // The whole segment of the oldest paint level, dab by dab into the flows.
    void DrawLine(float x1, float y1, float p1, float x2, float y2, float p2, TMTC* imageFlow, TChannel* alphaFlow,
                  int layer);
    CPenTC* getLastPenTC();
    CPenTC* getPenTC(int index);

    // Properties.
    uint32_t FgCol() const { return m_drawColor; }
    uint32_t BgCol() const { return m_bgCol; }
    uint8_t AirMap() const { return m_abMap; }
    void setAirMapField(uint8_t v) { m_abMap = v; }
    int32_t PenCount() const { return m_penCount; }
    float PenProgress() const { return m_penProgress; }
    uint32_t DrawColor() const { return m_drawColor; }
    int32_t DrawLayer() const { return m_drawLayer; }
    uint8_t DrawMode() const { return m_drawMode; }
    bool Changed() const { return m_changed; }
    bool isScreenToneON() const { return m_bUseTone; }
    bool isGradationON() const { return m_bUseGradation; }
    bool isMaskProtected() const { return m_bProtectMask; }
    bool PenIfSize() const { return m_penIfSize; }
    bool PenIfTrans() const { return m_penIfTrans; }
    bool PenIfEdge() const { return m_penIfEdge; }
    float PenMin() const { return m_penMin; }
    float PenWidth() const { return m_penWidth; }
    float PenGamma() const { return m_penGamma; }
    float PenEffect() const { return m_penEffect; }
    float PenEnv() const { return m_penEnv; }
    float PenSpeed() const { return m_penSpeed; }
    uint32_t ActiveLayerBg() const { return curLayerBG; }
    SWaterColorWork& WCWork() { return m_wcWork; }

    SUpdateRange updtRange;
    SUpdateRange updtRangeAll;
    SStrokeData strokeData[kHistory];
    uint32_t m_bgCol = 0xFFFFFF;
    float m_opaque = 1.0f;
    uint8_t m_abMap = ABMAP_LINEAR;
    bool m_bUseTone = false;
    bool m_bUseGradation = false;
    bool m_bRawPoint = false;
    bool m_bDrawShape = false;
    bool m_bProtectMask = false;
    bool m_changed = false;
    uint32_t m_drawColor = 0;
    int32_t m_drawLayer = 0;
    uint8_t m_drawMode = DM_PEN;
    bool m_penIfSize = false;
    bool m_penIfTrans = false;
    bool m_penIfEdge = false;
    float m_penMin = 0.0f;
    float m_penWidth = 0.1f;
    float m_penGamma = 1.0f;
    float m_penEffect = 0.0f;
    float m_penEnv = 0.0f;
    float m_penSpeed = 0.0f;
    int32_t m_penCount = 0;
    float m_penProgress = 0.0f;
    float m_penSpacing = 0.5f;
    uint32_t m_penPutCount = 0;
    int32_t m_versionID = 0;
    int32_t lastPosX = 0;
    int32_t lastPosY = 0;
    uint32_t curLayerBG = 0;
    int32_t actPenTC = -1;
    SWaterColorWork m_wcWork;

private:
    void reselect();
    void pickUpWaterColor(const TMTC& image, float x, float y);
    void waterColorDab(TMTC& image, float cx, float cy, float p);
    CPenTC penTC[2];
    CStrokePixelPipeline* m_pipeline = nullptr;
};
