/*
 * Paints the single dabs of a stroke. setupDab turns position, pressure and size into a clipped
 * rectangle and a nib shape, coverageRow turns one row of that shape into coverage bytes, and the
 * put, blur and rub methods send those bytes with a colour through FPipeline. The dab's values
 * live in renderParam_ and one row's coverage in covRow; both are overwritten by the next dab or
 * row. startRender has to run before the dabs, setBlurParam before blur dabs, and endRender
 * afterwards to give an image nib its zoom back.
 */
#include "brush/pen_render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "base/resource_strings.h"
#include "base/warning.h"
#include "brush/float_convert.h"
#include "brush/pen_shape.h"
#include "brush/stroke.h"
#include "image/block_vmtc.h"
#include "image/channel.h"
#include "image/pixel_put.h"
#include "image/tmtc.h"

namespace {

constexpr int kWaterColorPickRadius = 5;          // the start colour is the mean of 11 x 11 pixels
constexpr int32_t kWaterColorStrength = 22937;    // 0.35 in 16.16
constexpr int32_t kMinDabRadius = 6554;           // 0.1 pixel in 16.16
constexpr uint8_t kSubModeDodge = 1;

// Swaps the pipeline's final blend for one dab and puts the previous one back however it ends.
class BlendSwap {
public:
    // A null step means no swap: pipe_ becomes null, the pipeline keeps its blend and the
    // destructor does nothing. Callers use this for mask-protected strokes.
    BlendSwap(CStrokePixelPipeline* pipe, fptrStrokeBlend step)
        : pipe_(step != nullptr ? pipe : nullptr), old_(pipe_ != nullptr ? pipe_->setFinalBlend(step) : nullptr) {}
    ~BlendSwap() {
        if (pipe_ != nullptr) pipe_->setFinalBlend(old_);
    }
    BlendSwap(const BlendSwap&) = delete;
    BlendSwap& operator=(const BlendSwap&) = delete;

private:
    // Declared before old_, because the initialiser of old_ already reads it.
    CStrokePixelPipeline* pipe_;
    fptrStrokeBlend old_;
};

// Forces a shape mode for one call and restores the previous one however it ends.
class ShapeModeScope {
public:
    // The old mode is saved in the initialiser list, before the body overwrites the field.
    ShapeModeScope(uint8_t& field, uint8_t mode) : field_(field), saved_(field) { field_ = mode; }
    ~ShapeModeScope() { field_ = saved_; }
    ShapeModeScope(const ShapeModeScope&) = delete;
    ShapeModeScope& operator=(const ShapeModeScope&) = delete;

private:
    uint8_t& field_;
    uint8_t saved_;
};

// Moves from towards to by k of 255, with k clamped first; callers can pass computed strengths
// without checking them.
uint32_t Mixed(uint32_t from, uint32_t to, int32_t k) {
    sBGRA c{.all = from};
    PutNormal(&c, to, static_cast<uint32_t>(std::clamp(k, 0, 255)));
    return c.all;
}

// Coordinates outside the image take the nearest edge pixel. The image must have at least one
// pixel, or the clamp bounds would be reversed.
uint32_t ClampedPixel(const TMTC& image, int32_t x, int32_t y) {
    x = std::clamp(x, 0, image.Width() - 1);
    y = std::clamp(y, 0, image.Height() - 1);
    return image.pixelAt(x, y)->all;
}

}  // namespace

CPenRender::CPenRender(TStroke* strk)
    : Fstroke(strk),
      mapObj(std::make_unique<CGradeMapObj>(kGradeMapEntries)),
      shapeMap(std::make_unique<CPenShape>(mapObj.get())) {
    // The shape map was built on mapObj's pointer, so mapObj has to be initialised before it and
    // live as long.
    penColor.fgCol = 0x00FFFFFF;
    penColor.bgCol = 0x00000000;
    InitPenParam(penParam, 10.0f);
    ClearPenAttr(penAttr);
    shapeMap->switchAreaMap(true);
    shapeMap->switchRadiusMap(true);
    shapeMap->switchGradeMap(true);
    InitPenRenderAttr(renderAttr);
    // Set after InitPenRenderAttr, which would otherwise decide the version.
    renderAttr.renderVersion = prVersion4;
}

CPenRender::~CPenRender() = default;

TStroke* CPenRender::setStroke(TStroke* strk) {
    TStroke* old = Fstroke;
    Fstroke = strk;
    return old;
}

void CPenRender::getPenShapeData(SPenShapeData& out) const {
    out.gradeMap = mapObj->Param();
    out.penParam = penParam;
    out.penAttr = penAttr;
}

