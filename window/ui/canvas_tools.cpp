/*
 * Handles pointer and key input of the canvas tools: zoom, colour picking, view grabbing, click
 * fills, figures, and the drags that move layers or the selection, draw a gradient or crop.
 * build() puts handlers into the dispatcher's table by tool group, and they receive view
 * positions. An unfinished outline lives in m_pts in view pixels, while the dispatcher's drawState
 * holds button and mode flags. On completion the points become paper or layer positions and go to
 * the document through runEvent, or, for drawn figures, through doPaint and chkStrokeEnd as a
 * stroke. Move previews shift the layers themselves, so they are undone before the move is
 * recorded.
 */
#include "window/ui/canvas_tools.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "base/message_boxes.h"
#include "base/profile.h"
#include "base/warning.h"
#include "brush/paint_param.h"
#include "brush/rot_ellipse.h"
#include "brush/stroke.h"
#include "brush/stroke_mngr.h"
#include "brush/stroke_mngr5.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "palette/tool_form_model.h"
#include "window/figure_geometry.h"
#include "window/ui/busy_cursor.h"
#include "window/ui/draw_canvas.h"
#include "window/ui/draw_window.h"
#include "window/ui/view_scroll_bar.h"

namespace {

// 180 divided by pi. The view keeps its angle in radians, and dispatchRotate is given degrees.
constexpr double kRadToDeg = 57.29577951308232;
// The ellipse outline waits for a drag of this many view pixels.
constexpr int32_t kEllipseMinDrag = 16;
constexpr int kQtEscape = Qt::Key_Escape, kQtSpace = Qt::Key_Space, kQtReturn = Qt::Key_Return,
              kQtEnter = Qt::Key_Enter;

// The step is one unit with y growing downward. For other keys step is left as it was, and false
// lets the caller try another meaning of the key.
bool ArrowStep(int32_t key, sPos& step)
{
    switch (key) {
        case Qt::Key_Left: step = {-1, 0}; return true;
        case Qt::Key_Up: step = {0, -1}; return true;
        case Qt::Key_Right: step = {1, 0}; return true;
        case Qt::Key_Down: step = {0, 1}; return true;
        default: return false;
    }
}

bool SamePos(sPos a, sPos b) { return a.x == b.x && a.y == b.y; }

sFPos F(sPos p) { return {float(p.x), float(p.y)}; }

}  // namespace

TCanvasTools::TCanvasTools(TDrawWindow& w) : w_(w) {}

TCanvasTools::~TCanvasTools() = default;

// buildDrag keeps the handlers it finds in the drag row and calls them for the transforms, so
// those must be in the table before this runs.
void TCanvasTools::build()
{
    buildViewTools();
    buildClickFill();
    buildFigures();
    buildDrag();
    // The right button picks colours in the painting tools too, when the profile says so.
    for (uint8_t g : {uint8_t(tsgFreehand), uint8_t(tsgText), uint8_t(tsgRuler)}) {
        SEventProcs& p = w_.m_dispatch.table[g];
        // Only an empty slot is filled: a group that already has a right button handler keeps it.
        if (!p.onRDown) p.onRDown = [this](const SShiftState& s, sPos pos) { rightPicker(s, pos); };
    }
}

// ---- shared helpers ----

sFPos TCanvasTools::paperPos(sPos view) const
{
    w_.refreshLevel();
    return w_.m_view.ViewPos2PaperPos(F(view), 0);
}

void TCanvasTools::showStart(sPos view) { w_.showInformation(iuoSelectStart, paperPos(view)); }

// Both ends are converted before they are subtracted, so the size shown is in paper pixels: a drag
// of 100 view pixels at 200 percent shows as 50. The sign tells the direction of the drag.
void TCanvasTools::showSize(sPos start, sPos cur)
{
    const sFPos a = paperPos(start), b = paperPos(cur);
    w_.showInformation(iuoSelectEnd, {b.x - a.x, b.y - a.y});
}

// viewPos is where the paper's origin lies inside the layer, so it is added: with viewPos.x at 10,
// paper x 5 is layer x 15. Without a paper or an active layer the paper position comes back
// unchanged.
sFPos TCanvasTools::layerPos(sPos view) const
{
    sFPos p = paperPos(view);
    if (const CLayerData* ld = w_.paper ? w_.paper->getActiveLayerData() : nullptr) {
        p.x += float(ld->viewPos.x);
        p.y += float(ld->viewPos.y);
    }
    return p;
}

// Shift constrains and Ctrl centres; UseOldShortCut exchanges the two, here and in centreKey. The
// keys are read at the moment of the call, so pressing or releasing one during a drag takes effect
// at the next pointer move.
bool TCanvasTools::constrainKey() const
{
    const SKeyState k = w_.currentKeys();
    return AppProfile().UseOldShortCut ? k.ctrl : k.shift;
}

bool TCanvasTools::centreKey() const
{
    const SKeyState k = w_.currentKeys();
    return AppProfile().UseOldShortCut ? k.shift : k.ctrl;
}

// Whether the box or ellipse is held to equal sides. A profile option holds regardless of the
// keys, and the key can only add the constraint, not lift it.
bool TCanvasTools::squareOption() const
{
    const CAppProfile& p = AppProfile();
    // With a selection present the keys only choose how a new one combines with it.
    if (group() == tsgSelectFigure) return p.selectAspectRock || (!w_.paper->hasActiveMaskImage() && constrainKey());
    if (group() == tsgFillFigure) return p.fillAspectRock || constrainKey();
    return constrainKey();
}

// Whether the press point is the middle of the figure instead of a corner. Profile and keys
// combine as in squareOption, including the exception for an existing selection.
bool TCanvasTools::centreOption() const
{
    const CAppProfile& p = AppProfile();
    if (group() == tsgSelectFigure) return p.selectCenter || (!w_.paper->hasActiveMaskImage() && centreKey());
    if (group() == tsgFillFigure) return p.fillCenter || centreKey();
    return centreKey();
}

// figureUp asks this to decide whether a plain click clears the selection. A missing paper, a
// missing mask and a point off the paper all count as outside.
bool TCanvasTools::insideSelection(sPos view) const
{
    TPaper* p = w_.paper.get();
    if (!p || !p->hasActiveMaskImage()) return false;
    const CMaskData* m = p->__getMaskMngr()->getActiveMask();
    if (!m || !m->hasMask()) return false;
    const sFPos pp = paperPos(view);
    const sSize ps = p->PaperSize();
    // Floor rather than a cast: -0.5 must become -1 and fall outside, where a cast would give
    // pixel 0.
    const int32_t x = int32_t(std::floor(pp.x)), y = int32_t(std::floor(pp.y));
    if (x < 0 || y < 0 || x >= ps.x || y >= ps.y) return false;
    // A moved selection keeps its image and notes its offset: the value is read where it now lies.
    return m->getMaskValue(x, y) > 0;
}

// figureHold and dragLHold call this after each pointer move they act on. The timer is made once,
// and a running one is left alone, so repeated calls do not restart its interval.
void TCanvasTools::startAutoScroll()
{
    if (!AppProfile().useAutoScroll) return;
    if (!m_autoScroll) {
        // The window is the timer's parent and deletes it, so m_autoScroll is not deleted here.
        m_autoScroll = new QTimer(&w_);
        m_autoScroll->setInterval(100);
        QObject::connect(m_autoScroll, &QTimer::timeout, &w_, [this] {
            // The timer ends itself once the left button is up and no figure of several clicks is
            // waiting, so a release does not have to stop it.
            if (!w_.m_dispatch.drawState.has(stLBtn) && !w_.m_dispatch.drawState.has(stMultiSelect)) {
                m_autoScroll->stop();
                return;
            }
            w_.m_dispatch.guarded([this] { doAutoScroll(w_.cursorClientPos()); });
        });
    }
    if (!m_autoScroll->isActive()) m_autoScroll->start();
}

void TCanvasTools::stopAutoScroll()
{
    if (m_autoScroll) m_autoScroll->stop();
}

bool TCanvasTools::autoScrolling() const { return m_autoScroll && m_autoScroll->isActive(); }

// One tick of scrolling while the pointer is beyond the view's edge; false means nothing was
// scrolled.
bool TCanvasTools::doAutoScroll(sPos pos)
{
    bool scroll = false;
    const sPos step = TDrawWindow::CalcAutoScrollStep(pos, w_.m_view.FViewportSize, scroll);
    if (!scroll || !AppProfile().useAutoScroll) return false;
    // The view moves toward the side the pointer left by. What the figure and the drag hold in view
    // pixels moves with the paper under it, by what the bars could move: at the paper's end the
    // view stops and the anchor stays on its paper point.
    const sPos moved = scrollView(step.x, step.y);
    // A bar that went up by 10 has moved the paper 10 pixels to the left, so a point at x 200 is
    // now at 190.
    const auto follow = [&](sPos& p) { p = {p.x - moved.x, p.y - moved.y}; };
    for (sPos& p : m_pts) follow(p);
    follow(m_curve0);
    follow(m_curve1);
    // The press point follows too. In a layer or selection move the offset is measured from it, so
    // the scrolled distance becomes part of the move.
    follow(w_.m_dispatch.firstPos);
    w_.SetThreadViewRect();
    return true;
}

// dx and dy say how far the paper should move on the screen, and the bars go the opposite way. The
// result is the bars' own change after clamping: with a bar at 95 of 100 and dx at -10, the target
// 105 is cut to 100 and 5 is returned.
sPos TCanvasTools::scrollView(int32_t dx, int32_t dy)
{
    QScrollBar* h = w_.m_hbar;
    QScrollBar* v = w_.m_vbar;
    const int oldH = h->value(), oldV = v->value();
    // The bars move by the change the view can make; the view follows what they moved.
    w_.m_settingScroll = true;
    h->setValue(std::clamp(oldH - dx, h->minimum(), h->maximum()));
    v->setValue(std::clamp(oldV - dy, v->minimum(), v->maximum()));
    w_.m_settingScroll = false;
    const int32_t mx = h->value() - oldH, my = v->value() - oldV;
    w_.m_hbarPos = h->value();
    w_.m_vbarPos = v->value();
    if (mx != 0 || my != 0) w_.ShiftPaperView(mx, my);
    w_.m_canvas->update();
    return {mx, my};
}

