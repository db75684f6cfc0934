// One filter run on one layer of a document. The run binds an algorithm to the document, its
// working image and a layer, keeps a full copy of the layer image from the moment it is made,
// applies the algorithm for a preview (and can put the layer back) or over the whole effective
// rectangle for the final run, and at the final run records the drawing event, hands the copy to
// the undo list, asks for the merge and marks the document modified.
//
// Algorithms see only the parameter block sFlt4Params. They read the unfiltered pixels from the
// working image (or from the layer before they write it), write only pixels of dstRect, weight
// every write by the selection coverage of the pixel, and refuse (false, nothing changed) unless
// the block is complete and the record they are given has exactly their record's size.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "filters/core/filter_records.h"
#include "image/block_vmtc.h"
#include "image/geometry.h"
#include "base/modedef.h"

class CLayerData;
class CMaskData;
class TChannel;
class TFlowImage;
class TMTC;
class TPaper;

// Selection coverage 0..255 of layer pixel (x, y); pos is the layer's view position.
using fptrEffectMaskOnLayer = uint32_t (*)(const CMaskData* mask, const sPos* pos, int32_t x, int32_t y);
// The mask value at the pixel's document position, 0 outside the mask image.
uint32_t EffectMaskOnLayer(const CMaskData* mask, const sPos* pos, int32_t x, int32_t y);
// Always 255: no selection.
uint32_t EffectMaskNone(const CMaskData* mask, const sPos* pos, int32_t x, int32_t y);

struct sFlt4Params {
    CBlockVMTC* layerTC = nullptr;   // destination: the layer's image
    TLayerMode layerMode = LM_STD;
    sPos layerPos{0, 0};             // the layer's view position
    bool layerPrt = false;           // the layer's transparency lock
    const CMaskData* maskData = nullptr;
    sRect maskRect{0, 0, 0, 0};      // the effective rectangle, layer coordinates
    CBlockVMTC* bkupTC = nullptr;    // the untouched copy of the layer
    TMTC* flowTC = nullptr;          // the source pixels (the layer before the run)
    TChannel* flowCh = nullptr;
    sRect dstRect{0, 0, 0, 0};       // the rectangle to process
    fptrEffectMaskOnLayer fnEffectMask = nullptr;

    uint32_t coverage(int32_t x, int32_t y) const { return fnEffectMask(maskData, &layerPos, x, y); }
};
using psFlt4Params = sFlt4Params*;

// An algorithm: the block, the record and its size in bytes (0 without a record).
using fptrFilter4 = bool (*)(const sFlt4Params* param, const void* obj, int32_t len);

bool CheckFlt4Params(const sFlt4Params* p);
// The nearest integer, halves away from zero.
int32_t RoundHalfAway(double v);

// The effective rectangle: the layer image, limited to the bounding box of the selection moved
// into layer coordinates. False when the selection does not meet the layer image.
bool GetFilterRect(const CLayerData& layer, const CMaskData* mask, sRect& rect);
// The same in document coordinates.
bool GetFilterRectOffset(const CLayerData& layer, const CMaskData* mask, sRect& rect);

// What a run asks of the document window; the user interface implements it. A run without one
// (playback in render mode, tests) merges on the calling thread and marks the document itself.
class IFilterWindow {
public:
    virtual ~IFilterWindow() = default;
    // The edit guard of commands: not while painting, playing or in a modal loop.
    virtual bool canAcceptFilterCmd() = 0;
    // Hands a document rectangle to the background merge (the layer pane refreshed after it).
    virtual void startMergeThread(const sRect& rect) = 0;
    virtual void setModified(bool modified) = 0;
    // Re-renders the whole view with the marching ants and repaints.
    virtual void updatePaperView() = 0;
    // The lock every reader and writer of the document's pixels holds (the merge thread reads
    // the layers while a dialog previews); nullptr where nothing else reads them.
    virtual std::recursive_mutex* documentMutex() { return nullptr; }
    // The view is drawn smoothly (the previews scale the same way).
    virtual bool smoothZoom() const { return true; }
};

class CFlt4Core {
public:
    CFlt4Core() = default;
    // The constructor never fails; callers test CheckParams and give up silently when it is false.
    CFlt4Core(TPaper* paper, IFilterWindow* window, TFlowImage* flow, int32_t idx, fptrFilter4 fn, bool undo);
    ~CFlt4Core();
    CFlt4Core(const CFlt4Core&) = delete;
    CFlt4Core& operator=(const CFlt4Core&) = delete;