bool CPenRender::changePenParam(const SPenParam& p) {
    if (PenParamEqual(p, penParam)) return false;
    penParam = p;
    return true;
}

bool CPenRender::changePenAttr(const SPenAttr& a) {
    if (PenAttrEqual(a, penAttr)) return false;
    penAttr = a;
    return true;
}

bool CPenRender::changePenColor(const SPenColor& c) {
    if (c.fgCol == penColor.fgCol && c.bgCol == penColor.bgCol) return false;
    penColor = c;
    return true;
}

bool CPenRender::changeGradeParam(const SGradeMapParam& p) {
    // The shape map's table is refreshed only when the parameters really changed.
    if (!mapObj->setParam(p)) return false;
    shapeMap->updateGradeMap();
    return true;
}

bool CPenRender::setPenShapeData(const SPenShapeData& d) {
    // Three separate calls, because joining them with || would skip the later ones as soon as one
    // reported a change.
    const bool a = changeGradeParam(d.gradeMap);
    const bool b = changePenParam(d.penParam);
    const bool c = changePenAttr(d.penAttr);
    return a || b || c;
}

// Chooses between an image nib and the computed round or elliptical one. The nib is borrowed, so
// it must stay alive while it is set. Its parameters can be taken even when it has no image; a
// null nib leaves the current parameters alone.
void CPenRender::setPenShapeObj(CPenShapeObj* obj, bool takeGrade, bool takeParam, bool takeAttr) {
    if (obj != nullptr && obj->hasImage()) {
        shapeObj = obj;
        bShapeImg = true;
        // The result is not needed here: setupDab builds again when necessary and reports a
        // failure.
        shapeMap->buildImage(obj, true);
    } else {
        shapeObj = nullptr;
        bShapeImg = false;
        shapeImgR = 0;
    }
    if (obj == nullptr) return;
    if (takeParam) changePenParam(obj->getPenParam());
    if (takeAttr) changePenAttr(obj->getPenAttr());
    if (takeGrade) changeGradeParam(obj->getGradeMap());
}

// 255 keeps the current mode or shape and a negative sub keeps the sub mode, while the type is
// taken in any case. Returns whether something differed.
bool CPenRender::changeMode(uint8_t mode, uint8_t shape, int sub, uint8_t type) {
    bool changed = false;
    if (mode != 255 && mode != renderAttr.renderMode) {
        renderAttr.renderMode = mode;
        changed = true;
    }
    if (shape != 255 && shape != renderAttr.shapeMode) {
        renderAttr.shapeMode = shape;
        changed = true;
    }
    if (sub >= 0 && static_cast<uint8_t>(sub) != renderAttr.subRenderMode) {
        renderAttr.subRenderMode = static_cast<uint8_t>(sub);
        changed = true;
    }
    if (type != renderAttr.renderType) changed = true;
    renderAttr.renderType = type;
    return changed;
}

bool CPenRender::changeRenderMode(const SPenRenderAttr& attr) {
    return changeMode(attr.renderMode, attr.shapeMode, attr.subRenderMode, attr.renderType);
}

bool CPenRender::changeRenderParam(const SPenRenderAttr& attr, uint32_t mask) {
    bool changed = false;
    // Bits 1, 2 and 4 select param1, param2 and param3; a mask of 5 takes the first and third and
    // leaves the second.
    auto take = [&](SRenderParamWord& dst, const SRenderParamWord& src, uint32_t bit) {
        if ((mask & bit) == 0) return;
        if (!(dst == src)) changed = true;
        dst = src;
    };
    take(renderAttr.param1, attr.param1, 1);
    take(renderAttr.param2, attr.param2, 2);
    take(renderAttr.param3, attr.param3, 4);
    return changed;
}

bool CPenRender::changeRenderAttr(const SPenRenderAttr& attr, uint32_t mask) {
    // Both parts must be applied, so the results are combined only after the calls.
    const bool a = changeRenderMode(attr);
    const bool b = changeRenderParam(attr, mask);
    return a || b;
}

bool CPenRender::isValidMode() const {
    if (renderAttr.renderMode >= PRMODE_MAX_NUM || renderAttr.shapeMode >= PSMODE_MAX_NUM) return false;
    // The gamma mode has two sub modes, 0 and 1, and startRender picks its exponent by them; other
    // modes are not limited here.
    return renderAttr.renderMode != PRMODE_GammaL || renderAttr.subRenderMode <= kSubModeDodge;
}

