/*
 * Paints the active ruler and the paper grid over the canvas view from two cached overlays, turns
 * ruler tool drags into ruler edits, and pulls stroke and figure points onto the ruler or the
 * grid. Painting enters through compose, which rebuilds the overlays when the view differs from
 * the one they were drawn for. An edit runs press, hold, release: the press stores the drag's
 * origin, holds preview the change, and the release records it through the paper's Rulers(). The
 * handlers share FIsRulerEditing, firstPos, lastPos and tmpFPos, so a press has to come before its
 * holds and release. Snapping reuses firstPos as its own origin, beside FSnapBeginPos in paper
 * coordinates and FIsSnapping for a direction already chosen.
 */
#include "window/canvas_rulers.h"

#include <algorithm>
#include <cmath>

#include "aids/ruler_data.h"
#include "aids/ruler_lines.h"
#include "aids/ruler_pers.h"
#include "base/modedef.h"
#include "brush/engine_records.h"
#include "brush/stroke_mngr5.h"
#include "brush/tool_model.h"
#include "document/paper.h"
#include "document/paper_ruler.h"
#include "image/pixel_put.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// A grid snap waits until the pointer has left this squared distance (view pixels) of the press.
constexpr int32_t kGridSnapStartDist2 = 24;
// Drawn grid lines are never closer than about this many view pixels.
constexpr float kGridMinSpacing = 4.0f;

// Packs the separate modifier flags into the bit set the perspective ruler's command lookup takes;
// shift and ctrl together give ssShift | ssCtrl.
TShiftState ShiftOf(const SShiftState& s)
{
    return TShiftState((s.shift ? ssShift : 0) | (s.alt ? ssAlt : 0) | (s.ctrl ? ssCtrl : 0) | (s.dbl ? ssDouble : 0));
}

// The grid overlay keeps each family of lines' coverage in a byte of its own, the vertical lines'
// in blue and the horizontal lines' in green: the view then takes every line on its own, and a
// crossing is blended twice, as lines drawn one by one into it would be. Lines of one family lie
// at least four pixels apart and never share a pixel.
void VerticalGridPut(psBGRA dst, uint32_t, uint32_t a)
{
    // Keeping the larger value makes a pixel that is put twice hold its strongest coverage,
    // whatever the order. The colour argument is ignored because drawGrid applies FGridColor
    // later.
    if (a > dst->B) dst->B = uint8_t(a);
}

void HorizontalGridPut(psBGRA dst, uint32_t, uint32_t a)
{
    if (a > dst->G) dst->G = uint8_t(a);
}

// Lays box of an overlay over vram: coverage dens x a / 255 for each overlay pixel of alpha a;
// the view's alpha byte is kept.
void MixOverlay(TMTC& vram, const TMTC& overlay, const sBox& box, uint32_t dens)
{
    // The overlay and the view share one origin, so clipping against both sizes is enough to read
    // and write at the same x and y.
    sBox b = box;
    if (!BoxClipToSize(b, {vram.Width(), vram.Height()}) || !BoxClipToSize(b, {overlay.Width(), overlay.Height()}))
        return;
    for (int32_t y = b.y; y < b.y + b.h; ++y) {
        const sBGRA* s = overlay.pixelAt(b.x, y);
        sBGRA* d = vram.pixelAt(b.x, y);
        for (int32_t x = 0; x < b.w; ++x) {
            // With dens 128 and alpha 200, c is 25600 / 255 = 100 and k is 155, so overlay 0 over
            // view 255 gives 155. The added 127 rounds to nearest instead of down. dens has to
            // stay within 0 to 255, or k would wrap around below zero.
            const uint32_t c = dens * s[x].A / 255u;
            if (c == 0) continue;
            const uint32_t k = 255u - c;
            d[x].B = uint8_t((s[x].B * c + d[x].B * k + 127u) / 255u);
            d[x].G = uint8_t((s[x].G * c + d[x].G * k + 127u) / 255u);
            d[x].R = uint8_t((s[x].R * c + d[x].R * k + 127u) / 255u);
        }
    }
}

// The code written by the conversion is discarded; what counts is whether one exists for sub.
bool IsDrawnFigure(uint8_t sub)
{
    int32_t code = 0;
    return SubKindToFigureType(code, sub);
}

// Wider than IsDrawnFigure, and not interchangeable with it: snapPaint uses this one to choose the
// coordinate system and the narrower one to skip the canSnap test.
bool IsAnyFigure(uint8_t sub)
{
    int32_t code = 0;
    return SubKindToFigureType(code, sub) || SubKindToFillFigureType(code, sub) || SubKindToSelectFigureType(code, sub);
}

}  // namespace

// ---- queries ----

TRulerData* TCanvasRulers::activeRuler() const
{
    TPaper* p = paper();
    return p ? p->getActiveRulerData() : nullptr;
}

TPerspectiveData* TCanvasRulers::activePers() const
{
    TRulerData* r = activeRuler();
    // The type test comes before the cast, so a non-null result tells callers both that a ruler is
    // active and that it is a perspective one.
    return r && IsPerspectiveRuler(r->rulerType()) ? static_cast<TPerspectiveData*>(r) : nullptr;
}

int32_t TCanvasRulers::activeIndex() const
{
    TPaper* p = paper();
    // -1 stands for no paper.
    return p ? p->__getRulerMngr()->activeIndex() : -1;
}

// A true result also guarantees that activeRuler() is not null; the ruler tool's handlers and
// canSnapRuler dereference it right after this test without checking again.
bool TCanvasRulers::canUseRuler() const
{
    TPaper* p = paper();
    const TRulerData* r = activeRuler();
    return p && r && p->__getRulerMngr()->count() > 0 && r->visible();
}

bool TCanvasRulers::isShowRuler() const
{
    const TRulerData* r = activeRuler();
    return r && r->visible();
}

sFPos TCanvasRulers::toPaper(sPos v) const { return view().ViewPos2PaperPos(PointToFPos(v), 0); }
sFPos TCanvasRulers::toPaper(sFPos v) const { return view().ViewPos2PaperPos(v, 0); }
sFPos TCanvasRulers::toView(sFPos p) const { return view().PaperPos2ViewPos(p, 0); }

