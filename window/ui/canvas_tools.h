// The canvas tools of a document window: zoom, hand, view rotation, pen-size drag, colour picker,
// click fill and magic wand, the figures (drawn, filled and selection figures with their rubber
// band), the layer and selection moves by drag and by cursor keys, the gradient and the trim box.
// Each installs its entries in the window's handler records and works through the document's
// commands; the rubber band and the trim box are drawn into the window's composition buffer.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "image/geometry.h"
#include "window/input_dispatch.h"

class QTimer;
class TDrawWindow;
class TMTC;

class TCanvasTools {
public:
    explicit TCanvasTools(TDrawWindow& w);
    ~TCanvasTools();
    TCanvasTools(const TCanvasTools&) = delete;
    TCanvasTools& operator=(const TCanvasTools&) = delete;

    // Installs the entries of every tool group but the freehand pen, the rulers and text (whose
    // right button it gives the colour picker) and wraps the drag group's transform entries.
    void build();

    // The figure outline or the trim box over box of the composition buffer.
    void drawOverlay(TMTC& vram, const sBox& box) const;

    // The colour under a view point: the merged picture's, or with ctrl the active layer's;
    // false outside the paper.
    bool pickUpColor(sPos view, bool ctrl, uint32_t& rgb) const;
    // Sets the foreground (the background with the right button) from the picked colour.
    bool doColorPicker(sPos view, const SShiftState& shift);
    // One zoom step about a view point.
    bool doZoom(sPos view, bool zin);
    // The figure's view points (the last one follows the pointer).
    const std::vector<sPos>& figurePoints() const { return m_pts; }
    bool keyMoving() const;
    // The view point lies on the selection.
    bool insideSelection(sPos view) const;
    // One auto-scroll step for a pointer at pos (view): true when the view scrolled.
    bool doAutoScroll(sPos pos);
    void stopAutoScroll();
    bool autoScrolling() const;
    // The selection's outline is shown where a move would take it (the outline at its place is not).
    bool antsMoving() const { return m_antsMask.x != 0 || m_antsMask.y != 0; }
    // How far (view pixels) the moving outline is shown from its place.
    sPos antsShift() const { return m_antsShift; }
    // How far (paper pixels) the selection's image is displaced for its outline while it moves: the
    // negated move, as a layer's position goes.
    sPos antsMaskShift() const { return m_antsMask; }
    // A tool entry failed: what the running tool had shown or collected is dropped, the layers it
    // moved go back, and nothing is recorded.
    void abandon();
    // The figure or the drag under the button is cancelled as Esc cancels it, with nothing
    // recorded; false (nothing done) for an operation of another tool.
    bool cancelButtonOperation(eMouseButton b);
    // A figure is under way: a drag held, a figure of points, or the middle button's figure.
    bool figureRuns() const;

private:
    void buildViewTools();
    void buildClickFill();
    void buildFigures();
    void buildDrag();

    // ---- view tools ----
    void zoomLDown(const SShiftState& shift, sPos pos);
    void grabDown(bool right, sPos pos);
    void grabHold(bool right, sPos pos);
    void grabUp(bool right);
    void grabKey(int32_t key);
    // Scrolls the view by (dx, dy): the bars go back by it as far as they can; returns how far
    // they went (the view's content moves the other way).
    sPos scrollView(int32_t dx, int32_t dy);
    void rightPicker(const SShiftState& shift, sPos pos);
    void clickFill(sPos pos);

