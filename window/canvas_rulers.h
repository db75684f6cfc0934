// Rulers and the grid on the canvas of a document window: the overlay of the active ruler and the
// grid laid over the view, editing the active ruler with the ruler tool, the ruler commands of the
// menus, and the snapping of stroke samples and figure points to the grid or to the active ruler.
// Headless: the window supplies the document, its view, the tool and the profile through
// ICanvasRulerHost and composes the overlays into its own buffer.
#pragma once

#include <array>
#include <cstdint>

#include "base/modedef.h"
#include "image/geometry.h"
#include "image/tmtc.h"
#include "window/input_dispatch.h"
#include "window/view_geometry.h"

class TPaper;
class TRulerData;
class TPerspectiveData;

class ICanvasRulerHost {
public:
    virtual ~ICanvasRulerHost() = default;
    virtual TPaper* rulerPaper() const = 0;
    virtual const TViewGeometry& rulerView() const = 0;
    // The tool palette's tool detail, and the sub-kind in force (the one held keys choose, else the
    // palette's).
    virtual uint8_t rulerToolDetail() const = 0;
    virtual uint8_t rulerSubKind() const = 0;
    // The constraint key: Shift, or Ctrl with the older shortcuts.
    virtual bool constrainKeyDown() const = 0;
    virtual bool rulerEventPlaying() const = 0;
    // A stroke begun by the window is running.
    virtual bool rulerStrokeRunning() const = 0;
    // The profile's grid cell and its colour (the top byte is the line opacity).
    virtual sSize gridCellSize() const = 0;
    virtual uint32_t gridColor() const = 0;

    // ---- effects ----
    // The overlay was rebuilt: render the view (when asked) and repaint.
    virtual void rulerViewChanged(bool render) = 0;
    // The palette's ruler option frame follows the ruler (live: from the working record).
    virtual void rulerOptionChanged(bool live) { (void)live; }
    // The palette's ruler pane and option pane follow the list.
    virtual void rulerListChanged() {}
    virtual void rulerModified() = 0;
    // The canvas navigator of the palette is shown; its scale is reset.
    virtual bool navigatorShown() const { return false; }
    virtual void navigatorResetScale() {}
};

class TCanvasRulers {
public:
    explicit TCanvasRulers(ICanvasRulerHost& host) : host_(host) {}

    // ---- overlay ----
    bool canUseRuler() const;
    bool isShowRuler() const;
    // The overlays follow the view: the next composition rebuilds them.
    void viewChanged() { stale_ = true; }
    // The overlays no longer show the view or the tool as they are: the canvas needs a repaint.
    bool outOfDate() const { return stale_ || !(viewKey() == drawnFor_); }
    // Rebuilds the ruler overlay at size (the size of the window's view images).
    void makeRulerImage();
    void makeRulerImage(const sSize& size);
    // Blends the box of the ruler overlay into vram; true when mixed.
    bool mixRulerImage(TMTC& vram, const sBox& box);
    // Draws the grid lines over box of vram.
    void drawGrid(TMTC& vram, const sBox& box);
    // The grid, then the ruler overlay, over box of vram (overlays rebuilt first when stale).
    void compose(TMTC& vram, const sBox& box);
    const TMTC& rulerImage() const { return FRulerImage; }

    // ---- editing state ----
    bool isRulerEditing() const { return FIsRulerEditing; }
    void setIsRulerEditing(bool flag) { FIsRulerEditing = flag; }
    bool isActiveRulerPoint() const { return FIsActiveRulerPoint; }

    // ---- the ruler tool (view positions) ----
    void rulerLDown(const SShiftState& shift, sPos pos);
    void rulerLHold(const SShiftState& shift, sPos pos);
    void rulerLUp(const SShiftState& shift, sPos pos);
    void rulerDblClk(const SShiftState& shift, sPos pos);
    void rulerMouseMove(sPos pos);
    // The two end points of a parallel ruler's drag line while it is dragged.
    bool dragLine(sPos& p0, sPos& p1) const;

    // ---- commands ----
    // Creates a ruler of kind 1..5 fitted to the window's client area (view size); false when the
    // document refused it.
    bool createRuler(int32_t kind, const sSize& client);
    bool duplicateRuler(bool undo);
    bool removeRuler(bool undo);

    // ---- snapping switches ----
    bool isSnap() const { return bSnap; }
    void changeSnap() { bSnap = !bSnap; }
    void changeSnapRuler();
    void setSnapRuler(bool) { FSnapType = sntSnapRuler; }
    void setSnapGrid(bool) { FSnapType = sntSnapGrid; }
    bool isSnapGrid() const { return FSnapType == sntSnapGrid; }
    bool isSnapRuler() const { return FSnapType == sntSnapRuler; }
    bool canSnapGrid() const;
    bool canSnapRuler() const;
    bool canSnap() const { return canSnapGrid() || canSnapRuler(); }
    bool isSnapping() const { return FIsSnapping; }
    const sFPos& snapBeginPos() const { return FSnapBeginPos; }

