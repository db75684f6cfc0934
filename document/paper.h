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
#include <mutex>
#include <string>
#include <vector>

#include "document/dirty_tiles.h"
#include "document/flow_image.h"
#include "document/merged_image.h"
#include "document/paper_ruler.h"
#include "document/undo_data.h"
#include "events/event_start_stat.h"
#include "aids/ruler_data.h"
#include "aids/select_mng.h"
#include "aids/select_transform.h"
#include "image/geometry.h"
#include "image/tmtc.h"
#include "image/ttc.h"
#include "base/modedef.h"

class CLayerData;
using CLayerDataPtr = std::unique_ptr<CLayerData>;
class CLayerMngr;
class CMaskData;
class TFontList;
class TSelectMng;
struct SColorMask;
struct SPicCol;
enum eMaskAddType : uint8_t;
enum eMaskLayerConv : uint8_t;
class CEventMngr;
class CMaskMngr;
class CUndoMngrEx;
class TChannel;
struct SOlyHeader;
struct SLayerUndoValues;
class TDrawWindow;
class TStroke;
class TEventPacket;
class CPenRender5;
class CStrokeMngr5;
class CPenRender;
class CStrokeMngr;
class CPenShapeObj;
class CToneMngr;
// Stroke machinery of a document (document/paper_stroke.h).
struct SPaperStrokeState;
void DeletePaperStrokeState(SPaperStrokeState* s);
// The in-canvas text editor as the document sees it (document/paper_text.h).
class ICustomTextEditor;
void DeleteCustomTextEditor(ICustomTextEditor* e);
class TFontList;
class TEditTextData;
// The document's gradient (document/paper_gradient.h).
class CPaperGradient;
void DeletePaperGradient(CPaperGradient* g);
class CColorSlotGroup;
struct SGradAttr;
struct TSelect;
// The free transform in progress (document/paper_transform.h).
class CPaperFreeTransform;
void DeletePaperFreeTransform(CPaperFreeTransform* t);