void TCanvasRulers::rebuild(bool render)
{
    // Redraws the ruler overlay alone, at its present size, and leaves the grid overlay and
    // drawnFor_ as they are. An overlay that has no size yet is skipped here and gets built by the
    // next compose.
    makeRulerImage();
    host_.rulerViewChanged(render);
}

// ---- overlay ----

void TCanvasRulers::setPersViewPos(bool isEditing)
{
    TPerspectiveData* p = activePers();
    if (!p) return;
    // The positions hold for the view as it is at this moment, so a pan, zoom or turn outdates
    // them. persLDown and persDblClk therefore refill them before they take the handles.
    p->fillViewPositions(isEditing, [this](const sFPos& q) { return toView(q); });
}

void TCanvasRulers::makeRulerImage() { makeRulerImage({FRulerImage.Width(), FRulerImage.Height()}); }

void TCanvasRulers::makeRulerImage(const sSize& size)
{
    if (size.x <= 0 || size.y <= 0) return;
    if (FRulerImage.Width() != size.x || FRulerImage.Height() != size.y) FRulerImage.Resize(size.x, size.y);
    // An unusable ruler still has its overlay cleared, so no earlier drawing stays in the cache.
    if (!canUseRuler()) {
        FRulerImage.fillAll(0);
        return;
    }
    const TViewGeometry& v = view();
    const float rad = v.FViewRad, z = v.GetZoomLevel();
    const bool flip = v.FViewFlipHorizontal;
    TRulerData* r = activeRuler();
    switch (r->rulerType()) {
        case typeRulerPersOne:
        case typeRulerPersTwo:
        case typeRulerPersThree: {
            auto& p = static_cast<TPerspectiveData&>(*r);
            // The drawing comes last because the view data, handle positions and angle have to
            // match the current view and editing state first.
            p.initViewData(FIsRulerEditing);
            setPersViewPos(FIsRulerEditing);
            p.setPaperToViewAngle(FIsRulerEditing);
            p.drawPers(FRulerImage, rad, z, flip, host_.rulerToolDetail() == tdRuler);
            break;
        }
        case typeRulerParallel:
            static_cast<TParallelData&>(*r).drawRuler(FRulerImage, rad, z, flip, FIsRulerEditing);
            break;
        case typeRulerRadiation: {
            auto& rd = static_cast<TRadiantData&>(*r);
            // During an edit the centre comes from the temporary data, so the preview follows the
            // drag while the ruler's own position waits for the release.
            const sFPos c = toView(FIsRulerEditing ? rd.tmpRulerData().pos : rd.rulerData().pos);
            rd.drawRuler(FRulerImage, c, rad, z, flip, FIsRulerEditing);
            break;
        }
        default: FRulerImage.fillAll(0); break;
    }
}

bool TCanvasRulers::mixRulerImage(TMTC& vram, const sBox& box)
{
    const TRulerData* r = activeRuler();
    if (!canUseRuler() || !r) return false;
    // An edit in progress is blended with its temporary density. The result tells the caller
    // whether a ruler was laid over the view.
    MixOverlay(vram, FRulerImage, box, FIsRulerEditing ? r->tmpDens() : r->dens());
    return true;
}

bool TCanvasRulers::visiblePaperBox(sBox& box) const
{
    TPaper* p = paper();
    if (!p) return false;
    const sSize ps = p->PaperSize();
    box = view().ViewBox2PaperBox(SizeToBox(view().FViewportSize), 0);
    if (!BoxClipToSize(box, ps)) return false;
    sRect r = BoxToRect(box);
    // Leaves out the outermost paper pixel on each side. A fully visible paper of 100 x 80 gives x
    // from 1 up to but not including 99, and y from 1 up to 79. This lets makeGridImage run its
    // lines one pixel past the box and still start at 0 or above.
    r.x0 = std::max(r.x0, 1);
    r.y0 = std::max(r.y0, 1);
    r.x1 = std::min(r.x1, ps.x - 1);
    r.y1 = std::min(r.y1, ps.y - 1);
    if (r.x1 <= r.x0 || r.y1 <= r.y0) return false;
    box = RectToBox(r);
    return true;
}

int32_t TCanvasRulers::GridThinning(int32_t g, float z)
{
    // Returns how many cell lines to skip between two drawn ones. With g = 8 and z = 0.125 cells
    // are one view pixel wide, so 4 / 1 rounds up to 4 and 3 lines are skipped, leaving four
    // pixels between lines; at z = 1 nothing is skipped. Writing the test as !(z > 0) refuses a
    // NaN zoom too.
    if (g <= 0 || !(z > 0.0f)) return 0;
    return std::max(0, int32_t(std::ceil(kGridMinSpacing / (float(g) * z))) - 1);
}

void TCanvasRulers::makeGridImage(const sSize& size)
{
    if (size.x <= 0 || size.y <= 0) return;
    if (FGridImage.Width() != size.x || FGridImage.Height() != size.y) FGridImage.Resize(size.x, size.y);
    FGridImage.fillAll(0);
    TPaper* p = paper();
    sBox box;
    if (!p || !p->isGridVisible() || !visiblePaperBox(box)) return;
    const uint32_t col = host_.gridColor();
    const uint32_t alpha = col >> 24;
    // The overlay holds coverage without colour, so the colour is kept here for drawGrid.
    FGridColor = col;
    const sSize g = host_.gridCellSize();
    if (g.x <= 0 || g.y <= 0) return;
    const float z = view().GetZoomLevel();
    // Kept as members because snapGridLine hands them to GridLineNear: a pointer then snaps to the
    // lines that are drawn and not to skipped ones.
    FCroppingXCnt = GridThinning(g.x, z);
    FCroppingYCnt = GridThinning(g.y, z);
    auto line = [&](sFPos a, sFPos b, fptrPixelPut4core put) {
        const sPos va = view().PaperPos2ViewPosFloor(a, 0), vb = view().PaperPos2ViewPosFloor(b, 0);
        FGridImage.drawAALine(va.x, va.y, vb.x, vb.y, col, alpha, put);
    };
    const int32_t left = box.x, top = box.y, right = box.x + box.w, bottom = box.y + box.h;
    const int32_t sx = g.x * (FCroppingXCnt + 1), sy = g.y * (FCroppingYCnt + 1);
    // Rounds the box edge up to a cell line: left = 13 with g.x = 10 starts at 20. GridLineNear
    // computes the same start when lines are skipped, so the two formulas have to change together.
    for (int32_t x = (left + g.x - 1) / g.x * g.x; x < right; x += sx)
        line({float(x), float(top - 1)}, {float(x), float(bottom + 1)}, VerticalGridPut);
    for (int32_t y = (top + g.y - 1) / g.y * g.y; y < bottom; y += sy)
        line({float(left - 1), float(y)}, {float(right + 1), float(y)}, HorizontalGridPut);
}

