#include "palette/tool_selection.h"

#include <algorithm>
#include <cmath>

#include "base/profile.h"
#include "palette/tool_form_model.h"

namespace {

// The details that carry a tool opacity: every brush and fill from the pencil to the gradient, and
// the text.
bool CarriesOpacity(TToolDetail d) { return d <= tdGradient || d == tdFillText; }

// The profile's bit of each detail a kind does not start with, in the order a kind's bits are
// read (the first set bit of a kind wins).
struct SSubModeBit {
    int bit;
    TToolDetail detail;
};
constexpr SSubModeBit kSubModeBits[] = {
    {0, tdPencil3},      {21, tdPencil4},      {1, tdEraser3},       {22, tdEraser4},      {2, tdSeedEraser},
    {3, tdWaterColor3},  {23, tdWaterColor4},  {4, tdAirBrush3},     {24, tdAirBrush4},    {5, tdFingerTip4},
    {6, tdSpread4},      {7, tdBlur3},         {25, tdBlur4},        {8, tdFingerTip3},    {9, tdDodge4},
    {10, tdBurn3},       {26, tdBurn4},        {11, tdDodge3},       {12, tdFillEllipse},  {13, tdFillPolygon},
    {14, tdFillLasso},   {15, tdGradient},     {16, tdSelectEllipse}, {17, tdSelectPolygon}, {18, tdSelectLasso},
    {19, tdLayerMoveWithSelection}, {20, tdSelectText},
};

// A kept opacity is whole per cent, in the range of every opacity control.
constexpr int32_t kMinToolDensity = 1;
constexpr int32_t kMaxToolDensity = 100;

bool IsDetail(int32_t d) { return d >= 0 && d < kToolDetailCount; }
// Ruler editing is a mode the ruler pane's button holds, not a tool the program starts with.
bool StartsWith(int32_t d) { return IsDetail(d) && d != tdRuler; }

// The details the kinds with a key of their own start with.
constexpr TToolDetail kBaseDetails[] = {tdPencil5,       tdEraser5, tdWaterColor5, tdAirBrush5, tdFillRectangle,
                                        tdSeedFill,      tdSelectRectangle, tdLayerMove, tdFillText};

}  // namespace

static_assert(kStoredToolKinds == kToolKindCount, "the settings keep one detail and one opacity per tool kind");

TToolSelection::TToolSelection(TToolFormModel& model) : m_model(model)
{
    // Each kind remembers its first detail until another is chosen; every opacity starts full.
    for (int d = kToolDetailCount - 1; d >= 0; --d) m_lastTools[ToolKindOfDetail(TToolDetail(d))] = uint8_t(d);
    m_lastTools[tkGrabber] = tdGrabberPosition;
    m_densities.fill(100);
    m_lastTool[ssNib] = ToolKindOfDetail(TToolDetail(m_model.FToolMode));
}

void TToolSelection::setShortCuts(const IToolShortCuts* table)
{
    m_table = table;
    rebuildKeyTables();
}

void TToolSelection::rebuildKeyTables()
{
    if (!m_table) return;
    m_keys.setLastTools(*m_table, toolMode());
    m_keys.setNextDetails(*m_table);
}

bool TToolSelection::ProcessKey(uint16_t key, int32_t shift, bool toolFindNext)
{
    return m_table && m_keys.ProcessKey(*this, *m_table, key, shift, toolFindNext);
}

TToolDetail TToolSelection::toolMode() const { return TToolDetail(m_model.FToolMode); }

TToolDetail TToolSelection::rememberedTool(TToolKind kind) const
{
    return kind < kToolKindCount ? TToolDetail(m_lastTools[kind]) : toolMode();
}

void TToolSelection::setEventWait(int32_t ms)
{
    if (onEventWait) onEventWait(ms);
}

