/*
 * Runs one filter on one layer and looks after its undo copy, recorded event and merge. SetParams
 * collects the layer, mask and working image and copies the pixels; EventFilter then runs the
 * algorithm, refreshes the layer and, with FPush set, records the event, gives the copy to the
 * undo list and merges. Previews go through Updates, which first restores the copy, and Recovery
 * takes them back. Once the undo list has the copy, CheckParams fails, so an object is good for
 * one recorded run.
 */
#include "filters/core/filter_core.h"

#include <cmath>
#include <new>

#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/undo_mngr.h"
#include "events/event_mngr.h"
#include "image/utils_cursor.h"

namespace {

// viewPos is subtracted: layer x 5 with viewPos.x -20 lies at document x 25.
sRect LayerToDocument(const sRect& r, const sPos& viewPos)
{
    return {r.x0 - viewPos.x, r.y0 - viewPos.y, r.x1 - viewPos.x, r.y1 - viewPos.y};
}

}  // namespace

// The previous cursor is kept and put back by the destructor, so every way out of a run restores
// it.
CFilterWaitCursor::CFilterWaitCursor() : prev_(SetWaitCursor()) {}
CFilterWaitCursor::~CFilterWaitCursor() { SetCursorByName(prev_); }

uint32_t EffectMaskOnLayer(const CMaskData* mask, const sPos* pos, int32_t x, int32_t y)
{
    // This is the shift of LayerToDocument, so with the layer's viewPos as pos the mask is asked
    // in document coordinates. A negative answer counts as no effect.
    const int32_t v = mask->getMaskValue(x - pos->x, y - pos->y);
    return v < 0 ? 0u : uint32_t(v);
}

// Stands in for the mask lookup when no mask is set: 255 is full effect everywhere.
uint32_t EffectMaskNone(const CMaskData*, const sPos*, int32_t, int32_t) { return 255; }

bool CheckFlt4Params(const sFlt4Params* p)
{
    // Both rectangles must have an area; an empty one is refused just like a null pointer.
    return p && p->layerTC && p->maskData && p->bkupTC && p->flowTC && p->flowCh && p->fnEffectMask &&
           p->maskRect.x1 > p->maskRect.x0 && p->maskRect.y1 > p->maskRect.y0 && p->dstRect.x1 > p->dstRect.x0 &&
           p->dstRect.y1 > p->dstRect.y0;
}

