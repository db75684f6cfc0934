/*
 * Replays cached pen status records into a live renderer, stroke manager and nib objects. For each
 * engine a switch on the status code reads the matching record from the event manager, builds the
 * engine's own struct from it and hands that over. Map, parameter and attribute records go to the
 * nibs as well as the renderer, so the standard nib and the picture nib stay in step. Which of the
 * two a stroke uses is decided separately, from the cached shape type and whether a usable picture
 * nib exists.
 */
#include "playback/play_pen.h"

#include "brush/pen_render.h"
#include "brush/pen_render5.h"
#include "brush/pen_shape.h"
#include "brush/stroke_mngr.h"
#include "brush/stroke_mngr5.h"
#include "events/event_mngr.h"
#include "image/channel.h"

namespace {

// A nib record goes to the standard nib and to the picture nib alike.
void ToNibs(CPenShapeObj* nib, CPenShapeObj* nibImage, const SGradeMapParam* g, const SPenParam* p,
            const SPenAttr* a) {
  // Callers fill one of the three records and pass null for the other two. Either nib may be
  // absent.
  if (nib != nullptr) nib->setData(g, p, a);
  if (nibImage != nullptr) nibImage->setDataOnly(g, p, a);
}

// Falls back to the standard nib unless every condition holds, so the result is never null.
// paramValid is tested first because the cached shape type counts only once a parameter record has
// been met. The pointer is borrowed from the caller's nibs.
CPenShapeObj* PlayShapeObj(bool paramValid, uint16_t shapeType, CPenShapeObj& nib, CPenShapeObj* nibImage) {
  if (paramValid && shapeType != 0 && nibImage != nullptr && nibImage->isEnable() && nibImage->hasImage())
    return nibImage;
  return &nib;
}

}  // namespace

// Values come from the cache in m, not from an argument, so the record must be stored there before
// this call. The result says only whether the code is known, not whether anything changed.
bool ApplyPen5Status(const CEventMngr& m, uint8_t code, CPenRender5& render,
                     CStrokeMngr5& strokeMngr, CPenShapeObj* nib, CPenShapeObj* nibImage) {
  switch (code) {
    case 64: {
      SGradeMapParam g;
      g.mapType = static_cast<uint8_t>(m.pen5Map.mapType);
      g.flatRate = m.pen5Map.flatRate;
      g.addRate = m.pen5Map.addRate;
      ToNibs(nib, nibImage, &g, nullptr, nullptr);
      render.changeGradeParam(g);
      return true;
    }
    // Nothing is applied, but true keeps these codes apart from unknown ones.
    case 65: case 70: return true;
    case 66: {
      SPenParam p;
      p.radius = m.pen5Param.radius;
      p.radiusMin = m.pen5Param.radiusMin;
      p.flatRate = m.pen5Param.flatRate;
      p.degree = m.pen5Param.degree;
      ToNibs(nib, nibImage, nullptr, &p, nullptr);
      render.changePenParam(p);
      return true;
    }
    case 67: {
      SPenAttr a;
      a.antiOff = m.pen5Attr.antiOff;
      ToNibs(nib, nibImage, nullptr, nullptr, &a);
      render.changePenAttr(a);
      return true;
    }
    case 68: {
      // Only the mode fields are filled here; the three render parameters travel under code 69.
      SPenRenderAttr a;
      a.renderVersion = 0;
      a.renderType = m.pen5RenderMode.flags;
      a.renderMode = m.pen5RenderMode.renderMode;
      a.subRenderMode = m.pen5RenderMode.subRenderMode;
      a.shapeMode = m.pen5RenderMode.shapeMode;
      render.changeRenderMode(a);
      return true;
    }
    case 69: {
      SPenRenderAttr a;
      a.param1.all = static_cast<int32_t>(m.pen5RenderParam.param1);
      a.param2.all = static_cast<int32_t>(m.pen5RenderParam.param2);
      a.param3.all = static_cast<int32_t>(m.pen5RenderParam.param3);
      render.changeRenderParam(a, 7);
      return true;
    }
    case 71: {
      const SEvPen5StrokeParam& r = m.pen5StrokeParam;
      // Fields the record does not carry keep the manager's values, which a fresh document shares
      // with the one that recorded.
      SStrokeParam s;
      strokeMngr.getParam(s);
      // Bit 0 switches pressure on radius and bit 1 pressure on opacity: flags 2 gives opacity
      // only, flags 3 gives both.
      s.enbPrsRadius = (r.flags & 1) != 0;
      s.enbPrsOpaque = (r.flags & 2) != 0;
      s.opaque = r.opaque;
      s.prsGamma = r.prsGamma;
      s.spacing = r.spacing;
      s.everyFreqR = r.everyFreqR;
      s.highDensityR = r.highDensityR;
      s.smooth = r.smooth;
      s.interpolateType = r.interpolateType;
      s.strokeVersion = r.version;
      strokeMngr.setParam(s);
      return true;
    }
    default: return false;
  }
}