bool CPenRender::updatePenColor() {
    if (Fstroke == nullptr) return false;
    penColor.fgCol = Fstroke->DrawColor();
    penColor.bgCol = Fstroke->BgCol();
    return true;
}

float CPenRender::getPenRadius() const {
    // For an image nib the "radius" is its zoom in percent, as startRender recorded it, not a
    // length in pixels. The r given to the dab methods follows the same convention.
    if (bShapeImg) return static_cast<float>(shapeImgR);
    return PenParamRadius(penParam);
}

float CPenRender::getPenMinRadius(float r) const {
    if (bShapeImg && shapeObj != nullptr) {
        // Interpolates between the nib's smallest zoom and the current one, with radiusMin in
        // tenths of a percent: a minimum of 10, a zoom of 110 and a radiusMin of 250 give 10 + 25
        // * 100 / 100 = 35.
        const int32_t mn = shapeObj->ZoomRange().min;
        return static_cast<float>(mn + (penParam.radiusMin / 10) * (shapeImgR - mn) / 100);
    }
    return PenParamMinRate(penParam) * r;
}

float CPenRender::calcPenSpacing(float r, float spacing) const {
    // Here r would be a percentage, so the pixel size comes from the nib itself: spacing 0.5,
    // ImageR 40 and zoom 50 give 10 pixels.
    if (bShapeImg && shapeObj != nullptr)
        return spacing * static_cast<float>(shapeObj->ImageR()) * static_cast<float>(shapeObj->getZoomRate()) * 0.01f;
    return spacing * r;
}

void CPenRender::calcEffectivePenSize(float r, int32_t& w, int32_t& h) const {
    // ShapeSize holds half extents in 16.16, so w and h are radii in whole pixels, rounded up.
    // They describe the shape built last.
    if (bShapeImg) {
        w = Fix16Ceil(shapeMap->ShapeSize().x);
        h = Fix16Ceil(shapeMap->ShapeSize().y);
        return;
    }
    w = h = CeilSat(r);
}

bool CPenRender::startRender(TMTC& image, float x, float y, float p, uint32_t eraseColor) {
    // Lets each stroke report a failure once more.
    failureReported = false;
    // Recorded before the switch, because the rub modes ask getPenRadius, which returns this value
    // for image nibs. endRender restores the nib from it too.
    shapeImgR = bShapeImg && shapeObj != nullptr ? shapeObj->getZoomRate() : 0;
    FEraseColor = eraseColor;
    if (!isValidMode()) return false;
    switch (renderAttr.renderMode) {
        case PRMODE_WC:
            if (Fstroke != nullptr && image.isEnable()) startWaterColor(image, x, y);
            break;
        case PRMODE_RubSingle:
        case PRMODE_RubDouble:
            if (Fstroke != nullptr && image.isEnable()) Fstroke->initRubPen(image, x, y, p, getPenRadius());
            break;
        case PRMODE_GammaL:
            if (FPipeline != nullptr) {
                // The exponent grows by 0.002 per unit: 100 gives 1.2 in sub mode 0 and its
                // inverse, about 0.83, in sub mode 1. The table is built once here and serves the
                // following dabs.
                const float k = 1.0f + 0.002f * static_cast<float>(renderAttr.param1.w0());
                FPipeline->buildAirPowerTable(renderAttr.subRenderMode == 0 ? k : 1.0f / k);
            }
            break;
        default:
            break;
    }
    return true;
}

void CPenRender::endRender() {
    // setupDab changes the zoom of the borrowed nib for each dab; this returns it to the value at
    // the start of the stroke.
    if (bShapeImg && shapeObj != nullptr && shapeImgR > 0) shapeObj->changeZoom(shapeImgR);
}

void CPenRender::setBlurParam(float r, const CBlockVMTC* img) {
    // The strength is a percentage of the radius; larger values come only from damaged files and
    // would make every dab read a window far wider than itself.
    const float strength = static_cast<float>(std::min<uint16_t>(renderAttr.param1.w0(), kMaxBlurStrength));
    // A strength of 50 on a radius of 20 reaches 10 pixels to each side. A strength of 0 still
    // gives 1 after the clamp.
    const float len = strength * r / 100.0f;
    blurLen = std::clamp(RoundSat(len), 1, kMaxBlurLen);
    // Kept by pointer, so the image must last until the final blur dab.
    refImage = img;
}

void CPenRender::reportFailure() {
    // Dabs come in quick succession, so without this flag a lasting failure would show a warning
    // for each one.
    if (failureReported) return;
    failureReported = true;
    ShowWarningMessage(LoadResString(rsAssertFailed));
}

