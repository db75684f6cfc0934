// The perspective ruler (one, two or three vanishing points): horizon, guide lines, floor and
// walls in three copies (committed, working, view), its layouts, hit test, edit commands and
// edit rules, stroke and shape snapping, and its overlay drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "aids/ruler_data.h"
#include "image/geometry.h"

class TMTC;

struct SControlPoint {
    sFPos pos{0.0f, 0.0f};
    bool isActive = false;  // under the pointer or being dragged

    bool operator==(const SControlPoint&) const = default;
};

struct SPersLineData {
    SControlPoint movePoint, rotPoint1, rotPoint2;
    float angle = 0.0f;
    uint32_t color = 0xFF000000u;
    bool visible = true;

    bool operator==(const SPersLineData&) const = default;
};

struct SVanishingPoint {
    SControlPoint vanishingPoint;
    SPersLineData persLine1, persLine2;
    bool isSnap = false;

    bool operator==(const SVanishingPoint&) const = default;
};

using TArrayVanishingPoint = std::vector<SVanishingPoint>;

struct SPersGridData {
    SControlPoint floorPoint1, floorPoint2, floorPoint3, floorPoint4;
    SControlPoint heightPoint1, heightPoint2, widthPoint, horizonLevel, groundLevel;
    uint32_t floorColor = 0xFF67C764u, wall1Color = 0xFFFCA23Cu, wall2Color = 0xFF75ADD1u;
    bool floorVisible = true, wall1Visible = true, wall2Visible = true;
    float screenDistance = 0.0f;

    // Floor corner k (1..4).
    sFPos& floor(int k) { return (&floorPoint1)[k - 1].pos; }
    const sFPos& floor(int k) const { return (&floorPoint1)[k - 1].pos; }
    bool operator==(const SPersGridData&) const = default;
};

// The plane snapping is limited to: none, or one of these.
enum TPersSnapState : uint8_t { pssFloor = 1, pssWall1 = 2, pssWall2 = 4 };
using TPersSnapStateSet = uint8_t;

// Modifier keys and the double click of a pointer event.
enum TShiftFlag : uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssDouble = 8 };
using TShiftState = uint8_t;

// Edit commands: which control point a drag moves.
enum TPersEditCommand : int32_t {
    pecNone = 0,
    pecEyePoint = 1,
    pecEyeRot1 = 2,
    pecEyeRot2 = 3,
    pecVanishing = 4,
    pecLine1Handle = 5,
    pecLine1Rot1 = 6,
    pecLine1Rot2 = 7,
    pecLine2Handle = 8,
    pecLine2Rot1 = 9,
    pecLine2Rot2 = 10,
    pecFloor1 = 11,  // .. 14
    pecHeight1 = 15,
    pecHeight2 = 16,
    pecWidth = 17,
    pecHorizonLevel = 18,
    pecGroundLevel = 19,
    pecEyeAngleReset = 20,
    pecEyeAngle = 21,
    pecFloor1Ctrl = 22,  // .. 25
};

// The 214-byte body a document file stores for a perspective ruler.
inline constexpr size_t kPersBodySize = 214;

class TPerspectiveData : public TRulerData {
public:
    explicit TPerspectiveData(bool initialRuler);
    TPerspectiveData(const TPerspectiveData& obj);

    // ---- layouts and copies ----
    void initOnePointParam(const sRect& r);
    void initTwoPointParam(const sRect& r);
    void initThreePointParam(const sRect& r);
    void initViewData(bool isEditing);
    void initTmpViewData(int32_t rulerType);
    void setPaperToViewAngle(bool isEditing);
    void prepareMovePoint();
    void completeMovePoint();
    void copyAll(const TPerspectiveData& src);
    void setVanishingLength(int32_t len);
    void setActiveStatusAll(bool status);
    void setLineOpacityAll(int32_t alpha);
    void setEyeLevelColor(uint32_t col);
    void setVanishingsColor(int32_t idx, uint32_t col);
    void setFloorColor(uint32_t col);
    void setWall1Color(uint32_t col);
    void setWall2Color(uint32_t col);
    void setFloorVisible(bool vis);
    void setWall1Visible(bool vis);
    void setWall2Visible(bool vis);
    // The document window's view transform: paper pixels to window pixels and back.
    using PointMap = std::function<sFPos(const sFPos&)>;
    // View positions from the working (isEditing) or committed copy, through toView.
    void fillViewPositions(bool isEditing, const PointMap& toView);
    // The derived view handles (rotation handles, horizon and ground level) into the committed copy.
    void mapViewHandlesToPaper(const PointMap& toPaper);

