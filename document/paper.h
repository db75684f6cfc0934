// One open document: the paper's size, resolution and canvas colour, the paint-level state, the
// pending update rectangle and the ready and modified flags, and everything the document owns:
// the layer stack, the selection masks, the document-level undo, the working copy of the active
// layer and the merged images of five levels. Every editing command is a method of the document;
// the compositing of the merged images is in merged_image.cpp.
//
// A document is made by TPaper::Create, which fails as a whole when any part it owns cannot be
// made: no document with missing members is ever handed out.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "document/flow_image.h"
#include "document/merged_image.h"
#include "document/paper_ruler.h"
#include "document/undo_data.h"
#include "aids/ruler_data.h"
#include "image/geometry.h"
#include "image/tmtc.h"
#include "image/ttc.h"
#include "base/modedef.h"

class CLayerData;
class CLayerMngr;
class CEventMngr;
class CMaskMngr;
class CUndoMngrEx;
class TChannel;
class TDrawWindow;
class TStroke;
class CPenRender5;
class CStrokeMngr5;
class CPenRender;
class CStrokeMngr;
class CPenShapeObj;
// Stroke machinery of a document (document/paper_stroke.h).
struct SPaperStrokeState;
void DeletePaperStrokeState(SPaperStrokeState* s);

namespace platform {
class TManualResetEvent;
}

// Which owned part the next TPaper::Create fails to make (0: none; 1 masks, 2 undo, 3 events):
// the failure paths of document creation are tested through it.
void SetPaperCreateFailureForTest(int32_t part);

inline constexpr uint32_t kDefaultCanvasColor = 0x00FFFFFF;
inline constexpr int32_t kMergedLevels = 5;
// The largest paper edge a document is created with.
inline constexpr int32_t kMaxPaperEdge = 10000;

class TPaper {
public:
    using TPaperChangeReadyState = std::function<void(TPaper& sender, bool value)>;

    // The document of window dw; nullptr when any owned part cannot be made.
    static std::unique_ptr<TPaper> Create(TDrawWindow* dw);
    ~TPaper();
    TPaper(const TPaper&) = delete;
    TPaper& operator=(const TPaper&) = delete;

