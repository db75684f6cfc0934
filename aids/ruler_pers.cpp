/*
 * Keeps a perspective ruler's geometry in three copies, lays it out, stores it and finds the
 * control point under the pointer. A layout or a stored body fills the committed copy, which is
 * then copied to the working one. Angles, colours and visibility go on to the view copy, while its
 * positions come from fillViewPositions in window pixels. Hit testing works on the view copy and
 * mirrors its marks into the committed one. prepareMovePoint must then carry those marks into the
 * working copy, where getEditCommand reads them. completeMovePoint ends an edit by writing the
 * working copy back.
 */
#include "aids/ruler_pers.h"

#include <cmath>
#include <cstring>

#include "aids/ruler_math.h"

using namespace ruler_math;

namespace {

// Both distances are in window pixels and are applied to view positions, so the handles stay
// equally far from their anchors at every zoom.
constexpr float kRotHandleDist = 37.0f;
constexpr float kLevelHandleDist = 17.0f;

void SetPointOnly(SControlPoint& c, const sFPos& p)
{
    c.pos = p;
    c.isActive = false;
}

// Starts from a default line, so the angle returns to 0, the colour to opaque black and the line
// to visible. The rotation handles sit on the move handle until mapViewHandlesToPaper gives them
// real places.
void InitEyeLevel(SPersLineData& l, const sFPos& eye)
{
    l = SPersLineData{};
    SetPointOnly(l.movePoint, eye);
    l.rotPoint1 = l.movePoint;
    l.rotPoint2 = l.movePoint;
}

// The handle starts d to the right of the vanishing point and is turned about it by the angle, so
// handle and angle describe the same line through v. Anything set earlier in l, colour and
// visibility included, is reset.
void InitLine(SPersLineData& l, const sFPos& v, float d, float angle)
{
    l = SPersLineData{};
    l.angle = angle;
    SetPointOnly(l.movePoint, Rotated({v.x + d, v.y}, v, angle));
    l.rotPoint1 = l.movePoint;
    l.rotPoint2 = l.movePoint;
}

template <class F>
void ForEachPoint(SPersLineData& l, F f)
{
    f(l.movePoint);
    f(l.rotPoint1);
    f(l.rotPoint2);
}

template <class F>
void ForEachPoint(SVanishingPoint& v, F f)
{
    f(v.vanishingPoint);
    ForEachPoint(v.persLine1, f);
    ForEachPoint(v.persLine2, f);
}

// Walks the nine control points by address, from floorPoint1 to groundLevel. SPersGridData must
// keep them declared consecutively and in this order. The same holds for floor(k), the corner
// loops and the flag mirroring in the hit test.
template <class F>
void ForEachPoint(SPersGridData& g, F f)
{
    for (SControlPoint* c = &g.floorPoint1; c <= &g.groundLevel; ++c)
        f(*c);
}

void PutPos(uint8_t* p, const sFPos& q)
{
    PutF32(p, q.x);
    PutF32(p + 4, q.y);
}

}  // namespace

// The kind stays unknown and the vanishing arrays stay empty until a layout or readBody sets them.
TPerspectiveData::TPerspectiveData(bool initialRuler) : TRulerData(typeRulerUnknown, initialRuler) {}

// copyAll covers the three geometry copies. The snap flags, FLockHeight and the canvas view fields
// are not taken over and start from their default values.
TPerspectiveData::TPerspectiveData(const TPerspectiveData& obj) : TRulerData(obj) { copyAll(obj); }

// ---- layouts ----

void TPerspectiveData::layoutVanishing(const sRect& r, int kind)
{
    // Writes the committed horizon and vanishing points. It must run before layoutGrid, which
    // reads FRulerType, the eye point and FVanishingPoints[0], and also [1] for two or three
    // points.
    const float x0 = float(r.x0), y0 = float(r.y0);
    const float w = float(r.x1 - r.x0), h = float(r.y1 - r.y0);
    FRulerType = TRulerType(kind);
    // With one point the horizon's handle lies at 3/5 of the width and the vanishing point at 1/2,
    // both at a tenth of the height, so the two handles do not coincide. With more points the
    // horizon's handle is at the centre, between the first two vanishing points.
    sFPos eye = kind == 1 ? sFPos{x0 + 3.0f * w / 5.0f, y0 + h / 10.0f} : sFPos{x0 + w / 2.0f, y0 + h / 2.0f};
    InitEyeLevel(FEyeLevel, eye);
    FViewEyeLevel.color = 0xFF000000u;
    FVanishingPoints.assign(size_t(kind), SVanishingPoint{});
    auto setVp = [&](int i, const sFPos& v, float d, float a1, float a2) {
        SVanishingPoint& vp = FVanishingPoints[size_t(i)];
        SetPointOnly(vp.vanishingPoint, v);
        InitLine(vp.persLine1, v, d, a1);
        InitLine(vp.persLine2, v, d, a2);
        vp.isSnap = false;
    };
    const sFPos top{x0 + w / 2.0f, y0 + h / 10.0f};
    if (kind == 1) {
        setVp(0, top, w / 10.0f, 1.8325957f, 1.3089969f);
        return;
    }
    // The angles are 60 and 15 degrees on the left and their mirror images, 120 and 165, on the
    // right, so the guide lines cross between the two points. For a width of 1000 the points stand
    // at 200 and 800 from the left edge, each with handles 200 away.
    setVp(0, {x0 + w / 5.0f, eye.y}, w / 5.0f, 1.0471976f, 0.2617994f);
    setVp(1, {x0 + 4.0f * w / 5.0f, eye.y}, w / 5.0f, 2.0943952f, 2.8797932f);
    if (kind == 3)
        setVp(2, top, w / 10.0f, 1.8325957f, 1.3089969f);
}

