// What playback asks of the document it rebuilds. The document implements this small interface so
// that the player needs no view of the document's headers (the document in turn owns the event
// manager). Every command is called with recording and undo off. A command the document does not
// offer keeps the default, which refuses it: the step that needs it then fails as an error instead
// of playing on with a picture that differs from the recording.
#pragma once

#include <cstdint>
#include <string>

#include "events/event_source.h"
#include "playback/play_fill.h"
#include "playback/play_select.h"
#include "image/geometry.h"
#include "base/modedef.h"

class TStroke;
class TPaper;
class IFilterWindow;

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

  // ---- strokes ----
  virtual ePaintLevel getActPaintLevel() const = 0;
  virtual bool switchPaintLevel(ePaintLevel level) = 0;
  // The stroke of playback; its attributes are those the status records set. engine is 5 or 4 for
  // the float engines, 2 for the newer begin of the older engine and 0 for its oldest begin.
  virtual bool strokeBegin(int engine, TStroke& stroke, float x, float y, float p) = 0;
  virtual bool strokeAdd(int engine, TStroke& stroke, float x, float y, float p) = 0;
  // The box the whole stroke touched (empty when none).
  virtual bool strokeEnd(int engine, TStroke& stroke, sBox& updated) = 0;
  // Pen status record code of group 0 (44..75) just read into the manager's cached copy.
  virtual bool applyPenStatus(uint8_t code) { (void)code; return true; }
  // A nib image met in the stream became the current nib of the engine (4 or 5).
  virtual bool setPlayNibImage(int engine, int32_t w, int32_t h, const uint8_t* pixels, uint16_t zoom) {
    (void)engine, (void)w, (void)h, (void)pixels, (void)zoom;
    return true;
  }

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