    // ---- properties ----
    const std::string& Filename() const { return m_filename; }
    void setFilename(const std::string& s) { m_filename = s; }
    const sSize& PaperSize() const { return m_paperSize; }
    int32_t PaperDPI() const { return m_paperDPI; }
    void setPaperDPI(int32_t dpi) { m_paperDPI = dpi; }
    uint32_t CanvasColor() const { return m_canvascolor; }
    bool isVisCanvasColor() const { return bVisCanvasCol; }
    bool isVisBGPattern() const { return bVisBGPat; }
    void setVisBGPattern(bool v) { bVisBGPat = v; }
    bool isGridVisible() const { return m_visGrid; }
    const sSize& GridSize() const { return m_gridSize; }
    TPaperMode PaperMode() const { return m_paperMode; }
    void setPaperMode(TPaperMode m) { m_paperMode = m; }
    bool NoEventAddMode() const { return m_noEventAddMode; }
    void setNoEventAddMode(bool v) { m_noEventAddMode = v; }
    bool LockedMode() const { return m_lockedMode; }
    void setLockedMode(bool v) { m_lockedMode = v; }
    bool Ready() const { return m_ready; }
    void setReady(bool v);
    int32_t NetID() const { return m_netID; }
    void setNetID(int32_t v) { m_netID = v; }
    int32_t NetConnect() const { return m_netConnect; }
    void setNetConnect(int32_t v) { m_netConnect = v; }
    bool Modified() const { return FIsModified; }
    void setModified(bool v) { FIsModified = v; }
    bool isMaskVisible() const { return bVisMask; }
    bool isMaskEnable() const { return bEnbMask; }
    void setMaskVisible(bool v) { bVisMask = v; }
    void setMaskEnable(bool v) { bEnbMask = v; }
    bool UseFlowImage() const { return FUseFlowImage; }
    void setUseFlowImage(bool v) { FUseFlowImage = v; }
    bool MergeFlowImageLast() const { return FMergeFlowImageLast; }
    void setMergeFlowImageLast(bool v) { FMergeFlowImageLast = v; }
    uint32_t VramMixVersion() const { return FVramMixVersion; }
    void setVramMixVersion(uint32_t v) { FVramMixVersion = v; }
    // Asks a running composition to stop before its next layer; the merge thread clears it.
    bool StopMergeFlag() const { return FStopMergeFlag.load(std::memory_order_relaxed); }
    void setStopMergeFlag(bool v) { FStopMergeFlag.store(v, std::memory_order_relaxed); }
    TFlowImage& FlowImage() const { return *FFlowImage; }
    const sRect& LastUpdateRect() const { return FLastUpdateRect; }
    // Stores r clipped to the paper.
    void SetLastUpdateRect(const sRect& r);
    TTC* VRAM() const { return GetVRAM(); }
    TMTC& Preview() const { return *m_preview; }
    TTC& MixTC() const { return *m_mixTC; }
    ePaintLevel getActPaintLevel() const { return actPaintLevel; }
    ePaintLevel getMaxPaintLevel() const { return maxPaintLevel; }
    bool hasCustomTextEditor() const { return FHasCustomTextEditor; }
    void setHasCustomTextEditor(bool v) { FHasCustomTextEditor = v; }
    TDrawWindow* getOwnerDW() const { return m_ownerDW; }
    void setOwner(TDrawWindow* dw) { m_ownerDW = dw; }
    CLayerMngr* __getLayerMngr() const { return layerMngr.get(); }
    CMaskMngr* __getMaskMngr() const { return maskMngr.get(); }
    CUndoMngrEx* getUndoMngr() const { return undoMngrEx.get(); }
    CEventMngr* __getEventMngr() const { return eventMngr.get(); }
    void setOnChangeReadyState(TPaperChangeReadyState h) { FOnChangeReadyState = std::move(h); }
    bool nowUndoOrRedo() const { return FNowUndoOrRedo; }
    void setNowUndoOrRedo(bool v) { FNowUndoOrRedo = v; }

    // The free transform in progress (its preview is drawn while composing), nullptr when none.
    IFreeTransformPreview* FreeTransformer() const { return FFreeTransformer; }
    void setFreeTransformer(IFreeTransformPreview* t) { FFreeTransformer = t; }
    // The window's "KV_MainUpdate" and "KV_ThreadUpdate" events (owned by the window).
    void setSyncEvents(platform::TManualResetEvent* mainUpdate, platform::TManualResetEvent* threadUpdate)
    {
        FMainThreadUpdateEvent = mainUpdate;
        FThreadUpdateEvent = threadUpdate;
    }
    platform::TManualResetEvent* MainThreadUpdateEvent() const { return FMainThreadUpdateEvent; }
    platform::TManualResetEvent* ThreadUpdateEvent() const { return FThreadUpdateEvent; }
    // The stroke of the tool palette (or of the event player) that strokes and the flow image
    // report their layer to.
    TStroke* getActiveStroke() const { return m_activeStroke; }
    void setActiveStroke(TStroke* s) { m_activeStroke = s; }

    // ---- rulers (paper_ruler.cpp) ----
    TRulerMngr* __getRulerMngr() const { return FRulerMngr.get(); }
    // The document's ruler commands, recording into its undo and event managers.
    TPaperRulers Rulers();
    TRulerData* getActiveRulerData() const { return FRulerMngr->getActiveData(); }
    // The five rulers of a new document, fitted to the paper.
    void setInitialtRuler();

    // ---- size ----
    // Sets the paper size: the merged images, the managers' paper sizes. False (nothing changed)
    // when an image cannot be had.
    bool setPaperSize(int32_t w, int32_t h);

