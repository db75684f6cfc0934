// Records carried by packets of the drawing-event stream. Each has its stored size and one writer
// and one reader that go field by field (little-endian, packed).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/byte_fields.h"
#include "aids/win_records.h"
#include "image/geometry.h"
#include "base/pixel.h"

// The two-byte packet header.
struct SEventHdr {
  uint8_t group = 0;
  uint8_t code = 0;
};

// The low three bytes of a colour word (blue in the low byte) as stored.
inline sBGR BGRFromColor(uint32_t c) {
  return {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16)};
}

#define KV_EV_RECORD(size)              \
  static constexpr size_t kSize = size; \
  void write(EvWriter& w) const;        \
  void read(EvReader& r)

struct SEvAppStat { KV_EV_RECORD(12);
  uint16_t verMajor = 0, verMinor = 0, extFlags = 0, resv0 = 0;
  int32_t resv1 = 0;
};
struct SEvPaperColor { KV_EV_RECORD(4);
  sBGR color{};
  uint8_t pad = 0;
};
struct SEvBgColor { KV_EV_RECORD(4);
  sBGR color{};
  uint8_t flags = 0;  // bit 0 canvas colour hidden, bit 1 background pattern shown
};
struct SEvGradPos { KV_EV_RECORD(16);
  sPos fxpos0{}, fxpos1{};  // 16.16 fixed point
};
struct SEvGradType { KV_EV_RECORD(12);
  uint8_t kind = 0, map = 0, rep = 0, res0 = 0;
  uint16_t repCnt = 0, slotlen = 0;
  uint32_t res2 = 0;
};
struct SEvTrgtObj { KV_EV_RECORD(4);
  uint16_t layer = 0, select = 0;
};
struct SEvFlags { KV_EV_RECORD(2);
  uint16_t flags = 0;
};
using SEvPenFlags = SEvFlags;
struct SEvPenAttr { KV_EV_RECORD(8);
  sBGR color{};
  uint8_t mode = 0;
  float opaque = 0;
};
struct SEvPenSize { KV_EV_RECORD(8);
  float size = 0, min = 0;
};
struct SEvPenEffect { KV_EV_RECORD(22);
  float effect = 0, env = 0, speed = 0, gamma = 0, space = 0;
  uint8_t gradmap = 0, pad1 = 0;
};
struct SEvFontAttrA { KV_EV_RECORD(68);
  LOGFONTA lfont;
  uint16_t spacing = 0, leading = 0, resv0 = 0, resv1 = 0;
};
struct SEvFontAttr { KV_EV_RECORD(100);
  LOGFONTW lfont;
  uint16_t spacing = 0, leading = 0, resv0 = 0, resv1 = 0;
};
struct SEvToneID { KV_EV_RECORD(20);
  uint32_t serial = 0;
  uint8_t objType = 0, flags = 0;  // flags: bit 0 negative, bit 1 tone kind
  float d = 0;
  uint16_t zoom = 0;
  sPos ofs{};
};
struct SEvPenShapeID { KV_EV_RECORD(24);
  uint32_t serial = 0;
  uint16_t flags = 0, zoom = 0, resv0 = 0, resv1 = 0;
  uint32_t resv2 = 0;
  int32_t imgW = 0, imgH = 0;
};
using SEvPen4ShapeID = SEvPenShapeID;
using SEvPen5ShapeID = SEvPenShapeID;
struct SEvTextData { KV_EV_RECORD(12);
  uint16_t idx = 0, length = 0;
  uint8_t align = 0, vert = 0, mask = 0;
  uint16_t resv0 = 0, resv1 = 0;
  uint8_t resv2 = 0;
};
struct SEvPenMap { KV_EV_RECORD(8);
  uint16_t mapType = 0, flatRate = 0, addRate = 0, resv = 0;
};
struct SEvPenColor { KV_EV_RECORD(8);
  uint32_t fgCol = 0, bgCol = 0;
};
struct SEvPenParam { KV_EV_RECORD(12);
  uint16_t radius = 0, radiusMin = 0, flatRate = 0, degree = 0;
  uint8_t shapeType = 0, resv0 = 0;
  uint16_t resv1 = 0;
};
struct SEvPenEngineAttr { KV_EV_RECORD(12);
  int32_t antiOff = 0;
  uint16_t resv[4] = {};
};
struct SEvPenRenderMode { KV_EV_RECORD(8);
  uint8_t flags = 0, renderMode = 0, subRenderMode = 0, shapeMode = 0;
  uint16_t resv1 = 0, resv2 = 0;
};
struct SEvPenRenderParam { KV_EV_RECORD(16);
  uint32_t param1 = 0, param2 = 0, param3 = 0, resv0 = 0;
};
struct SEvPenRenderOpt { KV_EV_RECORD(4);
  uint16_t flags = 0, resv = 0;
};
struct SEvPen4StrokeParam { KV_EV_RECORD(16);
  uint16_t flags = 0, opaque = 0, resv0 = 0, prsGamma = 0, spacing = 0, everyFreqR = 0,
           highDensityR = 0, resv1 = 0;
};
struct SEvPen5StrokeParam { KV_EV_RECORD(32);
  uint16_t flags = 0, opaque = 0, version = 0, prsGamma = 0, spacing = 0, everyFreqR = 0,
           highDensityR = 0;
  uint8_t smooth = 0, interpolateType = 0;
  uint32_t resv2 = 0, resv3 = 0, resv4 = 0, resv5 = 0;
};
using SEvPen4Map = SEvPenMap;
using SEvPen5Map = SEvPenMap;
using SEvPen4Color = SEvPenColor;
using SEvPen5Color = SEvPenColor;
using SEvPen4Param = SEvPenParam;
using SEvPen5Param = SEvPenParam;
using SEvPen4Attr = SEvPenEngineAttr;
using SEvPen5Attr = SEvPenEngineAttr;
using SEvPen4RenderMode = SEvPenRenderMode;
using SEvPen5RenderMode = SEvPenRenderMode;
using SEvPen4RenderParam = SEvPenRenderParam;
using SEvPen5RenderParam = SEvPenRenderParam;
using SEvPen4RenderOpt = SEvPenRenderOpt;
using SEvPen5RenderOpt = SEvPenRenderOpt;

