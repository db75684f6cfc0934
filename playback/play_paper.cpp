/*
 * Lets event playback and the event file code work on a real document through one adapter. The two
 * functions at the end build it, around a new document that it owns or around one that the caller
 * keeps. Most methods pass a recorded step on to the document, turning raw bytes into its
 * enumerations and UTF-16 names into UTF-8. The adapter's own state is the nibs of the two newer
 * engines: status and picture events change them, and the start of a stroke binds the current one
 * to the document. Stroke samples and ends are reported to a view if one is set.
 */
#include "playback/play_paper.h"

#include <algorithm>

#include "aids/ruler_pers.h"
#include "aids/text_data.h"
#include "brush/paint_param.h"
#include "brush/pen_render.h"
#include "brush/pen_render5.h"
#include "brush/pen_shape.h"
#include "brush/stroke.h"
#include "brush/stroke_mngr.h"
#include "brush/stroke_mngr5.h"
#include "document/chunk_io.h"
#include "document/chunk_layer.h"
#include "document/kvi_paper.h"
#include "image/channel.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/paper_ruler.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/paper_stroke.h"
#include "events/event_mngr.h"
#include "playback/play_fill.h"
#include "playback/play_pen.h"
#include "playback/play_select.h"
#include "image/tmtc.h"

namespace {

// One object plays both roles: it is the target that the player drives and the document that the
// event file reads, which is why fileDocument() returns the object itself.
class CPaperRenderDocument final : public CPaperPlayTarget, public IEventFileDocument {
 public:
  // Reading owned for the second member is sound because owned is declared before paper and is
  // therefore initialised first.
  explicit CPaperRenderDocument(std::unique_ptr<TPaper> p) : owned(std::move(p)), paper(owned.get()) { initNibs(); }
  // Here owned stays empty. The destructor tells a borrowed document from an owned one by that.
  explicit CPaperRenderDocument(TPaper& p) : paper(&p) { initNibs(); }
  ~CPaperRenderDocument() override {
    // A borrowed document lives on: it keeps no pointer to the nibs that go with this target.
    if (owned) return;
    for (const CPenShapeObj* nib : {static_cast<const CPenShapeObj*>(&playNib5), static_cast<const CPenShapeObj*>(&playNib4),
                                    static_cast<const CPenShapeObj*>(playNibImage5.get()),
                                    static_cast<const CPenShapeObj*>(playNibImage4.get())}) {
      // A picture nib that was never made is skipped; compared as a null pointer it would match
      // places that have no nib set.
      if (nib == nullptr) continue;
      // The document can hold a nib in several places, so each is compared separately and cleared
      // only if it points to a nib of this target. A nib that came from elsewhere stays in use.
      if (paper->GetActivePenShapeObj() == nib) paper->setActivePenShapeObj(nullptr);
      if (paper->getPenRender5().penShapeObj() == nib) paper->getPenRender5().setPenShapeObj(nullptr, false, false, false);
      if (paper->getPenRender4().PenShapeObj() == nib) paper->getPenRender4().setPenShapeObj(nullptr, false, false, false);
    }
  }

  void initNibs() {
    playNib4.setData(nullptr, nullptr, nullptr);  // a standard nib, enabled
    playNib5.setData(nullptr, nullptr, nullptr);
  }

  // The view is not owned. While it is nullptr, strokes play without being reported.
  void setStrokeView(IPlayStrokeView* v) override { view = v; }

  // The box the last samples touched is shown; the newest engine's lifted pen reports its
  // stroke's whole last update instead.
  void showSample(int engine, const TStroke& s, float p) {
    if (view == nullptr) return;
    // Pressure 0 marks the lifted pen for engine 5. The older engines go by the box of the last
    // samples at any pressure, and if there is none nothing is shown.
    sBox box{0, 0, 0, 0};
    if (engine >= 5 && p == 0.0f) box = RectToBox(paper->LastUpdateRect());
    else if (!paper->getLastUpdateBox(s, box)) return;
    if (box.w <= 0 || box.h <= 0) return;
    view->strokeSampleShown(box);
  }

  // Collects the parameters from three places: the renderer's grade map and attributes, the nib in
  // use for playback, and the stroke manager. At other paint levels the result is false and out is
  // left as it was.
  bool GetPaintParam(TPaintParam& out) override {
    CEventMngr& m = *paper->__getEventMngr();
    switch (paper->getActPaintLevel()) {
      case PAINT_LEVEL_kV4: {
        CPenRender& r = paper->getPenRender4();
        SStrokeParam prm;
        paper->getStrokeMngr4().getParam(prm);
        return out.Read(&r.GradeMap(), PlayPen4ShapeObj(m, playNib4, playNibImage4.get()), r.getRenderAttr(), prm);
      }
      case PAINT_LEVEL_kV5: {
        const CPenRender5& r = paper->getPenRender5();
        // The palette reads a grade map of the older engine's kind; only its parameters count.
        CGradeMapObj map(CPenRender::kGradeMapEntries);
        // The local map takes over the parameters alone; its entries are not filled from the newer
        // renderer.
        map.setParam(r.GradeMap().Param());
        SStrokeParam prm;
        paper->getStrokeMngr5().getParam(prm);
        return out.Read(&map, PlayPen5ShapeObj(m, playNib5, playNibImage5.get()), r.renderAttr(), prm);
      }
      default: return false;
    }
  }

