#pragma once
// CPenRender5: lays single brush dabs of the current engine. It holds the nib (an ellipse of radius,
// flatness and rotation), the falloff table, the anti-aliasing switch, the render mode and the pen
// colours; the stroke manager decides where dabs go and how large and strong they are. Every pixel a
// dab touches goes to the stroke pixel pipeline; the renderer never writes pixels itself.

#include <cstdint>
#include <memory>
#include <vector>

#include "brush/dab_raster.h"
#include "brush/engine_records.h"
#include "brush/float_convert.h"
#include "brush/grade_map5.h"
#include "brush/pen_bitmap_shape5.h"
#include "brush/stroke_pixel_pipeline.h"

class TStroke;
class CPenShapeObj;

// The current dab.
struct SPenRenderParam5 {
    float posX = 0.0f;
    float posY = 0.0f;
    float sizeW = 0.0f;  // half width and half height of the dab's box
    float sizeH = 0.0f;
    float pres = 0.0f;
    int rectX0 = 0;  // the dab's pixel box clipped to the target, right and bottom exclusive
    int rectY0 = 0;
    int rectX1 = 0;
    int rectY1 = 0;
    int ofsX = 0;  // how far clipping moved the left and top edges
    int ofsY = 0;
    uint32_t color = 0;
};

// An elliptic nib of radius r decomposed for the rasteriser: rows (chords along x, shifted by s per
// row offset) or columns (chords along y, shifted by s per column offset).
struct SDabEllipse {
    float rx = 0.0f;
    float ry = 0.0f;
    float s = 0.0f;
    bool byColumns = false;
    float boxW = 0.0f;  // half size of the dab's box
    float boxH = 0.0f;
};
SDabEllipse ComputeDabEllipse(const SPenParam& param, float r);

class CPenRender5 {
public:
    static constexpr int kGradeMapEntries = 1024;
    // Below these sizes a dab into the alpha flow or the 32-bit flow is laid by the small form.
    static constexpr float kSmallDabBelow1 = 2.0f;
    static constexpr float kSmallDabBelow4 = 1.0f;

    explicit CPenRender5(TStroke* stroke);
    CPenRender5(const CPenRender5&) = delete;
    CPenRender5& operator=(const CPenRender5&) = delete;

    TStroke* setStroke(TStroke* stroke);
    TStroke* Stroke() const { return FStroke; }
    void setPixelPipeline(CStrokePixelPipeline* pipeline) { FPipeline = pipeline; }
    CStrokePixelPipeline* pixelPipeline() const { return FPipeline; }

    // Attaches the nib (an image nib is used as such; a standard one only lends its values as asked).
    void setPenShapeObj(CPenShapeObj* nib, bool takeFalloff, bool takeParam, bool takeAttr);
    bool isImageNib() const { return FUseBitmap; }
    CPenShapeObj* penShapeObj() const { return FShapeObj; }
    const CPenBitmapShape5& BitmapShape() const { return *FBitmapShape; }
    bool changePenParam(const SPenParam& param);
    bool changePenAttr(const SPenAttr& attr);
    bool changeGradeParam(const SGradeMapParam& param);
    bool changeMode(uint8_t renderMode, uint8_t shapeMode, int subMode, uint8_t renderType);
    bool changeRenderMode(const SPenRenderAttr& attr);
    bool changeRenderParam(const SPenRenderAttr& attr, uint32_t mask);
    bool changeRenderAttr(const SPenRenderAttr& attr, uint32_t mask);
    bool updatePenColor();

    bool isEnbRender1() const { return (FRenderAttr.renderType & 1) != 0; }
    float getRadius() const;
    float getMinRadius() const;
    float calcPenSpace(float r, float spacing) const;
    void getRenderingSize(int& w, int& h) const {
        if (FUseBitmap) {
            getImageRenderingSize(w, h);
            return;
        }
        w = CeilSat(FRenderParam.sizeW);
        h = CeilSat(FRenderParam.sizeH);
    }
    float getRenderSizeWidth() const { return FRenderParam.sizeW; }
    float getRenderSizeHeight() const { return FRenderParam.sizeH; }

    void startRender(const SFlowImagePlane& image, float x, float y, float p, const CStrokeMask* mask,
                     int maskOfsX, int maskOfsY, uint32_t eraseColor);
    void endRender();

    // The half size of the box that a dab of size r would take if laid now, when laying it would
    // change none of the renderer's lasting state (an image nib already at that dab's zoom and
    // built for it); false when it would.
    bool quietDabHalfSize(float r, float& w, float& h) const;
    // Whether a dab centred at v with half size `half` lies wholly beside a target of `extent`
    // pixels along one axis, so that its clipped box is empty.
    static bool DabMissesAxis(int extent, float v, float half);

    // Lay one dab of size r; false when nothing was laid.
    bool render1chPen(const SAlphaFlowPlane& channel, const SStrokeData& dab, float r, uint32_t value);
    bool render4chPen(const SFlowImagePlane& image, const SStrokeData& dab, float r, uint32_t colour);