// Fills renderParam_ for one dab. False means there is nothing to draw: an invalid mode, a number
// that is not finite, no pressure, a shape that could not be built, or a rectangle wholly outside
// the target.
bool CPenRender::setupDab(int32_t targetW, int32_t targetH, const SStrokeData& locus, float r, uint32_t col) {
    if (!isValidMode() || !std::isfinite(r) || !std::isfinite(locus.x) || !std::isfinite(locus.y)) return false;
    SPenRenderParam& rp = renderParam_;
    if (bShapeImg) {
        if (shapeObj == nullptr) return false;
        // r is the zoom in percent here, rounded to a whole number. The unforced build below then
        // reuses the shape if nothing changed.
        shapeObj->changeZoom(TruncSat(r + 0.5f));
        if (!shapeMap->buildImage(shapeObj, false)) {
            reportFailure();
            return false;
        }
        rp.sizeR = shapeMap->ShapeSize();
    } else {
        const int32_t rf = FloatToFixSat(r);
        rp.sizeR = {rf, rf};
    }
    // Written as a negation so that a NaN pressure, which the check at the top does not cover, is
    // rejected as well.
    if (!(locus.p > 0.0f)) return false;
    rp.pos = {FloatToFixSat(locus.x), FloatToFixSat(locus.y)};
    rp.pres = FloatToFixSat(std::min(locus.p, 1.0f));
    // Keeps a vanishing radius from giving an empty shape; 0.02 pixel is drawn as 0.1.
    rp.sizeR = {std::max(rp.sizeR.x, kMinDabRadius), std::max(rp.sizeR.y, kMinDabRadius)};
    rp.color = col;
    // 64-bit sums, since a saturated position plus a radius would overflow 32 bits. The near edge
    // rounds down and the far edge up: position 10.25 with radius 2 covers 8.25 to 12.25, so
    // columns 8 to 12 with 13 as the exclusive end.
    const int64_t x0 = (static_cast<int64_t>(rp.pos.x) - rp.sizeR.x) >> 16;
    const int64_t y0 = (static_cast<int64_t>(rp.pos.y) - rp.sizeR.y) >> 16;
    const int64_t x1 = (static_cast<int64_t>(rp.pos.x) + rp.sizeR.x + 65535) >> 16;
    const int64_t y1 = (static_cast<int64_t>(rp.pos.y) + rp.sizeR.y + 65535) >> 16;
    const int64_t cx0 = std::max<int64_t>(x0, 0), cy0 = std::max<int64_t>(y0, 0);
    const int64_t cx1 = std::min<int64_t>(x1, targetW), cy1 = std::min<int64_t>(y1, targetH);
    if (cx0 >= cx1 || cy0 >= cy1) return false;
    rp.rect = {static_cast<int32_t>(cx0), static_cast<int32_t>(cy0), static_cast<int32_t>(cx1),
               static_cast<int32_t>(cy1)};
    // How many pixels were clipped off at the left and top: a dab starting at column -3 gets 3.
    // rubDab needs it to stay aligned with the tip picture.
    rp.ofs = {static_cast<int32_t>(cx0 - x0), static_cast<int32_t>(cy0 - y0)};
    // Done last, so that a dab outside the target does not cost a map.
    if (!bShapeImg && !buildMap()) {
        reportFailure();
        return false;
    }
    return true;
}

bool CPenRender::buildMap() {
    const SPenRenderParam& rp = renderParam_;
    // Both are stored in tenths. 1000 becomes 100 and takes the circle path, where the angle has
    // no effect; 999 becomes 99 and is treated as an ellipse.
    const int32_t flat = penParam.flatRate / 10;
    const int32_t angle = penParam.degree / 10;
    const bool realtime = renderAttr.shapeMode == PSMODE_RealTimeXY;
    if (flat == 100) {
        // The real-time maps depend on the dab's position as well as its radius, and so follow its
        // place within a pixel. The other builders get no position.
        return realtime ? shapeMap->makeCircleMap(rp.pos.x, rp.pos.y, rp.sizeR.x, bShapeDirX)
                        : shapeMap->buildRound(rp.sizeR.x);
    }
    return realtime ? shapeMap->makeEllipseMap(rp.pos.x, rp.pos.y, rp.sizeR.x, flat, -angle, bShapeDirX)
                    : shapeMap->buildEllipse(rp.sizeR.x, flat, -angle);
}

