// A document stand-in for playback: layers are plain records, a stroke sample paints one pixel of
// the draw colour, and every command is logged, so that tests see what playback asked for.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "brush/stroke.h"
#include "tests/events/event_fixture.h"
#include "events/event_file.h"
#include "playback/render_mode_run.h"
#include "image/tmtc.h"

// One object serves both interfaces: fileDocument() returns *this, and playEventMngr() and
// eventMngr() hand out the same mngr, so the player and the file code work on one event stream.
// Tests load that stream, run the player and then read the public fields directly.
class FakePlayDoc : public IRenderDocument, public IEventFileDocument {
 public:
  CEventMngr mngr{nullptr};
  std::vector<SEvLayerState> layers;
  int32_t active = 0;
  sSize paper{0, 0};
  int32_t dpi = 0;
  bool canvas = true;
  uint32_t canvasColor = 0x00FFFFFF;
  uint32_t mixVersion = 0;
  ePaintLevel level = PAINT_LEVEL_kV2;
  TMTC image;
  std::vector<std::string> log;
  int samples = 0, strokes = 0, merges = 0;
  sBox strokeBox{0, 0, 0, 0};

  FakePlayDoc() { mngr.start(16, 16); }

  // ---- IEventPlayTarget ----
  bool eventEditCreate(int32_t pw, int32_t ph, int32_t lw, int32_t lh, int32_t d, bool shown, bool opaque) override {
    log.push_back("create");
    // The log entry above is written even when the size is refused, but nothing else has changed
    // by then. A side of 10000 passes and 10001 fails, and a layer size other than the paper size
    // fails too.
    if (pw <= 0 || ph <= 0 || pw > 10000 || ph > 10000 || lw != pw || lh != ph) return false;
    if (!image.Resize(pw, ph)) return false;
    for (int32_t y = 0; y < ph; ++y)
      for (int32_t x = 0; x < pw; ++x) image.pixelAt(x, y)->all = opaque ? 0xFFFFFFFFu : 0u;
    paper = {pw, ph};
    dpi = d;
    canvas = shown;
    // Replaces the whole stack by one layer with default state, so the active index has to return
    // to 0.
    layers.assign(1, SEvLayerState{});
    active = 0;
    return true;
  }
  bool EventEditPC(uint32_t color) override { canvasColor = color; log.push_back("paper colour"); return true; }
  bool switchVisCanvasColor(bool sw, bool, bool) override { canvas = sw; return true; }
  void setVramMixVersion(uint32_t v) override { mixVersion = v; }
  int32_t getLayerCount() const override { return int32_t(layers.size()); }
  int32_t ActiveLayer() const override { return active; }
  bool EventLayerActive(int32_t index) override {
    if (index < 0 || index >= getLayerCount()) return false;
    active = index;
    log.push_back("activate " + std::to_string(index));
    return true;
  }
  bool layerState(int32_t index, SEvLayerState& out) const override {
    if (index < 0 || index >= getLayerCount()) return false;
    out = layers[size_t(index)];
    return true;
  }
  bool isLayerSetMarker(int32_t index) const override {
    return layers[size_t(index)].layerType == ltSetBegin || layers[size_t(index)].layerType == ltSetEnd;
  }
  bool setLayerMaskProtected(int32_t index, bool locked) override {
    if (index < 0 || index >= getLayerCount()) return false;
    layers[size_t(index)].lockTransparent = locked;
    return true;
  }
  bool eventLayerAdd(int32_t index, int32_t, int32_t, uint8_t mode, uint8_t opacity, bool visible) override {
    // An index equal to the count is accepted and appends: with one layer, 1 adds at the end and 2
    // is refused. The new layer becomes the active one.
    if (index < 0 || index > getLayerCount()) return false;
    SEvLayerState s;
    s.blendMode = mode;
    s.opacity = opacity;
    s.visible = visible;
    layers.insert(layers.begin() + index, s);
    active = index;
    log.push_back("add " + std::to_string(index));
    return true;
  }
  bool EventLayerMode(int32_t i, uint8_t m) override { layers[size_t(i)].blendMode = m; log.push_back("mode"); return true; }
  bool EventLayerTrans(int32_t i, uint8_t o) override { layers[size_t(i)].opacity = o; log.push_back("opacity"); return true; }
  bool EventLayerVisible(int32_t i, bool v) override { layers[size_t(i)].visible = v; log.push_back("visible"); return true; }
  ePaintLevel getActPaintLevel() const override { return level; }
  bool switchPaintLevel(ePaintLevel l) override { level = l; return true; }
  // The first sample goes through strokeAdd(), so a stroke of 40 points counts 40 samples. The box
  // is emptied first, or a stroke that paints nothing would report the box of the one before.
  bool strokeBegin(int, TStroke& s, float x, float y, float p) override {
    ++strokes;
    strokeBox = {0, 0, 0, 0};
    return strokeAdd(5, s, x, y, p);
  }
  bool strokeAdd(int, TStroke& s, float x, float y, float) override {
    ++samples;
    const int32_t px = int32_t(x), py = int32_t(y);
    // A sample off the paper has been counted by now and still succeeds, so playback goes on; it
    // just paints nothing. The cast cuts towards zero, so x = -0.5 lands in column 0.
    if (px < 0 || py < 0 || px >= paper.x || py >= paper.y) return true;
    // Alpha is forced to full: a draw colour of 0x00123456 is stored as 0xFF123456.
    image.pixelAt(px, py)->all = s.DrawColor() | 0xFF000000u;
    // Each painted sample replaces the box, so strokeEnd() reports the last painted pixel, not the
    // extent of the stroke.
    strokeBox = {px, py, 1, 1};
    return true;
  }
  bool strokeEnd(int, TStroke&, sBox& updated) override {
    updated = strokeBox;
    log.push_back("stroke");
    return true;
  }
  void UpdateMergedImages(const sBox*) override { ++merges; }

  // ---- IRenderDocument ----
  CEventMngr& playEventMngr() override { return mngr; }
  void startPaintModeKV5() override { log.push_back("paint level 5"); }
  const TMTC* composedImage() override { return &image; }
  int32_t PaperDPI() const override { return dpi; }
  bool isVisCanvasColor() const override { return canvas; }
  uint32_t CanvasColor() const override { return canvasColor; }
  IEventFileDocument& fileDocument() override { return *this; }

  // ---- IEventFileDocument ----
  CEventMngr* eventMngr() override { return &mngr; }
  sSize paperSize() const override { return paper; }
  void disposeRedo() override {}
  int writeThumbnailChunk(TStream&, bool) override { return 1; }
};