  // ---- document ----
  bool eventEditCreate(int32_t pw, int32_t ph, int32_t lw, int32_t lh, int32_t dpi, bool canvasShown,
                       bool opaqueLayer) override {
    // A played document offers every paint level, as one opened for painting does: strokes of each
    // engine generation switch to their own level.
    return paper->eventEditCreate(std::string(), paper->getActiveFlow(), pw, ph, lw, lh, dpi, !canvasShown,
                                  !opaqueLayer) &&
           paper->startPaintModeKV5();
  }
  void setInitialRuler() override { paper->setInitialtRuler(); }
  bool EventEditPC(uint32_t color) override {
    paper->changePaperColor(color);
    return true;
  }
  bool switchVisCanvasColor(bool sw, bool bg, bool updt) override { return paper->switchVisCanvasColor(sw, bg, updt); }
  void setVramMixVersion(uint32_t v) override { paper->setVramMixVersion(v); }
  void setGradationFX(const sPos& p0, const sPos& p1) override { paper->setGradationFX(p0, p1); }
  void setGradType(uint8_t kind, uint8_t map, uint8_t rep, int32_t repCnt) override {
    paper->setGradType(kind, map, rep, repCnt);
  }
  // Counts as played whatever the switch was before, because setting the same state again does no
  // harm to the replay.
  bool eventMaskEnable(bool sw) override {
    paper->setMaskEnable(sw);
    return true;
  }