// Fills covRow for row y, indexed from the left edge of the dab's rectangle, and returns the range
// from first to last covered pixel. False means the row has no coverage. Pixels inside the range
// may still be 0.
bool CPenRender::coverageRow(int32_t y, int32_t& first, int32_t& last) {
    const SPenRenderParam& rp = renderParam_;
    const int32_t w = rp.rect.x1 - rp.rect.x0;
    covRow.resize(static_cast<size_t>(w));
    // Distances are measured from the middle of the pixel to the dab's centre.
    const int32_t dy = (y << 16) + kFix16Half - rp.pos.y;
    const int32_t antiOff = penAttr.antiOff;
    first = -1;
    last = -1;
    for (int32_t i = 0; i < w; ++i) {
        const int32_t dx = ((rp.rect.x0 + i) << 16) + kFix16Half - rp.pos.x;
        int32_t v = shapeMap->getValueCenter(dx, dy);
        // With antialiasing off a pixel is either full or empty; 0xFF0000 is 255 in 16.16.
        if (antiOff != 0) v = v >= antiOff ? 0xFF0000 : 0;
        // Both factors are 16.16, so shifting by 32 leaves a whole number: a full 0xFF0000 gives
        // 255 at pressure 1.0 (65536) and 127 at half pressure.
        const int64_t c = (static_cast<int64_t>(v) * rp.pres) >> 32;
        const uint8_t cov = static_cast<uint8_t>(std::clamp<int64_t>(c, 0, 255));
        covRow[static_cast<size_t>(i)] = cov;
        if (cov != 0) {
            if (first < 0) first = i;
            last = i;
        }
    }
    return first >= 0;
}

void CPenRender::putChannel(TChannel& channel, uint32_t value) {
    const SPenRenderParam& rp = renderParam_;
    for (int32_t y = rp.rect.y0; y < rp.rect.y1; ++y) {
        int32_t first, last;
        if (!coverageRow(y, first, last)) continue;
        const int32_t x = rp.rect.x0 + first;
        // The target pointer and the coverage pointer both start at the first covered pixel, which
        // keeps them in step.
        FPipeline->putRow1(channel.seek(x, y), x, y, covRow.data() + first, last - first + 1, value);
    }
}

void CPenRender::putImage(TMTC& image, uint32_t colour) {
    const SPenRenderParam& rp = renderParam_;
    for (int32_t y = rp.rect.y0; y < rp.rect.y1; ++y) {
        int32_t first, last;
        if (!coverageRow(y, first, last)) continue;
        const int32_t x = rp.rect.x0 + first;
        FPipeline->putRow4(image.pixelAt(x, y), x, y, covRow.data() + first, last - first + 1, colour);
    }
}

bool CPenRender::render1(TChannel& channel, const SStrokeData& locus, float r, uint32_t col) {
    if (FPipeline == nullptr || !channel.isEnable()) return false;
    if (!setupDab(channel.Width(), channel.Height(), locus, r, col)) return false;
    // Called after setupDab has accepted the dab and before its first row, so skipped dabs do not
    // reach the pipeline.
    FPipeline->beginDab(locus.x, locus.y, r, locus.p);
    putChannel(channel, col);
    return true;
}

bool CPenRender::renderPen1(TChannel& channel, const SStrokeData& locus, float r, uint32_t col) {
    // Forces the position-dependent shape for this call, whatever mode the brush has set.
    ShapeModeScope forced(renderAttr.shapeMode, PSMODE_RealTimeXY);
    // Small dabs from 0.5 up to but not including 3 are drawn twice, with the shape built along x
    // and then along y. Both passes add to the same channel, and the caller's direction is put
    // back afterwards.
    if (r >= 0.5f && r < 3.0f) {
        const bool dir = bShapeDirX;
        bShapeDirX = true;
        const bool a = render1(channel, locus, r, col);
        bShapeDirX = false;
        const bool b = render1(channel, locus, r, col);
        bShapeDirX = dir;
        return a || b;
    }
    return render1(channel, locus, r, col);
}