void TCanvasRulers::drawGrid(TMTC& vram, const sBox& box)
{
    TPaper* p = paper();
    if (!p || !p->isGridVisible()) return;
    sBox b = box;
    if (!BoxClipToSize(b, {vram.Width(), vram.Height()}) || !BoxClipToSize(b, {FGridImage.Width(), FGridImage.Height()}))
        return;
    for (int32_t y = b.y; y < b.y + b.h; ++y) {
        const sBGRA* s = FGridImage.pixelAt(b.x, y);
        sBGRA* d = vram.pixelAt(b.x, y);
        for (int32_t x = 0; x < b.w; ++x) {
            PutNormal(&d[x], FGridColor, s[x].B);
            PutNormal(&d[x], FGridColor, s[x].G);
        }
    }
}

TCanvasRulers::SViewKey TCanvasRulers::viewKey() const
{
    const TViewGeometry& v = view();
    TPaper* p = paper();
    // Holds what the overlays take from the view, plus the paper size and whether the ruler tool
    // is active, since drawPers is told the latter. Grid colour, cell size and the ruler's own
    // data are not part of the key; a change in those does not make compose rebuild by itself.
    return {v.FViewCenter, v.FViewScale, v.FViewRad, v.FViewFlipHorizontal, v.FViewportSize,
            p ? p->PaperSize() : sSize{0, 0}, host_.rulerToolDetail() == tdRuler};
}

void TCanvasRulers::compose(TMTC& vram, const sBox& box)
{
    const sSize size{vram.Width(), vram.Height()};
    const SViewKey key = viewKey();
    // The overlay size is compared with vram directly, which also catches the first call, when
    // nothing has been built.
    if (stale_ || !(key == drawnFor_) || FRulerImage.Width() != size.x || FRulerImage.Height() != size.y) {
        makeRulerImage(size);
        makeGridImage(size);
        drawnFor_ = key;
        stale_ = false;
    }
    // The grid goes first so that the ruler lies on top of it.
    drawGrid(vram, box);
    mixRulerImage(vram, box);
}

// ---- perspective editing ----

void TCanvasRulers::takeHandlesFromView(TPerspectiveData& p)
{
    // Saves the ruler's own handle positions before mapViewHandlesToPaper replaces them with the
    // paper positions of the handles as the view shows them. Saving after that call would lose the
    // originals, and restoreHandles would have nothing true to put back.
    kept_.eyeRot1 = p.FEyeLevel.rotPoint1.pos;
    kept_.eyeRot2 = p.FEyeLevel.rotPoint2.pos;
    kept_.horizonLevel = p.FGridPoint.horizonLevel.pos;
    kept_.groundLevel = p.FGridPoint.groundLevel.pos;
    // Each vanishing point takes four slots, so the second point's persLine2.rotPoint1 is in slot
    // 1 * 4 + 2 = 6. restoreHandles reads the slots in the same order, and the limit of three
    // points keeps the index at 11 or below.
    for (size_t i = 0; i < p.FVanishingPoints.size() && i < 3; ++i) {
        const SVanishingPoint& v = p.FVanishingPoints[i];
        kept_.lineRot[i * 4 + 0] = v.persLine1.rotPoint1.pos;
        kept_.lineRot[i * 4 + 1] = v.persLine1.rotPoint2.pos;
        kept_.lineRot[i * 4 + 2] = v.persLine2.rotPoint1.pos;
        kept_.lineRot[i * 4 + 3] = v.persLine2.rotPoint2.pos;
    }
    kept_.valid = true;
    const TViewGeometry& v = view();
    p.FCanvasViewRad = v.FViewRad;
    p.FCanvasViewScale = v.GetZoomLevel();
    p.FCanvasFlipHorizon = v.FViewFlipHorizontal;
    p.calcRelativeControlPoint();
    p.mapViewHandlesToPaper([this](const sFPos& q) { return toPaper(q); });
    // Read after the mapping on purpose: these are the levels as shown, from which persLUp
    // measures how far a level handle was dragged.
    viewHorizonLevel_ = p.FGridPoint.horizonLevel.pos;
    viewGroundLevel_ = p.FGridPoint.groundLevel.pos;
}

void TCanvasRulers::restoreHandles(TPerspectiveData& p)
{
    // Makes a second call do nothing. persLUp restores once before recording and once at the end,
    // and without this test the later call would overwrite handles the recorded edit has just
    // moved.
    if (!kept_.valid) return;
    p.FEyeLevel.rotPoint1.pos = kept_.eyeRot1;
    p.FEyeLevel.rotPoint2.pos = kept_.eyeRot2;
    p.FGridPoint.horizonLevel.pos = kept_.horizonLevel;
    p.FGridPoint.groundLevel.pos = kept_.groundLevel;
    for (size_t i = 0; i < p.FVanishingPoints.size() && i < 3; ++i) {
        SVanishingPoint& v = p.FVanishingPoints[i];
        v.persLine1.rotPoint1.pos = kept_.lineRot[i * 4 + 0];
        v.persLine1.rotPoint2.pos = kept_.lineRot[i * 4 + 1];
        v.persLine2.rotPoint1.pos = kept_.lineRot[i * 4 + 2];
        v.persLine2.rotPoint2.pos = kept_.lineRot[i * 4 + 3];
    }
    kept_.valid = false;
}