// ---- view tools ----

void TCanvasTools::buildViewTools()
{
    SEventProcs& z = w_.m_dispatch.table[tsgZoom];
    z.onLDown = [this](const SShiftState& s, sPos pos) { zoomLDown(s, pos); };
    // Right clicks and double clicks use the press handler as well. zoomLDown tells the buttons
    // apart by stRBtn, and the second click of a fast pair zooms again instead of being lost.
    z.onRDown = z.onLDown;
    z.onLDblClk = z.onLDown;

    SEventProcs& sp = w_.m_dispatch.table[tsgSpuit];
    sp.onLDown = [this](const SShiftState& s, sPos pos) { doColorPicker(pos, s); };
    sp.onRDown = sp.onLDown;

    SEventProcs& g = w_.m_dispatch.table[tsgGrabber];
    g.onLDown = [this](const SShiftState&, sPos pos) { grabDown(false, pos); };
    g.onRDown = [this](const SShiftState&, sPos pos) { grabDown(true, pos); };
    g.onLHold = [this](const SShiftState&, sPos pos) { grabHold(false, pos); };
    g.onRHold = [this](const SShiftState&, sPos pos) { grabHold(true, pos); };
    g.onLUp = [this](const SShiftState&, sPos) { grabUp(false); };
    g.onRUp = [this](const SShiftState&, sPos) { grabUp(true); };
    g.onKeyDown = [this](int32_t key) { grabKey(key); };
}

// The view position is handed to the view as the point to zoom at. The status shows the zoom level
// even when it did not change, while the view is only rebuilt after a real change.
bool TCanvasTools::doZoom(sPos view, bool zin)
{
    if (!w_.paper || !w_.canChangeView()) return false;
    w_.refreshLevel();
    const bool changed = zin ? w_.m_view.ZoomIn(view.x, view.y) : w_.m_view.ZoomOut(view.x, view.y);
    if (changed) w_.applyViewChange(false, true);
    w_.m_shell.outputStatusZoom(w_.m_view.GetZoomLevel() * 100.0f);
    return changed;
}

void TCanvasTools::zoomLDown(const SShiftState&, sPos pos)
{
    // With the zoom-in tool the left button compares false with true and zooms in, and the right
    // button compares true with true and zooms out. With the zoom-out tool the right side is
    // false, so both results turn round.
    bool zin = w_.m_dispatch.drawState.has(stRBtn) != (w_.toolSubMode() == tskZoomOut ? false : true);
    // The invert key turns the direction round, unless the keys chose the tool itself.
    if (!w_.m_dispatch.isHookSysMode()) {
        const SKeyState k = w_.currentKeys();
        if (AppProfile().UseOldShortCut ? k.ctrl : k.alt) zin = !zin;
    }
    doZoom(pos, zin);
}

// With ctrl the colour comes from the active layer alone, otherwise from the merged picture. rgb
// is written only when the result is true.
bool TCanvasTools::pickUpColor(sPos view, bool ctrl, uint32_t& rgb) const
{
    TPaper* p = w_.paper.get();
    if (!p) return false;
    const sFPos pp = paperPos(view);
    const int32_t x = int32_t(std::floor(pp.x)), y = int32_t(std::floor(pp.y));
    const sSize ps = p->PaperSize();
    // Outside the paper there is nothing to pick.
    if (x < 0 || y < 0 || x >= ps.x || y >= ps.y) return false;
    // The lookup of the image and the read of its pixel stay under one lock, so work that holds
    // m_docMutex cannot change the picture between them.
    std::lock_guard lk(w_.m_docMutex);
    if (ctrl) {
        const CLayerData* ld = p->getActiveLayerData();
        if (!ld || !ld->Image()) return false;
        rgb = ld->Image()->getColor(x + ld->viewPos.x, y + ld->viewPos.y) & 0xFFFFFFu;
        return true;
    }
    const sBox one{x, y, 1, 1};
    const TTC* level = p->getMergedImage(0, one);
    if (!level || x >= level->Width() || y >= level->Height()) return false;
    rgb = level->getColor(x, y) & 0xFFFFFFu;
    return true;
}

// True means that a tool colour was really changed. Picking is refused while a stroke is being
// fed, which would otherwise change colour halfway.
bool TCanvasTools::doColorPicker(sPos view, const SShiftState& shift)
{
    if (w_.m_feed.nowStroking()) return false;
    uint32_t rgb = 0;
    if (!pickUpColor(view, shift.ctrl, rgb)) return false;
    const TStroke& s = w_.stroke();
    const bool background = shift.right;
    // Only the low 24 bits are compared, as pickUpColor returns no more; a difference in the top
    // byte does not count as a new colour.
    if (((background ? s.BgCol() : s.DrawColor()) & 0xFFFFFFu) == rgb) return false;
    w_.m_shell.setToolColor(rgb, background);
    return true;
}

void TCanvasTools::rightPicker(const SShiftState& shift, sPos pos)
{
    if (!AppProfile().UseRBtnPicker) return;
    SShiftState s = shift;
    // Without Shift the click is passed on as a left one, so the drawing colour is picked. With
    // Shift the right flag stays, and doColorPicker sets the background colour.
    if (!s.shift) {
        s.right = false;
        s.left = true;
    }
    doColorPicker(pos, s);
}

void TCanvasTools::grabDown(bool right, sPos pos)
{
    const uint8_t sub = w_.toolSubMode();
    if (sub == tskGrabberPosition || sub == tskGrabberRotation) {
        // The drag now owes its release work. grabUp does it when the flag is false and sets it
        // back to true.
        m_unUpdate = false;
        if (sub == tskGrabberRotation || right) {
            w_.BeginRotate();
        }
    } else if (sub == tskChangePenSize) {
        // The radius at the press is kept because grabHold changes the tool's radius all through
        // the drag and needs a steady start value.
        m_startRadius = w_.m_shell.tool().aliasParam().FRadius;
    }
    w_.m_dispatch.lastPos = pos;
}

// Rotation and pen size are worked out from the press at each move, so rounding does not add up;
// moving the view goes step by step from the last position.
void TCanvasTools::grabHold(bool right, sPos pos)
{
    TInputDispatch& d = w_.m_dispatch;
    const uint8_t sub = w_.toolSubMode();
    if ((sub == tskGrabberPosition && right) || sub == tskGrabberRotation) {
        if (SamePos(pos, d.lastPos)) return;
        // The drag's angle is added to the angle the view had at the press. Both are radians and
        // are converted together.
        const double a = RotationOfDrag(d.firstPos, pos, w_.m_view.FViewportSize, w_.m_view.FViewFlipHorizontal);
        w_.dispatchRotate(true, float((a + w_.m_beginRotRad) * kRadToDeg));
        d.drawState.add(stDirty);
        d.lastPos = pos;
    } else if (sub == tskGrabberPosition) {
        if (SamePos(pos, d.lastPos)) return;
        scrollView(pos.x - d.lastPos.x, pos.y - d.lastPos.y);
        d.lastPos = pos;
        w_.SetThreadViewRect();
    } else if (sub == tskChangePenSize) {
        const TPaintParam& a = w_.m_shell.tool().aliasParam();
        float r = 0.0f;
        // lastPos is not advanced in this branch, so it is still the press point and the distance
        // is that of the whole drag, applied to m_startRadius.
        if (PenSizeFromDrag(pos.x - d.lastPos.x, w_.m_view.GetZoomLevel(), m_startRadius, a.RealRadiusMax(),
                            a.RealRadiusMin(), r)) {
            w_.m_shell.setToolRadius(std::clamp(r, 0.1f, 500.0f));
            d.drawState.add(stDirty);
        }
    }
}

void TCanvasTools::grabUp(bool right)
{
    const uint8_t sub = w_.toolSubMode();
    if (sub != tskGrabberPosition && sub != tskGrabberRotation) return;
    // After Esc the flag is already true, so a release that still arrives does not end the
    // rotation a second time.
    if (m_unUpdate) return;
    m_unUpdate = true;
    if (sub == tskGrabberRotation || right) w_.EndRotate();
    w_.SetThreadViewRect();
    w_.UpdateView();
}

void TCanvasTools::grabKey(int32_t key)
{
    TInputDispatch& d = w_.m_dispatch;
    if (key != kQtEscape || !(d.drawState.has(stLBtn) || d.drawState.has(stRBtn))) return;
    // Esc puts the angle of the press back and ends the drag without its release work; the
    // rotation itself ends too, so the smoothed view comes back.
    if (w_.m_dispatch.drawState.has(stRotate)) {
        // The angle is sent only when the drag has changed it; an Esc before the first turn needs
        // no new view.
        if (w_.m_view.FViewRad != w_.m_beginRotRad) w_.dispatchRotate(true, float(w_.m_beginRotRad * kRadToDeg));
        m_unUpdate = true;
        w_.EndRotate();
    }
    d.endButtonEvent(d.drawState.has(stLBtn) ? eMouseButton::left : eMouseButton::right, SShiftState{}, nullptr);
    d.drawState.remove(stDirty);
}

// ---- click fill and magic wand ----

void TCanvasTools::buildClickFill()
{
    SEventProcs& c = w_.m_dispatch.table[tsgClickFill];
    c.onLDown = [this](const SShiftState&, sPos pos) { clickFill(pos); };
    c.onRDown = [this](const SShiftState& s, sPos pos) { rightPicker(s, pos); };
}