    // Dabs laid together: while a stroke walks, dabs that read nothing of the pixels under them
    // are queued, then laid in bands of rows on the worker threads, every band taking the dabs in
    // the walk's order, so each pixel sees what one thread laying them one by one gives it.
    // Whether the next dabs into the alpha flow (channel) or the 32-bit flow may be queued.
    bool canQueueDabs(bool channel) const;
    // What render1chPen or render4chPen does to the renderer's state, the pixels left for later;
    // true when the dab's box meets the target.
    bool queueDab(bool channel, int targetW, int targetH, const SStrokeData& dab, float r, uint32_t value);
    // Small dabs cost mostly their set-up, which queueing adds to: they are laid at once.
    static bool QueuesDabOfSize(bool channel, float r) { return r >= (channel ? kSmallDabBelow1 : kSmallDabBelow4); }
    size_t queuedDabs() const { return FQueue.size(); }
    // Lays the queued dabs into the target they were queued for and empties the queue.
    void layQueuedDabs(const SFlowImagePlane& image, const SAlphaFlowPlane& channel, bool toChannel);

    const SPenParam& PenParam() const { return FPenParam; }
    const SPenAttr& PenAttr() const { return FPenAttr; }
    const SPenRenderAttr& renderAttr() const { return FRenderAttr; }
    uint8_t renderMode() const { return FRenderAttr.renderMode; }
    uint8_t renderType() const { return FRenderAttr.renderType; }
    const SPenRenderParam5& renderParam() const { return FRenderParam; }
    const CGradeMapObj5& GradeMap() const { return *FMapObj; }
    uint32_t FGCol() const { return FPenColor.fgCol; }
    uint32_t BGCol() const { return FPenColor.bgCol; }
    void setFGCol(uint32_t c) { FPenColor.fgCol = c; }
    void setBGCol(uint32_t c) { FPenColor.bgCol = c; }
    // Coverage of the last dab laid, for callers that inspect it.
    const SDabCoverage& lastCoverage() const { return FCoverage; }

private:
    void getImageRenderingSize(int& w, int& h) const;
    bool setDabBox(int targetW, int targetH, const SStrokeData& dab, float w, float h, uint32_t colour);
    // ComputeDabEllipse of the current nib, kept for the next dab of the same size.
    const SDabEllipse& dabEllipse(float r) const;
    bool rasterEllipse(int targetW, int targetH, const SStrokeData& dab, float r, float smallBelow);
    // The rasteriser's input for a dab of ellipse e of the current nib at (x, y).
    SDabInput ellipseInput(int targetW, int targetH, float x, float y, float p, const SDabEllipse& e) const;
    bool layEllipse(int targetW, int targetH, float p);
    uint32_t pickUpContribution(const SFlowImagePlane& image, int x, int y, uint32_t pen, uint32_t sums[3]) const;
    void startWaterColor(const SFlowImagePlane& image, float x, float y);
    void waterColorMix(const SFlowImagePlane& image, uint32_t& colour, float& p);
    bool prepareImageDab(int targetW, int targetH, const SStrokeData& dab, float r);
    void layImageDab(float p);
    void giveBackZoom();

    TStroke* FStroke = nullptr;
    CStrokePixelPipeline* FPipeline = nullptr;
    const CStrokeMask* FMaskData = nullptr;
    int FMaskOffsetX = 0;
    int FMaskOffsetY = 0;
    SPenParam FPenParam;
    SPenAttr FPenAttr;
    SPenColor FPenColor;
    std::unique_ptr<CGradeMapObj5> FMapObj;
    CPenShapeObj* FShapeObj = nullptr;
    std::unique_ptr<CPenBitmapShape5> FBitmapShape;
    bool FUseBitmap = false;
    int32_t FBitmapZoom = 0;
    bool FZoomOwed = false;  // a stroke began on the image nib and has not yet given its zoom back
    SPenRenderAttr FRenderAttr;
    SPenRenderParam5 FRenderParam;
    uint32_t FEraseColor = 0;
    SDabCoverage FCoverage;
    SDabEllipse FEllipse;
    struct SQueuedDab {
        float x, y, p;
        SDabEllipse e;
        bool small;
        uint32_t value;
        int y0, y1;  // the rows of its box
        int64_t area;
    };
    std::vector<SQueuedDab> FQueue;
    std::vector<std::vector<uint32_t>> FBandLists;  // the dabs each band of a shared-out queue meets
    mutable SDabEllipse FEllipseCache;
    mutable uint32_t FEllipseCacheR = 0xFFFFFFFFu;  // a NaN's bits: no size yet
    mutable int32_t FEllipseCacheFlat = 0;
    mutable int32_t FEllipseCacheDegree = 0;
    float FSmallBelow = 0.0f;
    float FDabSize = 0.0f;
};
