// Selections made from a layer's brightness or alpha and from the combined alpha of a layer set.
#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/paper_select_steps.h"
#include "events/event_mngr.h"

namespace {

// A member's alpha as the set selection takes it: its pixels' alpha over rect (paper
// coordinates), read through get(x, y) in the member's own coordinates.
struct SMemberAlpha {
    const CLayerData* ld;
    sRect rect;
};

// The raster and text members of the set between the markers (exclusive), bases of clipping
// groups only, with the paper rectangle of what each holds.
std::vector<SMemberAlpha> SetMembers(const CLayerMngr& layers, int32_t begin, int32_t end)
{
    std::vector<SMemberAlpha> out;
    for (int32_t i = begin + 1; i < end; ++i) {
        const CLayerData* ld = layers.getLayer(i);
        if (ld == nullptr || ld->isClipped())
            continue;
        sRect r;
        if (ld->LayerType() == ltRaster && ld->Image() != nullptr) {
            if (!ld->findRect(&r))
                continue;
        } else if (ld->isTextLayer() && ld->textImage(0) != nullptr && ld->textImage(0)->isEnable()) {
            r = MakeRect(ld->textBoxOrg(), *ld->textImage(0)->PSZ());
        } else {
            continue;
        }
        RectOffset(r, -ld->viewPos.x, -ld->viewPos.y);
        out.push_back({ld, r});
    }
    return out;
}

// Lays a member's alpha into ch (whose pixel (0, 0) is paper position org) by maximum, so a
// higher member's transparent pixels never erase what a lower member selected.
void MaxMemberAlpha(const SMemberAlpha& m, TChannel& ch, const sPos& org)
{
    const CLayerData& ld = *m.ld;
    const int32_t w = m.rect.x1 - m.rect.x0;
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int32_t y = m.rect.y0; y < m.rect.y1; ++y) {
        const int32_t ly = y + ld.viewPos.y, lx = m.rect.x0 + ld.viewPos.x;
        std::fill(row.begin(), row.end(), 0u);
        if (ld.isTextLayer()) {
            const TMTC& t = *ld.textImage(0);
            const sPos o = ld.textBoxOrg();
            for (int32_t i = 0; i < w; ++i)
                row[size_t(i)] = t.getColor(lx + i - o.x, ly - o.y);
        } else {
            ld.Image()->readRow(lx, ly, row.data(), w);
        }
        uint8_t* dst = ch.seek(m.rect.x0 - org.x, y - org.y);
        for (int32_t i = 0; i < w; ++i)
            dst[i] = std::max<uint8_t>(dst[i], uint8_t(row[size_t(i)] >> 24));
    }
}

}  // namespace

bool TPaper::eventSelectFromLayer(TFlowImage& flow, int32_t idx, int32_t midx, eMaskLayerConv mlc, eMaskAddType,
                                  bool undo)
{
    // Every caller combines as new; the recorded mode is read but a selection from a layer is
    // always a mask of its own.
    midx = ResolveMaskIndex(*this, midx);
    const CLayerData* ld = getLayerData(idx);
    if (ld == nullptr || ld->Image() == nullptr || midx < -1 || midx >= getMaskCount())
        return false;
    CEventAhead ev(eventMngr.get(), undo, [&] {
        return eventMngr->pushEventSelectCmdData2(uint16_t(idx), uint16_t(midx), int32_t(mlc), 0, 22);
    });
    try {
        auto md = std::make_unique<CMaskData>(getMaskCount());
        if (mlc == mlcValue) {
            if (!md->createMaskFromValue(*ld, true))
                return false;
        } else if (mlc == mlcMask) {
            if (!md->createMaskFromLayerMask(*ld))
                return false;
        } else {
            return false;
        }
        const int32_t former = getActiveMaskIndex();
        CMaskData* made = md.get();
        const int32_t at = maskMngr->insertMask(midx + 1, md);
        if (at < 0)
            return false;
        ev.commit();
        eventSelectActivate(flow, idx, at, false);
        EnableSelection();
        if (undo) {
            PushMaskStep(*this, udcnMaskInsert2, idx, at, made->getUniqueID(),
                         int32_t((uint32_t(at) << 16) | (uint32_t(former) & 0xFFFF)), nullptr, made);
        }
        return true;
    } catch (const std::bad_alloc&) {
        err_memHandler();
        return false;
    }
}

bool TPaper::eventSelectFromLayerset(TFlowImage& AFlowImage, int32_t AIndex, int32_t AMaskIndex, bool AUndo)
{
    AMaskIndex = ResolveMaskIndex(*this, AMaskIndex);
    const CLayerData* marker = getLayerData(AIndex);
    if (marker == nullptr || AMaskIndex < -1 || AMaskIndex >= getMaskCount())
        return false;
    if (!marker->isSetEnd())
        return eventSelectFromLayer(AFlowImage, AIndex, AMaskIndex + 1, mlcMask, matNew, AUndo);
    const int32_t begin = layerMngr->findSetBegin(AIndex);
    if (begin < 0)
        return false;
    CEventAhead ev(eventMngr.get(), AUndo, [&] {
        return eventMngr->pushEventSelectCmdData2(uint16_t(AIndex), uint16_t(AMaskIndex), 0, 0, 34);
    });
    try {
        const std::vector<SMemberAlpha> members = SetMembers(*layerMngr, begin, AIndex);
        if (members.empty())
            return false;
        sRect R = members.front().rect;
        for (const SMemberAlpha& m : members)
            RectUnion(R, m.rect);
        if (R.x1 <= R.x0 || R.y1 <= R.y0)
            return false;
        TChannel ch;
        if (!ch.Resize(R.x1 - R.x0, R.y1 - R.y0))
            throw std::bad_alloc();
        for (const SMemberAlpha& m : members)
            MaxMemberAlpha(m, ch, R.p0());
        // The mask reaches over the whole paper as well as over the set's content.
        sRect B = R;
        RectIncludeRect(B, SizeToRect(m_paperSize));
        auto md = std::make_unique<CMaskData>(getMaskCount(), B.x1 - B.x0, B.y1 - B.y0);
        if (!md->hasMask())
            throw std::bad_alloc();
        md->setCaption(marker->Caption());
        md->viewPos = {-B.x0, -B.y0};
        md->maskTC()->copy(ch, sPos{R.x0 - B.x0, R.y0 - B.y0}, SizeToBox(*ch.PSZ()));
        md->maskTC()->shrinkMemory();
        md->updateMipmap();
        md->makePreview(m_paperSize.x, m_paperSize.y);
        const int32_t former = getActiveMaskIndex();
        CMaskData* made = md.get();
        const int32_t at = maskMngr->insertMask(AMaskIndex + 1, md);
        if (at < 0)
            return false;
        ev.commit();
        eventSelectActivate(AFlowImage, AIndex, at, false);
        EnableSelection();
        if (AUndo) {
            PushMaskStep(*this, udcnMaskInsert2, ActiveLayer(), at, made->getUniqueID(),
                         int32_t((uint32_t(at) << 16) | (uint32_t(former) & 0xFFFF)), nullptr, made);
        }
        return true;
    } catch (const std::bad_alloc&) {
        err_memHandler();
        return false;
    }
}
