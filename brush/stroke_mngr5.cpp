#include "brush/stroke_mngr5.h"
#include "brush/float_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "brush/pen_render5.h"

namespace {

constexpr float kMinPairLength = 1.0f / 128.0f;  // shorter pairs lay one dab and keep the residue
constexpr int kPairBoxHalf = 8;                  // half-size of the box grown at each pair start
constexpr int kBoxMargin = 2;
constexpr float kMinRadius = 0.1f;
// A pair longer than this cannot come from a pen on any canvas the program opens: it only walks
// millions of empty dab positions, so it lays nothing.
constexpr float kMaxPairLength = 1048576.0f;


// Restores the stroke's pressure-to-opacity switch after a water-colour dab, however it ends.
class PenIfTransScope {
public:
    PenIfTransScope(TStroke* stroke, bool value) : stroke_(stroke), saved_(stroke->m_penIfTrans) {
        stroke_->m_penIfTrans = value;
    }
    ~PenIfTransScope() { stroke_->m_penIfTrans = saved_; }
    PenIfTransScope(const PenIfTransScope&) = delete;
    PenIfTransScope& operator=(const PenIfTransScope&) = delete;

private:
    TStroke* stroke_;
    bool saved_;
};

}  // namespace

CStrokeMngr5::CStrokeMngr5(TStroke* stroke, CPenRender5* renderer) : Fstroke(stroke), FPenRender(renderer) {
    InitStrokeParam(strokeParam);
    FInterpolater.setType(iptBSpline);
    FSmoother.setSmoothLevel(0);
}

void CStrokeMngr5::setObject(TStroke* stroke, bool /*inDraw*/) {
    Fstroke = stroke;
    if (FPenRender != nullptr) FPenRender->setStroke(stroke);
}

void CStrokeMngr5::SetTarget(const SFlowImagePlane& image, const SAlphaFlowPlane& channel) {
    FTargetImage = image;
    FTargetChannel = channel;
}

bool CStrokeMngr5::setSmoothLevel(int level) {
    if (level < 0 || level == strokeParam.smooth) return false;
    strokeParam.smooth = level;
    return true;
}

bool CStrokeMngr5::setInterpolateType(uint8_t type) {
    if (type == strokeParam.interpolateType) return false;
    strokeParam.interpolateType = type;
    return true;
}

void CStrokeMngr5::setParam(const SStrokeParam& param) {
    strokeParam = param;
    strokeParam.spacing = std::max(strokeParam.spacing, kMinStrokeSpacing);
}

bool CStrokeMngr5::InitStroke(int layerIndex, const SFlowImagePlane& image, const SAlphaFlowPlane& channel,
                              TStroke* stroke) {
    SetTarget(image, channel);
    ResetStroke(layerIndex);
    setObject(stroke, true);
    return true;
}

void CStrokeMngr5::ResetStroke(int /*layerIndex*/) {
    penPutCount = 0;
    FResidueDist = 0.0f;
    updtRect = sRect{};
    updtRectAll = sRect{};
    FInterpolater.reset();
    if (Fstroke != nullptr) layerIdx = Fstroke->m_drawLayer;
}

void CStrokeMngr5::syncStroke() {
    if (Fstroke != nullptr) strokeParam.opaque = static_cast<int32_t>(Fstroke->getOpaque() * 1000.0f);
    if (FPenRender != nullptr) FPenRender->updatePenColor();
}

bool CStrokeMngr5::start(const SStrokeData& point, const CStrokeMask* mask, int maskOfsX, int maskOfsY,
                         uint32_t eraseColor) {
    FSmoother.setSmoothLevel(strokeParam.smooth);
    FInterpolater.setType(strokeParam.interpolateType);
    if (!FSmoother.start(point)) return false;
    FInterpolater.start(point);
    if (Fstroke != nullptr) Fstroke->setPenProgress(0.0f);
    syncStroke();
    if (FPenRender != nullptr)
        FPenRender->startRender(FTargetImage, point.x, point.y, point.p, mask, maskOfsX, maskOfsY, eraseColor);
    return true;
}

void CStrokeMngr5::add(const SStrokeData& point) {
    FSmoother.add(point);
    if (FSmoother.isEnabled()) {
        SStrokeData s;
        FSmoother.getSmoothData(s);
        FInterpolater.add(s);
    }
}

void CStrokeMngr5::growBoxes(int cx, int cy, int hw, int hh) {
    const sRect r{cx - hw - kBoxMargin, cy - hh - kBoxMargin, cx + hw + kBoxMargin, cy + hh + kBoxMargin};
    auto grow = [](sRect& dst, const sRect& src) {
        dst.x0 = std::min(dst.x0, src.x0);
        dst.y0 = std::min(dst.y0, src.y0);
        dst.x1 = std::max(dst.x1, src.x1);
        dst.y1 = std::max(dst.y1, src.y1);
    };
    if (penPutCount == 0) {
        updtRect = r;
        updtRectAll = r;
        return;
    }
    if (isFirst)
        updtRect = r;
    else
        grow(updtRect, r);
    grow(updtRectAll, r);
}

