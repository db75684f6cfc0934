#include "brush/stroke_mngr5.h"
#include "brush/float_convert.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

#include "brush/float_steps.h"
#include "brush/pen_render5.h"

namespace {

constexpr float kMinPairLength = 1.0f / 128.0f;  // shorter pairs lay one dab and keep the residue
constexpr int kPairBoxHalf = 8;                  // half-size of the box grown at each pair start
constexpr int kBoxMargin = 2;
constexpr int64_t kBoxLimit = int64_t{1} << 29;
constexpr float kMinRadius = 0.1f;
constexpr size_t kQueueInstalment = 4096;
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
    // Held dabs go into the target they were queued for.
    if (FQueueHeld && (image.bits != FTargetImage.bits || channel.bits != FTargetChannel.bits ||
                       image.width != FTargetImage.width || image.height != FTargetImage.height ||
                       channel.width != FTargetChannel.width || channel.height != FTargetChannel.height))
        layHeldDabs();
    FTargetImage = image;
    FTargetChannel = channel;
}

void CStrokeMngr5::setHoldQueuedDabs(bool on) {
    if (!on) layHeldDabs();
    FHoldQueue = on;
}

void CStrokeMngr5::layHeldDabs() {
    if (!FQueueHeld) return;
    FQueueHeld = false;
    if (FPenRender != nullptr) FPenRender->layQueuedDabs(FTargetImage, FTargetChannel, FPenRender->isEnbRender1());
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
    layHeldDabs();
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
    touched_.clear();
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
    // Dabs a fraction of a pixel apart give the same box many times over; every box below holds it.
    const bool grown = penPutCount != 0 && !isFirst;
    if (grown && cx == lastArgs_[0] && cy == lastArgs_[1] && hw == lastArgs_[2] && hh == lastArgs_[3]) return;
    lastArgs_[0] = cx;
    lastArgs_[1] = cy;
    lastArgs_[2] = hw;
    lastArgs_[3] = hh;
    // Far dabs of a damaged stroke may sit near the integer limit with a size near it too: the
    // box is held where its width and height still fit an int.
    auto edge = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -kBoxLimit, kBoxLimit)); };
    const sRect r{edge(int64_t{cx} - hw - kBoxMargin), edge(int64_t{cy} - hh - kBoxMargin),
                  edge(int64_t{cx} + hw + kBoxMargin), edge(int64_t{cy} + hh + kBoxMargin)};

    auto grow = [](sRect& dst, const sRect& src) {
        dst.x0 = std::min(dst.x0, src.x0);
        dst.y0 = std::min(dst.y0, src.y0);
        dst.x1 = std::max(dst.x1, src.x1);
        dst.y1 = std::max(dst.y1, src.y1);
    };
    if (penPutCount == 0) {
        updtRect = r;
        updtRectAll = r;
        touched_.assign(1, r);
        return;
    }
    if (isFirst)
        updtRect = r;
    else
        grow(updtRect, r);
    grow(updtRectAll, r);
    // A dab joins the last region while that stays within a few blocks, so that the regions
    // follow the stroke closely: the stroke end saves, writes back and reduces only the blocks
    // they meet. A long stroke keeps a list of a few hundred.
    const int64_t limit = std::max<int64_t>(64, 2 * std::max(int64_t{r.x1} - r.x0, int64_t{r.y1} - r.y0));
    if (!touched_.empty()) {
        sRect u = touched_.back();
        grow(u, r);
        if (int64_t{u.x1} - u.x0 <= limit && int64_t{u.y1} - u.y0 <= limit) {
            touched_.back() = u;
            return;
        }
    }
    touched_.push_back(r);
}

