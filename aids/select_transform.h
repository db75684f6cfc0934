// The free transform of the selection, of the active layer (with the layers that move together
// with it) or of the layer inside the selection: a frame of ten markers dragged by its corners,
// edges, pivot and inside, typed into numerically, flipped and turned, and the mapping that turns
// the frame into source positions and resamples pixels from them.
//
// The frame lives in paper pixels as floats, y down, angles in radians. Four point sets hold it:
// the frame shown (V), the frame before its own rotation (T), the starting frame (F) and a
// snapshot taken at each drag start (D) from which every drag step restarts. The corners of V are
// the corners of T turned by the frame angle about the datum; editing never changes F.
//
// The class knows nothing of documents: the document hands it the level images of the layers
// and of the selection it reads (STransformLayerSrc, STransformMaskSrc), and keeps the layers
// and masks themselves. Modifier keys are arguments of a drag step. Arithmetic that could fail
// (a division by a zero distance, an angle of a point on the pivot, a huge or non-finite value)
// is checked before it runs: such a step changes nothing or stops where the frame is still sound.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "image/channel.h"
#include "image/geometry.h"
#include "image/pixel_put.h"
#include "image/tmtc.h"

class CBlockVMTC;
class CBlockVCH;
class CDibCore;

// Recorded as bytes: the values are part of the event format.
enum eTransformTarget : uint8_t { transTargetLayer = 0, transTargetSelection = 1, transTargetBoth = 2 };
enum eAntiAliasType : uint8_t { aatNone = 0, aatIntegration = 1, aatBilinear = 2 };
enum eTransformMode : uint8_t { tmZoom = 0, tmRotate = 1, tmFreeTransform = 2, tmMesh = 3, tmWarp = 4 };
enum eTransformType : uint8_t {
    TRANSFORM_MOVE,
    TRANSFORM_SCALE,
    TRANSFORM_ROTATE,
    TRANSFORM_DISTORTION,
    TRANSFORM_ANCHOR,
    TRANSFORM_ZOOM,
    TRANSFORM_NONE,
};

// Marker codes: corners 0-3 (top-left, top-right, bottom-right, bottom-left), edge midpoints 4-7
// (top, right, bottom, left), the pivot, the frame centre, and the hit-test results.
using TTransformMarker = int32_t;
enum : TTransformMarker {
    kMarkerTopLeft = 0,
    kMarkerTopRight = 1,
    kMarkerBottomRight = 2,
    kMarkerBottomLeft = 3,
    kMarkerTop = 4,
    kMarkerRight = 5,
    kMarkerBottom = 6,
    kMarkerLeft = 7,
    kMarkerPivot = 8,
    kMarkerCentre = 9,
    kMarkerInside = 10,
    kMarkerOutside = 11,
    kMarkerNone = 99,
};
using TStdTransformPoints = std::array<sFPos, 10>;

struct STransformKeys {
    bool shift = false, ctrl = false, alt = false;
};

// The largest shear the numeric entry takes, in radians (89 degrees): beyond it the frame runs off
// to infinity.
inline constexpr float kMaxTransformShear = 1.5533430f;
// Frame coordinates beyond this many pixels are refused: no paper is larger, and positions
// that large lose every fractional bit of a float.
inline constexpr float kMaxTransformCoord = 1.0e6f;

// One layer as the resamplers read it at level k: its level-k image, the level-k layer position
// of the paper origin (pixel (x, y) of the image is level position (x, y) - origin), and the
// opacity it is drawn with. key tells apart the sources whose captured pixels are kept; revision
// tells their content apart: pixels captured under another revision are read again.
struct STransformLayerSrc {
    const CBlockVMTC* image = nullptr;
    sPos origin{0, 0};
    uint32_t opacity = 255;
    int32_t key = -1;
    uint64_t revision = 0;
};
// The selection at the start of the transform at level k, in the same convention.
struct STransformMaskSrc {
    const CBlockVCH* image = nullptr;
    sPos origin{0, 0};
};

// The homography coefficients: sx = (A x + B y + C) / (G x + H y + 1), sy = (D x + E y + F) / (...).
struct SHomography {
    float A = 0, B = 0, C = 0, D = 0, E = 0, F = 0, G = 0, H = 0;
};

// Solutions of the inverse bilinear map; a missing one has -1 where it has no value.
struct SBilinearRoots {
    int32_t count = 0;  // 0 none, 1 first, 2 second, 3 both
    float ua = -1, va = -1, ub = -1, vb = -1;
};