  // ---- layers ----
  int32_t getLayerCount() const override { return paper->getLayerCount(); }
  int32_t ActiveLayer() const override { return paper->ActiveLayer(); }
  int32_t ActiveMask() const override { return paper->__getMaskMngr()->ActiveIndex(); }
  int32_t getMaskCount() const override { return paper->__getMaskMngr()->getMaskCount(); }
  bool EventLayerActive(int32_t index) override { return paper->EventLayerActive(&paper->getActiveFlow(), index); }
  bool eventSelectActivate(int32_t mask) override {
    CMaskMngr& mm = *paper->__getMaskMngr();
    // An index the mask manager does not know fails the step before the current selection is
    // changed.
    if (!mm.chkIndex(mask)) return false;
    mm.setCurIndex(mask);
    return true;
  }
  // Fills out only when the layer exists; otherwise out keeps its values and the result is false.
  // Filter playback reads lockTransparent from here to decide whether transparency is protected.
  bool layerState(int32_t index, SEvLayerState& out) const override {
    const CLayerData* ld = paper->getLayerData(index);
    if (ld == nullptr) return false;
    out.blendMode = uint8_t(ld->Mode());
    out.opacity = ld->Trans();
    out.visible = ld->Visible();
    out.lockTransparent = ld->MaskProtected();
    out.clipped = ld->isClipped();
    out.layerType = uint8_t(ld->LayerType());
    return true;
  }
  bool isLayerSetMarker(int32_t index) const override {
    const CLayerData* ld = paper->getLayerData(index);
    return ld != nullptr && ld->isSetMarker();
  }
  // Sets the flag directly on the layer, whereas eventLayerMaskProtected below goes through the
  // document's command.
  bool setLayerMaskProtected(int32_t index, bool locked) override {
    CLayerData* ld = paper->getLayerData(index);
    if (ld == nullptr) return false;
    ld->setMaskProtected(locked);
    return true;
  }
  // ---- layer commands ----
  TFlowImage& flow() { return paper->getActiveFlow(); }
  // The mode goes through LayerModeFromStored here, while eventLayerAddEx casts the byte as it is.
  // The two must not be exchanged, because they treat the recorded number differently.
  bool eventLayerAdd(int32_t index, int32_t w, int32_t h, uint8_t mode, uint8_t opacity, bool visible) override {
    return paper->eventLayerAdd(flow(), index, w, h, LayerModeFromStored(mode), opacity, visible, false);
  }
  bool eventLayerAddEx(int32_t index, int32_t w, int32_t h, uint8_t mode, uint8_t opacity, uint32_t color,
                       const std::u16string& name, bool visible) override {
    // The mode is checked by the command: a recorded mode it does not know fails the step.
    const std::string caption = Utf16ToUtf8(name);
    // The caption is passed by address and lives until the call returns. An empty name is passed
    // as an empty string, not as nullptr.
    return paper->eventLayerAddEx(flow(), index, w, h, TLayerMode(mode), opacity, color, &caption, visible, false);
  }
  bool EventLayerMode(int32_t index, uint8_t mode) override { return paper->EventLayerMode(index, TLayerMode(mode), false); }
  bool EventLayerTrans(int32_t index, uint8_t opacity) override { return paper->EventLayerTrans(index, opacity, false); }
  bool EventLayerVisible(int32_t index, bool visible) override { return paper->EventLayerVisible(index, visible, false); }
  bool eventLayerClipping(int32_t index) override { return paper->eventLayerClipping(index, false); }
  bool eventLayerMaskProtected(int32_t index, bool locked) override {
    return paper->eventLayerMaskProtected(index, locked ? 1 : 0, false);
  }
  bool eventLayerDither(int32_t index, bool enabled, uint8_t amount, uint32_t state, uint8_t layerType) override {
    CLayerData* ld = paper->getLayerData(index);
    // Both tests come before the first change, so a record with an unknown layer or layer type
    // leaves the layer as it was.
    if (ld == nullptr || layerType >= ltMax) return false;
    // The amount is part of the command as recorded: it is replayed also when the switch stays.
    if ((ld->ditherEnable != enabled || ld->dither != amount) && !paper->eventLayerDither(index, enabled, amount, false))
      return false;
    // State and type are set even when the command above was skipped because switch and amount
    // already matched. If the command ran and failed, they are not touched.
    ld->setDitherState(state);
    ld->SetLayerType(eLayerType(layerType));
    return true;
  }
  bool eventLayerName(int32_t index, const std::u16string& name) override {
    return paper->eventLayerName(flow(), index, Utf16ToUtf8(name), false);
  }
  bool eventBindLayerAll(bool tp, int32_t ver) override { return paper->eventBindLayerAll(flow(), tp, ver, false); }
  bool eventAllVisibleLayerMerge(bool fillCanvas, uint32_t version) override {
    return paper->eventAllVisibleLayerMerge(flow(), fillCanvas, version, false);
  }
  bool eventLayerVisAll(int32_t idx, bool vis) override { return paper->eventLayerVisAll(idx, vis, false); }
  bool eventLayerVisOnly(int32_t idx) override { return paper->eventLayerVisOnly(idx, false); }
  bool eventLayerVisFlip(int32_t idx) override { return paper->eventLayerVisFlip(idx, false); }
  bool EventLayerDelete(int32_t idx) override { return paper->EventLayerDelete(flow(), idx, false); }
  bool EventLayerClear(int32_t idx) override { return paper->EventLayerClear(flow(), idx, false); }
  bool eventLayerCopy(int32_t idx) override { return paper->eventLayerCopy(flow(), idx, false); }
  bool EventLayerInsert(int32_t src, int32_t dst) override { return paper->EventLayerInsert(flow(), src, dst, false); }
  bool EventLayerCombLower(int32_t idx) override { return paper->EventLayerCombLower(flow(), idx, false); }
  bool eventLayerCutOutside(int32_t idx) override { return paper->eventLayerCutOutside(flow(), idx, false); }
  bool eventLayerBindBelow(int32_t idx, uint32_t ver) override { return paper->eventLayerBindBelow(flow(), idx, ver, false); }
  bool eventLayerBindBelowEx(int32_t idx, uint32_t ver) override {
    return paper->eventLayerBindBelowEx(flow(), idx, ver, false);
  }
  bool eventLayerMove(int32_t idx, int32_t dx, int32_t dy) override { return paper->eventLayerMove(flow(), idx, dx, dy, false); }
  bool eventLayerMoveEx(int32_t idx, int32_t t, int32_t dx, int32_t dy, int32_t ver) override {
    return paper->eventLayerMoveEx(flow(), idx, t, dx, dy, ver, false);
  }
  bool eventLayerMoveEx2(int32_t idx, int32_t x, int32_t y, bool moveMask) override {
    return paper->eventLayerMoveEx2(flow(), idx, x, y, moveMask, false);
  }
  bool eventLayerSelectMove(int32_t idx, int32_t midx, const sPos& ofs) override {
    return paper->eventLayerSelectMove(flow(), idx, midx, ofs, false);
  }
  bool eventLayerSelectMoveEx(int32_t idx, int32_t midx, int32_t t, const sPos& ofs) override {
    return paper->eventLayerSelectMoveEx(flow(), idx, midx, t, ofs, false);
  }
  bool eventReleaseClippingGroup(int32_t idx) override { return paper->eventReleaseClippingGroup(idx, false); }
  bool eventBindClippingGroup(int32_t idx) override { return paper->eventBindClippingGroup(idx, false); }
  bool eventBindClippingGroupEx(int32_t idx, uint32_t ver) override { return paper->eventBindClippingGroupEx(idx, ver, false); }
  bool eventLayerLink(int32_t primary, int32_t secondary) override { return paper->eventLayerLink(primary, secondary, false); }
  bool eventLayerLinkMove(int32_t idx, const sPos& ofs) override { return paper->eventLayerLinkMove(flow(), idx, ofs, false); }
  bool eventLayerLinkSelectMove(int32_t idx, int32_t midx, const sPos& ofs) override {
    return paper->eventLayerLinkSelectMove(flow(), idx, midx, ofs, false);
  }
  bool eventTextMove(int32_t idx, int32_t dx, int32_t dy) override { return paper->eventTextMove(idx, dx, dy, false); }
  bool EventLayersVisible(bool visible, const std::vector<uint8_t>& targets) override {
    // The command asks for a second list to work with. Playback has no use for it afterwards, so
    // it is local and goes away on return.
    std::vector<uint8_t> backup;
    return paper->EventLayersVisible(visible, targets, backup, false);
  }
  bool eventLayerGroup(int32_t idx, bool in) override { return paper->eventLayerGroup(flow(), idx, in, false); }
  bool eventLayerGroupDelete(int32_t idx) override { return paper->eventLayerGroupDelete(flow(), idx, false); }
  bool eventLayerGroupInsert(int32_t src, int32_t cnt, int32_t dst) override {
    return paper->eventLayerGroupInsert(flow(), src, cnt, dst, false);
  }
  bool eventLayerGroupBind(int32_t idx, int32_t cnt) override { return paper->eventLayerGroupBind(flow(), idx, cnt, false); }
  bool eventGroupDelLayers(int32_t idx, int32_t cnt) override { return paper->eventGroupDelLayers(flow(), idx, cnt, false); }
  bool eventLayerGroupVisible(int32_t idx, int32_t cnt, bool vis) override {
    return paper->eventLayerGroupVisible(idx, cnt, vis, false);
  }
  bool eventLayerGroupMove(int32_t idx, int32_t cnt, const sPos& ofs) override {
    return paper->eventLayerGroupMove(flow(), idx, cnt, ofs, false);
  }
  bool eventLayerGroupSelectMove(int32_t idx, int32_t midx, int32_t cnt, const sPos& ofs) override {
    return paper->eventLayerGroupSelectMove(flow(), idx, midx, cnt, ofs, false);
  }
  bool eventLayersetCreate(int32_t idx, uint8_t mode, const std::u16string& caption) override {
    return paper->eventLayersetCreate(idx, TLayerMode(mode), Utf16ToUtf8(caption), false);
  }
  bool eventLayersetInsert(int32_t src, int32_t dst) override { return paper->eventLayersetInsert(src, dst, false); }
  bool eventLayersetDelete(int32_t idx) override { return paper->eventLayersetDelete(idx, false); }
  bool eventLayersetMerge(int32_t idx, uint32_t ver) override { return paper->eventLayersetMerge(idx, ver, false); }
  bool eventLayersetDuplicate(int32_t idx, bool changeCaption) override {
    return paper->eventLayersetDuplicate(idx, changeCaption, false);
  }
  // Turns the packet's pixels into an image and pastes it. Codes 0, 2, 3 and 5 paste into the
  // target layer, codes 1 and 4 into a new one. A code above 5, an empty size or missing pixels is
  // refused before anything changes.
  bool playImagePacket(uint8_t code, const SPlayImage& img) override {
    if (code > 5 || img.width <= 0 || img.height <= 0 || !img.pixels) return false;
    TMTC tc(img.width, img.height);
    if (!tc.isEnable()) return false;
    for (int32_t y = 0; y < img.height; ++y)
      for (int32_t x = 0; x < img.width; ++x)
        tc.pixelAt(x, y)->all = img.pixels[size_t(y) * size_t(img.width) + size_t(x)];
    // Declared outside the branch because ph may point to it until the paste call at the end.
    // Without a stored layer header ph stays nullptr.
    SOlyHeader hdr;
    const SOlyHeader* ph = nullptr;
    if (img.layerHeader) {
      hdr = DecodeOlyHeader(img.layerHeader);
      ph = &hdr;
    }
    const std::string name = Utf16ToUtf8(img.name);
    // An image without a name passes nullptr, so the paste can tell "no name" from a given one.
    const std::string* pn = img.name.empty() ? nullptr : &name;
    if (code == 2 || code == 5) {
      // An opened image of another size than the layer replaces the bottom layer first.
      const CLayerData* t = paper->getLayerData(img.target);
      if (t == nullptr || t->Image() == nullptr) return false;
      // For a 640 x 480 target and an 800 x 600 image, a new 800 x 600 layer is created at index 0
      // and the layer now at index 1 is deleted. Creating comes first: if it fails, the step ends
      // with the old layer still there.
      if (t->Image()->Width() != img.width || t->Image()->Height() != img.height) {
        if (paper->CreateLayer(0, img.width, img.height, LM_STD, 255, true) < 0) return false;
        paper->__getLayerMngr()->deleteLayer(1);
      }
    }
    // This comes after the possible replacement above, which may have brought in a layer of
    // another size.
    flow().changeSize(false);
    switch (code) {
      // Codes 0 and 2 share one paste, as do 3 and 5 in the default branch. That branch sees no
      // other values, because codes above 5 were refused at the start.
      case 0: case 2: return paper->eventLayerPasteA(flow(), img.target, tc, ph, pn, false);
      case 1: return paper->eventPasteNewLayerA(flow(), tc, ph, pn, false);
      case 4: return paper->eventPasteNewLayer(flow(), tc, ph, pn, false);
      default: return paper->eventLayerPaste(flow(), img.target, tc, ph, pn, false);
    }
  }

