// The paper rectangles that layer commands compose again and size their results by.
#include "document/layer_geometry.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"

// Computes the rectangles that layer commands report as changed or size their results by. The
// layer, group and move variants gather content through LayerContentRect and return whether they
// found any. The findMax functions start from the paper rectangle instead, widen it by
// getLayerRect, and return how many entries they counted, so a count of zero still leaves a usable
// rectangle.
bool TPaper::calcLayerRect(int32_t ALayerIndex, sRect& ARect, bool AClippingMask) const
{
    if (!LayerContentRect(*layerMngr, ALayerIndex, ARect)) return false;
    if (!AClippingMask) return true;
    const CMaskData* md = maskMngr ? maskMngr->getActiveMask() : nullptr;
    sRect m;
    // Without a usable active mask the content rectangle stands unclipped. Only a mask that misses
    // the content altogether empties the result and makes it false.
    if (!md || !md->hasMask() || !md->getMaskEnbRect(m)) return true;
    if (RectIntersect(ARect, m)) return true;
    ARect = {0, 0, 0, 0};
    return false;
}

namespace {

// Unites the content of the entries that canMoveTogether ties to idx. Text layers join only when
// withText is set, which a move does and a transform does not. A lower set marker as idx yields
// false.
bool MovingRect(const CLayerMngr& m, int32_t idx, bool withText, sRect& ARect)
{
    ARect = {0, 0, 0, 0};
    const CLayerData* ld = m.getLayer(idx);
    if (!ld || ld->isSetBegin()) return false;
    SRectUnion u;
    for (int32_t k = 0; k < m.getLayerCount(); ++k) {
        const CLayerData* c = m.getLayer(k);
        if (c->LayerType() != ltRaster && !(withText && c->LayerType() == ltText)) continue;
        if (!m.canMoveTogether(idx, k)) continue;
        sRect r;
        if (LayerContentRect(m, k, r)) u.add(r);
    }
    ARect = u.r;
    return u.any;
}

}  // namespace

bool TPaper::calcTransformLayerRect(int32_t ALayerIndex, sRect& ARect) const
{
    return MovingRect(*layerMngr, ALayerIndex, false, ARect);
}

bool TPaper::calcMoveLayerRect(int32_t ALayerIndex, sRect& ARect) const
{
    return MovingRect(*layerMngr, ALayerIndex, true, ARect);
}

bool TPaper::calcLayerGroupRect(int32_t AParentIndex, sRect& ARect) const
{
    ARect = {0, 0, 0, 0};
    const CLayerData* base = layerMngr->getLayer(AParentIndex);
    if (!base) return false;
    SRectUnion u;
    // The group runs upwards until an entry whose level is not above the base's: a base of level 0
    // followed by levels 1, 1, 0, 1 takes in the next two entries and stops.
    for (int32_t i = AParentIndex; i < layerMngr->getLayerCount(); ++i) {
        if (i > AParentIndex && layerMngr->getLayer(i)->getGroupLevel() <= base->getGroupLevel()) break;
        sRect r;
        if (LayerContentRect(*layerMngr, i, r)) u.add(r);
    }
    ARect = u.r;
    return u.any;
}

int32_t TPaper::findMaxVisRect(int32_t idx, int32_t cnt, sRect& ar, bool vis) const
{
    ar = SizeToRect(m_paperSize);
    int32_t n = 0;
    // The end is reckoned in 64 bits, so idx + cnt cannot overflow, and from the unclamped idx: -2
    // with a count of 5 visits entries 0, 1 and 2.
    for (int32_t i = std::max(idx, 0); i < layerMngr->getLayerCount() && int64_t(i) < int64_t(idx) + cnt; ++i) {
        const CLayerData* ld = layerMngr->getLayer(i);
        if (ld->Visible() != vis) continue;
        sRect r;
        ld->getLayerRect(r);
        RectUnion(ar, r);
        ++n;
    }
    return n;
}

int32_t TPaper::findMaxVisRect(sRect& ar, bool vis) const
{
    return findMaxVisRect(0, layerMngr->getLayerCount(), ar, vis);
}

int32_t TPaper::findMaxRect(int32_t idx, int32_t cnt, sRect& ar) const
{
    ar = SizeToRect(m_paperSize);
    int32_t n = 0;
    // Same range rule as in findMaxVisRect, but hidden entries widen the rectangle and are counted
    // too.
    for (int32_t i = std::max(idx, 0); i < layerMngr->getLayerCount() && int64_t(i) < int64_t(idx) + cnt; ++i) {
        sRect r;
        layerMngr->getLayer(i)->getLayerRect(r);
        RectUnion(ar, r);
        ++n;
    }
    return n;
}

int32_t TPaper::findMaxRect(sRect& ar) const
{
    return findMaxRect(0, layerMngr->getLayerCount(), ar);
}