    // ---- accessors ----
    TFlowImage& getActiveFlow() const { return *FFlowImage; }
    bool SetFlow(TFlowImage& flow, int32_t index, bool force) { return flow.SetFlow(index, force); }
    TTC* getMergedImage(int32_t i) const;
    TTC* GetVRAM() const { return getMergedImage(0); }
    int32_t ActiveLayer() const;
    int32_t MaxLayer() const;
    int32_t getLayerCount() const;
    CLayerData* getLayerData(int32_t idx) const;
    CLayerData* getActiveLayerData() const;
    bool getMaxSize(sSize& size) const;
    bool isClippedLayer(int32_t idx) const;
    bool isClippingGroup(int32_t idx) const;
    // Copies level AMipmapIndex of the active mask into a channel with the mask moved by
    // (ADX, ADY) for the call; the mask's own position is never changed.
    bool CopyActiveMask(TChannel& ADstChannel, int32_t AMipmapIndex, const sBox* AMaskBox, int32_t ADX, int32_t ADY,
                        bool ADecommitBlockFill) const;
    void SwitchVisibleGrid() { m_visGrid = !m_visGrid; }
    void setOldMaskMode(int32_t idx, TLayerMode lm);
    bool chkOldMaskMode(int32_t idx, TLayerMode lm);
    void fillLayerMask(int32_t idx, uint8_t val);

    // ---- canvas colour and transparent background ----
    bool switchVisCanvasColor(bool sw, bool bg, bool updt);
    bool mixCanvasBackground(TMTC& image, const sRect& rect, const sPos& origin) const;
    void changePaperColor(uint32_t col) { m_canvascolor = col; }

    // ---- paint levels ----
    bool switchPaintLevel(ePaintLevel level);
    bool isPaintLevelkV1() const { return actPaintLevel == PAINT_LEVEL_kV1; }
    // Makes the newest paint level available.
    bool startPaintModeKV5();
    void closePaintModeKV5();
    // Creates the document-level undo of a converted oldest-level document.
    bool createUndoMngr();

    // ---- errors and memory ----
    void err_memHandler() const;
    void err_stdHandler(const char* what = nullptr) const;
    uint64_t calcUndoMemSize() const;
    // Bytes of the layer images in Layer, of the undo history in undo; the total is returned.
    uint64_t UsedMemory(uint64_t& Layer, uint64_t& undo) const;

    // ---- compositing (merged_image.cpp) ----
    // Composes merged level k inside box (level coordinates; nullptr: the whole level).
    void UpdateMergedImage(int32_t k, const sBox* box);
    // All five levels for a box of level 0 (nullptr: the whole paper).
    void UpdateMergedImages(const sBox* box);
    void makeMergedImage() { UpdateMergedImages(nullptr); }
    void UpdateVRAM(bool, bool) { makeMergedImage(); }
    // Composes the contents of the set beginning at AIndex into ADstImage (box of level k, the
    // image at level coordinates); false when AIndex is not a set begin.
    bool MergeLayerset(int32_t AIndex, TMTC& ADstImage, int32_t AImageIndex, const sBox& AUpdateBox);
    void fillCanvasColor(TMTC& tc, const sBox& box) const;
    int32_t updtGrpLyrTbl(int32_t idx, std::vector<SGroupLevelEntry>& ltbl) const;
    // Between the flow image and a layer (f2l: flow into layer).
    void RefreshFlow(TFlowImage& flow, int32_t index, const sRect& r, bool f2l);
    void RefreshFlow(TFlowImage& flow, int32_t index, bool f2l);
    bool bltToLayer(int32_t idx, const TMTC& src, const sPos& dpos, const sBox& box, uint32_t Alpha);
    bool bltToLayer(int32_t idx, const TMTC& src, int32_t dx, int32_t dy, uint32_t Alpha);
    bool bltFromLayer(TMTC& dst, int32_t idx, const sPos& dpos, const sBox& box, uint32_t Alpha, bool fast) const;
    bool bltFromLayer(TMTC& dst, int32_t idx, int32_t dx, int32_t dy, uint32_t Alpha, bool fast) const;
    void updatePreview(int32_t idx);
    void updatePreviewAll();

