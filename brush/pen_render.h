#pragma once
// CPenRender: lays one dab of the older fixed-point engine (render versions 2 and 4). The nib is
// sampled into supersampled maps (CPenShape) that are rebuilt only when size, shape or picture
// change; a dab then costs one map lookup per pixel. Seven render modes: standard, watercolour,
// blur, erase, spread, finger tip and lightness gamma (burn, dodge). Every pixel goes to the
// stroke pixel pipeline; modes that need another blend swap the pipeline's final step for the dab.

#include <cstdint>
#include <memory>
#include <vector>

#include "brush/engine_records.h"
#include "brush/pen_shape_map.h"
#include "brush/stroke_pixel_pipeline.h"

class TStroke;
class TMTC;
class TChannel;
class CBlockVMTC;
class CPenShapeObj;
class CPenTC;

struct SPenShapeData;

// The current dab, 16.16 unless said otherwise.
struct SPenRenderParam {
    sPos pos{0, 0};
    sSize sizeR{0, 0};
    int32_t pres = 0;
    sRect rect{0, 0, 0, 0};  // pixel box clipped to the target, right and bottom exclusive
    sPos ofs{0, 0};          // how far clipping moved the box's top-left corner (pixels)
    uint32_t color = 0;
};

class CPenRender {
public:
    static constexpr int kGradeMapEntries = 2048;
    // Blur half sizes beyond this come only from hostile effect values; they are cut to it.
    static constexpr int32_t kMaxBlurLen = 512;
    static constexpr uint16_t kMaxBlurStrength = 100;

    explicit CPenRender(TStroke* strk);
    ~CPenRender();
    CPenRender(const CPenRender&) = delete;
    CPenRender& operator=(const CPenRender&) = delete;

    TStroke* getStroke() const { return Fstroke; }
    TStroke* setStroke(TStroke* strk);
    void setPixelPipeline(CStrokePixelPipeline* pipeline) { FPipeline = pipeline; }
    CStrokePixelPipeline* pixelPipeline() const { return FPipeline; }

    const SPenRenderAttr& getRenderAttr() const { return renderAttr; }
    const SGradeMapParam& getGradeParam() const { return mapObj->Param(); }
    const SPenColor& getPenColor() const { return penColor; }
    const SPenParam& getPenParam() const { return penParam; }
    const SPenAttr& getPenAttr() const { return penAttr; }
    void getPenShapeData(SPenShapeData& out) const;

    bool changePenParam(const SPenParam& p);
    bool changePenAttr(const SPenAttr& a);
    bool changePenColor(const SPenColor& c);
    bool changeGradeParam(const SGradeMapParam& p);
    bool setPenShapeData(const SPenShapeData& d);
    void setPenShapeObj(CPenShapeObj* obj, bool takeGrade, bool takeParam, bool takeAttr);
    bool changeMode(uint8_t renderMode, uint8_t shapeMode, int subRenderMode, uint8_t renderType);
    bool changeRenderMode(const SPenRenderAttr& attr);
    bool changeRenderParam(const SPenRenderAttr& attr, uint32_t mask);
    bool changeRenderAttr(const SPenRenderAttr& attr, uint32_t mask);

    bool isEnbRender1() const { return (renderAttr.renderType & 1) != 0; }
    // The render, shape and sub mode name entries of the handler table.
    bool isValidMode() const;
    bool updatePenColor();
    float getPenRadius() const;
    float getPenMinRadius(float r) const;
    float calcPenSpacing(float r, float spacing) const;
    void calcEffectivePenSize(float r, int32_t& w, int32_t& h) const;

    // False when the modes name no entry of the handler table: the stroke does not start.
    bool startRender(TMTC& image, float x, float y, float p, uint32_t eraseColor);
    void endRender();
    void setBlurParam(float r, const CBlockVMTC* img);

    bool render(TMTC& image, const SStrokeData& locus, float r, uint32_t col);
    bool render1(TChannel& channel, const SStrokeData& locus, float r, uint32_t col);
    bool renderPen1(TChannel& channel, const SStrokeData& locus, float r, uint32_t col);

    bool ShapeDirX() const { return bShapeDirX; }
    void setShapeDirX(bool v) { bShapeDirX = v; }
    const CGradeMapObj& GradeMap() const { return *mapObj; }
    const CPenShape& getPenShape() const { return *shapeMap; }
    uint8_t RenderMode() const { return renderAttr.renderMode; }
    uint8_t renderType() const { return renderAttr.renderType; }
    uint32_t FgCol() const { return penColor.fgCol; }
    uint32_t BgCol() const { return penColor.bgCol; }
    CPenShapeObj* PenShapeObj() const { return shapeObj; }
    bool isImageNib() const { return bShapeImg; }
    const SPenRenderParam& renderParam() const { return renderParam_; }
    int32_t BlurLen() const { return blurLen; }

private:
    bool setupDab(int32_t targetW, int32_t targetH, const SStrokeData& locus, float r, uint32_t col);
    bool buildMap();
    void reportFailure();
    // Coverage 0..255 of row y of the dab box into covRow; answers the first and last non-zero.
    bool coverageRow(int32_t y, int32_t& first, int32_t& last);
    void putChannel(TChannel& channel, uint32_t value);
    void putImage(TMTC& image, uint32_t colour);
    void startWaterColor(TMTC& image, float x, float y);
    void waterColorMix(TMTC& image);
    bool blurDab(TMTC& image);
    bool rubDab(TMTC& image, const CPenTC* tip);

    TStroke* Fstroke = nullptr;
    CStrokePixelPipeline* FPipeline = nullptr;
    std::unique_ptr<CGradeMapObj> mapObj;
    CPenShapeObj* shapeObj = nullptr;
    SPenParam penParam;
    SPenAttr penAttr;
    SPenColor penColor;
    std::unique_ptr<CPenShape> shapeMap;
    bool bShapeDirX = false;
    bool bShapeImg = false;
    int32_t shapeImgR = 0;
    SPenRenderAttr renderAttr;
    SPenRenderParam renderParam_;
    std::vector<uint32_t> sumAry;  // blur column sums: B, G, R, A per column
    uint32_t FEraseColor = 0;
    const CBlockVMTC* refImage = nullptr;
    int32_t blurLen = 1;
    std::vector<uint8_t> covRow;
    bool failureReported = false;
};