void TCanvasRulers::persLDown(const SShiftState& shift, sPos pos)
{
    TPerspectiveData* p = activePers();
    if (!p) return;
    // The order matters: view positions are filled, then taken over as handles, and after that the
    // command for the press is looked up.
    setPersViewPos(false);
    takeHandlesFromView(*p);
    p->prepareMovePoint();
    // Hold and release measure the whole move from this point, not the step since the last event,
    // so rounding does not add up over a long drag.
    tmpFPos = toPaper(pos);
    FPersEditShift = ShiftOf(shift);
    p->getEditCommand(FPersEditIdx, FPersEditCmd, FPersEditShift);
    lastPos = pos;
    FIsRulerEditing = true;
}

void TCanvasRulers::persLHold(const SShiftState& shift, sPos pos)
{
    TPerspectiveData* p = activePers();
    // Events at an unchanged pixel are dropped, which spares the redraw.
    if (!p || !FIsRulerEditing || (pos.x == lastPos.x && pos.y == lastPos.y)) return;
    const sFPos at = toPaper(pos);
    const sFSize move{at.x - tmpFPos.x, at.y - tmpFPos.y};
    const TShiftState s = ShiftOf(shift);
    // Floor commands yield four corrected corners at once, while the other commands move the
    // single point named by FPersEditIdx.
    if (TPerspectiveData::isFloorCommand(FPersEditCmd)) {
        sFPos f[4];
        p->getCorrectposFLoor(&f[0], &f[1], &f[2], &f[3], move, FPersEditCmd, s);
        p->movePointFloor(f[0], f[1], f[2], f[3], FPersEditCmd);
    } else {
        p->movePoint(p->getCorrectpos(move, FPersEditIdx, FPersEditCmd, s), FPersEditIdx, FPersEditCmd);
    }
    rebuild(true);
    lastPos = pos;
    host_.rulerOptionChanged(true);
}

void TCanvasRulers::persLUp(const SShiftState& shift, sPos pos)
{
    TPerspectiveData* p = activePers();
    // Without a perspective ruler or a running edit there is nothing to record, but the flag is
    // still cleared so that hovering is not blocked.
    if (!p || !FIsRulerEditing) {
        FIsRulerEditing = false;
        return;
    }
    const sFPos at = toPaper(pos);
    const sFSize move{at.x - tmpFPos.x, at.y - tmpFPos.y};
    const TShiftState s = ShiftOf(shift);
    const int32_t idx = activeIndex();
    bool recorded = false;
    // A plain click, or a press that found no command, leaves recorded false and adds nothing to
    // the history.
    if (FPersEditCmd != pecNone && (move.x != 0.0f || move.y != 0.0f)) {
        if (TPerspectiveData::isFloorCommand(FPersEditCmd)) {
            sFPos f[4];
            p->getCorrectposFLoor(&f[0], &f[1], &f[2], &f[3], move, FPersEditCmd, s);
            // The corners are computed while the handles still have their mapped positions; the
            // originals go back before the recording, which works on the ruler's own handles.
            restoreHandles(*p);
            recorded = paper()->Rulers().eventPersMoveFloor(idx, FPersEditCmd, f[0], f[1], f[2], f[3], true);
        } else {
            sFPos target = p->getCorrectpos(move, FPersEditIdx, FPersEditCmd, s);
            // The level handles move the construction by how far they went from where the view
            // showed them; the recording says it against the ruler's own handle.
            if (FPersEditCmd == pecHorizonLevel && kept_.valid)
                target = {kept_.horizonLevel.x + (target.x - viewHorizonLevel_.x),
                          kept_.horizonLevel.y + (target.y - viewHorizonLevel_.y)};
            else if (FPersEditCmd == pecGroundLevel && kept_.valid)
                target = {kept_.groundLevel.x + (target.x - viewGroundLevel_.x),
                          kept_.groundLevel.y + (target.y - viewGroundLevel_.y)};
            restoreHandles(*p);
            recorded = paper()->Rulers().eventPersMove(idx, FPersEditIdx, FPersEditCmd, target, true);
        }
    }
    // Serves the paths that recorded nothing; after a recording attempt kept_ is already spent and
    // this has no effect.
    restoreHandles(*p);
    if (recorded) {
        p->completeMovePoint();
        host_.rulerModified();
    } else {
        p->prepareMovePoint();
    }
    FIsRulerEditing = false;
    rebuild(true);
    host_.rulerOptionChanged(false);
}

void TCanvasRulers::persDblClk(const SShiftState& shift, sPos)
{
    TPerspectiveData* p = activePers();
    if (!p) return;
    setPersViewPos(false);
    takeHandlesFromView(*p);
    // The handles are taken over just long enough to look up the command. ssDouble is added
    // whatever the event reports, so the lookup treats this as a double click.
    int32_t idx = -1, cmd = pecNone;
    p->prepareMovePoint();
    p->getEditCommand(idx, cmd, TShiftState(ShiftOf(shift) | ssDouble));
    restoreHandles(*p);
    if (cmd != pecEyeAngleReset) return;
    // The reset of the horizon's angle is an edit like any other: recorded, undoable, replayed.
    if (paper()->Rulers().eventPersMove(activeIndex(), idx, cmd, {0.0f, 0.0f}, true)) {
        p->completeMovePoint();
        host_.rulerModified();
    }
    FIsRulerEditing = false;
    rebuild(true);
    host_.rulerOptionChanged(true);
}

void TCanvasRulers::persHover(sPos pos)
{
    TPerspectiveData* p = activePers();
    if (!p || FIsRulerEditing) return;
    const bool inside = p->isInsideControlPoints(&pos);
    // Redraws on hover inside the control points, and once more when the pointer has left them.
    // The member still holds the previous answer here, so it may be updated only after this test.
    if (inside || FIsActiveRulerPoint) rebuild(false);
    FIsActiveRulerPoint = inside;
}

// ---- parallel and radiating editing ----

