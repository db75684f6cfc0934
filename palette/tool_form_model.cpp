/*
 * Keeps one editable brush per paint mode and copies the current tool's brush, with colours, tone
 * set and gradient, into the stroke and the engines of a document. Colours set here go to the
 * stroke at once, while brush, tone and gradient reach a document when it is dispatched to. The
 * model holds plain pointers to documents that were given the tone set, so releaseDocument has to
 * run before such a document is freed.
 */
#include "palette/tool_form_model.h"

#include <algorithm>
#include <cmath>

#include "brush/pen_render.h"
#include "brush/pen_render5.h"
#include "brush/pen_shape.h"
#include "brush/stroke_mngr.h"
#include "brush/stroke_mngr5.h"
#include "base/profile.h"
#include "brush/gradation.h"
#include "document/paper.h"
#include "document/paper_brush.h"
#include "document/paper_gradient.h"
#include "document/paper_stroke.h"

namespace {
// The stroke record version of the newest engine.
constexpr int32_t kStrokeVersion = 5;
}  // namespace

TToolFormModel::TToolFormModel()
    : m_stroke(kStrokeVersion), m_nib(std::make_unique<CPenShapeObj>()), m_gradGroup(std::make_unique<CColorSlotGroup>(16))
{
    m_stroke.setFgCol(m_fg);
    m_stroke.setBgCol(m_bg);
    m_stroke.SetDrawColor(m_fg);
}

void TToolFormModel::SetForegroundColor(uint32_t c)
{
    // Drops the unused top byte: 0xFF102030 is kept as 0x00102030.
    m_fg = c & 0x00FFFFFFu;
    m_stroke.setFgCol(m_fg);
    m_stroke.SetDrawColor(m_fg);
}

void TToolFormModel::SetBackgroundColor(uint32_t c)
{
    m_bg = c & 0x00FFFFFFu;
    m_stroke.setBgCol(m_bg);
}

// m_lastBrushMode changes only in aliasParam, so a brush tool that was selected but whose brush
// was never asked for is not remembered here.
uint8_t TToolFormModel::brushMode() const
{
    uint8_t mode;
    return ToolDetailToPaintMode(mode, FToolMode) ? mode : m_lastBrushMode;
}

TPaintParam& TToolFormModel::paramFor(uint8_t mode)
{
    if (mode >= kPaintModeCount) mode = pmPencil5;
    std::unique_ptr<TPaintParam>& p = m_params[mode];
    if (!p && m_source) p = m_source(mode);
    // Covers a missing source, a source with nothing to give and a brush of the wrong mode. An
    // alias whose mode no longer fits its slot is also replaced, which ends earlier references to
    // it.
    if (!p || p->Mode() != mode) p = std::make_unique<TPaintParam>(mode);
    return *p;
}

void TToolFormModel::reloadBrushes()
{
    if (!m_source) return;
    // Modes without an alias are skipped, since paramFor asks the source at their first use. Read
    // changes the existing object in place, so references to it stay valid.
    for (size_t mode = 0; mode < m_params.size(); ++mode)
        if (m_params[mode])
            if (auto brush = m_source(uint8_t(mode)); brush && brush->Mode() == mode) m_params[mode]->Read(brush.get());
}

TPaintParam& TToolFormModel::aliasParam()
{
    m_lastBrushMode = brushMode();
    return paramFor(m_lastBrushMode);
}

// Even this const call can create the alias and update the last brush mode.
const TPaintParam& TToolFormModel::aliasParam() const { return const_cast<TToolFormModel*>(this)->aliasParam(); }

// Defined here, where the held types are complete, as unique_ptr needs in order to delete them.
TToolFormModel::~TToolFormModel() = default;

SGradAttr TToolFormModel::gradientAttr() const
{
    if (const CGradObj* g = m_gradSource ? m_gradSource() : nullptr) return g->getGradAttr();
    const CAppProfile& prof = AppProfile();
    SGradAttr a;
    // Stored values are brought into range: a type of 7 becomes 2 and a repeat count of 0 becomes
    // 1.
    a.gradType = eGradType(std::clamp(prof.gradType, 0, 2));
    a.gradMap = prof.gradMap != 0 ? gmReturn : gmNormal;
    a.gradRep = prof.gradRep != 0 ? grEndless : grTimes;
    a.gradRepCnt = std::max(1, prof.gradRepCnt);
    return a;
}