void TCanvasTools::clickFill(sPos pos)
{
    TPaper* p = w_.paper.get();
    if (!p) return;
    int32_t kind = 0;
    // A sub-kind that is no click fill leaves here. Of the kinds used below, 3 is the magic wand,
    // which makes a selection, and the others flood fill, with 4 setting a flag of that event.
    if (!SubKindToClickFillType(kind, w_.toolSubMode())) return;
    // A fill that reads the merged picture waits for it, bounded and with events flowing.
    if (AppProfile().fillTarget == 1) w_.waitMergeLevel0();
    // The layer is looked up after the wait, because events handled meanwhile may have made
    // another layer active.
    const CLayerData* ld = p->getActiveLayerData();
    if (!ld) return;
    const sFPos lp = layerPos(pos);
    // The events take layer pixels, so the position is floored after the layer's offset has been
    // added.
    const sPos at{int32_t(std::floor(lp.x)), int32_t(std::floor(lp.y))};
    const sSize ps = p->PaperSize();
    // These are the paper's bounds seen from the layer. With viewPos.x at 10 and a paper 100 wide,
    // x from 10 to 109 is accepted; a click beside the paper fills nothing.
    if (at.x < ld->viewPos.x || at.y < ld->viewPos.y || at.x >= ld->viewPos.x + ps.x || at.y >= ld->viewPos.y + ps.y)
        return;
    const int32_t active = p->ActiveLayer();
    bool done = false;
    if (kind == 3) {
        const eMaskAddType mat = p->getMaskAddType();
        done = w_.runEvent([&](TPaper& d, TFlowImage& f) {
            return d.eventMagicWand2(f, active, at, mat, AppProfile().wandAntiAlias, true, -1, -1);
        });
    } else {
        done = w_.runEvent([&](TPaper& d, TFlowImage& f) {
            return d.eventFloodFill(f, active, at, AppProfile().fillAntiAlias, kind == 4, true, -1, -1);
        });
    }
    if (!done) return;
    w_.fullFinish(true);
    w_.m_dispatch.drawState.add(stDirty);
}

// ---- figures ----

uint8_t TCanvasTools::group() const { return ToolSubKindGroup(w_.toolSubMode()); }

// The number means something only together with group(): drawing uses the DRAWMODE values, while
// the fill and selection figures use 0 for a box, 1 for a polygon, 2 for an ellipse and 3 for a
// lasso. -1 means the tool is not a figure.
int32_t TCanvasTools::figureKind() const
{
    int32_t k = -1;
    const uint8_t sub = w_.toolSubMode();
    if (SubKindToFigureType(k, sub) || SubKindToFillFigureType(k, sub) || SubKindToSelectFigureType(k, sub)) return k;
    return -1;
}

// These figures outlive a button release. figureDown marks them with stMultiSelect, and they run
// until a double click, Space, a cancel or, for the curve, its last press.
bool TCanvasTools::multiClick() const
{
    const int32_t k = figureKind();
    if (group() == tsgDrawFigure) return k == DRAWMODE_POLYGON || k == DRAWMODE_POLYLINE || k == DRAWMODE_CURVE;
    return k == 1;
}

// Decides only how the outline is shown. A fill or selection lasso, kind 3, appears as an open
// line while it is dragged, though it is made as a polygon.
bool TCanvasTools::closedOutline() const
{
    const int32_t k = figureKind();
    return k == 0 || k == 1 || k == 2;
}

void TCanvasTools::buildFigures()
{
    // The three groups share one set of handlers, which ask group() when they run. A change for
    // one group must therefore be tested against the other two.
    for (uint8_t g : {uint8_t(tsgDrawFigure), uint8_t(tsgFillFigure), uint8_t(tsgSelectFigure)}) {
        SEventProcs& p = w_.m_dispatch.table[g];
        p.onLDown = [this](const SShiftState&, sPos pos) { figureDown(pos); };
        p.onLHold = [this](const SShiftState& s, sPos pos) { figureHold(s, pos); };
        p.onLUp = [this](const SShiftState& s, sPos pos) { figureUp(s, pos); };
        p.onLDblClk = [this](const SShiftState&, sPos pos) { figureDblClk(pos); };
        p.onRDown = [this](const SShiftState& s, sPos pos) { figureRDown(s, pos); };
        // A figure of several clicks follows the pointer with no button held, which the hold
        // handler alone would miss.
        p.onMouseMove = [this](const SShiftState& s, sPos pos) { figureMove(s, pos); };
        p.onKeyDown = [this](int32_t key) { figureKey(key); };
        p.exeProc = [this](sPos p1) { return execute(w_.m_dispatch.firstPos, p1); };
        // A figure left unfinished by a tool change is dropped with its outline.
        p.forceEnd = [this](const sPos* pos) {
            m_pts.clear();
            m_curveMode = false;
            w_.m_dispatch.defaultForceEnd(pos);
        };
    }
}

// ---- snapping of figure points ----

bool TCanvasTools::gridSnap() const { return w_.m_rulers->canSnapGrid(); }

bool TCanvasTools::rulerSnap() const { return w_.m_rulers->canSnapRuler(); }

void TCanvasTools::snapToGrid(sPos& view) const { w_.m_rulers->snapToGrid(view, true, true); }

// False means the ruler could not place the point; addFigurePoint then leaves the point out.
bool TCanvasTools::snapToRuler(sPos anchor, sPos& view) { return w_.m_rulers->snapFigurePoint(anchor, view); }

// Moves p1 in place. The grid goes before the ruler, and the constraint key is applied after the
// grid, so a constrained end may leave its grid point. True only when the key's constraint was
// applied.
bool TCanvasTools::correctLinePos(sPos p0, sPos& p1)
{
    if (gridSnap()) {
        snapToGrid(p1);
    } else if (rulerSnap()) {
        // The ruler's guide is the constraint.
        snapToRuler(p0, p1);
        return false;
    }
    if (!constrainKey()) return false;
    p1 = ConstrainLine15(p0, p1);
    return true;
}

// The corners are in paper pixels, with 0 and 2 opposite each other. Preview and selection both
// take their box from here, so both get the same constraint and snapping.
std::array<sPos, 4> TCanvasTools::boxCorners(sPos start, sPos cur, bool square, bool centre) const
{
    std::array<sPos, 4> c = RectCorners(paperPos(start), paperPos(cur), square, centre);
    if (gridSnap()) {
        // The box is rebuilt from its first and third corners, each on the grid.
        for (size_t i : {size_t(0), size_t(2)}) {
            sFPos p{float(c[i].x), float(c[i].y)};
            w_.m_rulers->snapToGrid(p, true, false);
            c[i] = {int32_t(std::trunc(p.x)), int32_t(std::trunc(p.y))};
        }
        // The other two corners borrow one coordinate from each: {0, 0} and {20, 10} give {20, 0}
        // and {0, 10}. Snapping them on their own could leave a box that is not a rectangle.
        c[1] = {c[2].x, c[0].y};
        c[3] = {c[0].x, c[2].y};
    }
    return c;
}

// Gives the middle of the left side, of the right side and of the top of the box around the
// ellipse, in paper coordinates and whichever way the box was dragged.
void TCanvasTools::ellipseFrame(sPos start, sPos cur, bool square, bool centre, sFPos& left, sFPos& right,
                                sFPos& top) const
{
    sFPos s = paperPos(start), c = paperPos(cur);
    if (square) TCanvasRulers::constrainDiagonal(s, c);
    // The start is mirrored through itself: a press at 10 and a pointer at 15 give a box from 5 to
    // 15. The constraint comes first, so that the mirrored half is square as well.
    if (centre) s = {s.x - (c.x - s.x), s.y - (c.y - s.y)};
    if (gridSnap()) {
        w_.m_rulers->snapToGrid(s, true, false);
        w_.m_rulers->snapToGrid(c, true, false);
    }
    // The far side is the last pixel inside.
    (s.x >= c.x ? s.x : c.x) -= 1.0f;
    (s.y >= c.y ? s.y : c.y) -= 1.0f;
    // The ends are sorted only after the larger one has lost a pixel: 5 and 15 have become 5 and
    // 14, which are ten pixels.
    const float x0 = std::min(s.x, c.x), x1 = std::max(s.x, c.x);
    const float y0 = std::min(s.y, c.y), y1 = std::max(s.y, c.y);
    left = {x0, (y0 + y1) / 2.0f};
    right = {x1, (y0 + y1) / 2.0f};
    top = {(x0 + x1) / 2.0f, y0};
}

// Preview and drawing both build the ellipse here. An empty result means that no outline could be
// made.
std::vector<sFPos> TCanvasTools::ellipsePoints(sPos start, sPos cur, bool square, bool centre) const
{
    sFPos left, right, top;
    ellipseFrame(start, cur, square, centre, left, right, top);
    std::vector<sFPos> pts;
    int32_t n = 0;
    if (!MakeRotEllipsePoints(pts, left, right, top, n, 1)) return {};
    // The generator reports the number of points in n, and the vector is cut to that; a negative
    // count is taken as none.
    pts.resize(size_t(std::max(n, 0)));
    return pts;
}

// ---- figures ----

void TCanvasTools::figureDown(sPos pos)
{
    TInputDispatch& d = w_.m_dispatch;
    if (group() == tsgDrawFigure && m_curveMode) {
        // The third click of a curve draws it.
        execute(d.firstPos, pos);
        m_curveMode = false;
        m_pts.clear();
        d.endButtonEvent(eMouseButton::left, SShiftState{}, nullptr);
        d.drawState.remove(stMultiSelect);
        w_.fullFinish(false);
        return;
    }
    // A further press of a running figure does nothing by itself. Its release adds the point in
    // figureUp.
    if (d.drawState.has(stMultiSelect)) return;
    // The figure starts on the grid, or with the ruler's guide still to be chosen from here.
    w_.m_rulers->initRulerSnap();
    if (gridSnap())
        snapToGrid(pos);
    else if (rulerSnap())
        w_.m_rulers->beginFigureSnap(pos);
    if (group() == tsgSelectFigure) {
        pos = CalcViewBound(pos, true, w_.m_view.GetZoomLevel());
        d.firstPos = pos;
    }
    d.lastPos = pos;
    // The first entry is the set start and the last one the moving end, which figureHold
    // overwrites. While a polygon or polyline runs, the back of m_pts stays the moving point.
    m_pts.assign(2, pos);
    if (multiClick()) d.drawState.add(stMultiSelect);
    d.drawState.remove(stFirst);
    // The curve keeps its ends apart from m_pts, because its preview replaces m_pts with the
    // points of the curve.
    if (figureKind() == DRAWMODE_CURVE && group() == tsgDrawFigure) m_curve0 = pos;
    // A lasso starts from its one point.
    if (group() != tsgDrawFigure && figureKind() == 3)
        m_pts.assign(1, pos);
    else
        showStart(pos);
}