int CStrokeMngr5::stroker() {
    if (!FSmoother.isEnabled()) return 0;
    points_.clear();
    if (!FInterpolater.getInterpolatePoints(&points_)) return 0;
    isFirst = true;
    const bool toChannel = FPenRender != nullptr && FPenRender->isEnbRender1();
    FQueueing = FPenRender != nullptr && (toChannel ? FTargetChannel.valid() : FTargetImage.valid()) &&
                FPenRender->canQueueDabs(toChannel);
    int64_t laid = 0;
    for (size_t i = 1; i < points_.size(); ++i) laid += strokePair(points_[i - 1], points_[i]);
    if (FHoldQueue && FQueueing && FPenRender->queuedDabs() > 0)
        FQueueHeld = true;
    else
        flushQueuedDabs();
    FQueueing = false;
    return static_cast<int>(std::min<int64_t>(laid, INT32_MAX));
}

void CStrokeMngr5::flushQueuedDabs() {
    if (FQueueing || FQueueHeld) FPenRender->layQueuedDabs(FTargetImage, FTargetChannel, FPenRender->isEnbRender1());
    FQueueHeld = false;
}

CStrokeMngr5::SDabPlan CStrokeMngr5::planDab(float q) const {
    const CPenRender5& render = *FPenRender;
    SDabPlan plan;
    const float bigR = render.getRadius();
    float r = bigR;
    if (strokeParam.enbPrsRadius) {
        const float minR = render.getMinRadius();
        r = minR + q * (bigR - minR);
    }
    plan.r = std::max(r, kMinRadius);
    const float factor = strokeParam.enbPrsOpaque ? q : 1.0f;
    plan.value = static_cast<float>(strokeParam.opaque) / 1000.0f * factor;
    const float spacing = static_cast<float>(std::max(strokeParam.spacing, kMinStrokeSpacing)) / 1000.0f;
    const float sp = render.calcPenSpace(plan.r, spacing);
    float s = plan.r > 1.0f ? sp : std::max(plan.r / 2.0f, sp);
    // The walk must always move forward, whatever the nib's size unit makes of the spacing.
    plan.s = std::max(s, kMinPairLength);
    return plan;
}

bool CStrokeMngr5::layDab(float x, float y, const SDabPlan& plan) {
    CPenRender5& render = *FPenRender;
    const SStrokeData dab{x, y, plan.value};
    bool laid;
    if (FQueueing && CPenRender5::QueuesDabOfSize(render.isEnbRender1(), plan.r)) {
        // A queued dab counts as laid when its box meets the target, before its pixels are known.
        // Where the box meets the target and the dab lays nothing, the next step tries no skip:
        // that dab is laid and lays nothing too, and the skip starts one dab later. The walk
        // passes the same places and the pixels and boxes come out the same.
        const bool toChannel = render.isEnbRender1();
        laid = toChannel ? render.queueDab(true, FTargetChannel.width, FTargetChannel.height, dab, plan.r, 255)
                         : render.queueDab(false, FTargetImage.width, FTargetImage.height, dab, plan.r, render.FGCol());
        // A long walk lays in instalments, so the queue stays small.
        if (render.queuedDabs() >= kQueueInstalment) flushQueuedDabs();
    } else {
        // Laid at once, so after every dab queued before it.
        flushQueuedDabs();
        std::unique_ptr<PenIfTransScope> wc;
        if (render.renderMode() == PRMODE_WC && Fstroke != nullptr)
            wc = std::make_unique<PenIfTransScope>(Fstroke, strokeParam.enbPrsOpaque);
        if (render.isEnbRender1())
            laid = render.render1chPen(FTargetChannel, dab, plan.r, 255);
        else
            laid = render.render4chPen(FTargetImage, dab, plan.r, render.FGCol());
    }
    int w, h;
    render.getRenderingSize(w, h);
    growBoxes(RoundSat(x), RoundSat(y), w, h);
    isFirst = false;
    ++penPutCount;
    return laid;
}