sSize TToolFormModel::ghostSize(float zoom) const
{
    // Truncated, not rounded: a radius of 3.5 at zoom 1.5 is 5.25 and gives 5.
    const int32_t r = int32_t(std::trunc(aliasParam().RealRadius() * zoom));
    return {r, r};
}

void TToolFormModel::SetPenRadius(float radius) { aliasParam().FRadius = radius; }

void TToolFormModel::setToneSet(const CToneMngr* tones)
{
    if (tones == m_tones) return;
    // A document playing a recording holds playback's own set; only ours is taken back.
    for (TPaper* p : m_tonePapers)
        if (p->getToneMngr() == m_tones) p->setToneMngr(nullptr);
    // Documents get the new set at their next dispatch, not here.
    m_tonePapers.clear();
    m_tones = tones;
}

// False can come after the tone set and the stroke have already changed. A gradient that cannot be
// copied is no failure: the document's group is cleared and the result is true.
bool TToolFormModel::DispatchPaintParam(TPaper& paper)
{
    TPaintParam& a = aliasParam();
    // Before the stroke's switches: turning the tone on has the pixel pipeline look for the
    // document's tone set.
    if (m_tones != nullptr) {
        paper.setToneMngr(m_tones);
        if (std::find(m_tonePapers.begin(), m_tonePapers.end(), &paper) == m_tonePapers.end())
            m_tonePapers.push_back(&paper);
    }
    if (!a.Write(&m_stroke)) return false;
    m_stroke.SetDrawColor(m_fg);
    m_stroke.switchGradation(useGradation, true);
    m_stroke.switchScreenTone(useTone, true);
    if (!WriteBrushToPaper(a, paper, m_nib.get())) return false;
    const CGradObj* grad = m_gradSource ? m_gradSource() : nullptr;
    std::vector<uint8_t> bytes;
    if (grad == nullptr || !grad->getColorSlotGroup().getSlotImage(bytes)) {
        paper.setCurGradColorGroup(nullptr);
        return true;
    }
    // Every document is handed the same group, changed in place, so that none keeps a pointer to
    // stops that went.
    if (bytes != m_gradBytes) {
        auto copy = GroupFromSlotImage(bytes.data(), bytes.size());
        auto packed = copy ? copy->makePacked() : nullptr;
        m_gradGroup->reset(16);
        if (!packed || !packed->CopyAll(m_gradGroup.get())) {
            // The shared group was already reset, so the remembered bytes no longer describe it;
            // clearing them makes the next dispatch of this gradient build it again.
            m_gradBytes.clear();
            paper.setCurGradColorGroup(nullptr);
            return true;
        }
        m_gradBytes = std::move(bytes);
    }
    paper.setCurGradColorGroup(m_gradGroup.get());
    return true;
}

bool TToolFormModel::DispatchPaintParam(CPenRender5& render, CStrokeMngr5* mngr)
{
    TPaintParam& a = aliasParam();
    if (!a.Write(&m_stroke)) return false;
    m_stroke.SetDrawColor(m_fg);
    SPenParam pp{};
    SPenAttr pa{};
    SGradeMapParam gm{};
    SPenRenderAttr ra{};
    // All four records are filled before the renderer is touched, so a failure here leaves it as
    // it was. The manager's record comes later, and its failure leaves the renderer already
    // changed.
    if (!a.Write(pp) || !a.Write(pa) || !a.Write(gm) || !a.Write(ra)) return false;
    // The change calls report whether anything differed; the brush is in place either way.
    render.changePenParam(pp);
    render.changePenAttr(pa);
    render.changeGradeParam(gm);
    render.changeRenderMode(ra);
    if (mngr) {
        SStrokeParam sp{};
        if (!a.Write(sp)) return false;
        mngr->setParam(sp);
    }
    return true;
}

void TToolFormModel::releaseDocument(const TPaper& paper)
{
    // Otherwise a later setToneSet would call into the freed document.
    std::erase(m_tonePapers, &paper);
    const CStrokePixelPipeline* own = &paper.strokeState().pipeline;
    // The stroke may by now paint through another document's pipeline, which must stay attached.
    if (m_stroke.pixelPipeline() == own) m_stroke.setPixelPipeline(nullptr);
}
