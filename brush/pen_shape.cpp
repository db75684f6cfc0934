/*
 * Keeps the settings of brush nibs and fills the list that holds them. A nib has a falloff map,
 * pen parameters and attributes, and is either standard or built on an image channel. Both ways of
 * giving it an image end in attachImage, which works out the zoom range and gives the nib a new
 * identity. For an image nib zoomRate and penParam.radius state the same zoom, so they have to
 * change together. The list appends nibs made from plain data, from a copy or from the default
 * table.
 */
#include "brush/pen_shape.h"

#include <algorithm>
#include <atomic>

#include "image/channel.h"
#include "image/tmtc.h"

namespace {

// Nib identities are unique within the process; brush presets count separately.
std::atomic<int32_t> g_nextNibId{1};

constexpr int32_t kDefaultNibRadius = 1000;  // 10 pixels in 1/100
constexpr int32_t kZoomFloor = 400;          // smallest zoom x smaller side
constexpr int32_t kZoomCeiling = 51200;      // largest zoom x larger side
constexpr int32_t kMaxZoom = 500;

struct SDefaultNib {
    uint8_t map;
    int32_t mapFlat;
    int32_t radius;  // 1/100 pixel
    int32_t radiusMin;
};
constexpr SDefaultNib kDefaultNibs[CPenShapeMngr::kDefaultShapeCount] = {
    {GMAP_LINEAR, 1000, 100, 750}, {GMAP_LINEAR, 1000, 1600, 333}, {GMAP_LINEAR, 1000, 1200, 1000},
    {GMAP_LINEAR, 0, 1200, 1000},  {GMAP_LINEAR, 0, 3000, 600},    {GMAP_LINEAR, 0, 1500, 600},
    {GMAP_CIRCLE, 0, 2500, 600},
};

}  // namespace

// --- CPenShapeObj ---

CPenShapeObj::CPenShapeObj() : Fid(g_nextNibId++) {
    InitGradeMapParam(gradMap);
    resetPenParam();
    ClearPenAttr(penAttr);
}

// The default constructor runs first, so a null pointer here leaves that group at its default
// values.
CPenShapeObj::CPenShapeObj(const SGradeMapParam* map, const SPenAttr* attr, const SPenParam* param) : CPenShapeObj() {
    setData(map, param, attr);
}

CPenShapeObj::CPenShapeObj(const SPenShapeData& data) : CPenShapeObj() { setData(data); }

CPenShapeObj::~CPenShapeObj() = default;

void CPenShapeObj::resetPenParam() {
    penParam.radius = kDefaultNibRadius;
    penParam.radiusMin = 1000;
    penParam.flatRate = 1000;
    penParam.degree = 0;
}

int32_t CPenShapeObj::setNewID() {
    const int32_t old = Fid;
    Fid = g_nextNibId++;
    return old;
}

// Takes the id as given and does not advance g_nextNibId, so keeping ids distinct is up to the
// caller.
int32_t CPenShapeObj::__setID(int32_t id) {
    const int32_t old = Fid;
    Fid = id;
    return old;
}

// imageRadius holds the longer side of the image, not half of it, hence the division by 2: a 200
// pixel side at zoom 50 gives 0.5 * 200 / 2 = 50 pixels.
float CPenShapeObj::RealRadius() const {
    if (hasImage()) return static_cast<float>(zoomRate) / 100.0f * static_cast<float>(imageRadius) / 2.0f;
    return getRadiusSingle();
}

bool CPenShapeObj::setGradeMapType(uint8_t t) {
    if (t == gradMap.mapType) return false;
    gradMap.mapType = t;
    return true;
}

bool CPenShapeObj::setRadiusSingle(float v) {
    const bool changed = v != getRadiusSingle();
    SetPenParamRadius(penParam, v);
    return changed;
}

bool CPenShapeObj::setAntiOff(bool on) { return SetAntiOff(penAttr, on) != on; }

// Turns the nib into an enabled standard one but leaves the channel, zoom range and imageRadius
// alone; setDataOnly changes neither the type nor the enable flag.
void CPenShapeObj::setData(const SGradeMapParam* map, const SPenParam* param, const SPenAttr* attr) {
    enable = true;
    shapeType = pstStd;
    setDataOnly(map, param, attr);
}