// The box is built in paper space and converted back, so on a turned view it stays parallel to the
// paper's edges and not to the screen's.
void TCanvasTools::buildRect(sPos start, sPos cur, bool square, bool centre)
{
    const std::array<sPos, 4> c = boxCorners(start, cur, square, centre);
    std::array<sFPos, 4> q;
    for (size_t i = 0; i < 4; ++i) q[i] = F(c[i]);
    // On a perspective ruler the box lies on its floor or wall.
    if (!gridSnap() && rulerSnap()) {
        // The two corners are copied first, since snapBox writes its results into the same array
        // they come from.
        const sFPos a = q[0], b = q[2];
        w_.m_rulers->snapBox(a, b, q[0], q[1], q[2], q[3]);
    }
    m_pts.clear();
    for (const sFPos& p : q) {
        const sFPos v = w_.m_view.PaperPos2ViewPos(p, 0);
        m_pts.push_back({int32_t(std::floor(v.x + 0.5f)), int32_t(std::floor(v.y + 0.5f))});
    }
}

// m_pts is emptied before the length is tested, so dragging back towards the press removes the
// outline. A drag by 10 and 10 is about 14 pixels long and shows nothing; 12 and 12 is about 17
// and shows the ellipse.
void TCanvasTools::buildEllipse(sPos start, sPos cur, bool square, bool centre)
{
    m_pts.clear();
    const double dx = cur.x - start.x, dy = cur.y - start.y;
    if (std::sqrt(dx * dx + dy * dy) < kEllipseMinDrag) return;
    for (const sFPos& p : ellipsePoints(start, cur, square, centre)) {
        const sFPos v = w_.m_view.PaperPos2ViewPos(p, 0);
        m_pts.push_back({int32_t(std::floor(v.x + 0.5f)), int32_t(std::floor(v.y + 0.5f))});
    }
}

void TCanvasTools::figureHold(const SShiftState&, sPos pos)
{
    TInputDispatch& d = w_.m_dispatch;
    // Selection positions pass CalcViewBound at the press, here and at the release, so that
    // SamePos compares like with like.
    if (group() == tsgSelectFigure) pos = CalcViewBound(pos, true, w_.m_view.GetZoomLevel());
    if (SamePos(pos, d.lastPos)) return;
    const int32_t k = figureKind();
    const bool sel = group() != tsgDrawFigure;
    if (d.drawState.has(stMultiSelect)) {
        if (m_pts.empty()) m_pts.push_back(pos);
        if (m_curveMode) {
            // The curve runs between the two stored ends and bends after the pointer. Its points
            // replace the previous preview and are rounded to whole view pixels.
            const std::vector<sFPos> c = CurvePoints(F(m_curve0), F(m_curve1), F(pos));
            m_pts.clear();
            for (const sFPos& p : c) m_pts.push_back({int32_t(std::floor(p.x + 0.5f)), int32_t(std::floor(p.y + 0.5f))});
        } else {
            // The anchor is the last set point, which stands just before the moving one. With a
            // single entry that entry serves as the anchor.
            const sPos anchor = m_pts.size() >= 2 ? m_pts[m_pts.size() - 2] : m_pts.front();
            sPos p = pos;
            correctLinePos(anchor, p);
            m_pts.back() = p;
            showSize(anchor, p);
        }
    } else if (k == 0 && (sel || group() == tsgDrawFigure)) {
        buildRect(d.firstPos, pos, squareOption(), centreOption());
        showSize(d.firstPos, pos);
    } else if (k == 2) {
        buildEllipse(d.firstPos, pos, squareOption(), centreOption());
        if (sel) showSize(d.firstPos, pos);
    } else if (sel && k == 3) {
        m_pts.push_back(pos);
    } else if (!sel && k == DRAWMODE_LINE) {
        // m_pts holds the start after snapping, while figureDown writes the adjusted position to
        // firstPos only for selections. The line must therefore start from m_pts.
        const sPos a = m_pts.empty() ? d.firstPos : m_pts.front();
        sPos p = pos;
        correctLinePos(a, p);
        m_pts.assign({a, p});
        showSize(a, p);
    }
    d.lastPos = pos;
    showOutline();
    startAutoScroll();
}

void TCanvasTools::figureMove(const SShiftState& s, sPos pos)
{
    if (w_.m_dispatch.drawState.has(stMultiSelect)) figureHold(s, pos);
}

// stShowGlyph lets drawOverlay paint m_pts. stDirty records that the pointer has really moved,
// which figureUp needs to tell a drag from a click.
void TCanvasTools::showOutline()
{
    TInputDispatch& d = w_.m_dispatch;
    d.drawState.add(stShowGlyph);
    d.drawState.add(stDirty);
    w_.m_canvas->update();
}

// Turns the moving point into a set one at a release. For a curve the first such release gives the
// far end and starts curve mode, in which later releases add nothing.
void TCanvasTools::addFigurePoint(sPos pos)
{
    TInputDispatch& d = w_.m_dispatch;
    if (group() == tsgDrawFigure && figureKind() == DRAWMODE_CURVE) {
        if (m_curveMode) return;
        sPos p = pos;
        correctLinePos(m_curve0, p);
        m_curve1 = p;
        m_curveMode = true;
        return;
    }
    if (gridSnap()) {
        snapToGrid(pos);
    } else if (rulerSnap()) {
        // A point the ruler cannot place yet is not added.
        if (!snapToRuler(d.firstPos, pos)) return;
    }
    // The press point moves along to the new point, so a second release at the same place equals
    // firstPos in figureUp and does not add it twice.
    d.firstPos = pos;
    d.lastPos = pos;
    if (m_pts.empty()) m_pts.push_back(pos);
    m_pts.back() = pos;
    // A copy becomes the new moving point: {A, M} with a release at B turns into {A, B, B}, and
    // the next move overwrites the last entry.
    m_pts.push_back(pos);
    showStart(pos);
}

void TCanvasTools::figureUp(const SShiftState&, sPos pos)
{
    TInputDispatch& d = w_.m_dispatch;
    w_.restoreSmoothZoom();
    if (group() == tsgSelectFigure) {
        const sPos p = CalcViewBound(pos, true, w_.m_view.GetZoomLevel());
        // Shift and the subtract key keep a plain click from clearing the selection, so a slip
        // while extending or reducing it costs nothing.
        const SKeyState k = w_.currentKeys();
        const bool subtract = AppProfile().UseOldShortCut ? k.ctrl : k.alt;
        // A click without a drag outside the selection clears it.
        if (!d.drawState.has(stDirty) && SamePos(p, d.firstPos) && !d.drawState.has(stMultiSelect) && !k.shift &&
            !subtract && w_.paper->hasActiveMaskImage() && !insideSelection(p)) {
            const int32_t active = w_.paper->ActiveLayer();
            if (w_.runEvent([&](TPaper& doc, TFlowImage& f) { return doc.eventSelectDelete(f, active, true); }))
                w_.antsFinish(true);
            m_pts.clear();
            d.drawState.remove(stShowGlyph);
            w_.m_rulers->initRulerSnap();
            return;
        }
        pos = p;
    }
    if (!d.drawState.has(stMultiSelect)) {
        finishFigure(pos);
    } else if (!SamePos(pos, d.firstPos)) {
        // The first click's release comes at the press point and adds nothing, since figureDown
        // has placed that point already. A release anywhere else sets the next one.
        addFigurePoint(pos);
        d.drawState.add(stDirty);
    } else if (group() == tsgDrawFigure && figureKind() == DRAWMODE_CURVE && !m_curveMode) {
        cancelFigure();
    }
    // The next segment chooses its guide afresh.
    w_.m_rulers->initRulerSnap();
}

void TCanvasTools::finishFigure(sPos pos)
{
    TInputDispatch& d = w_.m_dispatch;
    // With stIgnore set no figure is made, but the outline and the flags below are cleared all the
    // same.
    if (!d.drawState.has(stIgnore)) execute(d.firstPos, pos);
    m_pts.clear();
    m_curveMode = false;
    d.drawState.remove(stShowGlyph);
    d.drawState.remove(stDirty);
    d.drawState.remove(stMultiSelect);
    w_.UpdatePaperView(nullptr, true);
    w_.m_canvas->update();
}

// Drops the figure without sending anything to the document. The middle button is ended as well as
// the left, because it can call up a figure tool for the time it is held.
void TCanvasTools::cancelFigure()
{
    TInputDispatch& d = w_.m_dispatch;
    d.drawState.remove(stMultiSelect);
    w_.restoreSmoothZoom();
    m_curveMode = false;
    m_pts.clear();
    if (d.drawState.has(stLBtn)) d.cancelButtonEvent(eMouseButton::left, nullptr);
    if (d.drawState.has(stMBtn)) d.cancelButtonEvent(eMouseButton::middle, nullptr);
    d.drawState.remove(stShowGlyph);
    d.drawState.remove(stDirty);
    w_.m_canvas->update();
}

void TCanvasTools::figureDblClk(sPos pos)
{
    TInputDispatch& d = w_.m_dispatch;
    if (!d.drawState.has(stMultiSelect)) return;
    if (m_curveMode) {
        execute(d.firstPos, pos);
    } else {
        // The double click's own first click added a point at pos: it is the moving point now.
        // A snapping figure drops its moving point itself.
        if (!w_.m_rulers->canSnap() && m_pts.size() >= 2 && SamePos(m_pts[m_pts.size() - 2], pos)) m_pts.pop_back();
        // After clicks at A and B and a double click at C, m_pts was {A, B, C, C} and is {A, B, C}
        // here. The last entry is again the moving point and pos takes its place.
        execute(d.firstPos, pos);
    }
    m_pts.clear();
    m_curveMode = false;
    d.drawState.remove(stMultiSelect);
    d.endButtonEvent(eMouseButton::left, SShiftState{}, nullptr);
    d.drawState.remove(stShowGlyph);
    d.drawState.remove(stDirty);
    w_.UpdatePaperView(nullptr, true);
    w_.m_canvas->update();
}