  // ---- image commands and free transforms ----
  static udCmdName CmdOf(uint8_t cmd) {
    // The recorded byte is the index into the table, so the order of the entries must not change:
    // 2 gives udcnCmdRot180. A byte of 4 or more gives udcnNothing.
    static constexpr udCmdName kCmds[] = {udcnCmdFlipLR, udcnCmdFlipTB, udcnCmdRot180, udcnCmdNot};
    return cmd < 4 ? kCmds[cmd] : udcnNothing;
  }
  // The same order as in CmdOf, but with the Vis commands. Both eventVisLayerCmd and
  // eventAllLayerCmd translate through this table.
  static udCmdName VisCmdOf(uint8_t cmd) {
    static constexpr udCmdName kCmds[] = {udcnCmdVisFlipLR, udcnCmdVisFlipTB, udcnCmdVisRot180, udcnCmdVisNot};
    return cmd < 4 ? kCmds[cmd] : udcnNothing;
  }
  bool eventEditResize(int32_t w, int32_t h, uint8_t place, int32_t ver) override {
    return paper->eventEditResize(flow(), w, h, pgType(place), ver, false);
  }
  // The form picks the resampling call that the recording was made with: 3, 9 or 12. Another form
  // fails, since a different method would give different pixels from those recorded.
  bool eventEditResolution(uint8_t form, int32_t w, int32_t h, int32_t ver) override {
    if (form == 3) return paper->eventEditResolutionOld(flow(), w, h, ver, false);
    if (form == 9) return paper->eventEditResolutionHQ(flow(), w, h, ver, false);
    return form == 12 && paper->eventEditResolutionHQ2(flow(), w, h, ver, false);
  }
  bool EventEditRotate(bool right) override { return paper->EventEditRotate(flow(), right, false); }
  // The order of arguments differs from the neighbouring calls: the flag stands before the
  // version. Exchanged, the two would still convert to each other silently.
  bool eventEditCrop(int32_t idx, const sBox& box, int32_t ver) override {
    return paper->eventEditCrop(flow(), idx, box, false, ver);
  }
  bool eventVisLayerCmd(uint8_t cmd) override { return paper->eventVisLayerCmd(flow(), VisCmdOf(cmd), false); }
  bool eventAllLayerCmd(uint8_t cmd) override { return paper->eventAllLayerCmd(flow(), VisCmdOf(cmd), false); }
  bool eventLayerCmd(int32_t idx, uint8_t cmd) override { return paper->eventLayerCmd(flow(), idx, CmdOf(cmd), false); }
  bool eventLayerCmdEx(int32_t idx, int32_t midx, uint8_t cmd, bool noprt) override {
    return paper->eventLayerCmdEx(flow(), idx, midx, CmdOf(cmd), noprt, false);
  }
  bool eventLayerRotate90(int32_t idx, bool right) override { return paper->eventLayerRotate90(flow(), idx, right, false); }
  // The flag picks between two generations of the rotation, as it does for the zoom below, so that
  // an event runs with the method it was recorded for.
  bool eventLayerRotate(int32_t idx, float deg, bool second) override {
    return second ? paper->eventLayerRotate2(flow(), idx, deg, false) : paper->eventLayerRotate(flow(), idx, deg, false);
  }
  bool eventLayerZoom(int32_t idx, int32_t w, int32_t h, bool second) override {
    return second ? paper->eventLayerZoom2(flow(), idx, w, h, false) : paper->eventLayerZoom(flow(), idx, w, h, false);
  }
  bool eventFreeTransform(const sFPos corners[4], bool simple, uint8_t code) override {
    return paper->eventFreeTransform(corners[0], corners[1], corners[2], corners[3], simple, code);
  }
  bool eventFreeTransformEx(uint8_t mode, const std::vector<sFPos>& points, bool simple, uint8_t transTarget,
                            uint8_t antiAlias, uint16_t perspective) override {
    // The document refuses targets and anti-alias kinds it does not know before using them.
    return paper->eventFreeTransformEx(eTransformMode(mode), points.data(), int32_t(points.size()), simple,
                                       eTransformTarget(transTarget), eAntiAliasType(antiAlias), perspective, false);
  }

