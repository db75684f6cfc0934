// A short painting session through the real document and its recorder: strokes along gentle
// waves with pressure that swells and fades, in the colours and brush sizes given. The sample
// generator, the round-trip test and the render benchmark paint with it.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "brush/pen_render5.h"
#include "brush/stroke.h"
#include "document/paper.h"

struct SSampleStroke {
  uint32_t colour;  // BGRA word, alpha ignored
  float width;      // brush diameter in pixels
  float x0, y0, x1, y1;
  float wave;       // amplitude of the wave across the line
};

// Sample strokes at random across a side x side canvas, the same for the same seed: the
// benchmarks paint their sessions with them. Widths are width plus up to widthRange more.
class CRandomSampleStrokes {
 public:
  explicit CRandomSampleStrokes(uint32_t seed) : seed_(seed) {}
  SSampleStroke next(float side, float width, float widthRange) {
    const uint32_t colour = seed_ & 0xFFFFFFu;
    const float w = widthRange > 0.0f ? width + widthRange * unit() : width;
    const float x0 = side * unit(), y0 = side * unit();
    const float x1 = side * unit(), y1 = side * unit();
    return {colour, w, x0, y0, x1, y1, 200.0f * unit()};
  }

 private:
  float unit() {
    seed_ = seed_ * 1103515245u + 12345u;
    return float((seed_ >> 8) % 10000) / 10000.0f;
  }
  uint32_t seed_;
};

// A new document of w x h at the newest paint level, as a painting window makes it, with the stroke
// as the document's stroke.
inline bool BeginSampleDocument(TPaper& paper, TStroke& stroke, const std::string& name, int32_t w,
                                int32_t h) {
  paper.setActiveStroke(&stroke);
  if (!paper.eventEditCreate(name, paper.getActiveFlow(), w, h, w, h, 72, false, false)) return false;
  return paper.startPaintModeKV5() && paper.switchPaintLevel(PAINT_LEVEL_kV5);
}

// One stroke of the given number of samples; false when the document refused it.
inline bool PaintSampleStroke(TPaper& paper, TStroke& stroke, const SSampleStroke& s, int samples) {
  stroke.SetDrawColor(s.colour & 0xFFFFFFu);
  stroke.SetPenWidth(s.width);
  SPenParam pen = paper.getPenRender5().PenParam();
  pen.radius = static_cast<int32_t>(s.width * 50.0f);  // 1/100 pixel
  paper.getPenRender5().changePenParam(pen);
  TFlowImage& flow = paper.getActiveFlow();
  const double kPi = 3.14159265358979323846;
  for (int i = 0; i < samples; ++i) {
    const double t = samples > 1 ? double(i) / double(samples - 1) : 0.0;
    const float x = float(s.x0 + (s.x1 - s.x0) * t);
    const float y = float(s.y0 + (s.y1 - s.y0) * t + s.wave * std::sin(t * 2.0 * kPi));
    const float p = float(0.25 + 0.75 * std::sin(t * kPi));
    const bool ok = i == 0 ? paper.eventStrokeBegin5(flow, stroke, x, y, p, true)
                           : paper.eventStrokeAdd5(flow, stroke, x, y, p, true);
    if (!ok) return false;
  }
  sBox box{0, 0, 0, 0};
  if (!paper.eventStrokeEnd5(flow, stroke, box, true)) return false;
  if (box.w > 0 && box.h > 0) paper.UpdateMergedImages(&box);
  return true;
}
