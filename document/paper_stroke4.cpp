// Stroke entry points of paint level 4: the older fixed-point engine (CStrokeMngr with CPenRender)
// drives the same begin / add / end sequence as the current engine. The begin is recorded after the
// manager has started, add and end record first; every add lays its dabs at once (no smoothing to
// flush when the pen lifts).

#include <algorithm>

#include "brush/pen_render.h"
#include "brush/stroke.h"
#include "brush/stroke_mngr.h"
#include "document/flow_image.h"
#include "document/layer_blend_table.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "document/paper_stroke.h"
#include "events/event_mngr.h"

namespace {

sBox Moved(const sBox& b, int32_t dx, int32_t dy) { return sBox{b.x + dx, b.y + dy, b.w, b.h}; }
sRect BoxRect(const sBox& b) { return sRect{b.x, b.y, b.x + b.w, b.y + b.h}; }

// Clears the document's "show the flow image" flag on every way out of a stroke step that does not
// keep it.
class UseFlowImageGuard4 {
public:
    explicit UseFlowImageGuard4(TPaper& paper) : paper_(paper) {}
    ~UseFlowImageGuard4() {
        if (!kept_) paper_.setUseFlowImage(false);
    }
    void keep() { kept_ = true; }
    UseFlowImageGuard4(const UseFlowImageGuard4&) = delete;
    UseFlowImageGuard4& operator=(const UseFlowImageGuard4&) = delete;

private:
    TPaper& paper_;
    bool kept_ = false;
};

}  // namespace

void TPaper::setPenRender4(CPenRender* render) {
    SPaperStrokeState& st = strokeState();
    st.render4 = render != nullptr ? render : st.ownRender4.get();
    st.render4->setPixelPipeline(&st.pipeline);
    st.strokeMngr4->setRender(st.render4);
}

CPenRender& TPaper::getPenRender4() const { return *strokeState().render4; }
CStrokeMngr& TPaper::getStrokeMngr4() const { return *strokeState().strokeMngr4; }

void TPaper::setActivePenShapeObj(CPenShapeObj* nib) { strokeState().activeNib = nib; }
CPenShapeObj* TPaper::GetActivePenShapeObj() const { return strokeState().activeNib; }

void TPaper::SetInfluenceOpaqueStroke4(bool AInfluence) { strokeState().strokeMngr4->setInfluenceOpaque(AInfluence); }

void TPaper::Draw4(TFlowImage& flow, TStroke& stroke) {
    SPaperStrokeState& st = strokeState();
    CStrokeMngr& mngr = *st.strokeMngr4;
    const CLayerData* ld = getLayerData(flow.LayerIndex());
    mngr.setTarget(&flow.strokeImage(), &flow.Alpha(), ld != nullptr ? ld->Image() : nullptr);
    mngr.setObject(&stroke, true);
    mngr.stroker();
}

bool TPaper::eventStrokeBegin4(TFlowImage& flow, TStroke& stroke, float x, float y, float p, bool undo) {
    SPaperStrokeState& st = strokeState();
    FUseFlowImage = true;
    UseFlowImageGuard4 guard(*this);
    const int32_t layer = stroke.m_drawLayer;
    CLayerData* ld = getLayerData(layer);
    if (ld == nullptr || ld->LayerType() != ltRaster) return false;
    if (!SetFlow(flow, layer, false) && flow.LayerIndex() != layer) return false;
    const SStrokeData sd{x + float(flow.viewPos.x), y + float(flow.viewPos.y), p};
    st.stroke = &stroke;
    stroke.setPixelPipeline(&st.pipeline);
    st.pipeline.refreshBinding();
    CStrokeMngr& mngr = *st.strokeMngr4;
    mngr.reset(layer, &flow.strokeImage(), &flow.Alpha(), ld->Image(), &stroke);
    if (!mngr.start(sd, GetLayerModeBgColor(ld->Mode()))) {
        st.stroke = nullptr;
        return false;
    }
    m_bDirWold = -1;
    SetupStrokePixelFuncs(stroke);
    if (undo && eventMngr) eventMngr->pushEventStrokeBegin(x, y, p, stroke.m_bDrawShape);
    guard.keep();
    return true;
}

bool TPaper::eventStrokeAdd4(TFlowImage& flow, TStroke& stroke, float x, float y, float p, bool undo) {
    if (!FUseFlowImage) return false;
    resumeStrokePuts();
    if (undo && eventMngr) eventMngr->pushEventStrokeAdd(x, y, p);
    CStrokeMngr& mngr = *strokeState().strokeMngr4;
    mngr.add(SStrokeData{x + float(flow.viewPos.x), y + float(flow.viewPos.y), p});
    Draw4(flow, stroke);
    sBox box;
    getLastUpdateBox(stroke, box);
    alphaPaintStep(flow, stroke, box);
    SetLastUpdateRect(BoxRect(box));
    return true;
}

bool TPaper::eventStrokeEnd4(TFlowImage& flow, TStroke& stroke, sBox& box, bool undo) {
    // The flag goes down on every way out, as at the other levels.
    UseFlowImageGuard4 guard(*this);
    resumeStrokePuts();
    SPaperStrokeState& st = strokeState();
    CStrokeMngr& mngr = *st.strokeMngr4;
    sBox all;
    mngr.getUpdateAllBox(all);
    sBox a = all;
    box = Moved(a, -flow.viewPos.x, -flow.viewPos.y);
    const int32_t idx = flow.LayerIndex();
    CLayerData* ld = getLayerData(idx);
    const bool clipped = ld != nullptr && ld->Image() != nullptr && ld->Image()->clipping(&a);
    if (undo && eventMngr) eventMngr->pushEventStrokeEnd();
    if (undo && ld != nullptr && ld->Image() != nullptr) {
        const sBox u = StrokeUndoBox(a, clipped, ld->Image()->Width(), ld->Image()->Height());
        if (isUsingNewUndo() && !undoStockPart(idx, u, udcnImageStroke)) disposeUndoAll();
    }
    if (clipped) {
        // The blit rebuilds the reduced levels of what it wrote; only a blit that failed part way
        // leaves them to be rebuilt here.
        if (!bltToLayer(idx, flow.strokeImage(), a.pos(), a, 255)) ld->updateMipmapCaches(a);
        ld->updatePreview();
    }
    flow.clearBeyondLayer(all);
    mngr.clearFlowAlpha(&all, false);
    mngr.endStroke();
    st.stroke = nullptr;
    (void)stroke;
    SetLastUpdateRect(BoxRect(box));
    return true;
}