void TCanvasTools::figureRDown(const SShiftState& s, sPos pos)
{
    TInputDispatch& d = w_.m_dispatch;
    if (!d.drawState.has(stMultiSelect)) {
        rightPicker(s, pos);
        return;
    }
    // The right button takes back the last fixed point; on the only one it drops the figure.
    d.drawState.remove(stRBtn);
    // Two entries are one set point and the moving one, so there is nothing earlier to go back to.
    if (m_curveMode || m_pts.size() <= 2) {
        cancelFigure();
        return;
    }
    // The entry before the last is the newest set point: {A, B, C, M} becomes {A, B, M}. firstPos
    // then goes back to B, from where the next segment starts.
    m_pts.erase(m_pts.end() - 2);
    d.firstPos = m_pts[m_pts.size() - 2];
    showStart(d.firstPos);
    w_.m_canvas->update();
}

// True while a figure has a button held or waits for its next click. The middle button counts only
// when it has called up the tool temporarily.
bool TCanvasTools::figureRuns() const
{
    const uint8_t g = group();
    if (g != tsgDrawFigure && g != tsgFillFigure && g != tsgSelectFigure) return false;
    const TInputDispatch& d = w_.m_dispatch;
    return d.drawState.has(stMultiSelect) || d.drawState.has(stLBtn) ||
           (d.drawState.has(stMBtn) && d.isHookSysMode());
}

void TCanvasTools::figureKey(int32_t key)
{
    TInputDispatch& d = w_.m_dispatch;
    if (!figureRuns()) {
        // The selection tools offer arrows to the selection's key move.
        sPos step;
        // Kind 1 is the move of the selection alone, so the layers stay where they are.
        if (group() == tsgSelectFigure && ArrowStep(key, step)) keyMoveStart(1, key);
        return;
    }
    if (key == kQtEscape) {
        cancelFigure();
    } else if (key == kQtSpace) {
        // The figure is made as it stands, up to the last point the pointer reached; a drag's
        // release then finds nothing left to make.
        if (d.drawState.has(stMultiSelect)) {
            if (m_pts.size() >= 2) m_pts.pop_back();
            m_pts.push_back(d.lastPos);
        }
        // The figure must be made before m_pts is cleared, since boxes, polygons and lines are
        // read from it.
        const bool done = execute(d.firstPos, d.lastPos);
        m_pts.clear();
        m_curveMode = false;
        d.drawState.remove(stMultiSelect);
        d.stopCurrentEvent();
        d.drawState.remove(stDirty);
        if (done)
            w_.fullFinish(false);
        else
            w_.m_canvas->update();
    }
}

// Common end of a figure for release, double click and Space. p0 and p1 are the press and the
// current position in view pixels; some kinds use them, others read m_pts. False means nothing was
// made.
bool TCanvasTools::execute(sPos p0, sPos p1)
{
    bool done = false;
    switch (group()) {
        case tsgSelectFigure: done = selectExecute(p0, p1); break;
        case tsgFillFigure: done = fillExecute(p0, p1); break;
        case tsgDrawFigure: done = drawExecute(p0, p1); break;
        default: break;
    }
    return done;
}

// Converts the clicked or dragged points to layer positions for the polygon events. Whether
// snapping is possible decides what becomes of the moving point, and the lasso is flagged
// separately.
std::vector<sFPos> TCanvasTools::figurePolygon(sPos p1) const
{
    const int32_t kind = figureKind();
    const std::vector<sPos> pts = FigurePolygonPoints(m_pts, p1, w_.m_rulers->canSnap(), kind == 3);
    std::vector<sFPos> lp;
    for (const sPos& q : pts) lp.push_back(layerPos(q));
    return lp;
}

std::vector<sFPos> TCanvasTools::rulerBoxPolygon() const
{
    // A box the ruler has laid on a plane is a quadrilateral: it goes as a polygon of its corners.
    std::vector<sFPos> lp;
    // Without four corners there is no box yet; the empty result makes the callers stop without an
    // event.
    if (m_pts.size() < 4) return lp;
    for (size_t i = 0; i < 4; ++i) lp.push_back(layerPos(m_pts[i]));
    return lp;
}

sPos TCanvasTools::layerOffset() const
{
    const CLayerData* ld = w_.paper ? w_.paper->getActiveLayerData() : nullptr;
    return ld ? ld->viewPos : sPos{0, 0};
}

// Three routes: a box laid on a ruler's plane goes as a polygon, other boxes and ellipses go by
// two corners, and polygons and lassos by their points.
bool TCanvasTools::selectExecute(sPos p0, sPos p1)
{
    TPaper* p = w_.paper.get();
    const int32_t kind = figureKind();
    const int32_t active = p->ActiveLayer();
    const eMaskAddType mat = p->getMaskAddType();
    bool done = false;
    if (kind == 0 && !gridSnap() && rulerSnap()) {
        const std::vector<sFPos> lp = rulerBoxPolygon();
        if (lp.empty()) return false;
        done = w_.runEvent([&](TPaper& d, TFlowImage& f) {
            return d.eventSelectPolygon(f, active, lp.data(), int32_t(lp.size()), mat, true);
        });
    } else if (kind == 0 || kind == 2) {
        // A box needs both a width and a height, so a straight drag selects nothing. An ellipse is
        // refused here only when the pointer did not move at all.
        if (kind == 0 && (p1.x == p0.x || p1.y == p0.y)) return false;
        if (kind == 2 && SamePos(p0, p1)) return false;
        const std::array<sPos, 4> c = boxCorners(p0, p1, squareOption(), centreOption());
        const sPos o = layerOffset();
        // Paper corners plus the layer's offset, sorted into a smallest and a largest one. Corners
        // at x 10 and 30 with an offset of 5 give 15 and 35, and 34 after the step below: 20
        // pixels.
        sFPos a{float(std::min(c[0].x, c[2].x) + o.x), float(std::min(c[0].y, c[2].y) + o.y)};
        sFPos b{float(std::max(c[0].x, c[2].x) + o.x), float(std::max(c[0].y, c[2].y) + o.y)};
        // The far edge is the last pixel inside.
        b.x -= 1.0f;
        b.y -= 1.0f;
        // Snapping can bring both corners to the same grid line; the box then has no pixel left.
        if (b.x < a.x || b.y < a.y) return false;
        done = w_.runEvent([&](TPaper& d, TFlowImage& f) {
            return kind == 0 ? d.eventSelectRect(f, active, a, b, mat, true)
                             : d.eventSelectEllipse(f, active, 1, a, b, mat, true);
        });
    } else {
        const std::vector<sFPos> lp = figurePolygon(p1);
        if (lp.empty()) return false;
        done = w_.runEvent([&](TPaper& d, TFlowImage& f) {
            return d.eventSelectPolygon(f, active, lp.data(), int32_t(lp.size()), mat, true);
        });
    }
    if (done) w_.antsFinish(true);
    return done;
}

// Unlike selectExecute this works on layer positions from the start and does not sort the ends: a
// may lie to the right of or below b.
void TCanvasTools::fillBox(sPos p0, sPos p1, sFPos& a, sFPos& b) const
{
    // Both ends go to their nearest layer pixels, whichever way the box was dragged; a tie goes
    // to the even one.
    const auto nearest = [](sFPos p) { return sFPos{std::nearbyint(p.x), std::nearbyint(p.y)}; };
    // Nearest with ties to even: 10.5 becomes 10 and 11.5 becomes 12.
    a = nearest(layerPos(p0));
    b = nearest(layerPos(p1));
    // Constraining must come before centring, because the mirrored corner is taken from the
    // constrained one: with a at 10 and b at 15, a becomes 5.
    if (squareOption()) TCanvasRulers::constrainDiagonal(a, b);
    if (centreOption()) a = {2.0f * a.x - b.x, 2.0f * a.y - b.y};
    if (gridSnap()) {
        // The grid lies on the paper: a moved layer's pixels meet it where the paper's do.
        const sPos o = layerOffset();
        // Each corner is taken to paper coordinates by subtracting the layer's offset, is snapped
        // there, and gets the offset back.
        for (sFPos* q : {&a, &b}) {
            sFPos pp{std::trunc(q->x) - float(o.x), std::trunc(q->y) - float(o.y)};
            w_.m_rulers->snapToGrid(pp, true, false);
            *q = {pp.x + float(o.x), pp.y + float(o.y)};
        }
    }
    // The larger of each pair is the last pixel inside.
    (a.x > b.x ? a.x : b.x) -= 1.0f;
    (a.y > b.y ? a.y : b.y) -= 1.0f;
}

// The routes are those of selectExecute, but the box comes from fillBox, and the picture itself
// changes, so the window is refreshed by fullFinish.
bool TCanvasTools::fillExecute(sPos p0, sPos p1)
{
    TPaper* p = w_.paper.get();
    const int32_t kind = figureKind();
    const int32_t active = p->ActiveLayer();
    bool done = false;
    if (kind == 0 && !gridSnap() && rulerSnap()) {
        const std::vector<sFPos> lp = rulerBoxPolygon();
        if (lp.empty()) return false;
        done = w_.runEvent(
            [&](TPaper& d, TFlowImage& f) { return d.eventFillPolygon(f, active, lp.data(), int32_t(lp.size()), true); });
    } else if (kind == 0 || kind == 2) {
        if (kind == 2 && SamePos(p0, p1)) return false;
        sFPos a, b;
        fillBox(p0, p1, a, b);
        done = w_.runEvent([&](TPaper& d, TFlowImage& f) {
            return kind == 0 ? d.eventFillRect(f, active, a, b, true, true)
                             : d.eventFillEllipse(f, active, 1, a, b, true);
        });
    } else {
        const std::vector<sFPos> lp = figurePolygon(p1);
        if (lp.empty()) return false;
        done = w_.runEvent(
            [&](TPaper& d, TFlowImage& f) { return d.eventFillPolygon(f, active, lp.data(), int32_t(lp.size()), true); });
    }
    if (done) w_.fullFinish(true);
    return done;
}