void TCanvasRulers::CorrectTo15Degrees(const sFPos& p0, sFPos& p1)
{
    const double dx = double(p1.x) - p0.x, dy = double(p1.y) - p0.y;
    // Two equal points have no direction, so p1 stays as it is.
    if (dx == 0.0 && dy == 0.0) return;
    double a = std::atan2(dy, dx);
    if (a < 0.0) a += 2.0 * kPi;
    const double step = kPi / 12.0;
    // Adding half a step before truncating rounds to the nearest multiple of 15 degrees: 20
    // degrees becomes 27.5 / 15, so k = 1 and the result is 15 degrees. An angle of 355 gives k =
    // 24, a full turn, which has the same sine and cosine as 0. The length from p0 is kept.
    const int32_t k = int32_t(std::trunc((a + kPi / 24.0) / step));
    const double len = std::sqrt(dx * dx + dy * dy);
    p1 = {float(p0.x + len * std::cos(k * step)), float(p0.y + len * std::sin(k * step))};
}

void TCanvasRulers::parallelLDown(sPos pos)
{
    tmpFPos = tmpFPos2 = toPaper(pos);
    firstPos = lastPos = pos;
    dragLine_ = true;
    // Both ends start at the press, so dragLine reports a line of no length until the first hold.
    dragP0_ = dragP1_ = pos;
    // Starts the drag from the ruler's present angle.
    if (auto* r = dynamic_cast<TParallelData*>(activeRuler())) r->setAngle(r->rulerData().angle, true);
    FIsRulerEditing = true;
}

void TCanvasRulers::parallelLHold(sPos pos)
{
    auto* r = dynamic_cast<TParallelData*>(activeRuler());
    if (!r || !FIsRulerEditing || (pos.x == lastPos.x && pos.y == lastPos.y)) return;
    const sFPos p0 = PointToFPos(firstPos);
    sFPos p1 = PointToFPos(pos);
    const bool constrain = host_.constrainKeyDown();
    if (constrain) CorrectTo15Degrees(p0, p1);
    // Stores the end after the 15 degree correction, so the line given out by dragLine has the
    // direction the ruler is turned to.
    dragP1_ = {int32_t(std::trunc(p1.x)), int32_t(std::trunc(p1.y))};
    // Both points are view coordinates, which is why the view's angle and mirroring go along.
    if (p1.x != p0.x || p1.y != p0.y) r->rotRuler(p0, p1, view().FViewRad, view().FViewFlipHorizontal, constrain);
    rebuild(false);
    host_.rulerOptionChanged(true);
    lastPos = pos;
}

void TCanvasRulers::parallelLUp(sPos pos)
{
    auto* r = dynamic_cast<TParallelData*>(activeRuler());
    // A release on the press pixel records nothing, even if the pointer had moved away in between.
    if (r && FIsRulerEditing && !(pos.x == firstPos.x && pos.y == firstPos.y)) {
        const sFPos p0 = PointToFPos(firstPos);
        sFPos p1 = PointToFPos(pos);
        const bool constrain = host_.constrainKeyDown();
        if (constrain) CorrectTo15Degrees(p0, p1);
        if (p1.x != p0.x || p1.y != p0.y) r->rotRuler(p0, p1, view().FViewRad, view().FViewFlipHorizontal, constrain);
        if (paper()->Rulers().eventParallelRulerEdit(activeIndex(), r->tmpRulerData().angle, true))
            host_.rulerModified();
    }
    // Cleared before the rebuild, because makeRulerImage passes this flag on and would otherwise
    // draw the ruler as still being edited.
    FIsRulerEditing = false;
    dragLine_ = false;
    rebuild(true);
    host_.rulerOptionChanged(false);
}

void TCanvasRulers::parallelDblClk()
{
    auto* r = dynamic_cast<TParallelData*>(activeRuler());
    if (!r) return;
    r->setAngle(0.0f, true);
    // The angle 0 is recorded as an edit of its own, with no drag before it.
    if (paper()->Rulers().eventParallelRulerEdit(activeIndex(), 0.0f, true)) host_.rulerModified();
    FIsRulerEditing = false;
    dragLine_ = false;
    rebuild(true);
    host_.rulerOptionChanged(false);
}

bool TCanvasRulers::dragLine(sPos& p0, sPos& p1) const
{
    // The ends are view coordinates, and p0 and p1 stay untouched when no drag is running.
    if (!dragLine_) return false;
    p0 = dragP0_;
    p1 = dragP1_;
    return true;
}

void TCanvasRulers::radiantLDown(sPos pos)
{
    auto* r = dynamic_cast<TRadiantData*>(activeRuler());
    if (!r) return;
    r->prepareMove();
    tmpFPos = tmpFPos2 = toPaper(pos);
    firstPos = lastPos = pos;
    FIsRulerEditing = true;
    // The centre jumps to the pointer at the press itself, unlike the parallel ruler, which waits
    // for a move.
    r->move(tmpFPos);
    rebuild(false);
    host_.rulerOptionChanged(true);
}

void TCanvasRulers::radiantLHold(sPos pos)
{
    auto* r = dynamic_cast<TRadiantData*>(activeRuler());
    if (!r || !FIsRulerEditing || (pos.x == lastPos.x && pos.y == lastPos.y)) return;
    r->move(toPaper(pos));
    rebuild(false);
    host_.rulerOptionChanged(true);
    lastPos = pos;
}

void TCanvasRulers::radiantLUp(sPos pos)
{
    auto* r = dynamic_cast<TRadiantData*>(activeRuler());
    // There is no test for a distance moved, so a plain click also records the centre at the
    // release position.
    if (r && FIsRulerEditing &&
        paper()->Rulers().eventRadiantRulerMove(activeIndex(), toPaper(pos), true))
        host_.rulerModified();
    FIsRulerEditing = false;
    rebuild(true);
    host_.rulerOptionChanged(false);
}

// ---- the ruler tool ----