bool ApplyPen4Status(const CEventMngr& m, uint8_t code, CPenRender& render, CStrokeMngr& strokeMngr,
                     CPenShapeObj& nib, CPenShapeObj* nibImage) {
  switch (code) {
    case 48: {
      SGradeMapParam g;
      g.mapType = static_cast<uint8_t>(m.pen4Map.mapType);
      g.flatRate = m.pen4Map.flatRate;
      g.addRate = m.pen4Map.addRate;
      // The standard nib is a reference here and needs no null test, unlike the picture nib.
      nib.setData(&g, nullptr, nullptr);
      if (nibImage != nullptr) nibImage->setDataOnly(&g, nullptr, nullptr);
      render.changeGradeParam(g);
      return true;
    }
    case 50: case 58: return true;
    case 52: {
      SPenParam p;
      p.radius = m.pen4Param.radius;
      p.radiusMin = m.pen4Param.radiusMin;
      p.flatRate = m.pen4Param.flatRate;
      p.degree = m.pen4Param.degree;
      nib.setData(nullptr, &p, nullptr);
      if (nibImage != nullptr) nibImage->setDataOnly(nullptr, &p, nullptr);
      render.changePenParam(p);
      return true;
    }
    case 53: {
      SPenAttr a;
      a.antiOff = m.pen4Attr.antiOff;
      nib.setData(nullptr, nullptr, &a);
      if (nibImage != nullptr) nibImage->setDataOnly(nullptr, nullptr, &a);
      render.changePenAttr(a);
      return true;
    }
    case 56: {
      SPenRenderAttr a;
      a.renderVersion = 0;
      a.renderType = m.pen4RenderMode.flags;
      a.renderMode = m.pen4RenderMode.renderMode;
      a.subRenderMode = m.pen4RenderMode.subRenderMode;
      a.shapeMode = m.pen4RenderMode.shapeMode;
      render.changeRenderMode(a);
      return true;
    }
    case 57: {
      SPenRenderAttr a;
      a.param1.all = m.pen4RenderParam.param1;
      a.param2.all = m.pen4RenderParam.param2;
      a.param3.all = m.pen4RenderParam.param3;
      render.changeRenderParam(a, 7);
      return true;
    }
    case 60: {
      const SEvPen4StrokeParam& r = m.pen4StrokeParam;
      SStrokeParam s;
      // Starts from the initial values rather than the manager's current ones, as code 71 does, so
      // settings left by an earlier record do not carry over.
      InitStrokeParam(s);
      s.enbPrsRadius = (r.flags & 1) != 0;
      s.enbPrsOpaque = (r.flags & 2) != 0;
      s.opaque = r.opaque;
      s.prsGamma = r.prsGamma;
      s.spacing = r.spacing;
      s.everyFreqR = r.everyFreqR;
      s.highDensityR = r.highDensityR;
      // These three are set to zero whatever the initial values were; they are not taken from the
      // record.
      s.smooth = 0;
      s.interpolateType = 0;
      s.strokeVersion = 0;
      strokeMngr.setParam(s);
      return true;
    }
    default: return false;
  }
}

CPenShapeObj* PlayPen4ShapeObj(const CEventMngr& m, CPenShapeObj& nib, CPenShapeObj* nibImage) {
  return PlayShapeObj(m.enbStat().has(enbPen4Param), m.pen4Param.shapeType, nib, nibImage);
}

CPenShapeObj* PlayPen5ShapeObj(const CEventMngr& m, CPenShapeObj& nib, CPenShapeObj* nibImage) {
  return PlayShapeObj(m.enbStat().has(enbPen5Param), m.pen5Param.shapeType, nib, nibImage);
}

// pixels must hold w * h bytes, one per pixel, in rows from the top without padding.
std::unique_ptr<CPenShapeObj> MakePlayNibImage(const CPenShapeObj& nib, int32_t w, int32_t h, const uint8_t* pixels,
                                               uint16_t zoom) {
  auto img = std::make_unique<CPenShapeObj>();
  // Copying the standard nib gives the picture nib the settings applied so far; later records
  // reach it through the status functions.
  if (!img->copy(nib)) return nullptr;
  auto ch = std::make_unique<TChannel>(w, h);
  // Tested before the loop, which writes through seek.
  if (!ch->isEnable()) return nullptr;
  // With w = 4, the pixel at x = 1, y = 2 is read from index 9. Widening to size_t before
  // multiplying avoids 32-bit overflow on 64-bit builds.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) *ch->seek(x, y) = pixels[size_t(y) * size_t(w) + size_t(x)];
  // The channel is moved away here, so ch must not be used afterwards.
  if (!img->attachImage(std::move(ch), false)) return nullptr;
  img->changeZoom(zoom);
  return img;
}
