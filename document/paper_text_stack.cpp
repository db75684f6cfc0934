// Text commands that change the layer stack: the undo step of a new text layer and the
// rasterisation of a text layer.
#include "document/layer_geometry.h"
#include "document/layer_mngr.h"
#include "document/paper.h"
#include "document/paper_text.h"
#include "document/undo_layer_stack.h"
#include "document/undo_mngr.h"
#include "events/event_mngr.h"

bool TPaper::pushAddTextLayerUndo(int32_t idx)
{
    // The layer below becomes active again on undo; under the bottom layer there is none, and
    // the layer that takes index 0 then is the one to activate.
    const int32_t below = idx > 0 ? idx - 1 : 0;
    SLayerUndoValues v;
    v.p0 = idx;
    v.p1 = layerMngr->index2id(idx);
    v.p2 = below;
    v.p3 = idx > 0 ? layerMngr->index2id(below) : -1;
    return pushLayerUndo(udcnComplexAddTextLayer, v);
}

bool TPaper::getText2RasterizeLayer(const CLayerData* textLayer, std::unique_ptr<CLayerData>& rasterLayer) const
{
    rasterLayer.reset();
    if (!textLayer || !textLayer->isTextLayer()) return false;
    // The raster image covers the paper and the whole text box, so that text reaching past the
    // paper keeps every pixel.
    CLayerDataPtr r = textLayer->getRasterizeLayer();
    if (!r) return false;
    ReplaceByNormalizedLayer(m_paperSize, r);
    r->SetLayerType(ltRaster);
    rasterLayer = std::move(r);
    return true;
}

bool TPaper::eventRasterizeText(int32_t idx, bool undo)
{
    CLayerData* t = getLayerData(idx);
    if (!t || !t->isTextLayer()) return false;
    CLayerDataPtr r;
    if (!getText2RasterizeLayer(t, r)) return false;
    r->setIndex(idx);
    r->updateMipmapCaches();
    const int32_t rid = r->getUniqueID();
    CLayerDataPtr out = layerMngr->replaceLayerData(idx, std::move(r));
    if (out.get() != t) return false;
    CLayerData* raster = layerMngr->getLayer(idx);
    FFlowImage->changeSize(false);
    FFlowImage->SetFlow(idx, true);
    bool result = true;
    if (undo) {
        if (eventMngr) eventMngr->pushEventLayerRasterizeText(int16_t(idx));
        SLayerUndoValues v;
        v.p0 = idx;
        v.p1 = rid;
        v.p2 = 1;
        v.obj = std::move(out);
        result = pushLayerUndo(udcnComplexRasterizeTextLayer, v);
        if (!result) disposeUndoAll();
    }
    raster->initTextParam(false);
    raster->SetLayerType(ltRaster);
    raster->updatePreview();
    FLastUpdateRect = SizeToRect(m_paperSize);
    return result;
}