void TCanvasRulers::rulerLDown(const SShiftState& shift, sPos pos)
{
    if (!canUseRuler()) return;
    switch (activeRuler()->rulerType()) {
        case typeRulerParallel: parallelLDown(pos); break;
        case typeRulerRadiation: radiantLDown(pos); break;
        // The perspective types share this branch, and persLDown checks the type again through
        // activePers.
        default: persLDown(shift, pos); break;
    }
}

void TCanvasRulers::rulerLHold(const SShiftState& shift, sPos pos)
{
    if (!canUseRuler()) return;
    switch (activeRuler()->rulerType()) {
        case typeRulerParallel: parallelLHold(pos); break;
        case typeRulerRadiation: radiantLHold(pos); break;
        default: persLHold(shift, pos); break;
    }
}

void TCanvasRulers::rulerLUp(const SShiftState& shift, sPos pos)
{
    // The ruler may have been hidden or removed during the drag. The edit then ends unrecorded,
    // but its flags must not survive into the next press.
    if (!canUseRuler()) {
        FIsRulerEditing = false;
        dragLine_ = false;
        return;
    }
    switch (activeRuler()->rulerType()) {
        case typeRulerParallel: parallelLUp(pos); break;
        case typeRulerRadiation: radiantLUp(pos); break;
        default: persLUp(shift, pos); break;
    }
}

void TCanvasRulers::rulerDblClk(const SShiftState& shift, sPos pos)
{
    // While the navigator is shown it takes the double click, before the ruler is looked at.
    if (host_.navigatorShown()) {
        host_.navigatorResetScale();
        return;
    }
    if (!canUseRuler()) return;
    switch (activeRuler()->rulerType()) {
        case typeRulerParallel: parallelDblClk(); break;
        case typeRulerRadiation: break;
        default: persDblClk(shift, pos); break;
    }
}

void TCanvasRulers::rulerMouseMove(sPos pos)
{
    if (canUseRuler() && activePers()) persHover(pos);
}

// ---- commands ----

bool TCanvasRulers::createRuler(int32_t kind, const sSize& client)
{
    TPaper* p = paper();
    if (!p) return false;
    // The visible area's opposite corners in paper coordinates. In a turned or mirrored view they
    // need not be the top left and bottom right of the result.
    const sPos a = view().ViewPos2PaperPosFloor({0, 0}, 0), b = view().ViewPos2PaperPosFloor({client.x, client.y}, 0);
    const sRect r{a.x, a.y, b.x, b.y};
    TPaperRulers rulers = p->Rulers();
    bool ok = false;
    switch (kind) {
        case typeRulerPersOne: ok = rulers.eventCreateOnePointPers(r, true); break;
        case typeRulerPersTwo: ok = rulers.eventCreateTwoPointPers(r, true); break;
        case typeRulerPersThree: ok = rulers.eventCreateThreePointPers(r, true); break;
        case typeRulerParallel: ok = rulers.eventCreateParallelRuler(true); break;
        case typeRulerRadiation: ok = rulers.eventCreateRadiantRuler(r, true); break;
        default: return false;
    }
    // A refused creation leaves the snapping switch and the editing flags as they were and
    // notifies nobody.
    if (!ok) return false;
    if (activePers()) setPersViewPos(false);
    FIsActiveRulerPoint = false;
    setSnapRuler(true);
    FIsRulerEditing = false;
    rebuild(true);
    host_.rulerListChanged();
    host_.rulerModified();
    return true;
}

bool TCanvasRulers::duplicateRuler(bool undo)
{
    TPaper* p = paper();
    // The overlay is rebuilt and the host told only after the paper has accepted the change.
    if (!p || !p->__getRulerMngr() || !p->Rulers().eventRulerDuplicate(activeIndex(), undo)) return false;
    rebuild(true);
    host_.rulerListChanged();
    host_.rulerModified();
    return true;
}

bool TCanvasRulers::removeRuler(bool undo)
{
    TPaper* p = paper();
    if (!p || !p->__getRulerMngr() || !p->Rulers().eventRulerRemove(activeIndex(), undo)) return false;
    rebuild(true);
    host_.rulerListChanged();
    host_.rulerModified();
    return true;
}

// ---- snapping switches ----

void TCanvasRulers::changeSnapRuler()
{
    // Snapping is switched off only if it was on and aimed at the ruler. If it was on for the
    // grid, bSnap stays on and the request goes to the ruler instead.
    if (bSnap && FSnapType == sntSnapRuler)
        bSnap = false;
    else
        bSnap = true;
    setSnapRuler(true);
}

bool TCanvasRulers::canSnapGrid() const
{
    TPaper* p = paper();
    return bSnap && FSnapType == sntSnapGrid && p && p->isGridVisible();
}

bool TCanvasRulers::canSnapRuler() const
{
    if (!bSnap || FSnapType != sntSnapRuler || !canUseRuler()) return false;
    const uint8_t detail = host_.rulerToolDetail();
    switch (activeRuler()->rulerType()) {
        case typeRulerPersOne:
        case typeRulerPersTwo:
        case typeRulerPersThree:
            // The <= test covers a range of enumerators, so adding or reordering tool details
            // changes which tools snap.
            return detail <= tdFillRectangle || detail == tdFillPolygon || detail == tdSelectRectangle ||
                   detail == tdSelectPolygon;
        case typeRulerParallel:
        // Drawn figures are refused here, whereas perspective rulers have no such test.
        case typeRulerRadiation: return detail <= tdDodge3 && !IsDrawnFigure(host_.rulerSubKind());
        default: return false;
    }
}

// ---- stroke snapping ----

void TCanvasRulers::setRulerSnapBegin(float x, float y)
{
    // FIsSnapBegin lets the first call win. A second one would save iptLinear as the type to
    // restore, and the stroke manager would stay on straight segments.
    if (!canSnapRuler() || FIsSnapBegin) return;
    // The same point is kept twice: as a whole view pixel for judging direction, and as an exact
    // paper position where the snapped line begins.
    firstPos = {int32_t(std::trunc(x)), int32_t(std::trunc(y))};
    FSnapBeginPos = toPaper(sFPos{x, y});
    FIsSnapping = false;
    FIsSnapBegin = true;
    TPaper* p = paper();
    if (p->getActPaintLevel() == PAINT_LEVEL_kV5) {
        // Snapped samples are joined by straight segments.
        CStrokeMngr5& m = p->getStrokeMngr5();
        savedInterpolate_ = m.getInterpolateType();
        m.setInterpolateType(iptLinear);
    }
}