void TToolSelection::setToolMode(TToolDetail detail)
{
    if (detail >= kToolDetailCount || detail == toolMode() || m_updating) return;
    const bool endsRulerEdit = m_rulerEditing && detail != tdRuler;
    if (endsRulerEdit) m_rulerEditing = false;
    // What the outgoing tool leaves behind: its kind's detail, its key's memory, its opacity.
    const TToolDetail outgoing = toolMode();
    const TToolKind k = TToolKind(m_lastTool[m_stylus]);
    m_lastTools[k] = outgoing;
    if (m_table) m_keys.rememberKey(*m_table, outgoing);
    if (CarriesOpacity(outgoing))
        m_densities[ToolKindOfDetail(outgoing)] = int32_t(std::lround(m_model.aliasParam().FDensity * 100.0f));
    if (onLeavingTool) onLeavingTool(detail);

    m_updating = true;
    m_model.FToolMode = detail;
    uint8_t sub = ToolDetailToSubKind(detail);
    if (sub == kNoSubKind) sub = tskDrawLocus;
    // A brush keeps the drawing method the options show, unless the preferences have every brush
    // start freehand.
    uint8_t mode = 0;
    if (sub == tskDrawLocus && ToolDetailToPaintMode(mode, detail) && !AppProfile().AutoFreeHand && drawMethod) {
        const uint8_t method = drawMethod();
        if (method >= tskDrawLocus && method <= tskDrawPolygon) sub = method;
    }
    if (onSubKindChange) onSubKindChange(sub);
    else m_model.FToolSubMode = sub;
    const TToolKind kind = ToolKindOfDetail(detail);
    m_lastTool[m_stylus] = kind;
    m_lastTools[kind] = detail;
    if (m_table) m_keys.rememberKey(*m_table, detail);
    if (CarriesOpacity(detail)) m_model.aliasParam().FDensity = float(m_densities[kind]) / 100.0f;
    m_updating = false;
    if (onToolChanged) onToolChanged(detail);
    if (endsRulerEdit && onRulerEditing) onRulerEditing();
}

void TToolSelection::setStylus(TStylusSwitch s)
{
    if (s == m_stylus) return;
    m_stylus = s;
    setToolMode(TToolDetail(m_lastTools[m_lastTool[s]]));
}

int32_t TToolSelection::StoredToolSubMode() const
{
    uint32_t bits = 0;
    for (const SSubModeBit& b : kSubModeBits)
        if (m_lastTools[ToolKindOfDetail(b.detail)] == b.detail) bits |= 1u << b.bit;
    return int32_t(bits);
}

void TToolSelection::LoadToolSubMode(int32_t stored)
{
    const uint32_t bits = uint32_t(stored);
    if (m_table)
        for (TToolDetail d : kBaseDetails) m_keys.rememberKey(*m_table, d);
    std::array<bool, kToolKindCount> done{};
    for (const SSubModeBit& b : kSubModeBits) {
        const TToolKind kind = ToolKindOfDetail(b.detail);
        if (done[kind] || (bits >> b.bit & 1u) == 0) continue;
        done[kind] = true;
        if (kind == tkPencil) {
            setToolMode(b.detail);
            continue;
        }
        if (kind == currentKind()) continue;
        m_lastTools[kind] = b.detail;
        if (m_table) m_keys.rememberKey(*m_table, b.detail);
    }
}

void TToolSelection::StoreToolState(CAppProfile& p) const
{
    p.ToolSubMode = StoredToolSubMode();
    // The tool the nib comes back to; during ruler editing, the tool the editing took over.
    TToolDetail nib = m_stylus == ssNib ? toolMode() : TToolDetail(m_lastTools[m_lastTool[ssNib]]);
    if (nib == tdRuler && m_rulerEditing) nib = m_beforeRuler;
    p.ToolMode = nib;
    p.LastTool = {ToolKindOfDetail(nib), m_lastTool[ssTail]};
    for (int k = 0; k < kToolKindCount; ++k) {
        p.LastTools[size_t(k)] = m_lastTools[size_t(k)];
        p.ToolDensities[size_t(k)] = m_densities[size_t(k)];
    }
    // The current tool's opacity is the brush's until the tool is left.
    if (CarriesOpacity(toolMode()))
        p.ToolDensities[ToolKindOfDetail(toolMode())] = int32_t(std::lround(m_model.aliasParam().FDensity * 100.0f));
}