bool CPenRender::render(TMTC& image, const SStrokeData& locus, float r, uint32_t col) {
    if (FPipeline == nullptr || !image.isEnable()) return false;
    const uint8_t mode = renderAttr.renderMode;
    const bool protect = Fstroke != nullptr && Fstroke->isMaskProtected();
    // The double tip moves on before the drawing, because the dab then reads getLastPenTC. It
    // advances even if the dab turns out to lie outside the image.
    if (mode == PRMODE_RubDouble && Fstroke != nullptr && isValidMode())
        Fstroke->nextDoubleRubPen(image, locus.x, locus.y, r);
    if (!setupDab(image.Width(), image.Height(), locus, r, col)) {
        // The single tip has to follow the pen through skipped dabs too, or the next visible dab
        // would use a tip from an older position.
        if (mode == PRMODE_RubSingle && Fstroke != nullptr && isValidMode())
            Fstroke->nextSingleRubPen(image, locus.x, locus.y, r);
        return false;
    }
    FPipeline->beginDab(locus.x, locus.y, r, locus.p);
    switch (mode) {
        case PRMODE_Std:
            putImage(image, renderParam_.color);
            return true;
        case PRMODE_Erase: {
            // A protected mask keeps the pipeline's normal blend, so alpha is not erased;
            // FEraseColor is painted instead. The dab colour passed in is not used for erasing.
            BlendSwap swap(FPipeline, protect ? nullptr : FPipeline->alphaEraseBlend());
            putImage(image, FEraseColor);
            return true;
        }
        case PRMODE_GammaL: {
            BlendSwap swap(FPipeline, FPipeline->lightnessBlend());
            putImage(image, renderParam_.color);
            return true;
        }
        case PRMODE_WC:
            if (Fstroke == nullptr) return false;
            // Must precede putImage: it replaces both the colour and the pressure in renderParam_,
            // which the rows are computed from.
            waterColorMix(image);
            putImage(image, renderParam_.color);
            return true;
        case PRMODE_Blur:
            return blurDab(image);
        case PRMODE_RubSingle: {
            const bool ok = Fstroke != nullptr && rubDab(image, Fstroke->getPenTC(0));
            // After the dab, so that the dab used the tip as the previous step left it. It
            // advances even if rubDab refused to draw.
            if (Fstroke != nullptr) Fstroke->nextSingleRubPen(image, locus.x, locus.y, r);
            return ok;
        }
        case PRMODE_RubDouble:
            return Fstroke != nullptr && rubDab(image, Fstroke->getLastPenTC());
        default:
            return false;
    }
}

// ---- watercolour ----

void CPenRender::startWaterColor(TMTC& image, float x, float y) {
    // The caller has checked that a stroke is set; it carries the watercolour state from dab to
    // dab.
    SWaterColorWork& wc = Fstroke->WCWork();
    const int32_t cx = TruncSat(x), cy = TruncSat(y);
    uint32_t sums[3] = {0, 0, 0};
    for (int j = -kWaterColorPickRadius; j <= kWaterColorPickRadius; ++j)
        for (int i = -kWaterColorPickRadius; i <= kWaterColorPickRadius; ++i) {
            // Near the border edge pixels count several times, so the divisor of 121 stays right.
            const uint32_t c = ClampedPixel(image, cx + i, cy + j);
            for (int k = 0; k < 3; ++k) sums[k] += (c >> (8 * k)) & 0xFF;
        }
    constexpr uint32_t kSamples = (2 * kWaterColorPickRadius + 1) * (2 * kWaterColorPickRadius + 1);
    const uint32_t b = sums[0] / kSamples, g = sums[1] / kSamples, r = sums[2] / kSamples;
    // The colour is the mean of the picked pixels, but the alpha byte comes from the pen.
    wc.firstCol = b | (g << 8) | (r << 16) | (penColor.fgCol & 0xFF000000u);
    wc.penCol.b = static_cast<float>(b);
    wc.penCol.g = static_cast<float>(g);
    wc.penCol.r = static_cast<float>(r);
    // param1's first word is the percentage of picked colour to keep: 40 gives 102, so the mix
    // moves 153 of 255 towards the pen colour. At 100 the picked colour stays.
    const int32_t keep = TruncSat(static_cast<float>(renderAttr.param1.w0()) * 255.0f / 100.0f);
    wc.blendCol[0] = Mixed(wc.firstCol, penColor.fgCol, 255 - keep);
}