    // ---- strokes (paper_stroke.cpp) ----
    SPaperStrokeState& strokeState() const;
    // The renderer of the current engine (the tool palette's); nullptr: the document's own.
    void setPenRender5(CPenRender5* render);
    CPenRender5& getPenRender5() const;
    CStrokeMngr5& getStrokeMngr5() const;
    void SetupStrokePixelFuncs(TStroke& stroke);
    bool eventStrokeBegin5(TFlowImage& flow, TStroke& stroke, float x, float y, float p, bool undo);
    bool eventStrokeAdd5(TFlowImage& flow, TStroke& stroke, float x, float y, float p, bool undo);
    bool eventStrokeEnd5(TFlowImage& flow, TStroke& stroke, sBox& box, bool undo);
    void Draw5(TFlowImage& flow, TStroke& stroke);
    bool getLastUpdateBox(const TStroke& stroke, sBox& box) const;
    bool isUsingAlphaPaint(const TStroke& stroke) const;
    void effectAlphaPaint(TFlowImage& flow, TStroke& stroke, const sBox& box);
    void alphaPaintStep(TFlowImage& flow, TStroke& stroke, const sBox& box);
    void flowBltAlphaStd(TFlowImage& flow, TStroke& stroke, const sBox& box);
    TLayerMode getStrokeLM(const TStroke& stroke) const;
    // The oldest two engines (a stroke's values are checked before they divide anything).
    bool validStrokeValues(const TStroke& stroke) const;
    bool EventStrokeBegin(TFlowImage& flow, TStroke& stroke, float x, float y, float p, bool undo);
    bool eventStrokeBegin2(TFlowImage& flow, TStroke& stroke, float x, float y, float p, bool undo);
    bool EventStrokeAdd(TFlowImage& flow, TStroke& stroke, float mx, float my, float press, bool undo,
                        sBox* AUpdateBox);
    bool EventStrokeAdd2(TFlowImage& flow, TStroke& stroke, float mx, float my, float press, bool undo,
                         sBox* AUpdateBox);
    bool EventStrokeEnd(TFlowImage& flow, TStroke& stroke, sBox& box, bool undo);
    void Draw(TFlowImage& flow, TStroke& stroke);
    void Draw2(TFlowImage& flow, TStroke& stroke);
    void Dab2(TFlowImage& flow, TStroke& stroke, float x, float y, float alpha, float size);
    void WaterColorDab2(TFlowImage& flow, TStroke& stroke, float x, float y, float alpha, float size);
    sPos getLayerOfs(int32_t idx) const;
    // ---- paint level 4 (paper_stroke4.cpp) ----
    // The renderer of the older engine (the tool palette's); nullptr: the document's own.
    void setPenRender4(CPenRender* render);
    CPenRender& getPenRender4() const;
    CStrokeMngr& getStrokeMngr4() const;
    void SetInfluenceOpaqueStroke4(bool AInfluence);
    // The nib object the brush paints with; the recorder writes its picture for image nibs.
    void setActivePenShapeObj(CPenShapeObj* nib);
    CPenShapeObj* GetActivePenShapeObj() const;
    bool eventStrokeBegin4(TFlowImage& flow, TStroke& stroke, float x, float y, float p, bool undo);
    bool eventStrokeAdd4(TFlowImage& flow, TStroke& stroke, float x, float y, float p, bool undo);
    bool eventStrokeEnd4(TFlowImage& flow, TStroke& stroke, sBox& box, bool undo);
    void Draw4(TFlowImage& flow, TStroke& stroke);
    sPos LayerPosToPaperPos(int32_t idx, const sPos& pos) const;
    sPos PaperPosToLayerPos(int32_t idx, const sPos& pos) const;