class TSelectTransform {
public:
    explicit TSelectTransform(int32_t activeLayerIndex);
    ~TSelectTransform();
    TSelectTransform(const TSelectTransform&) = delete;
    TSelectTransform& operator=(const TSelectTransform&) = delete;

    // ---- setup ----
    // The selection takes part (its enabled rectangle on the paper is maskRect).
    void setSrcMask(const sRect& maskRect);
    // Lays the first frame on rect; with transTargetBoth the frame is laid on the selection's
    // rectangle given to setSrcMask. False for an empty rectangle or one beyond the coordinate
    // limit.
    bool setFirstParam(const sRect& rect, eTransformTarget target, const sSize& paperSize);

    // ---- queries ----
    bool isTransformSelect() const { return FIsTransformSelect; }
    eTransformTarget Target() const { return FTransformTarget; }
    eTransformType transformType() const { return FTransformType; }
    void setTransformType(eTransformType t) { FTransformType = t; }
    TTransformMarker markerTypeNow() const { return FMarkerTypeNow; }
    // The marker the next drag takes (the hit test sets it).
    void setMarkerTypeNow(TTransformMarker m) { FMarkerTypeNow = m; }
    TTransformMarker lastPressMarker() const { return FLastPressMarker; }
    void setLastPressMarker(TTransformMarker m) { FLastPressMarker = m; }
    float scaleW() const { return FScaleW; }
    float scaleH() const { return FScaleH; }
    float distortionH() const { return FDistortionH; }
    float distortionV() const { return FDistortionV; }
    float frameAngle() const { return FFrameAngle; }
    float lastOptAngle() const { return FLastOptAngle; }
    bool modifyOriginal() const { return FModify; }
    // A drag is under way (from its start to its end): the frame is shown by a first look.
    bool isDragging() const { return FDragging; }
    bool isSimpleMove() const { return FIsSimpleTrans; }
    void setSimpleMove(bool v) { FIsSimpleTrans = v; }
    eAntiAliasType AntiAliasType() const { return FAntiAliasType; }
    void setAntiAliasType(eAntiAliasType a) { FAntiAliasType = a; }
    uint16_t Perspective() const { return FPerspectiveRatio; }
    void SetPerspective(uint16_t value);
    int32_t activeLayerIndex() const { return FActiveLayerIndex; }
    const sSize& paperSize() const { return FPaperSize; }
    const TStdTransformPoints& ViewMarkerPoints() const { return FViewPoints; }
    const TStdTransformPoints& TransformPoints() const { return FTransPoints; }
    const TStdTransformPoints& FirstMarkerPoints() const { return FFirstPoints; }
    sFPos getViewMarkerPoint(int32_t i) const { return FViewPoints[size_t(i)]; }
    sFPos getFirstMarkerPoint(int32_t i) const { return FFirstPoints[size_t(i)]; }
    // FViewPoints[m] for 0-9; false for other codes.
    bool getMarkerPoints(int32_t markerType, sFPos& out) const;
    // 0 and 2, 1 and 3, 4 and 6, 5 and 7 swap; any other code gives kMarkerNone.
    static TTransformMarker getSymmetricMarker(TTransformMarker m);
    // -atan2 of the line from marker m2 to marker m1 of the frame shown; false when it has none.
    bool getCurAngle(TTransformMarker m1, TTransformMarker m2, float& angle) const;

    // ---- hit test ----
    void setMarkerTypeInPos(const sFPos& pos, float distance);

    // ---- editing ----
    void saveTransStartPoints();
    void dragStart(const sFPos& pos);
    // One pointer move with the modifier keys held at that moment.
    void transform(const sFPos& pos, STransformKeys keys = {});
    void dragEnd();
    // The frame moved by whole pixels (the arrow keys); the document ends the drag afterwards.
    void setTransformOfs(const sPos& ofs);
    // Numeric entry: scale (dx, dy in percent), rotation (angle, absolute, radians), pivot (dx,
    // dy), shear (dx horizontal, dy vertical angle, radians). False, nothing changed, for a
    // value that cannot be applied (a scale of 0 %, a non-finite value, a shear of 89 degrees or
    // more, a pivot beyond the coordinate limit).
    bool changeTransformParam(eTransformType activeType, float dx, float dy, float angle);
    void calcTransformParam();
    // Quarter, half and three-quarter turns of the frame about the pivot.
    void rotate90() { rotateBy(kHalfPi); }
    void rotate180() { rotateBy(kPi); }
    void rotate270() { rotateBy(-kHalfPi); }
    void flipHorizontal();
    void flipVertical();
    // Replay: the four view corners of an older recording.
    void setTransformPoints(const sFPos& topLeft, const sFPos& topRight, const sFPos& bottomRight,
                            const sFPos& bottomLeft);
    // Replay and apply: V and T take the first n points (n at most 10).
    void setTransformPoints(const sFPos* points, int32_t n);