void TPerspectiveData::layoutGrid(const sRect& r)
{
    // Derives floor, height and width handles from the committed horizon and guide lines. The grid
    // is reset first, so colours and visibility return to their defaults, and a corner that is not
    // solved stays at the origin.
    const float h = float(r.y1 - r.y0);
    SPersGridData& g = FGridPoint;
    g = SPersGridData{};
    const sFPos eye = FEyeLevel.movePoint.pos;
    const SVanishingPoint& v0 = FVanishingPoints[0];
    auto line1 = [](const SVanishingPoint& v) { return v.persLine1.movePoint.pos; };
    auto line2 = [](const SVanishingPoint& v) { return v.persLine2.movePoint.pos; };
    const sFPos V0 = v0.vanishingPoint.pos;
    // Corners are solved in order; a parallel pair stops there and leaves the rest as they were.
    [&] {
        if (FRulerType == typeRulerPersOne) {
            // The near and far floor edges are horizontals cut by the two guide lines. With a
            // height of 1000 from y 0 the eye is at 100, the near edge at 900 and the far edge at
            // 300. Corners 1 and 2 are near, 3 and 4 far.
            const float yNear = eye.y + 4.0f * h / 5.0f, yFar = eye.y + h / 5.0f;
            const sFPos n0{eye.x, yNear}, n1{eye.x + 10.0f, yNear}, f0{eye.x, yFar}, f1{eye.x + 10.0f, yFar};
            if (!MeetKeep(g.floorPoint1.pos, n0, n1, V0, line1(v0)) || !MeetKeep(g.floorPoint2.pos, n0, n1, V0, line2(v0)) ||
                !MeetKeep(g.floorPoint3.pos, f0, f1, V0, line1(v0)) || !MeetKeep(g.floorPoint4.pos, f0, f1, V0, line2(v0)))
                return;
        } else {
            const SVanishingPoint& v1 = FVanishingPoints[1];
            const sFPos V1 = v1.vanishingPoint.pos;
            // Each corner is the crossing of one guide line from each of the first two points. In
            // the default layout of width 1000, the two steep lines meet about 520 from the eye
            // level (corner 1) and the two shallow ones about 80 from it (corner 4).
            if (!MeetKeep(g.floorPoint1.pos, V0, line1(v0), V1, line1(v1)) ||
                !MeetKeep(g.floorPoint2.pos, V0, line2(v0), V1, line1(v1)) ||
                !MeetKeep(g.floorPoint3.pos, V0, line1(v0), V1, line2(v1)) ||
                !MeetKeep(g.floorPoint4.pos, V0, line2(v0), V1, line2(v1)))
                return;
        }
    }();
    const sFPos f1 = g.floorPoint1.pos;
    // Both height handles start at the same place, a third of the height above corner 1. The width
    // handle gets a provisional place here, which remains if the crossing below cannot be solved.
    g.heightPoint1.pos = {f1.x, f1.y - h / 3.0f};
    g.heightPoint2.pos = g.heightPoint1.pos;
    g.widthPoint.pos = {f1.x, f1.y - h / 5.0f};
    if (FRulerType == typeRulerPersOne) {
        // The width handle goes a fifth of the way from the near edge to the far one, on the line
        // from the middle of the near edge to the vanishing point. With edges at 900 and 300 its y
        // is 900 - 600 / 5 = 780.
        const float y = f1.y - (f1.y - g.floorPoint3.pos.y) / 5.0f;
        const sFPos mid{(f1.x + g.floorPoint2.pos.x) / 2.0f, f1.y};
        MeetKeep(g.widthPoint.pos, {0.0f, y}, {10.0f, y}, mid, V0);
    } else {
        // With two or three points the width handle lies on the floor's diagonal through corner 1,
        // at the provisional height. If the diagonal's vanishing point cannot be found, the
        // midpoint between the first two points stands in for it.
        sFPos D;
        if (!diagonalVanishing(false, D))
            D = {(V0.x + FVanishingPoints[1].vanishingPoint.pos.x) / 2.0f, V0.y};
        // Two equal points give no direction for the line, so D is shifted off the corner before
        // the crossing is solved.
        if (D == f1)
            D.y += 10.0f * std::cos(-FTmpEyeLevel.angle);
        const sFPos w = g.widthPoint.pos;
        MeetKeep(g.widthPoint.pos, w, {w.x + 10.0f, w.y}, f1, D);
    }
    // Signed: it is negative when corner 1 lies below the eye. For one point and a height of 1000
    // it is (100 - 900) / 2 = -400.
    g.screenDistance = (eye.y - f1.y) / 2.0f;
}

