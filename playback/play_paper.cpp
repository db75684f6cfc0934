#include "playback/play_paper.h"

#include "brush/pen_shape.h"
#include "brush/stroke.h"
#include "image/channel.h"
#include "document/layer_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/paper_stroke.h"
#include "events/event_mngr.h"
#include "playback/play_pen.h"
#include "image/tmtc.h"

namespace {

class CPaperRenderDocument final : public IRenderDocument, public IEventFileDocument {
 public:
  explicit CPaperRenderDocument(std::unique_ptr<TPaper> p) : paper(std::move(p)) {
    playNib4.setData(nullptr, nullptr, nullptr);  // a standard nib, enabled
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
    if (!mm.chkIndex(mask)) return false;
    mm.setCurIndex(mask);
    return true;
  }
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
  bool setLayerMaskProtected(int32_t index, bool locked) override {
    CLayerData* ld = paper->getLayerData(index);
    if (ld == nullptr) return false;
    ld->setMaskProtected(locked);
    return true;
  }
  // The layer commands of the document arrive later; until then a recording that adds a layer
  // ends as an error instead of playing on with a different picture.
  bool eventLayerAdd(int32_t, int32_t, int32_t, uint8_t, uint8_t, bool) override { return false; }
  bool EventLayerMode(int32_t index, uint8_t mode) override {
    CLayerData* ld = paper->getLayerData(index);
    if (ld == nullptr) return false;
    ld->setMode(LayerModeFromStored(mode));
    return true;
  }
  bool EventLayerTrans(int32_t index, uint8_t opacity) override {
    CLayerData* ld = paper->getLayerData(index);
    if (ld == nullptr) return false;
    ld->setTrans(opacity);
    return true;
  }
  bool EventLayerVisible(int32_t index, bool visible) override {
    CLayerData* ld = paper->getLayerData(index);
    if (ld == nullptr) return false;
    ld->setVisible(visible);
    return true;
  }

  // ---- strokes ----
  ePaintLevel getActPaintLevel() const override { return paper->getActPaintLevel(); }
  bool switchPaintLevel(ePaintLevel level) override { return paper->switchPaintLevel(level); }
  bool strokeBegin(int engine, TStroke& s, float x, float y, float p) override {
    paper->setActiveStroke(&s);
    TFlowImage& flow = paper->getActiveFlow();
    switch (engine) {
      case 5: return paper->eventStrokeBegin5(flow, s, x, y, p, false);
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
  bool strokeAdd(int engine, TStroke& s, float x, float y, float p) override {
    TFlowImage& flow = paper->getActiveFlow();
    if (engine >= 5) return paper->eventStrokeAdd5(flow, s, x, y, p, false);
    if (engine == 4) return paper->eventStrokeAdd4(flow, s, x, y, p, false);
    return paper->EventStrokeAdd2(flow, s, x, y, p, false, nullptr);
  }
  bool strokeEnd(int engine, TStroke& s, sBox& updated) override {
    TFlowImage& flow = paper->getActiveFlow();
    if (engine >= 5) return paper->eventStrokeEnd5(flow, s, updated, false);
    if (engine == 4) return paper->eventStrokeEnd4(flow, s, updated, false);
    return paper->EventStrokeEnd(flow, s, updated, false);
  }
  bool applyPenStatus(uint8_t code) override {
    if (code >= 48 && code <= 60)
      return ApplyPen4Status(*paper->__getEventMngr(), code, paper->getPenRender4(), paper->getStrokeMngr4(), playNib4,
                             playNibImage4.get());
    if (code < 64 || code > 71) return true;
    return ApplyPen5Status(*paper->__getEventMngr(), code, paper->getPenRender5(), paper->getStrokeMngr5());
  }
  bool setPlayNibImage(int engine, int32_t w, int32_t h, const uint8_t* pixels, uint16_t zoom) override {
    if (engine != 4) return true;
    // A copy of the standard nib carrying the picture, its zoom and, for the recorder, a new serial.
    auto img = std::make_unique<CPenShapeObj>();
    if (!img->copy(playNib4)) return false;
    auto ch = std::make_unique<TChannel>(w, h);
    if (!ch->isEnable()) return false;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) *ch->seek(x, y) = pixels[size_t(y) * size_t(w) + size_t(x)];
    if (!img->attachImage(std::move(ch), false)) return false;
    img->changeZoom(zoom);
    playNibImage4 = std::move(img);
    return true;
  }
  void UpdateMergedImages(const sBox* box) override { paper->UpdateMergedImages(box); }

  // ---- render document ----
  CEventMngr& playEventMngr() override { return *paper->__getEventMngr(); }
  const TMTC* composedImage() override {
    paper->UpdateVRAM(true, true);
    return paper->GetVRAM();
  }
  int32_t PaperDPI() const override { return paper->PaperDPI(); }
  bool isVisCanvasColor() const override { return paper->isVisCanvasColor(); }
  uint32_t CanvasColor() const override { return paper->CanvasColor(); }
  IEventFileDocument& fileDocument() override { return *this; }

  // ---- event file ----
  CEventMngr* eventMngr() override { return paper->__getEventMngr(); }
  sSize paperSize() const override { return paper->PaperSize(); }
  void disposeRedo() override { paper->disposeRedo(); }
  int writeThumbnailChunk(TStream&, bool) override { return 1; }

 private:
  std::unique_ptr<TPaper> paper;
  // Nibs of the older engine's playback: the standard nib its records describe and the copy that
  // carries the nib picture met last.
  CPenShapeObj playNib4;
  std::unique_ptr<CPenShapeObj> playNibImage4;
};

}  // namespace

std::unique_ptr<IRenderDocument> CreatePaperRenderDocument(TPaper** document) {
  std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
  if (!paper || paper->__getEventMngr() == nullptr) return nullptr;
  if (document) *document = paper.get();
  return std::make_unique<CPaperRenderDocument>(std::move(paper));
}