  // ---- rulers ----
  bool eventCreateRuler(int32_t kind, const sRect& r, const std::u16string& title) override {
    TPaperRulers rulers = paper->Rulers();
    bool ok = false;
    switch (kind) {
      case typeRulerPersOne: ok = rulers.eventCreateOnePointPers(r, false); break;
      case typeRulerPersTwo: ok = rulers.eventCreateTwoPointPers(r, false); break;
      case typeRulerPersThree: ok = rulers.eventCreateThreePointPers(r, false); break;
      case typeRulerParallel: ok = rulers.eventCreateParallelRuler(false); break;
      case typeRulerRadiation: ok = rulers.eventCreateRadiantRuler(r, false); break;
      default: return false;
    }
    if (ok) {
      // The commands above return no ruler, so the title goes to the one that is active after
      // creation. If there is none, the title is dropped and the event still counts as played.
      if (TRulerData* made = rulers.getActiveRulerData()) made->setTitle(Utf16ToUtf8(title));
    }
    return ok;
  }
  bool eventRulerDuplicate(int32_t idx) override { return paper->Rulers().eventRulerDuplicate(idx, false); }
  bool eventRulerRemove(int32_t idx) override { return paper->Rulers().eventRulerRemove(idx, false); }
  bool eventRulerMove(int32_t from, int32_t to) override { return paper->Rulers().eventRulerMove(from, to, false); }
  bool eventRulerActivate(int32_t idx, bool visible) override {
    return paper->Rulers().eventRulerActivate(idx, visible, false);
  }
  bool eventRulerChangeName(int32_t idx, const std::u16string& name) override {
    return paper->Rulers().eventRulerChangeName(idx, Utf16ToUtf8(name), false);
  }
  bool eventRulerChangeDens(int32_t idx, uint8_t dens) override { return paper->Rulers().eventRulerChangeDens(idx, dens, false); }
  bool eventRulerVisible(int32_t idx, bool visible) override { return paper->Rulers().eventRulerVisible(idx, visible, false); }
  // Lets the caller ask for a ruler before a step is played on it; an index without ruler data
  // gives false.
  bool hasRuler(int32_t idx) const override { return paper->Rulers().getRulerData(idx) != nullptr; }
  bool eventPersMove(int32_t idx, int32_t vanishIdx, int32_t cmd, const sFPos& pos) override {
    return paper->Rulers().eventPersMove(idx, vanishIdx, cmd, pos, false);
  }
  bool eventPersMoveFloor(int32_t idx, int32_t cmd, const sFPos floor[4]) override {
    return paper->Rulers().eventPersMoveFloor(idx, cmd, floor[0], floor[1], floor[2], floor[3], false);
  }
  bool eventPersRot(int32_t idx, float angle) override { return paper->Rulers().eventPersRot(idx, angle, false); }
  // The seven entries are laid out by position: 0 is the eye level, 1 to 3 are the vanishing
  // points, 4 is the floor, and 5 and 6 are the two walls. The same index applies to colours and
  // visibility.
  bool eventPersOption(int32_t idx, const uint32_t colors[7], const bool visible[7]) override {
    TPaperRulers rulers = paper->Rulers();
    TRulerData* r = rulers.getRulerData(idx);
    // The type must be tested before the cast below, because a parallel or radiant ruler is not a
    // TPerspectiveData.
    if (r == nullptr || !IsPerspectiveRuler(r->rulerType())) return false;
    auto& p = static_cast<TPerspectiveData&>(*r);
    // The working copies start from what the ruler holds, with the recorded options put in.
    p.prepareMovePoint();
    p.FTmpEyeLevel.color = colors[0];
    p.FTmpEyeLevel.visible = visible[0];
    // The number of the ruler type serves as the number of vanishing points, limited to those the
    // ruler has. With two points, entries 1 and 2 are used and entry 3 is left alone.
    const size_t points = std::min(p.FTmpVanishings.size(), size_t(r->rulerType()));
    for (size_t i = 0; i < points; ++i) {
      // Both lines of a vanishing point take the same colour and visibility, as the record holds
      // one entry for the pair.
      for (SPersLineData* l : {&p.FTmpVanishings[i].persLine1, &p.FTmpVanishings[i].persLine2}) {
        l->color = colors[1 + i];
        l->visible = visible[1 + i];
      }
    }
    p.FTmpGridPoint.floorColor = colors[4];
    p.FTmpGridPoint.wall1Color = colors[5];
    p.FTmpGridPoint.wall2Color = colors[6];
    p.FTmpGridPoint.floorVisible = visible[4];
    p.FTmpGridPoint.wall1Visible = visible[5];
    p.FTmpGridPoint.wall2Visible = visible[6];
    // The options travel in the working copies filled above, so this call has to come last.
    return rulers.eventPersChangeOption(idx, nullptr, false);
  }
  bool eventParallelRulerEdit(int32_t idx, float angle) override {
    return paper->Rulers().eventParallelRulerEdit(idx, angle, false);
  }
  // The recorded density has 16 bits and the ruler takes 8. It is limited before the cast: 300
  // becomes 255, where the cast alone would give 44.
  bool eventParallelChangeOption(int32_t idx, uint32_t col, uint16_t dens, uint16_t space) override {
    return paper->Rulers().eventParallelChangeOption(idx, col, uint8_t(std::min<uint16_t>(dens, 255)), space, false);
  }
  bool eventRadiantRulerMove(int32_t idx, const sFPos& pos) override {
    return paper->Rulers().eventRadiantRulerMove(idx, pos, false);
  }
  // The density is limited to 255 in the same way as for the parallel ruler.
  bool eventRadiantChangeOption(int32_t idx, uint32_t col, uint16_t dens, uint16_t space) override {
    return paper->Rulers().eventRadiantChangeOption(idx, col, uint8_t(std::min<uint16_t>(dens, 255)), space, false);
  }