    // ---- stored body ----
    void writeBody(uint8_t* out) const;  // kPersBodySize bytes
    // Fills a ruler of the given kind (1..3) from a body; false for a short body or a kind that
    // is not perspective. Sets the kind, the array lengths and the working and view copies.
    bool readBody(const uint8_t* in, size_t n, int32_t rulerType);

    // ---- hit test and edit commands ----
    void calcRelativeControlPoint();
    bool isInsideControlPoints(const sPos* pos);
    void getEditCommand(int32_t& idx, int32_t& command, TShiftState shift) const;
    static bool isFloorCommand(int32_t command);

    // ---- edit rules ----
    sFPos getCorrectpos(const sFSize& moveVal, int32_t idx, int32_t command, TShiftState shift) const;
    void getCorrectposFLoor(sFPos* floor1, sFPos* floor2, sFPos* floor3, sFPos* floor4, const sFSize& moveVal,
                            int32_t command, TShiftState shift);
    void movePoint(const sFPos& pos, int32_t idx, int32_t command);
    void movePointFloor(const sFPos& floor1, const sFPos& floor2, const sFPos& floor3, const sFPos& floor4,
                        int32_t command);
    void rotEyeLevel(float angle, int32_t cmd);
    void initEyeLevelAngle() { rotEyeLevel(0.0f, pecEyeAngleReset); }
    // Diagonal vanishing point of the floor from the committed or the working copy.
    bool diagonalVanishing(bool working, sFPos& out) const;

    // ---- snapping ----
    void setSnapMode(bool floor, bool wall1, bool wall2);
    static bool canSnap(const sPos* pos1, const sPos* pos2);
    void setSnapPaint(const sFPos* pos1, const sFPos* pos2, float viewRad, bool viewFlip);
    void snapPaint(const sFPos* pos1, sFPos* pos2, float viewRad, bool useViewPos, bool viewFlip) const;
    bool checkCanSnapBox(float sa, float ea, bool& horizon, bool& vertical) const;
    void setSnapBox(const sFPos* pos1, const sFPos* pos2);
    void snapBox(const sFPos* pos1, const sFPos* pos2, sFPos* p1, sFPos* p2, sFPos* p3, sFPos* p4) const;
    TPersSnapStateSet snapState() const { return FSnapState; }

    // ---- drawing ----
    bool drawPers(TMTC& dst, float viewRad, float viewScale, bool viewFlip, bool isShowCp);

    // Committed copy.
    SPersLineData FEyeLevel;
    TArrayVanishingPoint FVanishingPoints;
    SPersGridData FGridPoint;
    bool FIsSnapEyeHorizon = false;
    bool FIsSnapEyeVetical = false;
    bool FSnapBoxHoriozon = false;
    bool FSnapBoxVertical = false;
    TPersSnapStateSet FSnapState = 0;
    // Working copy.
    SPersLineData FTmpEyeLevel;
    TArrayVanishingPoint FTmpVanishings;
    SPersGridData FTmpGridPoint;
    bool FLockHeight = false;
    // View copy, window pixels.
    SPersLineData FViewEyeLevel;
    TArrayVanishingPoint FViewVanishings;
    SPersGridData FViewGridPoint;
    float FCanvasViewRad = 0.0f;
    float FCanvasViewScale = 1.0f;
    bool FCanvasFlipHorizon = false;

private:
    void layoutVanishing(const sRect& r, int kind);
    void layoutGrid(const sRect& r);
    void copyViewFromWorking();
    // Edit rule helpers.
    void heightKeepPlace();
    void widthKeepRatio();
    void widthLimit(sFPos& p) const;
    bool heightLimit(sFPos& p, int32_t command, TShiftState shift) const;
    void cornerLimit(sFPos& t, int k, int32_t command) const;
    void modifierConstraint(const sFPos& S, sFPos& T, int32_t command, TShiftState shift) const;
    bool floorValid() const;
    void rotateWorking(float e);
    void reaim(SVanishingPoint& v, SPersLineData& line, const sFPos& q) const;
    // Drawing helpers.
    void drawFloorAndWall(TMTC& dst, int i);
    float cellSize(int i, const std::vector<sFPos>& base) const;
    void drawMarkers(TMTC& dst);
};