void TCanvasRulers::setRulerSnapEnd()
{
    if (!canSnapRuler()) return;
    TPaper* p = paper();
    // Restored only when a begin has saved a type; otherwise savedInterpolate_ could be left over
    // from another stroke.
    if (FIsSnapBegin && p->getActPaintLevel() == PAINT_LEVEL_kV5) p->getStrokeMngr5().setInterpolateType(savedInterpolate_);
    FIsSnapBegin = false;
    FIsSnapping = false;
}

void TCanvasRulers::setSnapEnd()
{
    // Grid snapping changes no interpolation, so the flag is all there is to reset.
    if (FSnapType == sntSnapGrid)
        FIsSnapping = false;
    else
        setRulerSnapEnd();
}

// Takes pos in view coordinates and hands it back in paper coordinates, except for a figure with a
// perspective ruler, where it stays in view coordinates. A false result leaves pos unchanged.
bool TCanvasRulers::snapPaint(sFPos& pos, bool isFixVanish)
{
    TPaper* p = paper();
    TRulerData* r = activeRuler();
    if (!p || !r) return false;
    const uint8_t sub = host_.rulerSubKind();
    const bool figure = IsAnyFigure(sub);
    const TViewGeometry& v = view();
    const sFPos first = PointToFPos(firstPos);
    const int t = r->rulerType();
    if (!FIsSnapping) {
        if (IsPerspectiveRuler(t)) {
            auto& pers = static_cast<TPerspectiveData&>(*r);
            setPersViewPos(false);
            if (!IsDrawnFigure(sub)) {
                const sPos tp{int32_t(std::trunc(pos.x)), int32_t(std::trunc(pos.y))};
                // Freehand points wait until canSnap accepts the distance between press and
                // pointer. Drawn figures skip this and choose a direction at once.
                if (!TPerspectiveData::canSnap(&firstPos, &tp)) return false;
            }
            pers.setSnapPaint(&first, &pos, v.FViewRad, v.FViewFlipHorizontal);
        } else if (t == typeRulerParallel || t == typeRulerRadiation) {
            // A pointer still at its starting point gives no direction to snap along.
            if (pos.x == first.x && pos.y == first.y) return false;
        } else {
            return false;
        }
        // With isFixVanish true, later calls skip the choice above and keep its direction; with
        // false it is made afresh on each call.
        FIsSnapping = isFixVanish;
    }
    if (IsPerspectiveRuler(t)) {
        auto& pers = static_cast<TPerspectiveData&>(*r);
        if (figure) {
            pers.snapPaint(&first, &pos, v.FViewRad, true, v.FViewFlipHorizontal);
        } else {
            pos = toPaper(pos);
            pers.snapPaint(&FSnapBeginPos, &pos, v.FViewRad, false, v.FViewFlipHorizontal);
        }
    } else if (t == typeRulerParallel) {
        pos = toPaper(pos);
        static_cast<TParallelData&>(*r).snapPaint(&FSnapBeginPos, &pos);
    } else {
        pos = toPaper(pos);
        static_cast<TRadiantData&>(*r).snapPaint(&FSnapBeginPos, &pos);
    }
    return true;
}

bool TCanvasRulers::snapBox(const sFPos& pos1, const sFPos& pos2, sFPos& p1, sFPos& p2, sFPos& p3, sFPos& p4)
{
    if (TPerspectiveData* p = activePers()) {
        // setSnapBox gets the same two corners first, and snapBox then fills p1 to p4. Without a
        // perspective ruler the four outputs are not written.
        p->setSnapBox(&pos1, &pos2);
        p->snapBox(&pos1, &pos2, &p1, &p2, &p3, &p4);
    }
    return false;
}

void TCanvasRulers::beginFigureSnap(sPos anchor)
{
    firstPos = anchor;
    // Lets the next snapFigurePoint choose its direction anew. That call fixes the direction, so
    // without this reset a new figure would follow the previous one's.
    FIsSnapping = false;
}

bool TCanvasRulers::snapFigurePoint(sPos anchor, sPos& pos)
{
    const TRulerData* r = activeRuler();
    if (!r) return false;
    firstPos = anchor;
    sFPos f = PointToFPos(pos);
    if (!snapPaint(f, true)) return false;
    // Only a perspective ruler answers a figure tool in view coordinates.
    if (!(IsPerspectiveRuler(r->rulerType()) && IsAnyFigure(host_.rulerSubKind()))) f = toView(f);
    pos = {int32_t(std::trunc(f.x)), int32_t(std::trunc(f.y))};
    return true;
}

int32_t TCanvasRulers::GridLineNear(float p, int32_t g, int32_t t, int32_t boxStart, int32_t size)
{
    if (g <= 0) return 0;
    t = std::max(t, 0);
    // Computed in 64 bits because a large cell times the skipped lines could exceed 32 bits.
    const int64_t s = int64_t(g) * (t + 1);
    // The drawn lines: h, h + s, h + 2s, ... with h the first cell line of the visible box.
    const int64_t h = t > 0 ? (int64_t(std::max(boxStart, 0)) + g - 1) / g * g : 0;
    // The lowest index reaches back to the first drawn line at or above 0, so a negative p yields
    // no negative line. The upper limit is held at kMin or more because clamp needs ordered
    // bounds.
    const int64_t kMin = -(h / s), kMax = std::max<int64_t>(kMin, (int64_t(size) - h) / s + 1);
    // Example: g = 10, t = 3, boxStart = 13 and size = 200 give s = 40 and h = 20, so the lines
    // are 20, 60, 100 and so on. For p = 95, k is 1 and X is 60; 35 is more than half of 40, so
    // the result moves up to 100. A point exactly halfway keeps the lower line.
    const int64_t k = std::clamp<int64_t>(int64_t(std::floor((double(p) - double(h)) / double(s))), kMin, kMax);
    int64_t X = h + s * k;
    if (double(p) - double(X) > double(s / 2)) X += s;
    return int32_t(X);
}