struct SEvRulerAttr { KV_EV_RECORD(10);
  uint16_t index = 0, rulerType = 0;
  uint8_t dens = 0, visible = 0;
  uint16_t resv0 = 0, resv1 = 0;
};
struct SEvInfoSysTime { KV_EV_RECORD(16);
  SYSTEMTIME time;
};
struct SEvStrokeTarget { KV_EV_RECORD(4);
  uint16_t layer = 0, select = 0;
};
struct SEvFilterComplex { KV_EV_RECORD(50);
  uint16_t layer = 0, select = 0, allLen = 0, count = 0, eachLen = 0;
  uint32_t resv0 = 0, resv1 = 0;
  uint32_t data[8] = {};
};
struct SEvTextOutLineData { KV_EV_RECORD(16);
  sFPos startPoint{}, endPoint{};
};
// One sample of a stroke: 12 bytes.
struct SEvStrokePoint { KV_EV_RECORD(12);
  float x = 0, y = 0, pressure = 0;
};

// Character record (0, 47) without its outline: 234 bytes.
struct SEvCharRecord { KV_EV_RECORD(234);
  uint16_t ch = 0;
  uint8_t faceLen = 0;
  char face[124] = {};  // ANSI face name, faceLen bytes used
  uint16_t charSet = 0, pointSize = 0;
  TEXTMETRICW tm;
  GLYPHMETRICS gm;
  int32_t kerning = 0, leading = 0;
  uint32_t style = 0, color = 0;
  uint16_t outlineBytes = 0;  // n: bytes of outline segments that follow (16 each)
};

#undef KV_EV_RECORD

template <class T>
std::vector<uint8_t> EncodeRecord(const T& rec) {
  std::vector<uint8_t> out;
  out.reserve(T::kSize);
  EvWriter w(out);
  rec.write(w);
  assert(out.size() == T::kSize);
  return out;
}

// Encodes into a caller's buffer, reusing its memory.
template <class T>
void EncodeRecordInto(const T& rec, std::vector<uint8_t>& out) {
  out.clear();
  EvWriter w(out);
  rec.write(w);
  assert(out.size() == T::kSize);
}

template <class T>
bool DecodeRecord(const void* p, size_t n, T& rec) {
  EvReader r(p, n);
  rec.read(r);
  return r.ok();
}

// Gradient type record from the gradient attributes (kind, map, repetition, repeat count); the
// gradient-type status record uses slot length 0, the gradient group the slot image's size.
void InitEvGradType(SEvGradType& out, uint8_t gradType, uint8_t gradMap, uint8_t gradRep,
                    int32_t gradRepCnt, uint16_t slotlen);

// Complex-filter record; allLen is the 16-bit product as stored.
void InitEvFilterComplex(SEvFilterComplex& out, uint16_t layer, uint16_t select, uint16_t eachLen,
                         uint16_t count);
