#include "brush/pen_render5.h"

#include <algorithm>
#include <cmath>

#include "brush/stroke.h"

namespace kestrova {

namespace {

int FloorSat(float v) {
    v = std::clamp(v, -1073741824.0f, 1073741824.0f);
    return static_cast<int>(std::floor(v));
}
int CeilSat(float v) {
    v = std::clamp(v, -1073741824.0f, 1073741824.0f);
    return static_cast<int>(std::ceil(v));
}

// Restores the pipeline's final blend step when a dab ends, however it ends.
class FinalBlendScope {
public:
    FinalBlendScope(CStrokePixelPipeline* pipeline, fptrStrokeBlend step)
        : pipeline_(pipeline), previous_(pipeline->setFinalBlend(step)) {}
    ~FinalBlendScope() { pipeline_->setFinalBlend(previous_); }
    FinalBlendScope(const FinalBlendScope&) = delete;
    FinalBlendScope& operator=(const FinalBlendScope&) = delete;

private:
    CStrokePixelPipeline* pipeline_;
    fptrStrokeBlend previous_;
};

}  // namespace

SDabEllipse ComputeDabEllipse(const SPenParam& param, float r) {
    SDabEllipse e;
    const float f = static_cast<float>(PenParamFlatPercent(param)) / 100.0f;
    int theta = PenParamDegreeInt(param) % 360;
    if (theta < 0) theta += 360;
    if (theta > 180) theta -= 360;
    const int absTheta = std::abs(theta);
    e.byColumns = f < 1.0f && (absTheta <= 44 || absTheta >= 136);
    if (theta % 90 == 0 || f == 1.0f) {
        if (f == 1.0f) {
            e.rx = r;
            e.ry = r;
        } else if (absTheta == 90) {
            e.rx = f * r;
            e.ry = r;
        } else {
            e.rx = r;
            e.ry = f * r;
        }
        e.s = 0.0f;
        e.boxW = e.rx;
        e.boxH = e.ry;
        return e;
    }
    const float a = r;
    const float b = f * r;
    const double rad = static_cast<double>(theta) * M_PI / 180.0;
    const float sn = static_cast<float>(std::sin(rad));
    const float cs = static_cast<float>(std::cos(rad));
    const float a2 = a * a;
    const float b2 = b * b;
    const float shear = (a2 - b2) * sn * cs;
    if (e.byColumns) {
        const float x = std::sqrt(a2 * cs * cs + b2 * sn * sn);
        e.rx = x;
        e.ry = a * b / x;
        e.s = shear / (x * x);
        e.boxW = e.rx;
        e.boxH = e.ry + std::fabs(e.s) * e.rx;
    } else {
        const float y = std::sqrt(a2 * sn * sn + b2 * cs * cs);
        e.rx = a * b / y;
        e.ry = y;
        e.s = shear / (y * y);
        e.boxW = e.rx + std::fabs(e.s) * e.ry;
        e.boxH = e.ry;
    }
    return e;
}

CPenRender5::CPenRender5(TStroke* stroke)
    : FStroke(stroke), FMapObj(std::make_unique<CGradeMapObj5>(kGradeMapEntries)) {
    InitPenRenderAttr(FRenderAttr);
    InitPenParam(FPenParam, 10.0f);
    DistanceTable();
}

TStroke* CPenRender5::setStroke(TStroke* stroke) {
    TStroke* old = FStroke;
    FStroke = stroke;
    return old;
}

bool CPenRender5::changePenParam(const SPenParam& param) {
    if (PenParamEqual(param, FPenParam)) return false;
    FPenParam = param;
    return true;
}

bool CPenRender5::changePenAttr(const SPenAttr& attr) {
    if (PenAttrEqual(attr, FPenAttr)) return false;
    FPenAttr = attr;
    return true;
}

bool CPenRender5::changeGradeParam(const SGradeMapParam& param) { return FMapObj->setParam(param); }

bool CPenRender5::changeMode(uint8_t renderMode, uint8_t shapeMode, int subMode, uint8_t renderType) {
    bool changed = false;
    if (renderMode != 255 && renderMode != FRenderAttr.renderMode) {
        FRenderAttr.renderMode = renderMode;
        changed = true;
    }
    if (shapeMode != 255 && shapeMode != FRenderAttr.shapeMode) {
        FRenderAttr.shapeMode = shapeMode;
        changed = true;
    }
    if (subMode >= 0 && static_cast<uint8_t>(subMode) != FRenderAttr.subRenderMode) {
        FRenderAttr.subRenderMode = static_cast<uint8_t>(subMode);
        changed = true;
    }
    if (renderType != FRenderAttr.renderType) changed = true;
    FRenderAttr.renderType = renderType;
    return changed;
}

bool CPenRender5::changeRenderMode(const SPenRenderAttr& attr) {
    return changeMode(attr.renderMode, attr.shapeMode, attr.subRenderMode, attr.renderType);
}

bool CPenRender5::changeRenderParam(const SPenRenderAttr& attr, uint32_t mask) {
    bool changed = false;
    auto take = [&](LDATA& dst, const LDATA& src, uint32_t bit) {
        if ((mask & bit) == 0) return;
        if (!(dst == src)) changed = true;
        dst = src;
    };
    take(FRenderAttr.param1, attr.param1, 1);
    take(FRenderAttr.param2, attr.param2, 2);
    take(FRenderAttr.param3, attr.param3, 4);
    return changed;
}

bool CPenRender5::changeRenderAttr(const SPenRenderAttr& attr, uint32_t mask) {
    const bool a = changeRenderMode(attr);
    const bool b = changeRenderParam(attr, mask);
    return a || b;
}

bool CPenRender5::updatePenColor() {
    if (FStroke == nullptr) return false;
    FPenColor.fgCol = FStroke->m_drawColor;
    FPenColor.bgCol = FStroke->m_bgCol;
    return true;
}

float CPenRender5::getRadius() const {
    if (FUseBitmap) return static_cast<float>(FBitmapZoom);
    return PenParamRadius(FPenParam);
}

float CPenRender5::getMinRadius() const { return PenParamRadius(FPenParam) * PenParamMinRate(FPenParam); }

float CPenRender5::calcPenSpace(float r, float spacing) const { return spacing * r; }

void CPenRender5::getRenderingSize(int& w, int& h) const {
    w = CeilSat(FRenderParam.sizeW);
    h = CeilSat(FRenderParam.sizeH);
}

void CPenRender5::startRender(const SFlowImagePlane& /*image*/, float /*x*/, float /*y*/, float /*p*/,
                              const CStrokeMask* mask, int maskOfsX, int maskOfsY, uint32_t eraseColor) {
    FBitmapZoom = 0;
    FEraseColor = eraseColor;
    FMaskData = mask;
    FMaskOffsetX = maskOfsX;
    FMaskOffsetY = maskOfsY;
}

void CPenRender5::endRender() {}

bool CPenRender5::setDabBox(int targetW, int targetH, const SStrokeData& dab, float w, float h, uint32_t colour) {
    if (!(dab.p > 0.0f)) return false;
    SPenRenderParam5& rp = FRenderParam;
    rp.posX = dab.x;
    rp.posY = dab.y;
    rp.pres = dab.p;
    rp.sizeW = std::max(w, 0.1f);
    rp.sizeH = std::max(h, 0.1f);
    const int x0 = FloorSat(dab.x - w);
    const int y0 = FloorSat(dab.y - h);
    rp.rectX0 = std::max(x0, 0);
    rp.rectY0 = std::max(y0, 0);
    rp.rectX1 = std::min(CeilSat(dab.x + w), targetW);
    rp.rectY1 = std::min(CeilSat(dab.y + h), targetH);
    rp.ofsX = rp.rectX0 - x0;
    rp.ofsY = rp.rectY0 - y0;
    rp.color = colour;
    return rp.rectX0 < rp.rectX1 && rp.rectY0 < rp.rectY1;
}

bool CPenRender5::rasterEllipse(int targetW, int targetH, const SStrokeData& dab, float r, float smallBelow) {
    FCoverage.w = 0;
    FCoverage.h = 0;
    if (!(r > 0.0f) || !std::isfinite(r)) return false;
    const SDabEllipse e = ComputeDabEllipse(FPenParam, r);
    if (!setDabBox(targetW, targetH, dab, e.boxW, e.boxH, FRenderParam.color)) return false;
    SDabInput in;
    in.targetW = targetW;
    in.targetH = targetH;
    in.x = dab.x;
    in.y = dab.y;
    in.p = dab.p;
    in.rx = e.rx;
    in.ry = e.ry;
    in.s = e.s;
    in.map = FMapObj.get();
    in.antiOff = IsAntiOff(FPenAttr);
    if (r < smallBelow) return RasterSmallDab(in, FCoverage);
    return e.byColumns ? RasterColumnDab(in, FCoverage) : RasterRowDab(in, FCoverage);
}

bool CPenRender5::render1chPen(const SAlphaFlowPlane& channel, const SStrokeData& dab, float r, uint32_t value) {
    if (FPipeline == nullptr || !channel.valid()) return false;
    FPipeline->beginDab(dab.x, dab.y, r, dab.p);
    FRenderParam.color = value;
    if (!rasterEllipse(channel.width, channel.height, dab, r, 2.0f)) return false;
    const SDabCoverage& c = FCoverage;
    for (int row = 0; row < c.h; ++row) {
        const int lo = c.lo[static_cast<size_t>(row)];
        const int hi = c.hi[static_cast<size_t>(row)];
        if (lo >= hi) continue;
        const int y = c.y0 + row;
        const int x = c.x0 + lo;
        FPipeline->putRow1(channel.row(y) + x, x, y, c.row(row) + lo, hi - lo, value);
    }
    return true;
}

bool CPenRender5::render4chPen(const SFlowImagePlane& image, const SStrokeData& dab, float r, uint32_t colour) {
    if (FPipeline == nullptr || !image.valid()) return false;
    const uint8_t mode = FRenderAttr.renderMode;
    if (mode != PRMODE_Std && mode != PRMODE_Erase) return false;
    FPipeline->beginDab(dab.x, dab.y, r, dab.p);
    FRenderParam.color = colour;
    std::unique_ptr<FinalBlendScope> eraseScope;
    if (mode == PRMODE_Erase) {
        colour = FEraseColor;
        FRenderParam.color = colour;
        if (FStroke == nullptr || !FStroke->m_bProtectMask)
            eraseScope = std::make_unique<FinalBlendScope>(FPipeline, FPipeline->alphaEraseBlend());
    }
    if (!rasterEllipse(image.width, image.height, dab, r, 1.0f)) return false;
    const SDabCoverage& c = FCoverage;
    for (int row = 0; row < c.h; ++row) {
        const int lo = c.lo[static_cast<size_t>(row)];
        const int hi = c.hi[static_cast<size_t>(row)];
        if (lo >= hi) continue;
        const int y = c.y0 + row;
        const int x = c.x0 + lo;
        FPipeline->putRow4(image.row(y) + x, x, y, c.row(row) + lo, hi - lo, colour);
    }
    return true;
}

}  // namespace kestrova