  // ---- text layers ----
  bool setTextLayer(int32_t index) override {
    // Changes the layer's type and nothing else. The text list is made by initTextList, and the
    // cells are added by eventAddText.
    CLayerData* ld = paper->getLayerData(index);
    if (ld == nullptr) return false;
    ld->SetLayerType(ltText);
    return true;
  }
  bool initTextList(int32_t index, bool mask, uint8_t align, bool vert) override {
    // The parameters are reset first and the list is fetched afterwards, so the settings below go
    // into the list that the following cells will use.
    paper->initTextParam(index, mask);
    CLayerData* ld = paper->getLayerData(index);
    if (ld == nullptr) return false;
    TFontList& list = mask ? ld->ensureTextMaskList() : ld->ensureTextList();
    // An alignment byte beyond taRight falls back to taLeft instead of being cast to a value the
    // enumeration does not have.
    list.FAlign = align <= taRight ? TTextAlignType(align) : taLeft;
    list.FVert = vert;
    list.FMask = mask;
    return true;
  }
  // Separates two cases for the caller: -1 when the layer or its list does not exist, 0 when the
  // list is there but empty.
  int32_t textCount(int32_t index, bool mask) const override {
    const CLayerData* ld = paper->getLayerData(index);
    const TFontList* list = ld == nullptr ? nullptr : mask ? ld->textMaskList() : ld->textList();
    return list == nullptr ? -1 : list->Count();
  }
  // The caller gives the cell away by calling this, whatever the result is.
  bool eventAddText(int32_t index, std::unique_ptr<TEditTextData> cell, bool mask) override {
    return paper->eventAddText(index, std::move(cell), mask);
  }
  bool eventDrawText(int32_t index, bool mask, const sPos& pos, const sBox& box) override {
    CLayerData* ld = paper->getLayerData(index);
    if (ld == nullptr) return false;
    TFontList* list = mask ? ld->textMaskList() : ld->textList();
    // The result is kept because a selection text is cleared below whether drawing succeeded or
    // not; the caller still learns how the drawing went.
    const bool ok = paper->eventDrawText(index, list, pos, box, false, false, true);
    // A selection text is spent once it became the selection.
    if (mask && ld->textMaskList() != nullptr) ld->initTextParam(true);
    return ok;
  }
  bool eventRasterizeText(int32_t index) override { return paper->eventRasterizeText(index, false); }

