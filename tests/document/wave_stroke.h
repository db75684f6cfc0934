// A stroke of the newest engine along a wave, as the document's stroke tests paint it.
#pragma once

#include <cmath>
#include <functional>

#include "brush/pen_render5.h"
#include "brush/stroke.h"
#include "document/flow_image.h"
#include "document/paper.h"

// From (x0, y0) to (x1, y1) in samples steps with swelling pressure, at radius and colour, on the
// stroke's draw layer; afterStep sees each step's box. Returns the box of the stroke's end.
inline sBox PaintWaveStroke(TPaper& paper, TStroke& stroke, float x0, float y0, float x1, float y1, float radius,
                            uint32_t colour, int samples, const std::function<void(const sBox&)>& afterStep = {})
{
    SPenParam pp;
    InitPenParam(pp, radius);
    paper.getPenRender5().changePenParam(pp);
    paper.getPenRender5().setFGCol(colour);
    stroke.SetDrawColor(colour);
    TFlowImage& flow = paper.FlowImage();
    for (int i = 0; i < samples; ++i) {
        const float t = float(i) / float(samples - 1);
        const float x = x0 + (x1 - x0) * t, y = y0 + (y1 - y0) * t + 25.0f * std::sin(9.0f * t);
        const float p = 0.3f + 0.7f * std::fabs(std::sin(4.0f * t));
        if (i == 0)
            paper.eventStrokeBegin5(flow, stroke, x, y, p, true);
        else
            paper.eventStrokeAdd5(flow, stroke, x, y, p, true);
        if (afterStep) {
            sBox b;
            paper.getLastUpdateBox(stroke, b);
            afterStep(b);
        }
    }
    sBox box;
    paper.eventStrokeEnd5(flow, stroke, box, true);
    return box;
}
