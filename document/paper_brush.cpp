/*
 * Fills local records from the brush and hands them to the paper's two stroke managers and two
 * renderers only once each record is written, so a refused brush leaves the paper as it was.
 */
#include "document/paper_brush.h"

#include "brush/paint_param.h"
#include "brush/pen_render.h"
#include "brush/pen_render5.h"
#include "brush/stroke_mngr.h"
#include "brush/stroke_mngr5.h"
#include "document/paper.h"

bool WriteBrushToPaper(const TPaintParam& a, TPaper& paper, CPenShapeObj* nib)
{
    SStrokeParam sp{};
    SPenParam pp{};
    SPenAttr pa{};
    SGradeMapParam gm{};
    SPenRenderAttr ra{};
    if (!a.Write(sp) || !a.Write(pp) || !a.Write(pa) || !a.Write(gm) || !a.Write(ra)) return false;
    // The nib is filled before the renderers receive it; a null nib is passed on to them as null.
    if (nib != nullptr) a.Write(nib);
    paper.getStrokeMngr4().setParam(sp);
    paper.getStrokeMngr5().setParam(sp);
    CPenRender5& r5 = paper.getPenRender5();
    r5.changePenAttr(pa);
    r5.changePenParam(pp);
    r5.changeRenderAttr(ra, 7);
    r5.changeGradeParam(gm);
    r5.setPenShapeObj(nib, false, false, false);
    CPenRender& r4 = paper.getPenRender4();
    r4.changePenAttr(pa);
    r4.changePenParam(pp);
    r4.changeRenderAttr(ra, 7);
    r4.changeGradeParam(gm);
    r4.setPenShapeObj(nib, false, false, false);
    paper.setActivePenShapeObj(nib);
    return true;
}
