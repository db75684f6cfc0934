#pragma once
// CPenShape: the nib of the older fixed-point engine sampled into maps on a fine grid around the dab
// centre: a radius map (distance from the centre over the radius), an area map (covered fraction of
// each cell) and the final map (density 0..0xFF0000 after the falloff table). Maps are rebuilt
// only when the nib's size, shape or picture changes; the renderer reads one value per pixel.

#include <cstdint>

#include "brush/coverage_maps.h"
#include "image/geometry.h"

class CGradeMapObj;
class CPenShapeObj;

class CPenShape {
public:
    // The largest nib radius the maps are built for, in pixels.
    static constexpr int32_t kMaxRadiusPixels = 512;

    explicit CPenShape(const CGradeMapObj* map);
    CPenShape(const CPenShape&) = delete;
    CPenShape& operator=(const CPenShape&) = delete;

    bool switchAreaMap(bool on);
    bool switchRadiusMap(bool on);
    bool switchGradeMap(bool on);
    bool updateGradeMap();

    bool buildRound(int32_t r);
    bool buildEllipse(int32_t r, int32_t flatrate, int32_t degree);
    bool buildImage(const CPenShapeObj* obj, bool force);
    bool makeCircleMap(int32_t x, int32_t y, int32_t r, bool dirX);
    bool makeEllipseMap(int32_t x, int32_t y, int32_t r, int32_t flatrate, int32_t degree, bool dirX);

    // The final map's value at (dx, dy) from the dab centre (16.16); 0 outside the map.
    int32_t getValueCenter(int32_t dx, int32_t dy) const {
        const int64_t cx = ((static_cast<int64_t>(dx) + center.x) * rate) >> 16;
        const int64_t cy = ((static_cast<int64_t>(dy) + center.y) * rate) >> 16;
        if (cx < 0 || cy < 0 || cx >= dataAry.W || cy >= dataAry.H) return 0;
        return dataAry.at(static_cast<int32_t>(cx), static_cast<int32_t>(cy));
    }

    bool isEnable() const { return enable; }
    bool isEnbAreaMap() const { return enbAreaMap; }
    bool isEnbRadiusMap() const { return enbRadiusMap; }
    bool isEnbGradeMap() const { return enbGradeMap; }
    const sSize& ShapeSize() const { return szR; }
    const sPos& Center() const { return center; }
    int32_t Rate() const { return rate; }
    const sSize& ISize() const { return isize; }
    int32_t Radius() const { return radius; }
    const SCoverageMap& RadiusMapData() const { return shapeAry; }
    const SCoverageMap& AreaMapData() const { return areaAry; }
    const SCoverageMap& FinalMapData() const { return dataAry; }
    void setGradeMapObj(const CGradeMapObj* map) { mapObj = map; }

    // Radius requests are quantised so that nearby sizes share maps.
    static int32_t QuantiseRadius(int32_t r);
    static int32_t SupersampleRate(int32_t side);

private:
    bool size(int32_t hx, int32_t hy, bool rotate);
    template <typename Cell>
    void sampleCells(Cell cell);
    int32_t edgeCoverage(double dx, double dy, double r) const;

    bool enable = false;
    bool realtime_ = false;  // the maps were made for one dab position
    bool enbRadiusMap = true;
    bool enbAreaMap = false;
    bool enbGradeMap = true;
    int32_t radius = 0;
    int32_t flatrate = 100;
    int32_t degree = 0;
    float radian = 0.0f;
    int32_t fsin = 0;
    int32_t fcos = kFix16One;
    sSize szR{0, 0};
    sSize szRreq{0, 0};
    sPos center{0, 0};
    sRect penRect{0, 0, 0, 0};
    const CGradeMapObj* mapObj = nullptr;
    const CPenShapeObj* shapeObj = nullptr;
    int32_t shapeId = 0;
    int32_t shapeZoom = 0;
    int32_t shapeFlat = 0;
    int32_t shapeDegree = 0;
    SCoverageMap shapeAry;
    SCoverageMap areaAry;
    SCoverageMap dataAry;
    int32_t rate = 1;
    sSize isize{0, 0};
    sSize zsize{0, 0};
    SEllipseParam elps;
};
