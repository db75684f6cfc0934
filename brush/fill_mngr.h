// The shape fillers: filled rectangles, ellipses and polygons with anti-aliased edges. A filler
// first takes the shape (init...), which fixes the rows and the update box, then writes it row by
// row as spans. Each span's pixels get a coverage from the row's vertical coverage, the span's
// fractional ends and a ramp along edges that move more than a pixel per row. Two writers take
// the spans: the colour writer hands the coverages to the document's stroke pixel pipeline (so
// opacity, screen tone, gradation and the selection apply as for a brush stroke), the alpha
// writer lays them into an 8-bit image (selection shapes, coverage for the fills).
#pragma once

#include <cstdint>
#include <vector>

#include "brush/rot_ellipse.h"
#include "image/dib_core.h"
#include "image/geometry.h"

class CStrokePixelPipeline;
class TStroke;

class CFillMngr {
public:
    // clip: where filling may happen, in the target's pixels (usually the layer image, or the
    // part of it under the selection). pipeline may be null for a filler that only writes
    // coverage. The colour writer is chosen and the pipeline set up for the stroke.
    CFillMngr(CStrokePixelPipeline* pipeline, const TStroke& stroke, const sRect& clip);
    virtual ~CFillMngr() = default;
    CFillMngr(const CFillMngr&) = delete;
    CFillMngr& operator=(const CFillMngr&) = delete;

    // The colour writer, with the pipeline's pixel routines chosen again for the stroke.
    void dispatchMode();
    // The alpha writer, laying value cc scaled by each pixel's coverage (the larger of that and
    // the byte already there).
    void setAlphaMode(uint32_t cc);
    bool isAlphaMode() const { return m_alphaMode; }

    // The rectangle spanning two points, both included (maximum + 1). False when nothing of it
    // lies inside the clip.
    bool initBoxFill(const sFPos& p0, const sFPos& p1);
    // Rows written into tc (a 32-bit image for the colour writer, an 8-bit one for the alpha
    // writer; 0 for the other kind or without a shape).
    int32_t boxFill(CDibCore& tc);

    bool isInitOk() const { return initOk; }
    // The shape's extent after clipping.
    void getUpdateBox(sBox& box) const { box = fillBox; }
    const sRect& ClipRect() const { return clipRect; }

protected:
    // Clips the shape's extent r and sets the update box; false when nothing is left.
    bool setExtent(const sFRect& r);
    bool beginFill(CDibCore& tc);
    // Writes the span described by the scan state; returns the pixels written.
    int32_t writeSpan();

    CStrokePixelPipeline* pipeline;
    const TStroke& stroke;
    bool initOk = false;
    uint32_t color = 255;
    sRect clipRect;
    sFRect clipFRect;
    sBox fillBox{0, 0, 0, 0};
    sFRect fillFRect{0, 0, 0, 0};
    CDibCore* imageTC = nullptr;

    // The span handed to the writer: ends, row, vertical coverage and the x change per row of
    // the left and right edge (0.01 for the vertical edges of boxes).
    float scanFX0 = 0, scanFX1 = 0;
    int32_t scanIY = 0;
    float scanFA = 0;
    float scanDY0 = 0.01f, scanDY1 = 0.01f;

private:
    // Edge coverage of pixel j of a span of count entries (j from the span's left end a).
    float edgeCoverage(int64_t j, int64_t count) const;

    bool m_alphaMode = false;
    std::vector<uint8_t> m_row;
};

class CEllipseFiller : public CFillMngr {
public:
    // ver 0 takes the edge slopes from the clipped box, as the fills of older recordings did.
    CEllipseFiller(CStrokePixelPipeline* pipeline, const TStroke& stroke, const sRect& clip, int32_t ver);
    // The axis-aligned ellipse inscribed in the rectangle spanning the points (maximum + 1).
    bool initEllipseFill(const sFPos& p0, const sFPos& p1);
    int32_t ellipseFill(CDibCore& tc);

private:
    int32_t version;
    sBox fillBoxNC{0, 0, 0, 0};
    sFPos pos0{0, 0}, pos1{0, 0}, pos2{0, 0};
    sFRange rngX{0, 0};
    SRotEllipse re;
    int32_t dots = 0;
    std::vector<sFPos> fposArray;
};

class CPolygonFiller : public CFillMngr {
public:
    CPolygonFiller(CStrokePixelPipeline* pipeline, const TStroke& stroke, const sRect& clip);
    // n vertices, closed back to the first. False for fewer than 3, a vertex that is not a
    // number, a failed allocation or nothing inside the clip.
    bool initPolygonFill(const sFPos* plist, int32_t n);
    // Even-odd fill with pixel centres at +0.5; returns the rows walked.
    int32_t polygonFill(CDibCore& tc);

private:
    struct SEdge {
        float x;      // at the current row's centre
        float slope;  // x change per row
        int32_t key;  // index of the edge's first vertex
    };
    void updateEdge(int32_t c, int32_t v, int32_t key, float r);

    int32_t nump = 0;
    std::vector<int32_t> idxYArray;
    std::vector<sFPos> fPosArray;
    std::vector<SEdge> edgeArray;
};