namespace {
// Brings the other two copies in line with a new layout. The view array is resized explicitly
// because initViewData can lengthen it but not shorten it, and a previous kind may have had more
// points.
void FinishLayout(TPerspectiveData& p)
{
    p.FTmpEyeLevel = p.FEyeLevel;
    p.FTmpVanishings = p.FVanishingPoints;
    p.FTmpGridPoint = p.FGridPoint;
    p.FViewVanishings.resize(p.FVanishingPoints.size());
    p.initViewData(false);
}
}  // namespace

void TPerspectiveData::initOnePointParam(const sRect& r)
{
    layoutVanishing(r, 1);
    layoutGrid(r);
    FinishLayout(*this);
}

void TPerspectiveData::initTwoPointParam(const sRect& r)
{
    layoutVanishing(r, 2);
    layoutGrid(r);
    FinishLayout(*this);
}

void TPerspectiveData::initThreePointParam(const sRect& r)
{
    layoutVanishing(r, 3);
    layoutGrid(r);
    FinishLayout(*this);
}

// ---- copies ----

void TPerspectiveData::initViewData(bool isEditing)
{
    // Copies angles, colours and visibility but no positions: the view copy holds window pixels,
    // which need the transform passed to fillViewPositions. With isEditing the source is the
    // working copy, which is how a previewed colour reaches the view.
    const SPersLineData& eye = isEditing ? FTmpEyeLevel : FEyeLevel;
    const TArrayVanishingPoint& vps = isEditing ? FTmpVanishings : FVanishingPoints;
    const SPersGridData& g = isEditing ? FTmpGridPoint : FGridPoint;
    FViewEyeLevel.angle = eye.angle;
    FViewEyeLevel.color = eye.color;
    FViewEyeLevel.visible = eye.visible;
    if (FViewVanishings.size() < FVanishingPoints.size())
        FViewVanishings.resize(FVanishingPoints.size());
    for (size_t i = 0; i < FVanishingPoints.size() && i < vps.size(); ++i) {
        auto copyLine = [](SPersLineData& d, const SPersLineData& s) {
            d.angle = s.angle;
            d.color = s.color;
            d.visible = s.visible;
        };
        copyLine(FViewVanishings[i].persLine1, vps[i].persLine1);
        copyLine(FViewVanishings[i].persLine2, vps[i].persLine2);
    }
    FViewGridPoint.floorColor = g.floorColor;
    FViewGridPoint.wall1Color = g.wall1Color;
    FViewGridPoint.wall2Color = g.wall2Color;
    FViewGridPoint.floorVisible = g.floorVisible;
    FViewGridPoint.wall1Visible = g.wall1Visible;
    FViewGridPoint.wall2Visible = g.wall2Visible;
}

void TPerspectiveData::initTmpViewData(int32_t rulerType)
{
    // Discards whatever the working copy held. The kind's value doubles as the number of vanishing
    // points, so it can size the view array directly; another kind leaves that length alone.
    FTmpEyeLevel = FEyeLevel;
    FTmpVanishings = FVanishingPoints;
    FTmpGridPoint = FGridPoint;
    if (IsPerspectiveRuler(rulerType))
        FViewVanishings.resize(size_t(rulerType));
    initViewData(false);
}

void TPerspectiveData::setPaperToViewAngle(bool isEditing)
{
    // The angles remain paper angles here. View rotation and mirroring are added by ViewDir when
    // directions are needed, so adding them here as well would apply them twice.
    const SPersLineData& eye = isEditing ? FTmpEyeLevel : FEyeLevel;
    const TArrayVanishingPoint& vps = isEditing ? FTmpVanishings : FVanishingPoints;
    FViewEyeLevel.angle = eye.angle;
    for (size_t i = 0; i < FViewVanishings.size() && i < vps.size(); ++i) {
        FViewVanishings[i].persLine1.angle = vps[i].persLine1.angle;
        FViewVanishings[i].persLine2.angle = vps[i].persLine2.angle;
    }
}

void TPerspectiveData::fillViewPositions(bool isEditing, const PointMap& toView)
{
    // Maps the points that belong to the geometry. Rotation, horizon level and ground level
    // handles are left out because calcRelativeControlPoint places them at fixed window distances
    // from the points mapped here, so it has to run afterwards.
    const SPersLineData& eye = isEditing ? FTmpEyeLevel : FEyeLevel;
    const TArrayVanishingPoint& vps = isEditing ? FTmpVanishings : FVanishingPoints;
    const SPersGridData& g = isEditing ? FTmpGridPoint : FGridPoint;
    FViewEyeLevel.movePoint.pos = toView(eye.movePoint.pos);
    FViewVanishings.resize(vps.size());
    for (size_t i = 0; i < vps.size(); ++i) {
        FViewVanishings[i].vanishingPoint.pos = toView(vps[i].vanishingPoint.pos);
        FViewVanishings[i].persLine1.movePoint.pos = toView(vps[i].persLine1.movePoint.pos);
        FViewVanishings[i].persLine2.movePoint.pos = toView(vps[i].persLine2.movePoint.pos);
    }
    for (int k = 1; k <= 4; ++k)
        FViewGridPoint.floor(k) = toView(g.floor(k));
    FViewGridPoint.heightPoint1.pos = toView(g.heightPoint1.pos);
    FViewGridPoint.heightPoint2.pos = toView(g.heightPoint2.pos);
    FViewGridPoint.widthPoint.pos = toView(g.widthPoint.pos);
}

