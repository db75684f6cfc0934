/*
 * Holds the pen settings of a stroke, its recent points and the area it has touched, and lays dabs
 * along line segments. A stroke begins with initBeginStroke, which resets counters, history and
 * ranges and, for some modes, picks up colour from the image; after that AddStroke or setStrokePos
 * supplies the points and DrawLine walks a segment. A table per draw mode decides which pen
 * options count. The optional pipeline receives the changes that affect pixel functions and
 * tables, and the code runs without one.
 */
#include "brush/stroke.h"

#include <algorithm>
#include <cmath>

#include "brush/stroke_pixel_pipeline.h"
#include "image/channel.h"

namespace {

// Per draw mode: which pen options apply, and the mode's own dab spacing (in brush sizes; -1 means
// the stroke's m_penSpacing applies).
struct SDrawModeTraits {
    float spacing;
    bool min, ifSize, ifTrans, ifEdge, effect, env, speed, tone, gradation;
};

// Indexed directly by the draw mode, so the rows must stay in the order of the DM_ values.
constexpr SDrawModeTraits kModeTraits[DM_MAX_NUM] = {
    {1.0f / 6.0f, true, true, true, false, false, false, false, true, true},   // DM_PEN
    {1.0f / 12.0f, true, true, true, true, true, true, true, true, true},      // DM_WC
    {0.25f, true, true, false, false, true, false, false, true, false},        // DM_BLUR
    {0.25f, true, true, true, true, false, false, false, false, false},        // DM_ERASE
    {0.25f, false, false, false, false, false, false, false, false, false},    // DM_BLUR2
    {-1.0f, true, true, true, false, true, false, false, true, true},          // DM_AIRBRUSH
    {-1.0f, true, true, true, false, true, false, false, true, false},         // DM_RUBPEN
    {-1.0f, true, true, true, false, true, true, false, true, false},          // DM_DARKEN
    {-1.0f, true, true, true, false, true, true, false, true, false},          // DM_LIGHTEN
};

// A draw mode read from an event may be out of range: it then offers no option.
constexpr SDrawModeTraits kNoMode = {-1.0f, false, false, false, false, false, false, false, false, false};

const SDrawModeTraits& Traits(uint8_t mode) { return mode < DM_MAX_NUM ? kModeTraits[mode] : kNoMode; }

constexpr float kMinSpacing = 0.02f;
constexpr float kMaxSpacing = 2.0f;
constexpr float kMinWidth = 0.1f;
constexpr float kMaxWidth = 500.0f;

float ClampPercent(float v) { return std::clamp(v, 0.0f, 100.0f); }

// Even pixel edges: floor of the start and ceiling of the end + 1, both rounded down to even.
int EvenDown(float v) {
    double f = std::floor(static_cast<double>(v));
    // Keeps the conversion to int in range, and also the differences RangeToBox takes: the largest
    // is 2147483646. Clearing the lowest bit rounds negative values down too, so -3 becomes -4.
    f = std::clamp(f, -1073741824.0, 1073741823.0);
    return static_cast<int>(f) & ~1;
}

}  // namespace

TStroke::TStroke(int32_t version) : m_versionID(version) {}

// The pipeline chooses its pixel functions from this stroke's settings, so it has to be asked
// again after a switch changes.
void TStroke::reselect() {
    if (m_pipeline != nullptr) m_pipeline->selectStrokePixelFuncs(*this);
}

void TStroke::SetDrawColor(uint32_t colour) {
    if (colour != m_drawColor) m_changed = true;
    m_drawColor = colour;
}
void TStroke::SetDrawLayer(int32_t index) { m_drawLayer = index; }
// Sets the same colour as SetDrawColor but does not mark the stroke as changed.
void TStroke::setFgCol(uint32_t colour) { m_drawColor = colour; }
void TStroke::setBgCol(uint32_t colour) { m_bgCol = colour; }
void TStroke::setOpaque(float v)
{
    // A value that is not a number (a damaged recording) changes nothing.
    if (v == v) m_opaque = std::clamp(v, 0.01f, 1.0f);
}

