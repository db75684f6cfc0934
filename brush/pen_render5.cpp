#include "brush/pen_render5.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

#include "brush/float_convert.h"
#include "brush/pen_shape.h"
#include "brush/stroke.h"
#include "base/worker_pool.h"
#include "image/pixel_put.h"

namespace {

constexpr int32_t kFix16One = 65536;
constexpr int kWaterColorPickRadius = 5;      // the start colour is the mean of 11 x 11 pixels
constexpr int32_t kWaterColorStrength = 22937;  // 0.35 in 16.16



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

// Asks for the cache line holding p. Written out as the instruction: the compiler's dead-code
// pass took a loop of nothing but _mm_prefetch for work without effect and removed it, which left
// every dab waiting on its rows.
inline void AskForLine(const void* p) {
#if defined(__SSE2__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
    (void)p;
#endif
}

// Hands a dab's coverage to the pipeline one touched row span at a time.
// Target rows rowLo .. rowHi - 1 only, where given: a band of a dab laid in bands.
template <typename T, typename Put>
void EmitRows(const SDabCoverage& c, const SPixelPlane<T>& plane, Put put, int rowLo = INT32_MIN, int rowHi = INT32_MAX) {
    // A row a few ahead is asked for while this one is put: the box's first rows were asked for
    // before the coverage was worked out, and a large box's later rows would otherwise wait.
    constexpr int kAhead = 8;
    const int firstRow = static_cast<int>(std::max<int64_t>(0, int64_t{rowLo} - c.y0));
    const int lastRow = static_cast<int>(std::min<int64_t>(c.h, int64_t{rowHi} - c.y0));
    for (int row = firstRow; row < lastRow; ++row) {
        if (row + kAhead < lastRow) {
            const int ahead = row + kAhead;
            const T* first = plane.row(c.y0 + ahead) + c.x0;
            const char* p = reinterpret_cast<const char*>(first + c.lo[static_cast<size_t>(ahead)]);
            const char* end = reinterpret_cast<const char*>(first + c.hi[static_cast<size_t>(ahead)]);
            for (; p < end; p += 64) AskForLine(p);
        }
        const int lo = c.lo[static_cast<size_t>(row)];
        const int hi = c.hi[static_cast<size_t>(row)];
        if (lo >= hi) continue;
        const int y = c.y0 + row;
        const int x = c.x0 + lo;
        put(plane.row(y) + x, x, y, c.row(row) + lo, hi - lo);
    }
}

// A dab lands anywhere in a large image, so every row of its box is a fresh page and cache line.
// Asking for them before the coverage is worked out hides most of that wait; the pixels are the
// same either way. Large boxes ask for their first rows only.
template <typename T>
void PrefetchBox(const SPixelPlane<T>& plane, const SPenRenderParam5& rp) {
#if defined(__SSE2__)
    // A box of a few pixels is put at once, before an early ask could help.
    if (rp.rectY1 - rp.rectY0 <= 2 && rp.rectX1 - rp.rectX0 <= 2) return;
    constexpr size_t kBudget = 16 * 1024;  // within the first level of cache; EmitRows asks for the rest
    const size_t rowBytes = static_cast<size_t>(rp.rectX1 - rp.rectX0) * sizeof(T);
    if (rowBytes == 0) return;
    const int rows = static_cast<int>(std::min<size_t>(static_cast<size_t>(rp.rectY1 - rp.rectY0), std::max<size_t>(1, kBudget / rowBytes)));
    for (int y = rp.rectY0; y < rp.rectY0 + rows; ++y) {
        const char* p = reinterpret_cast<const char*>(plane.row(y) + rp.rectX0);
        for (size_t o = 0; o < rowBytes; o += 64) AskForLine(p + o);
        AskForLine(p + rowBytes - 1);
    }
#else
    (void)plane;
    (void)rp;
#endif
}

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
    : FStroke(stroke),
      FMapObj(std::make_unique<CGradeMapObj5>(kGradeMapEntries)),
      FBitmapShape(std::make_unique<CPenBitmapShape5>(FMapObj.get())) {
    InitPenRenderAttr(FRenderAttr);
    InitPenParam(FPenParam, 10.0f);
    DistanceTable();
}

TStroke* CPenRender5::setStroke(TStroke* stroke) {
    TStroke* old = FStroke;
    FStroke = stroke;
    return old;
}

void CPenRender5::setPenShapeObj(CPenShapeObj* nib, bool takeFalloff, bool takeParam, bool takeAttr) {
    // A nib swapped while a stroke still holds the old one gets its zoom back first.
    if (nib != FShapeObj) giveBackZoom();
    if (nib != nullptr && nib->hasImage()) {
        FShapeObj = nib;
        FUseBitmap = true;
        FBitmapShape->buildImage(nib, false);
    } else {
        FShapeObj = nullptr;
        FUseBitmap = false;
        FBitmapZoom = 0;
    }
    if (nib == nullptr) return;
    if (takeParam) changePenParam(nib->getPenParam());
    if (takeAttr) changePenAttr(nib->getPenAttr());
    if (takeFalloff) changeGradeParam(nib->getGradeMap());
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
    auto take = [&](SRenderParamWord& dst, const SRenderParamWord& src, uint32_t bit) {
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

float CPenRender5::getMinRadius() const {
    if (FUseBitmap && FShapeObj != nullptr) {
        const int32_t mn = FShapeObj->ZoomRange().min;
        const int32_t zoom = FShapeObj->getZoomRate();
        return static_cast<float>(mn + PenParamMinPercent(FPenParam) * (zoom - mn) / 100);
    }
    return PenParamRadius(FPenParam) * PenParamMinRate(FPenParam);
}

float CPenRender5::calcPenSpace(float r, float spacing) const {
    if (FUseBitmap && FShapeObj != nullptr)
        return spacing * static_cast<float>(FShapeObj->ImageR() * FShapeObj->getZoomRate()) / 100.0f;
    return spacing * r;
}

void CPenRender5::getImageRenderingSize(int& w, int& h) const {
    w = FixCeil(FBitmapShape->RotateRect().x);
    h = FixCeil(FBitmapShape->RotateRect().y);
}

void CPenRender5::startRender(const SFlowImagePlane& image, float x, float y, float /*p*/, const CStrokeMask* mask,
                              int maskOfsX, int maskOfsY, uint32_t eraseColor) {
    // A stroke that never reached its end left the nib at its last dab's zoom: that zoom must not
    // become the size of this stroke.
    giveBackZoom();
    FBitmapZoom = (FUseBitmap && FShapeObj != nullptr) ? FShapeObj->getZoomRate() : 0;
    FZoomOwed = FBitmapZoom > 0;
    FEraseColor = eraseColor;
    FMaskData = mask;
    FMaskOffsetX = maskOfsX;
    FMaskOffsetY = maskOfsY;
    if (FRenderAttr.renderMode == PRMODE_WC && FStroke != nullptr && image.valid()) startWaterColor(image, x, y);
}

void CPenRender5::endRender() { giveBackZoom(); }

// Image dabs change the nib's zoom and leave it so, because the next dab's minimum size and spacing
// read it; the stroke gives the nib its own zoom back once, at its end.
void CPenRender5::giveBackZoom() {
    if (!FZoomOwed) return;
    FZoomOwed = false;
    if (FShapeObj != nullptr && FBitmapZoom > 0) FShapeObj->changeZoom(FBitmapZoom);
}

bool CPenRender5::prepareImageDab(int targetW, int targetH, const SStrokeData& dab, float r) {
    FCoverage.w = 0;
    FCoverage.h = 0;
    if (FShapeObj == nullptr || !std::isfinite(r)) return false;
    FShapeObj->changeZoom(TruncSat(r + 0.5f));
    if (!FBitmapShape->buildImage(FShapeObj, false)) return false;
    const sSize half = FBitmapShape->RotateRect();
    const float w = static_cast<float>(half.x) / 65536.0f;
    const float h = static_cast<float>(half.y) / 65536.0f;
    return setDabBox(targetW, targetH, dab, w, h, FRenderParam.color);
}

void CPenRender5::layImageDab(float p) {
    const SPenRenderParam5& rp = FRenderParam;
    const int w = rp.rectX1 - rp.rectX0;
    const int h = rp.rectY1 - rp.rectY0;
    SDabCoverage& c = FCoverage;
    c.x0 = rp.rectX0;
    c.y0 = rp.rectY0;
    c.w = w;
    c.h = h;
    c.cov.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    c.lo.assign(static_cast<size_t>(h), 0);
    c.hi.assign(static_cast<size_t>(h), w);
    const int32_t cx = FloatToFixSat(rp.posX);
    const int32_t cy = FloatToFixSat(rp.posY);
    const int32_t p16 = FloatToFixSat(p);
    const bool antiOff = IsAntiOff(FPenAttr);
    for (int j = 0; j < h; ++j) {
        const int32_t dy = static_cast<int32_t>(static_cast<uint32_t>(rp.rectY0 + j) * 65536u - static_cast<uint32_t>(cy) + 32768u);
        uint8_t* row = c.cov.data() + static_cast<size_t>(j) * static_cast<size_t>(w);
        for (int i = 0; i < w; ++i) {
            const int32_t dx = static_cast<int32_t>(static_cast<uint32_t>(rp.rectX0 + i) * 65536u - static_cast<uint32_t>(cx) + 32768u);
            const int32_t v = FBitmapShape->getCenterValue(dx, dy);
            if (v == 0) continue;
            const int32_t strength = FixMul(antiOff ? 255 * 65536 : v * 255, p16);
            if (strength >= 65536) row[i] = static_cast<uint8_t>(std::min(strength >> 16, 255));
        }
    }
}

bool CPenRender5::DabMissesAxis(int extent, float v, float half) {
    return CeilSat(v + half) <= 0 || FloorSat(v - half) >= extent;
}

bool CPenRender5::quietDabHalfSize(float r, float& w, float& h) const {
    if (FUseBitmap) {
        if (FShapeObj == nullptr || !std::isfinite(r)) return false;
        // The dab sets the nib's zoom first (changeZoom keeps the zoom it refuses), then builds.
        const int32_t zoom = TruncSat(r + 0.5f);
        const SZoomRange range = FShapeObj->ZoomRange();
        if (FShapeObj->hasImage() && zoom != FShapeObj->getZoomRate() && zoom >= range.min && zoom <= range.max)
            return false;
        if (!FBitmapShape->isBuiltFor(FShapeObj)) return false;
        const sSize half = FBitmapShape->RotateRect();
        w = static_cast<float>(half.x) / 65536.0f;
        h = static_cast<float>(half.y) / 65536.0f;
        return true;
    }
    if (!(r > 0.0f) || !std::isfinite(r)) return false;
    const SDabEllipse& e = dabEllipse(r);
    w = e.boxW;
    h = e.boxH;
    return true;
}

const SDabEllipse& CPenRender5::dabEllipse(float r) const {
    const uint32_t bits = std::bit_cast<uint32_t>(r);
    if (bits != FEllipseCacheR || FPenParam.flatRate != FEllipseCacheFlat || FPenParam.degree != FEllipseCacheDegree) {
        FEllipseCache = ComputeDabEllipse(FPenParam, r);
        FEllipseCacheR = bits;
        FEllipseCacheFlat = FPenParam.flatRate;
        FEllipseCacheDegree = FPenParam.degree;
    }
    return FEllipseCache;
}

bool CPenRender5::setDabBox(int targetW, int targetH, const SStrokeData& dab, float w, float h, uint32_t colour) {
    if (!(dab.p > 0.0f)) return false;
    SPenRenderParam5& rp = FRenderParam;
    rp.posX = dab.x;
    rp.posY = dab.y;
    rp.pres = dab.p;
    rp.sizeW = std::max(w, 0.1f);
    rp.sizeH = std::max(h, 0.1f);
    int32_t box[4];
    FloorCeilSat4(dab.x - w, dab.y - h, dab.x + w, dab.y + h, box);
    const int x0 = box[0];
    const int y0 = box[1];
    rp.rectX0 = std::max(x0, 0);
    rp.rectY0 = std::max(y0, 0);
    rp.rectX1 = std::min(box[2], targetW);
    rp.rectY1 = std::min(box[3], targetH);
    rp.ofsX = rp.rectX0 - x0;
    rp.ofsY = rp.rectY0 - y0;
    rp.color = colour;
    return rp.rectX0 < rp.rectX1 && rp.rectY0 < rp.rectY1;
}

bool CPenRender5::rasterEllipse(int targetW, int targetH, const SStrokeData& dab, float r, float smallBelow) {
    FCoverage.w = 0;
    FCoverage.h = 0;
    if (!(r > 0.0f) || !std::isfinite(r)) return false;
    const SDabEllipse& e = dabEllipse(r);
    if (!setDabBox(targetW, targetH, dab, e.boxW, e.boxH, FRenderParam.color)) return false;
    FEllipse = e;
    FSmallBelow = smallBelow;
    return true;
}

SDabInput CPenRender5::ellipseInput(int targetW, int targetH, float x, float y, float p, const SDabEllipse& e) const {
    SDabInput in;
    in.targetW = targetW;
    in.targetH = targetH;
    in.x = x;
    in.y = y;
    in.p = p;
    in.rx = e.rx;
    in.ry = e.ry;
    in.s = e.s;
    in.map = FMapObj.get();
    in.antiOff = IsAntiOff(FPenAttr);
    return in;
}

namespace {

// The rasteriser a dab of that ellipse takes.
bool RasterEllipseDab(const SDabInput& in, const SDabEllipse& e, bool small, SDabCoverage& out) {
    if (small) return RasterSmallDab(in, out);
    return e.byColumns ? RasterColumnDab(in, out) : RasterRowDab(in, out);
}

}  // namespace

bool CPenRender5::layEllipse(int targetW, int targetH, float p) {
    const SDabInput in = ellipseInput(targetW, targetH, FRenderParam.posX, FRenderParam.posY, p, FEllipse);
    return RasterEllipseDab(in, FEllipse, FDabSize < FSmallBelow, FCoverage);
}

bool CPenRender5::render1chPen(const SAlphaFlowPlane& channel, const SStrokeData& dab, float r, uint32_t value) {
    if (FPipeline == nullptr || !channel.valid()) return false;
    FPipeline->beginDab(dab.x, dab.y, r, dab.p);
    FRenderParam.color = value;
    FDabSize = r;
    if (FUseBitmap) {
        if (!prepareImageDab(channel.width, channel.height, dab, r)) return false;
        layImageDab(dab.p);
    } else {
        if (!rasterEllipse(channel.width, channel.height, dab, r, kSmallDabBelow1)) return false;
        PrefetchBox(channel, FRenderParam);
        if (!layEllipse(channel.width, channel.height, dab.p)) return false;
    }
    EmitRows(FCoverage, channel, [&](uint8_t* px, int x, int y, const uint8_t* cov, int n) {
        FPipeline->putRow1(px, x, y, cov, n, value);
    });
    return true;
}

bool CPenRender5::render4chPen(const SFlowImagePlane& image, const SStrokeData& dab, float r, uint32_t colour) {
    if (FPipeline == nullptr || !image.valid()) return false;
    const uint8_t mode = FRenderAttr.renderMode;
    if (mode != PRMODE_Std && mode != PRMODE_Erase && mode != PRMODE_WC) return false;
    FPipeline->beginDab(dab.x, dab.y, r, dab.p);
    std::unique_ptr<FinalBlendScope> eraseScope;
    if (mode == PRMODE_Erase) {
        colour = FEraseColor;
        if (FStroke == nullptr || !FStroke->m_bProtectMask)
            eraseScope = std::make_unique<FinalBlendScope>(FPipeline, FPipeline->alphaEraseBlend());
    }
    FRenderParam.color = colour;
    FDabSize = r;
    if (FUseBitmap) {
        if (!prepareImageDab(image.width, image.height, dab, r)) return false;
    } else if (!rasterEllipse(image.width, image.height, dab, r, kSmallDabBelow4)) {
        return false;
    }
    PrefetchBox(image, FRenderParam);
    float p = dab.p;
    if (mode == PRMODE_WC) {
        if (FStroke == nullptr) return false;
        waterColorMix(image, colour, p);
        FRenderParam.color = colour;
    }
    if (FUseBitmap)
        layImageDab(p);
    else if (!layEllipse(image.width, image.height, p))
        return false;
    EmitRows(FCoverage, image, [&](sBGRA* px, int x, int y, const uint8_t* cov, int n) {
        FPipeline->putRow4(px, x, y, cov, n, colour);
    });
    return true;
}

bool CPenRender5::canQueueDabs(bool channel) const {
    if (FPipeline == nullptr || FUseBitmap || !FPipeline->rowsInParallel(channel)) return false;
    if (!channel && FRenderAttr.renderMode != PRMODE_Std) return false;
    return worker_pool::ThreadCount() > 1;
}

bool CPenRender5::queueDab(bool channel, int targetW, int targetH, const SStrokeData& dab, float r, uint32_t value) {
    FPipeline->beginDab(dab.x, dab.y, r, dab.p);
    FRenderParam.color = value;
    FDabSize = r;
    const float smallBelow = channel ? kSmallDabBelow1 : kSmallDabBelow4;
    if (!rasterEllipse(targetW, targetH, dab, r, smallBelow)) return false;
    // The rasteriser centres the dab half a pixel further on than its box: one more row each side.
    const int y0 = std::max(FRenderParam.rectY0 - 1, 0), y1 = std::min(FRenderParam.rectY1 + 1, targetH);
    FQueue.push_back(SQueuedDab{dab.x, dab.y, dab.p, FEllipse, r < smallBelow, value, y0, y1,
                                int64_t{y1 - y0} * (FRenderParam.rectX1 - FRenderParam.rectX0 + 2)});
    return true;
}

void CPenRender5::layQueuedDabs(const SFlowImagePlane& image, const SAlphaFlowPlane& channel, bool toChannel) {
    if (FQueue.empty()) return;
    int top = INT32_MAX, bottom = INT32_MIN;
    int64_t area = 0;
    for (const SQueuedDab& d : FQueue) {
        top = std::min(top, d.y0);
        bottom = std::max(bottom, d.y1);
        area += d.area;
    }
    const int width = toChannel ? channel.width : image.width;
    const int height = toChannel ? channel.height : image.height;
    CStrokePixelPipeline* pipeline = FPipeline;
    // Lays the dabs listed (indices into the queue, in the walk's order; all of them without a
    // list) into the rows rowLo .. rowHi - 1 of the target.
    auto layPart = [&](const std::vector<uint32_t>* list, int32_t rowLo, int32_t rowHi) {
        thread_local SDabCoverage coverage;
        const size_t count = list != nullptr ? list->size() : FQueue.size();
        for (size_t k = 0; k < count; ++k) {
            const SQueuedDab& d = FQueue[list != nullptr ? (*list)[k] : k];
            SDabInput in = ellipseInput(width, height, d.x, d.y, d.p, d.e);
            in.rowLo = rowLo;
            in.rowHi = rowHi;
            if (!RasterEllipseDab(in, d.e, d.small, coverage)) continue;
            // The column form works out whole lines: only this band's rows are put.
            if (toChannel)
                EmitRows(coverage, channel, [&](uint8_t* px, int x, int y, const uint8_t* cov, int n) { pipeline->putRow1(px, x, y, cov, n, d.value); },
                         rowLo, rowHi);
            else
                EmitRows(coverage, image, [&](sBGRA* px, int x, int y, const uint8_t* cov, int n) { pipeline->putRow4(px, x, y, cov, n, d.value); },
                         rowLo, rowHi);
        }
    };
    // Bands a few rows high give each thread a share of every dab; how the rows are cut changes
    // only the speed. Each band sets up every dab it meets, so small batches go in one band.
    constexpr int64_t kSharedArea = 16384;  // pixels of dab boxes worth sharing out
    if (area < kSharedArea) {
        layPart(nullptr, top, bottom);
        FQueue.clear();
        return;
    }
    // Each band lists the dabs it meets, in the walk's order.
    const int32_t size = std::clamp((bottom - top) / (2 * worker_pool::ThreadCount()), 4, 64);
    const int32_t bands = (bottom - top + size - 1) / size;
    if (FBandLists.size() < static_cast<size_t>(bands)) FBandLists.resize(static_cast<size_t>(bands));
    for (int32_t k = 0; k < bands; ++k) FBandLists[static_cast<size_t>(k)].clear();
    for (uint32_t i = 0; i < FQueue.size(); ++i) {
        const SQueuedDab& d = FQueue[i];
        for (int32_t k = (d.y0 - top) / size; k <= (d.y1 - 1 - top) / size; ++k) FBandLists[static_cast<size_t>(k)].push_back(i);
    }
    worker_pool::ParallelFor(bands, [&](int32_t k) {
        const int32_t a = top + k * size;
        layPart(&FBandLists[static_cast<size_t>(k)], a, std::min(a + size, bottom));
    });
    FQueue.clear();
}

// What one flow-image pixel gives the water colour: the pen colour where the pixel is transparent
// or unselected, the pixel's colour where it is opaque and selected.
uint32_t CPenRender5::pickUpContribution(const SFlowImagePlane& image, int x, int y, uint32_t pen, uint32_t sums[3]) const {
    x = std::clamp(x, 0, image.width - 1);
    y = std::clamp(y, 0, image.height - 1);
    const sBGRA px = image.row(y)[x];
    uint32_t a = px.A;
    if (FMaskData != nullptr) a = FMaskData->effectMask(x + FMaskOffsetX, y + FMaskOffsetY, a);
    const uint32_t pc[3] = {pen & 0xFF, (pen >> 8) & 0xFF, (pen >> 16) & 0xFF};
    const uint32_t ic[3] = {px.B, px.G, px.R};
    for (int k = 0; k < 3; ++k) sums[k] += ((255 - a) * pc[k] + a * ic[k]) / 255;
    return a;
}

void CPenRender5::startWaterColor(const SFlowImagePlane& image, float x, float y) {
    SWaterColorWork& wc = FStroke->WCWork();
    const uint32_t pen = FPenColor.fgCol;
    uint32_t sums[3] = {0, 0, 0};
    const int cx = TruncSat(x);
    const int cy = TruncSat(y);
    for (int j = -kWaterColorPickRadius; j <= kWaterColorPickRadius; ++j)
        for (int i = -kWaterColorPickRadius; i <= kWaterColorPickRadius; ++i)
            pickUpContribution(image, cx + i, cy + j, pen, sums);
    constexpr uint32_t kSamples = (2 * kWaterColorPickRadius + 1) * (2 * kWaterColorPickRadius + 1);
    const uint32_t b = sums[0] / kSamples, g = sums[1] / kSamples, r = sums[2] / kSamples;
    wc.firstCol = b | (g << 8) | (r << 16) | (pen & 0xFF000000u);
    wc.penCol.b = static_cast<float>(b);
    wc.penCol.g = static_cast<float>(g);
    wc.penCol.r = static_cast<float>(r);
    wc.blendCol[0] = wc.firstCol;
    const uint32_t w0 = FRenderAttr.param1.w0();
    const int32_t keep = TruncSat(static_cast<float>(w0) * 255.0f / 100.0f);
    sBGRA c{.all = wc.blendCol[0]};
    PutNormal(&c, pen, static_cast<uint32_t>(std::clamp(255 - keep, 0, 255)));
    wc.blendCol[0] = c.all;
}

void CPenRender5::waterColorMix(const SFlowImagePlane& image, uint32_t& colour, float& p) {
    SWaterColorWork& wc = FStroke->WCWork();
    const float w1 = static_cast<float>(FRenderAttr.param1.w1());
    const float w2 = static_cast<float>(FRenderAttr.param2.w0());

    // 1. Fade from the picked-up start colour to the pen colour over w2 brush diameters.
    const float fadeLen = w2 * PenParamRadius(FPenParam) * 2.0f;
    int32_t g = kFix16One;
    if (fadeLen != 0.0f) g = std::min(kFix16One, FloatToFixSat(FStroke->PenProgress() / fadeLen));
    g = std::max(g, 0);
    sBGRA dabCol{.all = wc.blendCol[0]};
    PutNormal(&dabCol, colour, static_cast<uint32_t>((static_cast<int64_t>(g) * 255) >> 16));
    wc.blendCol[1] = dabCol.all;

    // 2. Pick up what lies around the dab.
    const float x = FRenderParam.posX, y = FRenderParam.posY;
    const float w = FRenderParam.sizeW, h = FRenderParam.sizeH;
    uint32_t sums[3] = {0, 0, 0};
    pickUpContribution(image, RoundSat(x), RoundSat(y - h + 1.0f), dabCol.all, sums);
    pickUpContribution(image, RoundSat(x), RoundSat(y + h + 1.0f), dabCol.all, sums);
    pickUpContribution(image, RoundSat(x - w + 1.0f), RoundSat(y), dabCol.all, sums);
    pickUpContribution(image, RoundSat(x + w + 1.0f), RoundSat(y), dabCol.all, sums);

    // 3. The running colour moves toward it by at most w1 / 10 per dab.
    const int32_t step = FloatToFixSat(w1 / 10.0f);
    float* chan[3] = {&wc.penCol.b, &wc.penCol.g, &wc.penCol.r};
    for (int k = 0; k < 3; ++k) {
        const int32_t target = static_cast<int32_t>(sums[k] / 4) << 16;
        const int32_t cur = FloatToFixSat(*chan[k]);
        int32_t next;
        if (std::abs(static_cast<int64_t>(target) - cur) <= step)
            next = target;
        else
            next = target > cur ? cur + step : cur - step;
        *chan[k] = static_cast<float>(next) / static_cast<float>(kFix16One);
    }

    // 4. Mix the running colour into the dab colour.
    const uint32_t run = static_cast<uint32_t>(std::clamp(TruncSat(wc.penCol.b), 0, 255)) |
                         (static_cast<uint32_t>(std::clamp(TruncSat(wc.penCol.g), 0, 255)) << 8) |
                         (static_cast<uint32_t>(std::clamp(TruncSat(wc.penCol.r), 0, 255)) << 16);
    PutNormal(&dabCol, run, static_cast<uint32_t>(std::clamp(TruncSat(w1 * 2.55f), 0, 255)));
    wc.blendCol[1] = dabCol.all;

    // 5. Water colour lays a third of the strength.
    const float v = FStroke->m_penIfTrans ? p : FStroke->getOpaque();
    const int32_t s16 = static_cast<int32_t>((static_cast<int64_t>(FloatToFixSat(v)) * kWaterColorStrength) >> 16);
    p = static_cast<float>(s16) / static_cast<float>(kFix16One);
    colour = dabCol.all;
}