void TPerspectiveData::mapViewHandlesToPaper(const PointMap& toPaper)
{
    // The reverse path for the derived handles: calcRelativeControlPoint must have placed them in
    // the view copy first. The committed geometry itself is not touched, so no rounding from the
    // view transform gets into it.
    FEyeLevel.rotPoint1.pos = toPaper(FViewEyeLevel.rotPoint1.pos);
    FEyeLevel.rotPoint2.pos = toPaper(FViewEyeLevel.rotPoint2.pos);
    for (size_t i = 0; i < FVanishingPoints.size() && i < FViewVanishings.size(); ++i) {
        SVanishingPoint& c = FVanishingPoints[i];
        const SVanishingPoint& v = FViewVanishings[i];
        c.persLine1.rotPoint1.pos = toPaper(v.persLine1.rotPoint1.pos);
        c.persLine1.rotPoint2.pos = toPaper(v.persLine1.rotPoint2.pos);
        c.persLine2.rotPoint1.pos = toPaper(v.persLine2.rotPoint1.pos);
        c.persLine2.rotPoint2.pos = toPaper(v.persLine2.rotPoint2.pos);
    }
    FGridPoint.horizonLevel.pos = toPaper(FViewGridPoint.horizonLevel.pos);
    FGridPoint.groundLevel.pos = toPaper(FViewGridPoint.groundLevel.pos);
}

// Starts an edit from the committed state. It also carries the isActive flags set by the hit test
// into the working copy, without which getEditCommand would not see the handle that was hit.
void TPerspectiveData::prepareMovePoint()
{
    FTmpEyeLevel = FEyeLevel;
    FTmpVanishings = FVanishingPoints;
    FTmpGridPoint = FGridPoint;
}

// Commits the edit. The view copy receives paper positions along with the attributes, so
// fillViewPositions has to map them again before they can serve as window pixels.
void TPerspectiveData::completeMovePoint()
{
    FEyeLevel = FTmpEyeLevel;
    FVanishingPoints = FTmpVanishings;
    FGridPoint = FTmpGridPoint;
    FViewEyeLevel = FTmpEyeLevel;
    FViewVanishings = FTmpVanishings;
    FViewGridPoint = FTmpGridPoint;
}

void TPerspectiveData::copyViewFromWorking()
{
    FViewEyeLevel = FTmpEyeLevel;
    FViewVanishings = FTmpVanishings;
}

void TPerspectiveData::copyAll(const TPerspectiveData& src)
{
    if (&src == this)
        return;
    FEyeLevel = src.FEyeLevel;
    FVanishingPoints = src.FVanishingPoints;
    FGridPoint = src.FGridPoint;
    FTmpEyeLevel = src.FTmpEyeLevel;
    FTmpVanishings = src.FTmpVanishings;
    FTmpGridPoint = src.FTmpGridPoint;
    FViewEyeLevel = src.FViewEyeLevel;
    FViewVanishings = src.FViewVanishings;
    FViewGridPoint = src.FViewGridPoint;
    // The committed length is the reference: working and view arrays are brought to it even if the
    // source's own three arrays differed in length.
    const size_t n = src.FVanishingPoints.size();
    FTmpVanishings.resize(n);
    FViewVanishings.resize(n);
}

// A negative length counts as 0. Entries within the new length keep their contents, and added ones
// start with default values.
void TPerspectiveData::setVanishingLength(int32_t len)
{
    const size_t n = len < 0 ? 0 : size_t(len);
    FVanishingPoints.resize(n);
    FTmpVanishings.resize(n);
    FViewVanishings.resize(n);
}

void TPerspectiveData::setActiveStatusAll(bool status)
{
    // Every copy: an undo snapshot must not bring a stale hover mark back.
    auto set = [status](SControlPoint& c) { c.isActive = status; };
    for (SPersLineData* l : {&FEyeLevel, &FTmpEyeLevel, &FViewEyeLevel})
        ForEachPoint(*l, set);
    for (TArrayVanishingPoint* a : {&FVanishingPoints, &FTmpVanishings, &FViewVanishings})
        for (SVanishingPoint& v : *a)
            ForEachPoint(v, set);
    for (SPersGridData* g : {&FGridPoint, &FTmpGridPoint, &FViewGridPoint})
        ForEachPoint(*g, set);
}