// Sends the outline through the same entry points as a pen stroke. real tells that the points are
// paper positions already; pts must not be empty, which each case of drawExecute makes sure of
// before calling.
void TCanvasTools::feedFigure(std::vector<sFPos> pts, bool closed, bool real, float prs)
{
    TStroke& s = w_.stroke();
    // A closed figure of two points or fewer goes as an open one.
    if (pts.size() <= 2) closed = false;
    const ePaintLevel level = w_.paintLevel();
    bool add = false;
    if (closed) {
        // The start is repeated to close the outline, so the four corners of a box go as five
        // samples: A, B, C, D, A.
        if (pts.back().x != pts.front().x || pts.back().y != pts.front().y) pts.push_back(pts.front());
        // The older engines end a closed outline with one more sample at its start, without pressure.
        add = level != PAINT_LEVEL_kV5;
    } else {
        add = !real && level == PAINT_LEVEL_kV2;
    }
    // View points are converted (and snapped) as the pen's are; real points are paper positions.
    const bool convert = !real;
    for (const sFPos& q : pts) w_.doPaint(q.x, q.y, prs, s, false, convert);
    // Taken after the closing point was added, so a closed figure ends where it began.
    const sFPos end = pts.back();
    w_.chkStrokeEnd(end.x, end.y, s, false, add, convert);
}

bool TCanvasTools::drawExecute(sPos p0, sPos p1)
{
    TPaper* p = w_.paper.get();
    if (!p) return false;
    const int32_t kind = figureKind();
    TStroke& s = w_.stroke();
    // Every point of a figure is fed as the pen at the brush's opacity, whatever the pressure links
    // say; the stroke and its manager are put back afterwards.
    const bool rawPoint = s.m_bRawPoint, drawShape = s.m_bDrawShape, ifTrans = s.m_penIfTrans,
               ifSize = s.m_penIfSize;
    // The stroke managers take the figure's settings when its stroke begins; they get their own
    // back when it has been drawn, so that the next freehand stroke is as the brush says.
    const bool newest = w_.paintLevel() == PAINT_LEVEL_kV5;
    // The settings are read before anything is changed. The newest level keeps them in its own
    // stroke manager; the other levels use another one, which has a correction mode to save as
    // well.
    SStrokeParam param;
    uint8_t correction = corAvr;
    if (newest) {
        p->getStrokeMngr5().getParam(param);
    } else {
        p->getStrokeMngr4().getParam(param);
        correction = p->getStrokeMngr4().getCorrection();
    }
    // The destructor puts everything back on each way out, the early returns of the switch
    // included. param is held by reference, so it must be declared before this object and so
    // outlive it.
    struct SRestore {
        TPaper& paper;
        TStroke& s;
        bool a, b, c, d, newest;
        const SStrokeParam& param;
        uint8_t correction;
        ~SRestore()
        {
            s.m_bRawPoint = a;
            s.m_bDrawShape = b;
            s.SetPenIfTrans(c);
            s.SetPenIfSize(d);
            if (newest) {
                paper.getStrokeMngr5().setParam(param);
            } else {
                paper.getStrokeMngr4().setParam(param);
                paper.getStrokeMngr4().setCorrection(correction);
            }
        }
    } restore{*p, s, rawPoint, drawShape, ifTrans, ifSize, newest, param, correction};
    s.m_bRawPoint = true;
    s.m_bDrawShape = true;
    s.SetPenIfTrans(false);
    s.SetPenIfSize(false);
    // The opacity stands in for the pen pressure and is the same for each sample of the figure.
    const float prs = s.getOpaque();
    const bool snapping = w_.m_rulers->canSnap();
    switch (kind) {
        case DRAWMODE_BOX: {
            if (m_pts.size() < 4) return false;
            std::vector<sFPos> view;
            for (size_t i = 0; i < 4; ++i) view.push_back(F(m_pts[i]));
            // The corners are still view pixels, so doPaint is asked to convert them.
            feedFigure(view, true, false, prs);
            break;
        }
        case DRAWMODE_ELLIPSE: {
            // The outline is made again in paper positions from the press and the release.
            std::vector<sFPos> pts = ellipsePoints(p0, p1, squareOption(), centreOption());
            if (pts.empty()) return false;
            feedFigure(pts, true, true, prs);
            break;
        }
        case DRAWMODE_POLYGON:
        case DRAWMODE_POLYLINE: {
            // Snapped, the moving point is dropped; otherwise the release takes its place.
            const std::vector<sPos> pts = FigureOutlinePoints(m_pts, p1, snapping);
            if (pts.size() < 2) return false;
            std::vector<sFPos> view;
            for (const sPos& q : pts) view.push_back(F(q));
            feedFigure(view, kind == DRAWMODE_POLYGON, false, prs);
            break;
        }
        case DRAWMODE_LINE: {
            if (m_pts.empty()) return false;
            const sPos a = m_pts.front();
            sPos e = p1;
            // The same correction as in the preview, applied to the release position, so the line
            // drawn is the line shown.
            correctLinePos(a, e);
            if (SamePos(a, e)) return false;
            feedFigure({F(a), F(e)}, false, false, prs);
            break;
        }
        case DRAWMODE_CURVE: {
            // The curve is computed again from its three points in paper coordinates. The
            // preview's points were rounded to view pixels and would make it coarse when the view
            // is zoomed out.
            const std::vector<sFPos> c = CurvePoints(paperPos(m_curve0), paperPos(m_curve1), paperPos(p1));
            if (c.size() < 2) return false;
            feedFigure(c, false, true, prs);
            break;
        }
        default: return false;
    }
    w_.setModified(true);
    return true;
}

// ---- drag tools ----

int32_t TCanvasTools::dragKind() const
{
    // The kinds used below: 0 moves layers, 1 the selection, 2 both, 3 draws the gradient line and
    // 4 the crop box. 6 to 8 are the same moves as 0 to 2 made with the keys, and from 9 on the
    // transforms follow. -1 is no drag tool.
    int32_t k = -1;
    return SubKindToDragType(k, w_.toolSubMode()) ? k : -1;
}

// Both marks are needed: keyMoveStart sets them together and keyMoveEnd clears them together.
bool TCanvasTools::keyMoving() const { return w_.m_dispatch.drawState.has(stKeyOnly) && m_keyKind >= 0; }

void TCanvasTools::buildDrag()
{
    SEventProcs& p = w_.m_dispatch.table[tsgDrag];
    // The old handlers are copied before their slots are overwritten. A handler that looked into
    // the slot when it ran would find itself there and call itself without end.
    const auto tDown = p.onLDown, tHold = p.onLHold, tUp = p.onLUp, tMove = p.onMouseMove;
    const auto tKey = p.onKeyDown;
    auto transform = [this] { return dragKind() >= 9; };
    p.onLDown = [this, tDown, transform](const SShiftState& s, sPos pos) {
        if (transform()) {
            if (tDown) tDown(s, pos);
        } else {
            dragLDown(s, pos);
        }
    };
    p.onLHold = [this, tHold, transform](const SShiftState& s, sPos pos) {
        if (transform()) {
            if (tHold) tHold(s, pos);
        } else {
            dragLHold(s, pos);
        }
    };
    p.onLUp = [this, tUp, transform](const SShiftState& s, sPos pos) {
        if (transform()) {
            if (tUp) tUp(s, pos);
        } else {
            dragLUp(s, pos);
        }
    };
    // Only the transforms react to moves without a button; the other drags have nothing to show
    // then.
    p.onMouseMove = [tMove, transform](const SShiftState& s, sPos pos) {
        if (transform() && tMove) tMove(s, pos);
    };
    p.onKeyDown = [this, tKey, transform](int32_t key) {
        if (transform()) {
            // A handle dragged with the button held is not moved by the keys as well.
            const BDrawState& s = w_.m_dispatch.drawState;
            if (tKey && !s.has(stLBtn) && !s.has(stRBtn) && !s.has(stMBtn)) tKey(key);
        } else {
            dragKey(key);
        }
    };
    p.onRDown = [this](const SShiftState& s, sPos pos) {
        const int32_t k = dragKind();
        // During a key move the right button takes the move back and picks no colour.
        if (k >= 6 && k <= 8) {
            keyMoveEnd(false);
            return;
        }
        rightPicker(s, pos);
    };
    p.forceEnd = [this](const sPos* pos) {
        if (keyMoving()) {
            // A key move is recorded when the tool changes, whereas a drag with a held button is
            // put back below.
            keyMoveEnd(true);
            return;
        }
        if (w_.m_dispatch.drawState.has(stLBtn) || w_.m_dispatch.drawState.has(stMBtn)) {
            // A drag cut short by a tool change is put back, never left moved and unrecorded.
            dragCancel();
        }
        m_pts.clear();
        w_.m_dispatch.defaultForceEnd(pos);
    };
}

bool TCanvasTools::dragDelta(sPos pos, int32_t& dx, int32_t& dy) const
{
    return w_.m_view.DragDelta(w_.m_dispatch.firstPos, pos, dx, dy);
}

// Notes the active layer and those that move together with it, each with its position before the
// move. Preview, undo and commit start from these positions, so m_layers must not be collected
// again while a preview is showing.
void TCanvasTools::collectMoveLayers()
{
    m_layers.clear();
    TPaper* p = w_.paper.get();
    const int32_t active = p->ActiveLayer();
    CLayerMngr* mngr = p->__getLayerMngr();
    for (int32_t i = p->getLayerCount() - 1; i >= 0; --i) {
        if (i != active && !(mngr && mngr->canMoveTogether(active, i))) continue;
        const CLayerData* ld = p->getLayerData(i);
        if (!ld) continue;
        const bool text = ld->LayerType() == ltText;
        // A text layer is placed by the origin of its box on the paper, another layer by viewPos;
        // the flag tells later steps which of the two was stored.
        m_layers.push_back({i, text ? ld->textBoxOrg() : ld->viewPos, text});
    }
}