namespace {

bool SamePlan(const CStrokeMngr5::SDabPlan& a, const CStrokeMngr5::SDabPlan& b) {
    return std::bit_cast<uint32_t>(a.r) == std::bit_cast<uint32_t>(b.r) &&
           std::bit_cast<uint32_t>(a.value) == std::bit_cast<uint32_t>(b.value) &&
           std::bit_cast<uint32_t>(a.s) == std::bit_cast<uint32_t>(b.s);
}

constexpr uint64_t kEndless = UINT64_MAX;

// The length of the prefix k = 0, 1, ... for which pred(v advanced by k steps of `step`) holds,
// pred being true for a prefix only; kEndless when it holds at 2^62. Each probe advances from
// the last place known to hold instead of from v: a walk that enters the paper from a million
// pixels away crosses a dozen binades of the float grid, and a search that started every probe
// from v would cross them all some fifty times. (Advancing m steps and then n is advancing
// m + n: each step adds to the place the last one reached.)
template <class Pred>
uint64_t StepPrefixLength(float v, float step, Pred pred) {
    if (!pred(v)) return 0;
    uint64_t lo = 0, hi = 1;  // pred holds at lo, where the walk is at `at`
    float at = v;
    for (;;) {
        const float atHi = AccumulateFloat(at, step, hi - lo);
        if (!pred(atHi)) break;
        lo = hi;
        at = atHi;
        if (hi >= (uint64_t{1} << 62)) return kEndless;
        hi *= 2;
    }
    while (hi - lo > 1) {
        const uint64_t mid = lo + (hi - lo) / 2;
        const float atMid = AccumulateFloat(at, step, mid - lo);
        if (pred(atMid)) {
            lo = mid;
            at = atMid;
        } else {
            hi = mid;
        }
    }
    return hi;
}

// How many steps, from the current one, leave a dab of half size `half` wholly beside the target
// along one axis, the position moving by `step` each time.
uint64_t MissingRun(int extent, float v, float step, float half) {
    if (!CPenRender5::DabMissesAxis(extent, v, half)) return 0;
    // Beside the target and not heading back to it: it stays beside.
    const bool below = CeilSat(v + half) <= 0;
    if (step == 0.0f || (below && step < 0.0f) || (!below && step > 0.0f)) return kEndless;
    // Heading back: beside on the same side until it reaches the target (a long walk may pass
    // over the target and be beside it again on the other side, which does not count).
    return StepPrefixLength(v, step, [&](float at) {
        return below ? CeilSat(at + half) <= 0 : FloorSat(at - half) >= extent;
    });
}

}  // namespace

uint64_t CStrokeMngr5::quietRun(const SWalk& w, const SDabPlan& plan) const {
    const CPenRender5& render = *FPenRender;
    const bool toChannel = render.isEnbRender1();
    const int width = toChannel ? FTargetChannel.width : FTargetImage.width;
    const int height = toChannel ? FTargetChannel.height : FTargetImage.height;
    // A dab centred inside the target meets it, whatever its size.
    if (w.x > 0.0f && w.x < static_cast<float>(width) && w.y > 0.0f && w.y < static_cast<float>(height)) return 0;
    // The plan must hold for every dab of the run: with pressure in play, the pressure must stand.
    if ((strokeParam.enbPrsRadius || strokeParam.enbPrsOpaque) &&
        std::clamp(w.p + plan.s * w.up, 0.0f, 1.0f) != w.p)
        return 0;
    float halfW, halfH;
    if (!render.quietDabHalfSize(plan.r, halfW, halfH)) return 0;
    const uint64_t beside = std::max(MissingRun(width, w.x, plan.s * w.ux, halfW),
                                     MissingRun(height, w.y, plan.s * w.uy, halfH));
    if (beside == 0) return 0;
    // Dabs go on while the distance walked is short of the pair and still moves.
    const uint64_t walking = StepPrefixLength(w.t, plan.s, [&](float t) { return w.d > t && !FloatStepIsStuck(t, plan.s); });
    return std::min(beside, walking);
}