// Only the working copy changes, so dropping the preview restores the old opacity. Colour bits
// come from the committed copy: alpha 128 turns 0xFF67C764 into 0x8067C764. Only the low byte of
// alpha counts, so 256 would give 0. Both guide lines of a point take the colour of its first
// line.
void TPerspectiveData::setLineOpacityAll(int32_t alpha)
{
    const uint32_t a = uint32_t(alpha & 0xFF) << 24;
    FTmpEyeLevel.color = a | (FEyeLevel.color & 0xFFFFFFu);
    for (size_t i = 0; i < FTmpVanishings.size() && i < FVanishingPoints.size(); ++i) {
        const uint32_t c = a | (FVanishingPoints[i].persLine1.color & 0xFFFFFFu);
        FTmpVanishings[i].persLine1.color = c;
        FTmpVanishings[i].persLine2.color = c;
    }
    FTmpGridPoint.floorColor = a | (FGridPoint.floorColor & 0xFFFFFFu);
    FTmpGridPoint.wall1Color = a | (FGridPoint.wall1Color & 0xFFFFFFu);
    FTmpGridPoint.wall2Color = a | (FGridPoint.wall2Color & 0xFFFFFFu);
}

// Written to the three copies at once, so neither copying the committed state to the working one
// nor committing an edit brings the old colour back.
void TPerspectiveData::setEyeLevelColor(uint32_t col)
{
    FEyeLevel.color = FTmpEyeLevel.color = FViewEyeLevel.color = col;
}

// The index is checked against each array separately, because their lengths can differ; an index
// outside an array leaves that array unchanged.
void TPerspectiveData::setVanishingsColor(int32_t idx, uint32_t col)
{
    for (TArrayVanishingPoint* a : {&FVanishingPoints, &FTmpVanishings, &FViewVanishings})
        if (idx >= 0 && size_t(idx) < a->size()) {
            (*a)[size_t(idx)].persLine1.color = col;
            (*a)[size_t(idx)].persLine2.color = col;
        }
}

// Each generated setter changes one field in the committed, working and view grids together, for
// the same reason as setEyeLevelColor.
#define KV_GRID_SETTER(Name, field, Type)                                    \
    void TPerspectiveData::Name(Type v)                                      \
    {                                                                        \
        FGridPoint.field = FTmpGridPoint.field = FViewGridPoint.field = v;   \
    }
KV_GRID_SETTER(setFloorColor, floorColor, uint32_t)
KV_GRID_SETTER(setWall1Color, wall1Color, uint32_t)
KV_GRID_SETTER(setWall2Color, wall2Color, uint32_t)
KV_GRID_SETTER(setFloorVisible, floorVisible, bool)
KV_GRID_SETTER(setWall1Visible, wall1Visible, bool)
KV_GRID_SETTER(setWall2Visible, wall2Visible, bool)
#undef KV_GRID_SETTER

// ---- stored body ----

void TPerspectiveData::writeBody(uint8_t* out) const
{
    // Zeroing first gives unused vanishing point slots and the second byte of each visibility flag
    // a defined value. The body holds the committed copy; derived handles, hover marks and the
    // visibility of the horizon and guide lines are not stored, and readBody resets them.
    std::memset(out, 0, kPersBodySize);
    PutPos(out, FEyeLevel.movePoint.pos);
    PutF32(out + 8, FEyeLevel.angle);
    PutU32(out + 12, FEyeLevel.color);
    for (size_t i = 0; i < 3 && i < FVanishingPoints.size(); ++i) {
        const SVanishingPoint& v = FVanishingPoints[i];
        // Three fixed slots of 40 bytes start at 16, whatever the kind, so the grid begins at 16 +
        // 3 x 40 = 136. Its seven points take 56 bytes and end at 192, where the colours begin.
        uint8_t* p = out + 16 + 40 * i;
        PutPos(p, v.vanishingPoint.pos);
        PutPos(p + 8, v.persLine1.movePoint.pos);
        PutPos(p + 16, v.persLine2.movePoint.pos);
        PutF32(p + 24, v.persLine1.angle);
        PutF32(p + 28, v.persLine2.angle);
        PutU32(p + 32, v.persLine1.color);
        PutU32(p + 36, v.persLine2.color);
    }
    const SPersGridData& g = FGridPoint;
    const SControlPoint* pts[7] = {&g.floorPoint1, &g.floorPoint2, &g.floorPoint3, &g.floorPoint4,
                                   &g.heightPoint1, &g.heightPoint2, &g.widthPoint};
    for (int j = 0; j < 7; ++j)
        PutPos(out + 136 + 8 * j, pts[j]->pos);
    PutU32(out + 192, g.floorColor);
    PutU32(out + 196, g.wall1Color);
    PutU32(out + 200, g.wall2Color);
    // Each flag occupies two bytes, which puts the closing float at 210 and the end of the body at
    // 214.
    out[204] = g.floorVisible ? 1 : 0;
    out[206] = g.wall1Visible ? 1 : 0;
    out[208] = g.wall2Visible ? 1 : 0;
    PutF32(out + 210, g.screenDistance);
}