// The result tells whether the value changed. With update false the pipeline keeps its present
// functions, so a caller that sets several switches can leave the reselection to the last one.
bool TStroke::switchScreenTone(bool on, bool update) {
    bool changed = on != m_bUseTone;
    m_bUseTone = on;
    if (changed) m_changed = true;
    if (update) reselect();
    return changed;
}

bool TStroke::switchGradation(bool on, bool update) {
    bool changed = on != m_bUseGradation;
    m_bUseGradation = on;
    if (changed) m_changed = true;
    if (update) reselect();
    return changed;
}

// Unlike the tone and gradation switches, this one does not set m_changed.
bool TStroke::switchMaskProtection(bool on, bool update) {
    bool changed = on != m_bProtectMask;
    m_bProtectMask = on;
    if (update) reselect();
    return changed;
}

bool TStroke::isScreenToneSupported() const { return Traits(m_drawMode).tone; }
bool TStroke::isGradationSupported() const { return Traits(m_drawMode).gradation; }

float TStroke::getOpaque() const {
    // At this paint level the stored opacity is ignored and strokes count as fully opaque;
    // m_opaque itself is kept.
    if (m_pipeline != nullptr && m_pipeline->isPaintLevelkV1()) return 1.0f;
    return m_opaque;
}

uint32_t TStroke::OpaqueDWORD() const {
    if (m_pipeline != nullptr && m_pipeline->isPaintLevelkV1()) return 255;
    // The fraction is cut off, so an opacity of 0.5 gives 127.
    return static_cast<uint32_t>(getOpaque() * 255.0f);
}

void TStroke::SetPenMin(float v) {
    if (v != m_penMin) m_changed = true;
    m_penMin = v;
}
void TStroke::SetPenWidth(float v) {
    if (v != m_penWidth) m_changed = true;
    m_penWidth = std::clamp(v, kMinWidth, kMaxWidth);
}
void TStroke::SetDrawMode(uint8_t mode) {
    if (mode != m_drawMode) m_changed = true;
    m_drawMode = mode;
}
void TStroke::SetPenIfSize(bool v) {
    if (v != m_penIfSize) m_changed = true;
    m_penIfSize = v;
}
void TStroke::SetPenIfTrans(bool v) {
    if (v != m_penIfTrans) m_changed = true;
    m_penIfTrans = v;
}
void TStroke::SetPenIfEdge(bool v) {
    if (v != m_penIfEdge) m_changed = true;
    m_penIfEdge = v;
}
void TStroke::SetPenGamma(float v) {
    if (v != m_penGamma) m_changed = true;
    m_penGamma = std::clamp(v, 0.01f, 6.0f);
}
void TStroke::SetPenEffect(float v) {
    if (v != m_penEffect) m_changed = true;
    m_penEffect = v;
}
void TStroke::SetPenEnv(float v) {
    if (v != m_penEnv) m_changed = true;
    m_penEnv = v;
}
void TStroke::SetPenSpeed(float v) {
    if (v != m_penSpeed) m_changed = true;
    m_penSpeed = v;
}

// The Add forms keep percentages within 0 to 100, which the plain setters do not, and they leave
// m_changed alone.
void TStroke::SetPenMinAdd(float d) { m_penMin = ClampPercent(m_penMin + d); }
void TStroke::SetPenEffectAdd(float d) { m_penEffect = ClampPercent(m_penEffect + d); }
void TStroke::SetPenEnvAdd(float d) { m_penEnv = ClampPercent(m_penEnv + d); }
void TStroke::SetPenSpeedAdd(float d) { m_penSpeed = ClampPercent(m_penSpeed + d); }
void TStroke::SetPenWidthAdd(float d) { m_penWidth = std::clamp(m_penWidth + d, kMinWidth, kMaxWidth); }

