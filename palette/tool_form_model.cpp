#include "palette/tool_form_model.h"

#include <cmath>

#include "brush/pen_render5.h"
#include "brush/stroke_mngr5.h"
#include "document/paper.h"
#include "document/paper_stroke.h"

namespace {
// The stroke record version of the newest engine.
constexpr int32_t kStrokeVersion = 5;
}  // namespace

TToolFormModel::TToolFormModel() : m_stroke(kStrokeVersion), m_pencil(std::make_unique<TPaintParam>(pmPencil5))
{
    m_stroke.setFgCol(m_fg);
    m_stroke.setBgCol(m_bg);
    m_stroke.SetDrawColor(m_fg);
}

void TToolFormModel::SetForegroundColor(uint32_t c)
{
    m_fg = c & 0x00FFFFFFu;
    m_stroke.setFgCol(m_fg);
    m_stroke.SetDrawColor(m_fg);
}

void TToolFormModel::SetBackgroundColor(uint32_t c)
{
    m_bg = c & 0x00FFFFFFu;
    m_stroke.setBgCol(m_bg);
}

sSize TToolFormModel::ghostSize(float zoom) const
{
    const int32_t r = int32_t(std::trunc(m_pencil->RealRadius() * zoom));
    return {r, r};
}

void TToolFormModel::SetPenRadius(float radius) { m_pencil->FRadius = radius; }

bool TToolFormModel::DispatchPaintParam(CPenRender5& render, CStrokeMngr5* mngr)
{
    if (!m_pencil->Write(&m_stroke)) return false;
    m_stroke.SetDrawColor(m_fg);
    SPenParam pp{};
    SPenAttr pa{};
    SGradeMapParam gm{};
    SPenRenderAttr ra{};
    if (!m_pencil->Write(pp) || !m_pencil->Write(pa) || !m_pencil->Write(gm) || !m_pencil->Write(ra)) return false;
    // The change calls report whether anything differed; the brush is in place either way.
    render.changePenParam(pp);
    render.changePenAttr(pa);
    render.changeGradeParam(gm);
    render.changeRenderMode(ra);
    if (mngr) {
        SStrokeParam sp{};
        if (!m_pencil->Write(sp)) return false;
        mngr->setParam(sp);
    }
    return true;
}

void TToolFormModel::releaseDocument(const TPaper& paper)
{
    const CStrokePixelPipeline* own = &paper.strokeState().pipeline;
    if (m_stroke.pixelPipeline() == own) m_stroke.setPixelPipeline(nullptr);
}