bool TPerspectiveData::readBody(const uint8_t* in, size_t n, int32_t rulerType)
{
    // Every check that can fail comes before the first write, so a rejected body leaves the ruler
    // as it was.
    if (n < kPersBodySize || !IsPerspectiveRuler(rulerType))
        return false;
    // A damaged body must not put a position that is not a number into the geometry.
    for (size_t off = 0; off < 136; off += 4)
        if (off != 12 && (off < 16 || (off - 16) % 40 < 32) && !std::isfinite(GetF32(in + off)))
            return false;
    for (size_t off = 136; off < 192; off += 4)
        if (!std::isfinite(GetF32(in + off)))
            return false;
    auto pos = [&](size_t off) { return sFPos{GetF32(in + off), GetF32(in + off + 4)}; };
    FRulerType = TRulerType(rulerType);
    setVanishingLength(rulerType);
    InitEyeLevel(FEyeLevel, pos(0));
    FEyeLevel.angle = GetF32(in + 8);
    FEyeLevel.color = GetU32(in + 12);
    for (size_t i = 0; i < size_t(rulerType); ++i) {
        SVanishingPoint& v = FVanishingPoints[i];
        const uint8_t* p = in + 16 + 40 * i;
        v = SVanishingPoint{};
        SetPointOnly(v.vanishingPoint, pos(16 + 40 * i));
        // Only the angle matters in this call, which also resets the line. The handle comes from
        // the body below, since its distance from the vanishing point cannot be derived from the
        // angle.
        InitLine(v.persLine1, {0, 0}, 0, GetF32(p + 24));
        InitLine(v.persLine2, {0, 0}, 0, GetF32(p + 28));
        SetPointOnly(v.persLine1.movePoint, pos(16 + 40 * i + 8));
        SetPointOnly(v.persLine2.movePoint, pos(16 + 40 * i + 16));
        v.persLine1.rotPoint1 = v.persLine1.rotPoint2 = v.persLine1.movePoint;
        v.persLine2.rotPoint1 = v.persLine2.rotPoint2 = v.persLine2.movePoint;
        v.persLine1.color = GetU32(p + 32);
        v.persLine2.color = GetU32(p + 36);
    }
    SPersGridData& g = FGridPoint;
    g = SPersGridData{};
    SControlPoint* pts[7] = {&g.floorPoint1, &g.floorPoint2, &g.floorPoint3, &g.floorPoint4,
                             &g.heightPoint1, &g.heightPoint2, &g.widthPoint};
    for (int j = 0; j < 7; ++j)
        SetPointOnly(*pts[j], pos(136 + 8 * size_t(j)));
    g.floorColor = GetU32(in + 192);
    g.wall1Color = GetU32(in + 196);
    g.wall2Color = GetU32(in + 200);
    // Either byte of the pair being nonzero means visible, although writeBody sets only the first.
    g.floorVisible = (in[204] | in[205]) != 0;
    g.wall1Visible = (in[206] | in[207]) != 0;
    g.wall2Visible = (in[208] | in[209]) != 0;
    g.screenDistance = GetF32(in + 210);
    // Must come last: it copies the finished committed state to the working copy and the
    // attributes to the view. View positions still have to be filled by fillViewPositions.
    initTmpViewData(rulerType);
    return true;
}

// ---- hit test ----

namespace {
// Turns a paper angle into a window direction. Mirroring is applied after the rotation and
// reverses the horizontal part only: angle 0.3 in a view turned by 0.1 gives 0.2, or pi - 0.2 when
// flipped, with the same sine and the opposite cosine.
float ViewDir(float angle, float viewRad, bool flip)
{
    const float v = angle - viewRad;
    return flip ? kPi - v : v;
}
}  // namespace

// Places the derived handles in window pixels. It needs view positions and angles already filled,
// and the canvas rotation and flip set to the current view.
void TPerspectiveData::calcRelativeControlPoint()
{
    const float v = ViewDir(FViewEyeLevel.angle, FCanvasViewRad, FCanvasFlipHorizon);
    const sFPos E = FViewEyeLevel.movePoint.pos;
    FViewEyeLevel.rotPoint1.pos = Add(E, Scale(Dir(v), kRotHandleDist));
    FViewEyeLevel.rotPoint2.pos = Sub(E, Scale(Dir(v), kRotHandleDist));
    for (SVanishingPoint& vp : FViewVanishings)
        for (SPersLineData* l : {&vp.persLine1, &vp.persLine2}) {
            const float la = ViewDir(l->angle, FCanvasViewRad, FCanvasFlipHorizon);
            l->rotPoint1.pos = Add(l->movePoint.pos, Scale(Dir(la), kRotHandleDist));
            l->rotPoint2.pos = Sub(l->movePoint.pos, Scale(Dir(la), kRotHandleDist));
        }
    const sFPos ce = FEyeLevel.movePoint.pos;
    // Turning corner 1 back by the horizon's angle makes the horizon level, so a plain comparison
    // of y tells which side the floor is on, even for a tilted horizon. The committed copy is used
    // for this test.
    const sFPos f1 = Rotated(FGridPoint.floorPoint1.pos, ce, -FEyeLevel.angle);
    const bool below = ce.y <= f1.y;
    const float a = FViewEyeLevel.angle;
    // The two handles point away from each other: the horizon's to the side without the floor, the
    // ground's further out past the floor. With a level horizon, an unrotated view and the floor
    // below, they lie 17 pixels above the horizon handle and 17 below the ground base.
    const float h = ViewDir(below ? a - kHalfPi : a + kHalfPi, FCanvasViewRad, FCanvasFlipHorizon);
    const float g = ViewDir(below ? a + kHalfPi : a - kHalfPi, FCanvasViewRad, FCanvasFlipHorizon);
    FViewGridPoint.horizonLevel.pos = Add(E, Scale(Dir(h), kLevelHandleDist));
    // One vanishing point gives a near edge between corners 1 and 2, so its middle is the base;
    // otherwise corner 1 alone is the nearest point.
    const sFPos base = FRulerType == typeRulerPersOne
                           ? Scale(Add(FViewGridPoint.floorPoint1.pos, FViewGridPoint.floorPoint2.pos), 0.5f)
                           : FViewGridPoint.floorPoint1.pos;
    FViewGridPoint.groundLevel.pos = Add(base, Scale(Dir(g), kLevelHandleDist));
}