void CPenRender::waterColorMix(TMTC& image) {
    SPenRenderParam& rp = renderParam_;
    SWaterColorWork& wc = Fstroke->WCWork();
    const float e2 = static_cast<float>(renderAttr.param1.w1());
    const float e3 = static_cast<float>(renderAttr.param2.w0());

    // 1-2. Fade from the colour picked at the start to the dab colour over e3 brush diameters.
    float progress = 1.0f;
    // With e3 = 2 and a radius of 10 the fade lasts 40 units, so a progress of 10 gives 0.25 and a
    // mix of 63. An e3 of 0 skips the fade and uses the dab colour at once.
    if (e3 != 0.0f) progress = std::min(1.0f, Fstroke->PenProgress() / (e3 * getPenRadius() * 2.0f));
    if (!(progress >= 0.0f)) progress = 0.0f;
    uint32_t work = Mixed(wc.blendCol[0], rp.color, TruncSat(progress * 255.0f));

    // 3. The running colour follows what lies around the dab, by at most e2 / 10 per dab.
    const int32_t cx = rp.pos.x >> 16, cy = rp.pos.y >> 16;
    const int32_t rx = rp.sizeR.x >> 16, ry = rp.sizeR.y >> 16;
    // Four samples, one radius above, below, left and right of the centre, clamped to the image.
    const uint32_t around[4] = {ClampedPixel(image, cx, cy - ry), ClampedPixel(image, cx, cy + ry),
                                ClampedPixel(image, cx - rx, cy), ClampedPixel(image, cx + rx, cy)};
    float* chan[3] = {&wc.penCol.b, &wc.penCol.g, &wc.penCol.r};
    const float step = e2 / 10.0f;
    for (int k = 0; k < 3; ++k) {
        uint32_t s = 0;
        for (uint32_t c : around) s += (c >> (8 * k)) & 0xFF;
        // A gap no larger than the step is closed exactly, which avoids swinging around the
        // target. With e2 = 50 the step is 5, so 100 moves to 105 on its way to 120.
        const float target = static_cast<float>(s / 4);
        const float cur = *chan[k];
        *chan[k] = std::fabs(target - cur) <= step ? target : (target > cur ? cur + step : cur - step);
    }

    // 4. The dab colour takes in the running colour.
    const uint32_t run = static_cast<uint32_t>(std::clamp(TruncSat(wc.penCol.b), 0, 255)) |
                         (static_cast<uint32_t>(std::clamp(TruncSat(wc.penCol.g), 0, 255)) << 8) |
                         (static_cast<uint32_t>(std::clamp(TruncSat(wc.penCol.r), 0, 255)) << 16);
    // e2 is a percentage here: 50 mixes in 127 of 255 of the running colour. At 0 the surroundings
    // have no influence.
    work = Mixed(work, run, TruncSat(e2 * 2.55f));
    wc.blendCol[1] = work;
    rp.color = work;

    // 5. Watercolour lays about a third of the strength.
    const int32_t base = Fstroke->m_penIfTrans ? rp.pres : FloatToFixSat(Fstroke->getOpaque());
    // At full strength 65536 becomes 22937, which caps a pixel's coverage at 89 of 255.
    rp.pres = static_cast<int32_t>((static_cast<int64_t>(base) * kWaterColorStrength) >> 16);
}

// ---- blur ----