void TToolSelection::LoadToolState(const CAppProfile& p)
{
    LoadToolSubMode(p.ToolSubMode);
    std::array<uint8_t, kToolKindCount> lastTools = m_lastTools;
    std::array<bool, kToolKindCount> restored{};
    std::array<int32_t, kToolKindCount> densities = m_densities;
    for (int k = 0; k < kToolKindCount; ++k) {
        const int32_t d = p.LastTools[size_t(k)];
        if (IsDetail(d) && ToolKindOfDetail(TToolDetail(d)) == k) {
            lastTools[size_t(k)] = uint8_t(d);
            restored[size_t(k)] = true;
        }
        const int32_t dens = p.ToolDensities[size_t(k)];
        if (dens >= kMinToolDensity && dens <= kMaxToolDensity) densities[size_t(k)] = dens;
    }
    const auto startKind = [](int32_t k) { return k >= 0 && k < kToolKindCount && k != tkRuler; };
    // The current tool; settings that lost it name the nib's kind, whose detail is the tool.
    int32_t current = p.ToolMode;
    if (!StartsWith(current) && startKind(p.LastTool[ssNib])) current = lastTools[size_t(p.LastTool[ssNib])];
    if (StartsWith(current)) {
        const TToolKind kind = ToolKindOfDetail(TToolDetail(current));
        // Taken as the user takes a tool; the memory that leaves behind is replaced below.
        if (m_stylus == ssNib)
            setToolMode(TToolDetail(current));
        else
            m_lastTool[ssNib] = kind;
        lastTools[kind] = uint8_t(current);
        restored[kind] = true;
    }
    if (startKind(p.LastTool[ssTail])) m_lastTool[ssTail] = uint8_t(p.LastTool[ssTail]);
    m_lastTools = lastTools;
    m_densities = densities;
    // Each key selects the detail its kind kept, and a key the current tool shares selects it.
    if (m_table) {
        for (int k = 0; k < kToolKindCount; ++k)
            if (restored[size_t(k)]) m_keys.rememberKey(*m_table, TToolDetail(lastTools[size_t(k)]));
        m_keys.rememberKey(*m_table, toolMode());
    }
    const TToolDetail now = toolMode();
    if (CarriesOpacity(now)) m_model.aliasParam().FDensity = float(m_densities[ToolKindOfDetail(now)]) / 100.0f;
    if (onToolChanged) onToolChanged(now);
}

void TToolSelection::exchangeColors()
{
    if (onExchangeColors) {
        onExchangeColors();
        return;
    }
    const uint32_t fg = m_model.foreground(), bg = m_model.background();
    m_model.SetForegroundColor(bg);
    m_model.SetBackgroundColor(fg);
}

bool TToolSelection::toggleRulerEdit()
{
    if (!m_rulerEditing) {
        m_beforeRuler = toolMode();
        setToolMode(tdRuler);
        m_rulerEditing = true;
    } else {
        m_rulerEditing = false;
        setToolMode(m_beforeRuler);
    }
    if (onRulerEditing) onRulerEditing();
    return true;
}

void TToolSelection::setToolDensityPercent(int32_t percent)
{
    const int32_t p = std::clamp(percent, 1, 100);
    if (!CarriesOpacity(toolMode())) return;
    m_densities[ToolKindOfDetail(toolMode())] = p;
    if (onToolDensity)
        onToolDensity(p);
    else
        m_model.aliasParam().FDensity = float(p) / 100.0f;
}

bool TToolSelection::stepBrush(bool next) { return onStepBrush && onStepBrush(next); }

void TToolSelection::stepNibSize(bool up, bool shift)
{
    if (onStepNibSize) onStepNibSize(up, shift);
}

void TToolSelection::moveActiveLayer(bool up)
{
    if (onMoveLayer) onMoveLayer(up);
}

void TToolSelection::selectVisibleLayer(bool up)
{
    if (onSelectLayer) onSelectLayer(up);
}