// Shows the layers at an offset from their noted positions, not from where the last preview left
// them, so any number of calls does not add up.
void TCanvasTools::showLayersAt(int32_t dx, int32_t dy)
{
    TPaper* p = w_.paper.get();
    {
        std::lock_guard lk(w_.m_docMutex);
        for (const SLayerMoveInfo& m : m_layers) {
            CLayerData* ld = p->getLayerData(m.idx);
            if (!ld) continue;
            if (m.text) {
                sBox b = ld->textBox();
                b.x = m.pos.x + dx;
                b.y = m.pos.y + dy;
                ld->setTextBox(b);
            } else {
                // The sign is turned because viewPos is the paper's place in the layer: from 10
                // with dx at 3 it becomes 7, and the layer pixel that lay at paper x 0 now lies at
                // 3.
                ld->viewPos = {m.pos.x - dx, m.pos.y - dy};
            }
        }
        p->UpdateMergedImage(w_.m_view.GetImageIndex(), nullptr);
    }
    w_.BltPaperView(nullptr);
    w_.m_canvas->update();
}

// The list is kept; a caller that is done with the move clears m_layers itself.
void TCanvasTools::putLayersBack() { showLayersAt(0, 0); }

// Used by drags and key moves alike. The event applies the whole offset, so with the preview still
// in place the layers would be moved by it twice.
bool TCanvasTools::commitLayerMove(int32_t dx, int32_t dy, bool withMask)
{
    TPaper* p = w_.paper.get();
    {
        // The layers go back to their press positions; the recorded move takes them over.
        std::lock_guard lk(w_.m_docMutex);
        for (const SLayerMoveInfo& m : m_layers) {
            CLayerData* ld = p->getLayerData(m.idx);
            if (!ld) continue;
            if (m.text) {
                sBox b = ld->textBox();
                b.x = m.pos.x;
                b.y = m.pos.y;
                ld->setTextBox(b);
            } else {
                ld->viewPos = m.pos;
            }
        }
    }
    const int32_t active = p->ActiveLayer();
    bool ok = false;
    {
        // The wait cursor goes also when the move fails.
        const CBusyCursor wait;
        // A zero offset counts as success without an event, so it raises no warning and records
        // nothing.
        ok = (dx == 0 && dy == 0) || w_.runEvent([&](TPaper& d, TFlowImage& f) {
                 return d.eventLayerMoveEx2(f, active, dx, dy, withMask, true);
             });
    }
    p->SetLastUpdateRect({0, 0, p->PaperSize().x, p->PaperSize().y});
    w_.fullFinish(true);
    if (!ok) ShowWarningMessage("レイヤー移動に失敗しました");
    return ok;
}

// Moves the selection's outline with the pointer. recompute is false when showLayersAt follows,
// whose redraw computes the outline anyway; this must then be called first, so that the redraw
// finds the new offset.
void TCanvasTools::showAntsAt(int32_t dx, int32_t dy, bool recompute)
{
    m_antsShift = PaperShiftToView(w_.m_view, {dx, dy});
    const sPos mask{-dx, -dy};
    // The same offset as before needs no new outline, which spares the work for pointer moves
    // inside one paper pixel.
    if (SamePos(mask, m_antsMask)) return;
    m_antsMask = mask;
    if (!recompute) return;
    // Only what the view shows is computed, once per offset the pointer reaches.
    w_.updateAnts(nullptr);
    w_.m_canvas->update();
}

// Without a shown offset nothing is redrawn. redraw is false where the caller refreshes the whole
// view afterwards, as dragCancel does.
void TCanvasTools::dropAntsShift(bool redraw)
{
    m_antsShift = {0, 0};
    if (m_antsMask.x == 0 && m_antsMask.y == 0) return;
    m_antsMask = {0, 0};
    if (!redraw) return;
    w_.updateAnts(nullptr);
    w_.m_canvas->update();
}

// Gives up what is under way without recording it: the layers go back and the outline is dropped.
void TCanvasTools::abandon()
{
    if (keyMoving()) {
        keyMoveEnd(false);
        return;
    }
    if (!m_layers.empty()) putLayersBack();
    m_layers.clear();
    m_pts.clear();
    m_curveMode = false;
    dropAntsShift(true);
    // The button may still be held; with this off, dragLHold and dragLUp ignore the rest of the
    // drag.
    m_canDrag = false;
    w_.restoreSmoothZoom();
    w_.m_canvas->update();
}

// True only when an operation was really taken back, so the caller can tell whether the button is
// still free for another use.
bool TCanvasTools::cancelButtonOperation(eMouseButton b)
{
    // The figures and the drags are operations of the left button (or of the middle one that
    // calls them up); the right button's picker has nothing to take back.
    TInputDispatch& d = w_.m_dispatch;
    if (b == eMouseButton::right || !d.drawState.has(b == eMouseButton::left ? stLBtn : stMBtn)) return false;
    switch (group()) {
        case tsgDrawFigure:
        case tsgFillFigure:
        case tsgSelectFigure: cancelFigure(); return true;
        case tsgDrag: {
            const int32_t kind = dragKind();
            // Key moves and transforms are not taken back here.
            if (kind < 0 || kind > 4) return false;
            dragCancel();
            d.cancelButtonEvent(b, nullptr);
            return true;
        }
        default: return false;
    }
}

void TCanvasTools::dragLDown(const SShiftState& shift, sPos pos)
{
    TInputDispatch& d = w_.m_dispatch;
    TPaper* p = w_.paper.get();
    const int32_t kind = dragKind();
    // A move the middle button showed and a left press dropped was never committed: the layers go
    // back to their places before this move collects them, or the picture would keep an offset
    // the recording does not have.
    if (kind >= 0 && kind <= 2 && !m_layers.empty()) {
        putLayersBack();
        m_layers.clear();
    }
    m_canDrag = true;
    dropAntsShift(true);
    switch (kind) {
        case 0:
        case 2:
            // With Ctrl the layer under the pointer is made active first, so collectMoveLayers
            // must come after this.
            if (kind == 0 && shift.ctrl) {
                const sFPos pp = paperPos(pos);
                bool found = false;
                bool active = false;
                {
                    std::lock_guard lk(w_.m_docMutex);
                    found = p->EventLayerActive(int32_t(std::floor(pp.x)), int32_t(std::floor(pp.y)), active);
                }
                if (!found) {
                    // No layer lies under the pointer: the following moves and the release of this
                    // press do nothing.
                    m_canDrag = false;
                    return;
                }
                w_.m_shell.layersChanged();
            }
            // The smoothed view is off for the length of the move; release, cancel and abandon
            // each bring it back by restoreSmoothZoom.
            w_.m_bSmoothZoom = false;
            collectMoveLayers();
            if (kind == 2) d.firstPos = CalcViewBound(pos, true, w_.m_view.GetZoomLevel());
            break;
        case 1:
            d.firstPos = CalcViewBound(pos, true, w_.m_view.GetZoomLevel());
            d.drawState.add(stDirty);
            break;
        case 3:
        case 4:
            // The gradient line has two points and the crop box four corners, all at the press
            // until the first move.
            m_pts.assign(kind == 3 ? 2 : 4, pos);
            showStart(pos);
            break;
        case 6:
        case 7:
        // A press while a key move runs records that move and starts no drag of its own.
        case 8: keyMoveEnd(true); break;
        default: break;
    }
    // A move shows its offset from the start.
    if (kind >= 0 && kind <= 2) w_.showInformation(iuoOffsetUV, {0.0f, 0.0f});
    d.lastPos = pos;
}

void TCanvasTools::dragLHold(const SShiftState& shift, sPos pos)
{
    TInputDispatch& d = w_.m_dispatch;
    const int32_t kind = dragKind();
    if (!m_canDrag || kind < 0 || SamePos(pos, d.lastPos)) return;
    int32_t dx = 0, dy = 0;
    switch (kind) {
        case 0:
        case 2:
        case 1: {
            if (kind != 0) pos = CalcViewBound(pos, true, w_.m_view.GetZoomLevel());
            dragDelta(pos, dx, dy);
            // LockToAxis works on the paper offset and is applied again at the release, so the
            // recorded move equals the one shown.
            if (shift.shift) LockToAxis(dx, dy);
            // The layers' redraw computes the outline too.
            const bool layers = kind != 1 && (dx != 0 || dy != 0 || d.drawState.has(stDirty));
            // The outline's offset is set before the layers are redrawn. Once stDirty is set, a
            // zero offset is drawn too; otherwise a drag back to its start would leave the layers
            // one step away.
            if (kind != 0) showAntsAt(dx, dy, !layers);
            if (layers) showLayersAt(dx, dy);
            d.drawState.add(stDirty);
            w_.showInformation(iuoOffsetUV, {float(dx), float(dy)});
            break;
        }
        case 3:
            m_pts.assign({d.firstPos, constrainKey() ? ConstrainLine15(d.firstPos, pos) : pos});
            showSize(d.firstPos, m_pts.back());
            showOutline();
            break;
        case 4:
            buildRect(d.firstPos, pos, constrainKey(), centreKey());
            showSize(d.firstPos, pos);
            showOutline();
            break;
        default: break;
    }
    d.lastPos = pos;
    startAutoScroll();
}

