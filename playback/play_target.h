// What playback asks of the document it rebuilds. The document implements this small interface so
// that the player needs no view of the document's headers (the document in turn owns the event
// manager). Every command is called with recording and undo off. A command the document does not
// offer keeps the default, which refuses it: the step that needs it then fails as an error instead
// of playing on with a picture that differs from the recording.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "events/event_source.h"
#include "playback/play_fill.h"
#include "playback/play_select.h"
#include "image/geometry.h"
#include "base/modedef.h"

class CToneMngr;
class TStroke;
class TPaper;
class IFilterWindow;
class TEditTextData;

class IEventPlayTarget {
 public:
  virtual ~IEventPlayTarget() = default;

  // ---- document (group 2) ----
  // A new document of the paper size with one layer of layerW x layerH; dpi 0 leaves the default.
  virtual bool eventEditCreate(int32_t paperW, int32_t paperH, int32_t layerW, int32_t layerH, int32_t dpi,
                               bool canvasShown, bool opaqueLayer) = 0;
  virtual void setInitialRuler() {}
  virtual bool EventEditPC(uint32_t color) = 0;
  virtual bool switchVisCanvasColor(bool sw, bool bg, bool updt) = 0;
  virtual void setVramMixVersion(uint32_t version) = 0;
  virtual void setGradationFX(const sPos& p0, const sPos& p1) { (void)p0, (void)p1; }
  virtual void setGradType(uint8_t kind, uint8_t map, uint8_t rep, int32_t repCnt) {
    (void)kind, (void)map, (void)rep, (void)repCnt;
  }
  virtual bool eventMaskEnable(bool sw) { return !sw; }
  // Document commands of group 2 without a handler of their own (payload as recorded).
  virtual bool documentCommand(uint8_t code, const uint8_t* payload, uint32_t len) {
    (void)code, (void)payload, (void)len;
    return false;
  }

  // ---- layers (groups 4, 5, 7) ----
  virtual int32_t getLayerCount() const = 0;
  virtual int32_t ActiveLayer() const = 0;
  virtual int32_t ActiveMask() const { return 0; }
  virtual int32_t getMaskCount() const { return 1; }
  virtual bool EventLayerActive(int32_t index) = 0;
  virtual bool eventSelectActivate(int32_t mask) { return mask == ActiveMask(); }
  // False for an index the document does not have.
  virtual bool layerState(int32_t index, SEvLayerState& out) const = 0;
  virtual bool isLayerSetMarker(int32_t index) const { (void)index; return false; }
  virtual bool setLayerMaskProtected(int32_t index, bool locked) = 0;
  virtual bool eventLayerAdd(int32_t index, int32_t w, int32_t h, uint8_t mode, uint8_t opacity, bool visible) = 0;
  virtual bool eventLayerAddEx(int32_t index, int32_t w, int32_t h, uint8_t mode, uint8_t opacity, uint32_t color,
                               const std::u16string& name, bool visible) {
    (void)color, (void)name;
    return eventLayerAdd(index, w, h, mode, opacity, visible);
  }
  virtual bool EventLayerMode(int32_t index, uint8_t mode) { (void)index, (void)mode; return false; }
  virtual bool EventLayerTrans(int32_t index, uint8_t opacity) { (void)index, (void)opacity; return false; }
  virtual bool EventLayerVisible(int32_t index, bool visible) { (void)index, (void)visible; return false; }
  virtual bool eventLayerClipping(int32_t index) { (void)index; return false; }
  virtual bool eventLayerDither(int32_t index, bool enabled, uint8_t amount, uint32_t state, uint8_t layerType) {
    (void)index, (void)enabled, (void)amount, (void)state, (void)layerType;
    return false;
  }
  virtual bool eventLayerName(int32_t index, const std::u16string& name) { (void)index, (void)name; return false; }
  // Layer, layer-group and layer-set commands without a handler of their own.
  virtual bool layerCommand(uint8_t group, uint8_t code, const uint8_t* payload, uint32_t len) {
    (void)group, (void)code, (void)payload, (void)len;
    return false;
  }

