/*
 * Turns a stroke's input points into spaced dabs on a target image or a one-channel flow. Points
 * enter a short history that yields one segment at a time; stroker walks it, derives radius and
 * opacity from pressure and hands each dab to the renderer. Counters carry on from segment to
 * segment, while two boxes track the area of the latest segment and of the whole stroke. A stroke
 * runs as reset, start, then add and stroker for each further point, then endStroke.
 */
#include "brush/stroke_mngr.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "brush/float_convert.h"
#include "brush/pen_render.h"
#include "brush/stroke.h"
#include "image/channel.h"
#include "image/tmtc.h"

namespace {

constexpr int32_t kSegmentBoxHalf = 8;  // half-size of the box grown at each segment start
constexpr int32_t kBoxMargin = 2;
// A segment longer than this cannot come from a pen on any canvas the program opens: it would only
// walk millions of steps outside the image, so it lays nothing.
constexpr float kMaxSegmentLength = 1048576.0f;

// Restores the stroke's pressure-to-opacity switch after a watercolour dab, however it ends.
class PenIfTransScope {
public:
    // The old value is saved before the body overwrites it. The stroke is dereferenced at once, so
    // it must not be null.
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

// ---- CCorrect ----

bool CCorrect::setType(uint8_t t) {
    if (t == genType) return false;
    genType = t;
    return true;
}

bool CCorrect::start() {
    count = 0;
    if (genType >= corMaxNum) return false;
    dataAry.assign(kEntries, SStrokeData{});
    return true;
}

bool CCorrect::add(const SStrokeData& point) {
    if (!isEnable()) return false;
    if (count == 0) {
        // The first point fills the whole history with pressure 0, so a stroke begins from zero
        // pressure and has no segment to walk until another point comes.
        std::fill(dataAry.begin(), dataAry.end(), SStrokeData{point.x, point.y, 0.0f});
    } else {
        for (int i = kEntries - 1; i > 0; --i) dataAry[static_cast<size_t>(i)] = dataAry[static_cast<size_t>(i - 1)];
        dataAry[0] = point;
        // Entry 2 now holds the previous corrected point; its mean with the newest raw point
        // replaces the raw one between them. Inputs of x 0, 4, 8 give corrected points 2 and 5, so
        // the segments 0 to 2 and 2 to 5 join.
        if (genType == corAvr) {
            dataAry[1].x = (dataAry[0].x + dataAry[2].x) / 2.0f;
            dataAry[1].y = (dataAry[0].y + dataAry[2].y) / 2.0f;
            dataAry[1].p = (dataAry[0].p + dataAry[2].p) / 2.0f;
        }
    }
    ++count;
    return true;
}

bool CCorrect::getLast(SStrokeData& out) const {
    if (!isEnable()) return false;
    out = dataAry[0];
    return true;
}

bool CCorrect::getP1(SStrokeData& out) const {
    if (!isEnable()) return false;
    out = dataAry[genType == corRaw ? 0 : 1];
    return true;
}

bool CCorrect::getP0(SStrokeData& out) const {
    if (!isEnable()) return false;
    out = dataAry[genType == corRaw ? 1 : 2];
    return true;
}

// ---- CStrokeMngr ----

CStrokeMngr::CStrokeMngr(TStroke* stroke, CPenRender* render) : Fstroke(stroke), penRender(render) {
    InitStrokeParam(strokeParam);
}

void CStrokeMngr::setObject(TStroke* stroke, bool /*inDraw*/) {
    Fstroke = stroke;
    if (penRender != nullptr) penRender->setStroke(stroke);
}

void CStrokeMngr::setTarget(TMTC* image, TChannel* channel, const CBlockVMTC* source) {
    FTargetImage = image;
    FTargetChannel = channel;
    FSrcImage = source;
}

void CStrokeMngr::setPenShapeObj(CPenShapeObj* nib) {
    if (penRender != nullptr) penRender->setPenShapeObj(nib, false, false, false);
}

void CStrokeMngr::setParam(const SStrokeParam& param) {
    strokeParam = param;
    strokeParam.spacing = std::max(strokeParam.spacing, kMinStrokeSpacing);
}

void CStrokeMngr::reset(int32_t layerIndex, TMTC* image, TChannel* channel, const CBlockVMTC* source,
                        TStroke* stroke) {
    setTarget(image, channel, source);
    penCount = 0;
    penPutCount = 0;
    bDirWold = -1;
    updtRect = sRect{0, 0, 0, 0};
    updtRectAll = sRect{0, 0, 0, 0};
    layerIdx = layerIndex;
    setObject(stroke, true);
}

void CStrokeMngr::syncStroke() {
    // Opacity is kept in thousandths: 0.5 becomes 500. A later setParam overwrites it with its own
    // value until the next sync.
    if (Fstroke != nullptr) strokeParam.opaque = TruncSat(Fstroke->getOpaque() * 1000.0f);
    if (penRender != nullptr) penRender->updatePenColor();
}

bool CStrokeMngr::start(const SStrokeData& point, uint32_t eraseColor) {
    if (!correcter.start()) return false;
    correcter.add(point);
    if (Fstroke != nullptr) Fstroke->setPenProgress(0.0f);
    syncStroke();
    if (penRender == nullptr || FTargetImage == nullptr) return false;
    return penRender->startRender(*FTargetImage, point.x, point.y, point.p, eraseColor);
}

void CStrokeMngr::growBoxes(int32_t cx, int32_t cy, int32_t hw, int32_t hh, bool first) {
    const sRect r{cx - hw - kBoxMargin, cy - hh - kBoxMargin, cx + hw + kBoxMargin, cy + hh + kBoxMargin};
    auto grow = [](sRect& dst, const sRect& src) {
        dst.x0 = std::min(dst.x0, src.x0);
        dst.y0 = std::min(dst.y0, src.y0);
        dst.x1 = std::max(dst.x1, src.x1);
        dst.y1 = std::max(dst.y1, src.y1);
    };
    // Before the first dab the boxes are replaced, since growing reset's zero rectangle would
    // stretch them to the origin.
    if (penPutCount == 0) {
        updtRect = r;
        updtRectAll = r;
        return;
    }
    // The first dab of a segment also replaces the box set at the segment start, which therefore
    // stays in updtRect only if the segment lays no dab.
    if (first)
        updtRect = r;
    else
        grow(updtRect, r);
    grow(updtRectAll, r);
}

bool CStrokeMngr::layDab(float x, float y, float r, float factor) {
    CPenRender& render = *penRender;
    const float value = static_cast<float>(strokeParam.opaque) / 1000.0f * factor;
    const SStrokeData dab{x, y, value};
    std::unique_ptr<PenIfTransScope> wc;
    if (render.RenderMode() == PRMODE_WC && FIsInfluenceOpaque && Fstroke != nullptr)
        wc = std::make_unique<PenIfTransScope>(Fstroke, strokeParam.enbPrsOpaque);
    if (render.RenderMode() == PRMODE_Blur) render.setBlurParam(r, FSrcImage);
    render.setShapeDirX(!bDirW);
    if (render.isEnbRender1()) return FTargetChannel != nullptr && render.renderPen1(*FTargetChannel, dab, r, 255);
    return FTargetImage != nullptr && render.render(*FTargetImage, dab, r, render.FgCol());
}

int CStrokeMngr::stroker() {
    SStrokeData p0, p1;
    if (penRender == nullptr || !correcter.getP0(p0) || !correcter.getP1(p1)) return 0;
    growBoxes(RoundSat(p0.x), RoundSat(p0.y), kSegmentBoxHalf, kSegmentBoxHalf, true);
    const float g = static_cast<float>(strokeParam.prsGamma) / 100.0f;
    // Gamma is in hundredths: pressure 0.5 with prsGamma 200 gives 0.25. Negative pressure becomes
    // 0, as a fractional power of it would be NaN.
    const float q0 = std::pow(std::max(p0.p, 0.0f), g);
    const float q1 = std::pow(std::max(p1.p, 0.0f), g);
    const float dx = p1.x - p0.x, dy = p1.y - p0.y, dq = q1 - q0;
    const float major = std::max(std::fabs(dx), std::fabs(dy));
    // Right after start both ends coincide, so nothing is laid. The upper limit also keeps the
    // step count below within 32 bits.
    if (!(major > 0.0f) || !(major <= kMaxSegmentLength)) return 0;
    bDirW = std::fabs(dx) >= std::fabs(dy);
    float sx = dx, sy = dy, sq = dq;
    // Each step moves one pixel along the longer axis: dx 10 and dy 5 give ten steps of 1 and 0.5.
    // Below one pixel, a single step covers the whole segment.
    if (major >= 1.0f) {
        const float axis = bDirW ? std::fabs(dx) : std::fabs(dy);
        sx = dx / axis;
        sy = dy / axis;
        sq = dq / axis;
    }
    float x = p0.x + 0.25f, y = p0.y + 0.25f, q = q0;
    const float R = penRender->getPenRadius();
    int32_t n = CeilSat(major);
    const float unit = std::sqrt(dx * dx + dy * dy) / major * 4.0f;
    float base = R, range = 0.0f, r0 = R, r1 = R;
    // With R 10 and a minimum radius of 2, pressure 0.5 gives 8 * 0.5 + 2 = 6. Without the switch
    // the range stays 0 and the radius stays R.
    if (strokeParam.enbPrsRadius) {
        base = penRender->getPenMinRadius(R);
        range = R - base;
        r1 = base + range * q1;
        r0 = base + range * q0;
    }
    // A spacing of 0 from a brush or an event still lays one dab per step at most.
    int32_t m = std::max(CeilSat(penRender->calcPenSpacing(R, static_cast<float>(strokeParam.spacing) / 1000.0f)), 1);
    const float every = static_cast<float>(strokeParam.everyFreqR);
    if (r1 < every || r0 < every) m = 1;
    const float dense = static_cast<float>(strokeParam.highDensityR);
    // Thin lines take more, smaller steps while m stays the same, so dabs sit closer. If the
    // thinner end has radius 0.5, a 10-pixel segment takes 30 steps of a third of a pixel.
    if (r1 < dense || r0 < dense) {
        const float t = std::min(r0, r1);
        const int32_t k = t <= 0.7f ? 3 : 2;
        n *= k;
        sx /= static_cast<float>(k);
        sy /= static_cast<float>(k);
        sq /= static_cast<float>(k);
    }
    int laid = 0;
    bool first = true;
    for (int32_t i = 0; i < n; ++i) {
        const float factor = strokeParam.enbPrsOpaque ? q : 1.0f;
        const float radius = range * q + base;
        // penCount is not reset between segments, so spacing carries over the joint. With m 4, a
        // first segment of 6 steps lays dabs at counts 0 and 4, and the next lays its first at 8,
        // on its third step.
        if (penCount % m == 0) {
            layDab(x, y, radius, factor);
            int32_t w = 0, h = 0;
            penRender->calcEffectivePenSize(radius, w, h);
            growBoxes(RoundSat(x), RoundSat(y), w, h, first);
            first = false;
            ++penPutCount;
            ++laid;
        }
        x += sx;
        y += sy;
        q += sq;
        bDirWold = bDirW ? 1 : 0;
        lastPos = sFPos{x, y};
        // Rounding, or a last step past the end of a segment of fractional length, can push q out
        // of range before the next dab uses it.
        q = std::clamp(q, 0.0f, 1.0f);
        if (Fstroke != nullptr) Fstroke->AddPenProgress(unit * q);
        ++penCount;
    }
    return laid;
}

void CStrokeMngr::getUpdateBox(sBox& box) const {
    // Edges round outward to even numbers, below zero too: 91 to 111 becomes 90 to 112, a width of
    // 22.
    const int32_t l = updtRect.x0 & ~1, t = updtRect.y0 & ~1;
    const int32_t r = (updtRect.x1 + 1) & ~1, b = (updtRect.y1 + 1) & ~1;
    box = sBox{l, t, r - l, b - t};
}

void CStrokeMngr::getUpdateAllBox(sBox& box) const {
    const int32_t l = updtRectAll.x0 & ~1, t = updtRectAll.y0 & ~1;
    const int32_t r = (updtRectAll.x1 + 1) & ~1, b = (updtRectAll.y1 + 1) & ~1;
    box = sBox{l, t, r - l, b - t};
}

void CStrokeMngr::clearFlowAlpha(const sBox* box, bool force) {
    TChannel* ch = FTargetChannel;
    if (ch == nullptr || !ch->isEnable()) return;
    // Without force, the channel is cleared only when the renderer paints into it. A null box
    // means the whole channel.
    if (!force && (penRender == nullptr || !penRender->isEnbRender1())) return;
    sBox b = box != nullptr ? *box : sBox{0, 0, ch->Width(), ch->Height()};
    if (!ch->clipping(&b)) return;
    for (int32_t y = b.y; y < b.y + b.h; ++y) std::memset(ch->seek(b.x, y), 0, static_cast<size_t>(b.w));
}

void CStrokeMngr::endStroke() {
    if (penRender != nullptr) penRender->endRender();
}