// Copies the selected part of a layer to the clipboard; the window provides it (tests install
// one that keeps the copy).
class ILayerClipboard {
public:
    virtual ~ILayerClipboard() = default;
    // Layer idx under mask midx (negative: the active mask); false when nothing was copied.
    virtual bool copyLayerToClipboardWithMask(TPaper& paper, int32_t idx, int32_t midx) = 0;
};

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
    // For a document that nobody looks at while a stroke is painted (render mode): the dabs of
    // the newest engine are then laid in larger batches, across the steps of a stroke, with the
    // same pixels. Compositing and the stroke's end lay what is held first.
    void setStrokesUnwatched(bool on);
    // For a document with no view at all: a stroke's write-back leaves the layer's reduced levels
    // to be rebuilt when something first reads them, with the same bytes.
    void setReducedLevelsDeferred(bool on);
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
    // What the last drawText put into the flow image or the layer (flow-image coordinates).
    const sRect& LastTextBounds() const { return FLastTextBounds; }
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
    // A stroke that is about to go (the event player's at its end) is neither the active one nor
    // the one being painted any more.
    void releaseStroke(const TStroke* s);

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
    // Merged level i, every stale part composed first (nullptr for no such level). The second form
    // composes only what box (level coordinates) touches, for a reader that reads no more.
    TTC* getMergedImage(int32_t i) const;
    TTC* getMergedImage(int32_t i, const sBox& box) const;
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
    // The merged levels are a picture for display and output: a change marks what it touched, and
    // each level is composed where a reader of getMergedImage looks, when it looks.
    // Composes merged level k inside box now (level coordinates; nullptr: the whole level).
    void UpdateMergedImage(int32_t k, const sBox* box);
    // Marks a box of level 0 (nullptr: the whole paper) changed in all five levels.
    void UpdateMergedImages(const sBox* box);
    // While layers are transformed the levels above 0 are composed by the nearest sample, a first
    // look; their finer picture is level 0 halved. This reduces level i - 1 into level i (i = 1..4)
    // over the tiles of level i that r touches (level coordinates) and that are stale or hold such
    // a first look, the level below made current there first. False when the stop flag cut it
    // short (what was left stays to be done).
    bool halveMerged(int32_t i, const sRect& r);
    void makeMergedImage() { UpdateMergedImages(nullptr); }
    void UpdateVRAM(bool, bool) { makeMergedImage(); }
    // Composes the contents of the set beginning at AIndex into ADstImage (box of level k, the
    // image at level coordinates); false when AIndex is not a set begin.
    bool MergeLayerset(int32_t AIndex, TMTC& ADstImage, int32_t AImageIndex, const sBox& AUpdateBox);
    void fillCanvasColor(TMTC& tc, const sBox& box) const;
    int32_t updtGrpLyrTbl(int32_t idx, std::vector<SGroupLevelEntry>& ltbl) const;
    // Dissolves every older-style group: each grouped layer takes the opacity its group gave it,
    // then leaves its group level by level (recorded, undoable). False when a step failed.
    bool ungroupAllLayers();
    // Between the flow image and a layer (f2l: flow into layer).
    void RefreshFlow(TFlowImage& flow, int32_t index, const sRect& r, bool f2l);
    void RefreshFlow(TFlowImage& flow, int32_t index, bool f2l);
    bool bltToLayer(int32_t idx, const TMTC& src, const sPos& dpos, const sBox& box, uint32_t Alpha);
    bool bltToLayer(int32_t idx, const TMTC& src, int32_t dx, int32_t dy, uint32_t Alpha);
    bool bltFromLayer(TMTC& dst, int32_t idx, const sPos& dpos, const sBox& box, uint32_t Alpha, bool fast) const;
    bool bltFromLayer(TMTC& dst, int32_t idx, int32_t dx, int32_t dy, uint32_t Alpha, bool fast) const;
    void updatePreview(int32_t idx);
    void updatePreviewAll();
    // Box of the document preview (Preview(), sized by whoever shows it) drawn from the smallest
    // merged level at least as wide as the preview, reduced by area averaging, with the transparent
    // background behind it when the canvas colour is hidden. merge is not used.
    void makePreviewImage(const sBox& box, bool merge);

    // ---- strokes (paper_stroke.cpp) ----
    SPaperStrokeState& strokeState() const;
    // The renderer of the current engine (the tool palette's); nullptr: the document's own.
    void setPenRender5(CPenRender5* render);
    CPenRender5& getPenRender5() const;
    CStrokeMngr5& getStrokeMngr5() const;
    void SetupStrokePixelFuncs(TStroke& stroke);
    // The put routines of this document's pipeline in force again for the next step of its stroke.
    void resumeStrokePuts();
    bool eventStrokeBegin5(TFlowImage& flow, TStroke& stroke, float x, float y, float p, bool undo);
    bool eventStrokeAdd5(TFlowImage& flow, TStroke& stroke, float x, float y, float p, bool undo);
    bool eventStrokeEnd5(TFlowImage& flow, TStroke& stroke, sBox& box, bool undo);
    void Draw5(TFlowImage& flow, TStroke& stroke);
    bool getLastUpdateBox(const TStroke& stroke, sBox& box) const;
    bool isUsingAlphaPaint(const TStroke& stroke) const;
    void effectAlphaPaint(TFlowImage& flow, TStroke& stroke, const sBox& box);
    void alphaPaintStep(TFlowImage& flow, TStroke& stroke, const sBox& box);
    void flowBltAlphaStd(TFlowImage& flow, TStroke& stroke, const sBox& box);
    // The older engines' pass: the pencil's colour through its coverage, or the blur's smoothing
    // of the layer through its coverage.
    void flowBltAlphaKV2(TFlowImage& flow, TStroke& stroke, const sBox& box);
    void flowBltAlphaBlur2(TFlowImage& flow, TStroke& stroke, const sBox& box);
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
    // The tone set strokes and fills paint through (the tool palette's, or playback's); nullptr
    // for none (document/paper_tone.cpp).
    void setToneMngr(const CToneMngr* tones);
    const CToneMngr* getToneMngr() const;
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

    // ---- selections (paper_select*.cpp) ----
    // Every command changes the mask list only when its indexes and masks are valid; with undo
    // it then records its event and pushes its undo step, without it (playback) nothing is
    // recorded. A negative mask index means the active mask unless a command says otherwise.
    bool hasActiveMask() const;
    bool hasActiveMaskImage() const;
    bool isActiveMaskExtend() const;
    int32_t getActiveMaskIndex() const;
    CMaskData* getActiveMaskData() const;
    CMaskData* getMaskData(int32_t idx) const;
    int32_t getMaskCount() const;
    int32_t getViewMaskValue(const sPos& pos, int32_t AIndex) const;
    int32_t getViewMaskValue(int32_t AX, int32_t AY, int32_t AIndex) const;
    void EnableSelection();
    // The combining mode the modifier keys ask for now (matNew while the active mask is empty).
    eMaskAddType getMaskAddType() const;
    // Where a shape filler may write in layer idx: its image, and with AClipMask (when the
    // selection is on and holds an image) only under the selection's non-zero rectangle.
    sRect getFillClipRect(int32_t idx, bool AClipMask) const;
    // The selection slot store of the oldest paint level, made with the paper size when first
    // asked for.
    TSelectMng& getSelectMng();

    // Shapes (points in paper coordinates) combined into the active mask by mat.
    bool eventSelectRect(TFlowImage& flow, int32_t idx, const sFPos& p0, const sFPos& p1, eMaskAddType mat,
                         bool undo);
    bool eventSelectPolygon(TFlowImage& flow, int32_t idx, const sFPos* plist, int32_t n, eMaskAddType mat,
                            bool undo);
    bool eventSelectEllipse(TFlowImage& flow, int32_t idx, int32_t ver, const sFPos& p0, const sFPos& p1,
                            eMaskAddType mat, bool undo);
    bool eventSelectAll(TFlowImage& flow, int32_t idx, bool undo);
    // The flow image's alpha channel, filled by the caller with text shapes, combined into the
    // active mask by mat; box is where the shapes lie. No event is recorded here.
    bool eventSelectText(TFlowImage& flow, int32_t idx, const sBox& box, eMaskAddType mat, bool undo);
    // The characters of list rendered from their stored outlines, drawn at origin (layer idx's
    // coordinates) and selected by mat; with undo the shapes are recorded as a text selection.
    bool eventSelectTextMask(TFlowImage& flow, int32_t idx, TFontList& list, const sPos& origin, eMaskAddType mat,
                             bool undo);

    // ---- the mask list ----
    bool eventSelectDelete(TFlowImage& flow, int32_t idx, bool undo);
    bool eventSelectInvert(TFlowImage& flow, int32_t idx, bool undo);
    bool eventSelectActivate(TFlowImage& flow, int32_t idx, int32_t midx, bool undo);
    bool eventSelectInsert(TFlowImage& flow, int32_t idx, int32_t midx, bool undo);
    bool eventSelectRemove(TFlowImage& flow, int32_t idx, int32_t midx, bool undo);
    bool eventSelectDuplicate(TFlowImage& flow, int32_t idx, int32_t midx, bool undo);
    bool eventSelectCutOutside(TFlowImage& flow, int32_t idx, int32_t midx, bool undo);
    bool eventSelectMove(TFlowImage& flow, int32_t idx, int32_t midxDst, int32_t midxSrc, bool undo);
    bool eventSelectBind(TFlowImage& flow, int32_t idx, int32_t dst, int32_t src, eMaskAddType mat, bool undo);
    bool eventSelectName(TFlowImage& flow, int32_t idx, int32_t midx, const std::string& name, bool undo);
    bool eventMaskVisible(bool sw, bool undo);
    bool eventMaskEnable(bool sw, bool undo);
    // Moves the active selection by ofs on the paper.
    bool eventMoveActiveMask(const sPos& ofs, bool undo);

    // ---- selections made from layers ----
    bool eventSelectFromLayer(TFlowImage& flow, int32_t idx, int32_t midx, eMaskLayerConv mlc, eMaskAddType mad,
                              bool undo);
    bool eventSelectFromLayerset(TFlowImage& AFlowImage, int32_t AIndex, int32_t AMaskIndex, bool AUndo);

    // ---- growing and shrinking ----
    bool eventSelectInflate(TFlowImage& flow, int32_t idx, int32_t midx, bool inf, bool undo);
    bool eventSelectInflate2(TFlowImage& flow, int32_t idx, int32_t midx, bool inf, bool undo);
    bool eventSelectExpand(int32_t AMaskIndex, int32_t AExpandCount, int32_t AShape, bool AUndo);
    bool eventSelectContract(int32_t AMaskIndex, int32_t AContractCount, int32_t AShape, bool AUndo);

    // ---- colour range ----
    // Selects by the colours of layer idx (or of the visible image, as param says) and replaces
    // mask maskIndex; a result selecting nothing changes nothing and succeeds.
    bool ExecColorRange(int32_t idx, bool record, const SPicCol* pcol, const SColorMask& param, int32_t maskIndex);
    // Replaces mask maskIndex by a colour-range result, which covers the source (the layer's
    // image or the paper) from its origin; with record the event and undo step follow.
    bool ApplyColorRangeMask(const TChannel& channel, int32_t idx, bool record, const SPicCol* pcol,
                             const SColorMask& param, int32_t maskIndex);
    // The size of the colour-range source: the paper for the visible image, else layer idx's image.
    bool getColorRangeSourceSize(int32_t idx, bool isVRAM, sSize& size) const;

    // ---- gradient (paper_gradient.cpp) ----
    // One evaluator per document, painted by gradient strokes and gradient fills; its points are
    // in layer coordinates. setGradation takes whole or float pixels, setGradationFX 16.16.
    void setGradation(const sPos& p0, const sPos& p1);
    void setGradation(const sFPos& p0, const sFPos& p1);
    void setGradationFX(const sPos& p0, const sPos& p1);
    void getGradationFX(sPos& p0, sPos& p1) const;
    // The evaluator takes the current stops, then the attributes; false (unchanged) for values
    // out of range.
    bool setGradType(int32_t gt, int32_t gm, int32_t gr, int32_t rep);
    void getGradType(SGradAttr& attr) const;
    // The sRGBA colour at a 16.16 position.
    uint32_t calcGradColor(const sPos& fxpos) const;
    // The stops in force: while events play, the recording's; else the gradient tool's (set
    // again whenever it changes; it must outlive its use), else foreground to white.
    const CColorSlotGroup* getCurGradColorGroup() const;
    void setCurGradColorGroup(const CColorSlotGroup* g);
    CPaperGradient& strokeGradient() const;

    // ---- fills, alpha and cuts (paper_fill.cpp) ----
    // The cut's copy goes through this; nullptr: a recorded cut cannot copy and is refused.
    void setLayerClipboard(ILayerClipboard* c) { FLayerClipboard = c; }
    ILayerClipboard* layerClipboard() const { return FLayerClipboard; }
    // The alpha of every pixel of layer idx becomes cc, or is inverted.
    bool eventLayerMaskFill(TFlowImage& flow, int32_t idx, uint8_t cc, bool undo);
    bool eventLayerMaskNega(TFlowImage& flow, int32_t idx, bool undo);
    // The layer's alpha becomes mask midx (0 outside it).
    bool eventSelectCopyLayerMask(TFlowImage& flow, int32_t idx, int32_t midx, bool undo);
    // Shapes in the current stroke's colour (points in layer coordinates), inside the selection.
    // rec: record the rectangle's own event.
    bool eventFillRect(TFlowImage& flow, int32_t idx, const sFPos& p0, const sFPos& p1, bool undo, bool rec);
    bool eventFillPolygon(TFlowImage& flow, int32_t idx, const sFPos* plist, int32_t n, bool undo);
    bool eventFillEllipse(TFlowImage& flow, int32_t idx, int32_t ver, const sFPos& p0, const sFPos& p1, bool undo);
    bool eventFillAll(TFlowImage& flow, int32_t idx, uint32_t color, bool undo, bool rec);
    // The document's gradient from p0 to p1 over the layer; setonly only moves its points.
    bool eventLayerGradation(TFlowImage& flow, int32_t idx, const sFPos& p0, const sFPos& p1, bool setonly,
                             bool undo);
    // Erases the selected part of a layer toward AFillColor.
    bool eventLayerDeleteWithMask(int32_t AIndex, uint32_t AFillColor, bool AUndo, bool AEventRecording);
    bool eventEditCutLayer(TFlowImage& flow, int32_t idx, int32_t midx, bool undo);
    bool canSplitLayerWithMask() const;
    // Moves (or copies) the selected part of layer idx into a new layer above it.
    bool eventSelectSplitLayer(TFlowImage& flow, int32_t idx, int32_t midx, int32_t ver, bool copy, bool undo);
    // mode 0 cut (the alpha that reproduces the pixel when the cut part is laid over it again),
    // mode 1 erase.
    bool EraseLayerByMask(CLayerData& layer, const CMaskData& mask, int32_t mode);
    bool LimitLayerAlphaToMask(CLayerData& layer, const CMaskData& mask);
    std::unique_ptr<CLayerData> CreateMaskedLayerCopy(const CLayerData& layer, const CMaskData& mask);
    // The fills and cuts of the older event format (layer indexes 0..23 where the format had
    // 24 layers).
    void kvFill(TFlowImage& flow, int32_t index, const TSelect& Select, uint32_t color);
    bool EventLayerFill(TFlowImage& flow, const TSelect& Select, int32_t index, uint32_t color);
    bool EventLayerRectFill(TFlowImage& flow, int32_t index, int32_t x, int32_t y, int32_t w, int32_t h,
                            uint32_t color);
    bool EventLayerRectCut(TFlowImage& flow, int32_t index, int32_t x, int32_t y, int32_t w, int32_t h);
    bool EventLayerPolyFill(TFlowImage& flow, int32_t index, const sPos* points, int32_t num, uint32_t color);
    bool EventLayerPolyCut(TFlowImage& flow, int32_t index, const sPos* points, int32_t num);
    void AfterLayerEvent(int32_t index);
    void EventEditUndoDisposeIndex(int32_t index);

    // ---- magic wand and area fills (paper_wand.cpp) ----
    // The paper as the fills see it: layer idx alone (target 0) or the merged picture (1).
    std::unique_ptr<TMTC> makeViewImage2(int32_t idx, int32_t target);
    std::unique_ptr<TMTC> makeViewImage(int32_t idx, int32_t target);
    // pos in layer coordinates; target and limit below 0 take the profile's.
    bool eventMagicWand2(TFlowImage& flow, int32_t idx, const sPos& pos, eMaskAddType mat, bool anti, bool undo,
                         int32_t target, int32_t limit);
    bool eventFloodFill(TFlowImage& flow, int32_t idx, const sPos& pos, bool anti, bool erase, bool undo,
                        int32_t target, int32_t limit);
    // The older generations, kept for the recordings that carry their resulting channel.
    bool eventMagicWand(TFlowImage& flow, int32_t idx, const sPos& pos, eMaskAddType mat, bool anti, bool undo);
    bool eventSeedFill(TFlowImage& flow, int32_t idx, const sPos& pos, bool anti, bool erase, bool undo);
    bool __eventMagicWand_Old(TFlowImage& flow, int32_t idx, const sPos& pos, eMaskAddType mat, bool anti, bool undo);
    bool __eventMagicWandEx(TFlowImage& flow, int32_t idx, const sPos& pos, const sPos& ofs, const sSize& sz,
                            eMaskAddType mat, bool anti, bool undo);
    bool __eventSeedFill_Old(TFlowImage& flow, int32_t idx, const sPos& pos, bool anti, bool erase, bool undo);
    bool __eventSeedFillEx(TFlowImage& flow, int32_t idx, const sPos& pos, const sPos& ofs, const sSize& sz,
                           bool anti, bool erase, bool undo);
    // The layer's pixels of box, then the layer mode's neutral colour erased through the coverage.
    void flowBltAlphaEraseMask(TFlowImage& flow, TStroke& stroke, const sBox& box);
    // ---- free transform (paper_transform.cpp) ----
    // The transform runs from doSelectTransform or doLayerTransform to doTransformEnd; while it
    // runs the compositor draws the moving layers through it. Each editing call leaves the old
    // and the new frame in LastUpdateRect.
    CPaperFreeTransform* freeTransform() const { return FTransform.get(); }
    TSelectTransform* getSelectTransform() const;
    bool isTransformImage() const;
    bool isTransformSelection() const;
    // Some layer that moves together with ALayerIndex is a text layer (it keeps its place).
    bool hasTransformTextLayer(int32_t ALayerIndex) const;
    bool doSelectTransform();
    bool doLayerTransform();
    // A handle drag: the kind follows the marker under pos; keys are held at each step.
    bool doTransformDragStart(const sFPos& pos);
    bool doTransformDrag(const sFPos& pos, STransformKeys keys);
    bool doTransformDragEnd();
    bool doTransformKeyMove(const sPos& ofs);
    bool doTransformPerspective(uint16_t ARatio);
    bool doTransformFlipLR();
    bool doTransformFlipTB();
    bool doTransformRotate90();
    // Numeric entry (see TSelectTransform::changeTransformParam); false when refused.
    bool doTransform(eTransformType AType, float AX, float AY, float AAngle);
    // Applies (when the frame changed) or cancels, and ends the transform.
    bool doTransformEnd(bool apply);
    // Applies a transform: with AUndo the running one, recorded with one undo step; without it
    // (playback) one made here over the recorded points. False, nothing changed, when it cannot
    // be applied (no content, bad values, a result beyond the stored layer size, memory).
    bool eventFreeTransformEx(eTransformMode ATransformMode, const sFPos* AControlPoints, int32_t APointCount,
                              bool AIsSimple, eTransformTarget ATransformTarget, eAntiAliasType AAntiAliasType,
                              uint16_t APerspective, bool AUndo);
    // The older recorded form: code 32 the selection, 56 the active layer, 57 both.
    bool eventFreeTransform(const sFPos& topleft, const sFPos& topright, const sFPos& bottomright,
                            const sFPos& bottomleft, bool simple, uint8_t code);

    // ---- image commands (paper_image_cmds*.cpp) ----
    // One layer rebuilt turned or scaled (about the paper centre); the second forms keep the
    // colours of edges toward transparent pixels. deg turns clockwise on screen.
    bool eventLayerRotate90(TFlowImage& flow, int32_t idx, bool right, bool undo);
    bool eventLayerRotate(TFlowImage& flow, int32_t idx, float deg, bool undo);
    bool eventLayerRotate2(TFlowImage& flow, int32_t idx, float deg, bool undo);
    bool eventLayerZoom(TFlowImage& flow, int32_t idx, int32_t w, int32_t h, bool undo);
    bool eventLayerZoom2(TFlowImage& flow, int32_t idx, int32_t w, int32_t h, bool undo);
    // Mirror, flip, colour inversion or half turn (cn udcnCmdFlipLR .. udcnCmdRot180) of one
    // layer, of its part inside mask midx (negative: the active mask; noprt: the alpha follows),
    // of every visible layer or of every layer.
    bool eventLayerCmd(TFlowImage& flow, int32_t index, udCmdName cn, bool undo);
    bool orgEventLayerMirror(TFlowImage& flow, int32_t index, bool undo);
    bool orgEventLayerUpsideDown(TFlowImage& flow, int32_t index, bool undo);
    bool orgEventLayerNegaposi(TFlowImage& flow, int32_t index, bool undo);
    bool orgEventLayer180(TFlowImage& flow, int32_t index, bool undo);
    bool eventLayerCmdEx(TFlowImage& flow, int32_t idx, int32_t midx, udCmdName cn, bool noprt, bool undo);
    bool isLayerMaskProtected(int32_t idx) const;
    bool eventLayerFlipLR(TFlowImage& flow, int32_t idx, bool undo);
    bool eventLayerFlipTB(TFlowImage& flow, int32_t idx, bool undo);
    bool eventLayerNega(TFlowImage& flow, int32_t idx, bool undo);
    bool eventLayerRot180(TFlowImage& flow, int32_t idx, bool undo);
    bool eventVisLayerCmd(TFlowImage& flow, udCmdName cn, bool undo);
    bool eventAllLayerCmd(TFlowImage& flow, udCmdName cn, bool undo);
    bool EventEditMirror(TFlowImage& flow, bool all);
    bool EventEditUpsideDown(TFlowImage& flow, bool all);
    bool EventEditNegaPosi(TFlowImage& flow, bool all);
    bool EventEdit180(TFlowImage& flow, bool all);
    // The whole document (layers, selections and paper) turned by a quarter.
    bool doRot90(bool right);
    bool EventEditRotate(TFlowImage& flow, bool right, bool undo);
    // Where the old content lies on a canvas of newSize (anchor place).
    static sPos AnchorOffset(const sSize& newSize, const sSize& oldSize, pgType place);
    // Every selection moved by +pos on the paper; false when there is none.
    bool moveMask(const sPos& pos);
    // The stacks exchanged whole; the paper takes the size w x h. The former stack is returned.
    std::unique_ptr<CLayerMngr> __replaceLayerMngr(int32_t w, int32_t h, std::unique_ptr<CLayerMngr> mngr);
    std::unique_ptr<CMaskMngr> __replaceMaskMngr(int32_t w, int32_t h, std::unique_ptr<CMaskMngr> mngr);
    // Canvas size with an anchor, crop to a box, image size by resampling (Old, HQ, HQ2). Sizes
    // outside 1..kMaxPaperEdge and boxes off the paper are refused before anything changes.
    bool eventEditResize(TFlowImage& flow, int32_t w, int32_t h, pgType place, int32_t ver, bool undo);
    bool eventEditCrop(TFlowImage& flow, int32_t idx, const sBox& box, bool undo, int32_t ver);
    bool eventEditResolutionOld(TFlowImage& flow, int32_t w, int32_t h, int32_t ver, bool undo);
    bool eventEditResolutionHQ(TFlowImage& flow, int32_t w, int32_t h, int32_t ver, bool undo);
    bool eventEditResolutionHQ2(TFlowImage& flow, int32_t w, int32_t h, int32_t ver, bool undo);
    // The forms of the older event format and the changes made in place (without undo).
    bool orgEventEditResize(TFlowImage& flow, int32_t width, int32_t height, pgType place);
    bool orgEventEditResolution(TFlowImage& flow, int32_t width, int32_t height);
    bool resizeCanvasInPlace(TFlowImage& flow, const sSize& size, pgType place);
    bool changeResolutionInPlace(TFlowImage& flow, const sSize& size, int32_t mode, bool keepTypes);

    // ---- layer commands (paper_layer_*.cpp) ----
    // Each checks its guard; with undo it records its drawing event, pushes one undo step and
    // changes the stack; it leaves the paper area to compose again in LastUpdateRect. Playback and
    // the intermediate calls pass undo false and record nothing. A command that fails after its
    // event was recorded cuts that event again.

    // Pane refreshes the window fills in: the layer list after a protection change, the
    // selection list after a mask moved with a layer (the mask index, -1 for all).
    void setOnLayerViewUpdate(std::function<void()> h) { FOnLayerViewUpdate = std::move(h); }
    void setOnSelectWindowUpdate(std::function<void(int32_t)> h) { FOnSelectWindowUpdate = std::move(h); }

    // Rectangles on the paper (paper_layer_rect.cpp). Content of one layer: raster pixels with
    // alpha, a text layer's box, the layers of a set for its upper marker; with AClippingMask and
    // an active selection, only its enabled part. False (ARect empty) when there is none.
    bool calcLayerRect(int32_t ALayerIndex, sRect& ARect, bool AClippingMask = false) const;
    // Union of the raster layers that move together with ALayerIndex (with text layers: the
    // move rectangle).
    bool calcTransformLayerRect(int32_t ALayerIndex, sRect& ARect) const;
    bool calcMoveLayerRect(int32_t ALayerIndex, sRect& ARect) const;
    // A layer with its members of the older group model.
    bool calcLayerGroupRect(int32_t AParentIndex, sRect& ARect) const;
    // The paper united with the image rectangles of the entries idx .. idx + cnt - 1 (whose
    // visibility is vis); the number united.
    int32_t findMaxVisRect(int32_t idx, int32_t cnt, sRect& ar, bool vis) const;
    int32_t findMaxVisRect(sRect& ar, bool vis) const;
    int32_t findMaxRect(int32_t idx, int32_t cnt, sRect& ar) const;
    int32_t findMaxRect(sRect& ar) const;

    // Creation, deletion, copy, order, names, pastes (paper_layer_cmds.cpp).
    bool isIndexValid(int32_t idx) const;
    bool CanLayerAdd(int32_t chklm) const;
    bool CanLayerDelete() const;
    // The topmost visible layer with a pixel at paper point (X, Y) becomes active.
    bool EventLayerActive(int32_t X, int32_t Y, bool& AActive);
    bool eventLayerAdd(TFlowImage& flow, int32_t idx, int32_t w, int32_t h, TLayerMode lm, uint8_t trans, bool vis,
                       bool undo);
    bool eventLayerAdd(TFlowImage& flow, TLayerMode lm, bool undo);
    bool chgGroupLevelOnInsertLayer(int32_t idx);
    bool eventLayerAddEx(TFlowImage& flow, int32_t idx, int32_t w, int32_t h, TLayerMode lm, uint8_t trans,
                         uint32_t col, const std::string* str, bool vis, bool undo);
    bool orgEventLayerAdd(TFlowImage& flow, TLayerMode lm);
    bool EventLayerDelete(TFlowImage& flow, int32_t index, bool undo);
    bool doLayerDelete(TFlowImage& flow, int32_t idx, bool undo);
    bool orgEventLayerDelete(TFlowImage& flow, int32_t index);
    bool eventLayerCopy(TFlowImage& flow, int32_t index, bool undo);
    bool orgEventLayerCopy(TFlowImage& flow, int32_t index);
    bool EventLayerInsert(TFlowImage& flow, int32_t src, int32_t dst, bool undo);
    bool eventLayerName(TFlowImage& flow, int32_t idx, const std::string& name, bool undo);
    // tc pasted as a new layer above the active one; hdr and nam are the pasted layer's
    // attributes (nullptr: none).
    bool eventPasteNewLayer(TFlowImage& flow, const TMTC& tc, const SOlyHeader* hdr, const std::string* nam,
                            bool undo);
    bool eventPasteNewLayerA(TFlowImage& flow, const TMTC& tc, const SOlyHeader* hdr, const std::string* nam,
                             bool undo);
    bool eventLayerPaste(TFlowImage& flow, int32_t idx, const TMTC& tc, const SOlyHeader* hdr,
                         const std::string* name, bool undo);
    bool eventLayerPasteA(TFlowImage& flow, int32_t idx, const TMTC& tc, const SOlyHeader* hdr,
                          const std::string* name, bool undo);

    // Merges and clipping (paper_layer_merge.cpp).
    bool canBindLayerAll(int32_t& top, bool tp, int32_t ver) const;
    bool eventBindLayerAll(TFlowImage& flow, bool tp, int32_t ver, bool undo);
    bool eventAllVisibleLayerMerge(TFlowImage& AFlowImage, bool AFillCanvas, uint32_t AVersion, bool AUndo);
    bool CanLayerCombLower(int32_t index) const;
    bool EventLayerCombLower(TFlowImage& flow, int32_t index, bool undo);
    bool eventLayerBindBelow(TFlowImage& flow, int32_t idx, uint32_t ver, bool undo);
    bool eventLayerBindBelowEx(TFlowImage& AFlowImage, int32_t AIndex, uint32_t ABindVersion, bool AUndo);
    bool CanLayerCombine(TLayerMode& firstMode, int32_t& firstLayer, int32_t& c) const;
    bool EventLayerCombine(TFlowImage& flow);
    bool eventLayerClipping(int32_t idx, bool undo);
    bool eventReleaseClippingGroup(int32_t idx, bool undo);
    bool eventBindClippingGroup(int32_t idx, bool undo);
    bool eventBindClippingGroupEx(int32_t AIndex, uint32_t AVersion, bool undo);
    bool eventLayerCutOutside(TFlowImage& flow, int32_t idx, bool undo);

    // Moves and links (paper_layer_move.cpp).
    bool eventLayerMove(TFlowImage& flow, int32_t index, int32_t dx, int32_t dy, bool undo);
    bool eventLayerMoveEx(TFlowImage& flow, int32_t idx, int32_t t, int32_t dx, int32_t dy, int32_t ver, bool undo);
    bool orgEventLayerMove(TFlowImage& flow, int32_t index, int32_t x, int32_t y);
    bool eventLayerSelectMove(TFlowImage& flow, int32_t idx, int32_t midx, const sPos& ofs, bool undo);
    bool eventLayerSelectMoveEx(TFlowImage& flow, int32_t idx, int32_t midx, int32_t t, const sPos& ofs, bool undo);
    bool eventLayerMoveEx2(TFlowImage& AFlow, int32_t AIndex, int32_t AX, int32_t AY, bool AMoveMask, bool AUndo);
    bool eventLayerLinkMove(TFlowImage& flow, int32_t idx, const sPos& ofs, bool undo);
    bool eventLayerLinkSelectMove(TFlowImage& flow, int32_t idx, int32_t midx, const sPos& ofs, bool undo);
    bool isLinked(int32_t idx) const;
    bool isLinked(int32_t idx1, int32_t idx2) const;
    bool GetLinkIndexBackup(std::vector<int32_t>& AList) const;
    void optimizeLinkIndex();
    bool eventLayerLink(int32_t primary, int32_t secondary, bool undo);
    // Mask midx moved by ofs on the paper, its preview rebuilt (with updt the selection list too).
    bool moveSelect(int32_t midx, const sPos& ofs, bool updt);
    // The text of text layer idx moved by (dx, dy).
    bool eventTextMove(int32_t idx, int32_t dx, int32_t dy, bool undo);

    // Properties and visibility (paper_layer_props.cpp).
    bool EventLayerTrans(int32_t index, uint8_t Alpha, bool undo);
    bool EventLayerMode(int32_t index, TLayerMode mode, bool undo);
    bool eventLayerDither(int32_t idx, bool enb, uint8_t diz, bool undo);
    bool EventLayerVisible(int32_t index, bool vis, bool undo);
    // idx < 0: the active layer; val < 0 toggles, else val > 0.
    bool eventLayerMaskProtected(int32_t idx, int32_t val, bool undo);
    void SetLayerTrans(int32_t index, uint8_t Alpha);
    int32_t getVisibleLayerCount() const;
    bool eventLayerVisOnly(int32_t idx, bool undo);
    bool eventLayerVisAll(int32_t idx, bool vis, bool undo);
    bool eventLayerVisFlip(int32_t idx, bool undo);
    bool orgEventLayerVisibleFlip(int32_t index);
    bool GetVisibleBackup(std::vector<uint8_t>& AList) const;
    // ATargetList: one byte per stack entry; with AUndo the step takes ABackup (made by
    // GetVisibleBackup before the change).
    bool EventLayersVisible(bool AVisible, const std::vector<uint8_t>& ATargetList, std::vector<uint8_t>& ABackup,
                            bool AUndo);

    // Layer sets (paper_layer_set.cpp).
    std::string getLayersetDefaultCaption() const;
    int32_t getLayersetNestLevel(int32_t AIndex) const;
    bool CanMoveLayerset(int32_t ADst, int32_t ASrc) const;
    bool CanDropIntoLayerset(int32_t ADst, int32_t ASrc) const;
    void eventLayersetExpand(int32_t AIndex);
    bool setLayerSetPair();
    bool eventLayersetCreate(int32_t AIndex, TLayerMode AMode, const std::string& ACaption, bool AUndo);
    bool eventLayersetDelete(int32_t AIndex, bool AUndo);
    bool eventLayersetInsert(int32_t ASrc, int32_t ADst, bool AUndo);
    bool eventLayersetDuplicate(int32_t AIndex, bool AChangeCaption, bool AUndo);
    bool eventLayersetMerge(int32_t AIndex, uint32_t AVersion, bool AUndo);

    // Older layer groups (paper_layer_group.cpp).
    bool hasLayerGroup() const;
    int32_t getLayerGroupCount(int32_t idx) const;
    int32_t getActiveLayerGroupCount() const;
    bool canGroup(int32_t idx, bool in, bool mk) const;
    bool canGroup(bool in, bool mk) const;
    bool canLayerGroupBind(int32_t idx) const;
    bool canGroupDelLayers(int32_t idx) const;
    bool eventLayerGroup(TFlowImage& flow, int32_t idx, bool in, bool undo);
    bool eventLayerGroupVisible(int32_t idx, int32_t cnt, bool vis, bool undo);
    bool eventLayerGroupInsert(TFlowImage& flow, int32_t src, int32_t cnt, int32_t dst, bool undo);
    bool eventLayerGroupDelete(TFlowImage& flow, int32_t idx, bool undo);
    bool eventGroupDelLayers(TFlowImage& flow, int32_t idx, int32_t cnt, bool undo);
    bool eventLayerGroupBind(TFlowImage& flow, int32_t idx, int32_t cnt, bool undo);
    bool eventLayerGroupMove(TFlowImage& flow, int32_t idx, int32_t cnt, const sPos& ofs, bool undo);
    bool eventLayerGroupSelectMove(TFlowImage& flow, int32_t idx, int32_t midx, int32_t cnt, const sPos& ofs,
                                   bool undo);

    // ---- older entry points that only the older event player calls (paper_older.cpp) ----
    // A new document for an older stream: the selection slots for w x h, a transparent first
    // layer, the whole paper to compose.
    bool LayerCreate(const std::string& name, TFlowImage& flow, int32_t w, int32_t h);
    // Every pixel of layer index becomes color (alpha 255), or only its colour where the stroke
    // protects transparency above the oldest level. Not recorded.
    bool orgEventLayerFill(TFlowImage& flow, int32_t index, uint32_t color);
    // The layer's own undo into the flow image; rect receives what changed.
    bool orgEventLayerUndo(TFlowImage& flow, int32_t index, sRect& rect);
    // Image undo stock of a whole layer or of a box; a box of negative size is refused.
    bool orgUndoStock(int32_t index);
    bool orgUndoStockPart(int32_t index, int32_t x, int32_t y, int32_t w, int32_t h);
    // A whole stroke from (x1, y1) to (x2, y2) at full pressure on the stroke's draw layer.
    bool EventLayerLine(TFlowImage& flow, TStroke& stroke, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // The whole-layer flips, inversion and half turn (eventLayerCmd, orgEventLayer*) are declared
    // with the image commands.
    // Every layer drops its own undo lists, and the document-level history goes too.
    void EventEditUndoDispose();
    bool DeleteLayer(int32_t index);
    bool CopyLayer(int32_t src, int32_t dst);
    void ResizePreview(int32_t index);
    // Clears a box of a layer's image to its blend mode's neutral colour (alpha kept).
    void ClearLayer(int32_t index, const sBox& box);
    // Bytes held by a layer's own undo lists.
    uint32_t UndoBufferSize(int32_t index) const;
    // Loads an event file into this document and starts playing it (through the player that
    // SetPaperPlayStarter installed); the document is locked when the file is protected.
    eEvStartStat StartEventPlaying(const std::string& path);
    // The end of an older stream's playback: the document leaves the oldest paint level, takes a
    // document-level undo, and every layer becomes opaque.
    bool changePaintModeKV1toKV2();

    // ---- the older layered file ".wpb" (wpb_file.cpp), read only ----
    // 1 when the layers were read, 0 otherwise (the document unchanged when the file was refused
    // before its layers). Trailing events load into packet; a protected stream locks the document.
    int32_t LoadFromFile2(TFlowImage& flow, const std::string& fileName, TEventPacket& packet);
    // The first generation of the format and its writer were never carried over: both warn and
    // give 0.
    int32_t LoadFromFile(TFlowImage& flow, const std::string& fileName);
    int32_t SaveToFile2(const std::string& fileName, int32_t version, TEventPacket& packet);

    // ---- text layers (paper_text.cpp) ----
    // Opens editor on the document: the flow image takes part in compositing (last of all for
    // a selection text, targetMask); box is the editor's render box.
    bool createCustomTextEditor(std::unique_ptr<ICustomTextEditor> editor, const sBox& box, bool targetMask);
    void destroyCustomTextEditor(bool isComplete);
    ICustomTextEditor* customTextEditor() const { return FCustomTextEditor.get(); }
    // The open editor's text becomes the active layer's: its cells, origin and box, type and title.
    bool copyToTextLayer();
    // Appends cell obj to layer idx's text (or selection text) list; playback builds texts so.
    bool eventAddText(int32_t idx, std::unique_ptr<TEditTextData> obj, bool targetMask);
    bool initTextParam(int32_t idx, bool targetMask);
    // Draws list into layer idx as a new (makeTextLayer: idx was just created) or edited text
    // layer, or as the selection when the list is a selection text; with undo it records the
    // event and one undo step. During playback the cells are rendered from their stored outlines.
    bool eventDrawText(int32_t idx, TFontList* list, const sPos& pos, const sBox& box, bool undo, bool makeTextLayer,
                       bool isEventPlay);
    bool drawText(int32_t idx, TFontList* list, const sPos& pos, const sBox& box, bool undo);
    // With undo the layer's text images are drawn anew (and its text box covers them); without,
    // only the flow image shows the text.
    bool drawText(CLayerData* ld, TFontList* list, const sPos& pos, const sBox& box, bool undo);
    // Text layer idx becomes a raster layer with the same pixels.
    bool eventRasterizeText(int32_t idx, bool undo);
    // A raster copy of a text layer outside the stack (the previous rasterLayer is freed); false
    // when textLayer is missing or not a text layer.
    bool getText2RasterizeLayer(const CLayerData* textLayer, std::unique_ptr<CLayerData>& rasterLayer) const;
    // The oldest text command: the flow image, blended with the stroke, written into the layer.
    bool eventDrawTextOld(int32_t ALayerIndex, TStroke& AStroke, const sBox& ABox, bool AUndo);

private:
    // The event count before a recorded command; when the command fails the event it recorded
    // is cut again, and the redo side goes with it so that both histories stay in step.
    uint32_t eventMark() const;
    void cutEventsSince(uint32_t mark);
    // The memory warning of a recorded command that could not be carried out.
    void warnCommandMemory() const;
    void warnCommandException() const;
    void updateLayerView() const;
    bool hasMaskImage(int32_t midx) const;
    // Pushes the layer-stack step cn; on success the values' layers and arrays belong to the
    // step, on failure they stay with the caller.
    bool pushLayerUndo(udCmdName cn, SLayerUndoValues& v, const sBox* updateBox = nullptr);
    bool isRecordingEvents() const;
    // Composes every visible entry into rec (paper-sized, at the paper origin).
    bool composeVisibleLayers(CLayerData& rec, uint32_t version);
    // The working image loaded again from the active layer after a move changed the stack.
    void reloadActiveFlow(TFlowImage& flow);
    // A layer rebuilt by a move (with mask midx when it is not negative).
    bool moveRebuilt(TFlowImage& flow, int32_t idx, int32_t midx, int32_t t, const sPos& ofs, int32_t ver, bool undo);
    bool moveLinked(TFlowImage& flow, int32_t idx, int32_t midx, const sPos& ofs, bool undo);
    // A run of older-group layers moved (with mask midx when it is not negative).
    bool moveGroup(TFlowImage& flow, int32_t idx, int32_t midx, int32_t cnt, const sPos& ofs, bool undo);
    bool pasteAsNewLayer(TFlowImage& flow, const TMTC& tc, const SOlyHeader* hdr, const std::string* nam, bool undo,
                         bool older);
    bool pasteIntoLayer(TFlowImage& flow, int32_t idx, const TMTC& tc, const SOlyHeader* hdr,
                        const std::string* name, bool undo, uint8_t code);
    std::function<void()> FOnLayerViewUpdate;
    std::function<void(int32_t)> FOnSelectWindowUpdate;

private:
    // Draws a shape with filler into the flow's alpha over layer idx and combines it.
    // record writes its event once the mask list took the shape.
    template <class Init, class Record>
    bool selectShape(TFlowImage& flow, int32_t idx, eMaskAddType mat, bool undo, Init&& init, Record&& record);
    bool morphSelection(int32_t AMaskIndex, int32_t count, int32_t shape, bool undo, bool expand);
    std::unique_ptr<TSelectMng> m_select;

    // The undo step of the new text layer at idx (paper_text_stack.cpp).
    bool pushAddTextLayerUndo(int32_t idx);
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
    // What of each merged level is yet to be composed.
    std::array<CDirtyTiles, kMergedLevels> FMergedStale;
    // Changes may be marked on one thread while the merge thread composes on another.
    mutable std::mutex FMergedStaleLock;
    static constexpr int32_t kMergedTileShift = 6;
    // The tiles of each level above 0 that hold a transform's first look (halveMerged), and the
    // level-0 rectangle of everything the levels above 0 hold of a transform's preview, first look
    // or halved: both are composed anew when the transform ends.
    std::array<CDirtyTiles, kMergedLevels> FMergedRough;
    sRect FTransformPreviewRect{0, 0, 0, 0};
    // Adds level-i rectangle r to FTransformPreviewRect; FMergedStaleLock held.
    void addTransformPreview(int32_t i, const sRect& r);
    // Composes box of level k into the level, whatever is marked; nothing when it is stopped.
    void composeMerged(int32_t k, const sBox& box);
    // Composes the stale tiles of level k that r touches (nullptr: all of them).
    void composeStaleMerged(int32_t k, const sRect* r);
    // Level i after composeStaleMerged; nullptr for no such level.
    TTC* composedMerged(int32_t i, const sRect* r) const;
    std::unique_ptr<TFlowImage> FFlowImage;
    bool FUseFlowImage = false;
    bool FMergeFlowImageLast = false;
    sRect FLastUpdateRect{0, 0, 0, 0};
    sRect FLastTextBounds{0, 0, 0, 0};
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
    std::unique_ptr<ICustomTextEditor, void (*)(ICustomTextEditor*)> FCustomTextEditor{nullptr, DeleteCustomTextEditor};
    // ---- fills (paper_fill.cpp, paper_wand.cpp) ----
    // Fills a shape made by make (a filler initialised on the stroke and clip) into layer idx:
    // drawn into the flow image, the undo image taken, record (when set) run, copied back.
    template <class Make>
    bool fillShape(TFlowImage& flow, int32_t idx, bool undo, const std::function<void()>& record, Make&& make);
    // Paints or erases through the flow image's alpha channel on layer idx; record writes the
    // event before the undo step is taken.
    bool finishAreaFill(TFlowImage& flow, int32_t idx, bool erase, bool undo,
                        const std::function<void(const sRect&)>& record);
    mutable std::unique_ptr<CPaperGradient, void (*)(CPaperGradient*)> FGradient{nullptr, DeletePaperGradient};
    // ---- free transform (paper_transform.cpp) ----
    std::unique_ptr<CPaperFreeTransform, void (*)(CPaperFreeTransform*)> FTransform{nullptr, DeletePaperFreeTransform};
    // A layer rebuilt by build exchanged with layer idx, recorded by event with its undo step.
    bool replaceLayerBy(TFlowImage& flow, int32_t idx, bool undo, const std::function<CLayerDataPtr(CLayerData&)>& build,
                        const std::function<void()>& event);
    // The canvas and image-size commands: a stack built by build exchanged with the document's
    // (the masks too when masks is given), recorded, or when it cannot be built and the user
    // agrees, the change made in place without undo.
    bool replaceStack(TFlowImage& flow, udCmdName cn, const sSize& size, bool undo,
                      const std::function<std::unique_ptr<CLayerMngr>()>& build,
                      const std::function<std::unique_ptr<CMaskMngr>()>& masks, const std::function<bool()>& inPlace,
                      const std::function<void()>& event, int32_t place, const sBox& crop);
    // The older format's canvas and image size: every layer made anew at width x height and
    // filled from the old one, then exchanged; false, nothing changed, when one cannot be made.
    bool rebuildOlderLayers(TFlowImage& flow, int32_t width, int32_t height,
                            const std::function<void(CLayerData& old, CLayerData& made)>& fill);
    // Image size: form 1 Old, 2 HQ, 3 HQ2.
    bool editResolution(TFlowImage& flow, int32_t w, int32_t h, int32_t ver, bool undo, int32_t form);
    // Installs t as the running transform (nullptr ends it) where the compositor finds it.
    void setTransform(std::unique_ptr<CPaperFreeTransform> t);
    // Keeps the merge thread off the document while a transform is installed or ends.
    struct STransformEndScope;
    ILayerClipboard* FLayerClipboard = nullptr;
};