void CStrokeMngr5::skipQuietDabs(SWalk& w, const SDabPlan& plan, uint64_t n) {
    // Every skipped dab would have grown the boxes by the size the last laid dab left; along a
    // straight walk the first and the last of them span all the others.
    int rw, rh;
    FPenRender->getRenderingSize(rw, rh);
    const float dx = plan.s * w.ux, dy = plan.s * w.uy, dp = plan.s * w.up;
    growBoxes(RoundSat(w.x), RoundSat(w.y), rw, rh);
    if (n > 1)
        growBoxes(RoundSat(AccumulateFloat(w.x, dx, n - 1)), RoundSat(AccumulateFloat(w.y, dy, n - 1)), rw, rh);
    isFirst = false;
    penPutCount += static_cast<int64_t>(std::min<uint64_t>(n, INT64_MAX / 4));
    w.t = AccumulateFloat(w.t, plan.s, n);
    w.x = AccumulateFloat(w.x, dx, n);
    w.y = AccumulateFloat(w.y, dy, n);
    w.p = std::clamp(AccumulateFloat(w.p, dp, n), 0.0f, 1.0f);
    if (Fstroke != nullptr) Fstroke->setPenProgress(AccumulateFloat(Fstroke->PenProgress(), plan.s, n));
}

int64_t CStrokeMngr5::strokePair(const SStrokeData& a, const SStrokeData& b) {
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
        const SDabPlan plan = planDab(qa);
        layDab(a.x, a.y, plan);
        if (Fstroke != nullptr) Fstroke->AddPenProgress(plan.s);
        return 1;
    }
    if (FResidueDist > d) {
        FResidueDist = FResidueDist - d;
        return 0;
    }
    SWalk w;
    w.d = d;
    w.ux = dx / d;
    w.uy = dy / d;
    w.up = (qb - qa) / d;
    w.x = a.x;
    w.y = a.y;
    w.p = qa;
    if (FResidueDist > kMinPairLength) {
        w.x = w.x + w.ux * FResidueDist;
        w.y = w.y + w.uy * FResidueDist;
    }
    w.t = FResidueDist;
    int64_t laid = 0;
    SDabPlan last;
    bool lastQuiet = false;  // the last dab was laid and laid nothing
    // A nib of its own size plans every dab of the same pressure alike; an image nib's plan also
    // reads the zoom its last dab left.
    const bool samePressureSamePlan = !FPenRender->isImageNib();
    SDabPlan plan;
    bool planned = false;
    uint32_t plannedFor = 0;  // the bits of the pressure planned for
    while (w.d > w.t) {
        if (!planned || !samePressureSamePlan || std::bit_cast<uint32_t>(w.p) != plannedFor) {
            plan = planDab(w.p);
            planned = true;
            plannedFor = std::bit_cast<uint32_t>(w.p);
        }
        // Dabs that lay nothing, one after another with the renderer standing still, are passed
        // in one move: a walk far beside the paper costs what its few real dabs cost. The last
        // of them is laid for real, so that the renderer ends as the steps would leave it.
        if (FSkipQuiet && lastQuiet && SamePlan(plan, last)) {
            const uint64_t run = quietRun(w, plan);
            if (run >= 2) {
                skipQuietDabs(w, plan, run - 1);
                laid += static_cast<int64_t>(std::min<uint64_t>(run - 1, INT64_MAX / 4));
                continue;
            }
        }
        lastQuiet = !layDab(w.x, w.y, plan);
        last = plan;
        ++laid;
        const float s = plan.s;
        const float t = w.t + s;
        w.x = w.x + s * w.ux;
        w.y = w.y + s * w.uy;
        w.p = std::clamp(w.p + s * w.up, 0.0f, 1.0f);
        if (Fstroke != nullptr) Fstroke->AddPenProgress(s);
        if (t == w.t) {
            // The distance has stopped growing in float: the walk could never reach the pair's
            // end. It ends here, and the next pair starts with a dab.
            FResidueDist = 0.0f;
            return laid;
        }
        w.t = t;
    }
    FResidueDist = w.t - w.d;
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
    layHeldDabs();
    if (FPenRender != nullptr) FPenRender->endRender();
}