int CStrokeMngr5::stroker() {
    if (!FSmoother.isEnabled()) return 0;
    points_.clear();
    if (!FInterpolater.getInterpolatePoints(&points_)) return 0;
    isFirst = true;
    int laid = 0;
    for (size_t i = 1; i < points_.size(); ++i) laid += strokePair(points_[i - 1], points_[i]);
    return laid;
}

float CStrokeMngr5::layDab(float x, float y, float q) {
    CPenRender5& render = *FPenRender;
    const float bigR = render.getRadius();
    float r = bigR;
    if (strokeParam.enbPrsRadius) {
        const float minR = render.getMinRadius();
        r = minR + q * (bigR - minR);
    }
    r = std::max(r, kMinRadius);
    const float factor = strokeParam.enbPrsOpaque ? q : 1.0f;
    const float value = static_cast<float>(strokeParam.opaque) / 1000.0f * factor;
    const float spacing = static_cast<float>(std::max(strokeParam.spacing, kMinStrokeSpacing)) / 1000.0f;
    const float sp = render.calcPenSpace(r, spacing);
    float s = r > 1.0f ? sp : std::max(r / 2.0f, sp);
    // The walk must always move forward, whatever the nib's size unit makes of the spacing.
    s = std::max(s, kMinPairLength);

    const SStrokeData dab{x, y, value};
    {
        std::unique_ptr<PenIfTransScope> wc;
        if (render.renderMode() == PRMODE_WC && Fstroke != nullptr)
            wc = std::make_unique<PenIfTransScope>(Fstroke, strokeParam.enbPrsOpaque);
        if (render.isEnbRender1())
            render.render1chPen(FTargetChannel, dab, r, 255);
        else
            render.render4chPen(FTargetImage, dab, r, render.FGCol());
    }
    int w, h;
    render.getRenderingSize(w, h);
    growBoxes(RoundSat(x), RoundSat(y), w, h);
    isFirst = false;
    ++penPutCount;
    return s;
}

int CStrokeMngr5::strokePair(const SStrokeData& a, const SStrokeData& b) {
    growBoxes(RoundSat(a.x), RoundSat(a.y), kPairBoxHalf, kPairBoxHalf);
    if (FPenRender == nullptr || !(FPenRender->getRadius() > 0.0f)) return 0;
    const float g = static_cast<float>(strokeParam.prsGamma) / 100.0f;
    const float qa = std::pow(a.p, g);
    const float qb = std::pow(b.p, g);
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (!std::isfinite(d) || d > kMaxPairLength) return 0;

    if (d < kMinPairLength) {
        const float s = layDab(a.x, a.y, qa);
        if (Fstroke != nullptr) Fstroke->AddPenProgress(s);
        return 1;
    }
    if (FResidueDist > d) {
        FResidueDist = FResidueDist - d;
        return 0;
    }
    const float ux = dx / d;
    const float uy = dy / d;
    const float up = (qb - qa) / d;
    float x = a.x;
    float y = a.y;
    float p = qa;
    if (FResidueDist > kMinPairLength) {
        x = x + ux * FResidueDist;
        y = y + uy * FResidueDist;
    }
    float t = FResidueDist;
    int laid = 0;
    while (d > t) {
        const float s = layDab(x, y, p);
        ++laid;
        t = t + s;
        x = x + s * ux;
        y = y + s * uy;
        p = std::clamp(p + s * up, 0.0f, 1.0f);
        if (Fstroke != nullptr) Fstroke->AddPenProgress(s);
    }
    FResidueDist = t - d;
    return laid;
}

void CStrokeMngr5::getUpdateBox(sBox& box) const {
    box = sBox{updtRect.x0, updtRect.y0, updtRect.x1 - updtRect.x0, updtRect.y1 - updtRect.y0};
}

void CStrokeMngr5::getUpdateAllBox(sBox& box) const {
    box = sBox{updtRectAll.x0, updtRectAll.y0, updtRectAll.x1 - updtRectAll.x0, updtRectAll.y1 - updtRectAll.y0};
}

void CStrokeMngr5::clearFlowAlpha(const sBox* box, bool force) {
    const SAlphaFlowPlane& ch = FTargetChannel;
    if (!ch.valid()) return;
    if (!force && (FPenRender == nullptr || !FPenRender->isEnbRender1())) return;
    int x0 = 0, y0 = 0, x1 = ch.width, y1 = ch.height;
    if (box != nullptr) {
        x0 = std::max(box->x, 0);
        y0 = std::max(box->y, 0);
        x1 = std::min(box->x + std::max(box->w, 0), ch.width);
        y1 = std::min(box->y + std::max(box->h, 0), ch.height);
    }
    if (x0 >= x1) return;
    for (int y = y0; y < y1; ++y) std::memset(ch.row(y) + x0, 0, static_cast<size_t>(x1 - x0));
}

void CStrokeMngr5::endStroke() {
    if (FPenRender != nullptr) FPenRender->endRender();
}