  // ---- layer commands (groups 2, 4, 5, 7, 12) ----
  // The document's layer commands with recording and undo off; each answers the command's result.
  // Indexes come from the stream: the commands themselves refuse what the stack does not hold.
  virtual bool eventBindLayerAll(bool tp, int32_t ver) { (void)tp, (void)ver; return false; }
  virtual bool eventAllVisibleLayerMerge(bool fillCanvas, uint32_t version) { (void)fillCanvas, (void)version; return false; }
  virtual bool eventLayerVisAll(int32_t idx, bool vis) { (void)idx, (void)vis; return false; }
  virtual bool eventLayerVisOnly(int32_t idx) { (void)idx; return false; }
  virtual bool eventLayerVisFlip(int32_t idx) { (void)idx; return false; }
  virtual bool EventLayerDelete(int32_t idx) { (void)idx; return false; }
  virtual bool EventLayerClear(int32_t idx) { (void)idx; return false; }
  virtual bool eventLayerCopy(int32_t idx) { (void)idx; return false; }
  virtual bool EventLayerInsert(int32_t src, int32_t dst) { (void)src, (void)dst; return false; }
  virtual bool EventLayerCombLower(int32_t idx) { (void)idx; return false; }
  virtual bool eventLayerCutOutside(int32_t idx) { (void)idx; return false; }
  virtual bool eventLayerBindBelow(int32_t idx, uint32_t ver) { (void)idx, (void)ver; return false; }
  virtual bool eventLayerBindBelowEx(int32_t idx, uint32_t ver) { (void)idx, (void)ver; return false; }
  virtual bool eventLayerMove(int32_t idx, int32_t dx, int32_t dy) { (void)idx, (void)dx, (void)dy; return false; }
  virtual bool eventLayerMoveEx(int32_t idx, int32_t t, int32_t dx, int32_t dy, int32_t ver) {
    (void)idx, (void)t, (void)dx, (void)dy, (void)ver;
    return false;
  }
  virtual bool eventLayerMoveEx2(int32_t idx, int32_t x, int32_t y, bool moveMask) {
    (void)idx, (void)x, (void)y, (void)moveMask;
    return false;
  }
  virtual bool eventLayerSelectMove(int32_t idx, int32_t midx, const sPos& ofs) { (void)idx, (void)midx, (void)ofs; return false; }
  virtual bool eventLayerSelectMoveEx(int32_t idx, int32_t midx, int32_t t, const sPos& ofs) {
    (void)idx, (void)midx, (void)t, (void)ofs;
    return false;
  }
  virtual bool eventLayerMaskProtected(int32_t idx, bool locked) { return setLayerMaskProtected(idx, locked); }
  virtual bool eventReleaseClippingGroup(int32_t idx) { (void)idx; return false; }
  virtual bool eventBindClippingGroup(int32_t idx) { (void)idx; return false; }
  virtual bool eventBindClippingGroupEx(int32_t idx, uint32_t ver) { (void)idx, (void)ver; return false; }
  virtual bool eventLayerLink(int32_t primary, int32_t secondary) { (void)primary, (void)secondary; return false; }
  virtual bool eventLayerLinkMove(int32_t idx, const sPos& ofs) { (void)idx, (void)ofs; return false; }
  virtual bool eventLayerLinkSelectMove(int32_t idx, int32_t midx, const sPos& ofs) { (void)idx, (void)midx, (void)ofs; return false; }
  virtual bool eventTextMove(int32_t idx, int32_t dx, int32_t dy) { (void)idx, (void)dx, (void)dy; return false; }
  // One byte per stack entry.
  virtual bool EventLayersVisible(bool visible, const std::vector<uint8_t>& targets) { (void)visible, (void)targets; return false; }
  virtual bool eventLayerGroup(int32_t idx, bool in) { (void)idx, (void)in; return false; }
  virtual bool eventLayerGroupDelete(int32_t idx) { (void)idx; return false; }
  virtual bool eventLayerGroupInsert(int32_t src, int32_t cnt, int32_t dst) { (void)src, (void)cnt, (void)dst; return false; }
  virtual bool eventLayerGroupBind(int32_t idx, int32_t cnt) { (void)idx, (void)cnt; return false; }
  virtual bool eventGroupDelLayers(int32_t idx, int32_t cnt) { (void)idx, (void)cnt; return false; }
  virtual bool eventLayerGroupVisible(int32_t idx, int32_t cnt, bool vis) { (void)idx, (void)cnt, (void)vis; return false; }
  virtual bool eventLayerGroupMove(int32_t idx, int32_t cnt, const sPos& ofs) { (void)idx, (void)cnt, (void)ofs; return false; }
  virtual bool eventLayerGroupSelectMove(int32_t idx, int32_t midx, int32_t cnt, const sPos& ofs) {
    (void)idx, (void)midx, (void)cnt, (void)ofs;
    return false;
  }
  virtual bool eventLayersetCreate(int32_t idx, uint8_t mode, const std::u16string& caption) {
    (void)idx, (void)mode, (void)caption;
    return false;
  }
  virtual bool eventLayersetInsert(int32_t src, int32_t dst) { (void)src, (void)dst; return false; }
  virtual bool eventLayersetDelete(int32_t idx) { (void)idx; return false; }
  virtual bool eventLayersetMerge(int32_t idx, uint32_t ver) { (void)idx, (void)ver; return false; }
  virtual bool eventLayersetDuplicate(int32_t idx, bool changeCaption) { (void)idx, (void)changeCaption; return false; }
  // A recorded image packet of group 12: w x h pixels in row order, the 72-byte layer header
  // (nullptr when none) and the name.
  struct SPlayImage {
    int32_t target = 0, width = 0, height = 0;
    const uint32_t* pixels = nullptr;
    const uint8_t* layerHeader = nullptr;
    std::u16string name;
  };
  virtual bool playImagePacket(uint8_t code, const SPlayImage& img) { (void)code, (void)img; return false; }