    // ---- figures ----
    uint8_t group() const;
    int32_t figureKind() const;
    bool multiClick() const;
    bool closedOutline() const;
    void figureDown(sPos pos);
    void figureHold(const SShiftState& shift, sPos pos);
    void figureUp(const SShiftState& shift, sPos pos);
    void figureDblClk(sPos pos);
    void figureRDown(const SShiftState& shift, sPos pos);
    void figureKey(int32_t key);
    void figureMove(const SShiftState& shift, sPos pos);
    void addFigurePoint(sPos pos);
    void finishFigure(sPos pos);
    void cancelFigure();
    void showOutline();
    bool execute(sPos p0, sPos p1);
    // Grid and ruler snapping of figure points (view positions).
    bool gridSnap() const;
    bool rulerSnap() const;
    void snapToGrid(sPos& view) const;
    bool snapToRuler(sPos anchor, sPos& view);
    // A line's end snapped, or held to 15-degree steps from p0 with the constrain key; true when
    // constrained.
    bool correctLinePos(sPos p0, sPos& p1);
    // The corners (paper pixels) of a box dragged between two view points, on the grid when it snaps.
    std::array<sPos, 4> boxCorners(sPos start, sPos cur, bool square, bool centre) const;
    // The frame of an ellipse dragged between two view points (paper positions) and its outline.
    void ellipseFrame(sPos start, sPos cur, bool square, bool centre, sFPos& left, sFPos& right, sFPos& top) const;
    std::vector<sFPos> ellipsePoints(sPos start, sPos cur, bool square, bool centre) const;
    // The layer positions of a polygon or lasso ended at p1, and of a box a ruler has laid on a plane.
    std::vector<sFPos> figurePolygon(sPos p1) const;
    std::vector<sFPos> rulerBoxPolygon() const;
    sPos layerOffset() const;
    // Feeds a drawn figure's points into the stroke: view points (converted like the pen's) or real
    // paper positions, closed back to the start or open, with the end sample the paint level asks.
    void feedFigure(std::vector<sFPos> pts, bool closed, bool real, float prs);
    bool selectExecute(sPos p0, sPos p1);
    bool fillExecute(sPos p0, sPos p1);
    // The box (layer pixels, both ends inside) a filled rectangle or ellipse takes between two
    // view points.
    void fillBox(sPos p0, sPos p1, sFPos& a, sFPos& b) const;
    bool drawExecute(sPos p0, sPos p1);
    void buildRect(sPos start, sPos cur, bool square, bool centre);
    void buildEllipse(sPos start, sPos cur, bool square, bool centre);
    bool constrainKey() const;
    // Square and centre start of a box figure: the profile's option or the key.
    bool squareOption() const;
    bool centreOption() const;
    bool centreKey() const;
    sFPos layerPos(sPos view) const;
    sFPos paperPos(sPos view) const;
    // The information pane: where a figure or drag starts (a view point), and its size from the
    // start, in paper pixels.
    void showStart(sPos view);
    void showSize(sPos start, sPos cur);

    // ---- drag tools ----
    int32_t dragKind() const;
    void dragLDown(const SShiftState& shift, sPos pos);
    void dragLHold(const SShiftState& shift, sPos pos);
    void dragLUp(const SShiftState& shift, sPos pos);
    void dragKey(int32_t key);
    bool dragDelta(sPos pos, int32_t& dx, int32_t& dy) const;
    void collectMoveLayers();
    void showLayersAt(int32_t dx, int32_t dy);
    void putLayersBack();
    bool commitLayerMove(int32_t dx, int32_t dy, bool withMask);
    // The outline of the selection moved by (dx, dy) paper pixels, computed from its image so that
    // edges the view did not show at the press appear; recompute false leaves that to a redraw
    // the caller makes anyway.
    void showAntsAt(int32_t dx, int32_t dy, bool recompute = true);
    // The outline goes back to the selection's place; redraw false when the caller redraws it.
    void dropAntsShift(bool redraw);
    bool keyMoveStart(int32_t kind, int32_t key);
    void keyMoveStep(int32_t key);
    void keyMoveEnd(bool commit);
    void dragCancel();

    void startAutoScroll();

    TDrawWindow& w_;
    std::vector<sPos> m_pts;
    bool m_curveMode = false;
    sPos m_curve0{0, 0}, m_curve1{0, 0};
    // The grab tools: the radius at a pen-size press, the release work done.
    float m_startRadius = 0.0f;
    bool m_unUpdate = false;
    // Layer moves: the layers moved together with their positions at the press.
    struct SLayerMoveInfo {
        int32_t idx;
        sPos pos;
        bool text;
    };
    std::vector<SLayerMoveInfo> m_layers;
    bool m_canDrag = false;
    int32_t m_keyKind = -1;
    // A key move: the paper offset its arrow steps come to.
    sPos m_keyOffset{0, 0};
    sPos m_antsShift{0, 0};
    sPos m_antsMask{0, 0};
    QTimer* m_autoScroll = nullptr;
    sPos m_lastPointer{0, 0};
};