  // ---- strokes ----
  ePaintLevel getActPaintLevel() const override { return paper->getActPaintLevel(); }
  bool switchPaintLevel(ePaintLevel level) override { return paper->switchPaintLevel(level); }
  // Starts the stroke and then shows its first sample. A start that failed is not reported to the
  // view.
  bool strokeBegin(int engine, TStroke& s, float x, float y, float p) override {
    const bool ok = beginStroke(engine, s, x, y, p);
    if (ok) showSample(engine, s, p);
    return ok;
  }
  bool beginStroke(int engine, TStroke& s, float x, float y, float p) {
    // The document must know the stroke before any engine's begin call runs on it.
    paper->setActiveStroke(&s);
    TFlowImage& flow = paper->getActiveFlow();
    switch (engine) {
      case 5: {
        // The nib is asked for again at each start, so changes made by status or picture events
        // since the last stroke take effect here. It is given to both the document and the
        // renderer before the stroke begins.
        CPenShapeObj* nib = PlayPen5ShapeObj(*paper->__getEventMngr(), playNib5, playNibImage5.get());
        paper->setActivePenShapeObj(nib);
        paper->getPenRender5().setPenShapeObj(nib, false, false, false);
        return paper->eventStrokeBegin5(flow, s, x, y, p, false);
      }
      // Engines 2 and 0 get no nib from this target. They have separate begin calls but share the
      // add and end calls further down.
      case 2: return paper->eventStrokeBegin2(flow, s, x, y, p, false);
      case 0: return paper->EventStrokeBegin(flow, s, x, y, p, false);
      case 4: {
        // The playback nib goes to the older stroke manager; recordings of file version 33 and
        // before painted watercolour without the stroke opacity's influence.
        CPenShapeObj* nib = PlayPen4ShapeObj(*paper->__getEventMngr(), playNib4, playNibImage4.get());
        paper->setActivePenShapeObj(nib);
        paper->getStrokeMngr4().setPenShapeObj(nib);
        paper->SetInfluenceOpaqueStroke4(paper->__getEventMngr()->fileVersion > 33);
        return paper->eventStrokeBegin4(flow, s, x, y, p, false);
      }
      default: return false;
    }
  }
  // Brackets the strokes of a drawn shape, whose points should be joined as they are and not
  // smoothed as a hand's would be.
  void shapeStroke(bool begin) override {
    if (paper->getActPaintLevel() == PAINT_LEVEL_kV5) {
      // At the newest level the settings are made at the start and nothing is put back at the end.
      // The older stroke manager, below, goes back to corAvr.
      if (!begin) return;
      CStrokeMngr5& m = paper->getStrokeMngr5();
      m.setInterpolateType(iptLinear);
      m.setSmoothLevel(0);
    } else {
      paper->getStrokeMngr4().setCorrection(begin ? corRaw : corAvr);
    }
  }
  bool strokeAdd(int engine, TStroke& s, float x, float y, float p) override {
    TFlowImage& flow = paper->getActiveFlow();
    bool ok;
    // Chooses by engine generation: 5 and above, 4, and one common call for the older ones. The
    // engine must be the one the stroke was begun with. The view hears of the sample only if it
    // was accepted.
    if (engine >= 5) ok = paper->eventStrokeAdd5(flow, s, x, y, p, false);
    else if (engine == 4) ok = paper->eventStrokeAdd4(flow, s, x, y, p, false);
    else ok = paper->EventStrokeAdd2(flow, s, x, y, p, false, nullptr);
    if (ok) showSample(engine, s, p);
    return ok;
  }
  bool strokeEnd(int engine, TStroke& s, sBox& updated) override {
    TFlowImage& flow = paper->getActiveFlow();
    bool ok;
    if (engine >= 5) ok = paper->eventStrokeEnd5(flow, s, updated, false);
    else if (engine == 4) ok = paper->eventStrokeEnd4(flow, s, updated, false);
    else ok = paper->EventStrokeEnd(flow, s, updated, false);
    // The box comes from the end call just made. An empty one means that there is nothing to
    // redraw, so the view is not called, though the stroke still counts as ended.
    if (ok && view != nullptr && updated.w > 0 && updated.h > 0) view->strokeEndShown(updated);
    return ok;
  }
  bool applyPenStatus(uint8_t code) override {
    // Codes 48 to 60 set up the older engine's pen, and 64 to 71 the newest one's. Each range
    // works on its own renderer, stroke manager and pair of nibs.
    if (code >= 48 && code <= 60)
      return ApplyPen4Status(*paper->__getEventMngr(), code, paper->getPenRender4(), paper->getStrokeMngr4(), playNib4,
                             playNibImage4.get());
    // A code outside both ranges has no pen setting to apply here. It gives true, so it does not
    // count as a failed step.
    if (code < 64 || code > 71) return true;
    return ApplyPen5Status(*paper->__getEventMngr(), code, paper->getPenRender5(), paper->getStrokeMngr5(), &playNib5,
                           playNibImage5.get());
  }
  bool setPlayNibImage(int engine, int32_t w, int32_t h, const uint8_t* pixels, uint16_t zoom) override {
    // Other engines take no picture nib from this target, so the event is passed over as a
    // success.
    if (engine != 4 && engine != 5) return true;
    // A copy of the standard nib carrying the picture, its zoom and, for the recorder, a new serial.
    std::unique_ptr<CPenShapeObj> img = MakePlayNibImage(engine == 4 ? playNib4 : playNib5, w, h, pixels, zoom);
    // If the copy cannot be made, the previous picture nib stays in place and in use.
    if (!img) return false;
    if (engine == 4) {
      playNibImage4 = std::move(img);
      return true;
    }
    // The renderer lets go of the nib it is about to lose while that nib still exists.
    CPenRender5& render = paper->getPenRender5();
    // The comparison makes sure that only the nib about to be replaced is taken out of the
    // renderer; the standard nib may be bound there and must stay.
    if (playNibImage5 && render.penShapeObj() == playNibImage5.get()) render.setPenShapeObj(nullptr, false, false, false);
    if (paper->GetActivePenShapeObj() == playNibImage5.get()) paper->setActivePenShapeObj(nullptr);
    // The assignment destroys the former picture nib, so the two releases above have to come
    // before it. The new one is bound at the next stroke start.
    playNibImage5 = std::move(img);
    return true;
  }
  void bindPlayTones(const CToneMngr* tones) override { paper->setToneMngr(tones); }
  void releaseStroke(const TStroke& stroke) override { paper->releaseStroke(&stroke); }
  void UpdateMergedImages(const sBox* box) override { paper->UpdateMergedImages(box); }