    // ---- update rectangles (paper pixels) ----
    // The first frame and the current one, rounded outward.
    void getAllUpdateRect(sRect& r) const;
    void calcTransformRect(sRect& r) const;
    void calcFirstRect(sRect& r) const;
    sBox getUpdateBox() const { return FLastUdtBox; }
    static sBox getUpdateBox(const sBox& nowBox, const sBox& lastBox);
    void setLastUpdateBox(const sBox& b) { FLastUdtBox = b; }
    // The rounded corner bounds of the frame shown (x0, y0, x1, y1 of roundHalfAway).
    sRect calcPointsBounds() const { return calcPointsBounds(FViewPoints); }
    // The same rounded outward: floor of the smallest, ceil of the largest coordinate.
    sRect calcOuterBounds() const;

    // ---- mapping (select_transform_map.cpp) ----
    bool transformPointsIsConvex() const;
    bool calcHomographyParam(int32_t k, SHomography& h) const;
    // The source position of destination point (x, y) at level k as the caches store it; NaN
    // components when it has none.
    sFPos mapPoint(int32_t k, float x, float y) const;

    // ---- resamplers ----
    // dst pixel (x, y) is level-k position (x + dstOrg.x, y + dstOrg.y); box is in level
    // coordinates. The short forms draw the preview at any level through put (destination
    // pixel, colour, coverage); they draw nothing where memory runs short. The area integration
    // works at level 0 alone: with quick the nearest sample stands in for it at any level (a first
    // look that the finer picture replaces), without it such a level gets nothing.
    void TransformLayer(CDibCore& dst, sPos dstOrg, const STransformLayerSrc& src, const sBox& box, int32_t k,
                        fptrPixelPut4core put, bool quick = false);
    // Makes ready what TransformLayer (mask nullptr) or TransformLayerWithMask reads to draw box
    // of level k from src, so that parts of the box may then be drawn on several threads at once:
    // each only reads. False when memory ran short.
    bool prepareLayer(const STransformLayerSrc& src, const STransformMaskSrc* mask, const sBox& box, int32_t k,
                      bool quick);
    void TransformLayerWithMask(CDibCore& dst, sPos dstOrg, const STransformLayerSrc& src,
                                const STransformMaskSrc& mask, const sBox& box, int32_t k, fptrPixelPut4core put,
                                bool quick = false);
    // The transformed selection of level k into box of dst (the whole channel for box nullptr),
    // nearest sample: the marching ants. dst outside the box is left as it is.
    void CopyTransformMask(TChannel& dst, const sBox* box, int32_t k, const STransformMaskSrc& mask);
    // The apply step, level 0: destination pixel (i, j) stands for paper position (i + shiftX,
    // j + shiftY). Each false when memory ran short (dst is then incomplete). Row bands are made on
    // several threads, each with the source positions of its own rows: a picture comes out the same
    // whatever the thread count. CopyTransformImage takes the pixels the finer picture already made
    // at level 0; a pixel of the frame that takes nothing from the source is transparent white there
    // (the colour the document clears dst with).
    bool CopyTransformMask(TChannel& dst, const sBox& box, int32_t shiftX, int32_t shiftY,
                           const STransformMaskSrc& mask);
    bool CopyTransformImage(TMTC& dst, const sBox& box, int32_t shiftX, int32_t shiftY,
                            const STransformLayerSrc& src);
    bool CopyTransformImageWithMask(TMTC& dst, const sBox& box, int32_t shiftX, int32_t shiftY,
                                    const STransformLayerSrc& src, const STransformMaskSrc& mask);
    // The same three in one pass on one thread, over the source positions of the whole frame: the
    // form the banded ones are held to.
    bool CopyTransformMaskReference(TChannel& dst, const sBox& box, int32_t shiftX, int32_t shiftY,
                                    const STransformMaskSrc& mask);
    bool CopyTransformImageReference(TMTC& dst, const sBox& box, int32_t shiftX, int32_t shiftY,
                                     const STransformLayerSrc& src);
    bool CopyTransformImageWithMaskReference(TMTC& dst, const sBox& box, int32_t shiftX, int32_t shiftY,
                                             const STransformLayerSrc& src, const STransformMaskSrc& mask);
    // How many level-0 pixels the area integration has worked out for this transform, for the
    // finer picture and the apply together: what one made the other takes.
    int64_t integratedPixels() const;
    // Forgets the pixels captured from the sources (the layers changed under the transform).
    void releaseCaptures();