    // ---- lifecycle and undo dispatch (paper_lifecycle.cpp) ----
    bool eventEditCreate(const std::string& name, TFlowImage& flow, int32_t x, int32_t y, int32_t dpi, bool ctp,
                         bool ltp);
    bool eventEditCreate(const std::string& name, TFlowImage& flow, int32_t pw, int32_t ph, int32_t lw, int32_t lh,
                         int32_t dpi, bool ctp, bool ltp);
    bool changePaperSize(TFlowImage& flow, int32_t w, int32_t h);
    void dispatchCanvasSize(TFlowImage& flow, int32_t idx, bool repos);
    bool eventBeginRecording();
    int32_t CreateLayer(int32_t idx, int32_t w, int32_t h, TLayerMode lm, uint8_t trans, bool vis);
    int32_t CreateLayer(int32_t idx, TLayerMode lm, uint8_t trans, bool vis);
    bool EventLayerActive(TFlowImage* flow, int32_t index);
    bool isUsingNewUndo() const;
    bool isUndoEnable() const;
    bool CanLayerUndo(int32_t index) const;
    bool canLayerRedo(int32_t idx) const;
    bool UndoStock(int32_t index, udCmdName udcn);
    bool undoStockPart(int32_t index, const sBox& box, udCmdName udcn);
    void disposeRedo();
    void disposeUndoAll();
    bool dispatchUndoCount();
    bool eventLayerUndo(TFlowImage& flow, int32_t index, sRect& rect, udUpdateType& AUpdateType);
    bool eventLayerRedo(TFlowImage& flow, int32_t index, sRect& rect, udUpdateType& AUpdateType);
    // Recorded paper colour and layer clear; the window caption.
    bool EventEditPC(uint32_t color, bool undo);
    bool EventLayerClear(TFlowImage& flow, int32_t index, bool undo);
    void GetCaption(std::string& result) const;

private:
    bool stepUndoRedo(TFlowImage& flow, int32_t index, sRect& rect, udUpdateType& AUpdateType, bool redo);
    explicit TPaper(TDrawWindow* dw);
    bool build();
    void DoChangeReadyState(bool v);

    std::string m_filename;
    ePaintLevel maxPaintLevel = PAINT_LEVEL_kV2;
    ePaintLevel actPaintLevel = PAINT_LEVEL_kV2;
    TDrawWindow* m_ownerDW;
    bool bVisCanvasCol = true;
    bool bVisBGPat = false;
    uint32_t m_canvascolor = kDefaultCanvasColor;
    TPaperMode m_paperMode = PM_NORMAL;
    int32_t m_paperDPI = 0;
    sSize m_paperSize{0, 0};
    bool bVisMask = false;
    bool bEnbMask = false;
    bool m_noEventAddMode = false;
    bool m_lockedMode = false;
    bool m_ready = false;
    bool m_visGrid = false;
    sSize m_gridSize{25, 25};
    int32_t m_netID = 0;
    int32_t m_netConnect = 0;
    std::array<std::unique_ptr<TTC>, kMergedLevels> FMergedImageList;
    std::unique_ptr<TFlowImage> FFlowImage;
    bool FUseFlowImage = false;
    bool FMergeFlowImageLast = false;
    sRect FLastUpdateRect{0, 0, 0, 0};
    std::unique_ptr<TTC> m_rotation;
    std::unique_ptr<TTC> m_mixTC;
    std::unique_ptr<TMTC> m_preview;
    std::unique_ptr<CLayerMngr> layerMngr;
    std::unique_ptr<CMaskMngr> maskMngr;
    std::unique_ptr<CUndoMngrEx> undoMngrEx;
    std::unique_ptr<CEventMngr> eventMngr;
    std::atomic<bool> FStopMergeFlag{false};
    platform::TManualResetEvent* FMainThreadUpdateEvent = nullptr;
    platform::TManualResetEvent* FThreadUpdateEvent = nullptr;
    uint32_t FVramMixVersion = 0x40000;
    bool FNowUndoOrRedo = false;
    bool FIsModified = false;
    bool m_bDirW = false;
    int32_t m_bDirWold = -1;
    sFPos m_lastPos{0, 0};
    TPaperChangeReadyState FOnChangeReadyState;
    IFreeTransformPreview* FFreeTransformer = nullptr;
    bool FHasCustomTextEditor = false;
    TStroke* m_activeStroke = nullptr;
    // Scratch images and composed set images of the compositor.
    std::unique_ptr<CComposeCache> FComposeCache;
    std::unique_ptr<TRulerMngr> FRulerMngr = std::make_unique<TRulerMngr>();

    friend class CPaperCompositor;
    mutable std::unique_ptr<SPaperStrokeState, void (*)(SPaperStrokeState*)> FStrokeState{nullptr,
                                                                                      DeletePaperStrokeState};
};
