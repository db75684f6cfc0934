/*
 * Supplies the colours and the line of the document's gradient. A CPaperGradient, made on first
 * use, owns one evaluator, grad, whose points and type the TPaper methods set and read.
 * currentGroup() picks the stops, the recorded ones while events play and the tool's otherwise,
 * with a built-in group as fallback, and points grad at them. The per-pixel calcGradColor in the
 * class reads grad as it stands, so currentGroup() has to run first whenever the stops may have
 * changed.
 */
#include "document/paper_gradient.h"

#include <cmath>

#include "document/paper.h"
#include "events/event_mngr.h"

namespace {

// Works in double and clamps, so a far point saturates: 1.5 gives 98304, while 40000.0 would give
// 2621440000 and becomes 2147483647.
int32_t ToFix(float v) { return int32_t(std::nearbyint(std::clamp(double(v) * 65536.0, -2147483648.0, 2147483647.0))); }

sRGBA Rgb(uint8_t v, uint8_t tag)
{
    sRGBA c;
    c.R = c.G = c.B = v;
    c.A = tag;
    return c;
}

}  // namespace

std::unique_ptr<CColorSlotGroup> GroupFromSlotImage(const uint8_t* bytes, size_t len)
{
    if (bytes == nullptr || len == 0 || len % kCRSlotBytes != 0) return nullptr;
    auto g = std::make_unique<CColorSlotGroup>(16);
    for (size_t i = 0; i < len / kCRSlotBytes; ++i)
        if (!g->setColor(int32_t(i), DecodeCRSlot(bytes + i * kCRSlotBytes))) return nullptr;
    if (!g->refresh()) return nullptr;
    return g;
}

CPaperGradient::CPaperGradient(const TPaper& p) : paper(p), defaultGroup(std::make_unique<CColorSlotGroup>(16))
{
    // Without a gradient tool: the foreground colour (black until it is set) to white.
    defaultGroup->setColor(0, Rgb(0, kGradTagFore), 65536, 255);
    defaultGroup->setColor(1, Rgb(255, kGradTagOwn), 65536, 255);
    defaultGroup->refresh();
    grad.setGradGroup(defaultGroup.get());
}

const CColorSlotGroup* CPaperGradient::packedOf(const CColorSlotGroup* g)
{
    if (g == nullptr) return nullptr;
    if (g->isPacked()) return g;
    std::vector<uint8_t> bytes;
    g->getSlotImage(bytes);
    // Comparing the bytes rather than the pointer also notices stops edited in place inside the
    // same group.
    if (!packedCopy || bytes != packedFrom) {
        auto probe = GroupFromSlotImage(bytes.data(), bytes.size());
        packedCopy = probe ? probe->makePacked() : nullptr;
        packedFrom = std::move(bytes);
    }
    return packedCopy.get();
}

const CColorSlotGroup* CPaperGradient::currentGroup()
{
    const CColorSlotGroup* g = nullptr;
    const CEventMngr* m = paper.__getEventMngr();
    if (m != nullptr && m->getStatus() == esPlaying) {
        if (!m->curGradGroup.empty() && (!playGroup || m->curGradGroup != playBytes)) {
            playGroup = GroupFromSlotImage(m->curGradGroup.data(), m->curGradGroup.size());
            if (playGroup && !playGroup->isPacked()) playGroup = playGroup->makePacked();
            playBytes = m->curGradGroup;
        }
        // During playback a recording without stops falls through to the default group, not to the
        // tool's.
        if (!m->curGradGroup.empty()) g = playGroup.get();
    } else {
        g = packedOf(toolGroup);
    }
    if (g == nullptr) g = defaultGroup.get();
    // The evaluator is handed a bare pointer, and the steps above may have freed the group it had,
    // so it is pointed anew on every call.
    grad.setGradGroup(g);
    return g;
}

// ---- the document's side

CPaperGradient& TPaper::strokeGradient() const
{
    if (!FGradient) FGradient.reset(new CPaperGradient(*this));
    return *FGradient;
}

void DeletePaperGradient(CPaperGradient* g) { delete g; }

void TPaper::setGradation(const sPos& p0, const sPos& p1)
{
    // The unsigned shift wraps where the float form saturates: 40000 becomes -1673527296.
    setGradationFX({int32_t(uint32_t(p0.x) << 16), int32_t(uint32_t(p0.y) << 16)},
                   {int32_t(uint32_t(p1.x) << 16), int32_t(uint32_t(p1.y) << 16)});
}

void TPaper::setGradation(const sFPos& p0, const sFPos& p1)
{
    setGradationFX({ToFix(p0.x), ToFix(p0.y)}, {ToFix(p1.x), ToFix(p1.y)});
}

void TPaper::setGradationFX(const sPos& p0, const sPos& p1) { strokeGradient().grad.setPos(p0, p1); }

void TPaper::getGradationFX(sPos& p0, sPos& p1) const { strokeGradient().grad.getPosFX(p0, p1); }

bool TPaper::setGradType(int32_t gt, int32_t gm, int32_t gr, int32_t rep)
{
    CPaperGradient& g = strokeGradient();
    g.currentGroup();
    return g.grad.setGradType(gt, gm, gr, rep);
}

void TPaper::getGradType(SGradAttr& attr) const { attr = strokeGradient().grad.getGradAttr(); }

uint32_t TPaper::calcGradColor(const sPos& fxpos) const
{
    CPaperGradient& g = strokeGradient();
    g.currentGroup();
    return g.grad.getColor(sFPos{float(fxpos.x) / 65536.0f, float(fxpos.y) / 65536.0f});
}

const CColorSlotGroup* TPaper::getCurGradColorGroup() const { return strokeGradient().currentGroup(); }

void TPaper::setCurGradColorGroup(const CColorSlotGroup* g) { strokeGradient().setToolGroup(g); }