    // ---- replay of the older recorded transforms (select_transform_replay.cpp) ----
    // The selection rows inside b moved unchanged (a frame that was only moved), or resampled by
    // nearest sample through the inverse bilinear map of the frame; src is the captured selection
    // of srcSize, dst the document-sized result.
    void simpleMoveMask(const TChannel& src, TChannel& dst, const sRect& b) const;
    void transformMaskChannel(const TChannel& src, TChannel& dst, const sRect& b) const;
    // The captured pixels (a one-pixel transparent border around them) written into dst with
    // the frame moved by ofs: a whole-pixel move composited over dst, or the resampled frame
    // overwriting it. False when nothing was written.
    bool simpleMoveImage(CBlockVMTC& dst, const TMTC& src, const sPos& ofs) const;
    bool transformImage(CBlockVMTC& dst, const TMTC& src, const sPos& ofs, bool aa) const;

    // ---- shared arithmetic, public for the tests ----
    static int32_t roundHalfAway(float v);
    static bool lineIntersection(const sFPos& P, const sFPos& Q, const sFPos& R, const sFPos& S, sFPos& out);
    static SBilinearRoots solveBilinearInt(const sPos& e, const sPos& f, const sPos& g, const sPos& d21,
                                           const sPos& d23, const sPos& q);
    // Gauss-Jordan inversion with partial pivoting; false for a singular matrix.
    static bool invertMatrix8(double a[8][8]);

    static constexpr float kPi = 3.14159265358979f;
    static constexpr float kHalfPi = 1.57079632679490f;

private:
    // ---- editing steps (select_transform.cpp) ----
    static void calcEdgeMidpoints(TStdTransformPoints& s);
    static sFPos calcFrameCentre(const TStdTransformPoints& s);
    static sFPos rotateScalePoint(const sFPos& p, const sFPos& c, float sx, float sy, float a);
    void rotateFrame(const TStdTransformPoints& set, const sFPos& c, float a);
    static sRect calcPointsBounds(const TStdTransformPoints& s);
    void calcVanishingPoints();
    bool getAngle(float& angle, const sFPos& pos) const;
    bool isInsideFrame(const sFPos& pos) const;
    void updateViewPoints();
    void addMoveDelta(float dx, float dy);
    void moveAnchor(const sFPos& pos);
    void rotateBy(float turn);
    void scaleFrame(const TStdTransformPoints& from, TStdTransformPoints& to, const sFPos& c, float sx, float sy);
    TStdTransformPoints skewFrame(const TStdTransformPoints& from, float h, float v) const;
    void flipFrame(bool horizontal);
    void invalidateCaches();

    // ---- handle constraints (select_transform_handles.cpp) ----
    void dragMarker(float dx, float dy, STransformKeys keys);
    bool moveCorner(int32_t k, int32_t o, bool ctrl, float dx, float dy);
    bool moveEdge(int32_t k, int32_t o, bool ctrl, float dx, float dy);
    bool keepProportion(float& dx, float& dy, bool alt) const;
    // 1: zoomed, stop; 0: (ox, oy) set for the opposite edge; -1: nothing to do.
    int32_t altDragScale(float dx, float dy, bool shift, bool ctrl, float& ox, float& oy);
    bool slideAlongEdge(float& dx, float& dy) const;
    sFPos dragPivot() const;

