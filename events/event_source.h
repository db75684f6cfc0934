// What the recorder reads of the objects around it. The document (which reaches its stroke,
// renderers, stroke managers, tone manager and nib) implements this interface; the recorder only
// asks, compares with what it last wrote and writes what changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "events/event_records.h"
#include "image/geometry.h"
#include "base/modedef.h"

// Document state read by the basic status set.
struct SEvPaperState {
  uint32_t canvasColor = 0;     // m_canvascolor
  bool canvasColorVisible = true;  // bVisCanvasCol
  bool bgPatternVisible = false;   // bVisBGPat
  bool maskEnabled = false;        // bEnbMask
  sPos gradFx0{}, gradFx1{};       // getGradationFX, 16.16
  uint8_t gradType = 0, gradMap = 0, gradRep = 0;  // getGradType
  int32_t gradRepCnt = 0;
  int32_t activeLayer = 0;      // ActiveLayer
  int32_t activeMask = 0;       // getActiveMaskIndex
};

// State of the stroke (the palette's TStroke) read by the basic and pen status sets.
struct SEvStrokeState {
  uint32_t bgColor = 0;         // m_bgCol
  bool useTone = false;         // m_bUseTone
  bool useGradation = false;    // m_bUseGradation
  bool penIfSize = false, penIfTrans = false, penIfEdge = false;
  uint32_t drawColor = 0;       // m_drawColor
  uint8_t drawMode = 0;         // m_drawMode
  float opaque = 0;             // getOpaque
  float penWidth = 0, penMin = 0;
  float effect = 0, env = 0, speed = 0, gamma = 0;
  float spacing = 0;            // getPenSpacing
  uint8_t airMap = 0;           // m_abMap
  int32_t drawLayer = 0;        // the stroke's draw layer
};

// One layer as the layer status form reports it.
struct SEvLayerState {
  uint8_t blendMode = 0;        // TLayerMode
  uint8_t opacity = 255;
  bool visible = true, lockTransparent = false, clipped = false, ditherEnabled = false;
  uint8_t ditherAmount = 0;
  uint8_t layerType = 0;        // eLayerType
  uint32_t ditherRandom = 0;    // the val of the layer's dither random state
};

// The current pattern of the tone manager.
struct SEvToneSource {
  uint32_t serial = 0;
  uint8_t objType = 0;          // 0 pattern image, 1 generated tone
  bool negative = false;
  float density = 0;            // the tone's density word (generated tones)
  uint16_t zoom = 0;
  sPos ofs{};
  std::vector<uint8_t> itemRecord;  // the 72-byte tone-set item record of the tone manager
  std::u16string name;
  int32_t width = 0, height = 0;    // pattern image; pixels empty for a tone without image
  std::vector<uint8_t> pixels;
};

// The active nib object of the document.
struct SEvNibSource {
  uint32_t serial = 0;
  bool enabled = true;
  uint8_t shapeType = 0;        // 1 image nib
  uint16_t zoomRate = 100, zoomMin = 0, zoomMax = 0;
  int32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;  // 8-bit nib image, width x height
};

// The pen records of one brush engine generation, built from the live renderer and the stroke
// manager of that generation.
struct SEvPenEngineState {
  SEvPenMap map;
  SEvPenColor color;
  SEvPenParam param;
  SEvPenEngineAttr attr;
  SEvPenRenderMode renderMode;
  SEvPenRenderParam renderParam;
  SEvPenRenderOpt renderOpt;
  SEvPen4StrokeParam stroke4;   // engine 4
  SEvPen5StrokeParam stroke5;   // engine 5
};

class IEventRecordSource {
 public:
  virtual ~IEventRecordSource() = default;

  virtual ePaintLevel paintLevel() const = 0;
  virtual void paperState(SEvPaperState& out) const = 0;
  virtual void strokeState(SEvStrokeState& out) const = 0;
  // False for an invalid layer index.
  virtual bool layerState(int32_t index, SEvLayerState& out) const = 0;
  // False when the tone manager has no current pattern.
  virtual bool toneState(SEvToneSource& out) const = 0;
  // The main window's current gradient slot group as packed 24-byte sCRSlot records.
  virtual void gradSlotImage(std::vector<uint8_t>& out) const = 0;
  // engine 4 or 5.
  virtual void penEngineState(int engine, SEvPenEngineState& out) const = 0;
  // False when the document has no active nib object.
  virtual bool activeNib(SEvNibSource& out) const = 0;
};