// Rounds the magnitude and puts the sign back, so -2.5 gives -3 as 2.5 gives 3; floor(v + 0.5)
// alone would give -2. The rounded value must fit int32_t.
int32_t RoundHalfAway(double v) { return int32_t(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

bool GetFilterRect(const CLayerData& layer, const CMaskData* mask, sRect& rect)
{
    const CBlockVMTC* img = layer.Image();
    if (!img) return false;
    rect = SizeToRect(*img->PSZ());
    // Without a set mask the whole image is the effective rectangle.
    if (!mask || !mask->hasMask()) return RectArea(rect) > 0;
    sRect r;
    if (!mask->maskTC()->findRect(&r)) return false;
    // Leads from mask to layer coordinates by way of the document. With a mask viewPos.x of -10
    // and a layer viewPos.x of -30, mask x 50 is document x 60 and layer x 30. The intersection
    // then cuts off what lies outside the image.
    RectOffset(r, layer.viewPos.x - mask->viewPos.x, layer.viewPos.y - mask->viewPos.y);
    return RectIntersect(rect, r);
}

bool GetFilterRectOffset(const CLayerData& layer, const CMaskData* mask, sRect& rect)
{
    if (!GetFilterRect(layer, mask, rect)) return false;
    rect = LayerToDocument(rect, layer.viewPos);
    return true;
}

bool CalcLayerRect(const TPaper& paper, int32_t index, sRect& rect)
{
    const CLayerData* ld = paper.getLayerData(index);
    sRect r;
    // rect keeps its old value when the layer is missing or holds nothing.
    if (!ld || !ld->findRect(&r)) return false;
    rect = LayerToDocument(r, ld->viewPos);
    return true;
}

// ---- the run ----

CFlt4Core::CFlt4Core(TPaper* paper, IFilterWindow* window, TFlowImage* flow, int32_t idx, fptrFilter4 fn, bool undo)
{
    // The result is dropped here, so a caller has to ask CheckParams before relying on the object.
    SetParams(paper, window, flow, idx, fn, undo);
}

// Frees the copy without restoring it: a preview still on the layer stays there unless Revert was
// called before.
CFlt4Core::~CFlt4Core() { InitParams(); }

void CFlt4Core::InitParams()
{
    FPaper = nullptr;
    FDrawWindow = nullptr;
    FFlowImage = nullptr;
    FLayerIndex = -1;
    FLayerData = nullptr;
    FMaskData = nullptr;
    FMaskRect = {0, 0, 0, 0};
    FBkupTC.reset();
    FPush = true;
    FDirty = false;
    fnFilter = nullptr;
    FHadContent = false;
}

bool CFlt4Core::CheckParams() const
{
    return FPaper && FFlowImage && FLayerIndex >= 0 && FLayerData && FMaskData && fnFilter && FBkupTC;
}

bool CFlt4Core::SetParams(TPaper* paper, IFilterWindow* window, TFlowImage* flow, int32_t idx, fptrFilter4 fn,
                          bool undo)
{
    FPaper = paper;
    FDrawWindow = window;
    FFlowImage = flow;
    FLayerIndex = idx;
    if (!paper || !flow) return false;
    FLayerData = paper->getLayerData(idx);
    if (!FLayerData || !FLayerData->Image() || !FLayerData->isDrawable()) return false;
    // The algorithms read the layer's pixels from the working image: it must hold this layer.
    paper->SetFlow(*flow, idx, false);
    // If the working image still holds another layer after SetFlow, the filter would read the
    // wrong pixels.
    if (flow->LayerID() != FLayerData->getUniqueID()) return false;
    CMaskMngr* masks = paper->__getMaskMngr();
    FMaskData = masks ? masks->getActiveMask() : nullptr;
    // A mask object is needed even when nothing is masked; hasMask later decides whether it
    // counts.
    if (!FMaskData) return false;
    if (!GetFilterRect(*FLayerData, FMaskData, FMaskRect)) return false;
    AttachFilter(fn);
    FPush = undo;
    // Must be measured before the filter runs, because MergeAndMark needs the extent of content
    // that the filter may clear.
    FHadContent = CalcLayerRect(*paper, idx, FLayerRectBefore);
    try {
        FBkupTC = CBlockVMTC::CreateCopy(*FLayerData->Image());
    } catch (...) {
        // A copy that cannot be made leaves the pointer empty, and CheckParams below turns that
        // into false instead of an exception.
        FBkupTC.reset();
    }
    return CheckParams();
}

bool CFlt4Core::InitFlt4Params(sFlt4Params& p, const sRect* viewRect) const
{
    // The pointers put into p are borrowed; p must not be used after this object is gone or the
    // undo list has taken the copy.
    p = sFlt4Params{};
    if (FLayerData) {
        p.layerTC = FLayerData->Image();
        p.layerMode = FLayerData->Mode();
        p.layerPos = FLayerData->viewPos;
        p.layerPrt = FLayerData->MaskProtected();
    }
    p.maskData = FMaskData;
    p.maskRect = FMaskRect;
    p.bkupTC = FBkupTC.get();
    if (FFlowImage) {
        p.flowTC = &FFlowImage->Image();
        p.flowCh = &FFlowImage->Alpha();
    }
    p.dstRect = viewRect ? *viewRect : FMaskRect;
    // Chosen once for the run, so an algorithm calls the function without asking whether there is
    // a mask.
    p.fnEffectMask = FMaskData && FMaskData->hasMask() ? EffectMaskOnLayer : EffectMaskNone;
    return CheckParams();
}

bool CFlt4Core::Filter(const void* argp, int32_t args, const sRect* viewRect)
{
    if (!CheckParams()) return false;
    sFlt4Params p;
    // The result can be ignored, as it repeats the check made just above.
    InitFlt4Params(p, viewRect);
    return fnFilter(&p, argp, args);
}

void CFlt4Core::RefreshLayer()
{
    FLayerData->updateMipmapCaches();
    FLayerData->updatePreview();
    // Reloads the working image from the filtered layer; without this it would still show the
    // pixels from before the run.
    FPaper->RefreshFlow(*FFlowImage, FLayerIndex, false);
}

void CFlt4Core::MergeAndMark()
{
    // Pixels the filter cleared must be recomposed too, so the rectangle covers the content
    // before and after the run; only the effective rectangle can have changed.
    sRect area{0, 0, 0, 0};
    bool any = FHadContent;
    if (any) area = FLayerRectBefore;
    sRect after;
    if (CalcLayerRect(*FPaper, FLayerIndex, after)) {
        if (any) RectUnion(area, after);
        else area = after;
        any = true;
    }
    // area is in document coordinates, so FMaskRect is shifted to match. Content spanning x 0 to
    // 100 before and 0 to 60 after, with an effective rectangle of 40 to 80, merges 40 to 80.
    if (any && !RectIntersect(area, LayerToDocument(FMaskRect, FLayerData->viewPos))) any = false;
    if (FDrawWindow) {
        if (any) FDrawWindow->startMergeThread(area);
        // The document counts as modified even when there is no area to merge.
        FDrawWindow->setModified(true);
    } else {
        if (any) {
            FPaper->SetLastUpdateRect(area);
            const sBox box = RectToBox(area);
            FPaper->UpdateMergedImages(&box);
        }
        FPaper->setModified(true);
    }
}

std::unique_lock<std::recursive_mutex> CFlt4Core::LockDocument() const
{
    std::recursive_mutex* m = FDrawWindow ? FDrawWindow->documentMutex() : nullptr;
    // Without a window or mutex the returned lock is empty and holds nothing. The mutex is
    // recursive because Updates holds it while Recovery takes it again.
    return m ? std::unique_lock<std::recursive_mutex>(*m) : std::unique_lock<std::recursive_mutex>();
}

// The common path of the EventFilter overloads, which differ in the record and in what push
// records. A filter that fails returns before push, so it leaves neither event nor undo entry.
// With FPush false the layer and working image are refreshed, but the merge is left to the caller.
template <class PushFn>
bool CFlt4Core::finalRun(const void* obj, int32_t len, PushFn&& push)
{
    CFilterWaitCursor wait;
    const auto lock = LockDocument();
    if (!Filter(obj, len, nullptr)) return false;
    RefreshLayer();
    if (FPush) {
        push();
        PushUndo();
        MergeAndMark();
    }
    return true;
}

bool CFlt4Core::EventFilter(uint8_t code)
{
    // The lambda may capture by reference, since finalRun calls it before returning.
    return finalRun(nullptr, 0, [&] { PushEvent(code); });
}
bool CFlt4Core::EventFilter(uint8_t code, const sFltObj2& obj)
{
    return finalRun(&obj, kFltObj2Size, [&] { PushEvent(code, obj); });
}
bool CFlt4Core::EventFilter(uint8_t code, const sFltObj4& obj)
{
    return finalRun(&obj, kFltObj4Size, [&] { PushEvent(code, obj); });
}
bool CFlt4Core::EventFilter(uint8_t code, const sFltObj6& obj)
{
    return finalRun(&obj, kFltObj6Size, [&] { PushEvent(code, obj); });
}
bool CFlt4Core::EventFilter(uint8_t code, const sFltObjComplex& obj)
{
    return finalRun(&obj, kFltObjComplexSize, [&] { PushEvent(code, obj); });
}
bool CFlt4Core::EventFilter(uint8_t, const SFltFloor& obj)
{
    // The code is not used: floor events go through a function of their own that takes none.
    return finalRun(&obj, kFltFloorSize, [&] { PushEvent(0, obj); });
}
bool CFlt4Core::EventFilter(uint8_t code, const sFltObjGradientMap& obj, const sFltObjComplex& event)
{
    // The algorithm gets the gradient, the event its encoded form, so the two arguments must
    // describe the same gradient.
    return finalRun(&obj, kFltObjGradientMapSize, [&] { PushEvent(code, event); });
}

// ---- recording ----

namespace {

template <size_t N>
bool PushWords(TPaper* paper, int32_t layer, uint8_t code, const std::array<uint32_t, N>& words)
{
    CEventMngr* m = paper->__getEventMngr();
    CMaskMngr* masks = paper->__getMaskMngr();
    if (!m || !masks) return false;
    // A filter without parameters passes a null pointer and length 0.
    return m->pushEventFilter(uint16_t(layer), uint16_t(masks->ActiveIndex()), N ? words.data() : nullptr,
                              int(N), code);
}

}  // namespace

bool CFlt4Core::PushEvent(uint8_t code) { return PushWords<0>(FPaper, FLayerIndex, code, {}); }
bool CFlt4Core::PushEvent(uint8_t code, const sFltObj2& obj) { return PushWords(FPaper, FLayerIndex, code, obj.data); }
bool CFlt4Core::PushEvent(uint8_t code, const sFltObj4& obj) { return PushWords(FPaper, FLayerIndex, code, obj.data); }
bool CFlt4Core::PushEvent(uint8_t code, const sFltObj6& obj) { return PushWords(FPaper, FLayerIndex, code, obj.data); }

bool CFlt4Core::PushEvent(uint8_t code, const sFltObjComplex& obj)
{
    CEventMngr* m = FPaper ? FPaper->__getEventMngr() : nullptr;
    if (!m) return false;
    // The event keeps the lengths in 16 bits; a block they cannot describe is not recorded.
    const uint32_t all = uint32_t(obj.eachLen) * obj.count;
    // Blocks of 300 by 200 make 60000 and pass, 300 by 250 make 75000 and are refused. The second
    // test keeps the event from reading past the end of the block.
    if (all > 0xFFFF || obj.block.size() < all) return false;
    SEvFilterComplex rec;
    InitEvFilterComplex(rec, uint16_t(FLayerIndex), uint16_t(FPaper->__getMaskMngr()->ActiveIndex()), obj.eachLen,
                        obj.count);
    for (size_t i = 0; i < 8; ++i) rec.data[i] = obj.data[i];
    return m->pushEventFilterComplex(code, rec, obj.block.data());
}

bool CFlt4Core::PushEvent(uint8_t, const SFltFloor& obj)
{
    CEventMngr* m = FPaper ? FPaper->__getEventMngr() : nullptr;
    if (!m) return false;
    CEventMngr::SEvTexture tex[2];
    const CEventMngr::SEvTexture* use[2] = {nullptr, nullptr};
    const bool has[2] = {FltFloorHasTex0(obj.sfloor), FltFloorHasTex1(obj.sfloor)};
    for (int i = 0; i < 2; ++i) {
        const TMTC* tc = obj.stex[size_t(i)].tc.get();
        // A texture is recorded only if the parameters use it and its image is loaded; otherwise
        // its pointer stays null.
        if (!has[i] || !tc || !tc->isEnable()) continue;
        // The image object stores rows in order; the texture's rows are contiguous top-down.
        tex[i].width = tc->Width();
        tex[i].height = tc->Height();
        // Points into the texture held by obj without copying, so obj must stay unchanged until
        // the event is pushed.
        tex[i].pixels = &tc->pixelAt(0, 0)->all;
        tex[i].name = obj.stex[size_t(i)].path;
        use[i] = &tex[i];
    }
    const std::vector<uint8_t> param = EncodeFltFloorParam(obj.sfloor);
    return m->pushEventFilterFloor(uint16_t(FLayerIndex), uint16_t(FPaper->__getMaskMngr()->ActiveIndex()),
                                   uint16_t(obj.stex[0].dpi), uint16_t(obj.stex[1].dpi), param.data(), use[0], use[1]);
}

bool CFlt4Core::PushUndo()
{
    CUndoMngrEx* undo = FPaper ? FPaper->getUndoMngr() : nullptr;
    if (!undo || !FBkupTC || !FLayerData) return false;
    // The copy is the undo entry's from here on; an entry the list refuses is freed with it.
    return undo->pushUndo(std::move(FBkupTC), udcnImageFilter, FLayerIndex, FLayerData->getUniqueID());
}

// ---- previews ----

bool CFlt4Core::Updates(const void* argp, int32_t args)
{
    CFilterWaitCursor wait;
    const auto lock = LockDocument();
    // Previews must not add up: after one at strength 3, one at 5 has to start from the original
    // pixels. On the first call FDirty is false and nothing is restored.
    Recovery(nullptr);
    const bool ok = Filter(argp, args, nullptr);
    if (ok) {
        FDirty = true;
        // RefreshLayer is not used here, as it would reload the working image from the previewed
        // pixels.
        FLayerData->updateMipmapCaches();
        FLayerData->updatePreview();
    }
    return ok;
}

bool CFlt4Core::Recovery(sRect* rect)
{
    // FDirty is set by a successful Updates and cleared below, so a second call in a row returns
    // false.
    if (!FDirty || !FBkupTC || !FLayerData) return false;
    const auto lock = LockDocument();
    // Copies out of the backup and keeps it, as later previews and the undo entry still need it.
    FLayerData->Image()->simpleCopy(*FBkupTC);
    FLayerData->updateMipmapCaches();
    FLayerData->updatePreview();
    // Reports the whole layer in its own coordinates, not just the effective rectangle.
    if (rect) *rect = MakeRect({0, 0}, FLayerData->viewSize);
    FDirty = false;
    return true;
}

bool CFlt4Core::Revert(bool)
{
    // The rectangle is thrown away; false means there was no preview to take back.
    sRect scratch;
    return Recovery(&scratch);
}