  // ---- image commands and free transforms (groups 2, 4 and 10) ----
  // The document's image commands with recording and undo off. cmd: 0 mirror, 1 flip, 2 half
  // turn, 3 colour inversion. form: the resolution event's code (3 Old, 9 HQ, 12 HQ2).
  virtual bool eventEditResize(int32_t w, int32_t h, uint8_t place, int32_t ver) { (void)w, (void)h, (void)place, (void)ver; return false; }
  virtual bool eventEditResolution(uint8_t form, int32_t w, int32_t h, int32_t ver) { (void)form, (void)w, (void)h, (void)ver; return false; }
  virtual bool EventEditRotate(bool right) { (void)right; return false; }
  virtual bool eventEditCrop(int32_t idx, const sBox& box, int32_t ver) { (void)idx, (void)box, (void)ver; return false; }
  virtual bool eventVisLayerCmd(uint8_t cmd) { (void)cmd; return false; }
  virtual bool eventAllLayerCmd(uint8_t cmd) { (void)cmd; return false; }
  virtual bool eventLayerCmd(int32_t idx, uint8_t cmd) { (void)idx, (void)cmd; return false; }
  virtual bool eventLayerCmdEx(int32_t idx, int32_t midx, uint8_t cmd, bool noprt) {
    (void)idx, (void)midx, (void)cmd, (void)noprt;
    return false;
  }
  virtual bool eventLayerRotate90(int32_t idx, bool right) { (void)idx, (void)right; return false; }
  // second: the forms that weight colour by alpha (codes 40 and 41).
  virtual bool eventLayerRotate(int32_t idx, float deg, bool second) { (void)idx, (void)deg, (void)second; return false; }
  virtual bool eventLayerZoom(int32_t idx, int32_t w, int32_t h, bool second) { (void)idx, (void)w, (void)h, (void)second; return false; }
  // The older four-corner form (code 32 the selection, 56 the layer, 57 both) and the newer one.
  virtual bool eventFreeTransform(const sFPos corners[4], bool simple, uint8_t code) { (void)corners, (void)simple, (void)code; return false; }
  virtual bool eventFreeTransformEx(uint8_t mode, const std::vector<sFPos>& points, bool simple, uint8_t transTarget,
                                    uint8_t antiAlias, uint16_t perspective) {
    (void)mode, (void)points, (void)simple, (void)transTarget, (void)antiAlias, (void)perspective;
    return false;
  }