  // ---- filters ----
  TPaper* filterPaper() override { return paper; }

  // ---- selections ----
  bool selectCommand(const SEvSelectCmd& cmd) override { return PlaySelectCommand(*paper, cmd); }
  bool selectImage(const SEvSelectImage& img) override { return PlaySelectImage(*paper, img); }

  // ---- fills ----
  bool fillCommand(const SEvFillCmd& c, TStroke& s) override { return PlayFillCommand(*paper, c, s); }
  bool fillImage(const SEvFillImage& img, TStroke& s) override { return PlayFillImage(*paper, img, s); }

  // ---- render document ----
  CEventMngr& playEventMngr() override { return *paper->__getEventMngr(); }
  const TMTC* composedImage() override {
    // The picture is brought up to date before it is handed out, so the caller need not merge
    // first. The caller gets a pointer to read from and must not delete it.
    paper->UpdateVRAM(true, true);
    return paper->GetVRAM();
  }
  int32_t PaperDPI() const override { return paper->PaperDPI(); }
  bool isVisCanvasColor() const override { return paper->isVisCanvasColor(); }
  uint32_t CanvasColor() const override { return paper->CanvasColor(); }
  IEventFileDocument& fileDocument() override { return *this; }
  void startPaintModeKV5() override { paper->startPaintModeKV5(); }
  TPaper* olderPlaybackPaper() override { return paper; }

  // ---- event file ----
  CEventMngr* eventMngr() override { return paper->__getEventMngr(); }
  sSize paperSize() const override { return paper->PaperSize(); }
  void disposeRedo() override { paper->disposeRedo(); }
  // The second argument is not used; the thumbnail is written the same way for either value.
  int writeThumbnailChunk(TStream& stream, bool) override { return WriteEventThumbnailChunk(stream, *paper); }

 private:
  // Empty for a borrowed document. Must stay declared before paper, which one constructor
  // initialises from it.
  std::unique_ptr<TPaper> owned;  // the document of a run without a window
  // The document that the methods work on, owned or borrowed. Neither constructor leaves it null.
  TPaper* paper;
  IPlayStrokeView* view = nullptr;
  // Nibs of the older engine's playback: the standard nib its records describe and the copy that
  // carries the nib picture met last.
  CPenShapeObj playNib4;
  // Null until the first nib picture for this engine arrives, so its users must allow for that.
  std::unique_ptr<CPenShapeObj> playNibImage4;
  // The same for the newest engine.
  CPenShapeObj playNib5;
  std::unique_ptr<CPenShapeObj> playNibImage5;
};

}  // namespace

std::unique_ptr<IRenderDocument> CreatePaperRenderDocument(TPaper** document) {
  std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
  // The event manager is checked once here because the adapter's methods dereference it without
  // asking again.
  if (!paper || paper->__getEventMngr() == nullptr) return nullptr;
  // The caller gets a plain pointer that stays valid as long as the returned object lives, since
  // moving the unique_ptr does not move the document. When creation fails, *document is not
  // written.
  if (document) *document = paper.get();
  // Nothing shows the document while a stroke plays, nor at all.
  paper->setStrokesUnwatched(true);
  paper->setReducedLevelsDeferred(true);
  return std::make_unique<CPaperRenderDocument>(std::move(paper));
}

// The caller keeps the document and must let it outlive the target, because the target's
// destructor still reaches into it to take its nibs out. A document without an event manager gives
// nullptr.
std::unique_ptr<CPaperPlayTarget> CreatePaperPlayTarget(TPaper& paper) {
  if (paper.__getEventMngr() == nullptr) return nullptr;
  return std::make_unique<CPaperRenderDocument>(paper);
}