    // ---- mapping state (select_transform_map.cpp) ----
    // Source positions of the corner points box.x0..box.x1, box.y0..box.y1 (inclusive) at level k.
    struct SPosCache {
        int32_t k = -1;
        // Positions as the integration reads them (rows grown from the frame's left edge), or a
        // first look's, each point taken on its own.
        bool exact = true;
        sRect box{0, 0, -1, -1};
        size_t stride = 0;
        std::vector<sFPos> pos;
        const sFPos& at(int32_t x, int32_t y) const { return pos[size_t(y - box.y0) * stride + size_t(x - box.x0)]; }
        bool holds(int32_t x, int32_t y) const { return x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1; }
        // The corners of pixel (x, y), top left, top right, bottom left, bottom right; false where
        // they are not all held.
        bool corners(int32_t x, int32_t y, sFPos qs[4]) const
        {
            if (!holds(x, y) || !holds(x + 1, y + 1)) return false;
            qs[0] = at(x, y), qs[1] = at(x + 1, y), qs[2] = at(x, y + 1), qs[3] = at(x + 1, y + 1);
            return true;
        }
    };
    // The pixels of one source at one level: base holds its bounds R (level positions; empty
    // when nothing has alpha), split the selection over them. At level 0 without the selection,
    // made holds the squares of the transformed source the area integration has made for the
    // frame as it is (key: SquareKey), each kMadeSquare pixels a side, as the apply writes them.
    struct SCapture {
        int32_t key = -1, k = -1;
        uint64_t revision = 0;
        const CBlockVMTC* image = nullptr;
        const CBlockVCH* mask = nullptr;
        sPos origin{0, 0}, maskOrigin{0, 0};
        bool withMask = false;
        sRect R{0, 0, 0, 0};
        TMTC base;
        TChannel split;
        std::unordered_map<int64_t, std::unique_ptr<sBGRA[]>> made;
    };
    // The positions of level k for the pixels given (nullptr: the whole frame), filled anew only
    // where the cache does not hold them; exact ones for the integration.
    SPosCache& ensureCache(bool grid, int32_t k, const sRect* pixels = nullptr, bool exact = true);
    // box: the corners to fill; rowStart: where the integration's rows begin.
    void fillCache(SPosCache& c, int32_t k, const sRect& box, int32_t rowStart, bool exact);
    // Whether positions at level k grow along a row (a frame that is no parallelogram).
    bool rowsAccumulate(int32_t k) const;
    // The nearest sample of every pixel of b (within the frame's bounds) through put.
    static void drawNearest(CDibCore& dst, sPos dstOrg, const SCapture& cap, const SPosCache& cache, const sRect& b,
                            uint32_t opacity, fptrPixelPut4core put);
    // The integrated pixels of b at level 0 (within the frame's bounds) through put: the squares
    // kept, or made here for this drawing alone where none is kept.
    void drawMade(CDibCore& dst, sPos dstOrg, const SCapture& cap, const sRect& b, uint32_t opacity,
                  fptrPixelPut4core put) const;
    SCapture* captureLayer(const STransformLayerSrc& src, int32_t k, bool withMask, const STransformMaskSrc* mask);
    // Makes and keeps the squares of cap (level 0, no selection) that hold pixels of r (level-0
    // pixels) and are not made yet, on several threads.
    void makeSquares(SCapture& cap, const sRect& r);
    const TChannel* captureMask(const STransformMaskSrc& mask, int32_t k, sRect& area);

    bool FIsTransformSelect = false;
    TStdTransformPoints FViewPoints{};
    TStdTransformPoints FTransPoints{};
    TStdTransformPoints FFirstPoints{};
    TStdTransformPoints FDragStartTransPoints{};
    eTransformType FTransformType = TRANSFORM_NONE;
    TTransformMarker FLastPressMarker = kMarkerNone;
    float FScaleW = 100.0f, FScaleH = 100.0f;
    int32_t FFirstWidth = 0, FFirstHeight = 0;
    sBox FLastUdtBox{0, 0, 0, 0};
    float FDistortionH = 0.0f, FDistortionV = 0.0f;
    TTransformMarker FMarkerTypeNow = kMarkerNone;
    float FFrameAngle = 0.0f;
    float FLastAngle = 0.0f;
    float FLastOptAngle = 0.0f;
    float FRotateAngle = 0.0f;
    bool FIsMovedAnchor = false;
    float FMoveDx = 0.0f, FMoveDy = 0.0f;
    sFPos FVanishingPoint1{0, 0}, FVanishingPoint2{0, 0};
    bool FHasVanishingPoint1 = false, FHasVanishingPoint2 = false;
    TTransformMarker FMarkerTypeOnAnchor = kMarkerCentre;
    sFPos FDatumPos{0, 0}, FLastDatumPos{0, 0};
    sFPos FDragStartPos{0, 0}, FLastDragPos{0, 0};
    sRect FMaskRect{0, 0, 0, 0};
    int32_t FActiveLayerIndex;
    bool FModify = false;
    bool FDragging = false;
    bool FIsSimpleTrans = true;
    eTransformTarget FTransformTarget = transTargetLayer;
    eAntiAliasType FAntiAliasType = aatIntegration;
    uint16_t FPerspectiveRatio = 100;
    sSize FPaperSize{0, 0};

    // Source positions per level: the preview's layout covers the quad box clamped to the paper,
    // the apply step's the whole quad box; they never share an array.
    std::array<std::unique_ptr<SPosCache>, 5> FGridCache;
    std::unique_ptr<SPosCache> FQuadCache;
    // Pixels captured from the sources, per source and level.
    std::vector<std::unique_ptr<SCapture>> FCaptures;
    std::atomic<int64_t> FIntegrated{0};
    // Pixels of the squares made and kept, all captures together.
    int64_t FMadePixels = 0;
};