// Marks at most one control point, the nearest whose square contains the pointer, and returns
// whether there was one. View positions and attributes must be current. The handles it tests are
// moved to their places on the way.
bool TPerspectiveData::isInsideControlPoints(const sPos* pos)
{
    const sFPos p = PointToFPos(*pos);
    float best = 65536.0f;
    SControlPoint* hit = nullptr;
    // The square is half open with truncated bounds: a centre at 100.5 with k = 7 accepts x from
    // 93 to 106. A later candidate must be strictly nearer, so on a tie the one tested earlier
    // keeps the mark, and taking over clears the previous mark.
    auto test = [&](SControlPoint& c, float k, bool always) {
        c.isActive = false;
        const bool inSquare = pos->x >= int32_t(std::trunc(c.pos.x - k)) && pos->x < int32_t(std::trunc(c.pos.x + k)) &&
                              pos->y >= int32_t(std::trunc(c.pos.y - k)) && pos->y < int32_t(std::trunc(c.pos.y + k));
        if (!inSquare)
            return;
        const float d = Dist2(p, c.pos);
        if (!always && !(d < best))
            return;
        if (hit)
            hit->isActive = false;
        c.isActive = true;
        hit = &c;
        best = d;
    };
    auto clear = [](SControlPoint& c) { c.isActive = false; };

    // The square of a handle of radius r reaches 4 pixels further than its marker.
    const float v = ViewDir(FViewEyeLevel.angle, FCanvasViewRad, FCanvasFlipHorizon);
    const sFPos E = FViewEyeLevel.movePoint.pos;
    if (FViewEyeLevel.visible) {
        test(FViewEyeLevel.movePoint, 7.0f, true);
        // Truncating the offset rather than the two positions keeps the handles symmetrical about
        // E. At 0.5 radians the offset 32.47, 17.74 becomes 32, 17.
        const sFPos off{std::trunc(kRotHandleDist * std::cos(v)), std::trunc(kRotHandleDist * std::sin(v))};
        FViewEyeLevel.rotPoint1.pos = Add(E, off);
        FViewEyeLevel.rotPoint2.pos = Sub(E, off);
        test(FViewEyeLevel.rotPoint1, 3.0f + 4.0f, false);
        test(FViewEyeLevel.rotPoint2, 3.0f + 4.0f, false);
    } else {
        ForEachPoint(FViewEyeLevel, clear);
    }
    for (size_t i = 0; i < FViewVanishings.size(); ++i) {
        SVanishingPoint& vp = FViewVanishings[i];
        // Clearing comes before the tests, since handles that are skipped below would otherwise
        // keep a mark from an earlier call.
        ForEachPoint(vp, clear);
        test(vp.vanishingPoint, 5.0f + 4.0f, false);
        // Guide line handles can be hit at the third vanishing point only; at the first two, just
        // the point itself reacts.
        if (i != 2)
            continue;
        for (SPersLineData* l : {&vp.persLine1, &vp.persLine2}) {
            if (!l->visible)
                continue;
            test(l->movePoint, 4.0f + 4.0f, false);
            const float la = ViewDir(l->angle, FCanvasViewRad, FCanvasFlipHorizon);
            l->rotPoint1.pos = Add(l->movePoint.pos, Scale(Dir(la), kRotHandleDist));
            l->rotPoint2.pos = Sub(l->movePoint.pos, Scale(Dir(la), kRotHandleDist));
            test(l->rotPoint1, 3.0f + 4.0f, false);
            test(l->rotPoint2, 3.0f + 4.0f, false);
        }
    }
    SPersGridData& g = FViewGridPoint;
    ForEachPoint(g, clear);
    for (int k = 1; k <= 4; ++k)
        test((&g.floorPoint1)[k - 1], 7.0f, false);
    // The width and height handles react only while their plane is visible, and the second height
    // handle not at all with one vanishing point. The four corners above are tested whatever the
    // visibility.
    if (g.floorVisible)
        test(g.widthPoint, 7.0f, false);
    if (g.wall1Visible)
        test(g.heightPoint1, 7.0f, false);
    if (g.wall2Visible && FRulerType != typeRulerPersOne)
        test(g.heightPoint2, 7.0f, false);
    // The horizon and ground level handles have to be placed before they are tested below, as
    // their positions depend on the view geometry.
    calcRelativeControlPoint();
    // calcRelativeControlPoint also rewrites the rotation handles; the hit test's truncated
    // positions are the ones the markers show.
    if (FViewEyeLevel.visible) {
        const sFPos off{std::trunc(kRotHandleDist * std::cos(v)), std::trunc(kRotHandleDist * std::sin(v))};
        FViewEyeLevel.rotPoint1.pos = Add(E, off);
        FViewEyeLevel.rotPoint2.pos = Sub(E, off);
    }
    test(g.horizonLevel, 7.0f, false);
    test(g.groundLevel, 7.0f, false);

    // Mirror the flags into the committed copy.
    auto mirrorLine = [](SPersLineData& d, const SPersLineData& s) {
        d.movePoint.isActive = s.movePoint.isActive;
        d.rotPoint1.isActive = s.rotPoint1.isActive;
        d.rotPoint2.isActive = s.rotPoint2.isActive;
    };
    mirrorLine(FEyeLevel, FViewEyeLevel);
    for (size_t i = 0; i < FVanishingPoints.size() && i < FViewVanishings.size(); ++i) {
        FVanishingPoints[i].vanishingPoint.isActive = FViewVanishings[i].vanishingPoint.isActive;
        mirrorLine(FVanishingPoints[i].persLine1, FViewVanishings[i].persLine1);
        mirrorLine(FVanishingPoints[i].persLine2, FViewVanishings[i].persLine2);
    }
    // Covers the nine grid points in declaration order. The working copy is not marked here;
    // prepareMovePoint takes the flags over from the committed one.
    for (int k = 0; k < 9; ++k)
        (&FGridPoint.floorPoint1)[k].isActive = (&g.floorPoint1)[k].isActive;
    return hit != nullptr;
}