    // ---- stroke snapping (the stroke feed calls these) ----
    // x, y: view position of the stroke's first sample.
    void setRulerSnapBegin(float x, float y);
    void setRulerSnapEnd();
    void initRulerSnap() { FIsSnapping = false; }
    void setSnapEnd();
    // pos comes in view coordinates and leaves projected: in view coordinates for a perspective
    // ruler with a figure tool, in level-0 paper coordinates otherwise. False: not (yet) snapped.
    bool snapPaint(sFPos& pos, bool isFixVanish);
    bool snapBox(const sFPos& pos1, const sFPos& pos2, sFPos& p1, sFPos& p2, sFPos& p3, sFPos& p4);
    // A figure starts at anchor (view): the ruler's guide is chosen afresh from there.
    void beginFigureSnap(sPos anchor);
    // A figure point (view) projected onto the guide from anchor, in view coordinates; false while
    // the ruler cannot place it yet.
    bool snapFigurePoint(sPos anchor, sPos& pos);
    // A stroke sample held on a grid line: paperPos is the sample in level-0 paper coordinates,
    // viewPos its view position. False: not snapped yet (or no grid).
    bool snapGridLine(sFPos& paperPos, sPos viewPos);
    // A figure point moved onto the nearest grid line (both: onto the nearest crossing, within
    // the tolerance).
    void snapToGrid(sFPos& pos, bool both, bool viewCoords) const;
    void snapToGrid(sPos& pos, bool both, bool viewCoords) const;
    // The grid lines skipped between two drawn ones, as the last grid drawing found them.
    int32_t croppingXCnt() const { return FCroppingXCnt; }
    int32_t croppingYCnt() const { return FCroppingYCnt; }
    void setCropping(int32_t x, int32_t y)
    {
        FCroppingXCnt = x;
        FCroppingYCnt = y;
    }

    // ---- arithmetic shared with the tests ----
    // The drawn grid line nearest p on one axis: cell g, every (t + 1)-th line drawn starting at
    // the first multiple of g at or after boxStart (all lines when t is 0), paper extent size.
    static int32_t GridLineNear(float p, int32_t g, int32_t t, int32_t boxStart, int32_t size);
    // Lines skipped between two drawn ones at zoom z for cell g.
    static int32_t GridThinning(int32_t g, float z);
    // The direction from p0 to p1 rounded to a multiple of 15 degrees, the length kept.
    static void CorrectTo15Degrees(const sFPos& p0, sFPos& p1);
    // Square and circle constraint of the figure tools.
    static void constrainDiagonal(const sFPos& anchor, sFPos& pos);
    // The first drag direction, turned into the paper's orientation, is nearer horizontal.
    static bool IsHorizontalDrag(sPos from, sPos to, float viewRad, bool mirrored);

private:
    TPaper* paper() const { return host_.rulerPaper(); }
    int32_t activeIndex() const;
    TRulerData* activeRuler() const;
    TPerspectiveData* activePers() const;
    const TViewGeometry& view() const { return host_.rulerView(); }
    sFPos toPaper(sPos view) const;
    sFPos toPaper(sFPos view) const;
    sFPos toView(sFPos paper) const;
    void rebuild(bool render);
    bool visiblePaperBox(sBox& box) const;
    void makeGridImage(const sSize& size);

    // Perspective editing.
    void setPersViewPos(bool isEditing);
    void takeHandlesFromView(TPerspectiveData& p);
    void restoreHandles(TPerspectiveData& p);
    void persLDown(const SShiftState& shift, sPos pos);
    void persLHold(const SShiftState& shift, sPos pos);
    void persLUp(const SShiftState& shift, sPos pos);
    void persDblClk(const SShiftState& shift, sPos pos);
    void persHover(sPos pos);
    // Parallel and radiating editing.
    void parallelLDown(sPos pos);
    void parallelLHold(sPos pos);
    void parallelLUp(sPos pos);
    void parallelDblClk();
    void radiantLDown(sPos pos);
    void radiantLHold(sPos pos);
    void radiantLUp(sPos pos);

    // The view the overlays were drawn for: a scroll, zoom or turn draws them again.
    struct SViewKey {
        sPos centre{0, 0};
        int32_t scale = 0;
        float rad = 0;
        bool flip = false;
        sSize viewport{0, 0}, paper{0, 0};
        // A perspective ruler shows its handles only to the ruler tool.
        bool handles = false;
        bool operator==(const SViewKey&) const = default;
    };
    SViewKey viewKey() const;

    ICanvasRulerHost& host_;
    TMTC FRulerImage;
    TMTC FGridImage;
    uint32_t FGridColor = 0;
    bool stale_ = true;
    SViewKey drawnFor_;
    bool FIsRulerEditing = false;
    bool FIsActiveRulerPoint = false;
    int32_t FPersEditIdx = -1;
    int32_t FPersEditCmd = 0;
    uint8_t FPersEditShift = 0;
    // The handles the ruler keeps at a screen distance, as the document had them before a drag
    // took them from the view: every recorded edit is measured against these, so that a replay
    // without a view moves the ruler as the live edit did.
    struct SKeptHandles {
        sFPos eyeRot1, eyeRot2, horizonLevel, groundLevel;
        std::array<sFPos, 12> lineRot{};
        bool valid = false;
    } kept_;
    sFPos viewHorizonLevel_{0, 0}, viewGroundLevel_{0, 0};
    bool bSnap = true;
    eSnapType FSnapType = sntSnapRuler;
    bool FIsSnapping = false;
    bool FIsSnapBegin = false;
    sFPos FSnapBeginPos{0, 0};
    int32_t FSnapX = -1, FSnapY = -1;
    int32_t FCroppingXCnt = 0, FCroppingYCnt = 0;
    sPos firstPos{0, 0}, lastPos{0, 0};
    sFPos tmpFPos{0, 0}, tmpFPos2{0, 0};
    bool dragLine_ = false;
    sPos dragP0_{0, 0}, dragP1_{0, 0};
    uint8_t savedInterpolate_ = 0;
};
