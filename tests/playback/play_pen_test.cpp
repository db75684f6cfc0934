/*
 * Fills the pen records of an event manager by hand, applies the status codes 64 to 71 through
 * ApplyPen5Status and reads the values back from the renderer and the stroke manager. Both work on
 * the same TStroke, and the stroke manager also takes the renderer, so the three are declared in
 * that order.
 */
#include "playback/play_pen.h"

#include <gtest/gtest.h>

#include "brush/pen_render5.h"
#include "brush/stroke.h"
#include "brush/stroke_mngr5.h"
#include "events/event_mngr.h"

namespace {

TEST(PlayPen, EngineRecordsReachTheRendererAndStrokeManager) {
  CEventMngr m{nullptr};
  m.pen5Map = {GMAP_SQUARE, 300, 40, 0};
  m.pen5Param.radius = 1250, m.pen5Param.radiusMin = 200, m.pen5Param.flatRate = 900, m.pen5Param.degree = 450;
  m.pen5Attr.antiOff = 1;
  m.pen5RenderMode.flags = 1, m.pen5RenderMode.renderMode = 2, m.pen5RenderMode.subRenderMode = 3,
  m.pen5RenderMode.shapeMode = 1;
  m.pen5RenderParam.param1 = 0x00010002, m.pen5RenderParam.param2 = 7, m.pen5RenderParam.param3 = 0xFFFFFFFF;
  m.pen5StrokeParam.flags = 3, m.pen5StrokeParam.opaque = 640, m.pen5StrokeParam.version = 2,
  m.pen5StrokeParam.prsGamma = 150, m.pen5StrokeParam.spacing = 80, m.pen5StrokeParam.smooth = 4,
  m.pen5StrokeParam.interpolateType = 1;

  TStroke stroke(5);
  CPenRender5 render(&stroke);
  CStrokeMngr5 sm(&stroke, &render);
  // Taken before any record is applied, so that the last check can show that startDist kept its
  // value.
  SStrokeParam before;
  sm.getParam(before);
  for (uint8_t code = 64; code <= 71; ++code) EXPECT_TRUE(ApplyPen5Status(m, code, render, sm)) << int(code);
  EXPECT_FALSE(ApplyPen5Status(m, 72, render, sm));

  EXPECT_EQ(render.GradeMap().Param().mapType, GMAP_SQUARE);
  EXPECT_EQ(render.GradeMap().Param().flatRate, 300);
  EXPECT_EQ(render.GradeMap().Param().addRate, 40);
  EXPECT_EQ(render.PenParam().radius, 1250);
  EXPECT_EQ(render.PenParam().radiusMin, 200);
  EXPECT_EQ(render.PenParam().flatRate, 900);
  EXPECT_EQ(render.PenParam().degree, 450);
  EXPECT_EQ(render.PenAttr().antiOff, 1);
  const SPenRenderAttr& a = render.renderAttr();
  // The flags value of the render mode record arrives as renderType.
  EXPECT_EQ(a.renderType, 1);
  EXPECT_EQ(a.renderMode, 2);
  EXPECT_EQ(a.subRenderMode, 3);
  EXPECT_EQ(a.shapeMode, 1);
  EXPECT_EQ(a.param1.all, 0x00010002);
  // The record holds 0xFFFFFFFF; the renderer's copy reads as the signed value -1.
  EXPECT_EQ(a.param3.all, -1);
  SStrokeParam s;
  sm.getParam(s);
  // The flags value 3 has its two lowest bits set, and both switches are on.
  EXPECT_TRUE(s.enbPrsRadius && s.enbPrsOpaque);
  EXPECT_EQ(s.opaque, 640);
  EXPECT_EQ(s.prsGamma, 150);
  EXPECT_EQ(s.spacing, 80);
  EXPECT_EQ(s.smooth, 4);
  EXPECT_EQ(s.interpolateType, 1);
  EXPECT_EQ(s.strokeVersion, 2);
  EXPECT_EQ(s.startDist, before.startDist);  // not carried by the record
}

}  // namespace