// Translates the marked handle of the working copy into a command. idx is set only for a vanishing
// point or its lines and stays -1 otherwise; with nothing marked, the command is pecNone.
void TPerspectiveData::getEditCommand(int32_t& idx, int32_t& command, TShiftState shift) const
{
    command = pecNone;
    idx = -1;
    if (FTmpEyeLevel.movePoint.isActive) {
        command = pecEyePoint;
        return;
    }
    if (FTmpEyeLevel.rotPoint1.isActive || FTmpEyeLevel.rotPoint2.isActive) {
        // A double click on either rotation handle asks for the horizon's angle to be reset
        // instead of a rotation.
        command = (shift & ssDouble) ? pecEyeAngleReset : FTmpEyeLevel.rotPoint1.isActive ? pecEyeRot1 : pecEyeRot2;
        return;
    }
    for (size_t i = 0; i < FTmpVanishings.size(); ++i) {
        const SVanishingPoint& v = FTmpVanishings[i];
        // The order must match the commands from pecVanishing to pecLine2Rot2. The first rotation
        // handle of the second line at the third point gives k = 5, so command 9 with idx 2.
        const bool flags[7] = {v.vanishingPoint.isActive,    v.persLine1.movePoint.isActive, v.persLine1.rotPoint1.isActive,
                               v.persLine1.rotPoint2.isActive, v.persLine2.movePoint.isActive, v.persLine2.rotPoint1.isActive,
                               v.persLine2.rotPoint2.isActive};
        for (int k = 0; k < 7; ++k)
            if (flags[k]) {
                idx = int32_t(i);
                command = pecVanishing + k;
                return;
            }
    }
    const SPersGridData& g = FTmpGridPoint;
    // Ctrl selects the second set of corner commands only without Shift and Alt; a double click
    // does not matter. Corner 3 gives 11 + 2 = 13 normally and 22 + 2 = 24 with Ctrl.
    const bool ctrlOnly = (shift & ssCtrl) && !(shift & (ssShift | ssAlt));
    for (int k = 0; k < 4; ++k)
        if ((&g.floorPoint1)[k].isActive) {
            command = (ctrlOnly ? pecFloor1Ctrl : pecFloor1) + k;
            return;
        }
    // The order must match the commands from pecHeight1 to pecGroundLevel: the horizon level
    // handle is k = 3 and gives 15 + 3 = 18.
    const SControlPoint* rest[5] = {&g.heightPoint1, &g.heightPoint2, &g.widthPoint, &g.horizonLevel, &g.groundLevel};
    for (int k = 0; k < 5; ++k)
        if (rest[k]->isActive) {
            command = pecHeight1 + k;
            return;
        }
}

bool TPerspectiveData::isFloorCommand(int32_t command)
{
    // Two separate ranges, 11 to 14 and 22 to 25; the values between them belong to other handles
    // and to the angle commands.
    return (command >= pecFloor1 && command <= pecFloor1 + 3) || (command >= pecFloor1Ctrl && command <= pecFloor1Ctrl + 3);
}