    void InitParams();
    bool CheckParams() const;
    bool SetParams(TPaper* paper, IFilterWindow* window, TFlowImage* flow, int32_t idx, fptrFilter4 fn, bool undo);
    void AttachFilter(fptrFilter4 fn) { fnFilter = fn; }

    // The algorithm over viewRect (nullptr: the whole effective rectangle).
    bool Filter(const void* argp, int32_t args, const sRect* viewRect);
    bool InitFlt4Params(sFlt4Params& p, const sRect* viewRect) const;

    // The final run. A False result recorded nothing and left the backup with the run.
    bool EventFilter(uint8_t code);
    bool EventFilter(uint8_t code, const sFltObj2& obj);
    bool EventFilter(uint8_t code, const sFltObj4& obj);
    bool EventFilter(uint8_t code, const sFltObj6& obj);
    bool EventFilter(uint8_t code, const sFltObjComplex& obj);
    bool EventFilter(uint8_t code, const SFltFloor& obj);
    // The gradient map: the algorithm's record, and the event record that carries its gradient.
    bool EventFilter(uint8_t code, const sFltObjGradientMap& obj, const sFltObjComplex& event);

    // The filter event with the run's layer and the document's active mask.
    bool PushEvent(uint8_t code);
    bool PushEvent(uint8_t code, const sFltObj2& obj);
    bool PushEvent(uint8_t code, const sFltObj4& obj);
    bool PushEvent(uint8_t code, const sFltObj6& obj);
    bool PushEvent(uint8_t code, const sFltObjComplex& obj);
    bool PushEvent(uint8_t code, const SFltFloor& obj);
    // The undo entry takes the backup; false (the run keeps it) without an undo list.
    bool PushUndo();
    // What a final run does after the algorithm: mip levels, preview, the working image reloaded.
    void RefreshLayer();
    // The merge after a final run and the modified flag: the layer's content before and after the
    // run within the effective rectangle, in document coordinates.
    void MergeAndMark();

    // A preview step over the whole effective rectangle.
    bool Updates(const void* argp, int32_t args);
    // Puts the backup back when a preview changed the layer; rect receives the layer rectangle
    // in document coordinates.
    bool Recovery(sRect* rect);
    bool Revert(bool updt);

    // Holds the document's lock, when its window has one, for the scope of the result.
    std::unique_lock<std::recursive_mutex> LockDocument() const;

    TPaper* Paper() const { return FPaper; }
    IFilterWindow* DrawWindow() const { return FDrawWindow; }
    TFlowImage* FlowImage() const { return FFlowImage; }
    int32_t LayerIndex() const { return FLayerIndex; }
    CLayerData* LayerData() const { return FLayerData; }
    const CMaskData* MaskData() const { return FMaskData; }
    const sRect& MaskRect() const { return FMaskRect; }
    CBlockVMTC* BkupTC() const { return FBkupTC.get(); }
    bool IsDirty() const { return FDirty; }
    bool Push() const { return FPush; }

private:
    template <class PushFn>
    bool finalRun(const void* obj, int32_t len, PushFn&& push);

    TPaper* FPaper = nullptr;
    IFilterWindow* FDrawWindow = nullptr;
    TFlowImage* FFlowImage = nullptr;
    int32_t FLayerIndex = -1;
    CLayerData* FLayerData = nullptr;
    const CMaskData* FMaskData = nullptr;
    sRect FMaskRect{0, 0, 0, 0};
    std::unique_ptr<CBlockVMTC> FBkupTC;
    bool FPush = true;
    bool FDirty = false;
    fptrFilter4 fnFilter = nullptr;
    // The layer's content in document coordinates when the run was made (empty: none).
    sRect FLayerRectBefore{0, 0, 0, 0};
    bool FHadContent = false;
};

// The wait cursor for a scope; the previous cursor comes back on every exit, exceptions included.
class CFilterWaitCursor {
public:
    CFilterWaitCursor();
    ~CFilterWaitCursor();
    CFilterWaitCursor(const CFilterWaitCursor&) = delete;
    CFilterWaitCursor& operator=(const CFilterWaitCursor&) = delete;

private:
    int32_t prev_;
};

// The layer's non-transparent bounds in document coordinates; false for an empty layer.
bool CalcLayerRect(const TPaper& paper, int32_t index, sRect& rect);