void CPenShapeObj::setDataOnly(const SGradeMapParam* map, const SPenParam* param, const SPenAttr* attr) {
    if (map != nullptr) gradMap = *map;
    if (param != nullptr) penParam = *param;
    if (attr != nullptr) penAttr = *attr;
}

void CPenShapeObj::setData(const SPenShapeData& data) { setData(&data.gradeMap, &data.penParam, &data.penAttr); }

// gradMap is not touched here; ConvertToNewAirMapType derives it from kV2PenAttr.
void CPenShapeObj::setData(const TkV2PenAttr& attr2, const SPenParam& param, const SPenAttr& attr) {
    enable = true;
    shapeType = pstStd;
    kV2PenAttr = attr2;
    penParam = param;
    penAttr = attr;
}

bool CPenShapeObj::getData(SPenShapeData& out) const {
    if (enable) out = SPenShapeData{gradMap, penParam, penAttr};
    return enable;
}

// Unlike getData, this fills out in every case; the result tells whether the values apply, which
// they do only for an enabled standard nib.
bool CPenShapeObj::getFormerData(TkV2PenAttr& out) const {
    out = kV2PenAttr;
    return enable && shapeType == pstStd;
}

bool CPenShapeObj::copy(const CPenShapeObj& src) {
    if (!src.enable || src.shapeType > pstImage) return false;
    if (src.shapeType == pstStd) {
        shapeCH.reset();
        zoomRng = SZoomRange{};
        zoomRate = 100;
        imageRadius = 0;
        setData(&src.gradMap, &src.penParam, &src.penAttr);
        kV2PenAttr = src.kV2PenAttr;
        return true;
    }
    // This makes the nib standard for the moment; setImage then turns it into an image nib.
    // Passing false for init keeps the minimum radius, flatness and angle just copied.
    setData(&src.gradMap, &src.penParam, &src.penAttr);
    if (src.shapeCH != nullptr && !setImage(*src.shapeCH, false)) return false;
    // Has to follow setImage, which puts the zoom back to 100 or the nearest limit. The result is
    // ignored because false also means that the zoom already matches.
    changeZoom(src.zoomRate);
    return true;
}

// The falloff map, the attributes and the id survive; only the image, its zoom and the pen
// parameters go back to defaults.
void CPenShapeObj::clearImage() {
    shapeCH.reset();
    zoomRng = SZoomRange{};
    zoomRate = 100;
    imageRadius = 0;
    enable = true;
    shapeType = pstStd;
    resetPenParam();
}

// Works on its own copy, checked before anything is attached, so a failed copy leaves the nib
// unchanged and the caller keeps its channel.
bool CPenShapeObj::setImage(const TChannel& channel, bool init) {
    auto copy = std::make_unique<TChannel>(channel);
    if (!copy->isEnable()) return false;
    return attachImage(std::move(copy), init);
}

bool CPenShapeObj::setImage(const TMTC& image) {
    if (image.Width() <= 0 || image.Height() <= 0) return false;
    auto ch = std::make_unique<TChannel>(image.Width(), image.Height());
    if (!ch->isEnable()) return false;
    image.grayToChannel(*ch);
    return attachImage(std::move(ch), true);
}

bool CPenShapeObj::attachImage(std::unique_ptr<TChannel> channel, bool init) {
    // An image without pixels would give a zoom range divided by zero.
    if (channel == nullptr || channel->Width() <= 0 || channel->Height() <= 0) return false;
    const int32_t w = channel->Width();
    const int32_t h = channel->Height();
    shapeCH = std::move(channel);
    shapeType = pstImage;
    enable = true;  // a nib made from a picture paints at once
    imageRadius = std::max(w, h);
    // Integer division: an 800 x 600 image gives 400 / 600 = 0, raised to 1, and 51200 / 800 = 64,
    // so its starting zoom drops from 100 to 64. A 100 x 40 image gets 10 to 500, the upper end
    // capped by kMaxZoom.
    zoomRng.min = std::max(kZoomFloor / std::min(w, h), 1);
    zoomRng.max = std::min(kZoomCeiling / imageRadius, kMaxZoom);
    zoomRate = 100;
    // When the range is inverted the smallest zoom wins.
    if (zoomRate < zoomRng.min)
        zoomRate = zoomRng.min;
    else if (zoomRate > zoomRng.max)
        zoomRate = zoomRng.max;
    penParam.radius = zoomRate * 100;  // an image nib's radius field holds its zoom x 100
    if (init) {
        penParam.radiusMin = 1000;
        penParam.flatRate = 1000;
        penParam.degree = 0;
    }
    setNewID();
    return true;
}