bool TStroke::IfPenMinEnabled() const { return Traits(m_drawMode).min; }
bool TStroke::IfPenIfSizeEnabled() const { return Traits(m_drawMode).ifSize; }
bool TStroke::IfPenIfTransEnabled() const { return Traits(m_drawMode).ifTrans; }
bool TStroke::IfPenIfEdgeEnabled() const { return Traits(m_drawMode).ifEdge; }
bool TStroke::IfPenEffectEnabled() const { return Traits(m_drawMode).effect; }
bool TStroke::IfPenEnvEnabled() const { return Traits(m_drawMode).env; }
bool TStroke::IfPenSpeedEnabled() const { return Traits(m_drawMode).speed; }

void TStroke::setPenSpacing(float v) { m_penSpacing = std::clamp(v, kMinSpacing, kMaxSpacing); }

float TStroke::getPenSpacing() const {
    float s = Traits(m_drawMode).spacing;
    // A negative entry in the mode table hands the choice to m_penSpacing; otherwise the mode's
    // own spacing wins and setPenSpacing has no effect on the result.
    if (s < 0.0f) s = m_penSpacing;
    // NaN from a damaged event counts as the smallest spacing too.
    return s >= kMinSpacing ? s : kMinSpacing;
}

// Resets the options to a common base first, so each case lists only what differs from it.
// drawMode merely picks the presets: m_drawMode is not written here and has to be set through
// SetDrawMode.
void TStroke::initPenSetting(uint8_t drawMode) {
    SetPenMin(0.0f);
    // The clamp turns this 0 into 0.1, which is the width a mode without a case below ends up
    // with.
    SetPenWidth(0.0f);
    SetPenEffect(0.0f);
    SetPenEnv(0.0f);
    SetPenSpeed(0.0f);
    SetPenIfSize(false);
    SetPenIfTrans(false);
    SetPenIfEdge(false);
    SetPenGamma(1.0f);
    switchScreenTone(false, true);
    switchGradation(false, true);
    setOpaque(1.0f);
    setPenSpacing(0.5f);
    // The air map is not part of the common reset: modes that do not call this keep the map that
    // was set before.
    auto setAirMap = [this](uint8_t map) {
        m_abMap = map;
        if (m_pipeline != nullptr) m_pipeline->setAirMap(map, true);
    };
    switch (drawMode) {
        case DM_PEN:
            SetPenMin(75.0f);
            SetPenWidth(1.0f);
            SetPenIfSize(true);
            SetPenIfTrans(true);
            break;
        case DM_WC:
            SetPenMin(33.3f);
            SetPenWidth(16.0f);
            SetPenEffect(65.0f);
            SetPenEnv(40.0f);
            SetPenSpeed(30.0f);
            SetPenIfSize(true);
            SetPenIfTrans(true);
            SetPenIfEdge(false);
            break;
        case DM_BLUR:
            SetPenMin(100.0f);
            SetPenWidth(12.0f);
            SetPenEffect(10.0f);
            break;
        case DM_ERASE:
            SetPenMin(100.0f);
            SetPenWidth(12.0f);
            SetPenIfTrans(true);
            SetPenIfEdge(true);
            break;
        case DM_AIRBRUSH:
            SetPenMin(60.0f);
            SetPenWidth(30.0f);
            setPenSpacing(0.15f);
            setOpaque(0.1f);
            SetPenIfSize(true);
            SetPenIfTrans(true);
            setAirMap(ABMAP_LINEAR);
            break;
        case DM_RUBPEN:
            SetPenMin(60.0f);
            SetPenWidth(15.0f);
            setPenSpacing(0.04f);
            setOpaque(0.6f);
            SetPenIfTrans(true);
            setAirMap(ABMAP_LINEAR);
            break;
        case DM_DARKEN:
        case DM_LIGHTEN:
            SetPenMin(60.0f);
            SetPenWidth(25.0f);
            SetPenEffect(50.0f);
            setPenSpacing(0.15f);
            setOpaque(0.2f);
            SetPenIfSize(true);
            SetPenIfTrans(true);
            setAirMap(ABMAP_CIRCLE);
            break;
        default:
            break;
    }
}