bool TCanvasRulers::IsHorizontalDrag(sPos from, sPos to, float viewRad, bool mirrored)
{
    double a = PointAngleI(from, to);
    // Takes the view's turn out of the angle, so that the answer concerns the paper's axes and not
    // the screen's. Mirroring reverses the sense of the turn.
    a = mirrored ? a - viewRad : a + viewRad;
    // Wrapping by half a turn is enough, as a line and its reverse are equally horizontal: 200
    // degrees becomes 20 and counts as horizontal, as does 150, which lies above 135. The small
    // margin makes an exact diagonal count as vertical.
    if (a > kPi) a -= kPi;
    if (a < -kPi) a += kPi;
    const double d = std::fabs(a);
    return d < kPi / 4.0 - 1e-6 || d > 3.0 * kPi / 4.0 + 1e-6;
}

bool TCanvasRulers::snapGridLine(sFPos& paperPos, sPos viewPos)
{
    TPaper* pp = paper();
    if (!pp || !pp->isGridVisible()) return false;
    const bool stroking = host_.rulerStrokeRunning();
    // Until the stroke runs, the first call sets the origin and FIsSnapping protects it from the
    // calls after it.
    if (!stroking && !FIsSnapping) {
        firstPos = viewPos;
        FSnapBeginPos = paperPos;
        FIsSnapping = true;
    }
    const int64_t dx = int64_t(viewPos.x) - firstPos.x, dy = int64_t(viewPos.y) - firstPos.y;
    // An offset of 4, 2 has squared length 20 and still waits; 4, 3 has 25 and goes on.
    if (dx * dx + dy * dy <= kGridSnapStartDist2) return false;
    const sFPos p = toPaper(viewPos);
    // Once the stroke runs, the line chosen before it is kept: one coordinate stays on the line
    // and the other follows the pointer.
    if (stroking) {
        if (FSnapX == -1)
            paperPos = {p.x, float(FSnapY)};
        else
            paperPos = {float(FSnapX), p.y};
        return true;
    }
    sBox box;
    if (!visiblePaperBox(box)) return false;
    const sSize g = host_.gridCellSize();
    const sSize ps = pp->PaperSize();
    const int32_t X = GridLineNear(p.x, g.x, FCroppingXCnt, box.x, ps.x);
    const int32_t Y = GridLineNear(p.y, g.y, FCroppingYCnt, box.y, ps.y);
    if (IsHorizontalDrag(firstPos, viewPos, view().FViewRad, view().FViewFlipHorizontal)) {
        FSnapBeginPos.y = float(Y);
        paperPos.y = float(Y);
        // -1 marks the axis that is left free. GridLineNear returns no negative line, so the
        // marker cannot be taken for a real one.
        FSnapX = -1;
        FSnapY = Y;
    } else {
        FSnapBeginPos.x = float(X);
        paperPos.x = float(X);
        FSnapX = X;
        FSnapY = -1;
    }
    return true;
}

void TCanvasRulers::snapToGrid(sFPos& pos, bool both, bool viewCoords) const
{
    TPaper* pp = paper();
    if (!pp || !pp->isGridVisible()) return;
    const sSize g = host_.gridCellSize();
    if (g.x <= 0 || g.y <= 0) return;
    sFPos p = viewCoords ? toPaper(pos) : pos;
    const sSize ps = pp->PaperSize();
    auto nearest = [](float v, int32_t cell, int32_t size) {
        const int32_t c = std::clamp(int32_t(std::trunc(v)) / cell, 0, size / cell + 1);
        float line = float(int64_t(cell) * c);
        if (v - line > float(cell / 2)) line += float(cell);
        return line;
    };
    float gx = nearest(p.x, g.x, ps.x), gy = nearest(p.y, g.y, ps.y);
    if (both) {
        const float z = view().GetZoomLevel();
        // The reach in paper pixels is a quarter cell, at most 5, but not less than 5 view pixels.
        // A 40 pixel cell gives 5 at zoom 1 and 10 at zoom 0.5. A coordinate beyond its reach
        // keeps its own value.
        const float tx = std::max(std::min(float(g.x) / 4.0f, 5.0f), 5.0f / z);
        const float ty = std::max(std::min(float(g.y) / 4.0f, 5.0f), 5.0f / z);
        if (std::fabs(p.x - gx) > tx) gx = p.x;
        if (std::fabs(p.y - gy) > ty) gy = p.y;
    }
    // Without both, the point goes to the nearer of the two lines and its other coordinate stays
    // free.
    if (std::fabs(p.x - gx) > std::fabs(p.y - gy)) {
        p.y = gy;
        if (both) p.x = gx;
    } else {
        p.x = gx;
        if (both) p.y = gy;
    }
    pos = viewCoords ? toView(p) : p;
}

void TCanvasRulers::snapToGrid(sPos& pos, bool both, bool viewCoords) const
{
    // Uses the floating point version and cuts the result to whole numbers toward zero.
    sFPos f = PointToFPos(pos);
    snapToGrid(f, both, viewCoords);
    pos = {int32_t(std::trunc(f.x)), int32_t(std::trunc(f.y))};
}

void TCanvasRulers::constrainDiagonal(const sFPos& anchor, sFPos& pos)
{
    const float dx = pos.x - anchor.x, dy = pos.y - anchor.y;
    // A zero offset counts as positive, so a point straight to the right of the anchor is sent to
    // the larger y.
    const float sx = dx < 0.0f ? -1.0f : 1.0f, sy = dy < 0.0f ? -1.0f : 1.0f;
    // The longer side decides and the shorter one is stretched to match while keeping its sign:
    // offset 30, -10 becomes 30, -30.
    if (std::fabs(dx) >= std::fabs(dy))
        pos.y = anchor.y + std::fabs(dx) * sy;
    else
        pos.x = anchor.x + std::fabs(dy) * sx;
}
