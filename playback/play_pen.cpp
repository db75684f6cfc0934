#include "playback/play_pen.h"

#include "brush/pen_render5.h"
#include "brush/stroke_mngr5.h"
#include "events/event_mngr.h"

bool ApplyPen5Status(const CEventMngr& m, uint8_t code, CPenRender5& render,
                     CStrokeMngr5& strokeMngr) {
  switch (code) {
    case 64: {
      SGradeMapParam g;
      g.mapType = static_cast<uint8_t>(m.pen5Map.mapType);
      g.flatRate = m.pen5Map.flatRate;
      g.addRate = m.pen5Map.addRate;
      render.changeGradeParam(g);
      return true;
    }
    case 65: case 70: return true;
    case 66: {
      SPenParam p;
      p.radius = m.pen5Param.radius;
      p.radiusMin = m.pen5Param.radiusMin;
      p.flatRate = m.pen5Param.flatRate;
      p.degree = m.pen5Param.degree;
      render.changePenParam(p);
      return true;
    }
    case 67: {
      SPenAttr a;
      a.antiOff = m.pen5Attr.antiOff;
      render.changePenAttr(a);
      return true;
    }
    case 68: {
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