  // ---- rulers (group 14) ----
  // Ruler commands with recording and undo off; kind 1-5 as the ruler types.
  virtual bool eventCreateRuler(int32_t kind, const sRect& r, const std::u16string& title) {
    (void)kind, (void)r, (void)title;
    return false;
  }
  virtual bool eventRulerDuplicate(int32_t idx) { (void)idx; return false; }
  virtual bool eventRulerRemove(int32_t idx) { (void)idx; return false; }
  virtual bool eventRulerMove(int32_t from, int32_t to) { (void)from, (void)to; return false; }
  virtual bool eventRulerActivate(int32_t idx, bool visible) { (void)idx, (void)visible; return false; }
  virtual bool eventRulerChangeName(int32_t idx, const std::u16string& name) { (void)idx, (void)name; return false; }
  virtual bool eventRulerChangeDens(int32_t idx, uint8_t dens) { (void)idx, (void)dens; return false; }
  virtual bool eventRulerVisible(int32_t idx, bool visible) { (void)idx, (void)visible; return false; }
  virtual bool hasRuler(int32_t idx) const { (void)idx; return false; }
  virtual bool eventPersMove(int32_t idx, int32_t vanishIdx, int32_t cmd, const sFPos& pos) {
    (void)idx, (void)vanishIdx, (void)cmd, (void)pos;
    return false;
  }
  virtual bool eventPersMoveFloor(int32_t idx, int32_t cmd, const sFPos floor[4]) { (void)idx, (void)cmd, (void)floor; return false; }
  virtual bool eventPersRot(int32_t idx, float angle) { (void)idx, (void)angle; return false; }
  // Colours and visibility of eye level, vanishing points 1-3, floor and the two walls.
  virtual bool eventPersOption(int32_t idx, const uint32_t colors[7], const bool visible[7]) {
    (void)idx, (void)colors, (void)visible;
    return false;
  }
  virtual bool eventParallelRulerEdit(int32_t idx, float angle) { (void)idx, (void)angle; return false; }
  virtual bool eventParallelChangeOption(int32_t idx, uint32_t col, uint16_t dens, uint16_t space) {
    (void)idx, (void)col, (void)dens, (void)space;
    return false;
  }
  virtual bool eventRadiantRulerMove(int32_t idx, const sFPos& pos) { (void)idx, (void)pos; return false; }
  virtual bool eventRadiantChangeOption(int32_t idx, uint32_t col, uint16_t dens, uint16_t space) {
    (void)idx, (void)col, (void)dens, (void)space;
    return false;
  }
  // ---- text layers ----
  // Layer index becomes a text layer.
  virtual bool setTextLayer(int32_t index) { (void)index; return false; }
  // Resets the text of layer index and makes its text list (its selection text list with mask)
  // with the recorded alignment and direction; false for a missing layer.
  virtual bool initTextList(int32_t index, bool mask, uint8_t align, bool vert) {
    (void)index, (void)mask, (void)align, (void)vert;
    return false;
  }
  // Cells in that list; -1 when the layer or the list is missing.
  virtual int32_t textCount(int32_t index, bool mask) const { (void)index, (void)mask; return -1; }
  virtual bool eventAddText(int32_t index, std::unique_ptr<TEditTextData> cell, bool mask) {
    (void)index, (void)cell, (void)mask;
    return false;
  }
  // Draws the collected list of layer index at pos within box, its cells rendered from their
  // stored outlines.
  virtual bool eventDrawText(int32_t index, bool mask, const sPos& pos, const sBox& box) {
    (void)index, (void)mask, (void)pos, (void)box;
    return false;
  }
  virtual bool eventRasterizeText(int32_t index) { (void)index; return false; }

  // ---- strokes ----
  virtual ePaintLevel getActPaintLevel() const = 0;
  virtual bool switchPaintLevel(ePaintLevel level) = 0;
  // The stroke of playback; its attributes are those the status records set. engine is 5 or 4 for
  // the float engines, 2 for the newer begin of the older engine and 0 for its oldest begin.
  virtual bool strokeBegin(int engine, TStroke& stroke, float x, float y, float p) = 0;
  virtual bool strokeAdd(int engine, TStroke& stroke, float x, float y, float p) = 0;
  // The box the whole stroke touched (empty when none).
  virtual bool strokeEnd(int engine, TStroke& stroke, sBox& updated) = 0;
  // A stroke drawn as a shape begins (its points straight as recorded: linear and unsmoothed on the
  // newest engine, raw on the older ones) or ends (the older engines average their points again).
  virtual void shapeStroke(bool begin) { (void)begin; }
  // Pen status record code of group 0 (44..75) just read into the manager's cached copy.
  virtual bool applyPenStatus(uint8_t code) { (void)code; return true; }
  // A nib image met in the stream became the current nib of the engine (4 or 5).
  virtual bool setPlayNibImage(int engine, int32_t w, int32_t h, const uint8_t* pixels, uint16_t zoom) {
    (void)engine, (void)w, (void)h, (void)pixels, (void)zoom;
    return true;
  }

  // The tones and patterns of the recording, which the document's strokes and fills paint
  // through while it plays (nullptr when playback ends).
  virtual void bindPlayTones(const CToneMngr* tones) { (void)tones; }
  // The player's stroke is about to go: the document keeps no pointer to it.
  virtual void releaseStroke(const TStroke& stroke) { (void)stroke; }

  // ---- filters (groups 32 to 35 and 38) ----
  // The document the filter replay commands run on; a target without one refuses filter events.
  virtual TPaper* filterPaper() { return nullptr; }
  // Its window, nullptr when it has none (render mode).
  virtual IFilterWindow* filterWindow() { return nullptr; }

  // ---- selections (groups 10 and 13) ----
  virtual bool selectCommand(const SEvSelectCmd& cmd) { (void)cmd; return false; }
  virtual bool selectImage(const SEvSelectImage& img) { (void)img; return false; }

  // ---- fills (group 6, group 13 codes 0 to 5, the alpha, cut and split commands) ----
  // stroke: the play stroke, whose colour, opacity and switches the fills paint with.
  virtual bool fillCommand(const SEvFillCmd& cmd, TStroke& stroke) { (void)cmd, (void)stroke; return false; }
  virtual bool fillImage(const SEvFillImage& img, TStroke& stroke) { (void)img, (void)stroke; return false; }

  // ---- compositing ----
  // Brings the merged images up to date inside box (nullptr: the whole paper).
  virtual void UpdateMergedImages(const sBox* box) = 0;
};