// Refuses a zoom outside the range instead of clamping it, and keeps the nib's id. With an
// inverted range, as for a 1 x 1000 image (400 to 51), no value passes.
bool CPenShapeObj::changeZoom(int32_t v) {
    if (!hasImage() || v == zoomRate || v < zoomRng.min || v > zoomRng.max) return false;
    zoomRate = v;
    penParam.radius = v * 100;
    return true;
}

// Only a full flat or add rate is carried back; otherwise AirMapType keeps its earlier value,
// whatever mapType says.
void CPenShapeObj::ConvertToFormerAirMapType() {
    if (gradMap.flatRate >= 1000 || gradMap.addRate >= 1000) kV2PenAttr.AirMapType = ABMAP_FLAT90;
    SetAntiOff(penAttr, false);
}

void CPenShapeObj::ConvertToNewAirMapType() {
    gradMap.flatRate = 0;
    gradMap.addRate = 0;
    // A smooth edge overrides AirMapType, and both rates stay 0 even if the type is ABMAP_FLAT90.
    if (kV2PenAttr.SmoothEdge) {
        gradMap.mapType = GMAP_ROUNDTOP;
        return;
    }
    switch (kV2PenAttr.AirMapType) {
        case ABMAP_FLAT90:
            gradMap.mapType = GMAP_ROUNDTOP;
            // This full rate is what ConvertToFormerAirMapType recognises, so ABMAP_FLAT90
            // survives a round trip.
            gradMap.flatRate = 1000;
            break;
        case ABMAP_CIRCLE: gradMap.mapType = GMAP_CIRCLE; break;
        case ABMAP_ROUNDTOP: gradMap.mapType = GMAP_ROUNDTOP; break;
        case ABMAP_LINEAR: gradMap.mapType = GMAP_LINEAR; break;
        case ABMAP_PINTOP: gradMap.mapType = GMAP_PINTOP; break;
        default: gradMap.mapType = GMAP_ROUNDTOP; break;
    }
}

// --- CPenShapeMngr ---

bool CPenShapeMngr::getData(int idx, SPenShapeData& out) const {
    const CPenShapeObj* obj = getObj(idx);
    return obj != nullptr && obj->getData(out);
}

int CPenShapeMngr::appendShape(const SPenShapeData& data) {
    return insertShape(Count(), std::make_unique<CPenShapeObj>(data));
}

int CPenShapeMngr::appendShapeDup(const CPenShapeObj* obj) {
    if (obj == nullptr) return -1;
    auto dup = std::make_unique<CPenShapeObj>();
    if (!dup->copy(*obj)) return -1;
    // copy does not carry the name over, so it is set separately.
    dup->setName(obj->Name());
    return appendShape(std::move(dup));
}

int CPenShapeMngr::appendDefaultShapes() {
    int added = 0;
    for (const SDefaultNib& d : kDefaultNibs) {
        SPenShapeData data;
        data.gradeMap = SGradeMapParam{d.map, d.mapFlat, 0};
        data.penParam = SPenParam{d.radius, 1000, 0, d.radiusMin};
        ClearPenAttr(data.penAttr);
        // A nib that could not be inserted is skipped, so the returned count may be smaller than
        // the table.
        if (appendShape(data) >= 0) ++added;
    }
    setCurIndex(0);
    return added;
}

// Adds the default nibs after those already in the list rather than replacing them. The modified
// state is cleared last, after the appends and the selection, even when nothing was added.
bool CPenShapeMngr::makeDefault() {
    const int added = appendDefaultShapes();
    if (added > 0 && !isValid(getCurIndex())) setCurIndex(0);
    clearModifiedQuietly();
    return added > 0;
}