bool CPenRender::blurDab(TMTC& image) {
    if (refImage == nullptr) return false;
    const SPenRenderParam& rp = renderParam_;
    // The window reaches bl pixels to each side: bl = 2 gives a span of 5 and an area of 25.
    const int32_t bl = std::clamp(blurLen, 1, kMaxBlurLen);
    const int32_t span = 2 * bl + 1;
    try {
        sumAry.assign(static_cast<size_t>(span) * 4, 0);
    } catch (const std::bad_alloc&) {
        char text[256];
        std::snprintf(text, sizeof text, LoadResString(rsOutOfMemoryCommandFmt), LoadResString(rsToolBlur));
        ShowWarningMessage(text);
        return false;
    }
    const bool protect = Fstroke != nullptr && Fstroke->isMaskProtected();
    // Without mask protection the blurred alpha has to reach the image too, so the blend is
    // swapped for one that also interpolates alpha.
    BlendSwap swap(FPipeline, protect ? nullptr : FPipeline->lerpAlphaBlend());
    const uint32_t area = static_cast<uint32_t>(span) * static_cast<uint32_t>(span);
    uint32_t lastAlpha = 0;
    uint64_t t[4] = {0, 0, 0, 0};
    // Column sums of the sliding window: slot (column mod span) holds one column's four sums, and
    // t their total. A column entering the window takes the slot of the one leaving it.
    auto addColumn = [&](int32_t column, int32_t y) {
        // The double modulo keeps the slot non-negative for columns left of the canvas: with a
        // span of 5, column -1 uses slot 4. Columns one span apart share a slot, so when bl is 2,
        // entering column 13 replaces column 8.
        uint32_t* s = &sumAry[static_cast<size_t>(((column % span) + span) % span) * 4];
        for (int ch = 0; ch < 4; ++ch) t[ch] -= s[ch];
        s[0] = s[1] = s[2] = s[3] = 0;
        for (int32_t j = y - bl; j <= y + bl; ++j) {
            const uint32_t c = refImage->getColor2(column, j);
            const uint32_t a = c >> 24;
            lastAlpha = a;
            if (protect) {
                s[0] += c & 0xFF;
                s[1] += (c >> 8) & 0xFF;
                s[2] += (c >> 16) & 0xFF;
            } else {
                // Colours are weighted by their alpha, so transparent pixels do not darken the
                // mean.
                s[0] += (c & 0xFF) * a / 255;
                s[1] += ((c >> 8) & 0xFF) * a / 255;
                s[2] += ((c >> 16) & 0xFF) * a / 255;
            }
            s[3] += a;
        }
        for (int ch = 0; ch < 4; ++ch) t[ch] += s[ch];
    };
    for (int32_t y = rp.rect.y0; y < rp.rect.y1; ++y) {
        int32_t first, last;
        if (!coverageRow(y, first, last)) continue;
        // Each row's window starts afresh at its first covered pixel.
        std::fill(sumAry.begin(), sumAry.end(), 0u);
        t[0] = t[1] = t[2] = t[3] = 0;
        const int32_t x0 = rp.rect.x0 + first;
        // Loads the whole window for the first pixel; from then on one column per step is enough.
        for (int32_t c = x0 - bl; c <= x0 + bl; ++c) addColumn(c, y);
        for (int32_t x = x0; x <= rp.rect.x0 + last; ++x) {
            // Comes before the coverage test, because the window must slide over uncovered pixels
            // as well or its columns would no longer match x.
            if (x > x0) addColumn(x + bl, y);
            const uint8_t cov = covRow[static_cast<size_t>(x - rp.rect.x0)];
            if (cov == 0) continue;
            uint32_t colour;
            if (protect) {
                colour = static_cast<uint32_t>(t[0] / area) | static_cast<uint32_t>(t[1] / area) << 8 |
                         static_cast<uint32_t>(t[2] / area) << 16 | lastAlpha << 24;
            } else {
                // A window without any alpha has no colour to give: the pixel is left alone.
                if (t[3] == 0) continue;
                // Dividing by the alpha total undoes the weighting. In a window of 9 with 3 opaque
                // pixels of value 200, 600 * 255 / 765 gives 200 again, while the alpha is 765 / 9
                // = 85.
                colour = static_cast<uint32_t>(std::min<uint64_t>(t[0] * 255 / t[3], 255)) |
                         static_cast<uint32_t>(std::min<uint64_t>(t[1] * 255 / t[3], 255)) << 8 |
                         static_cast<uint32_t>(std::min<uint64_t>(t[2] * 255 / t[3], 255)) << 16 |
                         static_cast<uint32_t>(t[3] / area) << 24;
            }
            FPipeline->putRow4(image.pixelAt(x, y), x, y, &cov, 1, colour);
        }
    }
    return true;
}

// ---- spread and finger tip ----

bool CPenRender::rubDab(TMTC& image, const CPenTC* tip) {
    if (tip == nullptr || !tip->isEnable()) return false;
    const SPenRenderParam& rp = renderParam_;
    sPos offset{0, 0};
    if (!tip->getOffset(offset, rp.sizeR)) return false;
    // Adding the clipped-off part keeps tip and canvas aligned: with 3 columns cut at the left
    // border, reading starts 3 columns further into the tip.
    const int32_t tx0 = offset.x + rp.ofs.x, ty0 = offset.y + rp.ofs.y;
    const int32_t w = rp.rect.x1 - rp.rect.x0, h = rp.rect.y1 - rp.rect.y0;
    // The whole rectangle is checked once against the tip, so the loop below can read pixels
    // without a test of its own.
    if (tx0 < 0 || ty0 < 0 || tx0 + w > tip->Width() || ty0 + h > tip->Height()) return false;
    const bool protect = Fstroke != nullptr && Fstroke->isMaskProtected();
    BlendSwap swap(FPipeline, protect ? nullptr : FPipeline->lerpAlphaBlend());
    for (int32_t y = rp.rect.y0; y < rp.rect.y1; ++y) {
        int32_t first, last;
        if (!coverageRow(y, first, last)) continue;
        for (int32_t i = first; i <= last; ++i) {
            const uint8_t cov = covRow[static_cast<size_t>(i)];
            if (cov == 0) continue;
            const uint32_t t = tip->pixelAt(tx0 + i, ty0 + (y - rp.rect.y0))->all;
            // Where the tip picked up nothing (alpha 0), the dab's own colour is laid instead.
            const uint32_t colour = (t >> 24) != 0 ? t : rp.color;
            const int32_t x = rp.rect.x0 + i;
            // Sent as runs of one pixel, since the colour changes from pixel to pixel.
            FPipeline->putRow4(image.pixelAt(x, y), x, y, &cov, 1, colour);
        }
    }
    return true;
}