void TStroke::getSD(SStrokeData& out, int index) const {
    // An index outside the history leaves out as the caller had it.
    if (index >= 0 && index < kHistory) out = strokeData[index];
}

// Puts the newest point at index 0. Unless raw points are wanted, the point before it is replaced
// by the mean of its two neighbours, one of which was already smoothed: from a start at x 0,
// adding 4 and then 20 leaves 20, 11, 2.
void TStroke::AddStroke(float x, float y, float p) {
    // Runs from the oldest entry down, so each point is copied before it is overwritten.
    for (int i = kHistory - 1; i > 0; --i) strokeData[i] = strokeData[i - 1];
    strokeData[0] = SStrokeData{x, y, p};
    if (!m_bRawPoint) {
        strokeData[1].x = (x + strokeData[2].x) / 2.0f;
        strokeData[1].y = (y + strokeData[2].y) / 2.0f;
        strokeData[1].p = (p + strokeData[2].p) / 2.0f;
    }
}

// Index 2 is the segment's start and index 1 its end, the two entries MinimumRectUpdate measures.
void TStroke::setStrokePos(float x1, float y1, float p1, float x2, float y2, float p2) {
    strokeData[2] = SStrokeData{x1, y1, p1};
    strokeData[1] = SStrokeData{x2, y2, p2};
}

// Takes the segment from the history, not from DrawLine's arguments, so both must describe the
// same segment for the range to cover the drawing. Width 10 from (100, 50) to (120, 50) has a
// margin of 12 and gives x 88 to 132 and y 38 to 62. The range of the whole stroke only grows
// here.
void TStroke::MinimumRectUpdate() {
    const float m = m_penWidth + 2.0f;
    const SStrokeData& a = strokeData[1];
    const SStrokeData& b = strokeData[2];
    updtRange = SUpdateRange{a.x - m, a.x + m, a.y - m, a.y + m};
    updtRange.x0 = std::min(updtRange.x0, b.x - m);
    updtRange.x1 = std::max(updtRange.x1, b.x + m);
    updtRange.y0 = std::min(updtRange.y0, b.y - m);
    updtRange.y1 = std::max(updtRange.y1, b.y + m);
    updtRangeAll.x0 = std::min(updtRangeAll.x0, updtRange.x0);
    updtRangeAll.x1 = std::max(updtRangeAll.x1, updtRange.x1);
    updtRangeAll.y0 = std::min(updtRangeAll.y0, updtRange.y0);
    updtRangeAll.y1 = std::max(updtRangeAll.y1, updtRange.y1);
}