void TCanvasTools::dragLUp(const SShiftState& shift, sPos pos)
{
    TInputDispatch& d = w_.m_dispatch;
    TPaper* p = w_.paper.get();
    const int32_t kind = dragKind();
    if (kind < 0 || !m_canDrag || kind == 6 || kind == 8) return;
    // The selection's outline is at its place again before the move is recorded from there.
    dropAntsShift(true);
    w_.restoreSmoothZoom();
    // Tested before pos is rounded below, so it tells whether the pointer itself came back to the
    // press point.
    const bool moved = !SamePos(pos, d.firstPos);
    int32_t dx = 0, dy = 0;
    switch (kind) {
        case 0:
        case 2:
            // Without stDirty no preview was shown, so no layer has to be put back.
            if (!d.drawState.has(stDirty)) break;
            if (kind == 2) pos = CalcViewBound(pos, true, w_.m_view.GetZoomLevel());
            dragDelta(pos, dx, dy);
            if (shift.shift) LockToAxis(dx, dy);
            // A drag released where it began puts the layers back and records nothing.
            if (!moved || (dx == 0 && dy == 0)) {
                putLayersBack();
                break;
            }
            commitLayerMove(dx, dy, kind == 2);
            break;
        case 1:
            if (!d.drawState.has(stDirty) || !moved) break;
            pos = CalcViewBound(pos, true, w_.m_view.GetZoomLevel());
            if (dragDelta(pos, dx, dy)) {
                if (shift.shift) LockToAxis(dx, dy);
                if (w_.runEvent([&](TPaper& doc, TFlowImage&) { return doc.eventMoveActiveMask({dx, dy}, true); }))
                    w_.antsFinish(true);
            }
            break;
        case 3: {
            if (!moved) break;
            const sPos e = constrainKey() ? ConstrainLine15(d.firstPos, pos) : pos;
            const sFPos a = layerPos(d.firstPos), b = layerPos(e);
            const SKeyState k = w_.currentKeys();
            const bool setOnly = AppProfile().UseOldShortCut ? k.shift : k.alt;
            const int32_t active = p->ActiveLayer();
            const SGradAttr ga = w_.m_shell.tool().gradientAttr();
            if (w_.runEvent([&](TPaper& doc, TFlowImage& f) {
                    // The gradient's settings are handed to the document just before the event
                    // that uses them, and the repeat count is raised to at least 1.
                    doc.setGradType(ga.gradType, ga.gradMap, ga.gradRep, std::max(1, ga.gradRepCnt));
                    return doc.eventLayerGradation(f, active, a, b, setOnly, true);
                }))
                w_.fullFinish(true);
            break;
        }
        case 4: {
            if (!moved) break;
            const std::array<sPos, 4> c = RectCorners(paperPos(d.firstPos), paperPos(pos), constrainKey(), false);
            // The box is taken from the smaller corner whichever way it was dragged: corners {30,
            // 40} and {10, 15} give position 10, 15 and size 20 by 25.
            sBox box{std::min(c[0].x, c[2].x), std::min(c[0].y, c[2].y), std::abs(c[2].x - c[0].x), std::abs(c[2].y - c[0].y)};
            const SKeyState k = w_.currentKeys();
            const bool extend = AppProfile().UseOldShortCut ? k.shift : k.alt;
            // Normally the box is cut to the paper, and one entirely outside crops nothing. With
            // the extend key it is not cut, so the paper can also grow.
            if (!extend && !BoxClipToSize(box, p->PaperSize())) break;
            if (box.w <= 0 || box.h <= 0) break;
            const int32_t active = p->ActiveLayer();
            if (w_.runEvent([&](TPaper& doc, TFlowImage& f) { return doc.eventEditCrop(f, active, box, true, 1); })) {
                w_.canvasChangedFinish();
                w_.fullFinish(true);
            }
            break;
        }
        default: break;
    }
    m_pts.clear();
    m_layers.clear();
    w_.setModified(true);
    d.drawState.remove(stDirty);
    d.drawState.remove(stShowGlyph);
    w_.m_canvas->update();
}

// Takes a drag back without recording. It leaves the button's state alone, so dragKey and
// cancelButtonOperation cancel the button event themselves afterwards.
void TCanvasTools::dragCancel()
{
    TInputDispatch& d = w_.m_dispatch;
    w_.restoreSmoothZoom();
    if (d.drawState.has(stDirty) && !m_layers.empty()) putLayersBack();
    m_layers.clear();
    m_pts.clear();
    // No redraw here, since the update of the whole view below covers the outline.
    dropAntsShift(false);
    d.drawState.remove(stShowGlyph);
    d.drawState.remove(stDirty);
    w_.UpdatePaperView(nullptr, true);
    w_.m_canvas->update();
}

// While a button is held only Esc counts and other keys are swallowed, so a drag and a key move
// cannot run at once.
void TCanvasTools::dragKey(int32_t key)
{
    TInputDispatch& d = w_.m_dispatch;
    if (d.drawState.has(stLBtn) || d.drawState.has(stRBtn)) {
        if (key == kQtEscape) {
            dragCancel();
            d.cancelButtonEvent(d.drawState.has(stLBtn) ? eMouseButton::left : eMouseButton::right, nullptr);
        }
        return;
    }
    if (keyMoving()) {
        keyMoveStep(key);
        return;
    }
    const int32_t kind = dragKind();
    if (kind >= 0 && kind <= 2) keyMoveStart(kind, key);
}

bool TCanvasTools::keyMoveStart(int32_t kind, int32_t key)
{
    TInputDispatch& d = w_.m_dispatch;
    sPos step;
    if (!ArrowStep(key, step) || d.isHookSysMode() || !w_.paper) return false;
    // The key move takes the temporary tool's place until its own end: a button operation under
    // way (the pen's barrel holding the picker) would give that place back at its release and
    // leave the move running with no tool of its own to end it.
    for (TDrawStateFlag b : {stLBtn, stRBtn, stMBtn})
        if (d.drawState.has(b)) return false;
    // Nor does it begin while another document has an operation under way (the keys reach this
    // document while the other device holds a button there, the main window being inactive): the
    // two would run with the palette's one tool, and the move would keep the other's as the tool
    // to put back at its end.
    if (w_.anotherDocumentOperates()) return false;
    // The key move runs as its own kind: 6 layers, 7 the selection, 8 both.
    const int32_t keyKind = kind + 6;
    // A refused change of tool leaves nothing to undo, because the move's own state is set only
    // after it.
    if (!d.hookSysMode(tsgDrag, keyKind)) return false;
    m_keyKind = keyKind;
    m_keyOffset = {0, 0};
    d.firstPos = {0, 0};
    d.lastPos = {0, 0};
    // Together with m_keyKind this makes keyMoving() true. Both must be set before keyMoveStep,
    // which returns at once otherwise.
    d.drawState.add(stKeyOnly);
    if (keyKind != 7) collectMoveLayers();
    // The key that starts the mode already makes the first step.
    keyMoveStep(key);
    w_.m_shell.showHint("カーソルキー移動モードに入りました");
    w_.m_shell.setCursorKeyMode(true);
    return true;
}

void TCanvasTools::keyMoveStep(int32_t key)
{
    if (!keyMoving()) return;
    sPos step;
    if (ArrowStep(key, step)) {
        // A step is a paper pixel along the paper's axes, however the view is turned or mirrored.
        const int32_t n = w_.currentKeys().shift ? 10 : 1;
        // The offset adds up over the whole mode: Right three times with Shift and Left once
        // without it give 30 - 1 = 29.
        m_keyOffset = {m_keyOffset.x + n * step.x, m_keyOffset.y + n * step.y};
        w_.m_dispatch.drawState.add(stDirty);
        if (m_keyKind != 6) showAntsAt(m_keyOffset.x, m_keyOffset.y, m_keyKind == 7);
        if (m_keyKind != 7) showLayersAt(m_keyOffset.x, m_keyOffset.y);
        return;
    }
    if (key == kQtEscape) keyMoveEnd(false);
    if (key == kQtReturn || key == kQtEnter || key == kQtSpace) keyMoveEnd(true);
}

// Ends the mode, recording the move when commit is set. A move whose steps cancel out to zero
// records nothing in either case.
void TCanvasTools::keyMoveEnd(bool commit)
{
    TInputDispatch& d = w_.m_dispatch;
    if (!keyMoving()) return;
    const int32_t kind = m_keyKind;
    const sPos ofs = m_keyOffset;
    const bool any = ofs.x != 0 || ofs.y != 0;
    // The outline returns to its place first, because the recorded move starts from there.
    dropAntsShift(true);
    bool committed = false;
    if (commit && any) {
        if (kind == 7) {
            committed = w_.runEvent([&](TPaper& doc, TFlowImage&) { return doc.eventMoveActiveMask(ofs, true); });
            if (committed) w_.antsFinish(true);
        } else {
            committed = commitLayerMove(ofs.x, ofs.y, kind == 8);
        }
    } else if (any && kind != 7) {
        // The move was taken back, so the previewed layers return. A move of the selection alone
        // has shifted no layer.
        putLayersBack();
    }
    m_keyKind = -1;
    m_keyOffset = {0, 0};
    m_layers.clear();
    d.drawState.remove(stKeyOnly);
    d.drawState.remove(stDirty);
    // The tool that was active before the key move comes back only now, after the commit has run
    // and the move's own state is cleared.
    d.unhookSysMode(false);
    if (committed) w_.setModified(true);
    w_.m_shell.showHint("カーソルキー移動モードを終了しました");
    w_.m_shell.setCursorKeyMode(false);
    // The panes and the commands read the window while the move still held it, the commit's
    // refresh among them: they read it again now that it is free.
    w_.m_shell.layersChanged();
    w_.m_canvas->update();
}

// ---- the outline over the view ----

void TCanvasTools::drawOverlay(TMTC& vram, const sBox& box) const
{
    // Nothing is drawn unless a hold handler has asked for the outline, even when m_pts already
    // holds the press point.
    if (!w_.m_dispatch.drawState.has(stShowGlyph) || m_pts.empty()) return;
    // The image borrows the view's pixels without a copy, so painting goes straight into vram at 4
    // bytes per pixel.
    QImage wrap(reinterpret_cast<uchar*>(vram.pixelAt(0, 0)), vram.Width(), vram.Height(), vram.Width() * 4,
                QImage::Format_RGB32);
    QPainter p(&wrap);
    // Only the part being refreshed may be painted; dots outside it would be laid over those of an
    // earlier pass.
    p.setClipRect(box.x, box.y, box.w, box.h);
    QPolygon poly;
    for (const sPos& q : m_pts) poly << QPoint(q.x, q.y);
    // Of the drag tools only the crop box is closed; the gradient is a single line.
    const bool trim = group() == tsgDrag && dragKind() == 4;
    const bool closed = group() == tsgDrag ? trim : closedOutline();
    // A selection's and the trim box's dots lie on white; a figure's and the gradient line's gaps
    // show the picture.
    if (trim || group() == tsgSelectFigure) {
        p.setPen(QPen(Qt::white, 1));
        closed ? p.drawPolygon(poly) : p.drawPolyline(poly);
    }
    QPen dots(Qt::black, 1, Qt::DotLine);
    p.setPen(dots);
    closed ? p.drawPolygon(poly) : p.drawPolyline(poly);
}