namespace {
// For x from 88 to 132 the end becomes 133, rounded down to 132, and the box is 44 wide; an end of
// 133 would become 134.
void RangeToBox(const SUpdateRange& r, sBox& box) {
    const int x0 = EvenDown(r.x0);
    const int y0 = EvenDown(r.y0);
    const int x1 = EvenDown(std::ceil(r.x1) + 1.0f);
    const int y1 = EvenDown(std::ceil(r.y1) + 1.0f);
    box = sBox{x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

void TStroke::GetMinimumMoveRange(sBox& box) const { RangeToBox(updtRange, box); }
void TStroke::GetMinimumStrokeRange(sBox& box) const { RangeToBox(updtRangeAll, box); }

// m_penMin is the percentage of the width left at pressure 0. Width 20 with a minimum of 25 gives
// 5 at no pressure, 12.5 at 0.5 and 20 at full. The option counts only in modes that offer it.
float TStroke::GetPenWidth(float p) const {
    if (Traits(m_drawMode).ifSize && m_penIfSize) {
        float base = m_penWidth * m_penMin / 100.0f;
        return base + p * (m_penWidth - base);
    }
    return m_penWidth;
}

void TStroke::initBeginStrokeState(float x, float y, float /*p*/, uint32_t background) {
    m_penPutCount = 0;
    m_penCount = 0;
    m_penProgress = 0.0f;
    curLayerBG = background;
    // Starts inverted, so the first segment's range replaces it through min and max.
    updtRangeAll = SUpdateRange{65535.0f, -65535.0f, 65535.0f, -65535.0f};
    // The whole history starts at the pen's position, so smoothing and ranges never see points of
    // an earlier stroke.
    for (SStrokeData& sd : strokeData) sd = SStrokeData{x, y, 0.0f};
    if (m_pipeline != nullptr) {
        // Darken and lighten use reciprocal factors: an effect of 50 gives 1.1 here and about
        // 0.909 for lighten. The table depends on m_penEffect at this moment; a later change needs
        // a new stroke start to reach it.
        if (m_drawMode == DM_DARKEN) m_pipeline->buildAirPowerTable(1.0f + m_penEffect * 0.002f);
        if (m_drawMode == DM_LIGHTEN) m_pipeline->buildAirPowerTable(1.0f / (1.0f + m_penEffect * 0.002f));
    }
}

void TStroke::initBeginStroke(const TMTC* image, float x, float y, float p, uint32_t background) {
    initBeginStrokeState(x, y, p, background);
    // Without a usable image the counters and history are still reset, but no colour or pen copy
    // is taken.
    if (image == nullptr || !image->isEnable()) return;
    if (m_drawMode == DM_WC) pickUpWaterColor(*image, x, y);
    if (m_drawMode == DM_RUBPEN) initRubPen(*image, x, y, p, m_penWidth);
}

void TStroke::InitPreviewStroke(float x, float y, float p, const TMTC* image) {
    // Starting a stroke resets the range of the whole stroke; a preview must leave that one
    // intact. The counters, progress and history are not restored.
    const SUpdateRange keep = updtRangeAll;
    initBeginStroke(image, x, y, p, 0xFFFFFF);
    updtRangeAll = keep;
}

// The water colour starts from the mean colour of the 11 x 11 pixels under the pen.
void TStroke::pickUpWaterColor(const TMTC& image, float x, float y) {
    constexpr int kPick = 5;
    constexpr uint32_t kSamples = (2 * kPick + 1) * (2 * kPick + 1);
    sdRGBA sum{0, 0, 0, 0};
    // Clamped before the conversion, since a float outside the integer range has no defined
    // result. The bound also leaves room for adding the offsets below.
    const int32_t cx = static_cast<int32_t>(std::clamp(x, -1e9f, 1e9f));
    const int32_t cy = static_cast<int32_t>(std::clamp(y, -1e9f, 1e9f));
    for (int j = -kPick; j <= kPick; ++j)
        for (int i = -kPick; i <= kPick; ++i) image.sumPixel(cx + i, cy + j, sum);
    const uint32_t b = sum.b / kSamples, g = sum.g / kSamples, r = sum.r / kSamples;
    m_wcWork.firstCol = b | (g << 8) | (r << 16);
    m_wcWork.penCol.b = static_cast<float>(b);
    m_wcWork.penCol.g = static_cast<float>(g);
    m_wcWork.penCol.r = static_cast<float>(r);
    sBGRA c{.all = m_wcWork.firstCol};
    // The effect says how much of the picked-up colour survives: 65 gives 165, so the pen colour
    // is laid over it with strength 90. At 100 the strength is 0.
    const int32_t keep = static_cast<int32_t>(std::clamp(m_penEffect * 255.0f / 100.0f, 0.0f, 255.0f));
    PutNormalTable(&c, m_drawColor, static_cast<uint32_t>(255 - keep));
    m_wcWork.blendCol[0] = c.all;
}

void TStroke::initRubPen(const TMTC& image, float x, float y, float /*p*/, float r) {
    // With 0 here getLastPenTC returns null until one of the next functions has taken a new copy.
    actPenTC = 0;
    lastPosX = static_cast<int32_t>(std::clamp(x, -1e9f, 1e9f));
    lastPosY = static_cast<int32_t>(std::clamp(y, -1e9f, 1e9f));
    penTC[0].clear();
    penTC[1].clear();
    penTC[0].init(image, x, y, r);
}

// Returns false while the pen stays on the same whole pixel, so the caller has nothing new to lay.
// This form uses one buffer: actPenTC stays 1, which makes getLastPenTC return penTC[0], the copy
// just taken.
bool TStroke::nextSingleRubPen(const TMTC& image, float x, float y, float r) {
    const int32_t ix = static_cast<int32_t>(std::clamp(x, -1e9f, 1e9f));
    const int32_t iy = static_cast<int32_t>(std::clamp(y, -1e9f, 1e9f));
    if (ix == lastPosX && iy == lastPosY) return false;
    lastPosX = ix;
    lastPosY = iy;
    actPenTC = 1;
    penTC[0].init(image, x, y, r);
    return true;
}

// Alternates between the two buffers so the previous copy survives the new one. The first call
// fills penTC[1] and getLastPenTC gives penTC[0]; the second fills penTC[0] and gives penTC[1].
bool TStroke::nextDoubleRubPen(const TMTC& image, float x, float y, float r) {
    const int32_t ix = static_cast<int32_t>(std::clamp(x, -1e9f, 1e9f));
    const int32_t iy = static_cast<int32_t>(std::clamp(y, -1e9f, 1e9f));
    if (ix == lastPosX && iy == lastPosY) return false;
    lastPosX = ix;
    lastPosY = iy;
    ++actPenTC;
    penTC[actPenTC & 1].init(image, x, y, r);
    return true;
}

// Walks the segment in steps of one pixel along its longer axis and lays a dab whenever m_penCount
// is a multiple of every. The count is not reset between segments, so the spacing carries on over
// the joints. Modes without a case in the switch lay nothing here but still advance the count and
// progress.
void TStroke::DrawLine(float x1, float y1, float p1, float x2, float y2, float p2, TMTC* imageFlow,
                       TChannel* alphaFlow, int layer) {
    MinimumRectUpdate();
    const uint8_t mode = m_drawMode;
    // A pressure that is not a number (a damaged older recording) must not reach the conversion.
    auto widthSteps = [this](float p, float per) {
        // A width of 20 with per 8 gives 2.5 and so a dab every 3 steps. A value that is not a
        // number fails both comparisons and gives 1.
        const float steps = GetPenWidth(p) / per;
        return steps >= 0.0f && steps < 1e9f ? static_cast<int32_t>(steps) + 1 : 1;
    };
    int32_t every = 1;
    switch (mode) {
        // The thinner end decides, so the dabs do not come apart where the line narrows.
        case DM_PEN: every = std::min(widthSteps(p1, 8.0f), widthSteps(p2, 8.0f)); break;
        case DM_WC: every = static_cast<int32_t>(m_penWidth / 12.0f) + 1; break;
        case DM_ERASE: every = std::min(widthSteps(p1, 4.0f), widthSteps(p2, 4.0f)); break;
        case DM_BLUR:
        case DM_BLUR2: every = static_cast<int32_t>(m_penWidth / 4.0f) + 1; break;
        default: break;
    }
    every = std::max(every, 1);

    const float dx = x2 - x1, dy = y2 - y1;
    const bool xMajor = std::fabs(dx) > std::fabs(dy);
    const float major = xMajor ? std::fabs(dx) : std::fabs(dy);
    // Segments of a damaged event cannot stall the document in a walk of billions of steps.
    constexpr float kMaxSegment = 1048576.0f;
    // Written as a negated test so that a length that is not a number is turned away as well.
    if (!(major <= kMaxSegment)) return;
    // The + 1 visits both ends: a length of 10 takes 11 steps. A segment of no length still gets
    // one step, with all increments at 0.
    const int32_t n = static_cast<int32_t>(major) + 1;
    float sx = 0.0f, sy = 0.0f, sp = 0.0f;
    if (major > 0.0f) {
        sx = dx / major;
        sy = dy / major;
        sp = (p2 - p1) / major;
    }
    int32_t steps = n;
    bool fine = false;
    if (mode == DM_PEN) {
        const float w1 = m_penIfSize ? GetPenWidth(p1) : m_penWidth;
        const float w2 = m_penIfSize ? GetPenWidth(p2) : m_penWidth;
        fine = w1 < 2.0f || w2 < 2.0f;
    } else if (mode == DM_ERASE) {
        fine = m_penWidth < 3.0f;
    }
    // Thin lines are walked in half-pixel steps over the same length, so 11 steps become 22.
    if (fine) {
        steps *= 2;
        sx /= 2.0f;
        sy /= 2.0f;
        sp /= 2.0f;
    }
    const float segLen = std::sqrt(dx * dx + dy * dy);
    const float progressUnit = segLen / static_cast<float>(n) * 4.0f;

    float x = x1, y = y1, p = p1;
    for (int32_t i = 0; i < steps; ++i) {
        // A pressure that is not a number (a step of one) lays as no pressure.
        p = p > 0.0f ? std::min(p, 1.0f) : 0.0f;
        const float cx = x + 0.5f, cy = y + 0.5f;
        if (m_penCount % every == 0) {
            switch (mode) {
                case DM_PEN: {
                    if (alphaFlow == nullptr) break;
                    const float r = GetPenWidth(p);
                    const float alpha = m_penIfTrans ? p : 1.0f;
                    // Widths above 1 get a circle and widths below 8 a line across the direction
                    // of the walk; between the two both are laid. The line runs vertically when
                    // the segment is mainly horizontal.
                    if (r > 1.0f) alphaFlow->kv11_DrawCircle(cx, cy, r, 255, alpha, true, false);
                    if (r < 8.0f) {
                        if (xMajor)
                            alphaFlow->kv61DrawAntiYLine(cy - r, cy + r, static_cast<int32_t>(std::floor(cx)), 255, alpha, true);
                        else
                            alphaFlow->kv61DrawAntiXLine(cx - r, cx + r, static_cast<int32_t>(std::floor(cy)), 255, alpha, true);
                    }
                    break;
                }
                case DM_WC:
                    if (imageFlow != nullptr) waterColorDab(*imageFlow, cx, cy, p);
                    break;
                case DM_BLUR:
                    if (imageFlow != nullptr && m_pipeline != nullptr)
                        m_pipeline->drawBlurCircle(*imageFlow, layer,
                                                   static_cast<int>(m_penWidth * m_penEffect / 100.0f), cx, cy, m_penWidth);
                    break;
                case DM_ERASE:
                    if (imageFlow != nullptr) {
                        // Erasing means painting the layer's neutral colour; without a pipeline
                        // that is white with alpha 0.
                        const uint32_t neutral = m_pipeline != nullptr ? m_pipeline->layerNeutralColour(layer) : 0x00FFFFFFu;
                        imageFlow->kv11_DrawCircle(cx, cy, m_penWidth, neutral, m_penIfTrans ? p : 1.0f, true, m_penIfEdge);
                    }
                    break;
                case DM_BLUR2:
                    // p is at most 1 here, so a dab passes a value of no more than 32.
                    if (alphaFlow != nullptr)
                        alphaFlow->kv11_DrawCircle(cx, cy, m_penWidth, static_cast<uint8_t>(p * 32.0f), 1.0f, true, true);
                    break;
                default: break;
            }
        }
        // Counted on each step, with or without a dab; the modulo above relies on that.
        IncPenCount();
        x = x + sx;
        y = y + sy;
        p = p + sp;
        // Weighted by pressure, so a light stretch adds less progress than a hard one of the same
        // length.
        AddPenProgress(progressUnit * p);
    }
}

// One water-colour dab of the oldest level: fade toward the pen colour, pick up the paper around
// the dab, and lay a circle of the mixed colour.
void TStroke::waterColorDab(TMTC& image, float cx, float cy, float p) {
    const float w = m_penWidth;
    // Pressure takes the radius from a third of the width to the full width: for 30 it is 10 at
    // none, 20 at half and 30 at full.
    const float r = m_penIfSize ? p * w * 2.0f / 3.0f + w / 3.0f : w;
    // A dab whose place or size is not a number has nowhere to pick up or lay paint.
    if (!std::isfinite(r) || !std::isfinite(cx) || !std::isfinite(cy)) return;
    const float div = w * m_penSpeed * 2.0f;
    // The share of pen colour rises with progress: width 16 and speed 30 give a div of 960, so
    // progress 480 mixes at one half. A speed of 0 uses the full pen colour at once and avoids the
    // division.
    float f = div == 0.0f ? 1.0f : m_penProgress / div;
    f = f > 0.0f ? std::min(f, 1.0f) : 0.0f;  // also a progress that is not a number
    sBGRA dab{.all = m_wcWork.blendCol[0]};
    PutNormalTable(&dab, m_drawColor, static_cast<uint32_t>(f * 255.0f));
    sdRGBA sum{0, 0, 0, 0};
    // The four samples lie just outside the dab, 17 pixels from its centre for a radius of 16, and
    // are read before the circle is drawn.
    const int32_t d = static_cast<int32_t>(std::clamp(r + 1.0f, 0.0f, 1e6f));
    const int32_t ix = static_cast<int32_t>(std::clamp(cx, -1e9f, 1e9f));
    const int32_t iy = static_cast<int32_t>(std::clamp(cy, -1e9f, 1e9f));
    image.sumPixel(ix - d, iy, sum);
    image.sumPixel(ix + d, iy, sum);
    image.sumPixel(ix, iy - d, sum);
    image.sumPixel(ix, iy + d, sum);
    const float avg[3] = {static_cast<float>(sum.b / 4), static_cast<float>(sum.g / 4), static_cast<float>(sum.r / 4)};
    float* chan[3] = {&m_wcWork.penCol.b, &m_wcWork.penCol.g, &m_wcWork.penCol.r};
    // Each channel moves toward the paper by at most this much per dab, and lands on it once the
    // gap is no larger. With m_penEnv 40 the step is 4, so a channel at 180 over paper of 200
    // becomes 184.
    const float step = m_penEnv / 10.0f;
    for (int k = 0; k < 3; ++k) {
        const float diff = avg[k] - *chan[k];
        if (std::fabs(diff) <= step)
            *chan[k] = avg[k];
        else
            *chan[k] = *chan[k] + (diff > 0.0f ? step : -step);
    }
    // A mixing strength that is not a number mixes nothing.
    auto byte = [](float v) { return v > 0.0f ? static_cast<uint32_t>(std::min(v, 255.0f)) : 0u; };
    const uint32_t run = byte(m_wcWork.penCol.b) | (byte(m_wcWork.penCol.g) << 8) | (byte(m_wcWork.penCol.r) << 16);
    // The same setting also decides how strongly the running colour enters the dab: 40 gives a
    // strength of 102.
    PutNormalTable(&dab, run, byte(m_penEnv * 255.0f / 100.0f));
    // Only entry 1 is written; entry 0 keeps the colour from the stroke's start, from which the
    // next dab mixes afresh.
    m_wcWork.blendCol[1] = dab.all;
    image.kv11_DrawCircle(cx, cy, r, dab.all, m_penIfTrans ? p * 0.35f : 0.35f, true, m_penIfEdge);
}

// The buffer opposite to the one actPenTC points at.
CPenTC* TStroke::getLastPenTC() { return actPenTC < 1 ? nullptr : &penTC[(actPenTC + 1) & 1]; }

// Gives the buffer by its fixed place, whichever is current; other indices give null.
CPenTC* TStroke::getPenTC(int index) { return index == 0 || index == 1 ? &penTC[index] : nullptr; }
